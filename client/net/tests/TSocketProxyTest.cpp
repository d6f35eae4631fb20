/*
 * Runs the socket through HTTP and SOCKS5 proxies and checks how each handshake ends. Real proxy
 * processes from ProxyProcess carry a whole session, plain and then compressed, and reject wrong
 * credentials. FakeProxy, a QTcpServer driven by the test, gives replies a real proxy will not
 * give on demand: split replies, garbage, refusals, silence. RecordingSocket's proxyFailures,
 * proxyTimer, resets and states show the outcome. The fixture clears the shared
 * ConnectionSettings::current().proxyFailureReported before and after every test, because that
 * flag decides whether a failure is reported again.
 */
#include "NetTestSupport.h"
#include "ProxyProcess.h"

#include "net/ProxyHandshake.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Authentication is turned on exactly when a user name is given; the 5000 ms handshake timeout is
// cut to 300 ms by tests that wait for a silent proxy.
ConnectionSettings proxySettings(int type, int port, const QString& user = {}, const QString& password = {})
{
    ConnectionSettings settings;
    settings.proxyType = type;
    settings.proxyHost = QStringLiteral("127.0.0.1");
    settings.proxyPort = port;
    settings.proxyNeedsAuth = !user.isEmpty();
    settings.proxyUserName = user;
    settings.proxyPassword = password;
    settings.proxyHandshakeTimeoutMs = 5000;
    return settings;
}

class TSocketProxyTest : public testing::Test {
protected:
    // The flag lives in the shared current() settings, so a test that leaves it set would suppress
    // the failure report in the next test.
    void SetUp() override { ConnectionSettings::current().proxyFailureReported = false; }
    void TearDown() override { ConnectionSettings::current().proxyFailureReported = false; }
};

// A whole session through the tunnel: plain packets both ways, the compression switch,
// compressed packets both ways.
void runSession(RecordingSocket& socket, ScriptedPeer& peer)
{
    // The socket switches to compressed framing as soon as the peer's confirmation arrives, the
    // same way as in the direct tests.
    socket.onPacket = [&](const QByteArray& packet) {
        if (packet == "<compressed/>") {
            socket.startCompression();
        }
    };
    // 10000 ms, because the connection goes through a separately started proxy process.
    ASSERT_TRUE(peer.waitForClient(10000));
    ASSERT_TRUE(waitUntil([&] { return socket.states.contains(QStringLiteral("Connected")); }));
    socket.SendPackage("<stream:stream>", 15);
    ASSERT_TRUE(waitUntil([&] { return peer.rawReceived() == "<stream:stream>"; }));
    // The stream header is dropped from the raw buffer so that the later waitForPacket decodes
    // only compressed output.
    peer.clearRaw();
    peer.sendPacket("<compressed/>");
    // The peer switches after sending the confirmation, so the confirmation goes out plain and the
    // 20000-byte packet goes out compressed.
    peer.startCompression();
    peer.sendPacket(QByteArray(20000, 'p'));
    ASSERT_TRUE(waitUntil([&] { return socket.packets.size() == 2; }));
    EXPECT_EQ(socket.packets[1], QByteArray(20000, 'p'));
    QByteArray packet;
    socket.SendPackage("<iq id=\"1\"/>", 12);
    ASSERT_TRUE(peer.waitForPacket(packet));
    EXPECT_EQ(packet, QByteArray("<iq id=\"1\"/>"));
}

enum class Proxy { Tinyproxy, Dante };

struct ProxyRow {
    const char* name;
    Proxy proxy;
    bool withAuth;
};

class RealProxyRows : public TSocketProxyTest, public testing::WithParamInterface<ProxyRow> { };

const QString kProxyUser = QStringLiteral("qeluproxy");
const QString kProxyPassword = QStringLiteral("Pr0xy-pass");

