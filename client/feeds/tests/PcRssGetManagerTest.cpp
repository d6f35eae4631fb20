#include "feeds/PcRssGetManager.h"
#include "feeds/ItemFile.h"

#include "LoopbackHttpServer.h"
#include "TestFeeds.h"

#include "WaitFor.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using feeds::ChannelNode;
using feeds::ChannelSnapshot;
using feeds::FetchSlots;
using feeds::GetItemThread;
using feeds::ItemFile;
using feeds::PcRssGetManager;
using namespace feeds::testing;

namespace {

// Holds every request until opened, and records how many were held at once.
class Gate {
public:
    HttpAnswer pass(const QByteArray& body)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_most = std::max(m_most, m_waiting);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        --m_waiting;
        return answer(200, body);
    }

    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    bool waitForWaiting(int count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(timeoutMs), [&] { return m_waiting >= count; });
    }

    int most() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_most;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    int m_most = 0;
    bool m_open = false;
};

class PcRssGetManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_manager.setSettings({ m_dir.path() + QLatin1Char('/'), {}, 20000 });
        m_manager.setFinished(
            [this](const GetItemThread::Request& request, const GetItemThread::Outcome& outcome) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_fetched.push_back(request.channelId);
                EXPECT_TRUE(outcome.stored) << outcome.error.toStdString();
            });
    }

    // A tree of one group followed by channels first..first+count-1, each with its feed.
    ChannelSnapshot tree(int first, int count)
    {
        ChannelSnapshot nodes { { 0, {}, 1, false } };
        for (int id = first; id < first + count; ++id) {
            const QByteArray path = "/feed/" + QByteArray::number(id);
            m_server.route(path, [this, id](const HttpRequest&) { return answerFor(id); });
            nodes.append({ 1, m_server.url(path), id, false });
        }
        return nodes;
    }

    HttpAnswer answerFor(int id)
    {
        const QByteArray body = rss(numberedItems(id % 7 + 1, id % 7 + 1));
        return m_gated ? m_gate.pass(body) : answer(200, body);
    }

    void TearDown() override { m_gate.open(); }

    std::vector<qint32> fetched() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fetched;
    }

    Gate m_gate; // outlives the server threads that wait in it
    std::atomic<bool> m_gated { false };
    LoopbackHttpServer m_server;
    QTemporaryDir m_dir;
    mutable std::mutex m_mutex;
    std::vector<qint32> m_fetched;
    PcRssGetManager m_manager; // last: stopped before the server and the folder go
};

TEST_F(PcRssGetManagerTest, TwentyFiveChannelsRunTenAtATimeAndEachOnce)
{
    Gate& gate = m_gate;
    m_gated = true;
    m_manager.resume(tree(100, 25));
    ASSERT_TRUE(gate.waitForWaiting(10, 10000));
    // The scheduler now waits for a slot; no eleventh request arrives.
    EXPECT_FALSE(gate.waitForWaiting(11, 300));
    EXPECT_EQ(m_manager.fetchSlots().available(), 0);
    gate.open();
    ASSERT_TRUE(m_manager.waitIdle(20000));
    EXPECT_EQ(gate.most(), 10);
    std::vector<qint32> ids = fetched();
    ASSERT_EQ(ids.size(), 25u);
    EXPECT_EQ(std::set<qint32>(ids.begin(), ids.end()).size(), 25u);
    for (int id = 100; id < 125; ++id) {
        EXPECT_EQ(m_server.hits("/feed/" + QByteArray::number(id)), 1);
        EXPECT_TRUE(QFile::exists(ItemFile::pathFor(m_dir.path() + QLatin1Char('/'), id)));
    }
    EXPECT_EQ(m_manager.fetchSlots().available(), FetchSlots::kSlots);
}

TEST_F(PcRssGetManagerTest, OnlyAGrownTreeIsScannedAgain)
{
    const ChannelSnapshot first = tree(1, 3);
    m_manager.resume(first);
    ASSERT_TRUE(m_manager.waitIdle(10000));
    EXPECT_EQ(fetched().size(), 3u);
    EXPECT_EQ(m_manager.seenCount(), 4);

    // Same size: nothing happens, even though the snapshot says nothing was fetched.
    m_manager.resume(first);
    ASSERT_TRUE(m_manager.waitIdle(10000));
    EXPECT_EQ(fetched().size(), 3u);

    // One more channel: only the channels not yet fetched are fetched.
    ChannelSnapshot grown = first;
    for (ChannelNode& node : grown) {
        node.fetched = node.kind == 1;
    }
    grown.append(tree(4, 1).last());
    m_manager.resume(grown);
    ASSERT_TRUE(m_manager.waitIdle(10000));
    EXPECT_EQ(fetched().size(), 4u);
    EXPECT_EQ(m_server.hits("/feed/4"), 1);
    EXPECT_EQ(m_server.hits("/feed/1"), 1);
}

