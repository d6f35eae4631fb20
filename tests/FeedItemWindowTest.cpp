// Reading the demo feeds through the windows, against a real qelu-service serving them over
// HTTP: a channel opened in the channel window lists its items with ages beside it, an item
// opened shows in the content view and stays read across a restart; an OPML file imported
// through the channel window adds its groups and channels on the service, and the export
// writes them back out.

#include "ClientFixture.h"

#include "common/UserFolders.h"
#include "feeds/ChannelTreeModel.h"
#include "feeds/FeedController.h"
#include "feeds/FeedReaderWindows.h"
#include "feeds/ItemContentBrowser.h"
#include "feeds/ItemFile.h"
#include "feeds/OpmlImportPanel.h"
#include "feeds/OpmlReader.h"
#include "feeds/TformItemContent.h"
#include "feeds/TformItemList.h"
#include "feeds/TformRSS.h"

#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QTreeView>

using feeds::ChannelTreeModel;
using feeds::FeedController;
using feeds::ItemListModel;
using feeds::TRSSItem;

namespace {

using namespace qelutest;

class FeedItemWindowTest : public ClientFixture {
protected:
    // Set in the constructor, so it is already in place when the fixture's SetUp runs.
    FeedItemWindowTest() { m_demoFeeds = true; }

    FeedController& feedsOf() { return *m_form->feedController(); }
    ChannelTreeModel& tree() { return feedsOf().model(); }
    feeds::TformItemList* list() { return feedsOf().readerWindows()->itemList(); }

    void openChannelWindow()
    {
        ASSERT_TRUE(signInAsDemo());
        QTest::mouseClick(control<QToolButton>("SpeedButton2"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return feedsOf().channelWindow()->isVisible(); }, 5000));
        // At least six rather than exactly six, because the same helper runs after the OPML
        // import, when the service holds nine channels.
        ASSERT_TRUE(waitFor([&] { return tree().channels().size() >= 6; }, 20000))
            << tree().channels().size();
    }

    qint32 channelNamed(const QString& part)
    {
        for (const TRSSItem& channel : tree().channels()) {
            // The first channel whose name contains part wins. When none does, -1 comes back, and
            // the ASSERT_GT checks stop the test.
            if (channel.Name.contains(part)) {
                return channel.Id;
            }
        }
        return -1;
    }

    bool fetched(qint32 id)
    {
        const QModelIndex at = tree().indexOfChannel(id);
        // A channel counts as fetched once its row reports more than zero items in total.
        return at.isValid() && at.data(ChannelTreeModel::TotalRole).toInt() > 0;
    }

    // Opens the channel as a click in the tree does and waits for its items.
    void openListed(qint32 id)
    {
        // The channel is opened only after it has been fetched, with up to 60 s allowed for that.
        ASSERT_TRUE(waitFor([&] { return fetched(id); }, 60000));
        feedsOf().openChannel(id);
        ASSERT_TRUE(waitFor([&] { return list()->isVisible() && list()->channelId() == id; }, 5000));
        ASSERT_TRUE(waitFor(
            [&] { return list()->model()->rowCount() > 0 && !list()->model()->item(0).placeholder; }, 20000));
    }
};

TEST_F(FeedItemWindowTest, OpeningAChannelListsItsItemsAndAnOpenedItemStaysReadAcrossARestart)
{
    startClient();
    openChannelWindow();
    const qint32 utf8 = channelNamed(QStringLiteral("RSS UTF-8"));
    const qint32 big5 = channelNamed(QStringLiteral("BIG5"));
    ASSERT_GT(utf8, 0);
    ASSERT_GT(big5, 0);

    openListed(utf8);
    ItemListModel* items = list()->model();
    for (int row = 0; row < items->rowCount(); ++row) {
        // Every row carries an age text and starts out unread.
        EXPECT_FALSE(items->data(items->index(row), ItemListModel::AgeRole).toString().isEmpty()) << row;
        EXPECT_FALSE(items->data(items->index(row), ItemListModel::ReadRole).toBool()) << row;
    }
    const QString title = items->item(1).title;

    QListView* view = list()->view();
    // Waits for the list window to reach its width, so that row 1's visualRect matches where the
    // row is drawn.
    ASSERT_TRUE(waitFor([&] { return list()->width() >= 250; }, 5000));
    const QRect second = view->visualRect(items->index(1));
    // A press at row 1's center opens the item. The test then checks that the content view shows
    // that item's title and that the row is marked read.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, second.center());
    feeds::TformItemContent* content = list()->content();
    ASSERT_TRUE(waitFor([&] { return content->isVisible() && content->width() >= 400; }, 5000));
    EXPECT_EQ(content->findChild<QLabel*>(QStringLiteral("labelTitle"))->text(), title);
    EXPECT_TRUE(items->data(items->index(1), ItemListModel::ReadRole).toBool());
    saveScreenshot(list(), QStringLiteral("TformItemList-demo"));
    saveScreenshot(content, QStringLiteral("TformItemContent-demo"));

    openListed(big5);
    // The BIG5 channel's first item is opened through openItem instead of a press.
    list()->openItem(0);
    ASSERT_TRUE(waitFor([&] { return content->isVisible() && content->width() >= 400; }, 5000));
    saveScreenshot(content, QStringLiteral("TformItemContent-demo-big5"));

    // A restart: the item is still read in its file, and in the list.
    closeClient();
    startClient();
    openChannelWindow();
    openListed(utf8);
    // The model is fetched again because the restarted client has a new list window.
    items = list()->model();
    int readRows = 0;
    for (int row = 0; row < items->rowCount(); ++row) {
        if (items->data(items->index(row), ItemListModel::ReadRole).toBool()) {
            ++readRows;
            EXPECT_EQ(items->item(row).title, title);
        }
    }
    EXPECT_EQ(readRows, 1);
}

