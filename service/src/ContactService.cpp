#include "ContactService.h"

#include "ClientSession.h"
#include "ServiceServer.h"
#include "XmlElement.h"

namespace qelu::service {

QByteArray nextPushId()
{
    static quint64 counter = 0;
    return "push-" + QByteArray::number(++counter);
}

namespace {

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
    fields.remove(1);
    fields.remove(2);
    return fields;
}

// What one contact may hold: the client's own fields are short (names, numbers, addresses,
// a note); bounding them bounds every answer that lists the book.
constexpr qsizetype kMaxFieldBytes = 4096;
constexpr qsizetype kMaxContactBytes = 16 * 1024;

qsizetype sizeOf(const ContactFields& fields)
{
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
    ContactFields fields = contact.fields;
    fields.insert(1, QByteArray::number(contact.id));
    fields.insert(2, owner.toUtf8());
    return fields;
}

void ContactService::answer(ClientSession& session, const QString& id, const QByteArray& methodContent)
{
    const QByteArray from = "qeluaddress." + m_server.settings().domain.toUtf8();
    session.sendResult(id, from, "qelu:contact",
        methodContent.isEmpty() ? QByteArray("<method/>") : "<method>" + methodContent + "</method>");
}

void ContactService::push(ClientSession& session, const char* type, const QList<qint64>& ids)
{
    if (ids.isEmpty()) {
        return;
    }
    QByteArray items;
    for (const qint64 contactId : ids) {
        items += "<item type=\"" + QByteArray(type) + "\" guid=\"" + QByteArray::number(contactId) + "\"/>";
    }
    m_server.pushToOthers(session,
        "<iq type=\"set\" id=\"" + nextPushId() + "\"><query xmlns=\"jabber:iq:qelu:push\"><contact>" + items
            + "</contact></query></iq>");
}

void ContactService::handle(ClientSession& session, const XmlElement& iq, const XmlElement& query)
{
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
    if (params.isEmpty() || !session.isOwnName(QString::fromUtf8(params[0]))) {
        session.sendError(id, 403);
        return;
    }
    const bool detailed = params.size() < 2 || params[1] != "0";
    const QList<Contact> contacts = m_server.storage().contacts(session.account().id);
    QByteArray content;
    content.reserve(contacts.size() * 512);
    for (const Contact& c : contacts) {
        ContactFields fields = wireFields(c, session.account().name);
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
    answer(session, id, content);
}

void ContactService::getContactItem(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto contactId = params.isEmpty() ? std::nullopt : parseId(params[0]);
    const auto contact
        = contactId ? m_server.storage().contact(session.account().id, *contactId) : std::nullopt;
    answer(session, id,
        contact ? codec::hashtableItem(wireFields(*contact, session.account().name)) : QByteArray());
}

bool ContactService::hasRoomFor(qint64 accountId, qint64 moreBytes)
{
    return moreBytes <= 0
        || m_server.storage().contactBytes(accountId) + moreBytes
        <= m_server.settings().maxContactBytesPerAccount;
}

void ContactService::addContactItem(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto fields = fieldsFrom(params);
    Contact contact;
    StoreResult r = StoreResult::Failed;
    if (fields && withinLimits(*fields)) {
        contact.fields = storedFields(*fields);
        if (m_server.storage().contactCount(session.account().id) >= m_server.settings().maxContactsPerAccount
            || !hasRoomFor(session.account().id, sizeOf(contact.fields))) {
            r = StoreResult::LimitReached;
        } else {
            r = m_server.storage().addContact(session.account().id, contact);
        }
    }
    answer(session, id, codec::intItem(r == StoreResult::Ok ? contact.id : -1));
    if (r == StoreResult::Ok) {
        push(session, "add", { contact.id });
    }
}

void ContactService::setContactItem(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto fields = fieldsFrom(params);
    const auto contactId = fields ? parseId(fields->value(1)) : std::nullopt;
    StoreResult r = StoreResult::Failed;
    Contact contact;
    if (contactId && withinLimits(*fields)) {
        contact.id = *contactId;
        contact.fields = storedFields(*fields);
        const auto before = m_server.storage().contact(session.account().id, contact.id);
        r = !before ? StoreResult::NotFound
            : !hasRoomFor(session.account().id, sizeOf(contact.fields) - sizeOf(before->fields))
            ? StoreResult::LimitReached
            : m_server.storage().updateContact(session.account().id, contact);
    }
    answer(session, id, codec::intItem(r == StoreResult::Ok ? contact.id : -1));
    if (r == StoreResult::Ok) {
        push(session, "update", { contact.id });
    }
}

void ContactService::deleteContactItem(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto contactId = params.isEmpty() ? std::nullopt : parseId(params[0]);
    const StoreResult r = contactId ? m_server.storage().deleteContact(session.account().id, *contactId)
                                    : StoreResult::NotFound;
    answer(session, id, codec::intItem(r == StoreResult::Ok ? *contactId : -1));
    if (r == StoreResult::Ok) {
        push(session, "delete", { *contactId });
    }
}

void ContactService::addContacts(ClientSession& session, const QString& id, const XmlElement& query)
{
    QList<ContactFields> batch;
    int failed = 0;
    for (const auto& child : query.children) {
        if (child->name != QLatin1String("item")) {
            continue;
        }
        auto fields = codec::parseBatchItem(child->text.toUtf8());
        if (fields && withinLimits(*fields)) {
            batch.append(storedFields(*fields));
        } else {
            ++failed;
        }
    }
    const int room
        = m_server.settings().maxContactsPerAccount - m_server.storage().contactCount(session.account().id);
    if (batch.size() > room) {
        failed += batch.size() - std::max(room, 0);
        batch = batch.mid(0, std::max(room, 0));
    }
    qint64 bytesLeft = m_server.settings().maxContactBytesPerAccount
        - m_server.storage().contactBytes(session.account().id);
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
        const auto ids = m_server.storage().addContacts(session.account().id, batch);
        if (ids) {
            created = *ids;
        } else {
            failed += batch.size();
        }
    }
    QByteArray content = "<result>addContacts;success=" + QByteArray::number(created.size())
        + ",fail=" + QByteArray::number(failed) + "</result>";
    for (int i = 0; i < created.size(); ++i) {
        Contact c { created[i], batch[i] };
        content += codec::hashtableItem(wireFields(c, session.account().name));
    }
    answer(session, id, content);
    push(session, "add", created);
}

void ContactService::deleteContacts(ClientSession& session, const QString& id, const XmlElement& query)
{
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
        const auto contactId = parseId(child->text.toUtf8());
        if (contactId) {
            ids.append(*contactId);
        } else {
            ++failed;
        }
    }
    const auto deleted = m_server.storage().deleteContacts(session.account().id, ids);
    const int done = deleted ? static_cast<int>(deleted->size()) : 0;
    failed += static_cast<int>(ids.size()) - done;
    answer(session, id,
        "deleteContacts;success=" + QByteArray::number(done) + ",fail=" + QByteArray::number(failed));
    if (deleted) {
        push(session, "delete", *deleted);
    }
}

