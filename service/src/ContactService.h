#pragma once
// The address book ("qelu:contact", component "qeluaddress." + domain): every method of the
// client, answered in the method-response form of ProtocolCodec.h.
//
// The detailed list is one answer holding every contact: the client's reader ends the
// request at the last item of an answer, so a list split over several answers would lose
// all but the first. An empty book is the empty form "<method/>", which the client reads as
// the end of the list.
//
// Changes are pushed to the account's other sessions (jabber:iq:qelu:push, contact items of
// type add, update and delete).

#include "Storage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qelu::service {

class ClientSession;
class ServiceServer;
class XmlElement;

class ContactService {
public:
    explicit ContactService(ServiceServer& server);
    void handle(ClientSession& session, const XmlElement& iq, const XmlElement& query);

    // The fields the client reads for one contact: stored fields plus 1 (id) and 2 (owner).
    static ContactFields wireFields(const Contact& contact, const QString& owner);

private:
    void answer(ClientSession& session, const QString& id, const QByteArray& methodContent);
    // What an account's contacts may hold (from the settings), copied for the storage thread.
    struct Limits {
        int maxContacts = 0;
        qint64 maxBytes = 0;
    };
    Limits limits() const;
    // Whether the account's contacts may grow by that many bytes.
    static bool hasRoomFor(Storage& storage, const Limits& limits, qint64 accountId, qint64 moreBytes);
    // Answers what read gives, run on the storage thread.
    void answerRead(ClientSession& session, const QString& id, std::function<QByteArray(Storage&)> read);
    // Runs a change of one contact on the storage thread; answers its id (-1 when change
    // gives none) and pushes it to the account's other sessions.
    void answerChange(ClientSession& session, const QString& id, const char* pushType,
        std::function<std::optional<qint64>(Storage&)> change);
    void push(ClientSession& session, const char* type, const QList<qint64>& ids);

    void getContactList(ClientSession& session, const QString& id, const QList<QByteArray>& params);
    void getContactItem(ClientSession& session, const QString& id, const QList<QByteArray>& params);
    void addContactItem(ClientSession& session, const QString& id, const QList<QByteArray>& params);
    void setContactItem(ClientSession& session, const QString& id, const QList<QByteArray>& params);
    void deleteContactItem(ClientSession& session, const QString& id, const QList<QByteArray>& params);
    void addContacts(ClientSession& session, const QString& id, const XmlElement& query);
    void deleteContacts(ClientSession& session, const QString& id, const XmlElement& query);
    void setContactPhoto(ClientSession& session, const QString& id, const QList<QByteArray>& params);
    void getContactPhoto(ClientSession& session, const QString& id, const QList<QByteArray>& params);
    void getAllContactPhoto(ClientSession& session, const QString& id);

    ServiceServer& m_server;
};

// A push stanza id that no client request id can equal (client ids have no digits or "-").
QByteArray nextPushId();

} // namespace qelu::service