TEST_P(RealProxyRows, CarriesTheConnection)
{
    const ProxyRow& row = GetParam();
    TestLogRoot log;
    ProxyProcess proxy;
    // SOCKS5 with credentials needs a system account; when ensureSystemUser returns a reason, the
    // row is skipped instead of failing.
    if (row.proxy == Proxy::Dante && row.withAuth) {
        const QString why = ProxyProcess::ensureSystemUser(kProxyUser, kProxyPassword);
        if (!why.isEmpty()) {
            GTEST_SKIP() << "SOCKS5 with user name and password skipped: " << why.toStdString();
        }
    }
    const QString started = row.proxy == Proxy::Tinyproxy
        ? proxy.startTinyproxy(row.withAuth ? kProxyUser : QString(), kProxyPassword)
        : proxy.startDante(row.withAuth);
    // The start functions return an empty string on success, otherwise the reason for the failure.
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();

    ScriptedPeer peer;
    RecordingSocket socket;
    const int type
        = row.proxy == Proxy::Tinyproxy ? ConnectionSettings::HttpProxy : ConnectionSettings::Socks5Proxy;
    socket.Connect(QStringLiteral("127.0.0.1"), peer.port(),
        proxySettings(type, proxy.port(), row.withAuth ? kProxyUser : QString(), kProxyPassword));
    runSession(socket, peer);
    EXPECT_TRUE(socket.proxyFailures.isEmpty());
    // A successful handshake is expected to leave exactly true then false in proxyTimer.
    EXPECT_EQ(socket.proxyTimer, (QList<bool> { true, false }));
    // The HTTP tunnel is made to the proxy; through SOCKS5 the connection is made for the service.
    const int loggedPort = row.proxy == Proxy::Tinyproxy ? proxy.port() : peer.port();
    EXPECT_TRUE(
        log.logText().contains(QStringLiteral("Connect Server 127.0.0.1:") + QString::number(loggedPort)));
    if (row.proxy == Proxy::Tinyproxy) {
        EXPECT_TRUE(
            log.logText().contains(QStringLiteral("CONNECT 127.0.0.1:") + QString::number(peer.port())));
    }
    // The password never reaches the log.
    EXPECT_FALSE(log.logText().contains(kProxyPassword));
    // Also rules out the Base64 of user:password, the form that an HTTP Basic Proxy-Authorization
    // header carries.
    EXPECT_FALSE(log.logText().contains(
        QString::fromLatin1((kProxyUser + QLatin1Char(':') + kProxyPassword).toUtf8().toBase64())));
}

INSTANTIATE_TEST_SUITE_P(TSocketProxyTest, RealProxyRows,
    testing::Values(ProxyRow { "TinyproxyOpen", Proxy::Tinyproxy, false },
        ProxyRow { "TinyproxyBasicAuth", Proxy::Tinyproxy, true },
        ProxyRow { "DanteOpen", Proxy::Dante, false }, ProxyRow { "DanteUserPassword", Proxy::Dante, true }),
    [](const testing::TestParamInfo<ProxyRow>& info) { return info.param.name; });

TEST_F(TSocketProxyTest, TinyproxyWithWrongCredentialsRefuses)
{
    TestLogRoot log;
    ProxyProcess proxy;
    const QString started = proxy.startTinyproxy(kProxyUser, kProxyPassword);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ScriptedPeer peer;
    RecordingSocket socket;
    socket.Connect(QStringLiteral("127.0.0.1"), peer.port(),
        proxySettings(ConnectionSettings::HttpProxy, proxy.port(), kProxyUser, QStringLiteral("wrong")));
    // resets counts ended attempts; 10000 ms leaves time for the proxy process to answer.
    ASSERT_TRUE(waitUntil([&] { return socket.resets == 1; }, 10000));
    // true marks a refusal by the proxy, as opposed to a proxy that cannot be reached.
    EXPECT_EQ(socket.proxyFailures, QList<bool> { true });
    EXPECT_TRUE(socket.states.isEmpty());
    EXPECT_FALSE(socket.isConnected());
    // Reporting the failure sets the shared flag that the fixture clears.
    EXPECT_TRUE(ConnectionSettings::current().proxyFailureReported);
    EXPECT_TRUE(log.logText().contains(QStringLiteral("Proxy refused: HTTP/1.0 401 Unauthorized")))
        << log.logText().toStdString();
}

TEST_F(TSocketProxyTest, DanteWithWrongCredentialsIsAProxyFailure)
{
    TestLogRoot log;
    const QString why = ProxyProcess::ensureSystemUser(kProxyUser, kProxyPassword);
    if (!why.isEmpty()) {
        GTEST_SKIP() << "SOCKS5 with user name and password skipped: " << why.toStdString();
    }
    ProxyProcess proxy;
    const QString started = proxy.startDante(true);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ScriptedPeer peer;
    RecordingSocket socket;
    socket.Connect(QStringLiteral("127.0.0.1"), peer.port(),
        proxySettings(ConnectionSettings::Socks5Proxy, proxy.port(), kProxyUser, QStringLiteral("wrong")));
    ASSERT_TRUE(waitUntil([&] { return socket.resets == 1; }, 10000));
    // A SOCKS5 authentication refusal is expected to be recorded as false, unlike the HTTP 401
    // above, which is recorded as true.
    EXPECT_EQ(socket.proxyFailures, QList<bool> { false });
    EXPECT_TRUE(socket.states.isEmpty());
    EXPECT_TRUE(log.logText().contains(QStringLiteral("authentication refused")));
}

