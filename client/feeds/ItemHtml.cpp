/*
 * Rewrites untrusted feed HTML into a restricted subset in one forward pass: text is copied
 * through, and each tag is classified by the element table as kept, void, unwrapped or dropped
 * with its content. Kept start tags go on a stack of open elements, an end tag closes everything
 * above its match, and what is still open at the end is closed, so every kept element opened is
 * closed. Attributes are filtered to a fixed list; href and src must resolve to http or https
 * addresses (or be a bounded data:image source), and remote image addresses are collected once
 * each. Once the output reaches kMaxHtmlChars the pass stops and the result is marked cut.
 */
#include "feeds/ItemHtml.h"

#include <QSet>

#include <array>
#include <vector>

namespace feeds {

namespace {

// Any element missing from kElements is treated as Unwrap (see kindOf()).
enum class Kind {
    Keep, // the element and its text
    Void, // kept, never has content or an end tag
    Unwrap, // the tag goes, its text stays
    Drop, // the tag and everything inside go
    DropRaw, // the same, for elements whose content is not markup (script, style)
};

struct Element {
    const char16_t* name;
    Kind kind;
};

// Searched linearly with the lowercased tag name.
constexpr std::array kElements {
    Element { u"a", Kind::Keep },
    Element { u"abbr", Kind::Keep },
    Element { u"address", Kind::Keep },
    Element { u"b", Kind::Keep },
    Element { u"big", Kind::Keep },
    Element { u"blockquote", Kind::Keep },
    Element { u"br", Kind::Void },
    Element { u"caption", Kind::Keep },
    Element { u"center", Kind::Keep },
    Element { u"cite", Kind::Keep },
    Element { u"code", Kind::Keep },
    Element { u"dd", Kind::Keep },
    Element { u"del", Kind::Keep },
    Element { u"dfn", Kind::Keep },
    Element { u"div", Kind::Keep },
    Element { u"dl", Kind::Keep },
    Element { u"dt", Kind::Keep },
    Element { u"em", Kind::Keep },
    Element { u"font", Kind::Keep },
    Element { u"h1", Kind::Keep },
    Element { u"h2", Kind::Keep },
    Element { u"h3", Kind::Keep },
    Element { u"h4", Kind::Keep },
    Element { u"h5", Kind::Keep },
    Element { u"h6", Kind::Keep },
    Element { u"hr", Kind::Void },
    Element { u"i", Kind::Keep },
    Element { u"img", Kind::Void },
    Element { u"ins", Kind::Keep },
    Element { u"kbd", Kind::Keep },
    Element { u"li", Kind::Keep },
    Element { u"ol", Kind::Keep },
    Element { u"p", Kind::Keep },
    Element { u"pre", Kind::Keep },
    Element { u"q", Kind::Keep },
    Element { u"s", Kind::Keep },
    Element { u"samp", Kind::Keep },
    Element { u"small", Kind::Keep },
    Element { u"span", Kind::Keep },
    Element { u"strike", Kind::Keep },
    Element { u"strong", Kind::Keep },
    Element { u"sub", Kind::Keep },
    Element { u"sup", Kind::Keep },
    Element { u"table", Kind::Keep },
    Element { u"tbody", Kind::Keep },
    Element { u"td", Kind::Keep },
    Element { u"tfoot", Kind::Keep },
    Element { u"th", Kind::Keep },
    Element { u"thead", Kind::Keep },
    Element { u"tr", Kind::Keep },
    Element { u"tt", Kind::Keep },
    Element { u"u", Kind::Keep },
    Element { u"ul", Kind::Keep },
    Element { u"var", Kind::Keep },
    Element { u"wbr", Kind::Void },
    Element { u"script", Kind::DropRaw },
    Element { u"style", Kind::DropRaw },
    Element { u"textarea", Kind::DropRaw },
    Element { u"title", Kind::DropRaw },
    Element { u"xmp", Kind::DropRaw },
    Element { u"noscript", Kind::DropRaw },
    Element { u"noembed", Kind::DropRaw },
    Element { u"noframes", Kind::DropRaw },
    Element { u"iframe", Kind::DropRaw },
    Element { u"plaintext", Kind::DropRaw },
    Element { u"applet", Kind::Drop },
    Element { u"audio", Kind::Drop },
    Element { u"canvas", Kind::Drop },
    Element { u"embed", Kind::Drop },
    Element { u"frame", Kind::Drop },
    Element { u"frameset", Kind::Drop },
    Element { u"head", Kind::Drop },
    Element { u"map", Kind::Drop },
    Element { u"math", Kind::Drop },
    Element { u"object", Kind::Drop },
    Element { u"select", Kind::Drop },
    Element { u"svg", Kind::Drop },
    Element { u"template", Kind::Drop },
    Element { u"video", Kind::Drop },
    Element { u"button", Kind::Drop },
};

// Attributes that stay, for every element that has them.
constexpr std::array<const char16_t*, 14> kAttributes { u"href", u"src", u"alt", u"title", u"width",
    u"height", u"align", u"valign", u"colspan", u"rowspan", u"border", u"cellpadding", u"cellspacing",
    u"color" };

Kind kindOf(QStringView name)
{
    for (const Element& element : kElements) {
        if (name == QStringView(element.name)) {
            return element.kind;
        }
    }
    return Kind::Unwrap;
}

// Names arrive lowercased from readAttributes(), so an exact comparison is enough.
bool isKeptAttribute(QStringView name)
{
    for (const char16_t* attribute : kAttributes) {
        if (name == QStringView(attribute)) {
            return true;
        }
    }
    return false;
}

// Letters, digits, '-', '_' and ':' make up a tag name; markup() also needs its first character to
// be a letter.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

// Applied to every attribute value after decoding, so a value can never end its double quotes or
// open markup.
QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The character references an attribute value may hold ("&amp;", "&#106;", "&#x6A;").
QString decodeReferences(QStringView value)
{
    // Without an '&' there is nothing to decode.
    if (!value.contains(u'&')) {
        return value.toString();
    }
    static const std::array<std::pair<const char16_t*, char16_t>, 5> named { { { u"amp", u'&' },
        { u"lt", u'<' }, { u"gt", u'>' }, { u"quot", u'"' }, { u"apos", u'\'' } } };
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A reference counts only when a ';' follows within 10 characters; otherwise the '&' stays
        // as a literal. Example: "&amp;" at i = 0 finds the semicolon at 4, entity "amp", and i
        // moves to 4 so the loop goes on at 5.
        const qsizetype semicolon = c == u'&' ? value.indexOf(u';', i) : -1;
        if (semicolon < 0 || semicolon - i > 10) {
            out += c;
            continue;
        }
        const QStringView entity = value.sliced(i + 1, semicolon - i - 1);
        bool ok = false;
        uint code = 0;
        if (entity.startsWith(u"#x") || entity.startsWith(u"#X")) {
            code = entity.sliced(2).toUInt(&ok, 16);
        } else if (entity.startsWith(u'#')) {
            code = entity.sliced(1).toUInt(&ok, 10);
        } else {
            for (const auto& [name, character] : named) {
                // Named references match in any case, so "&AMP;" decodes like "&amp;".
                if (entity.compare(QStringView(name), Qt::CaseInsensitive) == 0) {
                    code = character;
                    ok = true;
                }
            }
        }
        // Unknown names, zero and values beyond the Unicode range keep the '&', and what follows
        // is read as plain text.
        if (!ok || code == 0 || code > 0x10FFFF) {
            out += c;
            continue;
        }
        const char32_t character = code;
        out += QString::fromUcs4(&character, 1);
        i = semicolon;
    }
    return out;
}

// Browsers ignore blanks and control characters inside an address ("java\tscript:"), so
// the scheme is read without them.
QUrl addressOf(QStringView raw, const QUrl& base)
{
    QString cleaned;
    cleaned.reserve(raw.size());
    // References are decoded before the filter, so an encoded tab inside "java&#9;script:" is
    // removed as well and the scheme then fails isWebAddress().
    for (QChar c : decodeReferences(raw)) {
        if (c.unicode() > u' ') {
            cleaned += c;
        }
    }
    const QUrl url(cleaned);
    // The Sanitizer passes an empty base unless it was a web address, so a relative address then
    // stays relative and is refused by isWebAddress().
    return url.isRelative() && base.isValid() ? base.resolved(url) : url;
}

// The value is a view into the input given to sanitize() and only lives as long as it; the name is
// a lowercased copy.
struct Attribute {
    QString name;
    QStringView value;
};

class Sanitizer {
public:
    Sanitizer(QStringView in, const QUrl& base)
        : m_in(in)
        , m_base(ItemHtml::isWebAddress(base) ? base : QUrl())
    {
        m_result.html.reserve(std::min<qsizetype>(in.size() + 64, ItemHtml::kMaxHtmlChars + 64));
    }

