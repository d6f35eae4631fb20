// The item list and the content view as the user sees them (offscreen), with item files on
// disk, a loopback HTTP server that counts every request, and the browser seam recording
// which addresses would have opened.
#include "feeds/FeedPipeline.h"
#include "feeds/ItemContentBrowser.h"
#include "feeds/ItemFile.h"
#include "feeds/ItemListModel.h"
#include "feeds/TformItemContent.h"
#include "feeds/TformItemList.h"

#include "LoopbackHttpServer.h"
#include "Screenshot.h"
#include "TestFeeds.h"
#include "WaitFor.h"
#include "common/IMConvert.h"
#include "common/ScriptedPrompter.h"
#include "common/WebLinks.h"
#include "net/ConnectionSettings.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace feeds;
using feeds::testing::LoopbackHttpServer;

namespace {

// The same fixed "now" as the clock, so every age shown in the windows is predictable.
const QDateTime kNow(QDate(2026, 12, 13), QTime(12, 0));

// Encodes a solid square of one colour as PNG bytes, which are either served by the loopback
// server or written to disk.
QByteArray png(int side, Qt::GlobalColor colour)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ItemWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own server on a free port; a failed start aborts the test before any
        // route is set.
        ASSERT_TRUE(m_server.start());
        m_server.route("/image.png", feeds::testing::answer(200, png(40, Qt::red), "image/png"));
        m_server.route("/second.png", feeds::testing::answer(200, png(30, Qt::blue), "image/png"));
        // Clicked links are recorded instead of opened; TearDown clears the handler so later tests
        // do not keep a pointer into this fixture.
        WebLinks::setHandler([this](const QUrl& url) { m_opened.append(url); });
        // Resets the shared connection settings so nothing set elsewhere carries into these tests.
        ConnectionSettings::current() = ConnectionSettings();
        // A local file the body points at: it must never be read.
        m_secret = m_dir.filePath(QStringLiteral("secret.png"));
        QFile secret(m_secret);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write(png(50, Qt::green));
    }

    void TearDown() override { WebLinks::setHandler({}); }

    QString itemFile(const RecItems& records)
    {
        // Files are numbered 1.txt, 2.txt and so on; the counter is bumped before use.
        const QString path = m_dir.filePath(QStringLiteral("%1.txt").arg(++m_files));
        EXPECT_EQ(ItemFile::write(path, records), ItemFile::Status::Ok);
        return path;
    }

    RecItem item(const QString& title, const QString& description, qint64 minutesAgo = 30)
    {
        // Inside itemFile({ item(...) }) the items are built before the counter rises, so the link
        // ends in the number of files already written, and items in one file share a link.
        return { IMConvert::toGbk(title), "https://news.example/" + QByteArray::number(m_files),
            kNow.addSecs(-60 * minutesAgo).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1(),
            IMConvert::toGbk(description), false };
    }

    // Counts every request the server received, whatever its path.
    int allHits() const { return static_cast<int>(m_server.requests().size()); }

    // Lets queued work, timers and a worker that might have been started run for a while.
    static void settle(int ms = 400)
    {
        // The single-shot timer sets the flag after ms, and waitFor keeps the event loop spinning
        // until then, with a wide margin on its timeout.
        bool done = false;
        QTimer::singleShot(ms, [&] { done = true; });
        qelutest::waitFor([&] { return done; }, ms + 10000);
    }

    QTemporaryDir m_dir;
    LoopbackHttpServer m_server;
    ScriptedPrompter m_prompter;
    QList<QUrl> m_opened;
    QString m_secret;
    int m_files = 0;
    FixedClock m_clock { kNow };
};