TEST_F(FeedItemWindowTest, OpmlImportThroughTheChannelWindowAddsGroupsAndChannelsAndExportsThem)
{
    startClient();
    openChannelWindow();
    const QString path = m_home.filePath(QStringLiteral("list.opml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three channels, one of them in a nested group; 6 demo channels plus 3 gives the 9 waited for
    // below. The &amp; in the XML becomes a plain & in the address.
    file.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<opml version="2.0"><body>
  <outline title="导入的组"><outline text="导入频道" xmlUrl="%1/feeds/rss-utf8.xml?imported=1&amp;x=y"/>
    <outline title="子组"><outline text="嵌套频道" xmlUrl="%1/feeds/rdf-utf8.xml?imported=2"/></outline></outline>
  <outline text="顶层导入" xmlUrl="%1/feeds/atom-utf8.xml?imported=3"/>
</body></opml>
)")
                   .arg(m_service->feedsBase())
                   .toUtf8());
    file.close();

    m_prompter.fileNames.push_back(path);
    // Emitting the signal does what the channel window's import command does. The file dialog that
    // follows is answered by the queued path.
    emit feedsOf().importRequested();
    feeds::OpmlImportPanel* panel = feedsOf().readerWindows()->importPanel();
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }, 5000))
        << m_prompter.texts().join('|').toStdString();
    saveScreenshot(panel, QStringLiteral("OpmlImportPanel-channel-window"));
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("BtnConfirm")), Qt::LeftButton);
    // The completion notice is awaited for up to 30 s before the channel count is checked.
    ASSERT_TRUE(
        waitFor([&] { return m_prompter.texts().contains(QStringLiteral("导入RSS列表完成")); }, 30000));
    ASSERT_TRUE(waitFor([&] { return tree().channels().size() == 9; }, 20000)) << tree().channels().size();

    // What the service keeps: a new session's tree.
    closeClient();
    startClient();
    openChannelWindow();
    ASSERT_TRUE(waitFor([&] { return tree().channels().size() == 9; }, 20000));
    QStringList groups;
    for (const TRSSItem& group : tree().groups()) {
        groups.append(group.Name);
    }
    EXPECT_TRUE(groups.contains(QStringLiteral("导入的组")));
    // The nested group is stored under a flattened name: 导入的组 and 子组 joined by "_".
    EXPECT_TRUE(groups.contains(QStringLiteral("导入的组_子组")));

    const QString exported = m_home.filePath(QStringLiteral("export.opml"));
    ASSERT_TRUE(feedsOf().readerWindows()->exportTo(exported));
    QFile back(exported);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const feeds::OpmlReader::Result read = feeds::OpmlReader::read(back.readAll());
    ASSERT_TRUE(read.valid);
    EXPECT_EQ(feeds::OpmlReader::feedCount(read.outlines), 9);
    bool longAddress = false;
    for (const feeds::OpmlOutline& outline : read.outlines) {
        for (const feeds::OpmlOutline& child : outline.children) {
            // 导入频道 is a child of the top-level outline 导入的组. Its exported address must end
            // unescaped with "?imported=1&x=y".
            longAddress = longAddress || child.address.endsWith(QStringLiteral("?imported=1&x=y"));
        }
    }
    EXPECT_TRUE(longAddress);
}

} // namespace
