#pragma once
// The reader thread of one connection: connects (and does the proxy handshake), then reads
// and decodes packets until the connection ends, handing each packet and event to the UI
// thread and waiting for it. It holds the connection through a SocketLink shared with its
// TSocketBase; when the owner lets go (Disconnect, destruction), the link is cancelled, every
// wait returns and the thread ends without touching the owner again. It deletes itself.

#include "net/ConnectionSettings.h"
#include "net/TcpClient.h"

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TSocketBase;

// What the owner and its reader thread share for one connection.
struct SocketLink {
    std::shared_ptr<TcpClient> client = std::make_shared<TcpClient>();
    ConnectionSettings settings;
    QString serviceHost;
    int servicePort = 0;
    std::atomic<bool> compressOn { false };
    std::atomic<bool> connectPending { false }; // awaiting the HTTP proxy's CONNECT reply

    // Cancelled by the owner on the UI thread; the thread never calls it back afterwards.
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    void cancel();
    bool isCancelled();
};

class TSocketThread : public QThread {
    Q_OBJECT
public:
    TSocketThread(std::shared_ptr<SocketLink> link, TSocketBase* owner);

    std::function<void(const QByteArray& packet)> OnPacket;
    std::function<void(const QString& state)> OnState;

protected:
    void run() override { Execute(); }

private:
    void Execute();
    bool connectToPeer(QString& errorText);
    bool socks5Handshake(QString& errorText);
    // Reads until complete() says the reply is whole; false on time-out, close or error.
    bool readHandshakeReply(QByteArray& reply, const std::function<bool(const QByteArray&)>& complete);
    enum class Handshake { Established, Refused, Failed };
    Handshake awaitConnectReply(QByteArray& leftover);
    void receiveLoop(QByteArray leftover);

    // Runs fn on the UI thread and waits for it; false when the link was cancelled (fn then
    // does not run, or ran and cancelled it).
    bool callOnMain(std::function<void()> fn);

    std::shared_ptr<SocketLink> m_link;
    TSocketBase* m_owner; // dereferenced only on the UI thread while the link is not cancelled
    QByteArray m_pending; // read during the SOCKS5 handshake, past its last reply
};