TEST_F(ItemWindowsTest, HostileBodyRunsNothingReadsNothingAndFetchesNothingUntilAsked)
{
    // The body mixes script, iframe, form, stylesheet, javascript: and file: links, local-file
    // images and two remote images, each pointed at its own loopback path so any access shows up
    // as a hit.
    const QString hostile = QStringLiteral(
        "<p>正文 body</p>"
        "<script>document.write('<img src=\"%1\">')</script>"
        "<iframe src=\"%2\">frame</iframe>"
        "<form action=\"%3\" method=post><input name=q value=x><input type=submit></form>"
        "<link rel=stylesheet href=\"%4\"><style>@import url(%4); p { background: url(file://%5) }</style>"
        "<a href=\"javascript:alert(1)\">js</a> <a href=\"file:///etc/passwd\">file</a> <a "
        "href=\"https://ok.example/a\">ok</a>"
        "<img src=\"file://%5\"><img src=\"%5\"><img src=\"%6\"><img src=\"%7\" width=10 height=10>"
        "<object data=\"%2\"></object><embed src=\"%2\">")
                                .arg(m_server.url("/written.png"), m_server.url("/frame"),
                                    m_server.url("/form"), m_server.url("/style.css"), m_secret,
                                    m_server.url("/image.png"), m_server.url("/second.png"));
    // Relative addresses resolve against the item's own page, here on the loopback server.
    RecItem hostileItem = item(QStringLiteral("恶意 hostile"), hostile);
    hostileItem.link = m_server.url("/article").toLatin1();
    TformItemList list(m_clock);
    // openChannel takes an id, a display name, the item file path and a null last argument.
    list.openChannel(1, QStringLiteral("hostile"), itemFile({ hostileItem }), nullptr);
    list.openItem(0);
    TformItemContent* content = list.content();
    ASSERT_TRUE(qelutest::waitFor([&] { return content->isVisible(); }));
    ItemContentBrowser* browser = content->browser();
    settle();

    // The whole body has been laid out, yet no remote resource is fetched until "显示图片" is clicked.
    EXPECT_EQ(allHits(), 0) << "nothing remote before the user asks";
    // Whatever the browser did ask for, it was only ever an http or https address, never file: or
    // another scheme.
    for (const QUrl& url : browser->requested()) {
        EXPECT_TRUE(url.scheme() == u"http" || url.scheme() == u"https") << url.toString().toStdString();
    }
    const QString shown = browser->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("正文 body")));
    EXPECT_FALSE(shown.contains(QStringLiteral("document.write")));
    // Script source and iframe content must not appear as text.
    EXPECT_FALSE(shown.contains(QStringLiteral("frame")));

    // Links: only the web address reaches the browser.
    emit browser->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    emit browser->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    emit browser->anchorClicked(QUrl(QStringLiteral("https://ok.example/a")));
    EXPECT_EQ(m_opened, QList<QUrl>({ QUrl(QStringLiteral("https://ok.example/a")) }));

    // "显示图片" loads this item's pictures (the two, and the relative one from the item's own
    // site, which answers 404), and nothing else.
    auto* showImages = content->findChild<QLabel*>(QStringLiteral("LinkShowImages"));
    ASSERT_NE(showImages, nullptr);
    ASSERT_TRUE(showImages->isVisible());
    QTest::mouseClick(showImages, Qt::LeftButton);
    // Waits until each remote image has been requested exactly once.
    ASSERT_TRUE(qelutest::waitFor(
        [&] { return m_server.hits("/image.png") == 1 && m_server.hits("/second.png") == 1; }, 20000));
    // The image must also have reached the browser's resources, not just have been requested.
    ASSERT_TRUE(qelutest::waitFor(
        [&] {
            return browser->loadResource(QTextDocument::ImageResource, QUrl(m_server.url("/image.png")))
                .isValid();
        },
        20000));
    settle();
    // Three hits: the two images, plus the bare secret path, which resolves against the loopback
    // /article page and gets the server's 404.
    EXPECT_EQ(allHits(), 3);
    // The plain path becomes an HTTP request for the same path on the server; the file itself is
    // never read from disk.
    EXPECT_EQ(m_server.hits(QFileInfo(m_secret).absoluteFilePath().toLatin1()), 1);
    // The addresses inside the script, iframe, form and stylesheet are never fetched.
    for (const QByteArray path : { "/written.png", "/frame", "/form", "/style.css" }) {
        EXPECT_EQ(m_server.hits(path), 0) << path.constData();
    }
    qelutest::saveScreenshot(content, QStringLiteral("TformItemContent-hostile"));
}

