#include "feeds/FeedParser.h"

#include "common/LineBreaks.h"

#include <pugixml.hpp>

#include <QStringEncoder>

#include <array>
#include <cstring>
#include <strings.h>

namespace feeds {

namespace {

// Text and CDATA are taken byte for byte: no line-end normalisation, no whitespace folding
// in attributes. Entities and character references are resolved.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes;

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
    static QByteArray rawText(pugi::xml_node element)
    {
        pugi::xml_node child = element.first_child();
        if (!child) {
            return {};
        }
        if (child.type() == pugi::node_cdata
            || (child.type() == pugi::node_pcdata && !child.next_sibling())) {
            return QByteArray(child.value());
        }
        QByteArray text;
        for (; child; child = child.next_sibling()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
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

QByteArray stripped(QByteArray text)
{
    LineBreaks::strip(text);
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
