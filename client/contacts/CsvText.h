#pragma once
// The bytes of a CSV file brought into a form the reader takes, and its values into the
// forms the program needs (UTF-8 for the engine, QString for the windows).
//
// Which encoding a file is in, in this order:
//   - a byte-order mark: UTF-8, UTF-16LE or UTF-16BE (UTF-16 is converted to UTF-8);
//   - bytes that are valid UTF-8 (plain ASCII included): UTF-8;
//   - otherwise GBK, the program's code page, read as GB18030 (a superset).
// Bytes that fit neither are replaced with U+FFFD and counted. A file with a few invalid
// bytes among many valid multi-byte UTF-8 sequences is damaged UTF-8; otherwise, when a file
// is invalid as both, the encoding with fewer invalid bytes wins (GBK on a tie).
// A file with zero bytes in it (and no UTF-16 mark) is binary, not text.

#include <QByteArray>
#include <QString>

namespace contacts {

enum class CsvEncoding {
    Utf8,
    Utf8Bom,
    Utf16Le,
    Utf16Be,
    Gbk,
};

// "UTF-8", "UTF-8 BOM", "UTF-16LE", "UTF-16BE", "GBK".
QString csvEncodingName(CsvEncoding encoding);

class CsvText {
public:
    // Decodes the raw bytes of a file. The bytes kept are UTF-8 (for the UTF encodings) or
    // GBK, with any byte-order mark removed.
    static CsvText fromFile(QByteArray raw);

    CsvEncoding encoding() const { return m_encoding; }
    bool isBinary() const { return m_binary; }
    // Bytes that were not valid in the encoding chosen (each becomes U+FFFD).
    qsizetype invalidBytes() const { return m_invalidBytes; }
    const QByteArray& bytes() const { return m_bytes; }
    QByteArray takeBytes() { return std::move(m_bytes); }

    // One value of the kept bytes, as UTF-8 and as text.
    QByteArray toUtf8(QByteArrayView value) const;
    QString toString(QByteArrayView value) const;

    // Counts the bytes that are not part of a valid UTF-8 sequence (overlong forms and
    // surrogates are invalid).
    static qsizetype invalidUtf8Bytes(QByteArrayView bytes);
    // Counts the bytes that are not part of a valid GBK / GB18030 sequence.
    static qsizetype invalidGbkBytes(QByteArrayView bytes);

private:
    QByteArray m_bytes;
    CsvEncoding m_encoding = CsvEncoding::Utf8;
    qsizetype m_invalidBytes = 0;
    bool m_binary = false;
};

} // namespace contacts
