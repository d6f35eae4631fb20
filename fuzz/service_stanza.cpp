// Fuzzes what the service does with a client's bytes before any storage is touched: the
// stream is cut into stanzas (fed in pieces of a size the input chooses), each stanza is
// read with the XML reader, and the request texts inside are taken apart as the services
// take them apart (address-book method calls and batch items, feed parameters, favorites
// texts applied to a favorites tree, card pictures, presences).
//
// Input: byte 0 chooses the piece size, the rest is the client's stream.

#include "FavoritesService.h"
#include "ProtocolCodec.h"
#include "SessionPresence.h"
#include "StanzaSplitter.h"
#include "XmlElement.h"

#include <cstddef>
#include <cstdint>

using namespace qelu::service;

namespace {

void takeApart(const XmlElement& stanza)
{
    if (stanza.name == QLatin1String("presence")) {
        SessionPresence::fromStanza(stanza);
        return;
    }
    const XmlElement* query = stanza.child(QStringLiteral("query"));
    if (!query) {
        return;
    }
    const QString xmlns = query->attribute(QStringLiteral("xmlns"));
    if (xmlns == QLatin1String("qelu:contact")) {
        if (const XmlElement* method = query->child(QStringLiteral("method"))) {
            if (const auto call = codec::parseMethodCall(method->text.toUtf8())) {
                for (const QByteArray& p : call->parameters) {
                    codec::parseFieldPiece(p);
                }
            }
        }
        for (const auto& child : query->children) {
            if (child->name == QLatin1String("item")) {
                if (const auto fields = codec::parseBatchItem(child->text.toUtf8())) {
                    codec::hashtableItem(*fields);
                }
            }
        }
    } else if (xmlns == QLatin1String("jabber:iq:qelu:rss")) {
        if (const XmlElement* method = query->child(QStringLiteral("method"))) {
            for (const auto& child : method->children) {
                codec::decodeBase64(child->text.toUtf8());
                for (const auto& inner : child->children) {
                    codec::decodeBase64(inner->text.toUtf8());
                }
            }
        }
    } else if (xmlns == QLatin1String("qelu:favor")) {
        if (const XmlElement* set = query->child(QStringLiteral("set"))) {
            Favorites favorites;
            favorites.groups = { "A", "A\\B" };
            favorites.items = { { "A", "x", "http://x/" }, { "", "y", "http://y/" } };
            FavoritesService::apply(
                favorites, FavoritesService::read(set->attribute(QStringLiteral("type")), *set), 20000);
            FavoritesService::document(favorites);
        }
    } else if (xmlns == QLatin1String("vcard-temp")) {
        if (const XmlElement* vcard = query->child(QStringLiteral("vcard"))) {
            if (const XmlElement* common = vcard->child(QStringLiteral("common"))) {
                codec::decodeBase64(common->childText(QStringLiteral("photo")).toUtf8());
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    StanzaSplitter splitter(64 * 1024);
    for (std::size_t at = 0; at <= stream.size(); at += piece) {
        splitter.feed(stream.substr(at, piece));
        for (;;) {
            StanzaSplitter::Piece p = splitter.next();
            if (p.kind == StanzaSplitter::Kind::NeedMoreData || p.kind == StanzaSplitter::Kind::Error) {
                break;
            }
            if (p.kind != StanzaSplitter::Kind::Stanza) {
                continue;
            }
            QByteArray text = QByteArray::fromStdString(p.text);
            text.replace("</parameter></parameter></item>", "</parameter></item>");
            if (const auto element = XmlElement::parse(text, nullptr)) {
                takeApart(*element);
            }
        }
        if (splitter.next().kind == StanzaSplitter::Kind::Error) {
            break;
        }
    }
    return 0;
}
