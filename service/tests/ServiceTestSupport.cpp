/*
 * Lets service tests run a real ServiceServer and its clients in one process and on one thread.
 * waitFor spins the Qt event loop until a condition holds, so socket signals on both the server
 * and the test's sockets are delivered while a test waits. ServiceFixture builds storage and
 * server in a temporary folder, and WireClient and EngineClient connect to its loopback port. Each
 * client keeps a framing encoder and decoder, and switches both to compression once the service
 * accepts a compress request. Blocking administrator calls are moved onto QtConcurrent threads so
 * the service can still answer them here.
 */
#include "ServiceTestSupport.h"

#include "OpenStorage.h"
#include "PasswordHasher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFuture>
#include <QHostAddress>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

namespace qelu::service::test {

// Returns true as soon as done() holds and false once timeoutMs has passed with it still false.
// done() is checked first, so a condition that is already true returns without running the loop,
// even with a zero timeout.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Each pass gives the event loop at most 20 ms, so sockets and timers of the service and
        // the clients move on between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Deferred deletions are sent explicitly, so objects released with deleteLater are
        // destroyed during the wait rather than held back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!done()) {
            // Sleeping briefly, and only when still not done, keeps the loop from spinning at full
            // speed while work goes on in other threads.
            QThread::usleep(200);
        }
    }
    return true;
}

namespace {
// Waits up to 20 s for the future while this thread's event loop keeps running, which the service
// needs to answer the request the worker is blocked on. A time-out is recorded as a test failure,
// and result() then still blocks until the future finishes.
template <typename T> T resultBesideTheEventLoop(QFuture<T> future)
{
    EXPECT_TRUE(waitFor([&] { return future.isFinished(); }, 20000));
    return future.result();
}
} // namespace

// dataDir, user and the error pointer are copied into the lambda, so the pool thread writes
// through the caller's error pointer.
std::optional<SessionPresence> askPresence(const QString& dataDir, const QString& user, QString* error)
{
    return resultBesideTheEventLoop(
        QtConcurrent::run([=] { return AdminChannel::queryPresence(dataDir, user, error); }));
}

QByteArray adminRequest(const QString& dataDir, const QByteArray& line)
{
    return resultBesideTheEventLoop(QtConcurrent::run([=] {
        QLocalSocket socket;
        // Connects to admin.sock inside dataDir; if no connection is made within 5 s, an empty
        // array comes back.
        socket.connectToServer(QDir(dataDir).absoluteFilePath(QStringLiteral("admin.sock")));
        if (!socket.waitForConnected(5000)) {
            return QByteArray();
        }
        socket.write(line);
        socket.flush();
        // Reads until a whole line is buffered or 5 s pass with nothing new; readLine then gives
        // the line with its line feed, or whatever partial data arrived.
        while (!socket.canReadLine() && socket.waitForReadyRead(5000)) { }
        return socket.readLine();
    }));
}

ServiceFixture::ServiceFixture(const std::function<void(ServiceSettings&)>& adjust)
{
    QString error;
    // prepareTestStorage must write the settings file before load reads it, so that a PostgreSQL
    // run finds its own database.
    EXPECT_TRUE(prepareTestStorage(dir.path(), &error)) << error.toStdString();
    settings = ServiceSettings::load(dir.path());
    // Cheap hashes keep the tests quick; the format is the same.
    settings.passwordOpsLimit = 1;
    settings.passwordMemLimitKiB = 8;
    // adjust runs after the cheap hash limits, so a test can still override them, and before
    // storage and server open, so its changes reach both.
    if (adjust) {
        adjust(settings);
    }
    storage = openStorage(settings.storage, dir.path());
    EXPECT_TRUE(storage->isOpen()) << storage->errorText().toStdString();
    // The service opens its own connections on its storage threads; the tests read and
    // write through this one.
    server = std::make_unique<ServiceServer>(settings, storageFactory(settings.storage, dir.path()));
    EXPECT_TRUE(server->storageWorkers().isOpen());
    // Port 0 lets the system pick a free loopback port.
    EXPECT_TRUE(server->listen(QHostAddress::LocalHost, 0));
}

