// The favorites window against a real qelu-service: the demo account's favorites appear,
// favorites and groups added and deleted in the window reach the service, a new session
// and a restarted service show them, a favorite opens in the browser.
#include "../client/favorites/tests/TreeDump.h"
#include "ClientFixture.h"
#include "favorites/BookmarkImportChooser.h"
#include "favorites/FavoritesController.h"
#include "favorites/TTBookMarkForm.h"
#include "favorites/UrlOpener.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QTreeView>

namespace qelutest {
namespace {

const QString DemoTree
    = QStringLiteral("[常用\\: [常用\\新闻\\: 演示新闻=%1] Debian=https://www.debian.org/] "
                     "Qt 文档=https://doc.qt.io/");

class FavoritesWindowTest : public ClientFixture {
protected:
    void TearDown() override
    {
        // The hook in the first test captures a list local to that test by reference. Clearing it
        // before the client goes down stops a later open from calling into that destroyed list.
        UrlOpener::setHook({});
        ClientFixture::TearDown();
    }

    // The form and its controller are looked up through m_form on every call rather than cached.
    // After restartClient they therefore refer to the window of the client that is running now.
    TTBookMarkForm* form() const { return m_form->favorites()->form(); }
    BookMarkController& controller() const { return form()->controller(); }
    template <typename T> T* part(const char* name) const
    {
        // Parts are found by object name anywhere under the form. A missing one is recorded as a
        // non-fatal failure that names it, and nullptr is returned.
        T* found = form()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The whole model, dumped from its root, gives one string that the tests compare with
    // DemoTree-style expectations.
    QString shown() const { return dumpNode(*controller().model()->root()); }
    // The messages and questions shown, without the file dialogs.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& shown : m_prompter.shown) {
            // Only messages and questions are kept, in the order shown, so tests can compare exact
            // lists or the last text without the file dialogs in between.
            if (shown.kind == ScriptedPrompter::Kind::Message
                || shown.kind == ScriptedPrompter::Kind::Question) {
                texts << shown.text;
            }
        }
        return texts;
    }

