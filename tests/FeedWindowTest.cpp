// The feed reader's channel window and dialogs against a real qelu-service serving the demo
// feeds over HTTP: the tree loaded at sign-in and fetched, channels added by address, groups
// added, renamed and deleted, a channel moved by drag and drop and deleted with its item
// file, a second session's changes pushed in, and a feed handed over through the hand-off.

#include "ClientFixture.h"
#include "RawFeedSession.h"
#include "main/HandOffClient.h"

#include "ScopedEnv.h"
#include "common/UserFolders.h"
#include "feeds/FeedController.h"
#include "feeds/HistoryIni.h"
#include "feeds/ItemFile.h"
#include "feeds/TformAddChannel.h"
#include "feeds/TformAddGroup.h"
#include "feeds/TformHistory.h"
#include "feeds/TformRSS.h"

#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>

#include <future>

using feeds::ChannelTreeModel;
using feeds::FeedController;
using feeds::TRSSItem;

namespace {

using namespace qelutest;

class FeedWindowTest : public ClientFixture {
protected:
    // Set in the constructor, before the fixture's SetUp.
    FeedWindowTest() { m_demoFeeds = true; }

    FeedController& feedsOf() { return *m_form->feedController(); }
    ChannelTreeModel& tree() { return feedsOf().model(); }

    template <typename T> static T* in(QWidget* window, const char* name)
    {
        // Finds a part by object name in any window. A missing one is a non-fatal failure naming
        // it, and nullptr is returned.
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Signs in as the demo account, opens "我的订阅" and waits for the six demo channels.
    void openChannelWindow()
    {
        startClient();
        ASSERT_TRUE(signInAsDemo());
        QTest::mouseClick(control<QToolButton>("SpeedButton2"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return feedsOf().channelWindow()->isVisible(); }, 5000));
        ASSERT_TRUE(waitFor([&] { return tree().channels().size() == 6; }, 20000))
            << tree().channels().size();
    }

    const TRSSItem* groupNamed(const QString& name)
    {
        for (const TRSSItem& group : tree().groups()) {
            if (group.Name == name) {
                // Returns the model's own entry, not the loop copy. Tests that need the values
                // across later changes copy it, as in *groupNamed(...).
                return tree().group(group.GroupId);
            }
        }
        return nullptr;
    }

    const TRSSItem* channelWithUrl(const QString& url)
    {
        for (const TRSSItem& channel : tree().channels()) {
            if (channel.Url == url) {
                return tree().channel(channel.Id);
            }
        }
        return nullptr;
    }

    QString itemFile(qint32 id) const
    {
        // The item file path comes from the current user folder's prefix and the channel id.
        return feeds::ItemFile::pathFor(UserFolders::current().itemFilePrefix, id);
    }

    bool fetched(qint32 id)
    {
        const QModelIndex at = tree().indexOfChannel(id);
        return at.isValid() && at.data(ChannelTreeModel::TotalRole).toInt() > 0;
    }