// A proxy played by the test itself, for replies no real proxy gives on demand.
class FakeProxy {
public:
    // Port 0 lets the system pick a free port, which port() reads back.
    FakeProxy() { m_server.listen(QHostAddress::LocalHost, 0); }
    int port() const { return m_server.serverPort(); }
    // Accepts the first pending connection on demand and collects bytes until the blank line that
    // ends an HTTP request header.
    bool waitForRequest(QByteArray& request)
    {
        return waitUntil([&] {
            if (!m_client && m_server.hasPendingConnections()) {
                m_client = m_server.nextPendingConnection();
            }
            if (m_client) {
                request += m_client->readAll();
            }
            return request.endsWith("\r\n\r\n");
        });
    }
    // Same as waitForRequest, but stops at a byte count, for the binary SOCKS5 greeting.
    bool waitForBytes(QByteArray& received, qsizetype count)
    {
        return waitUntil([&] {
            if (!m_client && m_server.hasPendingConnections()) {
                m_client = m_server.nextPendingConnection();
            }
            if (m_client) {
                received += m_client->readAll();
            }
            return received.size() >= count;
        });
    }
    // Needs a client accepted by an earlier wait call.
    void reply(const QByteArray& bytes)
    {
        m_client->write(bytes);
        m_client->flush();
    }
    // True once the socket under test has dropped its connection to this proxy.
    bool clientGone()
    {
        return waitUntil([&] { return m_client && m_client->state() != QAbstractSocket::ConnectedState; });
    }

private:
    QTcpServer m_server;
    // Only the first accepted connection is kept; QTcpServer makes it a child of m_server.
    QTcpSocket* m_client = nullptr;
};

TEST_F(TSocketProxyTest, ConnectRequestIsSentAsWrittenAndA200CompletesIt)
{
    TestLogRoot log;
    FakeProxy proxy;
    RecordingSocket socket;
    // Uses the BrowserHttpProxy type with credentials; HttpConnect::request gives the exact bytes
    // the request must match.
    socket.Connect(QStringLiteral("im.example.com"), 5222,
        proxySettings(
            ConnectionSettings::BrowserHttpProxy, proxy.port(), QStringLiteral("u"), QStringLiteral("p")));
    QByteArray request;
    ASSERT_TRUE(proxy.waitForRequest(request));
    EXPECT_EQ(request,
        HttpConnect::request(
            QStringLiteral("im.example.com"), 5222, true, QStringLiteral("u"), QStringLiteral("p")));
    // No Connected state yet, because the proxy has not answered.
    EXPECT_TRUE(socket.states.isEmpty());
    // The reply in two pieces, the service's first packet right behind it.
    proxy.reply("HTTP/1.1 200 Connection ");
    // The 50 ms pause checks that a partial status line does not finish the handshake.
    QTest::qWait(50);
    EXPECT_TRUE(socket.states.isEmpty());
    // The bytes after the header are the service's first packet, <a/> behind its length prefix;
    // they must reach packets and not be discarded with the reply.
    proxy.reply("established\r\n\r\n" + QByteArray("\x04<a/>", 5));
    ASSERT_TRUE(waitUntil([&] { return socket.packets.size() == 1; }));
    EXPECT_EQ(socket.states, QStringList { QStringLiteral("Connected") });
    EXPECT_EQ(socket.packets[0], QByteArray("<a/>"));
    // Credentials are expected to show as *** in the logged request.
    EXPECT_TRUE(log.logText().contains(QStringLiteral("Proxy-Authorization:***")));
}

struct FakeReplyRow {
    const char* name;
    const char* reply; // nullptr: say nothing
    bool refused; // refused message, else "cannot reach the proxy"
    const char* logged;
};

class FakeProxyRows : public TSocketProxyTest, public testing::WithParamInterface<FakeReplyRow> { };

TEST_P(FakeProxyRows, EndsTheAttemptWithTheProxyMessage)
{
    const FakeReplyRow& row = GetParam();
    TestLogRoot log;
    FakeProxy proxy;
    RecordingSocket socket;
    ConnectionSettings settings = proxySettings(ConnectionSettings::HttpProxy, proxy.port());
    // 300 ms so that the silent row reaches the handshake timeout quickly.
    settings.proxyHandshakeTimeoutMs = 300;
    socket.Connect(QStringLiteral("127.0.0.1"), 5222, settings);
    QByteArray request;
    ASSERT_TRUE(proxy.waitForRequest(request));
    if (row.reply) {
        proxy.reply(row.reply);
    }
    ASSERT_TRUE(waitUntil([&] { return socket.resets == 1; }));
    EXPECT_EQ(socket.proxyFailures, QList<bool> { row.refused });
    // The timer is expected to be stopped when the attempt ends, whatever the reason.
    EXPECT_EQ(socket.proxyTimer.last(), false);
    EXPECT_TRUE(socket.states.isEmpty());
    EXPECT_TRUE(socket.packets.isEmpty());
    EXPECT_FALSE(socket.isConnected());
    // Ending the attempt also closes the connection to the proxy.
    EXPECT_TRUE(proxy.clientGone());
    EXPECT_TRUE(log.logText().contains(QLatin1String(row.logged))) << log.logText().toStdString();
}