    ItemHtml::Result run()
    {
        qsizetype i = 0;
        while (i < m_in.size()) {
            // Checked before each text run and tag, so the output can pass the limit by the last
            // tag written and by the end tags appended below.
            if (full()) {
                m_result.cut = true;
                break;
            }
            const qsizetype open = m_in.indexOf(u'<', i);
            const qsizetype textEnd = open < 0 ? m_in.size() : open;
            if (textEnd > i) {
                text(m_in.sliced(i, textEnd - i));
            }
            if (open < 0) {
                break;
            }
            i = markup(open);
        }
        // Closing what is still open keeps the output balanced even when the input was cut or
        // malformed.
        while (!m_open.empty()) {
            closeTop();
        }
        return std::move(m_result);
    }

private:
    bool full() const { return m_result.html.size() >= ItemHtml::kMaxHtmlChars; }

    void text(QStringView text)
    {
        // Inside a dropped element all text is discarded.
        if (m_skipDepth > 0) {
            return;
        }
        // Text is shortened to the characters left below kMaxHtmlChars.
        const qsizetype room = ItemHtml::kMaxHtmlChars - m_result.html.size();
        if (text.size() > room) {
            text = text.first(room);
            m_result.cut = true;
        }
        // Text is passed on as written (its character references included); a lone '>' is harmless.
        m_result.html += text;
    }

