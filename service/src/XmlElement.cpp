/*
 * Builds an XmlElement tree from one stanza with QXmlStreamReader and answers look-ups on that
 * tree by linear search. Before reading, repairAmpersands turns each '&' that starts no entity
 * into '&amp;'. xmlEscape does the opposite step for output. parse keeps a stack of raw pointers
 * to the open elements, while ownership sits in root and in each parent's children. Those pointers
 * stay valid as long as root lives.
 */
#include "XmlElement.h"

#include <QXmlStreamReader>

#include <cctype>

namespace qelu::service {

// Returns the value of the first attribute whose name matches exactly, or a null QString when
// there is none; only hasAttribute tells a missing attribute from an empty one.
QString XmlElement::attribute(const QString& key) const
{
    for (const auto& [k, v] : attributes) {
        if (k == key) {
            return v;
        }
    }
    return {};
}

bool XmlElement::hasAttribute(const QString& key) const
{
    for (const auto& pair : attributes) {
        if (pair.first == key) {
            return true;
        }
    }
    return false;
}

// Returns the first direct child of that name in document order; grandchildren are not searched.
const XmlElement* XmlElement::child(const QString& childName) const
{
    for (const auto& c : children) {
        if (c->name == childName) {
            return c.get();
        }
    }
    return nullptr;
}

QString XmlElement::childText(const QString& childName) const
{
    const XmlElement* c = child(childName);
    return c ? c->text : QString();
}

namespace {

// Recognises the five named entities and numeric references of 1 to 10 decimal or hex digits
// closed by ';'. Example: for "&#x41;", at points at '#'. hex is set, the digits "41" are read,
// and the ';' after them gives true. "&#;" and a trailing "&#12" give false.
bool startsEntity(const QByteArray& text, qsizetype at)
{
    // at points just after '&'
    static const char* const named[] = { "amp;", "lt;", "gt;", "quot;", "apos;" };
    for (const char* n : named) {
        // mid clips at the end of the text, so a short tail such as "am" simply fails to compare
        // equal.
        if (text.mid(at, qsizetype(qstrlen(n))) == n) {
            return true;
        }
    }
    if (at < text.size() && text[at] == '#') {
        qsizetype i = at + 1;
        bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) {
            ++i;
        }
        const qsizetype digitsFrom = i;
        // Stops after ten digits. With a longer run the character at i is a digit, not ';', so it
        // counts as no entity and its '&' gets escaped.
        while (i < text.size() && i - digitsFrom < 10
            && (std::isdigit(static_cast<unsigned char>(text[i]))
                || (hex && std::isxdigit(static_cast<unsigned char>(text[i]))))) {
            ++i;
        }
        return i > digitsFrom && i < text.size() && text[i] == ';';
    }
    return false;
}

QByteArray repairAmpersands(const QByteArray& text)
{
    // Text without any '&' is returned as it is, skipping the copy loop.
    if (!text.contains('&')) {
        return text;
    }
    QByteArray out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Example: "a & b &amp; c" becomes "a &amp; b &amp; c". The first '&' is followed by a
        // space, while the second starts a named entity and is kept.
        if (c == '&' && !startsEntity(text, i + 1)) {
            out.append("&amp;");
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

std::unique_ptr<XmlElement> XmlElement::parse(const QByteArray& text, QString* error, int maxDepth)
{
    QXmlStreamReader reader(repairAmpersands(text));
    reader.setNamespaceProcessing(false);
    std::unique_ptr<XmlElement> root;
    std::vector<XmlElement*> stack;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            // Depth counts the open ancestors: with maxDepth 64, the 65th nested start element
            // fails the parse.
            if (static_cast<int>(stack.size()) >= maxDepth) {
                if (error) {
                    *error = QStringLiteral("elements nested too deeply");
                }
                return nullptr;
            }
            auto element = std::make_unique<XmlElement>();
            element->name = reader.qualifiedName().toString();
            for (const auto& a : reader.attributes()) {
                element->attributes.append({ a.qualifiedName().toString(), a.value().toString() });
            }
            XmlElement* raw = element.get();
            // A second top-level element after the first one closes is refused, so the text must
            // hold exactly one root.
            if (stack.empty()) {
                if (root) {
                    if (error) {
                        *error = QStringLiteral("more than one element");
                    }
                    return nullptr;
                }
                root = std::move(element);
            } else {
                stack.back()->children.push_back(std::move(element));
            }
            stack.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!stack.empty()) {
                // Character data goes to the innermost open element, so text split around a child
                // element is joined into one string. Text outside the root is dropped.
                stack.back()->text += reader.text();
            }
            break;
        // A DTD, or an entity reference the reader leaves unresolved, fails the whole parse.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            if (error) {
                *error = QStringLiteral("document type declarations are not accepted");
            }
            return nullptr;
        default:
            break;
        }
    }
    // A reader error takes precedence over the no-root message. Text that ends while elements are
    // still open also leaves the reader with an error.
    if (reader.hasError() || !root) {
        if (error) {
            *error = reader.hasError() ? reader.errorString() : QStringLiteral("no element");
        }
        return nullptr;
    }
    return root;
}

// Replaces the five XML special characters byte by byte. UTF-8 multibyte sequences never contain
// these ASCII bytes, so they pass through unchanged.
QByteArray xmlEscape(const QByteArray& utf8)
{
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '\'':
            out.append("&apos;");
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

QByteArray xmlEscape(const QString& text)
{
    return xmlEscape(text.toUtf8());
}

} // namespace qelu::service
