// Refetches are conditional: a channel's ETag and Last-Modified travel with its next fetch,
// a 304 changes neither the item file nor the caption, and the scheduler keeps the
// validators per channel across its refreshes.

#include "feeds/ChannelTreeModel.h"
#include "feeds/FeedScheduler.h"
#include "feeds/GetItemThread.h"
#include "feeds/ItemFile.h"

#include "LoopbackHttpServer.h"
#include "TestFeeds.h"
#include "WaitFor.h"

#include "ScopedEnv.h"
#include "common/UserFolders.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace feeds {
namespace {

using namespace feeds::testing;

// A feed that answers 304 to a request naming its current version, by ETag or by date.
class VersionedFeed {
public:
    // The route handler and the test's own calls share every field below, so each access is made
    // under m_mutex.
    explicit VersionedFeed(LoopbackHttpServer& server)
    {
        server.route("/feed.xml", [this](const HttpRequest& request) {
            std::lock_guard<std::mutex> guard(m_mutex);
            // The version names both validators. Version 1 gives the ETag "v1" in quotes and a
            // date at hour 01; version 2 gives "v2" and hour 02. A request matching either current
            // value gets a 304.
            const QByteArray etag = "\"v" + QByteArray::number(m_version) + "\"";
            const QByteArray date = "Sun, 13 Dec 2026 0" + QByteArray::number(m_version) + ":00:00 GMT";
            // Every request's headers are recorded, conditional ones included, for the tests to
            // inspect.
            m_seen.append(request.headers);
            if (request.headers.value("if-none-match") == etag
                || request.headers.value("if-modified-since") == date) {
                // The 304 has an empty body but still repeats the current ETag.
                HttpAnswer unchanged = answer(304, {});
                unchanged.headers.append({ "ETag", etag });
                return unchanged;
            }
            // The body depends on the version, so each publish serves different items.
            HttpAnswer full = answer(200, rss(numberedItems(m_version * 10, 5)));
            if (m_sendEtag) {
                full.headers.append({ "ETag", etag });
            }
            // Last-Modified is always sent, even after withoutEtag.
            full.headers.append({ "Last-Modified", date });
            return full;
        });
    }
    void publish()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_version;
    }
    void withoutEtag() { m_sendEtag = false; }
    // Returns a copy taken under the lock, so the caller can read it while requests keep arriving.
    QList<QHash<QByteArray, QByteArray>> seen() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_seen;
    }

private:
    mutable std::mutex m_mutex;
    int m_version = 1;
    bool m_sendEtag = true;
    QList<QHash<QByteArray, QByteArray>> m_seen;
};

class ConditionalFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(m_dir.isValid());
    }

    // Each call runs a new worker for channel 7 synchronously through Execute, storing into the
    // temporary folder. By default no validators are sent.
    GetItemThread::Outcome fetch(const GetItemThread::Validators& validators = {})
    {
        GetItemThread worker({ m_server.url("/feed.xml"), 7 }, m_dir.path() + QLatin1Char('/'), {});
        worker.setValidators(validators);
        return worker.Execute();
    }

    // Returns empty bytes when the item file is missing or cannot be opened.
    QByteArray itemFileBytes() const
    {
        QFile file(ItemFile::pathFor(m_dir.path() + QLatin1Char('/'), 7));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    LoopbackHttpServer m_server;
    // m_feed is declared after m_server, so the server exists when the route is registered.
    VersionedFeed m_feed { m_server };
    QTemporaryDir m_dir;
};

TEST_F(ConditionalFetchTest, AnUnchangedFeedIsNotDownloadedAgain)
{
    const GetItemThread::Outcome first = fetch();
    // The first fetch sends no validators, gets a full 200, and returns the ETag and date to use
    // next time.
    ASSERT_TRUE(first.stored) << first.error.toStdString();
    EXPECT_EQ(first.validators.etag, QByteArray("\"v1\""));
    EXPECT_FALSE(first.validators.lastModified.isEmpty());
    const QByteArray stored = itemFileBytes();

    // Sending those validators back yields notModified with no error, and the item file stays byte
    // for byte the same.
    const GetItemThread::Outcome again = fetch(first.validators);
    EXPECT_TRUE(again.notModified);
    EXPECT_FALSE(again.stored);
    EXPECT_TRUE(again.error.isEmpty());
    EXPECT_EQ(itemFileBytes(), stored);
    EXPECT_EQ(m_feed.seen().last().value("if-none-match"), QByteArray("\"v1\""));

    // A new version is downloaded and merged.
    m_feed.publish();
    // After publish the old validators no longer match, so the full body returns, new items are
    // merged and the ETag moves to v2.
    const GetItemThread::Outcome newer = fetch(first.validators);
    ASSERT_TRUE(newer.stored);
    EXPECT_GT(newer.newCount, 0);
    EXPECT_EQ(newer.validators.etag, QByteArray("\"v2\""));
}