    // Reads the markup starting with '<' at `at`; returns where the text goes on.
    qsizetype markup(qsizetype at)
    {
        const QStringView rest = m_in.sliced(at);
        if (rest.startsWith(u"<!--")) {
            // An unclosed comment swallows the rest of the input.
            const qsizetype end = m_in.indexOf(u"-->", at + 4);
            return end < 0 ? m_in.size() : end + 3;
        }
        // Declarations and processing instructions ("<!...", "<?...") are skipped up to the next
        // '>'.
        if (rest.size() > 1 && (rest[1] == u'!' || rest[1] == u'?')) {
            const qsizetype end = m_in.indexOf(u'>', at);
            return end < 0 ? m_in.size() : end + 1;
        }
        const bool closing = rest.size() > 1 && rest[1] == u'/';
        qsizetype i = at + (closing ? 2 : 1);
        const qsizetype nameStart = i;
        while (i < m_in.size() && isNameChar(m_in[i])) {
            ++i;
        }
        // A '<' without a letter-initial name, as in "a < b" or "</ x", is written escaped and
        // scanning resumes right after it.
        if (i == nameStart || !m_in[nameStart].isLetter()) {
            // Not a tag: a '<' in the text.
            text(u"&lt;");
            return at + 1;
        }
        // Lowercased so table lookups and end-tag matching ignore case.
        const QString name = m_in.sliced(nameStart, i - nameStart).toString().toLower();
        QList<Attribute> attributes;
        bool selfClosing = false;
        // End tags are read through their attributes too, only to find where the tag ends.
        i = readAttributes(i, &attributes, &selfClosing);
        if (closing) {
            endTag(name);
        } else {
            i = startTag(name, attributes, selfClosing, i);
        }
        return i;
    }

