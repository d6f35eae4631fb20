// The smart RSS search window as the user sees it (offscreen): a search over a Chromium
// profile's history whose pages a loopback server serves, the feeds found with their check
// marks, the buttons' captions, and a picture of the window with its finds.
#include "feeds/ChannelTreeSync.h"
#include "feeds/HistorySearch.h"
#include "feeds/TformHistory.h"

#include "HistoryFiles.h"
#include "LoopbackHttpServer.h"
#include "ScopedEnv.h"
#include "Screenshot.h"
#include "WaitFor.h"
#include "common/IMConvert.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace feeds;
using feeds::testing::answer;

namespace {

// A FeedRequests that ignores every group and channel request and only adds up, in sent, how many
// channels were passed to addChannels, so the search can run with no server behind the channel
// tree.
class NoRequests : public FeedRequests {
public:
    void addGroup(const QString&) override { }
    void modifyGroup(qint32, const QString&) override { }
    void deleteGroup(qint32) override { }
    void addChannels(const QList<NewChannel>& channels) override { sent += channels.size(); }
    void modifyChannel(qint32, const QString&, const QString&, qint32) override { }
    void deleteChannel(qint32) override { }
    int sent = 0;
};

// Builds a minimal RSS 2.0 document whose XML declaration names the given encoding; the title
// bytes go in unchanged, so they must already be in that encoding, e.g. rss("A", "gbk") yields a
// channel titled A declared as gbk.
QByteArray rss(const QByteArray& title, const QByteArray& encoding)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><rss version=\"2.0\"><channel><title>"
        + title + "</title></channel></rss>";
}