ServiceFixture::~ServiceFixture()
{
    // The server is destroyed before the test's storage connection, and both before the temporary
    // folder that holds their data.
    server.reset();
    storage.reset();
}

Account ServiceFixture::addAccount(const QString& name, const QString& password, const QString& mobile)
{
    Account a;
    a.name = name;
    a.mobile = mobile;
    // The server's own hasher is used so the stored hash has the format and limits the service
    // checks sign-ins against. A creation result other than Ok is recorded as a failure, but the
    // account is still returned.
    a.passwordHash = server->hasher().hash(password.toUtf8());
    EXPECT_EQ(storage->createAccount(a), StoreResult::Ok);
    return a;
}

// WireClient ------------------------------------------------------------------------------

PasswordCheckBlocker::PasswordCheckBlocker(ServiceServer& server, QList<QThreadPool*> pools)
    : m_gate(std::make_shared<QSemaphore>())
{
    // With no pools given, it fills the server's password pools. Each pool gets one waiting task
    // per allowed thread, so a pool of 4 threads gets 4 tasks and m_blocked grows by 4.
    if (pools.isEmpty()) {
        pools = server.passwordPools();
    }
    for (QThreadPool* pool : pools) {
        for (int i = 0; i < pool->maxThreadCount(); ++i) {
            // Each task holds its own shared_ptr to the gate, so the semaphore lives on while
            // tasks still wait.
            pool->start([gate = m_gate] { gate->acquire(); });
            ++m_blocked;
        }
    }
}

PasswordCheckBlocker::~PasswordCheckBlocker()
{
    release();
}

void PasswordCheckBlocker::release()
{
    // Releases exactly as many permits as tasks were started, which lets each blocked task finish.
    // Resetting the count makes a later call, such as the destructor's after an explicit release,
    // release nothing.
    m_gate->release(m_blocked);
    m_blocked = 0;
}

WireClient::WireClient(quint16 port, const QHostAddress& from)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { onReadyRead(); });
    // Binding before connecting makes the service see that address as the peer.
    if (!from.isNull()) {
        m_socket.bind(from);
    }
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    // Connected, or refused (a service at its connection cap closes at once).
    waitFor([this] {
        // Waits the default 5 s for either outcome and returns even on time-out, so callers check
        // isConnected.
        return m_socket.state() == QAbstractSocket::ConnectedState
            || m_socket.state() == QAbstractSocket::UnconnectedState;
    });
}

WireClient::~WireClient()
{
    // abort drops unsent data and closes at once, without waiting for the service.
    m_socket.abort();
}

bool WireClient::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void WireClient::send(const std::string& text)
{
    std::string out;
    // The encoder applies the current framing: plain, or compressed once the switch has happened.
    m_encoder.encodePacket(text, out);
    m_socket.write(out.data(), static_cast<qint64>(out.size()));
    m_socket.flush();
}

void WireClient::sendRaw(const QByteArray& bytes)
{
    // Bypasses the encoder, so the bytes reach the service exactly as given.
    m_socket.write(bytes);
    m_socket.flush();
}

void WireClient::sendKeepAlive()
{
    std::string out;
    m_encoder.encodeKeepAlive(out);
    m_socket.write(out.data(), static_cast<qint64>(out.size()));
    m_socket.flush();
}

void WireClient::stopReading()
{
    m_reading = false;
    // Caps Qt's read buffer; since onReadyRead no longer consumes data, the buffer fills, the
    // socket stops reading and the service's writes back up.
    m_socket.setReadBufferSize(4096);
}

void WireClient::onReadyRead()
{
    if (!m_reading) {
        return;
    }
    const QByteArray data = m_socket.readAll();
    // The decoder may hold a partial packet from earlier reads; the loop drains every complete
    // packet now available.
    m_decoder.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    for (;;) {
        const auto r = m_decoder.next();
        if (r == qelu::WireDecoder::Result::Packet) {
            std::string packet(m_decoder.packet());
            // rfind at position 0 is a prefix test: a packet starting with "<compressed" is the
            // service accepting compression.
            const bool compressed = packet.rfind("<compressed", 0) == 0;
            m_packets.push_back(std::move(packet));
            if (compressed) {
                // Both directions switch at that packet, so later packets are decoded, and later
                // sends encoded, compressed.
                m_decoder.startCompression();
                m_encoder.startCompression();
            }
        } else if (r == qelu::WireDecoder::Result::KeepAlive) {
            // Keep-alives are consumed and never queued.
            continue;
        } else {
            // Any other result ends this pass until more data arrives; only an error is
            // remembered.
            if (r == qelu::WireDecoder::Result::Error) {
                m_decoderFailed = true;
            }
            break;
        }
    }
}

