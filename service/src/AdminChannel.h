#pragma once
// The administrator's way into a running service: a local socket "admin.sock" in the data
// folder (the folder is the owner's alone, and the socket is made owner-only), over which
// `qelu-service --data DIR --system-message TEXT [--to USER]` hands a system message to
// the running service and `qelu-service --data DIR --presence-of USER` asks for a user's
// presence.
//
// One request per connection, one line each way:
//   "message" TAB user (may be empty: everyone) TAB Base64(UTF-8 text) LF
//   answer: the number of sessions reached, LF; or "error" TAB reason LF
//   "presence" TAB user (user name or mobile number) LF
//   answer: "available" or "unavailable" TAB show TAB priority TAB Base64(UTF-8 status) LF,
//     the latest presence of the user's most recently signed-in session;
//     "none" LF when the user has no signed-in session or it has sent no presence yet;
//     or "error" TAB reason LF

#include "SessionPresence.h"

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;

namespace qelu::service {

class ServiceServer;

class AdminChannel : public QObject {
    Q_OBJECT
public:
    AdminChannel(ServiceServer& server, QObject* parent = nullptr);
    bool listen(const QString& dataDir, QString* error);

    // The command side: returns the number of sessions reached, or -1 with error set.
    static int sendSystemMessage(
        const QString& dataDir, const QString& text, const QString& user, QString* error);
    // The command side: the user's presence (available, show, priority and status; no
    // capability node or version). nullopt when there is none, with error cleared, or when
    // the question failed, with error set.
    static std::optional<SessionPresence> queryPresence(
        const QString& dataDir, const QString& user, QString* error);

private:
    void onConnection();
    QByteArray answer(const QByteArray& line);

    ServiceServer& m_server;
    QLocalServer* m_local = nullptr;
};

} // namespace qelu::service