    // Signs out and in again: the tree then shows what the service keeps.
    void signInAgain()
    {
        // Logs out through the tray, waits for the login panel to be idle, then signs in again.
        // The channels are reloaded from the service.
        m_form->trayLogoutClick();
        ASSERT_TRUE(loginPanelIdle());
        ASSERT_TRUE(signInAsDemo());
        ASSERT_TRUE(waitFor([&] { return !tree().channels().isEmpty(); }, 20000));
        QTest::qWait(300); // the last group of the list
    }
};

TEST_F(FeedWindowTest, DemoChannelsAppearInTheirGroupsAndAreFetched)
{
    openChannelWindow();
    // Two groups with two channels each, plus two channels at the top level (group id 0), make the
    // six demo channels.
    ASSERT_EQ(tree().groups().size(), 2);
    const TRSSItem* news = groupNamed(QStringLiteral("新闻"));
    const TRSSItem* life = groupNamed(QStringLiteral("生活"));
    ASSERT_TRUE(news && life);
    EXPECT_EQ(tree().channelsOf(news->GroupId).size(), 2);
    EXPECT_EQ(tree().channelsOf(life->GroupId).size(), 2);
    EXPECT_EQ(tree().channelsOf(0).size(), 2); // the Atom channels at the top level
    EXPECT_EQ(tree().channelsOf(news->GroupId).first().Name, QStringLiteral("演示新闻（RSS UTF-8）"));

    // Every channel is fetched once into its item file; the captions carry the counts.
    for (const TRSSItem& channel : tree().channels()) {
        ASSERT_TRUE(waitFor([&] { return fetched(channel.Id); }, 60000)) << channel.Name.toStdString();
        EXPECT_TRUE(QFile::exists(itemFile(channel.Id)));
        const QModelIndex at = tree().indexOfChannel(channel.Id);
        const int total = at.data(ChannelTreeModel::TotalRole).toInt();
        // Both %2 placeholders take the same total, so a channel with 10 items reads "Name
        // (10/10)", with two spaces before the bracket.
        EXPECT_EQ(tree().caption(at), QStringLiteral("%1  (%2/%2)").arg(channel.Name).arg(total));
    }
    EXPECT_FALSE(feedsOf().channelWindow()->isLoading());
    QTest::qWait(400); // the slide
    // After the slide, the channel window's bottom edge lines up with the main window's.
    EXPECT_EQ(feedsOf().channelWindow()->frameGeometry().bottom(), m_form->frameGeometry().bottom());
    saveScreenshot(feedsOf().channelWindow(), QStringLiteral("TformRSS"));

    // A click on a channel opens it for the item list, with its item file.
    QSignalSpy opened(&feedsOf(), &FeedController::channelOpened);
    QTreeView* view = feedsOf().channelWindow()->tree();
    const QModelIndex first = tree().indexOfChannel(tree().channelsOf(news->GroupId).first().Id);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().at(0).toInt(), first.data(ChannelTreeModel::IdRole).toInt());
    EXPECT_EQ(opened.first().at(3).toString(), itemFile(first.data(ChannelTreeModel::IdRole).toInt()));

    // "全部标为已读" on a group marks every item of its channels read.
    feedsOf().markAllRead(tree().indexOfGroup(news->GroupId));
    for (const TRSSItem& channel : tree().channelsOf(news->GroupId)) {
        feeds::RecItems items;
        ASSERT_EQ(feeds::ItemFile::read(itemFile(channel.Id), &items), feeds::ItemFile::Status::Ok);
        ASSERT_FALSE(items.isEmpty());
        for (const feeds::RecItem& item : items) {
            EXPECT_TRUE(item.read);
        }
    }
}

struct AddByAddressRow {
    // name labels the test and its screenshot; path is appended to the service's feeds base; title
    // is the channel name the check is expected to find.
    const char* name;
    const char* path;
    const char* title;
};

// Makes gtest print a row by its name in failure output.
void PrintTo(const AddByAddressRow& row, std::ostream* out)
{
    *out << row.name;
}

class FeedAddChannelTest : public FeedWindowTest, public testing::WithParamInterface<AddByAddressRow> { };

TEST_P(FeedAddChannelTest, AddsAChannelByAddressIntoAGroupAndFetchesIt)
{
    openChannelWindow();
    const AddByAddressRow& row = GetParam();
    // The same document under an address of its own (the fragment stays on this side).
    const QString url = m_service->feedsBase() + QString::fromLatin1(row.path) + QStringLiteral("#added");
    auto* dialog = feedsOf().addChannelWindow();
    dialog->setCheckTimeoutMs(20000);
    QTest::mouseClick(in<QWidget>(feedsOf().channelWindow(), "LinkAddChannel"), Qt::LeftButton);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(in<QWidget>(dialog, "pnlUrl")->isVisible());
    QTest::keyClicks(in<QLineEdit>(dialog, "editUrl"), url);
    saveScreenshot(dialog, QStringLiteral("TformAddChannel-address"));
    QTest::mouseClick(in<QPushButton>(dialog, "btnCheck"), Qt::LeftButton);
    // pnlUrl hides once the check succeeds. On a timeout, the messages shown are printed.
    ASSERT_TRUE(waitFor([&] { return in<QWidget>(dialog, "pnlUrl")->isHidden(); }, 30000))
        << m_prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(in<QLineEdit>(dialog, "editChannelName")->text(), QString::fromUtf8(row.title));
    EXPECT_EQ(in<QLineEdit>(dialog, "editChannelURL")->text(), url);
    auto* groups = in<QComboBox>(dialog, "cmbboxGroup");
    // The three entries are 根目录 first, then the two demo groups.
    ASSERT_EQ(groups->count(), 3);
    EXPECT_EQ(groups->itemText(0), QStringLiteral("根目录"));
    groups->setCurrentIndex(groups->findText(QStringLiteral("生活")));
    saveScreenshot(dialog, QStringLiteral("TformAddChannel-") + QString::fromLatin1(row.name));
    QTest::mouseClick(in<QPushButton>(dialog, "btnConfirm"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());

    ASSERT_TRUE(waitFor([&] { return channelWithUrl(url) != nullptr; }, 15000));
    const TRSSItem added = *channelWithUrl(url);
    EXPECT_EQ(added.Name, QString::fromUtf8(row.title));
    EXPECT_EQ(added.GroupId, groupNamed(QStringLiteral("生活"))->GroupId);
    ASSERT_TRUE(waitFor([&] { return fetched(added.Id); }, 60000));
    EXPECT_TRUE(QFile::exists(itemFile(added.Id)));

    // Adding the same address again is refused by the service.
    m_prompter.shown.clear();
    // The same address is sent straight through the requests object, bypassing the dialog; the
    // refusal arrives as a message.
    feedsOf().requests().addChannels({ { 0, added.Name, url } });
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 15000));
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("该资讯已存在") });
}

