// The browsing-history search end to end without windows: history files of Firefox and
// Chromium profiles in a temporary home folder, the pages served by a loopback HTTP server,
// the scan and its page checkers, history.ini, pause, continue, search again, the privacy
// question and rule, and the adding of the checked feeds.

#include "feeds/HistorySearch.h"
#include "HistoryFiles.h"
#include "LoopbackHttpServer.h"
#include "ScopedEnv.h"
#include "WaitFor.h"
#include "common/IMConvert.h"
#include "common/ScriptedPrompter.h"
#include "feeds/BrowserHistory.h"
#include "feeds/ChannelTreeSync.h"
#include "feeds/FeedDiscovery.h"
#include "feeds/PagePolicy.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <optional>

namespace feeds {
namespace {

using testing::answer;
using testing::ChromiumHistory;
using testing::FirefoxHistory;
using testing::HttpAnswer;
using testing::LoopbackHttpServer;

class SentChannels : public FeedRequests {
public:
    void addGroup(const QString&) override { }
    void modifyGroup(qint32, const QString&) override { }
    void deleteGroup(qint32) override { }
    void addChannels(const QList<NewChannel>& channels) override { sent += channels; }
    void modifyChannel(qint32, const QString&, const QString&, qint32) override { }
    void deleteChannel(qint32) override { }
    QList<NewChannel> sent;
};

QByteArray page(const QByteArray& head)
{
    return "<!DOCTYPE html>\n<html><head><title>page</title>" + head + "</head><body>text</body></html>";
}

QByteArray rss(const QByteArray& title, const QByteArray& encoding = "utf-8")
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<rss version=\"2.0\"><channel><title>"
        + title + "</title><link>http://example.com/</link><item><title>one</title></item></channel></rss>";
}

// 中國 in BIG5, read as 中国.
const QByteArray Big5China = "\xA4\xA4\xB0\xEA";

class HistorySearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.start());
        m_home = m_dir.filePath(QStringLiteral("home"));
        m_userFolder = m_dir.filePath(QStringLiteral("user"));
        QDir().mkpath(m_userFolder);
        m_homeEnv.emplace("HOME", m_home.toUtf8());
        m_configEnv.emplace("XDG_CONFIG_HOME", (m_home + QStringLiteral("/.config")).toUtf8());
    }

    QString url(const char* path) const { return m_server.url(path); }
    QString iniPath() const { return m_userFolder + QStringLiteral("/history.ini"); }
    QDateTime hoursAgo(int hours) const { return m_clock.now().addSecs(-3600LL * hours); }

    HistorySearch& makeSearch(bool allowLoopback = true)
    {
        HistorySearch::Options options;
        options.policy.allowLoopback = allowLoopback;
        options.clock = &m_clock;
        m_search = std::make_unique<HistorySearch>(
            m_sync, [this] { return iniPath(); }, options);
        QObject::connect(m_search.get(), &HistorySearch::pageChecked,
            [this](const QString& page) { m_checked.append(page); });
        return *m_search;
    }

    bool waitFinished(QSignalSpy& finished, int count = 1)
    {
        return qelutest::waitFor([&] { return finished.count() >= count; }, 120000);
    }

    QStringList titles() const
    {
        QStringList list;
        for (int row = 0; row < m_search->model().rowCount(); ++row) {
            list.append(m_search->model().feed(row).title);
        }
        list.sort();
        return list;
    }

    QTemporaryDir m_dir;
    LoopbackHttpServer m_server;
    QString m_home;
    QString m_userFolder;
    std::optional<qelutest::ScopedEnv> m_homeEnv;
    std::optional<qelutest::ScopedEnv> m_configEnv;
    FixedClock m_clock { QDateTime::currentDateTime() };
    ChannelTreeModel m_model;
    SentChannels m_requests;
    QList<QPair<int, QString>> m_notices;
    ChannelTreeSync m_sync { m_model, m_requests, [] { return QString(); },
        [this](int code, const QString& text) {
            m_notices.append({ code, text });
        } };
    std::unique_ptr<HistorySearch> m_search;
    QStringList m_checked;
};

