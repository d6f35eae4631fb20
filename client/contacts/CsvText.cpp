/*
 * Works out how a CSV file's bytes are encoded and converts its values to UTF-8 or QString on
 * demand. A UTF-16 byte-order mark makes the whole file convert to UTF-8 at once; otherwise the
 * bytes are kept as read and judged UTF-8 or GBK by counting the bytes each encoding rejects. GBK
 * values are decoded lazily per value through a table of two-byte codes built once from Qt's
 * GB18030 decoder, with four-byte sequences decoded individually. The same ASCII fast path speeds
 * up scanning and decoding.
 */
#include "contacts/CsvText.h"

#include <QList>
#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace contacts {

namespace {

// Only this prefix of a non-UTF-16 file is searched for a NUL byte when deciding whether it is
// binary.
constexpr qsizetype kBinaryProbe = 64 * 1024;
// Valid multi-byte UTF-8 sequences per invalid byte that still make a file UTF-8.
constexpr qsizetype kUtf8Evidence = 8;

// Declared ahead so invalidUtf8Bytes can call it; it returns the count of invalid bytes and stores
// the count of valid multi-byte sequences when given a pointer.
qsizetype scanUtf8(QByteArrayView bytes, qsizetype* sequences);

// The length of the run of ASCII bytes at p, looked at eight bytes at a time.
qsizetype asciiRun(const unsigned char* p, qsizetype n)
{
    qsizetype i = 0;
    // memcpy reads eight bytes without alignment concerns; the mask tests the high bit of each.
    // Once a word holds a non-ASCII byte, the byte loop below finds the exact end: for "abc"
    // followed by 0xE4 it returns 3.
    while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL) {
            break;
        }
        i += 8;
    }
    while (i < n && p[i] < 0x80) {
        ++i;
    }
    return i;
}

bool isGbkLead(unsigned char c)
{
    // A GBK lead byte lies in 0x81..0xFE; a trail byte in 0x40..0xFE except 0x7F.
    return c >= 0x81 && c <= 0xFE;
}
bool isGbkTrail(unsigned char c)
{
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}
bool isDigit(unsigned char c)
{
    return c >= 0x30 && c <= 0x39;
}

// Two-byte GBK codes to UTF-16, filled once from the system's GB18030 converter; a table
// lookup is what keeps the decoding of large files fast. 0 marks a pair that is not a
// character.
class GbkTable {
public:
    static const GbkTable& instance()
    {
        static const GbkTable table;
        return table;
    }
    char16_t at(unsigned char lead, unsigned char trail) const
    {
        // Callers must pass a valid lead and trail. Lead 0x81 with trail 0x40 maps to entry 0, and
        // 0xFE with 0xFE to 125 * 191 + 190 = 24065, the last of the 126 * 191 entries.
        return m_chars[static_cast<size_t>(lead - 0x81) * 191 + (trail - 0x40)];
    }

private:
    GbkTable()
    {
        m_chars = std::make_unique<char16_t[]>(126 * 191);
        // Stateless decoding together with resetState after each pair keeps an error in one pair
        // from affecting the next.
        QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                char16_t value = 0;
                if (trail != 0x7F) {
                    const char pair[2] = { static_cast<char>(lead), static_cast<char>(trail) };
                    const QString text = decoder.decode(QByteArrayView(pair, 2));
                    // Only a pair that decodes without error to exactly one non-replacement UTF-16
                    // unit is stored; the 0x7F column and every rejected pair stay 0.
                    if (!decoder.hasError() && text.size() == 1 && text[0] != QChar::ReplacementCharacter) {
                        value = text[0].unicode();
                    }
                    decoder.resetState();
                }
                m_chars[static_cast<size_t>(lead - 0x81) * 191 + (trail - 0x40)] = value;
            }
        }
    }
    std::unique_ptr<char16_t[]> m_chars;
};