    // Signs in as demo and opens the favorites window; true once the tree is there.
    bool openFavorites()
    {
        if (!signInAsDemo()) {
            return false;
        }
        // SpeedButton6 toggles the favorites window; the first test clicks it again to close the
        // window.
        auto* button = control<QToolButton>("SpeedButton6");
        // A disabled button means the window cannot open, so the helper fails rather than
        // clicking.
        if (!button->isEnabled()) {
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        // Visibility alone is not enough: the tree is only compared once the controller has
        // stopped loading. The wait gives up after 20 s.
        return waitFor([&] { return form()->isVisible() && !controller().isLoading(); }, 20000);
    }

    // The demo news feed's address as the service seeded it.
    QString demoNewsAddress() const
    {
        // Returns the address of the first favorite titled 演示新闻. When there is none it returns an
        // empty string, and .arg then puts nothing after "=" in the expected trees.
        for (const TBookMarkItemRef& f : controller().favorites()) {
            if (f->Title == QStringLiteral("演示新闻")) {
                return f->Url;
            }
        }
        return {};
    }

    // Runs action and waits until the service has answered count more requests.
    bool answered(int count, const std::function<void()>& action)
    {
        QList<int> codes;
        // The connection is made before the action runs, so answers that arrive while the action
        // is still running are counted too.
        auto connection = QObject::connect(
            &controller(), &BookMarkController::resultReceived, [&](int code) { codes << code; });
        action();
        // Waits for at least count answers, up to 20 s. On a timeout it returns false, but
        // whatever did arrive is still added to m_codes.
        const bool done = waitFor([&] { return codes.size() >= count; }, 20000);
        // codes lives on this stack frame. Disconnecting before returning keeps later answers from
        // writing into it.
        QObject::disconnect(connection);
        m_codes += codes;
        return done;
    }

    void fillAddPanel(const QString& title, const QString& address, const QString& group)
    {
        // Edit2 takes the title and Edit3 the address. In the add-group panel Edit3 carries the
        // group name (its label reads 分组名称), so the first argument stays empty.
        part<QLineEdit>("Edit2")->setText(title);
        part<QLineEdit>("Edit3")->setText(address);
        auto* groups = part<QComboBox>("ComboBox1");
        // The group is picked by its visible text. A text that is not in the list gives findText
        // -1, and setCurrentIndex(-1) leaves no entry selected.
        groups->setCurrentIndex(groups->findText(group));
    }

    void restartClient()
    {
        // Only the client restarts; the service keeps running, so the new session loads what the
        // service stored.
        closeClient();
        startClient();
    }

    // Every result code that answered received, across the whole test, in the order the answers
    // came.
    QList<int> m_codes;
};

TEST_F(FavoritesWindowTest, ShowsTheServiceTreeAndOpensFavoritesInTheBrowser)
{
    startClient();
    ASSERT_TRUE(openFavorites());
    EXPECT_EQ(shown(), DemoTree.arg(demoNewsAddress()));
    // The caption counts favorites, not groups: 演示新闻, Debian and Qt 文档 give 3, while 常用 and 新闻 are
    // not counted.
    EXPECT_EQ(controller().model()->caption(), "3个收藏");
    // Label8 is the control that opens the import chooser (see the import test); it is expected to
    // be enabled once the tree has loaded.
    EXPECT_TRUE(part<QWidget>("Label8")->isEnabled());
    // The first tree after the first sign-in offers the import once (answered No here).
    EXPECT_EQ(messages(), QStringList { "是否要将您PC机的收藏夹导入到手机随身携带您的收藏" });
    // Docked beside the main window, bottom edges level, once the slide ends.
    EXPECT_TRUE(waitFor(
        [&] {
            const QRect side = form()->frameGeometry();
            const QRect main = m_form->frameGeometry();
            // QRect::right() is left + width - 1, hence the +1. The window counts as docked on
            // either side as long as it touches the main window edge to edge with the bottoms
            // equal.
            return side.bottom() == main.bottom()
                && (side.left() == main.right() + 1 || side.right() + 1 == main.left());
        },
        5000));
    saveScreenshot(form(), QStringLiteral("favorites-tree"));

    QStringList opened;
    // While the hook is set, UrlOpener hands addresses to it instead of the browser, so opened
    // records each address that would have been opened.
    UrlOpener::setHook([&](const QString& url) { opened << url; });
    auto* view = part<QTreeView>("BookMarkTreeView");
    view->expandAll();
    // expandAll only takes effect in the view after events are processed. Until then visualRect
    // can be empty and the click would miss the item.
    QApplication::processEvents();
    const QModelIndex root = controller().model()->rootIndex();
    // Row 1 under the root is Qt 文档 because the group 常用 occupies row 0, following the order in
    // DemoTree.
    const QModelIndex qt = controller().model()->index(1, 0, root);
    ASSERT_EQ(qt.data().toString(), "Qt 文档");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(qt).center());
    EXPECT_EQ(opened, QStringList { "https://doc.qt.io/" });
    // A group opens and closes with a click.
    const QModelIndex group = controller().model()->index(0, 0, root);
    // After expandAll the group is expanded, so a single click must collapse it. opened staying at
    // one entry shows that a group click opens nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(group).center());
    EXPECT_FALSE(view->isExpanded(group));
    EXPECT_EQ(opened.size(), 1);
    // Addresses that are not web pages never reach the browser.
    EXPECT_FALSE(UrlOpener::open(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(opened.size(), 1);

    // The button closes the window again.
    QTest::mouseClick(control<QToolButton>("SpeedButton6"), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !form()->isVisible(); }, 5000));
}

TEST_F(FavoritesWindowTest, ChangesRoundTripThroughTheServiceAndSurviveRestarts)
{
    startClient();
    ASSERT_TRUE(openFavorites());
    // Read once at the start; the same seeded address is expected again after the client and the
    // service restart.
    const QString news = demoNewsAddress();

    ASSERT_TRUE(answered(1, [&] {
        QTest::mouseClick(part<QWidget>("LinkAddGroup"), Qt::LeftButton);
        ASSERT_TRUE(form()->addPanelShown());
        EXPECT_EQ(part<QLabel>("Label1")->text(), "添加分组");
        EXPECT_EQ(part<QLabel>("Label3")->text(), "分组名称");
        // Adds the group 工具 & 参考 under 常用\. The name goes in through the address field, and the &
        // checks that it survives the trip to the service and back.
        fillAddPanel(QString(), QStringLiteral("工具 & 参考"), QStringLiteral("常用\\"));
        saveScreenshot(form(), QStringLiteral("favorites-add-group"));
        QTest::mouseClick(part<QPushButton>("Button1"), Qt::LeftButton);
    }));
    ASSERT_TRUE(answered(2, [&] {
        QTest::mouseClick(part<QWidget>("Label7"), Qt::LeftButton);
        EXPECT_EQ(part<QLabel>("Label1")->text(), "添加收藏");
        fillAddPanel(QStringLiteral("搜索 A&B"), QStringLiteral("https://www.example.org/?q=a&lang=zh"),
            QStringLiteral("常用\\工具 & 参考\\"));
        saveScreenshot(form(), QStringLiteral("favorites-add-favorite"));
        QTest::mouseClick(part<QPushButton>("Button1"), Qt::LeftButton);
        EXPECT_FALSE(form()->addPanelShown());
        form()->showAddFavorite();
        // An empty group text selects nothing in ComboBox1; the expected tree shows this favorite
        // at the top level.
        fillAddPanel(QStringLiteral("顶层"), QStringLiteral("http://top.example/?a=1&b=2"), QString());
        QTest::mouseClick(part<QPushButton>("Button1"), Qt::LeftButton);
    }));
    m_prompter.answers.push_back(Prompter::Answer::Yes);
    ASSERT_TRUE(answered(1, [&] {
        auto* view = part<QTreeView>("BookMarkTreeView");
        view->expandAll();
        const QModelIndex root = controller().model()->rootIndex();
        // Debian moved from row 1 to row 2 of 常用: the new group 工具 & 参考 now sits at row 0 and 新闻
        // at row 1.
        const QModelIndex debian = controller().model()->index(2, 0, controller().model()->index(0, 0, root));
        ASSERT_EQ(debian.data().toString(), "Debian");
        view->setCurrentIndex(debian);
        // The delete acts on the view's current index, which is why the current index is set
        // first.
        form()->DeleteMenuItemClick();
    }));
    // One code per answered request, in order: the group add, the two favorite adds, then the
    // delete.
    EXPECT_EQ(m_codes, (QList<int> { 708, 700, 700, 703 }));
    EXPECT_EQ(messages().last(), "确定要删除收藏文件Debian吗?");
    const QString expected
        = QStringLiteral("[常用\\: [常用\\工具 & 参考\\: 搜索 A&B=https://www.example.org/?q=a&lang=zh] "
                         "[常用\\新闻\\: 演示新闻=%1]] Qt 文档=https://doc.qt.io/ "
                         "顶层=http://top.example/?a=1&b=2")
              .arg(news);
    EXPECT_EQ(shown(), expected);
    // Four favorites now: 搜索 A&B, 演示新闻, Qt 文档 and 顶层. Debian is gone and the groups are not
    // counted.
    EXPECT_EQ(controller().model()->caption(), "4个收藏");

    // A second session sees the same tree.
    restartClient();
    ASSERT_TRUE(openFavorites());
    EXPECT_EQ(shown(), expected);

    // Deleting a group reaches the service too; then the service and the client restart.
    m_prompter.answers.push_back(Prompter::Answer::Yes);
    ASSERT_TRUE(answered(1, [&] {
        const QModelIndex root = controller().model()->rootIndex();
        // After the restart the new group is row 0 under 常用, as in the expected tree above.
        const QModelIndex common = controller().model()->index(0, 0, root);
        const QModelIndex tools = controller().model()->index(0, 0, common);
        ASSERT_EQ(tools.data().toString(), "工具 & 参考");
        part<QTreeView>("BookMarkTreeView")->setCurrentIndex(tools);
        form()->DeleteMenuItemClick();
    }));
    // Only the last code is checked here; m_codes still holds the four from the first part of the
    // test.
    EXPECT_EQ(m_codes.last(), 704);
    closeClient();
    const QString data = m_service->dataDir();
    // The old service is destroyed before the new one is constructed on the same data folder, so
    // the two never run on it at once.
    m_service.reset();
    m_service = std::make_unique<DemoService>(QStringLiteral(QELU_SERVICE_PATH), data);
    ASSERT_TRUE(m_service->ready()) << m_service->output().toStdString();
    // The restarted service reports its own port, and the client is pointed at that port before it
    // starts.
    pointAt(m_service->port());
    startClient();
    ASSERT_TRUE(openFavorites());
    // Deleting the group also took its favorite 搜索 A&B, so the caption is back to 3.
    EXPECT_EQ(shown(),
        QStringLiteral("[常用\\: [常用\\新闻\\: 演示新闻=%1]] Qt 文档=https://doc.qt.io/ "
                       "顶层=http://top.example/?a=1&b=2")
            .arg(news));
    EXPECT_EQ(controller().model()->caption(), "3个收藏");
}

TEST_F(FavoritesWindowTest, SearchShowsMatchesAndComesBackToTheTree)
{
    startClient();
    ASSERT_TRUE(openFavorites());
    auto* box = part<QLineEdit>("EditSearch");
    // The hint is real text in the box, not a placeholder; text() returns it until a click clears
    // it.
    EXPECT_EQ(box->text(), "开始查找");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->text(), "");
    // Typing filters as it goes. The one match is shown flat, as a bare favorite with none of its
    // groups around it.
    QTest::keyClicks(box, QStringLiteral("ys"));
    EXPECT_EQ(controller().model()->caption(), "找到1个收藏");
    EXPECT_EQ(shown(), QStringLiteral("演示新闻=%1").arg(demoNewsAddress()));
    saveScreenshot(form(), QStringLiteral("favorites-search"));
    box->selectAll();
    // Emptying the box puts the hint text back and restores the full tree and caption.
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "开始查找");
    EXPECT_EQ(controller().model()->caption(), "3个收藏");
    EXPECT_EQ(shown(), DemoTree.arg(demoNewsAddress()));
}

