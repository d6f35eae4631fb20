#include "feeds/FeedParser.h"

#include <pugixml.hpp>

#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>

namespace feeds {

namespace {

// Line ends are read as XML reads them (CR LF and a lone CR become LF), entities and
// character references are resolved; no whitespace folding in attributes.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol;

// The characters XML allows in a document.
bool isXmlChar(unsigned long value)
{
    return value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF)
        || (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
}

// True when the text at `at` ("&#...") is a character reference the XML reader would
// resolve and XML forbids ("&#0;", "&#x1;", a surrogate...). Malformed references are left
// alone: the reader keeps them as text.
bool isForbiddenReference(QByteArrayView text, qsizetype at)
{
    qsizetype i = at + 2;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex) {
        ++i;
    }
    unsigned long value = 0;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        digits = true;
        // Anything past the last character stays past it.
        value
            = std::min<unsigned long>(value * (hex ? 16 : 10) + static_cast<unsigned long>(digit), 0x110000);
    }
    return digits && i < text.size() && text[i] == ';' && !isXmlChar(value);
}

// Whether the document holds a character reference to a character XML forbids. The XML
// reader would put it in the text ("&#0;" even cuts the text there); such a document is not
// well-formed. References are looked for where XML reads them: not in CDATA sections,
// comments or processing instructions.
bool hasForbiddenReference(QByteArrayView xml)
{
    // memchr for '&' is many times faster than a search for the two bytes.
    bool suspect = false;
    const char* const begin = xml.data();
    const char* const end = begin + xml.size();
    for (const char* at = begin; !suspect && at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '&', static_cast<size_t>(end - at)));
        if (!at) {
            break;
        }
        suspect = at + 1 < end && at[1] == '#' && isForbiddenReference(xml, at - begin);
    }
    if (!suspect) {
        return false;
    }
    // Rare: walk the markup to see whether the reference is one XML reads.
    static constexpr std::array<std::pair<const char*, const char*>, 3> kSkipped { { { "<![CDATA[", "]]>" },
        { "<!--", "-->" }, { "<?", "?>" } } };
    for (qsizetype i = 0; i < xml.size(); ++i) {
        if (xml[i] == '<') {
            for (const auto& [open, close] : kSkipped) {
                if (xml.sliced(i).startsWith(QByteArrayView(open))) {
                    const qsizetype end
                        = xml.indexOf(QByteArrayView(close), i + qsizetype(std::strlen(open)));
                    if (end < 0) {
                        return false; // unterminated: the reader rejects the document anyway
                    }
                    i = end + qsizetype(std::strlen(close)) - 1;
                    break;
                }
            }
        } else if (xml[i] == '&' && i + 1 < xml.size() && xml[i + 1] == '#' && isForbiddenReference(xml, i)) {
            return true;
        }
    }
    return false;
}

// The wanted children of one item, found in a single pass over its children; the first
// child of each name wins.
template <size_t N>
std::array<pugi::xml_node, N> findChildren(pugi::xml_node parent, const std::array<const char*, N>& names)
{
    std::array<pugi::xml_node, N> found {};
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        for (size_t i = 0; i < N; ++i) {
            if (!found[i] && strcasecmp(child.name(), names[i]) == 0) {
                found[i] = child;
                break;
            }
        }
    }
    return found;
}

pugi::xml_node findChild(pugi::xml_node parent, const char* name)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && strcasecmp(child.name(), name) == 0) {
            return child;
        }
    }
    return {};
}

// Converts what the document gives into the client's code page.
class TextReader {
public:
    explicit TextReader(FeedCharset::TextEncoding encoding)
        : m_utf8(encoding == FeedCharset::TextEncoding::Utf8)
    {
    }

    QByteArray text(pugi::xml_node element) { return convert(rawText(element)); }
    QByteArray attribute(pugi::xml_node element, const char* name)
    {
        return convert(QByteArrayView(element.attribute(name).value()));
    }

private:
    // Every text and CDATA piece, in order: a CDATA section split to carry "]]>", or
    // followed by more text, is read whole.
    static QByteArray rawText(pugi::xml_node element)
    {
        pugi::xml_node child = element.first_child();
        if (!child) {
            return {};
        }
        const auto isText = [](pugi::xml_node node) {
            return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
        };
        if (isText(child) && !child.next_sibling()) {
            return QByteArray(child.value());
        }
        QByteArray text;
        for (; child; child = child.next_sibling()) {
            if (isText(child)) {
                text.append(child.value());
            }
        }
        return text;
    }

    QByteArray convert(QByteArrayView raw)
    {
        if (!m_utf8) {
            return raw.toByteArray();
        }
        for (char c : raw) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                return m_encoder(QString::fromUtf8(raw));
            }
        }
        return raw.toByteArray();
    }

    bool m_utf8;
    QStringEncoder m_encoder { "GB18030" };
};