TEST_F(HistorySearchTest, FindsTheFeedsOfFirefoxAndChromiumHistoryOnceEach)
{
    m_server.route("/lower.html",
        answer(200,
            page("<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feeds/Lower-Case.xml\">"),
            "text/html"));
    m_server.route("/lower2.html",
        answer(200,
            page("<link type=\"application/rss+xml\" rel=\"alternate\" href=\"/feeds/Lower-Case.xml\">"),
            "text/html"));
    m_server.route("/feeds/Lower-Case.xml", answer(200, rss("Lower")));
    m_server.route("/upper.html",
        answer(200,
            "<HTML><HEAD><LINK REL=\"ALTERNATE\" TYPE=\"APPLICATION/RSS+XML\" "
            "HREF=\"/feeds/UPPER.xml\"></HEAD></HTML>",
            "text/html"));
    m_server.route("/feeds/UPPER.xml", answer(200, rss("Upper")));
    m_server.route("/atom.html",
        answer(200, page("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/feeds/atom.xml\" />"),
            "text/html"));
    m_server.route("/feeds/atom.xml",
        answer(200,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
            "<title>Atom 新闻</title><entry><title>a</title></entry></feed>"));
    m_server.route("/single.html",
        answer(200, page("<link rel='alternate' type='application/rss+xml' href='/feeds/single.xml'>"),
            "text/html"));
    m_server.route("/feeds/single.xml",
        answer(200,
            "<?xml version='1.0' encoding='utf-8'?><rss version='2.0'><channel><title>Single</title>"
            "</channel></rss>"));
    m_server.route("/big5.xml", answer(200, rss(Big5China + " Daily", "big5")));
    m_server.route("/gbk.html",
        answer(200, page("<link rel=alternate type=application/rss+xml href=/feeds/gbk.xml>"), "text/html"));
    m_server.route("/feeds/gbk.xml", answer(200, rss(IMConvert::toGbk(QStringLiteral("中国新闻")), "GBK")));
    m_server.route("/untitled.html",
        answer(200,
            page("<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feeds/untitled.xml\">"),
            "text/html"));
    m_server.route("/feeds/untitled.xml", answer(200, rss("")));
    m_server.route("/plain.html", answer(200, page(""), "text/html"));
    m_server.route("/twice.html", answer(200, rss("Twice")));
    m_server.route("/old.html", answer(200, rss("Old")));
    m_server.route("/before-last.html", answer(200, rss("Before last")));

    {
        FirefoxHistory firefox(testing::firefoxProfile(m_home, QStringLiteral("abcd.default-esr"))
            + QStringLiteral("/places.sqlite"));
        firefox.visit(url("/lower.html"), QStringLiteral("lower"), hoursAgo(1));
        firefox.visit(url("/upper.html"), QStringLiteral("upper"), hoursAgo(2));
        firefox.visit(url("/atom.html"), QStringLiteral("atom"), hoursAgo(3));
        firefox.visit(url("/twice.html"), QStringLiteral("twice"), hoursAgo(1));
        firefox.visit(url("/old.html"), QStringLiteral("old"), m_clock.now().addDays(-21));
        firefox.visit(url("/before-last.html"), QStringLiteral("before"), hoursAgo(13));
        firefox.visit(QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("ftp"), hoursAgo(1));
        ChromiumHistory chromium(m_home + QStringLiteral("/.config/chromium/Default/History"));
        chromium.visit(url("/single.html"), QStringLiteral("single"), hoursAgo(1));
        chromium.visit(url("/big5.xml"), QStringLiteral("big5"), hoursAgo(1));
        chromium.visit(url("/gbk.html"), QStringLiteral("gbk"), hoursAgo(2));
        chromium.visit(url("/untitled.html"), QStringLiteral("untitled"), hoursAgo(2));
        chromium.visit(url("/plain.html"), QStringLiteral("plain"), hoursAgo(2));
        chromium.visit(url("/lower2.html"), QStringLiteral("lower2"), hoursAgo(2));
        chromium.visit(url("/twice.html"), QStringLiteral("twice"), hoursAgo(3));
        chromium.visit(url("/old.html"), QStringLiteral("old"), m_clock.now().addDays(-21));
    }
    // The last scan was twelve hours ago.
    HistoryIni(iniPath()).setLast(hoursAgo(12));

    HistorySearch& search = makeSearch();
    QSignalSpy finished(&search, &HistorySearch::scanFinished);
    QSignalSpy shown(&search, &HistorySearch::showWanted);
    search.searchClicked();
    EXPECT_EQ(search.view().state.toStdString(), HistorySearch::searchingText().toStdString());
    ASSERT_TRUE(waitFinished(finished));

    EXPECT_EQ(titles().join(QLatin1Char('|')).toStdString(),
        "Atom 新闻|Lower|Single|Twice|Upper|中国 Daily|中国新闻");
    EXPECT_TRUE(search.model().contains(url("/feeds/Lower-Case.xml")));
    EXPECT_TRUE(search.model().contains(url("/feeds/UPPER.xml")));
    EXPECT_TRUE(search.model().contains(url("/big5.xml")));
    EXPECT_EQ(m_server.hits("/twice.html"), 1);
    EXPECT_EQ(m_server.hits("/plain.html"), 1);
    EXPECT_EQ(m_server.hits("/old.html"), 0);
    EXPECT_EQ(m_server.hits("/before-last.html"), 0);
    EXPECT_EQ(m_checked.size(), 10);

    EXPECT_EQ(search.view().state.toStdString(), HistorySearch::finishedText().toStdString());
    EXPECT_FALSE(search.view().stopEnabled);
    EXPECT_FALSE(search.view().progressVisible);
    EXPECT_GE(shown.count(), 2); // the click shows it, the end brings it to the front
    EXPECT_EQ(search.view().progressMax, 10);

    // history.ini keeps the finds, no page is left to check, "last" is this scan.
    const HistoryIni file(iniPath());
    EXPECT_EQ(file.feeds().size(), 7);
    EXPECT_EQ(file.pendingCount(), 0);
    EXPECT_EQ(file.last().toSecsSinceEpoch(), m_clock.now().toSecsSinceEpoch());
}