    // Returns the index after the closing '>', or the input size when the tag never closes.
    // selfClosing stays true only when a '/' is the last thing read before '>', as in "<br/>" or
    // "<p />".
    qsizetype readAttributes(qsizetype i, QList<Attribute>* attributes, bool* selfClosing)
    {
        const qsizetype size = m_in.size();
        while (i < size) {
            const QChar c = m_in[i];
            if (c == u'>') {
                return i + 1;
            }
            if (c.isSpace() || c == u'/') {
                *selfClosing = c == u'/';
                ++i;
                continue;
            }
            *selfClosing = false;
            const qsizetype nameStart = i;
            while (i < size && !m_in[i].isSpace() && m_in[i] != u'=' && m_in[i] != u'>' && m_in[i] != u'/') {
                ++i;
            }
            Attribute attribute { m_in.sliced(nameStart, i - nameStart).toString().toLower(), {} };
            while (i < size && m_in[i].isSpace()) {
                ++i;
            }
            if (i < size && m_in[i] == u'=') {
                ++i;
                while (i < size && m_in[i].isSpace()) {
                    ++i;
                }
                if (i < size && (m_in[i] == u'"' || m_in[i] == u'\'')) {
                    const QChar quote = m_in[i];
                    // An unclosed quote takes the value to the end of the input.
                    const qsizetype end = m_in.indexOf(quote, i + 1);
                    const qsizetype valueEnd = end < 0 ? size : end;
                    attribute.value = m_in.sliced(i + 1, valueEnd - i - 1);
                    i = end < 0 ? size : end + 1;
                } else {
                    const qsizetype valueStart = i;
                    // An unquoted value ends only at a blank or '>', so in "<a href=x/>" the value
                    // is "x/" and the tag is not self-closing.
                    while (i < size && !m_in[i].isSpace() && m_in[i] != u'>') {
                        ++i;
                    }
                    attribute.value = m_in.sliced(valueStart, i - valueStart);
                }
            }
            // Names over 16 characters and attributes past the 32nd are skipped, but scanning goes
            // on so the tag's end is still found.
            if (attribute.name.size() <= 16 && attributes->size() < 32) {
                attributes->append(attribute);
            }
        }
        return size;
    }

    qsizetype startTag(const QString& name, const QList<Attribute>& attributes, bool selfClosing, qsizetype i)
    {
        const Kind kind = kindOf(name);
        // Handled before any other check, so even a self-closing tag or one inside a dropped
        // element skips ahead to its end tag, which is searched case-insensitively; without one
        // the rest of the input goes.
        if (kind == Kind::DropRaw) {
            // Everything up to the matching end tag is not markup.
            const QString end = QStringLiteral("</") + name;
            const qsizetype close = m_in.indexOf(end, i, Qt::CaseInsensitive);
            if (close < 0) {
                return m_in.size();
            }
            const qsizetype gt = m_in.indexOf(u'>', close);
            return gt < 0 ? m_in.size() : gt + 1;
        }
        if (kind == Kind::Drop) {
            // Only the element that started the skip is counted. Example:
            // "<video><svg></svg></video>" sets the skip name to video with depth 1, the svg tags
            // change nothing, and "</video>" brings the depth back to 0. A self-closing Drop tag
            // starts no skip.
            if (!selfClosing) {
                if (m_skipDepth == 0) {
                    m_skipName = name;
                }
                if (name == m_skipName) {
                    ++m_skipDepth;
                }
            }
            return i;
        }
        // An unwrapped or skipped tag is left out; its text still goes through text(), which
        // discards it only while skipping.
        if (m_skipDepth > 0 || kind == Kind::Unwrap) {
            return i;
        }
        const bool isTable = name == u"table";
        // Void elements are never pushed, so the depth limits do not apply to them.
        if (kind == Kind::Keep
            && (m_open.size() >= ItemHtml::kMaxDepth || (isTable && m_tables >= ItemHtml::kMaxTableDepth))) {
            return i; // too deep: the tag goes, the text stays
        }
        QString tag = QLatin1Char('<') + name;
        // An img without a usable src is left out entirely.
        if (!writeAttributes(name, attributes, &tag)) {
            return i;
        }
        tag += QLatin1Char('>');
        m_result.html += tag;
        if (kind == Kind::Keep) {
            // A self-closing kept tag such as "<p/>" is written as an empty pair, leaving the
            // stack as it was; void tags get no end tag.
            if (selfClosing) {
                m_result.html += QStringLiteral("</") + name + QLatin1Char('>');
            } else {
                m_open.push_back(name);
                m_tables += isTable ? 1 : 0;
            }
        }
        return i;
    }

