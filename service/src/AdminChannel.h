#pragma once
// The administrator's way into a running service: a local socket "admin.sock" in the data
// folder (the folder is the owner's alone, and the socket is made owner-only), over which
// `qelu-service --data DIR --system-message TEXT [--to USER]` hands a system message to
// the running service.
//
// One request per connection, one line each way:
//   "message" TAB user (may be empty: everyone) TAB Base64(UTF-8 text) LF
//   answer: the number of sessions reached, LF; or "error" TAB reason LF

#include <QObject>
#include <QString>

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

private:
    void onConnection();

    ServiceServer& m_server;
    QLocalServer* m_local = nullptr;
};

} // namespace qelu::service