TEST_F(HistorySearchTest, PauseAndContinueFinishTheRestWithoutCheckingFinishedPagesAgain)
{
    std::atomic<bool> stall { true };
    FirefoxHistory firefox(
        testing::firefoxProfile(m_home, QStringLiteral("p.default")) + QStringLiteral("/places.sqlite"));
    // Pages are taken from the end of the sorted list: the five "z" pages first, quickly;
    // the "a" pages then hang until the pause.
    for (int i = 0; i < 5; ++i) {
        const QByteArray path = "/z" + QByteArray::number(i) + ".html";
        m_server.route(path, answer(200, page(""), "text/html"));
        firefox.visit(url(path.constData()), QStringLiteral("z"), hoursAgo(1));
    }
    m_server.route("/zfeed.html", answer(200, rss("Z feed")));
    firefox.visit(url("/zfeed.html"), QStringLiteral("z"), hoursAgo(1));
    for (int i = 0; i < 20; ++i) {
        const QByteArray path = "/a" + QByteArray::number(10 + i) + ".html";
        m_server.route(path, [&stall](const testing::HttpRequest&) {
            HttpAnswer made = answer(200, rss("A feed"));
            if (stall) {
                made.stallAfter = 0;
            }
            return made;
        });
        firefox.visit(url(path.constData()), QStringLiteral("a"), hoursAgo(1));
    }

    HistorySearch& search = makeSearch();
    QSignalSpy finished(&search, &HistorySearch::scanFinished);
    search.searchClicked();
    ASSERT_TRUE(qelutest::waitFor([&] { return m_checked.size() >= 6; }, 60000));
    // Ten checkers wait on hanging pages: the slots are all taken.
    ASSERT_TRUE(qelutest::waitFor(
        [&] {
            int hanging = 0;
            for (int i = 0; i < 20; ++i) {
                hanging += m_server.hits("/a" + QByteArray::number(10 + i) + ".html");
            }
            return hanging >= 10;
        },
        60000));

    search.stopClicked();
    EXPECT_EQ(search.view().state.toStdString(), "搜索暂停");
    EXPECT_EQ(search.view().stopCaption.toStdString(), "继续搜索");
    EXPECT_FALSE(search.scanExists());
    EXPECT_EQ(m_checked.size(), 6);
    EXPECT_EQ(HistoryIni(iniPath()).pendingCount(), 20); // the cut checks wait again
    EXPECT_EQ(titles().join(QLatin1Char('|')).toStdString(), "Z feed");

    stall = false;
    m_checked.clear();
    search.stopClicked();
    EXPECT_EQ(search.view().stopCaption.toStdString(), "暂停搜索");
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(m_checked.size(), 20);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_server.hits("/z" + QByteArray::number(i) + ".html"), 1) << i;
    }
    EXPECT_EQ(m_server.hits("/zfeed.html"), 1);
    EXPECT_EQ(HistoryIni(iniPath()).pendingCount(), 0);
    // Each "a" page is a feed of its own.
    EXPECT_EQ(search.model().rowCount(), 21);
}

