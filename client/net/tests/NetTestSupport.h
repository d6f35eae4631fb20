#pragma once
// Helpers for the connection tests: a scripted service peer on 127.0.0.1 that speaks the
// service's side of the framing, a socket that records what the binding would get, a log
// in a temporary data root, and waits with time-outs.

#include "net/TSocketBase.h"

#include "wire/WireDecoder.h"
#include "wire/WireEncoder.h"

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Runs the event loop until cond() or the time-out; the result of cond().
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

// A free TCP port on 127.0.0.1 at the time of the call.
int freeLoopbackPort();

class RecordingSocket : public TSocketBase {
public:
    RecordingSocket();

    QList<QByteArray> packets;
    QStringList states;
    int disconnects = 0;
    int nextServer = 0;
    int resets = 0;
    QList<bool> proxyFailures; // the refused flag of each failure message
    QList<bool> proxyTimer;
    // Called for each packet after it is recorded, on the UI thread.
    std::function<void(const QByteArray&)> onPacket;

protected:
    void DoReceive(const char* data, int length) override;
};

// The service side of one connection, on the UI thread.
class ScriptedPeer {
public:
    ScriptedPeer();
    int port() const { return m_server.serverPort(); }

    bool waitForClient(int timeoutMs = 5000);
    // Everything the client wrote so far (raw) and still unread by takePacket().
    QByteArray rawReceived();
    // Drops what rawReceived() holds (the plain stream, before the decoder takes over).
    void clearRaw() { m_raw.clear(); }
    // Waits for the client's next packet in the current framing.
    bool waitForPacket(QByteArray& packet, int timeoutMs = 5000);
    // True when the client's bytes so far hold exactly the keep-alive of this mode.
    void sendPacket(const QByteArray& packet); // framed, in the current mode
    void sendRaw(const QByteArray& bytes);
    // Both directions switch, as the service does after answering the compress request.
    void startCompression();
    void close();
    bool isClientConnected() const;
    // Bytes the client wrote that the decoder has not used yet.
    QByteArray pending() const { return m_raw; }

    qelu::WireEncoder encoder { qelu::WireDirection::ServiceToClient };
    qelu::WireDecoder decoder { qelu::WireDirection::ClientToService };

private:
    void pump();
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    QByteArray m_raw;
};

// A data root in a temporary folder (QELU_HOME) with the log switched on at level 0.
class TestLogRoot {
public:
    TestLogRoot();
    ~TestLogRoot();
    QString logText() const;
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome;
};