TEST_F(PcRssGetManagerTest, ClaimDecidesOnTheUiSide)
{
    std::set<qint32> flags; // the tree's Fetched flags, as the UI thread keeps them
    std::mutex flagsLock;
    m_manager.setClaim([&](int, qint32 id) {
        std::lock_guard<std::mutex> lock(flagsLock);
        return flags.insert(id).second;
    });
    flags.insert(2); // already fetched since the snapshot was taken
    m_manager.resume(tree(1, 3));
    ASSERT_TRUE(m_manager.waitIdle(10000));
    EXPECT_EQ(m_server.hits("/feed/1"), 1);
    EXPECT_EQ(m_server.hits("/feed/2"), 0);
    EXPECT_EQ(m_server.hits("/feed/3"), 1);
}

TEST_F(PcRssGetManagerTest, ClaimRunsOnTheUiThread)
{
    QObject window; // stands for the channel window, which owns the tree
    const std::thread::id uiThread = std::this_thread::get_id();
    std::set<qint32> flags;
    std::atomic<int> elsewhere { 0 };
    m_manager.setClaim(&window, [&](int, qint32 id) {
        elsewhere += std::this_thread::get_id() != uiThread;
        return flags.insert(id).second;
    });
    flags.insert(2);
    m_manager.resume(tree(1, 3));
    // The claims wait for this thread's event loop.
    ASSERT_TRUE(
        qelutest::waitFor([&] { return m_manager.seenCount() == 4 && m_manager.waitIdle(0); }, 20000));
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(flags, (std::set<qint32> { 1, 2, 3 }));
    EXPECT_EQ(m_server.hits("/feed/1"), 1);
    EXPECT_EQ(m_server.hits("/feed/2"), 0);
    EXPECT_EQ(m_server.hits("/feed/3"), 1);
}

// The UI thread destroys the manager, or signs out, while the scheduler waits for a claim
// posted to that very thread: the wait is given up and the claim never runs.
struct ClaimWaitRow {
    const char* name;
    bool destroy; // else sign-out
};

class PcRssGetManagerClaimWaitTest : public PcRssGetManagerTest,
                                     public testing::WithParamInterface<ClaimWaitRow> { };

