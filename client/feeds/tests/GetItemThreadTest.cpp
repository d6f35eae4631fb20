#include "feeds/GetItemThread.h"
#include "feeds/ItemFile.h"

#include "LoopbackHttpServer.h"
#include "TestFeeds.h"

#include "../../net/tests/ProxyProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <thread>

using feeds::GetItemThread;
using feeds::ItemFile;
using feeds::RecItems;
using namespace feeds::testing;

namespace {

struct Caption {
    qint32 id = 0;
    int newCount = -1;
    int total = -1;
};

class GetItemThreadTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }

    GetItemThread::Outcome fetch(
        const QByteArray& path, const ConnectionSettings& settings = {}, int readTimeoutMs = 20000)
    {
        return fetchUrl(m_server.url(path), settings, readTimeoutMs);
    }

    GetItemThread::Outcome fetchUrl(
        const QString& url, const ConnectionSettings& settings = {}, int readTimeoutMs = 20000)
    {
        GetItemThread worker({ url, m_id }, m_dir.path() + QLatin1Char('/'), settings);
        worker.setReadTimeoutMs(readTimeoutMs);
        worker.setCaptions([this](qint32 id, int newCount, int total) {
            m_captions.append({ id, newCount, total });
        });
        return worker.Execute();
    }

    QString itemFile() const { return ItemFile::pathFor(m_dir.path() + QLatin1Char('/'), m_id); }

    RecItems stored() const
    {
        RecItems records;
        EXPECT_EQ(ItemFile::read(itemFile(), &records), ItemFile::Status::Ok);
        return records;
    }

    void expectNothingWritten(const GetItemThread::Outcome& outcome)
    {
        EXPECT_FALSE(outcome.stored);
        EXPECT_FALSE(outcome.error.isEmpty());
        EXPECT_FALSE(QFile::exists(itemFile()));
        EXPECT_TRUE(m_captions.isEmpty());
    }

    LoopbackHttpServer m_server;
    QTemporaryDir m_dir;
    qint32 m_id = 31;
    QList<Caption> m_captions;
};

TEST_F(GetItemThreadTest, StoresTheFeedAndReportsTheCaptionCounts)
{
    m_server.route("/feed", answer(200, rss(numberedItems(5, 5))));
    const GetItemThread::Outcome outcome = fetch("/feed");
    ASSERT_TRUE(outcome.stored) << outcome.error.toStdString();
    EXPECT_EQ(stored().size(), 5);
    ASSERT_EQ(m_captions.size(), 1);
    EXPECT_EQ(m_captions[0].id, 31);
    EXPECT_EQ(m_captions[0].newCount, 5);
    EXPECT_EQ(m_captions[0].total, 5);

    m_server.route("/feed", answer(200, rss(numberedItems(7, 7))));
    ASSERT_TRUE(fetch("/feed").stored);
    ASSERT_EQ(m_captions.size(), 2);
    EXPECT_EQ(m_captions[1].newCount, 2);
    EXPECT_EQ(m_captions[1].total, 7);
}

TEST_F(GetItemThreadTest, SendsUserAgentQelu)
{
    m_server.route("/feed", answer(200, rss({})));
    ASSERT_TRUE(fetch("/feed").stored);
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests()[0].headers.value("user-agent"), "Qelu");
    EXPECT_EQ(m_server.requests()[0].method, "GET");
}

TEST_F(GetItemThreadTest, FollowsRedirects)
{
    m_server.route("/old", redirect(301, "/moved"));
    m_server.route("/moved", redirect(302, m_server.url("/feed").toUtf8()));
    m_server.route("/feed", answer(200, rss(numberedItems(3, 3))));
    const GetItemThread::Outcome outcome = fetch("/old");
    ASSERT_TRUE(outcome.stored) << outcome.error.toStdString();
    EXPECT_EQ(stored().size(), 3);
    EXPECT_EQ(m_server.hits("/feed"), 1);
}