// Seeds three history visits that reach a feed in different ways: a page linking an RSS feed, a
// feed address visited directly, and a page linking an Atom feed, with titles in GBK, Big5 and
// ASCII.
TEST(HistoryWindowTest, ShowsTheFeedsFoundWithCheckMarks)
{
    QTemporaryDir dir;
    feeds::testing::LoopbackHttpServer server;
    // Routes below name paths only; server.url later turns them into loopback addresses, which is
    // why the search options enable allowLoopback.
    ASSERT_TRUE(server.start());
    server.route("/news.html",
        answer(200,
            "<html><head><link rel=\"alternate\" type=\"application/rss+xml\" "
            "href=\"/rss/news.xml\"></head></html>",
            "text/html"));
    // The title is converted to GBK bytes so the feed matches its own encoding declaration; the
    // expected Unicode title further down then checks that the bytes were decoded as GBK.
    server.route(
        "/rss/news.xml", answer(200, rss(IMConvert::toGbk(QStringLiteral("新浪新闻 · 国内")), "gbk")));
    // These bytes are given already encoded, and the test expects the window to show the decoded
    // title among its three finds.
    server.route("/tw.xml", answer(200, rss("\xA4\xA4\xB0\xEA\xAE\xC9\xB3\xF8", "big5")));
    // Single-quoted attributes and a link with no head element check that discovery does not
    // depend on the exact form used by news.html.
    server.route("/blog.html",
        answer(200, "<html><link rel='alternate' type='application/atom+xml' href='/atom'></html>",
            "text/html"));
    // No content type is passed here, so the feed has to be recognised from its Atom feed element.
    server.route("/atom",
        answer(200, "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Planet Debian</title></feed>"));
    const QString home = dir.filePath(QStringLiteral("home"));
    // Both variables point into the temporary folder for the scope of the test, so the search sees
    // only the Chromium profile written below.
    qelutest::ScopedEnv homeEnv("HOME", home.toUtf8());
    qelutest::ScopedEnv configEnv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    {
        // The history writer sits in its own block so it has gone out of scope before the search
        // runs.
        feeds::testing::ChromiumHistory chromium(home + QStringLiteral("/.config/chromium/Default/History"));
        const QDateTime now = QDateTime::currentDateTime();
        // Visits are one, two and three minutes old, so each page has a distinct recent visit
        // time.
        chromium.visit(server.url("/news.html"), QStringLiteral("新闻"), now.addSecs(-60));
        chromium.visit(server.url("/tw.xml"), QStringLiteral("tw"), now.addSecs(-120));
        chromium.visit(server.url("/blog.html"), QStringLiteral("blog"), now.addSecs(-180));
    }

    ChannelTreeModel model;
    NoRequests requests;
    // Sync over an empty model and the counting requests; one callback returns an empty string and
    // the other does nothing.
    ChannelTreeSync sync(
        model, requests, [] { return QString(); }, [](int, const QString&) {});
    HistorySearch::Options options;
    // Needed because every page in this test is served from the loopback address.
    options.policy.allowLoopback = true;
    const QString ini = dir.filePath(QStringLiteral("history.ini"));
    // The search's ini file lives in the fresh temporary folder, so the first run finds no file
    // there.
    HistorySearch search(
        sync, [ini] { return ini; }, options);
    TformHistory window(search);
    // The spy is attached before searchClicked so the first scanFinished cannot be missed.
    QSignalSpy finished(&search, &HistorySearch::scanFinished);

    // searchClicked both shows the window and starts the scan; the spy's count reaching one marks
    // the end of the first scan.
    search.searchClicked();
    ASSERT_TRUE(window.isVisible());
    ASSERT_TRUE(qelutest::waitFor([&] { return finished.count() == 1; }, 120000));

    // Widgets are found by object name; a renamed widget makes findChild return null, and the
    // ASSERT below stops the test before any is used.
    auto* tree = window.findChild<QTreeView*>(QStringLiteral("TreeView1"));
    auto* state = window.findChild<QLabel*>(QStringLiteral("lblState"));
    auto* stop = window.findChild<QPushButton*>(QStringLiteral("btnStop"));
    auto* select = window.findChild<QPushButton*>(QStringLiteral("SelectButton"));
    auto* confirm = window.findChild<QPushButton*>(QStringLiteral("btnConfirm"));
    auto* again = window.findChild<QPushButton*>(QStringLiteral("btnCancel"));
    auto* progress = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    ASSERT_TRUE(tree && state && stop && select && confirm && again && progress);
    // A finished scan shows the completed state, disables stop, enables confirm, hides the
    // progress bar and turns the button named btnCancel into a search-again button.
    EXPECT_EQ(state->text().toStdString(), "查找已完成");
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(again->text().toStdString(), "重新搜索");
    // Row order is not checked: titles are sorted by code point first, which puts the ASCII title
    // ahead of the Chinese ones.
    ASSERT_EQ(tree->model()->rowCount(), 3);
    QStringList titles;
    for (int row = 0; row < 3; ++row) {
        titles.append(tree->model()->index(row, 0).data().toString());
    }
    titles.sort();
    EXPECT_EQ(titles.join(QLatin1Char('|')).toStdString(), "Planet Debian|中国时报|新浪新闻 · 国内");

    // A click on a check mark checks that feed alone.
    const QModelIndex first = tree->model()->index(0, 0);
    // Checks row 0 through the model rather than by mouse; row 1 staying unchecked shows no other
    // row follows it.
    tree->model()->setData(first, Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(first.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(tree->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The screenshot is taken with one feed checked; an empty returned path means the picture was
    // not saved.
    EXPECT_FALSE(qelutest::saveScreenshot(&window, QStringLiteral("TformHistory")).isEmpty());

    // The select button toggles: the first click checks all rows and its caption becomes
    // cancel-all, the second unchecks them and it goes back to select-all; rows 2 and 0 are
    // sampled.
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_EQ(select->text().toStdString(), "全部取消");
    EXPECT_EQ(tree->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_EQ(select->text().toStdString(), "全部选择");
    EXPECT_EQ(tree->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Search again: the window forgets its finds and searches from the start.
    QTest::mouseClick(again, Qt::LeftButton);
    // Right after the click the scan is running again, so stop is enabled and captioned as pause.
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_EQ(stop->text().toStdString(), "暂停搜索");
    ASSERT_TRUE(qelutest::waitFor([&] { return finished.count() == 2; }, 120000));
    EXPECT_EQ(tree->model()->rowCount(), 3);
    // Two hits on news.html show the second scan fetched the page again rather than reusing the
    // first scan's finds.
    EXPECT_EQ(server.hits("/news.html"), 2);
}

} // namespace
