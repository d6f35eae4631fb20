/*
 * Holds an INI file as its original lines, each with its own line ending, and parses a line only
 * when a lookup or an edit needs it, so untouched lines save back byte for byte. Lookups take the
 * first section whose name matches case-insensitively, then the first matching key before the next
 * section header. Values are raw bytes, turned into text as GBK by value and setValue. setRawValue
 * edits a key in place or adds it, creating the section at the end when it is missing. save can
 * restrict the file to its owner.
 */
#include "common/IniFile.h"

#include "common/IMConvert.h"

#include <QSet>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Only spaces and tabs are trimmed, unlike QByteArray::trimmed, which also strips line breaks and
// other whitespace.
QByteArray trimmedBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.sliced(begin, end - begin).toByteArray();
}

} // namespace

// Splits on "\n", "\r" or "\r\n" and keeps each terminator in line.ending, so toBytes rebuilds the
// input exactly. Example: "a\n\rb" gives "a" with "\n", an empty line with "\r", then "b" with no
// ending. Empty input gives no lines.
IniFile::IniFile(const QByteArray& bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') {
            ++end;
        }
        Line line;
        line.text = bytes.mid(start, end - start);
        if (end < bytes.size()) {
            // The bounds check keeps a "\r" at the very end of the input from reading past it;
            // such a "\r" becomes a one-byte ending.
            const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
            line.ending = bytes.mid(end, crlf ? 2 : 1);
        }
        start = end + line.ending.size();
        m_lines.append(line);
    }
}