INSTANTIATE_TEST_SUITE_P(Formats, FeedAddChannelTest,
    testing::Values(AddByAddressRow { "Rss", "/feeds/rss-gbk.xml", "演示新闻（RSS GBK）" },
        AddByAddressRow { "Rdf", "/feeds/rdf-utf8.xml", "演示生活（RDF UTF-8）" },
        AddByAddressRow { "Atom", "/feeds/atom-utf8.xml", "演示博客（Atom UTF-8）" }),
    [](const testing::TestParamInfo<AddByAddressRow>& info) { return std::string(info.param.name); });

TEST_F(FeedWindowTest, AnUnreachableAddressClosesTheDialogWithItsMessage)
{
    openChannelWindow();
    auto* dialog = feedsOf().addChannelWindow();
    feedsOf().channelWindow()->addChannelClicked();
    ASSERT_TRUE(dialog->isVisible());
    QTest::keyClicks(
        in<QLineEdit>(dialog, "editUrl"), m_service->feedsBase() + QStringLiteral("/feeds/none.xml"));
    QTest::mouseClick(in<QPushButton>(dialog, "btnCheck"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !dialog->isVisible(); }, 30000));
    // An address that cannot be fetched closes the dialog, and exactly this message is shown.
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("该网址对应网页暂时无法访问,请稍后再试") });

    // An empty address is refused before anything is fetched.
    m_prompter.shown.clear();
    feedsOf().channelWindow()->addChannelClicked();
    QTest::mouseClick(in<QPushButton>(dialog, "btnCheck"), Qt::LeftButton);
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("资讯地址不能为空!") });
    // No check was started for the empty address.
    EXPECT_FALSE(dialog->checkRunning());
}

