#pragma once
// Test helpers for the service: a service in this process on a free loopback port with its
// data in a temporary folder, a raw client that speaks stanza texts over the real framing
// (wire/), and a client driven by the project's engine (one per process: the engine is a
// process singleton).

#include "AdminChannel.h"
#include "RecordingHost.h"
#include "ServiceServer.h"
#include "SqlStorage.h"
#include "TestStorage.h"
#include "wire/WireDecoder.h"
#include "wire/WireEncoder.h"

#include <QSemaphore>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace qelu::service::test {

// Waits, running the event loop, until done() or the time is up.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// The administrator's questions block until the service answers; these run them on a worker
// thread while this thread's event loop serves the answer (service and test in one process).
// The presence question as the command asks it (error set when it failed).
std::optional<SessionPresence> askPresence(const QString& dataDir, const QString& user, QString* error);
// One raw request line; the answer line as it arrived (line feed included), empty when none.
QByteArray adminRequest(const QString& dataDir, const QByteArray& line);

// The storage is the run's (TestStorage.h): SQLite, or a PostgreSQL database of its own.
struct ServiceFixture {
    explicit ServiceFixture(const std::function<void(ServiceSettings&)>& adjust = {});
    ~ServiceFixture();
    // Creates an account directly in storage.
    Account addAccount(const QString& name, const QString& password, const QString& mobile = QString());

    QTemporaryDir dir;
    ServiceSettings settings;
    std::unique_ptr<SqlStorage> storage;
    std::unique_ptr<ServiceServer> server;
};

// Occupies every password-check thread of the service (or of the pools given) until it is
// released or destroyed: sign-ins and registrations then wait for their check.
class PasswordCheckBlocker {
public:
    explicit PasswordCheckBlocker(ServiceServer& server, QList<QThreadPool*> pools = {});
    ~PasswordCheckBlocker();
    void release();

private:
    std::shared_ptr<QSemaphore> m_gate;
    int m_blocked = 0;
};

// Speaks raw stanza texts: plain until compression, compressed after.
class WireClient {
public:
    // from: the loopback address to connect from (127.0.0.1 unless given), so that tests can
    // play clients at different peer addresses.
    explicit WireClient(quint16 port, const QHostAddress& from = QHostAddress());
    ~WireClient();

    bool isConnected() const;
    // What was written but has not gone out yet (the service is not reading it).
    qint64 pendingBytes() const { return m_socket.bytesToWrite(); }
    // Sends text in the current framing of the client -> service direction.
    void send(const std::string& text);
    // Writes bytes unframed (for hostile tests).
    void sendRaw(const QByteArray& bytes);
    void sendKeepAlive();
    // From now on nothing is read: what the service sends piles up on its side.
    void stopReading();
    // The next packet received (waits); empty optional on time-out or close.
    std::optional<std::string> nextPacket(int timeoutMs = 5000);
    // The next packet containing marker (earlier ones are dropped).
    std::optional<std::string> packetWith(const std::string& marker, int timeoutMs = 5000);
    bool waitClosed(int timeoutMs = 5000);

    // Stream header, compression, reopened stream.
    bool openCompressedStream();
    // Signs in (after openCompressedStream); returns the answer packet.
    std::optional<std::string> signIn(
        const std::string& name, const std::string& password, const std::string& resource = "QeluPC");

private:
    void onReadyRead();

    QTcpSocket m_socket;
    qelu::WireEncoder m_encoder { qelu::WireDirection::ClientToService };
    qelu::WireDecoder m_decoder { qelu::WireDirection::ServiceToClient };
    std::deque<std::string> m_packets;
    bool m_decoderFailed = false;
    bool m_reading = true;
};

// The engine on one connection: every text the engine sends goes out in the current framing,
// every packet received goes through Qelu_ReceiveData, and "Compressed" switches both
// directions, as the client does.
class EngineClient {
public:
    explicit EngineClient(quint16 port);

    qelu::test::RecordingHost& host() { return m_host; }
    // Forgets what was recorded (after flushing what the engine sent).
    void clear();
    // Writes what the engine has sent since the last call.
    void flush();
    // Runs the event loop until an event of that name has been recorded (counting from the
    // last clear), or an error; false on time-out.
    bool waitEvent(const std::string& name, int count = 1, int timeoutMs = 5000);
    bool waitError(int timeoutMs = 5000);
    int eventCount(const std::string& name) const;
    // Connect, stream, compression, reopened stream: ready for sign-in or registration.
    bool openStream();
    bool signIn(const char* name, const char* password);
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    void onReadyRead();

    qelu::test::RecordingHost& m_host;
    QTcpSocket m_socket;
    std::size_t m_flushed = 0;
    std::size_t m_seenEvents = 0;
    bool m_compressed = false;
    qelu::WireEncoder m_encoder { qelu::WireDirection::ClientToService };
    qelu::WireDecoder m_decoder { qelu::WireDirection::ServiceToClient };
    quint16 m_port;
};

// The contact ids of a detailed contact list answer.
std::set<qint64> contactIdsInList(const std::string& answer);

// Value of key in an event's table ("" when absent or null).
std::string valueOf(const qelu::test::RecordedEvent& event, const std::string& key);
bool hasKey(const qelu::test::RecordedEvent& event, const std::string& key);

} // namespace qelu::service::test