std::optional<std::string> WireClient::nextPacket(int timeoutMs)
{
    // Returns early when the service closes, but packets queued before the close are still handed
    // out, one per call.
    waitFor([this] { return !m_packets.empty() || m_socket.state() == QAbstractSocket::UnconnectedState; },
        timeoutMs);
    if (m_packets.empty()) {
        return std::nullopt;
    }
    std::string p = std::move(m_packets.front());
    m_packets.pop_front();
    return p;
}

std::optional<std::string> WireClient::packetWith(const std::string& marker, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Each wait gets the remaining time, at least 1 ms, so the whole search stays within
        // timeoutMs; a time-out or close ends it at once.
        auto p = nextPacket(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        if (!p) {
            return std::nullopt;
        }
        // Packets without the marker are consumed and lost.
        if (p->find(marker) != std::string::npos) {
            return p;
        }
    }
    return std::nullopt;
}

bool WireClient::waitClosed(int timeoutMs)
{
    return waitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

bool WireClient::openCompressedStream()
{
    // The steps must come in this order: header and its answering header, compress request and the
    // "<compressed" acceptance (which onReadyRead turns into the switch), then a new header sent
    // compressed.
    send("<stream:stream to=\"qelu.local\" xmlns=\"jabber:client\" "
         "xmlns:stream=\"http://etherx.jabber.org/streams\" sendlen=\"true\" readlen=\"true\" zpp=\"8192\">");
    if (!packetWith("<stream:stream")) {
        return false;
    }
    send("<compress xmlns=\"http://jabber.org/protocol/compress\"><method>zlib</method></compress>");
    if (!packetWith("<compressed")) {
        return false;
    }
    send("<stream:stream to=\"qelu.local\" xmlns=\"jabber:client\" "
         "xmlns:stream=\"http://etherx.jabber.org/streams\">");
    return packetWith("<stream:stream").has_value();
}

std::optional<std::string> WireClient::signIn(
    const std::string& name, const std::string& password, const std::string& resource)
{
    // The fixed id lets packetWith pick the answer out of other packets; the values are inserted
    // as given, without escaping.
    send("<iq id=\"AUTHAUTHAUTHAUTHAUT\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>" + name
        + "</username><password>" + password + "</password><digest></digest><resource>" + resource
        + "</resource></query></iq>");
    return packetWith("AUTHAUTHAUTHAUTHAUT");
}

// EngineClient ----------------------------------------------------------------------------

EngineClient::EngineClient(quint16 port)
    : m_host(qelu::test::RecordingHost::install())
    , m_port(port)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { onReadyRead(); });
}

void EngineClient::flush()
{
    // m_flushed counts the texts in host.sent already written, so each call writes only what the
    // engine has sent since; clear resets it together with the host's list.
    for (; m_flushed < m_host.sent.size(); ++m_flushed) {
        std::string out;
        m_encoder.encodePacket(m_host.sent[m_flushed], out);
        m_socket.write(out.data(), static_cast<qint64>(out.size()));
    }
    m_socket.flush();
}

void EngineClient::clear()
{
    // Flushing first keeps what the engine sent from being lost when the recording is emptied.
    flush();
    m_host.clear();
    m_flushed = 0;
}