TEST_F(FeedWindowTest, GroupsAreAddedRenamedAndDeleted)
{
    openChannelWindow();
    auto* dialog = feedsOf().addGroupWindow();
    QTest::mouseClick(in<QWidget>(feedsOf().channelWindow(), "LinkAddGroup"), Qt::LeftButton);
    ASSERT_TRUE(dialog->isVisible());
    auto* name = in<QLineEdit>(dialog, "editGroupName");

    // The reserved name and a taken name are refused; the dialog stays open.
    name->setText(QStringLiteral("好友博客"));
    QTest::mouseClick(in<QPushButton>(dialog, "btnConfirm"), Qt::LeftButton);
    // The reserved name is refused at once, without a wait. The taken name below needs a wait
    // before its message appears.
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("\"好友博客\"是默认的系统资讯组，请更名") });
    name->clear();
    name->setText(QStringLiteral("新闻"));
    QTest::mouseClick(in<QPushButton>(dialog, "btnConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return m_prompter.texts().size() == 2; }, 15000));
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("与现有组重名"));
    EXPECT_TRUE(dialog->isVisible());

    name->clear();
    // & and angle brackets check that the name comes back exactly as typed.
    name->setText(QStringLiteral("科技 & <代码>"));
    saveScreenshot(dialog, QStringLiteral("TformAddGroup"));
    QTest::mouseClick(in<QPushButton>(dialog, "btnConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return groupNamed(QStringLiteral("科技 & <代码>")) != nullptr; }, 15000))
        << tree().groups().last().Name.toStdString()
        << m_prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(dialog->isVisible());
    const qint32 added = groupNamed(QStringLiteral("科技 & <代码>"))->GroupId;

    // Renamed through "修改分组".
    feedsOf().editNode(tree().indexOfGroup(added));
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("科技 & <代码>"));
    name->clear();
    name->setText(QStringLiteral("科技"));
    QTest::mouseClick(in<QPushButton>(dialog, "btnConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return tree().group(added)->Name == QStringLiteral("科技"); }, 15000));
    EXPECT_FALSE(dialog->isVisible());

    // "删除分组" of 新闻 after a "yes": the group and its channels' item files go at once.
    const TRSSItem news = *groupNamed(QStringLiteral("新闻"));
    const QList<TRSSItem> newsChannels = tree().channelsOf(news.GroupId);
    for (const TRSSItem& channel : newsChannels) {
        // The channels must be fetched first so that their item files exist; otherwise the checks
        // after the delete would prove nothing.
        ASSERT_TRUE(waitFor([&] { return fetched(channel.Id); }, 60000));
    }
    m_prompter.shown.clear();
    m_prompter.answers.push_back(Prompter::Answer::Yes);
    feedsOf().deleteNode(tree().indexOfGroup(news.GroupId));
    ASSERT_EQ(m_prompter.texts(), QStringList { QStringLiteral("确定要删除新闻") });
    // The group is gone right after deleteNode returns, without waiting for any answer.
    EXPECT_EQ(tree().group(news.GroupId), nullptr);
    for (const TRSSItem& channel : newsChannels) {
        EXPECT_FALSE(QFile::exists(itemFile(channel.Id)));
    }

    // The service kept all of it.
    ASSERT_NO_FATAL_FAILURE(signInAgain());
    // 生活 and 科技 remain: 科技 was added and 新闻 deleted.
    ASSERT_TRUE(waitFor([&] { return tree().groups().size() == 2; }, 15000));
    EXPECT_NE(groupNamed(QStringLiteral("科技")), nullptr);
    EXPECT_EQ(groupNamed(QStringLiteral("新闻")), nullptr);
}

TEST_F(FeedWindowTest, ADroppedChannelMovesToTheTargetGroup)
{
    openChannelWindow();
    const TRSSItem life = *groupNamed(QStringLiteral("生活"));
    const TRSSItem news = *groupNamed(QStringLiteral("新闻"));
    const TRSSItem atom = tree().channelsOf(0).first();

    // Dropped onto a group: its last child. The drop goes through the model as the view
    // hands it over.
    std::unique_ptr<QMimeData> dragged(tree().mimeData({ tree().indexOfChannel(atom.Id) }));
    ASSERT_TRUE(dragged);
    ASSERT_TRUE(
        tree().canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, tree().indexOfGroup(life.GroupId)));
    // Row and column -1 with a group as parent mean a drop onto the group itself, and the channel
    // is appended as its last child.
    tree().dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, tree().indexOfGroup(life.GroupId));
    EXPECT_EQ(tree().channel(atom.Id)->GroupId, life.GroupId);
    EXPECT_EQ(tree().channelsOf(life.GroupId).last().Id, atom.Id);

    // Dropped onto a channel of another group: beside it.
    const TRSSItem target = tree().channelsOf(news.GroupId).first();
    dragged.reset(tree().mimeData({ tree().indexOfChannel(atom.Id) }));
    // Dropping onto a channel puts the dragged channel into that channel's group.
    tree().dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, tree().indexOfChannel(target.Id));
    EXPECT_EQ(tree().channel(atom.Id)->GroupId, news.GroupId);

    // Neither a group nor empty space can be dragged or dropped onto.
    EXPECT_EQ(tree().mimeData({ tree().indexOfGroup(life.GroupId) }), nullptr);
    EXPECT_FALSE(tree().canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, QModelIndex()));

    QTest::qWait(500); // the service's answers; a refusal would show a notice
    EXPECT_TRUE(m_prompter.texts().isEmpty()) << m_prompter.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_NO_FATAL_FAILURE(signInAgain());
    ASSERT_TRUE(waitFor([&] { return tree().channel(atom.Id) != nullptr; }, 15000));
    EXPECT_EQ(tree().channel(atom.Id)->GroupId, news.GroupId);
}

