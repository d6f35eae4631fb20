/*
 * Implements the connection-test helpers. waitUntil spins the event loop through QTest::qWaitFor,
 * and the loopback QTcpServer and QTcpSocket only accept and receive while events are being
 * processed. ScriptedPeer collects the client's bytes in m_raw through pump(). waitForPacket moves
 * them into the decoder, after which rawReceived() holds only newer bytes. RecordingSocket counts
 * the signals and packets that TSocketBase emits. TestLogRoot points QELU_HOME and the log at a
 * temporary folder and restores the environment afterwards.
 */
#include "NetTestSupport.h"

#include "common/IMConvert.h"
#include "net/TLog.h"

#include <QFile>
#include <QTest>

bool waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    return QTest::qWaitFor(cond, timeoutMs);
}

int freeLoopbackPort()
{
    QTcpServer server;
    // Port 0 lets the system choose. The server closes on return, so the port is free again but
    // can be taken by anyone.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

RecordingSocket::RecordingSocket()
{
    setStateHandler([this](const QString& state) { states.append(state); });
    QObject::connect(this, &TSocketBase::disconnected, [this] { ++disconnects; });
    QObject::connect(this, &TSocketBase::nextServerWanted, [this] { ++nextServer; });
    QObject::connect(this, &TSocketBase::loginControlsReset, [this] { ++resets; });
    QObject::connect(
        this, &TSocketBase::proxyFailed, [this](bool refused) { proxyFailures.append(refused); });
    QObject::connect(this, &TSocketBase::proxyTimerArmed, [this](bool armed) { proxyTimer.append(armed); });
}

void RecordingSocket::DoReceive(const char* data, int length)
{
    // The packet is stored before the callback runs, so onPacket can refer to packets.last().
    packets.append(QByteArray(data, length));
    if (onPacket) {
        onPacket(packets.last());
    }
}

ScriptedPeer::ScriptedPeer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
}

bool ScriptedPeer::waitForClient(int timeoutMs)
{
    // An already pending connection is taken at once, before any event-loop wait.
    if (!m_client && m_server.waitForNewConnection(0)) {
        m_client = m_server.nextPendingConnection();
    }
    waitUntil(
        [this] {
            if (!m_client && m_server.hasPendingConnections()) {
                m_client = m_server.nextPendingConnection();
            }
            return m_client != nullptr;
        },
        timeoutMs);
    return m_client != nullptr;
}

void ScriptedPeer::pump()
{
    if (m_client) {
        // readAll only returns what the socket has received during event processing, which is why
        // the callers pump inside waitUntil.
        m_raw += m_client->readAll();
    }
}

QByteArray ScriptedPeer::rawReceived()
{
    pump();
    return m_raw;
}

bool ScriptedPeer::waitForPacket(QByteArray& packet, int timeoutMs)
{
    bool got = false;
    waitUntil(
        [&] {
            pump();
            if (!m_raw.isEmpty()) {
                // Once fed to the decoder, the bytes are dropped from m_raw. The wait ends on a
                // packet or on a decoding error, and the function returns false for an error as
                // well as for a time-out.
                decoder.feed(std::string_view(m_raw.constData(), std::size_t(m_raw.size())));
                m_raw.clear();
            }
            const auto result = decoder.next();
            if (result == qelu::WireDecoder::Result::Packet) {
                packet = QByteArray(decoder.packet().data(), qsizetype(decoder.packet().size()));
                got = true;
            }
            return got || result == qelu::WireDecoder::Result::Error;
        },
        timeoutMs);
    return got;
}

void ScriptedPeer::sendPacket(const QByteArray& packet)
{
    std::string out;
    // The encoder frames in its current mode, plain or compressed. The flush pushes the bytes out
    // right away.
    encoder.encodePacket(std::string_view(packet.constData(), std::size_t(packet.size())), out);
    sendRaw(QByteArray(out.data(), qsizetype(out.size())));
}

void ScriptedPeer::sendRaw(const QByteArray& bytes)
{
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void ScriptedPeer::startCompression()
{
    // Both directions switch together. Anything sent before this call used the plain framing.
    encoder.startCompression();
    decoder.startCompression();
}

void ScriptedPeer::close()
{
    if (m_client) {
        m_client->flush();
        m_client->disconnectFromHost();
    }
}

bool ScriptedPeer::isClientConnected() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

TestLogRoot::TestLogRoot()
    : m_oldHome(qgetenv("QELU_HOME"))
    , m_hadHome(qEnvironmentVariableIsSet("QELU_HOME"))
{
    qputenv("QELU_HOME", m_dir.path().toUtf8());
    // The reset comes before the new name and level, so the log starts fresh under the temporary
    // root.
    TLog::reset();
    TLog::setLogFileName(QStringLiteral("Qelu.log"));
    TLog::setLogLevel(0);
}

TestLogRoot::~TestLogRoot()
{
    TLog::reset();
    // Logging is switched off after the reset, so later code writes nothing into the removed
    // folder.
    TLog::setLogLevel(TLog::kOff);
    if (m_hadHome) {
        qputenv("QELU_HOME", m_oldHome);
    } else {
        qunsetenv("QELU_HOME");
    }
}

QString TestLogRoot::logText() const
{
    QFile file(m_dir.path() + QStringLiteral("/log/Qelu.log"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The file is decoded as GBK.
    return IMConvert::fromGbk(file.readAll());
}