void ContactService::setContactPhoto(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto contactId = params.isEmpty() ? std::nullopt : parseId(params[0]);
    const QByteArray photo = params.size() > 1 ? params[1] : QByteArray();
    StoreResult r = StoreResult::NotFound;
    if (contactId && photo.size() <= m_server.settings().maxPhotoBytes) {
        r = m_server.storage().setContactPhoto(session.account().id, *contactId, photo);
    }
    answer(session, id, codec::intItem(r == StoreResult::Ok ? *contactId : -1));
    if (r == StoreResult::Ok) {
        push(session, "update", { *contactId });
    }
}

void ContactService::getContactPhoto(
    ClientSession& session, const QString& id, const QList<QByteArray>& params)
{
    const auto contactId = params.isEmpty() ? std::nullopt : parseId(params[0]);
    const auto photo
        = contactId ? m_server.storage().contactPhoto(session.account().id, *contactId) : std::nullopt;
    if (!photo) {
        answer(session, id, QByteArray());
        return;
    }
    answer(session, id, codec::hashtableItem({ { "1", QByteArray::number(*contactId) }, { "2", *photo } }));
}

void ContactService::getAllContactPhoto(ClientSession& session, const QString& id)
{
    QByteArray content;
    for (const auto& [contactId, photo] : m_server.storage().contactPhotos(session.account().id)) {
        content += codec::hashtableItem({ { "1", QByteArray::number(contactId) }, { "2", photo } });
    }
    answer(session, id, content);
}

} // namespace qelu::service