TEST_F(FeedWindowTest, ADeletedChannelTakesItsItemFile)
{
    openChannelWindow();
    const TRSSItem channel = tree().channelsOf(0).last();
    ASSERT_TRUE(waitFor([&] { return fetched(channel.Id); }, 60000));
    ASSERT_TRUE(QFile::exists(itemFile(channel.Id)));

    // "No" keeps it.
    m_prompter.answers.push_back(Prompter::Answer::No);
    // The queued No keeps the channel in the tree.
    feedsOf().deleteNode(tree().indexOfChannel(channel.Id));
    EXPECT_NE(tree().channel(channel.Id), nullptr);

    // The popup menu names what it acts on.
    feedsOf().channelWindow()->preparePopup(tree().indexOfChannel(channel.Id));
    auto* remove
        = feedsOf().channelWindow()->popupMenu()->findChild<QAction*>(QStringLiteral("deletemenuitem"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("删除频道"));
    EXPECT_TRUE(remove->isEnabled());
    feedsOf().channelWindow()->preparePopup(QModelIndex());
    EXPECT_FALSE(remove->isEnabled());
    feedsOf().channelWindow()->preparePopup(tree().indexOfChannel(channel.Id));

    const QString caption = tree().caption(tree().indexOfChannel(channel.Id));
    m_prompter.shown.clear();
    m_prompter.answers.push_back(Prompter::Answer::Yes);
    remove->trigger();
    // The question ends with the channel's caption as the tree showed it.
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("确定要删除") + caption });
    EXPECT_EQ(tree().channel(channel.Id), nullptr);
    EXPECT_FALSE(QFile::exists(itemFile(channel.Id)));

    ASSERT_NO_FATAL_FAILURE(signInAgain());
    // One of the six demo channels was deleted, leaving five.
    EXPECT_EQ(tree().channels().size(), 5);
    EXPECT_EQ(tree().channel(channel.Id), nullptr);
}

TEST_F(FeedWindowTest, ASecondSessionsChangesArePushedIntoTheTree)
{
    openChannelWindow();
    // A second session for the demo account that talks to the service directly. Its changes reach
    // this client without any action on this side.
    RawFeedSession phone(m_service->port());
    ASSERT_TRUE(phone.signIn(QStringLiteral("demo"), m_service->password()));

    // Added there: it appears here and is fetched.
    const QString url = m_service->feedsBase() + QStringLiteral("/feeds/rss-utf8.xml#phone");
    // An empty reply counts as a failed request.
    ASSERT_FALSE(phone.addChannel(0, QStringLiteral("手机上添加"), url).empty());
    ASSERT_TRUE(waitFor([&] { return channelWithUrl(url) != nullptr; }, 15000));
    const TRSSItem added = *channelWithUrl(url);
    EXPECT_EQ(added.Name, QStringLiteral("手机上添加"));
    ASSERT_TRUE(waitFor([&] { return fetched(added.Id); }, 60000));

    // Deleted there: gone here with its item file.
    ASSERT_FALSE(phone.deleteChannel(added.Id).empty());
    ASSERT_TRUE(waitFor([&] { return tree().channel(added.Id) == nullptr; }, 15000));
    // A channel removed by the other session also takes its item file here.
    EXPECT_FALSE(QFile::exists(itemFile(added.Id)));

    // A group deleted there.
    const TRSSItem life = *groupNamed(QStringLiteral("生活"));
    ASSERT_FALSE(phone.deleteGroup(life.GroupId).empty());
    ASSERT_TRUE(waitFor([&] { return tree().group(life.GroupId) == nullptr; }, 15000));
    // Only 新闻 is left after 生活 was deleted from the other session.
    EXPECT_EQ(tree().groups().size(), 1);
}