TEST_F(HistorySearchTest, SearchAgainReadsTheHistoryAgainAndKeepsThePrivacyAnswer)
{
    m_server.route("/feed.xml", answer(200, rss("Again")));
    ChromiumHistory chromium(m_home + QStringLiteral("/.config/google-chrome/Profile 1/History"));
    chromium.visit(url("/feed.xml"), QStringLiteral("feed"), hoursAgo(1));
    HistoryIni(iniPath()).setConsent(HistoryIni::Consent::Allowed);

    HistorySearch& search = makeSearch();
    QSignalSpy finished(&search, &HistorySearch::scanFinished);
    search.searchClicked();
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(m_server.hits("/feed.xml"), 1);

    // The scan ended but is still remembered: the button only shows the window.
    search.searchClicked();
    EXPECT_TRUE(search.view().state.isEmpty());
    EXPECT_EQ(m_server.hits("/feed.xml"), 1);

    search.searchAgainClicked();
    EXPECT_TRUE(search.view().stopEnabled);
    EXPECT_EQ(search.model().rowCount(), 0);
    ASSERT_TRUE(waitFinished(finished, 2));
    EXPECT_EQ(m_server.hits("/feed.xml"), 2);
    EXPECT_EQ(titles().join(QLatin1Char('|')).toStdString(), "Again");
    EXPECT_EQ(HistoryIni(iniPath()).consent(), HistoryIni::Consent::Allowed);
}

TEST_F(HistorySearchTest, TheFirstAutomaticSearchAsksOnceAndANoIsKept)
{
    m_server.route("/feed.xml", answer(200, rss("Asked")));
    ChromiumHistory chromium(m_home + QStringLiteral("/.config/chromium/Default/History"));
    chromium.visit(url("/feed.xml"), QStringLiteral("feed"), hoursAgo(1));
    HistorySearch& search = makeSearch();
    QSignalSpy finished(&search, &HistorySearch::scanFinished);
    QSignalSpy shown(&search, &HistorySearch::showWanted);

    ScriptedPrompter prompter;
    prompter.answers.push_back(Prompter::Answer::No);
    search.timerFired();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.at(0).kind, ScriptedPrompter::Kind::Question);
    EXPECT_FALSE(search.scanExists());
    EXPECT_EQ(HistoryIni(iniPath()).consent(), HistoryIni::Consent::Refused);
    search.timerFired();
    EXPECT_EQ(prompter.shown.size(), 1); // asked once
    EXPECT_FALSE(search.scanExists());
    EXPECT_EQ(m_server.hits("/feed.xml"), 0);

    // Asked in another user's file, yes: the scan runs, and the window shows at its end only.
    QFile::remove(iniPath());
    prompter.answers.push_back(Prompter::Answer::Yes);
    search.timerFired();
    EXPECT_EQ(prompter.shown.size(), 2);
    EXPECT_TRUE(search.scanExists());
    EXPECT_EQ(shown.count(), 0);
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(m_server.hits("/feed.xml"), 1);
}

TEST_F(HistorySearchTest, PagesOnThisMachineAreNeverFetched)
{
    m_server.route("/feed.xml", answer(200, rss("Local")));
    ChromiumHistory chromium(m_home + QStringLiteral("/.config/chromium/Default/History"));
    chromium.visit(url("/feed.xml"), QStringLiteral("feed"), hoursAgo(1));
    chromium.visit(QStringLiteral("http://localhost:%1/feed.xml").arg(m_server.port()), QStringLiteral("l"),
        hoursAgo(1));
    chromium.visit(QStringLiteral("http://user:secret@127.0.0.1:%1/feed.xml").arg(m_server.port()),
        QStringLiteral("u"), hoursAgo(1));

    HistorySearch& search = makeSearch(false);
    QSignalSpy finished(&search, &HistorySearch::scanFinished);
    search.searchClicked();
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(m_server.hits("/feed.xml"), 0);
    EXPECT_EQ(search.model().rowCount(), 0);
    EXPECT_EQ(m_checked.size(), 3);
}