TEST_F(ConditionalFetchTest, LastModifiedAloneIsEnoughAndAMissingFileAsksForEverything)
{
    m_feed.withoutEtag();
    const GetItemThread::Outcome first = fetch();
    ASSERT_TRUE(first.stored);
    EXPECT_TRUE(first.validators.etag.isEmpty());
    // Without an ETag, the Last-Modified date alone is enough to get a 304.
    EXPECT_TRUE(fetch(first.validators).notModified);

    // The file went (the channel was deleted and its id came back): no validators sent.
    ASSERT_TRUE(QFile::remove(ItemFile::pathFor(m_dir.path() + QLatin1Char('/'), 7)));
    // With the item file gone, the worker sends no If-Modified-Since, so it gets the full body and
    // stores it again.
    const GetItemThread::Outcome refetched = fetch(first.validators);
    EXPECT_TRUE(refetched.stored);
    EXPECT_FALSE(m_feed.seen().last().contains("if-modified-since"));

    // A validator that would add a header line is not sent.
    fetch({ "\"x\"\r\nX-Injected: 1", {} });
    EXPECT_FALSE(m_feed.seen().last().contains("x-injected"));
    EXPECT_FALSE(m_feed.seen().last().contains("if-none-match"));
}

TEST_F(ConditionalFetchTest, TheSchedulerRefetchesConditionallyAndAResetForgets)
{
    // Points the user folders at the temporary folder for this test only, and they are set up
    // before the scheduler is built.
    qelutest::ScopedEnv home("QELU_HOME", QFile::encodeName(m_dir.path()));
    ASSERT_TRUE(UserFolders::setUp(QStringLiteral("reader")));
    ChannelTreeModel model;
    model.AddChannel(7, QStringLiteral("频道"), 0, m_server.url("/feed.xml"));
    FeedScheduler scheduler(model);
    scheduler.setSignedIn(true);
    scheduler.resume();
    // Waits up to 20 seconds for the first full fetch, whose five items make the total 5.
    ASSERT_TRUE(qelutest::waitFor(
        [&] { return model.indexOfChannel(7).data(ChannelTreeModel::TotalRole).toInt() == 5; }, 20000));
    // The scheduler keeps, per channel, the validators of its last stored fetch.
    EXPECT_EQ(scheduler.validatorsOf(7).etag, QByteArray("\"v1\""));

    scheduler.refreshAll();
    // The second refresh is answered with a 304: notModifiedCount reaches 1, the caption still
    // reads 5/5, and the server has seen two requests.
    ASSERT_TRUE(qelutest::waitFor([&] { return scheduler.notModifiedCount() == 1; }, 20000));
    EXPECT_EQ(model.caption(model.indexOfChannel(7)), QStringLiteral("频道  (5/5)"));
    EXPECT_EQ(m_server.hits("/feed.xml"), 2);

    m_feed.publish();
    scheduler.refreshAll();
    // After publish the merged total reaches 10: the five earlier items plus five new ones.
    ASSERT_TRUE(qelutest::waitFor(
        [&] { return model.indexOfChannel(7).data(ChannelTreeModel::TotalRole).toInt() == 10; }, 20000));
    EXPECT_EQ(scheduler.validatorsOf(7).etag, QByteArray("\"v2\""));

    // Signed out: nothing refreshes, and nothing of this user's validators is kept.
    scheduler.setSignedIn(false);
    EXPECT_FALSE(scheduler.refreshActive());
    EXPECT_TRUE(scheduler.validatorsOf(7).isEmpty());
    scheduler.refreshAll(); // does nothing signed out
    EXPECT_EQ(scheduler.manager().runningWorkers(), 0);
    // The three hits are the first fetch, the 304 and the refetch after publish; the refresh while
    // signed out adds none.
    EXPECT_EQ(m_server.hits("/feed.xml"), 3);
}

} // namespace
} // namespace feeds
