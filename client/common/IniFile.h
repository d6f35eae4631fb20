#pragma once
// A small ini reader/writer that leaves the file as it found it: every line, comment, blank,
// line ending and key order is kept byte for byte, and a write changes only the value of
// the one line it sets (or adds one line at the end of its section, or the section at the
// end of the file). Values are bytes; value()/setValue() read and write them in the 8-bit
// code page (GB18030, GBK-compatible), as the Windows client's files hold them.
//
// Read as Windows reads profile files: "[section]" lines open a section, "key=value" lines
// belong to the section above them, names compare without regard to ASCII case, spaces and
// tabs around names and values are not part of them, lines starting with ';' are comments.
// The first of two equal keys wins. Lines that are none of these (and keys above the first
// section) are kept as they are and listed in problems().

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QByteArray& bytes);

    // Reads the file; a missing file gives an empty one and true. False (and the reason)
    // when it exists but cannot be read.
    bool load(const QString& path, QString* error = nullptr);
    // Writes the file through a temporary name; privateFile makes it readable by its owner
    // only (0600) before any byte is written.
    bool save(const QString& path, bool privateFile, QString* error = nullptr) const;

    QByteArray toBytes() const;
    // The lines that could not be read, for the user ("第 3 行 ...").
    QStringList problems() const;

    bool contains(QByteArrayView section, QByteArrayView key) const;
    std::optional<QByteArray> rawValue(QByteArrayView section, QByteArrayView key) const;
    QString value(QByteArrayView section, QByteArrayView key, const QString& fallback = QString()) const;
    // Every key of the section with its raw value, in file order, read in one pass (the
    // first of two equal keys wins, as for rawValue()).
    QList<std::pair<QByteArray, QByteArray>> rawEntries(QByteArrayView section) const;
    // "1" and "0" as the Windows client writes them; anything else but a number is the
    // fallback, a number is true when not zero.
    bool boolValue(QByteArrayView section, QByteArrayView key, bool fallback = false) const;

    // A value is cut at its first line break (it could not be read back otherwise).
    void setRawValue(QByteArrayView section, QByteArrayView key, const QByteArray& value);
    void setValue(QByteArrayView section, QByteArrayView key, const QString& value);
    void setBoolValue(QByteArrayView section, QByteArrayView key, bool value);

private:
    struct Line {
        QByteArray text; // without its line ending
        QByteArray ending; // "\r\n", "\n", "\r" or empty for a last line without one
    };
    enum class Kind { Blank, Comment, Section, Key, Unknown };
    struct Parsed {
        Kind kind = Kind::Unknown;
        QByteArray name; // section or key name, trimmed
        qsizetype valueStart = 0; // Key: where the value starts in the line (after '=')
    };
    static Parsed parse(const QByteArray& text, bool firstLine);
    // Index of the section line, or -1.
    qsizetype findSection(QByteArrayView section) const;
    // Index of the key's line in the section starting at sectionLine, or -1.
    qsizetype findKey(qsizetype sectionLine, QByteArrayView key) const;
    QByteArray newLineEnding() const;

    QList<Line> m_lines;
};
