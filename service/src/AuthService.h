#pragma once
// Sign-in (jabber:iq:auth) and registration (jabber:iq:register).
//
// Sign-in by user name or by 11-digit mobile number; a wrong name or password is answered
// with error code 401 (the client shows its sign-in failure). Registration before sign-in
// creates an account (400 bad name or password, 403 registration switched off, 409 name
// taken); the same request after sign-in changes the signed-in account's password (403 for
// any other name). "<auto>true</auto>" creates an account with a generated name and
// password and answers them. Password hashing runs off the event loop; the session stops
// reading until the answer is out, so answers keep the order of the requests.

#include "Storage.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qelu::service {

class ClientSession;
class ServiceServer;
class XmlElement;

class AuthService {
public:
    explicit AuthService(ServiceServer& server);
    void handleAuth(ClientSession& session, const XmlElement& iq, const XmlElement& query);
    void handleRegister(ClientSession& session, const XmlElement& iq, const XmlElement& query);

private:
    void signIn(ClientSession& session, const QString& id, const XmlElement& query);
    // The sign-in once its account has been looked up (none when there is no such account);
    // mobile is the number a sign-in by number gave.
    void checkPassword(ClientSession& session, const QString& id, const std::optional<Account>& account,
        const QString& asked, const QString& resource, const QByteArray& password, const QString& mobile);
    void registerAccount(
        ClientSession& session, const QString& id, const QString& name, const QString& password);
    // A registration once storage has told whether the name is taken.
    void createAccount(ClientSession& session, const QString& id, const QString& normalized,
        const QString& password, bool taken);
    void changePassword(
        ClientSession& session, const QString& id, const QString& name, const QString& password);
    void autoRegister(ClientSession& session, const QString& id);

    ServiceServer& m_server;
};

} // namespace qelu::service