TEST_F(ItemWindowsTest, HugeAndDeeplyNestedBodiesLeaveTheWindowResponsive)
{
    QString deep;
    // 200000 unclosed nested tags give a body far deeper than any real page.
    for (int i = 0; i < 200000; ++i) {
        deep += QStringLiteral("<div><table><tr><td>");
    }
    // A 30 MiB data: image followed by 3 MiB of text.
    const QString huge = QStringLiteral("<img src=\"data:image/png;base64,%1\">")
                             .arg(QString::fromLatin1(QByteArray(30 * 1024 * 1024, 'A')))
        + QString(3 * 1024 * 1024, QLatin1Char('x'));
    TformItemList list(m_clock);
    list.openChannel(2, QStringLiteral("big"),
        itemFile({ item(QStringLiteral("deep"), deep), item(QStringLiteral("huge"), huge) }), nullptr);
    for (int row : { 0, 1 }) {
        QElapsedTimer shown;
        shown.start();
        list.openItem(row);
        bool ticked = false;
        // A zero-delay timer can only fire once openItem has returned and the event loop is
        // running again.
        QTimer::singleShot(0, [&] { ticked = true; });
        EXPECT_TRUE(qelutest::waitFor([&] { return ticked; }, 10000)) << "the event loop runs again";
        // A hang guard, not a speed goal: a stalled window would never get here.
        EXPECT_LT(shown.elapsed(), 20000) << row;
    }
    // After the oversized body, the LabelCut label is on show.
    EXPECT_TRUE(list.content()->findChild<QLabel*>(QStringLiteral("LabelCut"))->isVisible());
    // The data: image is decoded locally, never requested.
    EXPECT_EQ(allHits(), 0);
}

