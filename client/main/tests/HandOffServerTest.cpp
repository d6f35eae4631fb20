/*
 * Drives HandOffServer through a real local socket, as the add-in and a second start would. Each
 * test points QELU_HOME at a fresh temporary folder, which holds the socket, and starts the server
 * in SetUp; handed-over feeds are collected from feedHandedOver. A record is a little-endian kind
 * and text length followed by the NUL-ended text. Each record is answered with one little-endian
 * 32-bit number: here 0 is refused, -1 taken and waiting, 1 a feed handed over, and 2 a sign-in
 * asked for.
 */
#include "main/HandOffServer.h"
#include "WaitFor.h"
#include "common/IMConvert.h"
#include "main/HandOffClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>

namespace {

using qelutest::waitFor;

QByteArray record(quint32 kind, const QByteArray& text)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint32>(kind, bytes.data());
    qToLittleEndian<quint32>(quint32(text.size() + 1), bytes.data() + 4);
    return bytes + text + '\0';
}

// The add-in's side: sends a record and reads its answer.
class AddInSide {
public:
    bool connect()
    {
        m_socket.connectToServer(HandOffServer::socketPath());
        return waitFor([&] { return m_socket.state() == QLocalSocket::ConnectedState; });
    }
    // Returns only the first four answer bytes, so a second answer to the same write stays in the
    // socket for the caller. nullopt when no answer arrives within waitFor's time.
    std::optional<qint32> send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
        if (!waitFor([&] { return m_socket.bytesAvailable() >= 4; })) {
            return std::nullopt;
        }
        const QByteArray answer = m_socket.read(4);
        return qFromLittleEndian<qint32>(answer.constData());
    }
    QLocalSocket& socket() { return m_socket; }

private:
    QLocalSocket m_socket;
};

class HandOffServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives a null array for an unset variable, which TearDown uses to unset the
        // variable rather than set it empty.
        m_oldHome = qgetenv("QELU_HOME");
        qputenv("QELU_HOME", QFile::encodeName(m_home.path()));
        QObject::connect(
            &m_server, &HandOffServer::feedHandedOver, [this](const QString& title, const QString& address) {
                m_handed.append({ title, address });
            });
        ASSERT_EQ(m_server.listen(), HandOffServer::Start::Listening);
    }
    void TearDown() override
    {
        if (m_oldHome.isNull()) {
            qunsetenv("QELU_HOME");
        } else {
            qputenv("QELU_HOME", m_oldHome);
        }
    }

    QTemporaryDir m_home;
    QByteArray m_oldHome;
    HandOffServer m_server;
    QList<std::pair<QString, QString>> m_handed;
};

TEST_F(HandOffServerTest, SignedInTitleThenAddressOpensTheAddChannelWindowOnce)
{
    m_server.setSignedIn(true);
    AddInSide addIn;
    ASSERT_TRUE(addIn.connect());
    // Kind 0 carries the title, here in the encoding IMConvert::toGbk produces, and kind 1 the
    // address; the title alone only waits.
    EXPECT_EQ(addIn.send(record(0, IMConvert::toGbk(QStringLiteral("新浪新闻")))), -1);
    EXPECT_TRUE(m_handed.isEmpty());
    EXPECT_EQ(addIn.send(record(1, "http://example.com/rss.xml")), 1);
    ASSERT_EQ(m_handed.size(), 1);
    EXPECT_EQ(m_handed[0].first, QStringLiteral("新浪新闻"));
    EXPECT_EQ(m_handed[0].second, QStringLiteral("http://example.com/rss.xml"));
}

TEST_F(HandOffServerTest, BeforeAnySignInEveryRecordIsAnsweredWithZero)
{
    AddInSide addIn;
    ASSERT_TRUE(addIn.connect());
    EXPECT_EQ(addIn.send(record(0, "title")), 0);
    EXPECT_EQ(addIn.send(record(1, "http://a/")), 0);
    EXPECT_TRUE(m_handed.isEmpty());
    // Nothing was kept: after signing in, one record is not yet a hand-off.
    m_server.setSignedIn(true);
    // -1, not 1: the title refused before sign-in was dropped, so this address waits for a new
    // title.
    EXPECT_EQ(addIn.send(record(1, "http://b/")), -1);
}

TEST_F(HandOffServerTest, SignedOutAnAccountBeforeTheFeedAsksForASignInWithIt)
{
    QList<QStringList> wanted;
    QObject::connect(&m_server, &HandOffServer::signInWanted,
        [&](const QString& user, const QString& password, const QString& title, const QString& address) {
            wanted.append({ user, password, title, address });
        });
    AddInSide addIn;
    ASSERT_TRUE(addIn.connect());
    // Kinds 2 and 3 carry a user and a password; while signed out, they turn the following title
    // and address into a sign-in request (answer 2) instead of a hand-off.
    EXPECT_EQ(addIn.send(record(2, "demo")), -1);
    EXPECT_EQ(addIn.send(record(3, IMConvert::toGbk(QStringLiteral("密码 1")))), -1);
    EXPECT_EQ(addIn.send(record(0, IMConvert::toGbk(QStringLiteral("频道")))), -1);
    EXPECT_EQ(addIn.send(record(1, "http://a/rss")), 2);
    ASSERT_EQ(wanted.size(), 1);
    EXPECT_EQ(wanted[0],
        (QStringList { "demo", QStringLiteral("密码 1"), QStringLiteral("频道"), "http://a/rss" }));
    EXPECT_TRUE(m_handed.isEmpty());

    // The account was used once and belongs to that connection only: another connection
    // without one is refused as before.
    EXPECT_EQ(addIn.send(record(0, "again")), 0);
    AddInSide other;
    ASSERT_TRUE(other.connect());
    EXPECT_EQ(other.send(record(0, "title")), 0);

    // Signed in already, the account changes nothing: the feed is taken as usual.
    m_server.setSignedIn(true);
    // Once signed in, the user and password records are just taken (-1) and do not make the feed a
    // sign-in request.
    EXPECT_EQ(other.send(record(2, "demo")), -1);
    EXPECT_EQ(other.send(record(3, "x")), -1);
    EXPECT_EQ(other.send(record(0, "title")), -1);
    EXPECT_EQ(other.send(record(1, "http://b/")), 1);
    EXPECT_EQ(wanted.size(), 1);
    ASSERT_EQ(m_handed.size(), 1);
}

