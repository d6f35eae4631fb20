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
    // Whether the account's contacts may grow by that many bytes.
    bool hasRoomFor(qint64 accountId, qint64 moreBytes);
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