// A 407 status and a non-HTTP reply both count as refusals; silence counts as a timeout and is
// recorded as false.
INSTANTIATE_TEST_SUITE_P(TSocketProxyTest, FakeProxyRows,
    testing::Values(FakeReplyRow { "Status407", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", true,
                        "Proxy refused: HTTP/1.1 407" },
        FakeReplyRow { "Garbage", "\x80\x00garbage", true, "Proxy refused" },
        FakeReplyRow { "Nothing", nullptr, false, "Proxy handshake timed out" }),
    [](const testing::TestParamInfo<FakeReplyRow>& info) { return info.param.name; });

struct FakeSocksRow {
    const char* name;
    QByteArray reply; // empty: say nothing
    const char* logged;
};

class FakeSocksRows : public TSocketProxyTest, public testing::WithParamInterface<FakeSocksRow> { };

TEST_P(FakeSocksRows, FailsTheConnectAsAProxyFailure)
{
    const FakeSocksRow& row = GetParam();
    TestLogRoot log;
    FakeProxy proxy;
    RecordingSocket socket;
    ConnectionSettings settings = proxySettings(ConnectionSettings::Socks5Proxy, proxy.port());
    settings.proxyHandshakeTimeoutMs = 300;
    socket.Connect(QStringLiteral("127.0.0.1"), 5222, settings);
    QByteArray greeting;
    // Waits for three bytes and expects exactly the greeting the socket sends when no credentials
    // are set.
    ASSERT_TRUE(proxy.waitForBytes(greeting, 3));
    EXPECT_EQ(greeting, QByteArray("\x05\x01\x00", 3));
    if (!row.reply.isEmpty()) {
        proxy.reply(row.reply);
    }
    ASSERT_TRUE(waitUntil([&] { return socket.resets == 1; }));
    // Every SOCKS5 failure in these rows is expected to be recorded as false.
    EXPECT_EQ(socket.proxyFailures, QList<bool> { false });
    EXPECT_TRUE(socket.states.isEmpty());
    EXPECT_FALSE(socket.isConnected());
    EXPECT_TRUE(proxy.clientGone());
    EXPECT_TRUE(log.logText().contains(QLatin1String(row.logged))) << log.logText().toStdString();
}

// An HTTP reply to the SOCKS5 greeting logs the same text as an explicit refusal of every method.
INSTANTIATE_TEST_SUITE_P(TSocketProxyTest, FakeSocksRows,
    testing::Values(FakeSocksRow { "Garbage", "HTTP/1.1 400 Bad Request\r\n\r\n", "no acceptable method" },
        FakeSocksRow { "NoMethodAccepted", QByteArray("\x05\xff", 2), "no acceptable method" },
        FakeSocksRow { "ConnectRefused", QByteArray("\x05\x00\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 12),
            "connect refused, reply code 5" },
        FakeSocksRow { "Nothing", QByteArray(), "Proxy handshake timed out" }),
    [](const testing::TestParamInfo<FakeSocksRow>& info) { return info.param.name; });

TEST_F(TSocketProxyTest, UnreachableProxyIsReportedOncePerLoginAttempt)
{
    TestLogRoot log;
    RecordingSocket socket;
    // Nothing listens on this port, so both connects below fail at the proxy step.
    const int closedPort = freeLoopbackPort();
    socket.Connect(
        QStringLiteral("127.0.0.1"), 5222, proxySettings(ConnectionSettings::Socks5Proxy, closedPort));
    ASSERT_TRUE(waitUntil([&] { return socket.resets == 1; }));
    EXPECT_EQ(socket.proxyFailures, QList<bool> { false });
    // nextServer stays 0: a proxy failure does not move on to the next server, unlike the failed
    // direct connect.
    EXPECT_EQ(socket.nextServer, 0);
    EXPECT_TRUE(socket.states.isEmpty());
    // A second failure in the same attempt shows no second message.
    socket.Connect(
        QStringLiteral("127.0.0.1"), 5222, proxySettings(ConnectionSettings::HttpProxy, closedPort));
    ASSERT_TRUE(waitUntil([&] { return socket.resets == 2; }));
    // The second failure must add no entry; the fixture clears proxyFailureReported only between
    // tests, not between these two connects.
    EXPECT_EQ(socket.proxyFailures.size(), 1);
}

} // namespace