TEST_F(ItemWindowsTest, OpeningAnItemShowsItAndMarksItRead)
{
    // Two items, 30 minutes and 2 days old.
    const QString path = itemFile({ item(QStringLiteral("第一条 first"), QStringLiteral("<p>一</p>"), 30),
        item(QStringLiteral("second"), QStringLiteral("<p>two</p>"), 2 * 24 * 60) });
    TformItemList list(m_clock);
    list.openChannel(3, QStringLiteral("频道"), path, nullptr);
    ASSERT_TRUE(qelutest::waitFor([&] { return list.isVisible(); }));
    QListView* view = list.findChild<QListView*>(QStringLiteral("ListBoxItem"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(view->model()->index(0, 0).data(ItemListModel::AgeRole).toString(), QStringLiteral("30分钟前"));

    // A press and release at the centre of row 1 stand in for a click on the second item.
    const QRect second = view->visualRect(view->model()->index(1, 0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, second.center());
    TformItemContent* content = list.content();
    // The width check waits for the view to be laid out, not just shown.
    ASSERT_TRUE(qelutest::waitFor([&] { return content->isVisible() && content->width() >= 400; }));
    EXPECT_EQ(content->findChild<QLabel*>(QStringLiteral("labelTitle"))->text(), QStringLiteral("second"));
    EXPECT_EQ(content->findChild<QLabel*>(QStringLiteral("LabelTime"))->text(), QStringLiteral("2天前"));
    EXPECT_TRUE(content->browser()->toPlainText().contains(QStringLiteral("two")));
    RecItems records;
    ASSERT_EQ(ItemFile::read(path, &records), ItemFile::Status::Ok);
    // Only the opened record has its read flag set in the file.
    EXPECT_FALSE(records[0].read);
    EXPECT_TRUE(records[1].read);

    // The title opens the article in the browser and closes the view.
    QTest::mouseClick(content->findChild<QLabel*>(QStringLiteral("labelTitle")), Qt::LeftButton);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened[0].host(), QStringLiteral("news.example"));
    EXPECT_TRUE(qelutest::waitFor([&] { return !content->isVisible(); }));

    list.closeList();
    EXPECT_TRUE(qelutest::waitFor([&] { return !list.isVisible(); }));
}

TEST_F(ItemWindowsTest, AFileThatCannotBeOpenedSaysSo)
{
    // A folder in place of the file makes reading fail, so the user is shown "文件访问冲突" and no rows
    // are listed.
    const QString folder = m_dir.filePath(QStringLiteral("9.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TformItemList list(m_clock);
    list.openChannel(9, QString(), folder, nullptr);
    EXPECT_EQ(m_prompter.texts(), QStringList({ QStringLiteral("文件访问冲突") }));
    EXPECT_EQ(list.model()->rowCount(), 0);
}

// Pictures of the two windows, with a Chinese, an English and a BIG5 feed's items.
TEST_F(ItemWindowsTest, Screenshots)
{
    // The feed's text is encoded as Big5 bytes and the feed declares BIG5, so storing it goes
    // through decoding and conversion.
    QStringEncoder big5("Big5");
    const QByteArray big5Feed = feeds::testing::rss(
        { { QByteArray(big5(QStringLiteral("臺灣新聞：颱風來襲"))), "https://tw.example/1",
            kNow.addSecs(-3 * 3600).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1(),
            QByteArray(big5(QStringLiteral("&lt;p&gt;氣象局發布海上颱風警報，請民眾注意。&lt;/p&gt;"))) } },
        "BIG5");
    const QString big5File = m_dir.filePath(QStringLiteral("big5.txt"));
    // The feed goes through the same store step as a fetched one, producing an item file to open.
    ASSERT_EQ(FeedPipeline::store(big5Feed, big5File).status, FeedPipeline::Status::Stored);

    const QString chinese
        = itemFile({ item(QStringLiteral("国务院召开常务会议 部署经济工作"),
                         QStringLiteral("<p>会议指出，要<b>稳中求进</b>，推动高质量发展。</p>"
                                        "<p><a href=\"https://news.example/full\">全文</a></p>"),
                         25),
            item(QStringLiteral("科技：新一代芯片发布"), QStringLiteral("<p>内容</p>"), 5 * 60),
            item(QString(), QStringLiteral("<p>无标题的条目</p>"), 2 * 24 * 60),
            item(QStringLiteral("十天前的消息"), QStringLiteral("<p>旧闻</p>"), 10 * 24 * 60) });
    const QString english = itemFile({ item(QStringLiteral("Rust 1.90 released with faster builds"),
        QStringLiteral(
            "<h3>Release notes</h3><p>The <i>compiler</i> is faster.</p><ul><li>one</li><li>two</li></ul>"
            "<img src=\"https://img.example/chart.png\">"),
        90) });

    TformItemList list(m_clock);
    list.openChannel(4, QStringLiteral("新闻"), chinese, nullptr);
    // Opening row 2 and then row 0 leaves two rows read in the list picture, with the content
    // window showing the first item.
    list.openItem(2);
    list.openItem(0);
    ASSERT_TRUE(qelutest::waitFor([&] { return list.content()->isVisible(); }));
    settle(500);
    qelutest::saveScreenshot(&list, QStringLiteral("TformItemList"));
    qelutest::saveScreenshot(list.content(), QStringLiteral("TformItemContent-chinese"));

    // The same list window is reused: opening another channel replaces its rows.
    list.openChannel(5, QStringLiteral("English"), english, nullptr);
    list.openItem(0);
    settle(500);
    qelutest::saveScreenshot(list.content(), QStringLiteral("TformItemContent-english"));

    list.openChannel(6, QStringLiteral("BIG5"), big5File, nullptr);
    ASSERT_EQ(list.model()->rowCount(), 1);
    // Folded to simplified characters by the fetch pipeline.
    EXPECT_EQ(list.model()->item(0).title, QStringLiteral("台湾新闻：台风来袭"));
    list.openItem(0);
    settle(500);
    EXPECT_TRUE(list.content()->browser()->toPlainText().contains(QStringLiteral("气象局")));
    qelutest::saveScreenshot(list.content(), QStringLiteral("TformItemContent-big5"));
    // Across all three channels, including the English item's remote image, nothing reached the
    // loopback server.
    EXPECT_EQ(allHits(), 0);
}

} // namespace