char* putUtf8(char* out, char32_t c)
{
    // The caller must leave room for up to four bytes; U+4E2D, for example, takes the three-byte
    // branch and becomes E4 B8 AD.
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

QByteArray gbkToUtf8(QByteArrayView value)
{
    // No byte grows to more than three: a lone invalid byte becomes U+FFFD (3 bytes), a
    // pair at most 3 bytes, a four-byte sequence at most 4.
    QByteArray out(value.size() * 3, Qt::Uninitialized);
    // The output is sized for the worst case and truncated to the written length at the end.
    char* w = out.data();
    const GbkTable& table = GbkTable::instance();
    const auto* p = reinterpret_cast<const unsigned char*>(value.data());
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            // Runs of ASCII go in one piece.
            const qsizetype run = asciiRun(p + i, n - i);
            std::memcpy(w, p + i, static_cast<size_t>(run));
            w += run;
            i += run;
            continue;
        }
        if (isGbkLead(c) && i + 1 < n && isGbkTrail(p[i + 1])) {
            const char16_t u = table.at(c, p[i + 1]);
            // A well-formed pair with no table entry still becomes U+FFFD.
            w = putUtf8(w, u ? u : 0xFFFD);
            i += 2;
            continue;
        }
        // A four-byte GB18030 sequence is lead, digit, lead, digit; these are decoded one at a
        // time through Qt rather than through the table.
        if (isGbkLead(c) && i + 3 < n && isDigit(p[i + 1]) && isGbkLead(p[i + 2]) && isDigit(p[i + 3])) {
            QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(value.sliced(i, 4));
            for (const char32_t u : text.toUcs4()) {
                w = putUtf8(w, u);
            }
            i += 4;
            continue;
        }
        // Any other byte, including a lead byte at the very end, becomes one U+FFFD and decoding
        // resumes at the next byte.
        w = putUtf8(w, 0xFFFD);
        ++i;
    }
    out.truncate(w - out.constData());
    return out;
}

bool hasUtf16Mark(QByteArrayView raw, CsvEncoding* encoding)
{
    // FF FE marks little-endian and FE FF big-endian; encoding is written only when a mark is
    // found.
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF
        && static_cast<unsigned char>(raw[1]) == 0xFE) {
        *encoding = CsvEncoding::Utf16Le;
        return true;
    }
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE
        && static_cast<unsigned char>(raw[1]) == 0xFF) {
        *encoding = CsvEncoding::Utf16Be;
        return true;
    }
    return false;
}

} // namespace

QString csvEncodingName(CsvEncoding encoding)
{
    // These names appear in the document's warning about invalid bytes.
    switch (encoding) {
    case CsvEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case CsvEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 BOM");
    case CsvEncoding::Utf16Le:
        return QStringLiteral("UTF-16LE");
    case CsvEncoding::Utf16Be:
        return QStringLiteral("UTF-16BE");
    case CsvEncoding::Gbk:
        return QStringLiteral("GBK");
    }
    return QString();
}

qsizetype CsvText::invalidUtf8Bytes(QByteArrayView bytes)
{
    return scanUtf8(bytes, nullptr);
}

namespace {

qsizetype scanUtf8(QByteArrayView bytes, qsizetype* sequences)
{
    qsizetype valid = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype invalid = 0;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            i += asciiRun(p + i, n - i);
            continue;
        }
        int length = 0;
        char32_t min = 0;
        char32_t value = 0;
        // Lead bytes C0, C1 and F5 and above give length 0 and count as invalid.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            min = 0x80;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            min = 0x800;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            min = 0x10000;
            value = c & 0x07;
        }
        // A sequence cut off by the end of the text fails here, and its bytes are then counted one
        // at a time.
        bool ok = length > 0 && i + length <= n;
        for (int k = 1; ok && k < length; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms are rejected through min: E0 80 80 builds value 0, below 0x800. Surrogate
        // code points and values above U+10FFFF are rejected too.
        ok = ok && value >= min && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        if (ok) {
            i += length;
            ++valid;
        } else {
            // An invalid byte costs one count, and scanning resynchronises at the next byte.
            ++invalid;
            ++i;
        }
    }
    if (sequences) {
        *sequences = valid;
    }
    return invalid;
}

} // namespace