void EngineClient::onReadyRead()
{
    const QByteArray data = m_socket.readAll();
    m_decoder.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    for (;;) {
        const auto r = m_decoder.next();
        if (r == qelu::WireDecoder::Result::KeepAlive) {
            continue;
        }
        if (r != qelu::WireDecoder::Result::Packet) {
            // A decode error fails the test with the decoder's message; any other stop just waits
            // for more data.
            EXPECT_NE(r, qelu::WireDecoder::Result::Error) << m_decoder.errorMessage();
            break;
        }
        const std::string packet(m_decoder.packet());
        // Only the events this packet added are scanned, and m_compressed keeps the switch to a
        // single time.
        const std::size_t before = m_host.events.size();
        m_host.receive(packet);
        for (std::size_t i = before; i < m_host.events.size(); ++i) {
            if (m_host.events[i].name == "Compressed" && !m_compressed) {
                // The engine's owner switches both directions, then reopens the stream.
                m_compressed = true;
                m_decoder.startCompression();
                m_encoder.startCompression();
            }
        }
        // Observers may have sent (the client reopens the stream on Compressed itself).
        flush();
    }
}

bool EngineClient::waitEvent(const std::string& name, int count, int timeoutMs)
{
    flush();
    // Counts every recorded event of that name since the last clear, so a caller waiting for a new
    // one passes the current count plus one.
    return waitFor([&] { return eventCount(name) >= count; }, timeoutMs);
}

bool EngineClient::waitError(int timeoutMs)
{
    flush();
    return waitFor([&] { return !m_host.errors.empty(); }, timeoutMs);
}

int EngineClient::eventCount(const std::string& name) const
{
    int n = 0;
    for (const auto& e : m_host.events) {
        n += e.name == name ? 1 : 0;
    }
    return n;
}

bool EngineClient::openStream()
{
    m_socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; })) {
        return false;
    }
    // The count is taken before connecting so the two stream opens can be told apart: with 0
    // earlier begins, the first answer makes 1 and the reopened stream makes 2.
    const int begins = eventCount("IMStreamBegin");
    Qelu_IM_Connect();
    if (!waitEvent("IMStreamBegin", begins + 1)) {
        return false;
    }
    Qelu_SetServerDomain("qelu.local");
    Qelu_IM_SendCompressCmd();
    // onReadyRead switches the framing when Compressed is recorded, so the Qelu_IM_Connect that
    // follows reopens the stream in compressed framing.
    if (!waitEvent("Compressed", eventCount("Compressed") + 1)) {
        return false;
    }
    Qelu_IM_Connect();
    return waitEvent("IMStreamBegin", begins + 2);
}

bool EngineClient::signIn(const char* name, const char* password)
{
    Qelu_IM_Login(name, password, "", "QeluPC");
    flush();
    // Waits the default 5 s for success or an error, but only success makes the result true.
    waitFor([&] { return eventCount("IMAuthSet") > 0 || !m_host.errors.empty(); });
    return eventCount("IMAuthSet") > 0;
}

std::set<qint64> contactIdsInList(const std::string& answer)
{
    std::set<qint64> ids;
    // The static expression is compiled once. Each item holds comma-separated base64 pieces; a
    // piece that decodes to "1=42" adds 42, and other pieces are ignored. A non-numeric value
    // after "1=" adds 0.
    static const QRegularExpression item(QStringLiteral("<item>Hashtable;([^<]*)</item>"));
    auto it = item.globalMatch(QString::fromStdString(answer));
    while (it.hasNext()) {
        for (const QString& piece : it.next().captured(1).split(QLatin1Char(','))) {
            const QByteArray decoded = QByteArray::fromBase64(piece.toLatin1());
            if (decoded.startsWith("1=")) {
                ids.insert(decoded.mid(2).toLongLong());
            }
        }
    }
    return ids;
}

std::string valueOf(const qelu::test::RecordedEvent& event, const std::string& key)
{
    if (!event.table) {
        return {};
    }
    // The first matching key wins; a key whose value is null gives "".
    for (const auto& [k, v] : *event.table) {
        if (k == key) {
            return v.value_or(std::string());
        }
    }
    return {};
}

bool hasKey(const qelu::test::RecordedEvent& event, const std::string& key)
{
    if (!event.table) {
        return false;
    }
    // Unlike valueOf, this counts a key with a null value as present.
    for (const auto& pair : *event.table) {
        if (pair.first == key) {
            return true;
        }
    }
    return false;
}

} // namespace qelu::service::test