TEST_F(HandOffServerTest, CountsRecordsNotKinds)
{
    m_server.setSignedIn(true);
    AddInSide addIn;
    ASSERT_TRUE(addIn.connect());
    // Two records in one write give two answers; send reads only the first, so the second is read
    // off the socket below.
    EXPECT_EQ(addIn.send(record(0, "one") + record(1, "http://one/")), -1);
    ASSERT_TRUE(waitFor([&] { return addIn.socket().bytesAvailable() >= 4; }));
    addIn.socket().read(4);
    EXPECT_EQ(addIn.send(record(0, "two")), -1);
    // An unknown kind is still answered -1, and the hand-off after it pairs the newest title with
    // the address kept from the first pair.
    EXPECT_EQ(addIn.send(record(7, "ignored")), -1);
    EXPECT_EQ(addIn.send(record(0, "three")), 1);
    ASSERT_EQ(m_handed.size(), 2);
    EXPECT_EQ(m_handed[1], (std::pair<QString, QString> { "three", "http://one/" }));
}

TEST_F(HandOffServerTest, AnOversizedRecordEndsTheConnection)
{
    m_server.setSignedIn(true);
    AddInSide addIn;
    ASSERT_TRUE(addIn.connect());
    QByteArray bad(8, '\0');
    // Only the header is sent, with its length one past the limit; that alone should make the
    // server close this connection.
    qToLittleEndian<quint32>(HandOffServer::MaxRecordLength + 1, bad.data() + 4);
    addIn.socket().write(bad);
    ASSERT_TRUE(waitFor([&] { return addIn.socket().state() == QLocalSocket::UnconnectedState; }));
    AddInSide next;
    ASSERT_TRUE(next.connect());
    EXPECT_EQ(next.send(record(0, "still works")), -1);
}

TEST_F(HandOffServerTest, ASecondCopyFindsTheFirstRunning)
{
    HandOffServer second;
    EXPECT_EQ(second.listen(), HandOffServer::Start::AlreadyRunning);
    // The test expects the socket's folder to have no group or other read bits.
    EXPECT_EQ(
        QFileInfo(HandOffServer::socketFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

} // namespace

namespace {

// The second start's side runs on its own thread: its calls block, and the server answers
// on this thread's event loop.
QList<qint32> handOverFromAnotherThread(const QString& title, const QString& address, bool* connected)
{
    // The outer wait allows more than the client's own limit, so the client gives up first.
    auto answers = std::async(
        std::launch::async, [&] { return HandOffClient::handOver(title, address, connected, 5000); });
    // wait_for with zero time only polls, so each check returns to waitFor at once instead of
    // blocking this thread.
    waitFor([&] { return answers.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    return answers.get();
}

TEST_F(HandOffServerTest, SecondStartHandsItsFeedOverAndRaisesTheWindow)
{
    int raised = 0;
    QObject::connect(&m_server, &HandOffServer::raiseWanted, [&] { ++raised; });
    bool connected = false;

    // Signed out: the first record is refused and the address is not sent at all.
    EXPECT_EQ(handOverFromAnotherThread(QStringLiteral("新闻"), QStringLiteral("http://a/rss"), &connected),
        QList<qint32>({ 0 }));
    // connected is true even when the record is refused: the socket did reach the server.
    EXPECT_TRUE(connected);
    EXPECT_TRUE(m_handed.isEmpty());

    m_server.setSignedIn(true);
    // Signed in, both records get an answer: -1 for the title, then 1 when the address completes
    // the hand-off.
    EXPECT_EQ(handOverFromAnotherThread(QStringLiteral("新闻"), QStringLiteral("http://a/rss"), &connected),
        QList<qint32>({ -1, 1 }));
    ASSERT_EQ(m_handed.size(), 1);
    EXPECT_EQ(m_handed[0], std::make_pair(QStringLiteral("新闻"), QStringLiteral("http://a/rss")));

    // Without a feed the second start only brings the window up.
    EXPECT_TRUE(handOverFromAnotherThread({}, {}, &connected).isEmpty());
    EXPECT_TRUE(connected);
    // Each of the three starts raises the window, refused or not; the signal can arrive after the
    // client has returned, hence the wait.
    waitFor([&] { return raised == 3; }, 5000);
    EXPECT_EQ(raised, 3);
}

TEST(HandOffClientTest, NoRunningCopyIsNoAnswer)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("QELU_HOME");
    qputenv("QELU_HOME", QFile::encodeName(home.path()));
    bool connected = true;
    // A fresh home has no socket, so nothing connects: no answers, and connected is set false
    // within 500.
    EXPECT_TRUE(HandOffClient::handOver(QStringLiteral("t"), QStringLiteral("u"), &connected, 500).isEmpty());
    EXPECT_FALSE(connected);
    if (oldHome.isNull()) {
        qunsetenv("QELU_HOME");
    } else {
        qputenv("QELU_HOME", oldHome);
    }
}

} // namespace