TEST_F(GetItemThreadTest, RedirectToALocalFileIsRefused)
{
    QFile secret(m_dir.filePath(QStringLiteral("secret.xml")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(rss(numberedItems(1, 1)));
    secret.close();
    m_server.route("/old", redirect(302, "file://" + secret.fileName().toUtf8()));
    expectNothingWritten(fetch("/old"));
    expectNothingWritten(fetchUrl(QStringLiteral("file://") + secret.fileName()));
}

TEST_F(GetItemThreadTest, EndlessRedirectsFail)
{
    m_server.route("/loop", redirect(302, "/loop"));
    expectNothingWritten(fetch("/loop"));
}

struct StatusRow {
    const char* name;
    int status;
};

class GetItemThreadStatusTest : public GetItemThreadTest, public testing::WithParamInterface<StatusRow> { };

TEST_P(GetItemThreadStatusTest, ErrorStatusWritesNothing)
{
    // Even a feed in the body of an error answer is not taken.
    m_server.route("/feed", answer(GetParam().status, rss(numberedItems(2, 2))));
    const GetItemThread::Outcome outcome = fetch("/feed");
    expectNothingWritten(outcome);
    EXPECT_TRUE(outcome.error.contains(QString::number(GetParam().status))) << outcome.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(GetItemThreadTest, GetItemThreadStatusTest,
    testing::Values(StatusRow { "NotFound", 404 }, StatusRow { "ServerError", 500 }),
    [](const testing::TestParamInfo<StatusRow>& info) { return std::string(info.param.name); });

TEST_F(GetItemThreadTest, BodyThatIsNotXmlWritesNothing)
{
    m_server.route("/page", answer(200, "<html><body><p>Hello</body>", "text/html"));
    expectNothingWritten(fetch("/page"));
}

TEST_F(GetItemThreadTest, FailedFetchLeavesTheStoredFileAlone)
{
    m_server.route("/feed", answer(200, rss(numberedItems(4, 4))));
    ASSERT_TRUE(fetch("/feed").stored);
    QFile file(itemFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    m_server.route("/feed", answer(500, "oops"));
    EXPECT_FALSE(fetch("/feed").stored);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(m_captions.size(), 1);
}

TEST_F(GetItemThreadTest, StallingServerHitsTheReadTimeOut)
{
    const QByteArray body = rss(numberedItems(50, 50));
    HttpAnswer answered = answer(200, body);
    answered.stallAfter = body.size() / 2;
    m_server.route("/slow", answered);
    QElapsedTimer timer;
    timer.start();
    const GetItemThread::Outcome outcome = fetch("/slow", {}, 1000);
    expectNothingWritten(outcome);
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_LT(timer.elapsed(), 10000);
}

// Heap in use by the whole process, mapped blocks included.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST_F(GetItemThreadTest, StalledDownloadHoldsOnlyWhatArrived)
{
    // The server announces 48 MB, sends a few bytes and goes silent until the read time-out.
    HttpAnswer answered = answer(200, QByteArray(48 * 1024 * 1024, 'x'));
    answered.stallAfter = 1000;
    m_server.route("/stalled", answered);
    const size_t before = heapInUse();
    std::atomic<bool> done { false };
    GetItemThread::Outcome outcome;
    std::thread worker([&] {
        outcome = fetch("/stalled", {}, 1500);
        done = true;
    });
    size_t most = before;
    while (!done) {
        most = std::max(most, heapInUse());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    expectNothingWritten(outcome);
    EXPECT_EQ(m_server.hits("/stalled"), 1);
    EXPECT_LT(most - before, size_t(8 * 1024 * 1024));
}

TEST_F(GetItemThreadTest, RefusedConnectionFails)
{
    QString url;
    {
        LoopbackHttpServer gone;
        ASSERT_TRUE(gone.start());
        url = gone.url("/feed");
    }
    expectNothingWritten(fetchUrl(url));
}

TEST_F(GetItemThreadTest, GzipAnswerIsDecoded)
{
    HttpAnswer answered = answer(200, rss(numberedItems(20, 20)));
    answered.gzip = true;
    m_server.route("/gz", answered);
    const GetItemThread::Outcome outcome = fetch("/gz");
    ASSERT_TRUE(outcome.stored) << outcome.error.toStdString();
    EXPECT_EQ(stored().size(), 20);
    EXPECT_TRUE(m_server.requests()[0].headers.value("accept-encoding").contains("gzip"));
}

TEST_F(GetItemThreadTest, FiftyMegabyteBodyKeeps300Items)
{
    // About 2,000 items of 25 KB each.
    QList<FeedItem> items = numberedItems(2000, 2000);
    const QByteArray filler(25 * 1024, 'x');
    for (FeedItem& item : items) {
        item.description = filler;
    }
    const QByteArray body = rss(items);
    ASSERT_GT(body.size(), 50 * 1000 * 1000);
    m_server.route("/big", answer(200, body));
    const GetItemThread::Outcome outcome = fetch("/big");
    ASSERT_TRUE(outcome.stored) << outcome.error.toStdString();
    EXPECT_EQ(outcome.newCount, 300);
    EXPECT_EQ(stored().size(), 300);
}

TEST_F(GetItemThreadTest, ThroughTinyproxyWithCredentials)
{
    ProxyProcess proxy;
    const QString problem = proxy.startTinyproxy(QStringLiteral("feeduser"), QStringLiteral("feedpass"));
    if (!problem.isEmpty()) {
        GTEST_SKIP() << problem.toStdString();
    }
    m_server.route("/feed", answer(200, rss(numberedItems(6, 6))));
    ConnectionSettings settings;
    settings.proxyType = ConnectionSettings::HttpProxy;
    settings.proxyHost = QStringLiteral("127.0.0.1");
    settings.proxyPort = proxy.port();
    settings.proxyNeedsAuth = true;
    settings.proxyUserName = QStringLiteral("feeduser");
    settings.proxyPassword = QStringLiteral("wrong");
    expectNothingWritten(fetch("/feed", settings));
    EXPECT_EQ(m_server.hits("/feed"), 0);

    settings.proxyPassword = QStringLiteral("feedpass");
    const GetItemThread::Outcome outcome = fetch("/feed", settings);
    ASSERT_TRUE(outcome.stored) << outcome.error.toStdString();
    EXPECT_EQ(stored().size(), 6);
    EXPECT_EQ(m_server.hits("/feed"), 1);

    // Type 3, the system's HTTP proxy, is used the same way.
    m_server.route("/feed", answer(200, rss(numberedItems(8, 8))));
    settings.proxyType = ConnectionSettings::BrowserHttpProxy;
    ASSERT_TRUE(fetch("/feed", settings).stored);
    EXPECT_EQ(stored().size(), 8);
}

TEST_F(GetItemThreadTest, ThroughDanteWithCredentials)
{
    const QString user = QStringLiteral("qelufeed");
    const QString password = QStringLiteral("feed-secret-1");
    QString problem = ProxyProcess::ensureSystemUser(user, password);
    ProxyProcess proxy;
    if (problem.isEmpty()) {
        problem = proxy.startDante(true);
    }
    if (!problem.isEmpty()) {
        GTEST_SKIP() << problem.toStdString();
    }
    m_server.route("/feed", answer(200, rss(numberedItems(4, 4))));
    ConnectionSettings settings;
    settings.proxyType = ConnectionSettings::Socks5Proxy;
    settings.proxyHost = QStringLiteral("127.0.0.1");
    settings.proxyPort = proxy.port();
    settings.proxyNeedsAuth = true;
    settings.proxyUserName = user;
    settings.proxyPassword = QStringLiteral("not-it");
    expectNothingWritten(fetch("/feed", settings));

    settings.proxyPassword = password;
    const GetItemThread::Outcome outcome = fetch("/feed", settings);
    ASSERT_TRUE(outcome.stored) << outcome.error.toStdString();
    EXPECT_EQ(stored().size(), 4);
}

TEST_F(GetItemThreadTest, ThroughDanteWithoutCredentials)
{
    ProxyProcess proxy;
    const QString problem = proxy.startDante(false);
    if (!problem.isEmpty()) {
        GTEST_SKIP() << problem.toStdString();
    }
    m_server.route("/feed", answer(200, rss(numberedItems(2, 2))));
    ConnectionSettings settings;
    settings.proxyType = ConnectionSettings::Socks5Proxy;
    settings.proxyHost = QStringLiteral("127.0.0.1");
    settings.proxyPort = proxy.port();
    const GetItemThread::Outcome outcome = fetch("/feed", settings);
    ASSERT_TRUE(outcome.stored) << outcome.error.toStdString();
    EXPECT_EQ(m_server.hits("/feed"), 1);
}

TEST_F(GetItemThreadTest, DirectConnectionIgnoresTheEnvironmentProxy)
{
    qputenv("http_proxy", "http://127.0.0.1:9");
    m_server.route("/feed", answer(200, rss(numberedItems(1, 1))));
    const GetItemThread::Outcome outcome = fetch("/feed");
    qunsetenv("http_proxy");
    EXPECT_TRUE(outcome.stored) << outcome.error.toStdString();
}

} // namespace
