/*
 * Serves the signed-in user's personal card for get and stores a new card for set. Three constant
 * tables map each card field number to the element name the client uses. writeBlock and readBlock
 * walk a table to turn a Card's numbered fields into XML and back. Get reads the card and builds
 * the whole answer inside the storage work. Set builds a Card from the request on the session's
 * thread, checks the picture, and only then hands the card to storage.
 */
#include "CardService.h"

#include "ClientSession.h"
#include "ServiceServer.h"
#include "SessionStorage.h"
#include "XmlElement.h"

namespace qelu::service {

namespace {

// Links a field's number, its key in Card::fields, to its element name.
struct CardElement {
    int number;
    const char* name;
};
// Common uses numbers 1 to 9, persional 10 to 17 and work 18 to 24, so each number belongs to
// exactly one block.
constexpr CardElement kCommon[] = { { 1, "nick" }, { 2, "age" }, { 3, "sex" }, { 4, "astro" }, { 5, "city" },
    { 6, "job" }, { 7, "webpage" }, { 8, "graduate" }, { 9, "memo" } };
constexpr CardElement kPersonal[] = { { 10, "given" }, { 11, "family" }, { 12, "phone" }, { 13, "hometel" },
    { 14, "email" }, { 15, "birthday" }, { 16, "homeadr" }, { 17, "pcode" } };
constexpr CardElement kWork[] = { { 18, "orgname" }, { 19, "workadr" }, { 20, "workpcode" },
    { 21, "worktel" }, { 22, "fax" }, { 23, "jobtitle" }, { 24, "workemail" } };
// Each incoming field is cut to this many bytes. The picture is not a field and has its own limit
// from settings.
constexpr int kMaxFieldBytes = 4096;

// Emits one element per non-empty field, in table order. Empty or missing fields are left out, so
// the client sees absent elements rather than empty ones.
template <std::size_t N> QByteArray writeBlock(const Card& card, const CardElement (&elements)[N])
{
    QByteArray out;
    for (const CardElement& e : elements) {
        const QByteArray value = card.fields.value(e.number);
        if (!value.isEmpty()) {
            out += "<" + QByteArray(e.name) + ">" + xmlEscape(value) + "</" + QByteArray(e.name) + ">";
        }
    }
    return out;
}

// A null block adds nothing. Empty values are skipped, and the others are stored under their
// number, cut to kMaxFieldBytes.
template <std::size_t N> void readBlock(const XmlElement* block, const CardElement (&elements)[N], Card& card)
{
    if (!block) {
        return;
    }
    for (const CardElement& e : elements) {
        const QByteArray value = block->childText(QLatin1String(e.name)).toUtf8();
        if (!value.isEmpty()) {
            card.fields.insert(e.number, value.left(kMaxFieldBytes));
        }
    }
}

} // namespace

CardService::CardService(ServiceServer& server)
    : m_server(server)
{
}

void CardService::handle(ClientSession& session, const XmlElement& iq, const XmlElement& query)
{
    const QString id = iq.attribute(QStringLiteral("id"));
    const XmlElement* vcard = query.child(QStringLiteral("vcard"));
    // A query with no vcard child gets 400, for get and set alike.
    if (!vcard) {
        session.sendError(id, 400);
        return;
    }
    const qint64 accountId = session.account().id;
    // handleIq passes only get and set here, so everything past this branch is a set.
    if (iq.attribute(QStringLiteral("type")) == QLatin1String("get")) {
        // A get must name the signed-in account's own name or mobile number; any other name gets
        // 403.
        if (!session.isOwnName(vcard->childText(QStringLiteral("username")))) {
            session.sendError(id, 403);
            return;
        }
        const QByteArray mobile = session.account().mobile.toUtf8();
        ClientSession* asking = &session;
        withStorage(
            session,
            [accountId, mobile](Storage& storage) {
                Card card = storage.card(accountId);
                // Field 12 is phone in kPersonal. The account's mobile fills it only in this local
                // copy, so the stored card is not changed.
                if (card.fields.value(12).isEmpty() && !mobile.isEmpty()) {
                    card.fields.insert(12, mobile);
                }
                QByteArray common = writeBlock(card, kCommon);
                if (!card.photo.isEmpty()) {
                    // The picture goes inside the common block as Base64 of the stored bytes.
                    common += "<photo>" + card.photo.toBase64() + "</photo>";
                }
                // An empty block is still sent, self-closed, so all three blocks are always
                // present.
                auto block = [](const char* name, const QByteArray& content) {
                    return content.isEmpty()
                        ? "<" + QByteArray(name) + "/>"
                        : "<" + QByteArray(name) + ">" + content + "</" + QByteArray(name) + ">";
                };
                return "<vcard type=\"all\">" + block("common", common)
                    + block("persional", writeBlock(card, kPersonal)) + block("work", writeBlock(card, kWork))
                    + "</vcard>";
            },
            [asking, id](
                const QByteArray& content) { asking->sendResult(id, QByteArray(), "vcard-temp", content); });
        return;
    }
    // The card starts empty and holds only the fields the request gave.
    Card card;
    const XmlElement* common = vcard->child(QStringLiteral("common"));
    readBlock(common, kCommon, card);
    readBlock(vcard->child(QStringLiteral("persional")), kPersonal, card);
    readBlock(vcard->child(QStringLiteral("work")), kWork, card);
    int status = 204;
    // Only a photo element inside common is read as a picture. Bad Base64 gives 400, and a picture
    // above maxPhotoBytes gives 413.
    if (common && common->hasChild(QStringLiteral("photo"))) {
        const auto photo = codec::decodeBase64(common->childText(QStringLiteral("photo")).toUtf8());
        if (!photo) {
            status = 400;
        } else if (photo->size() > m_server.settings().maxPhotoBytes) {
            status = 413;
        } else {
            card.photo = *photo;
        }
    }
    // Every outcome, failures included, is sent as a result iq with the code in status rather than
    // as an iq error. id is captured by value for the storage callback.
    auto answer = [id](ClientSession& to, int code) {
        to.sendResult(id, QByteArray(), "vcard-temp", "<status>" + QByteArray::number(code) + "</status>");
    };
    // A rejected picture stops the whole set, so none of the fields is stored.
    if (status != 204) {
        answer(session, status);
        return;
    }
    ClientSession* asking = &session;
    // A failed store gets 500.
    withStorage(
        session, [accountId, card](Storage& storage) { return storage.setCard(accountId, card); },
        [asking, answer](StoreResult r) { answer(*asking, r == StoreResult::Ok ? 204 : 500); });
}

} // namespace qelu::service