TEST_F(HistorySearchTest, AddsTheCheckedFeedsAndKeepsTheOthers)
{
    HistoryIni ini(iniPath());
    ini.addFeed({ QStringLiteral("http://a.example/rss"), QStringLiteral("甲") });
    ini.addFeed({ QStringLiteral("http://b.example/rss"), QStringLiteral("乙") });
    ini.addFeed({ QStringLiteral("http://c.example/rss"), QStringLiteral("丙") });
    HistorySearch& search = makeSearch();
    QSignalSpy finished(&search, &HistorySearch::scanFinished);
    search.searchClicked();
    ASSERT_TRUE(waitFinished(finished));
    ASSERT_EQ(search.model().rowCount(), 3);
    EXPECT_EQ(search.model().feed(0).title.toStdString(), "丙"); // newest find first

    ScriptedPrompter prompter;
    search.confirmClicked();
    EXPECT_EQ(prompter.texts(), QStringList { QStringLiteral("请选择要添加的资讯!") });
    EXPECT_TRUE(search.view().confirmEnabled);

    search.selectClicked();
    EXPECT_EQ(search.view().selectCaption.toStdString(), "全部取消");
    search.model().setChecked(1, false); // 乙 stays
    search.confirmClicked();
    EXPECT_EQ(search.view().selectCaption.toStdString(), "全部选择");
    EXPECT_FALSE(search.view().confirmEnabled);
    EXPECT_EQ(search.view().state.toStdString(), "正在添加资讯，请稍候.....");
    ASSERT_EQ(m_requests.sent.size(), 2);
    EXPECT_EQ(m_requests.sent.at(0).name.toStdString(), "丙");
    EXPECT_EQ(m_requests.sent.at(0).groupId, 0);
    EXPECT_EQ(m_requests.sent.at(1).url.toStdString(), "http://a.example/rss");
    EXPECT_EQ(m_sync.addMode(), ChannelTreeSync::AddMode::Discovery);
    ASSERT_EQ(search.model().rowCount(), 1);
    const QList<TRss> kept = HistoryIni(iniPath()).feeds();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.at(0).title.toStdString(), "乙");

    // The service adds one and refuses the other.
    m_sync.onAddRssInfo(FeedEvent::fromHash({ { "num", "1" }, { "1", "41" },
        { "2", QStringLiteral("丙").toUtf8() }, { "3", "http://c.example/rss" }, { "4", "0" } }));
    EXPECT_EQ(search.view().state.toStdString(), "成功添加了1 个资讯");
    EXPECT_NE(m_model.channel(41), nullptr);
    m_sync.onAddRssInfo(FeedEvent::fromHash({ { "num", "1" }, { "1", "-8" } }));
    EXPECT_TRUE(m_notices.isEmpty());
    EXPECT_TRUE(search.view().confirmEnabled);
    EXPECT_EQ(search.view().state.toStdString(), "成功添加了1 个资讯");
    EXPECT_EQ(prompter.texts().last().toStdString(),
        "成功添加到您的手机，通过qelu您可以收到他们的更新提示，并且随时随地浏览");
}

// A real Firefox (firefox-esr, headless, in a fresh profile) visits pages served here; the
// search reads the places.sqlite it wrote, while it still runs.
TEST_F(HistorySearchTest, FindsTheFeedsOfPagesARealFirefoxVisited)
{
    const QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    if (firefox.isEmpty()) {
        GTEST_SKIP() << "firefox-esr is not installed (scripts/deps.sh installs it)";
    }
    m_server.route("/visited.html",
        answer(200, page("<LINK REL=\"alternate\" TYPE=\"application/rss+xml\" HREF=\"/feeds/Visited.xml\">"),
            "text/html"));
    m_server.route("/feeds/Visited.xml", answer(200, rss("Visited")));
    const QString profile = testing::firefoxProfile(m_home, QStringLiteral("real.default-esr"));
    testing::writeFile(profile + QStringLiteral("/user.js"),
        "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
        "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
        "user_pref(\"app.update.enabled\", false);\n"
        "user_pref(\"places.history.enabled\", true);\n");

    QProcess browser;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MOZ_HEADLESS"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), m_home);
    browser.setProcessEnvironment(env);
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(firefox, { "--headless", "--no-remote", "--profile", profile, url("/visited.html") });
    ASSERT_TRUE(browser.waitForStarted(30000));
    const QString places = profile + QStringLiteral("/places.sqlite");
    const bool visited = qelutest::waitFor(
        [&] {
            if (browser.state() == QProcess::NotRunning || !QFile::exists(places)) {
                return browser.state() == QProcess::NotRunning;
            }
            const BrowserHistory::Read read = BrowserHistory::readFirefox(places, {});
            return std::any_of(read.pages.cbegin(), read.pages.cend(),
                [&](const THistory& entry) { return entry.url == url("/visited.html"); });
        },
        180000);
    const QByteArray output = browser.readAll();
    ASSERT_TRUE(visited) << "Firefox did not record the visit within 3 minutes: " << output.toStdString();
    ASSERT_EQ(browser.state(), QProcess::Running) << output.toStdString();

    m_clock.set(QDateTime::currentDateTime().addSecs(60));
    HistorySearch& search = makeSearch();
    QSignalSpy finished(&search, &HistorySearch::scanFinished);
    search.searchClicked();
    const bool done = waitFinished(finished);
    browser.kill();
    browser.waitForFinished(10000);
    ASSERT_TRUE(done);
    EXPECT_EQ(titles().join(QLatin1Char('|')).toStdString(), "Visited");
    EXPECT_TRUE(search.model().contains(url("/feeds/Visited.xml")));
}

} // namespace
} // namespace feeds