// Title, link and date are single lines. After XML's line-end handling only a carriage
// return written as a reference can still be there; it goes as well.
QByteArray stripped(QByteArray text)
{
    text.removeIf([](char c) { return c == '\n' || c == '\r'; });
    return text;
}

bool isStored(const RecItem& item, const ItemFile::Marker& stored)
{
    return stored.present && item.date == stored.date && item.title == stored.title;
}

void readRssItems(pugi::xml_node parent, bool rdf, TextReader& reader, const ItemFile::Marker& stored,
    int limit, RecItems& items)
{
    static constexpr std::array<const char*, 7> kNames { "pubDate", "description", "title", "link", "dc:date",
        "content:encoded", "dc:description" };
    for (pugi::xml_node node = parent.first_child(); node && items.size() < limit;
         node = node.next_sibling()) {
        if (node.type() != pugi::node_element || strcasecmp(node.name(), "item") != 0) {
            continue;
        }
        const auto fields = findChildren(node, kNames);
        RecItem item;
        item.date = reader.text(fields[0]);
        item.description = reader.text(fields[1]);
        if (rdf) {
            if (item.date.isEmpty()) {
                item.date = reader.text(fields[4]);
            }
            if (item.description.isEmpty()) {
                item.description = reader.text(fields[5]);
            }
            if (item.description.isEmpty()) {
                item.description = reader.text(fields[6]);
            }
        }
        item.date = stripped(std::move(item.date));
        item.title = stripped(reader.text(fields[2]));
        if (isStored(item, stored)) {
            return;
        }
        item.link = stripped(reader.text(fields[3]));
        items.append(std::move(item));
    }
}

void readAtomEntries(
    pugi::xml_node feed, TextReader& reader, const ItemFile::Marker& stored, int limit, RecItems& items)
{
    static constexpr std::array<const char*, 5> kNames { "title", "modified", "updated", "content",
        "summary" };
    // One record for all entries: a field an entry does not give keeps the last value.
    RecItem item;
    for (pugi::xml_node entry = feed.first_child(); entry && items.size() < limit;
         entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element || strcasecmp(entry.name(), "entry") != 0) {
            continue;
        }
        const auto fields = findChildren(entry, kNames);
        item.title = stripped(reader.text(fields[0]));
        for (pugi::xml_node link = entry.first_child(); link; link = link.next_sibling()) {
            if (link.type() == pugi::node_element && strcasecmp(link.name(), "link") == 0
                && std::strcmp(link.attribute("rel").value(), "alternate") == 0) {
                item.link = stripped(reader.attribute(link, "href"));
                break;
            }
        }
        if (fields[1]) {
            item.date = stripped(reader.text(fields[1]));
        } else if (fields[2]) {
            item.date = stripped(reader.text(fields[2]));
        }
        item.description = reader.text(fields[3]);
        if (item.description.isEmpty()) {
            item.description = reader.text(fields[4]);
        }
        if (isStored(item, stored)) {
            return;
        }
        item.read = false;
        items.append(item);
    }
}

} // namespace

struct FeedParser::Document {
    pugi::xml_document xml;
    bool wellFormed = false;
};

FeedParser::FeedParser(FeedCharset::Prepared& prepared)
    : m_document(std::make_unique<Document>())
    , m_encoding(prepared.encoding)
{
    // data() detaches the bytes from any shared copy before pugixml writes into them.
    if (hasForbiddenReference(prepared.xml)) {
        return;
    }
    char* buffer = prepared.xml.data();
    m_document->wellFormed = static_cast<bool>(m_document->xml.load_buffer_inplace(
        buffer, static_cast<size_t>(prepared.xml.size()), kParseOptions, pugi::encoding_utf8));
}

FeedParser::~FeedParser() = default;

bool FeedParser::wellFormed() const
{
    return m_document->wellFormed;
}

RecItems FeedParser::newItems(const ItemFile::Marker& stored, int limit) const
{
    RecItems items;
    const pugi::xml_node root = m_document->xml.document_element();
    if (!m_document->wellFormed || !root) {
        return items;
    }
    TextReader reader(m_encoding);
    const char* rootName = root.name();
    if (std::strcmp(rootName, "rss") == 0) {
        if (const pugi::xml_node channel = findChild(root, "channel")) {
            readRssItems(channel, false, reader, stored, limit, items);
        }
    } else if (std::strcmp(rootName, "rdf:RDF") == 0) {
        readRssItems(root, true, reader, stored, limit, items);
    } else if (std::strcmp(rootName, "feed") == 0) {
        readAtomEntries(root, reader, stored, limit, items);
    }
    return items;
}

bool FeedParser::parseBody(const QByteArray& body, const ItemFile::Marker& stored, RecItems* items, int limit)
{
    FeedCharset::Prepared prepared = FeedCharset::prepare(body);
    FeedParser parser(prepared);
    *items = parser.newItems(stored, limit);
    return parser.wellFormed();
}

} // namespace feeds
