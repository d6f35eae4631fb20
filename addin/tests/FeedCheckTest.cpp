/*
 * Checks FeedCheck::fetchFeed against a loopback HTTP server. A parameterized set of bodies
 * decides between Feed and NotAFeed and what title is read, and single tests cover a redirect,
 * refused or unreachable addresses, a stalling server with a short timeout, and an authenticating
 * proxy taken from the client's saved connection settings. Each fixture starts its own
 * LoopbackHttpServer in SetUp and routes answers before fetching. It then reads the server's
 * recorded requests and hit counts to see what the fetch actually sent.
 */
#include "FeedCheck.h"
#include "AddInSettings.h"
#include "LoopbackHttpServer.h"
#include "ProxyProcess.h"
#include "ScopedEnv.h"
#include "common/FileFieldSecretStore.h"
#include "main/ProxySettingsFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using addin::FeedCheck;
using Outcome = FeedCheck::Outcome;
using namespace feeds::testing;

// Reads a file from the test corpus, or gives an empty array when it cannot be opened. The page
// test's ASSERT_FALSE on the body catches that case.
QByteArray corpusFile(const char* path)
{
    QFile file(QStringLiteral(QELU_CORPUS_DIR "/") + QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One row: the gtest name, the body served, and the expected outcome and UTF-8 title.
struct PageCase {
    const char* name;
    QByteArray body;
    Outcome outcome;
    const char* title;
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const PageCase& row, std::ostream* out)
{
    *out << row.name;
}

class FeedCheckPageTest : public testing::TestWithParam<PageCase> {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }
    LoopbackHttpServer m_server;
};

TEST_P(FeedCheckPageTest, TellsAFeedAndItsTitleFromOtherPages)
{
    const PageCase& row = GetParam();
    ASSERT_FALSE(row.body.isEmpty());
    // Every row is served at the same path with status 200. The expected title is decoded from
    // UTF-8 before comparing.
    m_server.route("/page", answer(200, row.body));
    const FeedCheck::Result result = FeedCheck::fetchFeed(m_server.url("/page"), {});
    EXPECT_EQ(result.outcome, row.outcome) << result.detail.toStdString();
    EXPECT_EQ(result.title, QString::fromUtf8(row.title));
    // Exactly one request was made, so there was no retry, and it identified itself with the
    // User-Agent Qelu.
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests().first().headers.value("user-agent"), QByteArray("Qelu"));
}

// UTF-8 and declared GB2312 bodies, a CDATA title, an empty title that becomes 未命名, a BIG5 RDF
// corpus file and Atom all count as feeds. An HTML page that mentions rss and unclosed XML are
// NotAFeed with an empty title. The lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Pages, FeedCheckPageTest,
    testing::Values(
        PageCase { "Rss20Utf8",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>新闻 频道</title>"
            "<item><title>x</title></item></channel></rss>",
            Outcome::Feed, "新闻 频道" },
        PageCase { "CdataTitle",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title><![CDATA[A & "
            "B]]></title>"
            "</channel></rss>",
            Outcome::Feed, "A & B" },
        PageCase { "EmptyTitleIsUnnamed", "<rss version=\"2.0\"><channel><title></title></channel></rss>",
            Outcome::Feed, "未命名" },
        PageCase { "GbkDeclared",
            QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?><rss version=\"2.0\"><channel><title>")
                + QByteArray("\xD0\xC2\xC0\xCB") + "</title></channel></rss>",
            Outcome::Feed, "新浪" },
        // A BIG5 feed's title is folded to simplified characters, as the client shows BIG5 feeds.
        PageCase { "Big5RdfFromTheCorpus", corpusFile("feeds/chardet/tests/Big5/oui-design.com.xml"),
            Outcome::Feed, "Oui-Design Lounge 沙发新闻广播" },
        PageCase { "AtomIsAFeedAsTheReaderReadsIt",
            "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Atom "
            "日志</title></feed>",
            Outcome::Feed, "Atom 日志" },
        PageCase { "HtmlPage", "<html><head><title>rss</title></head><body>&lt;rss</body></html>",
            Outcome::NotAFeed, "" },
        PageCase { "BrokenXml", "<rss version=\"2.0\"><channel><title>x</title>", Outcome::NotAFeed, "" }),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

class FeedCheckTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }
    LoopbackHttpServer m_server;
};