TEST_P(PcRssGetManagerClaimWaitTest, UiThreadEndsAWaitingClaim)
{
    QObject window;
    std::atomic<int> claims { 0 };
    auto manager = std::make_unique<PcRssGetManager>();
    manager->setSettings({ m_dir.path() + QLatin1Char('/'), {}, 20000 });
    manager->setClaim(&window, [&](int, qint32) {
        ++claims;
        return true;
    });
    manager->resume(tree(1, 3));
    // No events are processed here, so the first claim stays posted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!manager->waitingForClaim() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(manager->waitingForClaim());
    const auto started = std::chrono::steady_clock::now();
    if (GetParam().destroy) {
        manager.reset();
    } else {
        manager->resetSeenCount();
        ASSERT_TRUE(manager->waitIdle(20000));
        EXPECT_FALSE(manager->waitingForClaim());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // The posted claim, delivered now, is not run.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(claims, 0);
    EXPECT_EQ(m_server.hits("/feed/1"), 0);
}

INSTANTIATE_TEST_SUITE_P(PcRssGetManagerTest, PcRssGetManagerClaimWaitTest,
    testing::Values(
        ClaimWaitRow { "DestroyedOnTheUiThread", true }, ClaimWaitRow { "SignOutOnTheUiThread", false }),
    [](const testing::TestParamInfo<ClaimWaitRow>& info) { return std::string(info.param.name); });

TEST_F(PcRssGetManagerTest, ClaimForAWindowThatIsGoneClaimsNothing)
{
    auto window = std::make_unique<QObject>();
    m_manager.setClaim(window.get(), [](int, qint32) { return true; });
    window.reset();
    m_manager.resume(tree(1, 2));
    ASSERT_TRUE(m_manager.waitIdle(20000));
    EXPECT_EQ(m_server.hits("/feed/1"), 0);
    EXPECT_EQ(m_server.hits("/feed/2"), 0);
}

TEST_F(PcRssGetManagerTest, SignOutResetLetsTheSameListBeFetchedAgain)
{
    const ChannelSnapshot channels = tree(1, 2);
    m_manager.resume(channels);
    ASSERT_TRUE(m_manager.waitIdle(10000));
    // Sign-out empties the tree; the next sign-in loads the same list.
    m_manager.resetSeenCount();
    m_manager.resume({});
    m_manager.resume(channels);
    ASSERT_TRUE(m_manager.waitIdle(10000));
    EXPECT_EQ(m_server.hits("/feed/1"), 2);
    EXPECT_EQ(m_server.hits("/feed/2"), 2);
}

TEST_F(PcRssGetManagerTest, AddedChannelTakesNoSlotAndIsFetchedAgainByTheScheduler)
{
    const ChannelSnapshot channels = tree(9, 1);
    m_manager.fetchAddedChannel(channels.last().url, 9);
    ASSERT_TRUE(m_manager.waitIdle(10000));
    EXPECT_EQ(m_manager.fetchSlots().available(), FetchSlots::kSlots);
    EXPECT_EQ(m_server.hits("/feed/9"), 1);
    // Its Fetched flag stayed false, so the scheduler's scan fetches it once more.
    m_manager.resume(channels);
    ASSERT_TRUE(m_manager.waitIdle(10000));
    EXPECT_EQ(m_server.hits("/feed/9"), 2);
}

TEST_F(PcRssGetManagerTest, StopsWhileWaitingForSlots)
{
    Gate& gate = m_gate;
    m_gated = true;
    auto manager = std::make_unique<PcRssGetManager>();
    manager->setSettings({ m_dir.path() + QLatin1Char('/'), {}, 20000 });
    manager->resume(tree(200, 15));
    ASSERT_TRUE(gate.waitForWaiting(10, 10000));
    // The workers are stuck in their downloads and the scheduler on a slot; stopping ends
    // both without waiting for the server.
    const auto started = std::chrono::steady_clock::now();
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// How the next account's list reaches the scheduler while the previous account's scan
// still runs (10 fetches under way, 5 channels waiting for a slot).
enum class HandOver {
    ResetThenListWithFolder, // sign-out, then the next account's list with its folder
    ListWithFolderAlone, // the next account's list with its folder, no reset
    ResetThenSettingsAlone, // sign-out, then only the folder setting changes
};

struct AccountSwitchCase {
    const char* name;
    HandOver handOver;
};

class PcRssGetManagerAccountSwitchTest : public PcRssGetManagerTest,
                                         public testing::WithParamInterface<AccountSwitchCase> { };

TEST_P(PcRssGetManagerAccountSwitchTest, PreviousAccountsChannelsNeverReachTheNextFolder)
{
    const QString firstFolder = m_dir.path() + QLatin1Char('/');
    QTemporaryDir nextDir;
    const QString nextFolder = nextDir.path() + QLatin1Char('/');
    m_manager.setFinished({}); // stopped fetches store nothing, and that is right here
    Gate& gate = m_gate;
    m_gated = true;
    m_manager.resume(tree(400, 15), firstFolder);
    ASSERT_TRUE(gate.waitForWaiting(10, 10000));

    const ChannelSnapshot next = tree(500, 3);
    switch (GetParam().handOver) {
    case HandOver::ResetThenListWithFolder:
        m_manager.resetSeenCount();
        m_manager.resume(next, nextFolder);
        break;
    case HandOver::ListWithFolderAlone:
        m_manager.resume(next, nextFolder);
        break;
    case HandOver::ResetThenSettingsAlone:
        m_manager.resetSeenCount();
        m_manager.setSettings({ nextFolder, {}, 20000 });
        break;
    }
    gate.open();
    ASSERT_TRUE(m_manager.waitIdle(20000));

    for (int id = 400; id < 415; ++id) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(QFile::exists(ItemFile::pathFor(nextFolder, id)));
        // The ten under way were asked for once; the five that waited for a slot never.
        EXPECT_EQ(m_server.hits("/feed/" + QByteArray::number(id)), id < 410 ? 1 : 0);
    }
    const bool nextListHandedOver = GetParam().handOver != HandOver::ResetThenSettingsAlone;
    for (int id = 500; id < 503; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(QFile::exists(ItemFile::pathFor(nextFolder, id)), nextListHandedOver);
        EXPECT_FALSE(QFile::exists(ItemFile::pathFor(firstFolder, id)));
    }
    EXPECT_EQ(m_manager.fetchSlots().available(), FetchSlots::kSlots);
}

INSTANTIATE_TEST_SUITE_P(HandOvers, PcRssGetManagerAccountSwitchTest,
    testing::Values(AccountSwitchCase { "ResetThenListWithFolder", HandOver::ResetThenListWithFolder },
        AccountSwitchCase { "ListWithFolderAlone", HandOver::ListWithFolderAlone },
        AccountSwitchCase { "ResetThenSettingsAlone", HandOver::ResetThenSettingsAlone }),
    [](const testing::TestParamInfo<AccountSwitchCase>& info) { return std::string(info.param.name); });

TEST(FetchSlotsTest, ReleaseBeyondTheMaximumHasNoEffect)
{
    FetchSlots pool(2);
    pool.release();
    EXPECT_EQ(pool.available(), 2);
    EXPECT_TRUE(pool.acquire());
    EXPECT_TRUE(pool.acquire());
    EXPECT_EQ(pool.available(), 0);
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    EXPECT_FALSE(pool.acquire(stop.get_token()));
    stopper.join();
    pool.release();
    EXPECT_EQ(pool.available(), 1);
}

} // namespace