// A missing file is not an error: the object becomes empty, so a first save creates the file. On a
// failed open the current content is kept, and the message is written only when error is non-null.
bool IniFile::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.exists()) {
        *this = IniFile();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("无法读取 %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    *this = IniFile(file.readAll());
    return true;
}

bool IniFile::save(const QString& path, bool privateFile, QString* error) const
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(folder)) {
        if (error) {
            *error = QStringLiteral("无法创建目录 %1").arg(folder);
        }
        return false;
    }
    // QSaveFile writes to a temporary file and replaces path only on commit, so any failure below
    // leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = QStringLiteral("无法写入 %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    // The mode is changed on the still-empty temporary file before the content is written; if that
    // fails, cancelWriting discards it.
    if (privateFile && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        if (error) {
            *error = QStringLiteral("无法设置 %1 的权限").arg(path);
        }
        return false;
    }
    // QSaveFile remembers a failed write, and the failure surfaces as commit returning false.
    file.write(toBytes());
    if (!file.commit()) {
        if (error) {
            *error = QStringLiteral("无法写入 %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}

// Line texts and their endings joined in order, so a file that was loaded and never edited saves
// identical to its input.
QByteArray IniFile::toBytes() const
{
    QByteArray bytes;
    for (const Line& line : m_lines) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

// Classifies one line, checked in this order: blank, comment (';' or '#' after blanks), section,
// then key. A line that starts with '[' but has no ']' after it is never taken as a key, even if
// it holds '='. "[]" is a section with an empty name, and text after the first ']' is ignored.
IniFile::Parsed IniFile::parse(const QByteArray& text, bool firstLine)
{
    Parsed parsed;
    QByteArrayView view(text);
    // Only the first line of the file may carry the byte-order mark, so later lines are never
    // stripped.
    if (firstLine && view.startsWith(Utf8Bom)) {
        view = view.sliced(Utf8Bom.size());
    }
    const QByteArray trimmed = trimmedBlanks(view);
    if (trimmed.isEmpty()) {
        parsed.kind = Kind::Blank;
    } else if (trimmed.startsWith(';') || trimmed.startsWith('#')) {
        parsed.kind = Kind::Comment;
    } else if (trimmed.startsWith('[')) {
        const qsizetype close = trimmed.indexOf(']');
        if (close > 0) {
            parsed.kind = Kind::Section;
            parsed.name = trimmedBlanks(QByteArrayView(trimmed).sliced(1, close - 1));
        }
    } else if (const qsizetype equals = text.indexOf('='); equals >= 0) {
        const QByteArray name = trimmedBlanks(QByteArrayView(text).first(equals));
        if (!name.isEmpty()) {
            parsed.kind = Kind::Key;
            parsed.name = name;
            parsed.valueStart = equals + 1;
        }
    }
    return parsed;
}

// Blank and comment lines are never reported. Keys before the first section are reported because
// findKey only searches after a section line. Line numbers count from 1, and the line text is
// decoded as GBK.
QStringList IniFile::problems() const
{
    QStringList problems;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Parsed parsed = parse(m_lines[i].text, i == 0);
        if (parsed.kind == Kind::Section) {
            inSection = true;
        } else if (parsed.kind == Kind::Unknown) {
            problems.append(QStringLiteral("第 %1 行无法识别, 已忽略: %2")
                                .arg(i + 1)
                                .arg(IMConvert::fromGbk(m_lines[i].text)));
        } else if (parsed.kind == Kind::Key && !inSection) {
            problems.append(QStringLiteral("第 %1 行不在任何节内, 已忽略: %2")
                                .arg(i + 1)
                                .arg(IMConvert::fromGbk(m_lines[i].text)));
        }
    }
    return problems;
}

qsizetype IniFile::findSection(QByteArrayView section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Parsed parsed = parse(m_lines[i].text, i == 0);
        if (parsed.kind == Kind::Section && sameName(parsed.name, section)) {
            return i;
        }
    }
    return -1;
}

// The search stops at the next section header, and among duplicate keys the first wins. Callers
// pass a line found by findSection, so i starts at 1 or later.
qsizetype IniFile::findKey(qsizetype sectionLine, QByteArrayView key) const
{
    for (qsizetype i = sectionLine + 1; i < m_lines.size(); ++i) {
        const Parsed parsed = parse(m_lines[i].text, false);
        if (parsed.kind == Kind::Section) {
            return -1;
        }
        if (parsed.kind == Kind::Key && sameName(parsed.name, key)) {
            return i;
        }
    }
    return -1;
}

bool IniFile::contains(QByteArrayView section, QByteArrayView key) const
{
    return rawValue(section, key).has_value();
}

// nullopt tells a missing key apart from an empty value. Keys in a later, duplicate section of the
// same name are never seen.
std::optional<QByteArray> IniFile::rawValue(QByteArrayView section, QByteArrayView key) const
{
    // A section may appear twice; Windows reads the first one only, and so do we.
    const qsizetype sectionLine = findSection(section);
    if (sectionLine < 0) {
        return std::nullopt;
    }
    const qsizetype keyLine = findKey(sectionLine, key);
    if (keyLine < 0) {
        return std::nullopt;
    }
    const QByteArray& text = m_lines[keyLine].text;
    // The key line is parsed again only to get valueStart; the stored value is then sliced off and
    // trimmed of blanks.
    const Parsed parsed = parse(text, false);
    return trimmedBlanks(QByteArrayView(text).sliced(parsed.valueStart));
}

QList<std::pair<QByteArray, QByteArray>> IniFile::rawEntries(QByteArrayView section) const
{
    QList<std::pair<QByteArray, QByteArray>> entries;
    // Names are lowered before the check, so "Name" and "name" count as one key and, as in
    // rawValue, the first one is kept.
    QSet<QByteArray> seen; // names in lower case
    const qsizetype sectionLine = findSection(section);
    if (sectionLine < 0) {
        return entries;
    }
    for (qsizetype i = sectionLine + 1; i < m_lines.size(); ++i) {
        const QByteArray& text = m_lines[i].text;
        const Parsed parsed = parse(text, false);
        if (parsed.kind == Kind::Section) {
            break;
        }
        if (parsed.kind != Kind::Key) {
            continue;
        }
        if (!seen.contains(parsed.name.toLower())) {
            seen.insert(parsed.name.toLower());
            entries.append({ parsed.name, trimmedBlanks(QByteArrayView(text).sliced(parsed.valueStart)) });
        }
    }
    return entries;
}

QString IniFile::value(QByteArrayView section, QByteArrayView key, const QString& fallback) const
{
    const auto raw = rawValue(section, key);
    return raw ? IMConvert::fromGbk(*raw) : fallback;
}

bool IniFile::boolValue(QByteArrayView section, QByteArrayView key, bool fallback) const
{
    const auto raw = rawValue(section, key);
    if (!raw) {
        return fallback;
    }
    bool ok = false;
    // The value must be a decimal integer: "0" gives false, "2" or "-1" give true, and text such
    // as "true" gives the fallback.
    const long long number = raw->toLongLong(&ok);
    return ok ? number != 0 : fallback;
}

// The first line ending in the file decides. A file with no endings at all (empty, or one
// unterminated line) gets "\n".
QByteArray IniFile::newLineEnding() const
{
    for (const Line& line : m_lines) {
        if (!line.ending.isEmpty()) {
            return line.ending;
        }
    }
    return QByteArrayLiteral("\n");
}

void IniFile::setRawValue(QByteArrayView section, QByteArrayView key, const QByteArray& rawValue)
{
    // A line break in a value would start a line of its own, a key or section the caller
    // never meant to write; the value ends there.
    QByteArray value = rawValue;
    // "\n" is cut first and then "\r" in what remains, so "a\r\nb" ends up as "a".
    if (const qsizetype lineBreak = value.indexOf('\n'); lineBreak >= 0) {
        value.truncate(lineBreak);
    }
    if (const qsizetype lineBreak = value.indexOf('\r'); lineBreak >= 0) {
        value.truncate(lineBreak);
    }
    // The ending is read before any line is changed, so lines added below match the file's
    // existing style.
    const QByteArray ending = newLineEnding();
    qsizetype sectionLine = findSection(section);
    if (sectionLine >= 0) {
        const qsizetype keyLine = findKey(sectionLine, key);
        if (keyLine >= 0) {
            // Keep the key's own spelling and the spacing before '='.
            Line& line = m_lines[keyLine];
            // Everything up to and including '=' stays; the old value and any blanks around it are
            // replaced.
            line.text = line.text.left(parse(line.text, false).valueStart) + value;
            return;
        }
    }
    // An unterminated last line is ended first; otherwise an appended line would join onto it.
    if (!m_lines.isEmpty() && m_lines.last().ending.isEmpty()) {
        m_lines.last().ending = ending;
    }
    if (sectionLine < 0) {
        // A new section goes at the end of the file, spelled as the caller gave it.
        m_lines.append(Line { "[" + section.toByteArray() + "]", ending });
        sectionLine = m_lines.size() - 1;
    }
    // After the section's last key, comment or other non-blank line, so that blank lines
    // separating it from the next section stay where they are.
    qsizetype insertAt = sectionLine + 1;
    // Example: for "[A]", "x=1", "", "[B]" the key lands after "x=1" at index 2, before the blank
    // line.
    for (qsizetype i = sectionLine + 1; i < m_lines.size(); ++i) {
        const Parsed parsed = parse(m_lines[i].text, false);
        if (parsed.kind == Kind::Section) {
            break;
        }
        if (parsed.kind != Kind::Blank) {
            insertAt = i + 1;
        }
    }
    // A new key is written as "key=value" with no spaces.
    m_lines.insert(insertAt, Line { key.toByteArray() + "=" + value, ending });
}

void IniFile::setValue(QByteArrayView section, QByteArrayView key, const QString& value)
{
    // The text goes through GBK conversion, and setRawValue still cuts it at any line break.
    setRawValue(section, key, IMConvert::toGbk(value));
}

void IniFile::setBoolValue(QByteArrayView section, QByteArrayView key, bool value)
{
    // Written as "1" or "0", which boolValue reads back as true and false.
    setRawValue(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}