qsizetype CsvText::invalidGbkBytes(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype invalid = 0;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        // Uses the same structural rules as gbkToUtf8, counting only bytes that fit no ASCII,
        // two-byte or four-byte pattern.
        if (c < 0x80) {
            i += asciiRun(p + i, n - i);
        } else if (isGbkLead(c) && i + 1 < n && isGbkTrail(p[i + 1])) {
            i += 2;
        } else if (isGbkLead(c) && i + 3 < n && isDigit(p[i + 1]) && isGbkLead(p[i + 2])
            && isDigit(p[i + 3])) {
            i += 4;
        } else {
            ++invalid;
            ++i;
        }
    }
    return invalid;
}

CsvText CsvText::fromFile(QByteArray raw)
{
    CsvText text;
    CsvEncoding utf16 = CsvEncoding::Utf16Le;
    // UTF-16 is converted to UTF-8 here, so the reader only ever sees UTF-8 bytes while encoding()
    // still reports UTF-16.
    if (hasUtf16Mark(raw, &utf16)) {
        text.m_encoding = utf16;
        QStringDecoder decoder(
            utf16 == CsvEncoding::Utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
            QStringDecoder::Flag::Stateless);
        QString decoded = decoder.decode(QByteArrayView(raw).sliced(2));
        // Bytes the decoder could not read appear as U+FFFD, so counting those gives the invalid
        // count.
        text.m_invalidBytes = decoded.count(QChar::ReplacementCharacter);
        text.m_binary = decoded.contains(QChar(0));
        text.m_bytes = decoded.toUtf8();
        return text;
    }
    // With a UTF-8 mark the file is taken as UTF-8 whatever its content, and the mark is removed
    // before the reader sees the bytes.
    if (raw.startsWith("\xEF\xBB\xBF")) {
        text.m_encoding = CsvEncoding::Utf8Bom;
        raw.remove(0, 3);
    }
    text.m_binary
        = std::memchr(raw.constData(), 0, static_cast<size_t>(std::min(raw.size(), kBinaryProbe))) != nullptr;
    qsizetype utf8Sequences = 0;
    const qsizetype utf8Invalid = scanUtf8(raw, &utf8Sequences);
    // Example: 100 valid sequences around 5 bad bytes give 100 > 8 * 5, so the file is UTF-8; 10
    // valid and 20 bad fall through to the GBK count. Pure ASCII has no invalid bytes and is
    // UTF-8.
    if (text.m_encoding == CsvEncoding::Utf8Bom) {
        text.m_invalidBytes = utf8Invalid;
    } else if (utf8Invalid == 0 || utf8Sequences > kUtf8Evidence * utf8Invalid) {
        // GBK text seldom forms valid UTF-8 sequences, while UTF-8 text is mostly valid GBK;
        // so many valid sequences around a few bad bytes mean a damaged UTF-8 file.
        text.m_encoding = CsvEncoding::Utf8;
        text.m_invalidBytes = utf8Invalid;
    } else {
        const qsizetype gbkInvalid = invalidGbkBytes(raw);
        // On a tie GBK wins.
        if (gbkInvalid <= utf8Invalid) {
            text.m_encoding = CsvEncoding::Gbk;
            text.m_invalidBytes = gbkInvalid;
        } else {
            text.m_encoding = CsvEncoding::Utf8;
            text.m_invalidBytes = utf8Invalid;
        }
    }
    text.m_bytes = std::move(raw);
    return text;
}

QByteArray CsvText::toUtf8(QByteArrayView value) const
{
    if (m_encoding == CsvEncoding::Gbk) {
        return gbkToUtf8(value);
    }
    // UTF-8 with no invalid bytes is copied as it is; otherwise the round trip through QString
    // replaces the invalid bytes with U+FFFD.
    if (m_invalidBytes == 0) {
        return value.toByteArray();
    }
    return QString::fromUtf8(value).toUtf8();
}

QString CsvText::toString(QByteArrayView value) const
{
    if (m_encoding == CsvEncoding::Gbk) {
        // GBK goes through UTF-8 first, so values decode exactly as toUtf8 produces them.
        return QString::fromUtf8(gbkToUtf8(value));
    }
    return QString::fromUtf8(value);
}

} // namespace contacts