TEST_F(FavoritesWindowTest, RefusedAddKeepsThePanelOpen)
{
    startClient();
    ASSERT_TRUE(openFavorites());
    form()->showAddFavorite();
    // Debian already exists under 常用\, so this add is refused with a message and the panel stays
    // open for a new name.
    fillAddPanel(QStringLiteral("Debian"), QStringLiteral("https://debian.org/"), QStringLiteral("常用\\"));
    QTest::mouseClick(part<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(form()->addPanelShown());
    EXPECT_EQ(messages().last(), "所选分组下已存在同名收藏，请重新命名");
    // Button2 closes the panel without adding anything; the caption still counts the original 3.
    QTest::mouseClick(part<QPushButton>("Button2"), Qt::LeftButton);
    EXPECT_FALSE(form()->addPanelShown());
    EXPECT_EQ(controller().model()->caption(), "3个收藏");
}

void writeLink(const QString& path, const QByteArray& url)
{
    // Creates the subfolders so links can sit in nested folders. The ASSERT inside this void
    // function only returns from it, and the caller carries on.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The Internet shortcut format: a section header and a URL= line, each ending in CRLF.
    file.write("[InternetShortcut]\r\nURL=" + url + "\r\n");
}

TEST_F(FavoritesWindowTest, ImportSendsOnlyWhatIsNewAndReloadsTheTree)
{
    // A folder of links beside what the service has: two known, two new.
    const QString links = m_home.filePath(QStringLiteral("收藏夹"));
    // Qt 文档 and Debian match favorites the service already has. 维基百科 is new in 常用 (with & in its
    // address), and 新浪 is new in a folder 新建 that has no group yet.
    writeLink(links + QStringLiteral("/Qt 文档.url"), "https://doc.qt.io/");
    writeLink(links + QStringLiteral("/常用/Debian.url"), "https://www.debian.org/");
    writeLink(links + QStringLiteral("/常用/维基百科.url"), "https://zh.wikipedia.org/wiki/A&B");
    writeLink(links + QStringLiteral("/新建/新浪.url"), "https://www.sina.com.cn/");

    // A Chromium profile in the home folder, for the chooser to list.
    const QString home = m_home.filePath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/.config/chromium/Default"));
    QFile bookmarks(home + QStringLiteral("/.config/chromium/Default/Bookmarks"));
    ASSERT_TRUE(bookmarks.open(QIODevice::WriteOnly));
    bookmarks.write(
        R"({"roots": {"bookmark_bar": {"type": "folder", "name": "", "children": []}}, "version": 1})");
    bookmarks.close();

    startClient();
    // The finder searches the test's home and config folders instead of the real ones.
    m_form->favorites()->setSourceFinder(
        [home] { return BookmarkSources::find(home, home + QStringLiteral("/.config")); });
    ASSERT_TRUE(openFavorites());
    const QString news = demoNewsAddress();
    QTest::mouseClick(part<QWidget>("Label8"), Qt::LeftButton);
    BookmarkImportChooser* chooser = m_form->favorites()->chooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(waitFor([&] { return chooser->isVisible(); }, 5000));
    EXPECT_EQ(chooser->findChild<QListWidget*>("lstSources")->count(), 1)
        << "the row that says nothing was found";
    saveScreenshot(chooser, QStringLiteral("favorites-import-chooser"));

    // The queued path answers the folder dialog that btnFolder opens.
    m_prompter.fileNames.push_back(links);
    // A single request is expected for the import, answered with one code.
    ASSERT_TRUE(answered(
        1, [&] { QTest::mouseClick(chooser->findChild<QPushButton*>("btnFolder"), Qt::LeftButton); }));
    EXPECT_EQ(m_codes, QList<int> { 706 });
    EXPECT_FALSE(chooser->isVisible());
    const QString expected
        = QStringLiteral("[新建\\: 新浪=https://www.sina.com.cn/] [常用\\: [常用\\新闻\\: 演示新闻=%1] "
                         "Debian=https://www.debian.org/ 维基百科=https://zh.wikipedia.org/wiki/A&B] "
                         "Qt 文档=https://doc.qt.io/")
              .arg(news);
    // The tree reloads some time after the answer, hence the wait rather than a direct compare.
    ASSERT_TRUE(waitFor([&] { return shown() == expected; }, 20000)) << shown().toStdString();
    EXPECT_EQ(controller().model()->caption(), "5个收藏");
    EXPECT_TRUE(part<QWidget>("Label8")->isEnabled());

    // The same folder again: nothing new, nothing sent.
    const QString lastSent = controller().lastRequest();
    m_prompter.fileNames.push_back(links);
    m_form->favorites()->importBookmarks();
    QTest::mouseClick(chooser->findChild<QPushButton*>("btnFolder"), Qt::LeftButton);
    EXPECT_EQ(messages().last(), "您的本地收藏夹没有增加新的内容，不需导入!");
    EXPECT_EQ(controller().lastRequest(), lastSent);
    EXPECT_TRUE(part<QWidget>("Label8")->isEnabled());
}

TEST_F(FavoritesWindowTest, ExportWritesABookmarkFile)
{
    startClient();
    ASSERT_TRUE(openFavorites());
    const QString file = m_home.filePath(QStringLiteral("导出.html"));
    // The queued file name answers the save dialog that LinkExport opens.
    m_prompter.fileNames.push_back(file);
    QTest::mouseClick(part<QWidget>("LinkExport"), Qt::LeftButton);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(written.readAll());
    // The file is checked for the Netscape bookmark header and for entries of both kinds: a group
    // heading and a favorite link.
    EXPECT_TRUE(html.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
    EXPECT_TRUE(html.contains("<DT><H3>常用</H3>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<DT><A HREF=\"https://www.debian.org/\">Debian</A>"));
    EXPECT_EQ(messages().last(), QStringLiteral("收藏夹已导出到 %1").arg(file));
}

} // namespace
} // namespace qelutest
