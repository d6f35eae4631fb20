/*
 * Answers the qelu:contact queries of a signed-in session. handle parses the method call inside
 * the query and dispatches on its name, answering 400 when the method is missing or cannot be
 * parsed and 501 when the name is unknown. Each handler checks its parameters first, captures by
 * value only the account id, the owner name and the limits, and passes a storage lambda and a
 * completion lambda to withStorage; the completion sends the answer and, for changes, a push. A
 * push is a set iq in jabber:iq:qelu:push that lists each changed contact id with the kind add,
 * update or delete, sent to the account's other sessions. On the wire, field 1 carries the contact
 * id and field 2 the owner; both are removed before anything is stored.
 */
#include "ContactService.h"

#include "ClientSession.h"
#include "ServiceServer.h"
#include "SessionStorage.h"
#include "XmlElement.h"

namespace qelu::service {

// The counter is static and never reset, so the ids run push-1, push-2 and so on across all
// sessions of the process.
QByteArray nextPushId()
{
    static quint64 counter = 0;
    return "push-" + QByteArray::number(++counter);
}

namespace {

// Leading and trailing whitespace is trimmed, and zero, negative and non-numeric text all give
// nullopt: " 12 " gives 12, while "0" and "-5" are refused.
std::optional<qint64> parseId(const QByteArray& text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    if (!ok || id <= 0) {
        return std::nullopt;
    }
    return id;
}

// Fields of an add or update request: each parameter is "N=value".
std::optional<ContactFields> fieldsFrom(const QList<QByteArray>& params)
{
    // A single malformed parameter rejects the whole request rather than dropping just that field.
    ContactFields fields;
    for (const QByteArray& p : params) {
        const auto field = codec::parseFieldPiece(p);
        if (!field) {
            return std::nullopt;
        }
        fields.insert(field->first, field->second);
    }
    return fields;
}

// What we keep of a contact: everything but the id and the owner, which are ours to say.
ContactFields storedFields(ContactFields fields)
{
    // Takes its argument by value, so the caller's copy, which may still hold the id in field 1,
    // is left as it was.
    fields.remove(1);
    fields.remove(2);
    return fields;
}

// What one contact may hold: the client's own fields are short (names, numbers, addresses,
// a note); bounding them bounds every answer that lists the book.
constexpr qsizetype kMaxFieldBytes = 4096;
// Only the value bytes count toward this limit: four fields of 4096 bytes add up to exactly 16384
// and pass, while one more byte anywhere fails.
constexpr qsizetype kMaxContactBytes = 16 * 1024;

qsizetype sizeOf(const ContactFields& fields)
{
    // Sums value bytes only, not field numbers; the same measure is used for the per-contact limit
    // and for the account's byte quota.
    qsizetype total = 0;
    for (const QByteArray& value : fields) {
        total += value.size();
    }
    return total;
}

bool withinLimits(const ContactFields& fields)
{
    return sizeOf(fields) <= kMaxContactBytes
        && std::none_of(
            fields.cbegin(), fields.cend(), [](const QByteArray& v) { return v.size() > kMaxFieldBytes; });
}

// The fields of the brief list: names and mobile numbers.
constexpr int kBriefFields[] = { 1, 2, 37, 55, 59, 93 };

} // namespace

ContactService::ContactService(ServiceServer& server)
    : m_server(server)
{
}

ContactFields ContactService::wireFields(const Contact& contact, const QString& owner)
{
    // Any stored field 1 or 2 is overwritten; this is called from storage lambdas that do not
    // capture this.
    ContactFields fields = contact.fields;
    fields.insert(1, QByteArray::number(contact.id));
    fields.insert(2, owner.toUtf8());
    return fields;
}

void ContactService::answer(ClientSession& session, const QString& id, const QByteArray& methodContent)
{
    const QByteArray from = "qeluaddress." + m_server.settings().domain.toUtf8();
    // An empty answer is the self-closing <method/>, which is how failed reads and invalid ids are
    // answered here.
    session.sendResult(id, from, "qelu:contact",
        methodContent.isEmpty() ? QByteArray("<method/>") : "<method>" + methodContent + "</method>");
}

void ContactService::push(ClientSession& session, const char* type, const QList<qint64>& ids)
{
    // Nothing is sent for an empty list, such as a batch in which nothing was created.
    if (ids.isEmpty()) {
        return;
    }
    QByteArray items;
    for (const qint64 contactId : ids) {
        items += "<item type=\"" + QByteArray(type) + "\" guid=\"" + QByteArray::number(contactId) + "\"/>";
    }
    // All ids go in one push: ids 5 and 9 of type add give two <item type="add" guid="..."/>
    // elements inside a single <contact>.
    m_server.pushToOthers(session,
        "<iq type=\"set\" id=\"" + nextPushId() + "\"><query xmlns=\"jabber:iq:qelu:push\"><contact>" + items
            + "</contact></query></iq>");
}

void ContactService::handle(ClientSession& session, const XmlElement& iq, const XmlElement& query)
{
    // The request id is echoed in every answer, errors included; a missing id attribute is echoed
    // as it is.
    const QString id = iq.attribute(QStringLiteral("id"));
    const XmlElement* method = query.child(QStringLiteral("method"));
    if (!method) {
        session.sendError(id, 400);
        return;
    }
    const auto call = codec::parseMethodCall(method->text.toUtf8());
    if (!call) {
        session.sendError(id, 400);
        return;
    }
    const QByteArray& name = call->name;
    if (name == "getContactList") {
        getContactList(session, id, call->parameters);
    } else if (name == "getContactItem") {
        getContactItem(session, id, call->parameters);
    } else if (name == "addContactItem") {
        addContactItem(session, id, call->parameters);
    } else if (name == "setContactItem") {
        setContactItem(session, id, call->parameters);
    } else if (name == "deleteContactItem") {
        deleteContactItem(session, id, call->parameters);
    } else if (name == "addContacts") {
        addContacts(session, id, query);
    } else if (name == "deleteContacts") {
        deleteContacts(session, id, query);
    } else if (name == "setContactPhoto") {
        setContactPhoto(session, id, call->parameters);
    } else if (name == "getContactPhoto") {
        getContactPhoto(session, id, call->parameters);
    } else if (name == "getAllContactPhoto") {
        getAllContactPhoto(session, id);
    } else {
        session.sendError(id, 501);
    }
}

void ContactService::getContactList(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    // The first parameter must be the session's own user name or mobile number; asking for another
    // account's list gets 403.
    if (params.isEmpty() || !session.isOwnName(QString::fromUtf8(params[0]))) {
        session.sendError(id, 403);
        return;
    }
    // Only a second parameter of exactly "0" asks for the brief list; an absent second parameter
    // or any other value gives every field.
    const bool detailed = params.size() < 2 || params[1] != "0";
    // The account id and name are copied out so the storage lambda never reads the session.
    const qint64 accountId = session.account().id;
    const QString owner = session.account().name;
    answerRead(session, id, [accountId, owner, detailed](Storage& storage) {
        const QList<Contact> contacts = storage.contacts(accountId);
        QByteArray content;
        // An estimate of about 512 bytes per contact to cut reallocations; it is not a limit.
        content.reserve(contacts.size() * 512);
        for (const Contact& c : contacts) {
            ContactFields fields = wireFields(c, owner);
            // The brief list keeps only those brief fields the contact actually has; absent ones
            // are not added as empty values.
            if (!detailed) {
                ContactFields brief;
                for (const int n : kBriefFields) {
                    if (fields.contains(n)) {
                        brief.insert(n, fields.value(n));
                    }
                }
                fields = brief;
            }
            content += codec::hashtableItem(fields);
        }
        return content;
    });
}

void ContactService::getContactItem(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    // An absent or invalid id is answered with an empty method, not with an error code.
    const auto contactId = params.isEmpty() ? std::nullopt : parseId(params[0]);
    if (!contactId) {
        answer(session, id, QByteArray());
        return;
    }
    const qint64 accountId = session.account().id;
    const QString owner = session.account().name;
    answerRead(session, id, [accountId, owner, contactId](Storage& storage) {
        const auto contact = storage.contact(accountId, *contactId);
        return contact ? codec::hashtableItem(wireFields(*contact, owner)) : QByteArray();
    });
}

bool ContactService::hasRoomFor(Storage& storage, const Limits& limits, qint64 accountId, qint64 moreBytes)
{
    // A change that does not grow the contact always fits, so an update that shrinks a contact
    // passes even when the account is already over its quota; with maxBytes 1000 and 990 used,
    // growing by 20 gives 1010 and is refused.
    return moreBytes <= 0 || storage.contactBytes(accountId) + moreBytes <= limits.maxBytes;
}

ContactService::Limits ContactService::limits() const
{
    // The limits are read from the settings for each request and captured by the lambdas.
    return { m_server.settings().maxContactsPerAccount, m_server.settings().maxContactBytesPerAccount };
}

void ContactService::answerRead(
    ClientSession& session, const QString& id, std::function<QByteArray(Storage&)> read)
{
    ClientSession* asking = &session;
    withStorage(session, std::move(read),
        [this, asking, id](const QByteArray& content) { answer(*asking, id, content); });
}

void ContactService::answerChange(ClientSession& session, const QString& id, const char* pushType,
    std::function<std::optional<qint64>(Storage&)> change)
{
    ClientSession* asking = &session;
    // The client gets the contact id on success and -1 on any failure; a push goes out only on
    // success.
    withStorage(session, std::move(change), [this, asking, id, pushType](std::optional<qint64> done) {
        answer(*asking, id, codec::intItem(done.value_or(-1)));
        if (done) {
            push(*asking, pushType, { *done });
        }
    });
}

void ContactService::addContactItem(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto fields = fieldsFrom(params);
    // A request that cannot be parsed or exceeds the field limits gets -1 without touching
    // storage.
    if (!fields || !withinLimits(*fields)) {
        answer(session, id, codec::intItem(-1));
        return;
    }
    const qint64 accountId = session.account().id;
    answerChange(session, id, "add",
        [accountId, stored = storedFields(*fields), limits = limits()](
            Storage& storage) -> std::optional<qint64> {
            Contact contact;
            contact.fields = stored;
            // The count test uses >=, so with maxContacts 100 an account holding 100 contacts
            // cannot add another.
            if (storage.contactCount(accountId) >= limits.maxContacts
                || !hasRoomFor(storage, limits, accountId, sizeOf(contact.fields))
                || storage.addContact(accountId, contact) != StoreResult::Ok) {
                return std::nullopt;
            }
            // The id is read from contact after addContact has returned Ok.
            return contact.id;
        });
}

void ContactService::setContactItem(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto fields = fieldsFrom(params);
    // The id is taken from field 1 of the request, and the limits are checked on the full request
    // fields, before storedFields removes fields 1 and 2.
    const auto contactId = fields ? parseId(fields->value(1)) : std::nullopt;
    if (!contactId || !withinLimits(*fields)) {
        answer(session, id, codec::intItem(-1));
        return;
    }
    const qint64 accountId = session.account().id;
    answerChange(session, id, "update",
        [accountId, contact = Contact { *contactId, storedFields(*fields) }, limits = limits()](
            Storage& storage) -> std::optional<qint64> {
            const auto before = storage.contact(accountId, contact.id);
            // The contact must already exist for this account; only the size difference against
            // its stored fields counts toward the quota.
            if (!before
                || !hasRoomFor(storage, limits, accountId, sizeOf(contact.fields) - sizeOf(before->fields))
                || storage.updateContact(accountId, contact) != StoreResult::Ok) {
                return std::nullopt;
            }
            return contact.id;
        });
}

void ContactService::deleteContactItem(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto contactId = params.isEmpty() ? std::nullopt : parseId(params[0]);
    if (!contactId) {
        answer(session, id, codec::intItem(-1));
        return;
    }
    const qint64 accountId = session.account().id;
    answerChange(session, id, "delete", [accountId, contactId](Storage& storage) -> std::optional<qint64> {
        // The id comes back only when the delete returned Ok, so a failed delete sends no push.
        return storage.deleteContact(accountId, *contactId) == StoreResult::Ok ? contactId : std::nullopt;
    });
}

void ContactService::addContacts(ClientSession& session, const QString& id, const XmlElement& query)
{
    QList<ContactFields> wanted;
    int refused = 0;
    // Children that are not items are skipped; items that fail to parse or exceed the limits count
    // as failures before storage is touched.
    for (const auto& child : query.children) {
        if (child->name != QLatin1String("item")) {
            continue;
        }
        auto fields = codec::parseBatchItem(child->text.toUtf8());
        if (fields && withinLimits(*fields)) {
            wanted.append(storedFields(*fields));
        } else {
            ++refused;
        }
    }
    const qint64 accountId = session.account().id;
    const QString owner = session.account().name;
    ClientSession* asking = &session;
    struct Done {
        QByteArray content;
        QList<qint64> created;
    };
    withStorage(
        session,
        [accountId, owner, batch = wanted, failed = refused, limits = limits()](Storage& storage) mutable {
            // room is negative when the account already holds more than the limit, and max(room,
            // 0) then fails the whole batch; with 100 allowed, 98 held and 5 wanted, 2 are kept
            // and failed grows by 3.
            const int room = limits.maxContacts - storage.contactCount(accountId);
            if (batch.size() > room) {
                failed += batch.size() - std::max(room, 0);
                batch = batch.mid(0, std::max(room, 0));
            }
            // The batch is cut at the first contact that would overflow, and every later one is
            // dropped even if it would fit; with 1000 bytes left and sizes 400, 700 and 100, only
            // the first is kept and failed grows by 2.
            qint64 bytesLeft = limits.maxBytes - storage.contactBytes(accountId);
            for (qsizetype i = 0; i < batch.size(); ++i) {
                bytesLeft -= sizeOf(batch[i]);
                if (bytesLeft < 0) {
                    failed += batch.size() - i;
                    batch.resize(i);
                    break;
                }
            }
            QList<qint64> created;
            if (!batch.isEmpty()) {
                // The store is all or nothing: when it returns nullopt, every contact still in the
                // batch counts as failed.
                const auto ids = storage.addContacts(accountId, batch);
                if (ids) {
                    created = *ids;
                } else {
                    failed += batch.size();
                }
            }
            // The summary comes first, then one item per created contact, pairing created[i] with
            // batch[i]; this relies on the ids coming back in batch order.
            QByteArray content = "<result>addContacts;success=" + QByteArray::number(created.size())
                + ",fail=" + QByteArray::number(failed) + "</result>";
            for (int i = 0; i < created.size(); ++i) {
                Contact c { created[i], batch[i] };
                content += codec::hashtableItem(wireFields(c, owner));
            }
            return Done { content, created };
        },
        [this, asking, id](const Done& done) {
            // An empty created list sends no push, because push returns early.
            answer(*asking, id, done.content);
            push(*asking, "add", done.created);
        });
}

void ContactService::deleteContacts(ClientSession& session, const QString& id, const XmlElement& query)
{
    // The username child must name the session's own account, else 403 and nothing is deleted.
    if (!session.isOwnName(query.childText(QStringLiteral("username")))) {
        session.sendError(id, 403);
        return;
    }
    QList<qint64> ids;
    int failed = 0;
    for (const auto& child : query.children) {
        if (child->name != QLatin1String("item")) {
            continue;
        }
        // Items whose text is not a positive id count as failures and are never sent to storage.
        const auto contactId = parseId(child->text.toUtf8());
        if (contactId) {
            ids.append(*contactId);
        } else {
            ++failed;
        }
    }
    const qint64 accountId = session.account().id;
    ClientSession* asking = &session;
    withStorage(
        session, [accountId, ids](Storage& storage) { return storage.deleteContacts(accountId, ids); },
        [this, asking, id, failed, asked = ids.size()](const std::optional<QList<qint64>>& deleted) {
            const int done = deleted ? static_cast<int>(deleted->size()) : 0;
            // Failures are the bad items plus the valid ids that were not deleted; with 5 items, 1
            // bad, and 3 of the remaining 4 deleted, this gives 1 + 4 - 3 = 2.
            const int notDone = failed + static_cast<int>(asked) - done;
            answer(*asking, id,
                "deleteContacts;success=" + QByteArray::number(done)
                    + ",fail=" + QByteArray::number(notDone));
            if (deleted) {
                push(*asking, "delete", *deleted);
            }
        });
}

void ContactService::setContactPhoto(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto contactId = params.isEmpty() ? std::nullopt : parseId(params[0]);
    // The second parameter is stored as the photo bytes exactly as received; without it the photo
    // is empty.
    const QByteArray photo = params.size() > 1 ? params[1] : QByteArray();
    // The size limit is checked before storage, so an oversized photo gets -1 at once.
    if (!contactId || photo.size() > m_server.settings().maxPhotoBytes) {
        answer(session, id, codec::intItem(-1));
        return;
    }
    const qint64 accountId = session.account().id;
    answerChange(
        session, id, "update", [accountId, contactId, photo](Storage& storage) -> std::optional<qint64> {
            return storage.setContactPhoto(accountId, *contactId, photo) == StoreResult::Ok ? contactId
                                                                                            : std::nullopt;
        });
}

void ContactService::getContactPhoto(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto contactId = params.isEmpty() ? std::nullopt : parseId(params[0]);
    if (!contactId) {
        answer(session, id, QByteArray());
        return;
    }
    const qint64 accountId = session.account().id;
    answerRead(session, id, [accountId, contactId](Storage& storage) {
        const auto photo = storage.contactPhoto(accountId, *contactId);
        // An absent photo, or a contact not found for this account, gives the empty method answer.
        return photo ? codec::hashtableItem({ { "1", QByteArray::number(*contactId) }, { "2", *photo } })
                     : QByteArray();
    });
}

void ContactService::getAllContactPhoto(ClientSession& session, const QString& id)
{
    const qint64 accountId = session.account().id;
    answerRead(session, id, [accountId](Storage& storage) {
        QByteArray content;
        // One item per stored photo, keyed "1" for the contact id and "2" for the photo bytes,
        // like getContactPhoto.
        for (const auto& [contactId, photo] : storage.contactPhotos(accountId)) {
            content += codec::hashtableItem({ { "1", QByteArray::number(contactId) }, { "2", photo } });
        }
        return content;
    });
}

} // namespace qelu::service