TEST_F(FeedWindowTest, AChannelIsRenamedAndMovedThroughTheDialog)
{
    openChannelWindow();
    const TRSSItem news = *groupNamed(QStringLiteral("新闻"));
    const TRSSItem channel = tree().channelsOf(news.GroupId).first();
    auto* dialog = feedsOf().addChannelWindow();

    // Untouched group list: the channel stays in its group, under its new name.
    feedsOf().editNode(tree().indexOfChannel(channel.Id));
    ASSERT_TRUE(dialog->isVisible());
    // Editing a channel opens the add-channel dialog in Modify mode: the address panel is hidden,
    // and the confirm button reads 修改.
    EXPECT_EQ(dialog->mode(), feeds::TformAddChannel::Mode::Modify);
    EXPECT_TRUE(in<QWidget>(dialog, "pnlUrl")->isHidden());
    EXPECT_EQ(in<QPushButton>(dialog, "btnConfirm")->text(), QStringLiteral("修改"));
    auto* groups = in<QComboBox>(dialog, "cmbboxGroup");
    // The group list starts on the channel's current group. Confirming without touching it keeps
    // the channel where it is.
    EXPECT_EQ(groups->currentText(), QStringLiteral("新闻"));
    in<QLineEdit>(dialog, "editChannelName")->setText(QStringLiteral("改名的频道"));
    QTest::mouseClick(in<QPushButton>(dialog, "btnConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !dialog->isVisible(); }, 15000));
    EXPECT_EQ(tree().channel(channel.Id)->Name, QStringLiteral("改名的频道"));
    EXPECT_EQ(tree().channel(channel.Id)->GroupId, news.GroupId);

    // "根目录" moves it to the top level; an empty name is refused first.
    feedsOf().editNode(tree().indexOfChannel(channel.Id));
    in<QLineEdit>(dialog, "editChannelName")->clear();
    QTest::mouseClick(in<QPushButton>(dialog, "btnConfirm"), Qt::LeftButton);
    // An empty name is refused without a wait, and the dialog stays open.
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("资讯名称不能为空!") });
    EXPECT_TRUE(dialog->isVisible());
    in<QLineEdit>(dialog, "editChannelName")->setText(QStringLiteral("改名的频道"));
    // Index 0 is 根目录, which moves the channel to group id 0. It then becomes the last channel at
    // the top level.
    groups->setCurrentIndex(0);
    QTest::mouseClick(in<QPushButton>(dialog, "btnConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return tree().channel(channel.Id)->GroupId == 0; }, 15000));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(tree().channelsOf(0).last().Id, channel.Id);
}

TEST_F(FeedWindowTest, TheRefreshIntervalIsChosenInTheWindowMenuAndKept)
{
    openChannelWindow();
    // Refreshing starts at 30 minutes and is active.
    EXPECT_EQ(feedsOf().scheduler().refreshMinutes(), 30);
    EXPECT_TRUE(feedsOf().scheduler().refreshActive());
    QMenu* menu = feedsOf().channelWindow()->windowMenu();
    auto* hourly = menu->findChild<QAction*>(QStringLiteral("refresh60"));
    ASSERT_NE(hourly, nullptr);
    hourly->trigger();
    EXPECT_TRUE(hourly->isChecked());
    EXPECT_EQ(feedsOf().scheduler().refreshMinutes(), 60);

    ASSERT_NO_FATAL_FAILURE(signInAgain());
    // The choice of 60 minutes survives signing out and back in, and the menu shows it checked.
    EXPECT_EQ(feedsOf().scheduler().refreshMinutes(), 60);
    EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("refresh60"))->isChecked());
    // refresh0 turns refreshing off.
    menu->findChild<QAction*>(QStringLiteral("refresh0"))->trigger();
    EXPECT_FALSE(feedsOf().scheduler().refreshActive());

    // Signed out, nothing refreshes.
    menu->findChild<QAction*>(QStringLiteral("refresh15"))->trigger();
    m_form->trayLogoutClick();
    // After logout, refreshing is inactive even though refresh15 was chosen just before, and the
    // tree is empty.
    EXPECT_FALSE(feedsOf().scheduler().refreshActive());
    EXPECT_TRUE(tree().channels().isEmpty());
}

