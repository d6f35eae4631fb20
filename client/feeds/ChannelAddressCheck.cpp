/*
 * Decides whether a downloaded page is a feed and which name to propose for it.
 * FeedCharset::prepare first normalises the body, pugixml parses it in place, and the root element
 * decides where the title lives. The title's text is then decoded as UTF-8 or as GBK, depending on
 * the encoding prepare reported.
 */
#include "feeds/ChannelAddressCheck.h"

#include "common/IMConvert.h"
#include "feeds/FeedCharset.h"

#include <pugixml.hpp>

#include <cstring>
#include <strings.h>

namespace feeds {

namespace {

// Child names are compared here without regard to case, while the root's name below is compared
// exactly. Called on a null node it finds nothing, so an rss root without a channel yields a null
// title.
pugi::xml_node childNamed(pugi::xml_node parent, const char* name)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && strcasecmp(child.name(), name) == 0) {
            return child;
        }
    }
    return {};
}

// The element's whole text, also inside child elements (an Atom title may be XHTML), down
// to a depth no real title needs, so a hostile page cannot exhaust the stack.
QByteArray textOf(pugi::xml_node element, int depth = 0)
{
    if (depth > 32) {
        return {};
    }
    QByteArray text;
    for (pugi::xml_node piece = element.first_child(); piece; piece = piece.next_sibling()) {
        if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata) {
            text += piece.value();
        } else if (piece.type() == pugi::node_element) {
            text += textOf(piece, depth + 1);
        }
    }
    return text;
}

} // namespace

ChannelAddressCheck::Result ChannelAddressCheck::inspect(QByteArray body)
{
    Result result;
    FeedCharset::Prepared prepared = FeedCharset::prepare(std::move(body));
    pugi::xml_document document;
    // Parsing in place leaves the document pointing into prepared.xml, which is declared first and
    // so outlives the document. A page that does not parse is returned as not a feed.
    if (!document.load_buffer_inplace(prepared.xml.data(), static_cast<size_t>(prepared.xml.size()),
            pugi::parse_cdata | pugi::parse_escapes, pugi::encoding_utf8)) {
        return result;
    }
    const pugi::xml_node root = document.document_element();
    pugi::xml_node title;
    if (std::strcmp(root.name(), "rss") == 0 || std::strcmp(root.name(), "rdf:RDF") == 0) {
        title = childNamed(childNamed(root, "channel"), "title");
    } else if (std::strcmp(root.name(), "feed") == 0) {
        title = childNamed(root, "title");
    } else {
        return result;
    }
    // Reached even when no title element exists: textOf of a null node is empty, so the result is
    // a feed named "未命名" with untitled set.
    result.isFeed = true;
    const QByteArray bytes = textOf(title);
    result.title = (prepared.encoding == FeedCharset::TextEncoding::Utf8 ? QString::fromUtf8(bytes)
                                                                         : IMConvert::fromGbk(bytes))
                       .simplified();
    if (result.title.isEmpty()) {
        result.untitled = true;
        result.title = QStringLiteral("未命名");
    }
    return result;
}

} // namespace feeds