    // False when the element is worthless without what was dropped (an image without a source).
    bool writeAttributes(const QString& element, const QList<Attribute>& attributes, QString* tag)
    {
        bool hasSource = false;
        for (const Attribute& attribute : attributes) {
            if (!isKeptAttribute(attribute.name)) {
                continue;
            }
            QString value;
            if (attribute.name == u"href") {
                const QUrl url = addressOf(attribute.value, m_base);
                // Kept only on <a> and only for a web address after resolution, written fully
                // encoded.
                if (element != u"a" || !ItemHtml::isWebAddress(url)) {
                    continue;
                }
                value = url.toString(QUrl::FullyEncoded);
            } else if (attribute.name == u"src") {
                if (element != u"img" || !imageSource(attribute.value, &value)) {
                    continue;
                }
                hasSource = true;
            } else if (attribute.name == u"width" || attribute.name == u"height") {
                bool ok = false;
                const int side = attribute.value.trimmed().toInt(&ok);
                // Only positive integers stay, capped at kMaxImageSide; "50%" or "0" drops the
                // attribute.
                if (!ok || side <= 0) {
                    continue;
                }
                value = QString::number(std::min(side, ItemHtml::kMaxImageSide));
            } else {
                // Other kept attributes keep their first 1024 characters, decoded here and escaped
                // again when written.
                value = decodeReferences(
                    attribute.value.first(std::min<qsizetype>(attribute.value.size(), 1024)));
            }
            *tag += QLatin1Char(' ') + attribute.name + QStringLiteral("=\"") + escaped(value)
                + QLatin1Char('"');
        }
        return element != u"img" || hasSource;
    }

    bool imageSource(QStringView raw, QString* value)
    {
        const QStringView trimmed = raw.trimmed();
        // Inline images are kept as written, within kMaxInlineImageChars, and are not listed as
        // remote.
        if (trimmed.startsWith(u"data:image/", Qt::CaseInsensitive)) {
            if (trimmed.size() > ItemHtml::kMaxInlineImageChars) {
                return false;
            }
            *value = trimmed.toString();
            return true;
        }
        const QUrl url = addressOf(raw, m_base);
        if (!ItemHtml::isWebAddress(url)) {
            return false;
        }
        // Each distinct remote address is listed once, in the order first met.
        if (!m_seenImages.contains(url)) {
            m_seenImages.insert(url);
            m_result.remoteImages.append(url);
        }
        *value = url.toString(QUrl::FullyEncoded);
        return true;
    }

    void endTag(const QString& name)
    {
        // Inside a dropped element only end tags of the skip name count.
        if (m_skipDepth > 0) {
            if (name == m_skipName) {
                --m_skipDepth;
            }
            return;
        }
        // An end tag without an open match is ignored; a match also closes everything opened after
        // it. Example: stack [div, p, b] and "</p>" closes b, then p, leaving [div].
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            if (*it == name) {
                const auto count = std::distance(m_open.rbegin(), it) + 1;
                for (qsizetype k = 0; k < count; ++k) {
                    closeTop();
                }
                return;
            }
        }
    }

    void closeTop()
    {
        // Keeps the table count in step with the stack, so kMaxTableDepth limits the tables open
        // at once.
        m_tables -= m_open.back() == u"table" ? 1 : 0;
        m_result.html += QStringLiteral("</") + m_open.back() + QLatin1Char('>');
        m_open.pop_back();
    }

    QStringView m_in;
    QUrl m_base;
    ItemHtml::Result m_result;
    // Names of the kept elements still open, innermost last.
    std::vector<QString> m_open;
    int m_tables = 0;
    // The Drop element being skipped and how many of its own nested start tags are still open.
    QString m_skipName;
    int m_skipDepth = 0;
    QSet<QUrl> m_seenImages;
};

} // namespace

ItemHtml::Result ItemHtml::sanitize(QStringView description, const QUrl& base)
{
    return Sanitizer(description, base).run();
}

bool ItemHtml::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // Needs a valid URL, an http or https scheme in any case and a non-empty host, so relative
    // addresses fail.
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace feeds