// The add-in's side runs on a thread of its own: its calls block while this thread answers.
QList<qint32> handOverFromTheAddIn(const QString& title, const QString& address)
{
    // launch::async runs handOver on a new thread. It blocks there, while waitFor keeps this
    // thread's events running so the client can answer.
    auto answers = std::async(std::launch::async, [&] { return HandOffClient::handOver(title, address); });
    waitFor([&] { return answers.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    // If the wait timed out, get still blocks until handOver returns. It then yields the result or
    // rethrows the thread's exception.
    return answers.get();
}

TEST_F(FeedWindowTest, AHandedOverFeedOpensTheAddChannelWindowFilledIn)
{
    openChannelWindow();
    const QString url = m_service->feedsBase() + QStringLiteral("/feeds/atom-big5.xml#handed");
    // The add-in's answers are compared exactly as handOver returns them.
    EXPECT_EQ(handOverFromTheAddIn(QStringLiteral("交给我的频道"), url), QList<qint32>({ -1, 1 }));
    auto* dialog = feedsOf().addChannelWindow();
    ASSERT_TRUE(dialog->isVisible());
    // A handed-over feed skips the address check: the panel is hidden, and the name and address
    // are already filled in.
    EXPECT_TRUE(in<QWidget>(dialog, "pnlUrl")->isHidden());
    EXPECT_EQ(in<QLineEdit>(dialog, "editChannelName")->text(), QStringLiteral("交给我的频道"));
    EXPECT_EQ(in<QLineEdit>(dialog, "editChannelURL")->text(), url);
    saveScreenshot(dialog, QStringLiteral("TformAddChannel-handed-over"));
    QTest::mouseClick(in<QPushButton>(dialog, "btnConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return channelWithUrl(url) != nullptr; }, 15000));
    // The group list was left as it opened, and the channel lands at the top level.
    EXPECT_EQ(channelWithUrl(url)->GroupId, 0);
}

} // namespace

// "搜索历史记录" against the real service: the feeds a search found earlier (kept in the user's
// history.ini) are listed and the checked ones are added through the service. The browsers'
// history is that of an empty home folder.
TEST_F(FeedWindowTest, FeedsFoundInTheHistoryAreAddedThroughTheService)
{
    const QString home = m_home.filePath(QStringLiteral("browser-home"));
    // Both variables point at the empty folder while the test runs, so the browsers' history
    // contributes nothing and only history.ini is listed.
    ScopedEnv homeEnv("HOME", home.toUtf8());
    ScopedEnv configEnv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    openChannelWindow();
    const QString fresh = m_service->feedsBase() + QStringLiteral("/feeds/rss-gbk.xml#history");
    const QString second = m_service->feedsBase() + QStringLiteral("/feeds/atom-utf8.xml#history");
    {
        // The block ends the HistoryIni object's lifetime before the history window opens and the
        // search reads the file.
        feeds::HistoryIni ini(UserFolders::current().userFolder + QStringLiteral("/history.ini"));
        ini.setConsent(feeds::HistoryIni::Consent::Allowed);
        ini.addFeed({ second, QStringLiteral("另一个资讯") });
        ini.addFeed({ fresh, QStringLiteral("历史中的资讯") });
    }

    QSignalSpy finished(&feedsOf().historySearch(), &feeds::HistorySearch::scanFinished);
    QTest::mouseClick(control<QToolButton>("SpeedButton4"), Qt::LeftButton);
    feeds::TformHistory* window = feedsOf().historyWindow();
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 60000));
    EXPECT_EQ(in<QLabel>(window, "lblState")->text(), QStringLiteral("查找已完成"));
    auto* list = in<QTreeView>(window, "TreeView1");
    ASSERT_EQ(list->model()->rowCount(), 2);
    // Row 0 is the feed added second to the ini.
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("历史中的资讯"));

    m_prompter.shown.clear();
    // The two clicks add the checked rows through the service; the list empties at once.
    QTest::mouseClick(in<QPushButton>(window, "SelectButton"), Qt::LeftButton);
    QTest::mouseClick(in<QPushButton>(window, "btnConfirm"), Qt::LeftButton);
    EXPECT_EQ(list->model()->rowCount(), 0);
    ASSERT_TRUE(waitFor([&] { return channelWithUrl(fresh) != nullptr; }, 15000));
    EXPECT_EQ(channelWithUrl(fresh)->Name, QStringLiteral("历史中的资讯"));
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 15000));
    // Both listed feeds were added, under the names from the ini.
    EXPECT_NE(channelWithUrl(second), nullptr);
    EXPECT_EQ(m_prompter.texts(),
        QStringList {
            QStringLiteral("成功添加到您的手机，通过qelu您可以收到他们的更新提示，并且随时随地浏览。") });
    EXPECT_TRUE(in<QLabel>(window, "lblState")->text().isEmpty());
    EXPECT_TRUE(in<QPushButton>(window, "btnConfirm")->isEnabled());
    // Adding them also removed them from history.ini.
    EXPECT_TRUE(feeds::HistoryIni(UserFolders::current().userFolder + QStringLiteral("/history.ini"))
                    .feeds()
                    .isEmpty());
}