TEST_F(FeedCheckTest, ARedirectToAFeedIsFollowed)
{
    m_server.route("/feed", answer(200, "<rss version=\"2.0\"><channel><title>到了</title></channel></rss>"));
    // A 301 from /old to the absolute /feed address. Getting the title of /feed shows the redirect
    // was followed.
    m_server.route("/old", redirect(301, m_server.url("/feed").toUtf8()));
    const FeedCheck::Result result = FeedCheck::fetchFeed(m_server.url("/old"), {});
    EXPECT_EQ(result.outcome, Outcome::Feed);
    EXPECT_EQ(result.title, QStringLiteral("到了"));
}

TEST_F(FeedCheckTest, RefusedAddressesAreNoFeedsAndSilentServersTimeOut)
{
    // A 404 is NotAFeed even though its body is a valid feed, so the status is checked before the
    // body.
    m_server.route("/gone", answer(404, "<rss version=\"2.0\"><channel><title>x</title></channel></rss>"));
    EXPECT_EQ(FeedCheck::fetchFeed(m_server.url("/gone"), {}).outcome, Outcome::NotAFeed);
    // A file: address and text that is no address are NotAFeed as well.
    EXPECT_EQ(FeedCheck::fetchFeed(QStringLiteral("file:///etc/passwd"), {}).outcome, Outcome::NotAFeed);
    EXPECT_EQ(FeedCheck::fetchFeed(QStringLiteral("not an address"), {}).outcome, Outcome::NotAFeed);
    // The 404 path was requested exactly once.
    EXPECT_EQ(m_server.hits("/gone"), 1);

    // Nobody listens on a port that was just free.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Closing it leaves a port nobody listens on, so
    // connecting is refused and the result is Unreachable rather than TimedOut.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    EXPECT_EQ(FeedCheck::fetchFeed(QStringLiteral("http://127.0.0.1:%1/rss").arg(closed), {}).outcome,
        Outcome::Unreachable);

    HttpAnswer stalling = answer(200, "<rss version=\"2.0\"><channel><title>slow</title></channel></rss>");
    // With stallAfter set, the answer never completes. The fourth argument, 1500 ms, must end the
    // fetch as TimedOut, and at least 1400 ms elapsed shows it waited for the timeout instead of
    // giving up early.
    stalling.stallAfter = 10;
    m_server.route("/stall", stalling);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(FeedCheck::fetchFeed(m_server.url("/stall"), {}, {}, 1500).outcome, Outcome::TimedOut);
    EXPECT_GE(timer.elapsed(), 1400);
}

TEST_F(FeedCheckTest, GoesThroughTheProxyOfTheClientsConnectionSettings)
{
    ProxyProcess proxy;
    const QString problem = proxy.startTinyproxy(QStringLiteral("feeduser"), QStringLiteral("feedpass"));
    if (!problem.isEmpty()) {
        GTEST_SKIP() << problem.toStdString();
    }
    QTemporaryDir home;
    // Both the settings file below and AddInSettings::proxy() use this temporary home through
    // QELU_HOME.
    qelutest::ScopedEnv homeVariable("QELU_HOME", QFile::encodeName(home.path()));
    qelutest::ScopedEnv noKeyring("QELU_NO_KEYRING", QByteArray("1"));
    FileFieldSecretStore fileFields;
    ProxySettingsFile file(home.path(), fileFields);
    // Host, port, a flag, user and password, saved first with the wrong password.
    ProxySettingsFile::Entry entry { QStringLiteral("127.0.0.1"), QString::number(proxy.port()), true,
        QStringLiteral("feeduser"), QStringLiteral("wrong") };
    ASSERT_TRUE(file.saveProxy(ConnectionSettings::HttpProxy, entry));
    m_server.route("/feed", answer(200, "<rss version=\"2.0\"><channel><title>代理</title></channel></rss>"));

    // With the wrong password the result is not Feed and the server saw no hit, so the request
    // went to the proxy rather than straight to the server.
    EXPECT_NE(
        FeedCheck::fetchFeed(m_server.url("/feed"), addin::AddInSettings::proxy()).outcome, Outcome::Feed);
    EXPECT_EQ(m_server.hits("/feed"), 0);

    // With the right password the same fetch reaches the server once and reads the title.
    entry.password = QStringLiteral("feedpass");
    ASSERT_TRUE(file.saveProxy(ConnectionSettings::HttpProxy, entry));
    const FeedCheck::Result result
        = FeedCheck::fetchFeed(m_server.url("/feed"), addin::AddInSettings::proxy());
    EXPECT_EQ(result.outcome, Outcome::Feed) << result.detail.toStdString();
    EXPECT_EQ(result.title, QStringLiteral("代理"));
    EXPECT_EQ(m_server.hits("/feed"), 1);
}

} // namespace
