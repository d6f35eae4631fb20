// The feed-service events applied to the channel tree, the notices they give, and the
// deleting and moving the window asks for. The requests are recorded as the engine would
// receive them.

#include "feeds/ChannelTreeSync.h"
#include "feeds/ItemFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace feeds {
namespace {

// Stands in for the engine. Each request is recorded as one line of text in sent, so a test can
// compare the exact calls and their arguments.
class RecordingRequests : public FeedRequests {
public:
    void addGroup(const QString& name) override { sent.append(QStringLiteral("addGroup ") + name); }
    void modifyGroup(qint32 groupId, const QString& name) override
    {
        sent.append(QStringLiteral("modifyGroup %1 ").arg(groupId) + name);
    }
    void deleteGroup(qint32 groupId) override { sent.append(QStringLiteral("deleteGroup %1").arg(groupId)); }
    void addChannels(const QList<NewChannel>& channels) override
    {
        for (const NewChannel& channel : channels) {
            sent.append(QStringLiteral("addChannel %1 ").arg(channel.groupId) + channel.name);
        }
    }
    void modifyChannel(qint32 id, const QString& name, const QString& url, qint32 groupId) override
    {
        sent.append(QStringLiteral("modifyChannel %1 %2 %3 %4").arg(id).arg(name, url).arg(groupId));
    }
    void deleteChannel(qint32 id) override { sent.append(QStringLiteral("deleteChannel %1").arg(id)); }
    QStringList sent;
};

using Table = QHash<QByteArray, QByteArray>;

// Each test gets a fresh temporary folder used as the item-file prefix, a model, and a sync. The
// sync sends requests to the recorder and appends each notice, as a code and text, to m_notices.
class ChannelTreeSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_prefix = m_folder.path() + QLatin1Char('/');
    }

    // Loads the list in two pages. "1" is the group id, "2" its name and "3" the channel count,
    // and three keys per channel follow: 4-6 and 7-9 here. The second page uses group 0 for
    // top-level channel 3, and its end flag "TRUE" shows that the flag's case does not matter.
    void load()
    {
        m_sync.onFindTypeList(FeedEvent::fromHash({ { "end", "false" }, { "1", "10" },
            { "2", QStringLiteral("新闻").toUtf8() }, { "3", "2" }, { "4", "1" }, { "5", "甲" },
            { "6", "http://a/1" }, { "7", "2" }, { "8", "乙" }, { "9", "http://a/2" } }));
        m_sync.onFindTypeList(FeedEvent::fromHash({ { "end", "TRUE" }, { "1", "0" }, { "2", "" },
            { "3", "1" }, { "4", "3" }, { "5", "丙" }, { "6", "http://a/3" } }));
    }

    // Creates an empty item file for a channel, so the deletion tests can see whether it is
    // removed.
    void touchItemFile(qint32 id)
    {
        QFile file(ItemFile::pathFor(m_prefix, id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_folder;
    QString m_prefix;
    ChannelTreeModel m_model;
    RecordingRequests m_requests;
    QList<QPair<int, QString>> m_notices;
    // The prefix lambda reads m_prefix when it is called, so it sees the path set in SetUp even
    // though the sync is built before SetUp runs. m_sync comes after m_model and m_requests, so
    // both references are valid when it is built.
    ChannelTreeSync m_sync { m_model, m_requests, [this] { return m_prefix; },
        [this](int code, const QString& text) {
            m_notices.append({ code, text });
        } };
};

TEST_F(ChannelTreeSyncTest, TheListLoadsGroupByGroupAndTheLastStartsTheScheduler)
{
    QSignalSpy schedule(&m_sync, &ChannelTreeSync::scheduleWanted);
    QSignalSpy loaded(&m_sync, &ChannelTreeSync::loaded);
    load();
    EXPECT_EQ(m_model.groups().size(), 1); // group 0 holds the top-level channels
    EXPECT_EQ(m_model.channelsOf(10).size(), 2);
    EXPECT_EQ(m_model.channelsOf(0).first().Name, QStringLiteral("丙"));
    // Only the final page (end true) asks for the scheduler, once. Every page emits loaded, hence
    // two.
    EXPECT_EQ(schedule.size(), 1);
    EXPECT_EQ(loaded.size(), 2);

    // Without "1" or "3" nothing is added.
    m_sync.onFindTypeList(FeedEvent::fromHash({ { "end", "true" } }));
    m_sync.onFindTypeList(FeedEvent::fromHash({ { "end", "true" }, { "1", "30" }, { "2", "x" } }));
    EXPECT_EQ(m_model.nodeCount(), 4);
}

// One failed answer: the handler to call through a member pointer, the event it receives, and the
// notice code and text it must give.
struct NoticeRow {
    const char* name;
    void (ChannelTreeSync::*handler)(const FeedEvent&);
    Table table;
    int code;
    QString text;
};

void PrintTo(const NoticeRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChannelTreeSyncNoticeTest : public ChannelTreeSyncTest,
                                  public ::testing::WithParamInterface<NoticeRow> { };

TEST_P(ChannelTreeSyncNoticeTest, AFailureIsOneNoticeAndChangesNothing)
{
    load();
    const int nodes = m_model.nodeCount();
    (m_sync.*GetParam().handler)(FeedEvent::fromHash(GetParam().table));
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_EQ(m_notices.first().first, GetParam().code);
    EXPECT_EQ(m_notices.first().second, GetParam().text);
    EXPECT_EQ(m_model.nodeCount(), nodes);
}

// The code depends on the handler: 11 for adding a group, 12 for adding channels, 10 otherwise.
// "-8" gives a name-taken text, while "-2" (or "0" for group deletion and "-1" for the channel
// list) gives the handler's failure text.
INSTANTIATE_TEST_SUITE_P(Events, ChannelTreeSyncNoticeTest,
    ::testing::Values(
        NoticeRow { "AddTypeFailed", &ChannelTreeSync::onAddType, { { "id", "-2" } }, 11, "添加分组失败" },
        NoticeRow { "AddTypeTaken", &ChannelTreeSync::onAddType, { { "id", "-8" } }, 11, "与现有组重名" },
        NoticeRow {
            "ModifyTypeFailed", &ChannelTreeSync::onModifyType, { { "id", "-2" } }, 10, "修改分组失败" },
        NoticeRow {
            "ModifyTypeTaken", &ChannelTreeSync::onModifyType, { { "id", "-8" } }, 10, "与现有组重名" },
        NoticeRow {
            "DeleteTypeFailed", &ChannelTreeSync::onDeleteType, { { "id", "0" } }, 10, "删除分组失败" },
        NoticeRow { "AddRssOneTaken", &ChannelTreeSync::onAddRssInfo, { { "num", "1" }, { "1", "-8" } }, 12,
            "该资讯已存在" },
        NoticeRow { "AddRssOneFailed", &ChannelTreeSync::onAddRssInfo, { { "num", "1" }, { "1", "-2" } }, 12,
            "添加资讯失败" },
        NoticeRow { "ModifyRssTaken", &ChannelTreeSync::onModifyRss, { { "id", "-8" } }, 10, "该资讯已存在" },
        NoticeRow {
            "ModifyRssFailed", &ChannelTreeSync::onModifyRss, { { "id", "-2" } }, 10, "修改资讯失败" },
        NoticeRow {
            "DeleteRssFailed", &ChannelTreeSync::onDeleteRss, { { "id", "-2" } }, 10, "删除资讯失败" },
        NoticeRow { "FindRssListFailed", &ChannelTreeSync::onFindRssList, { { "1", "-1" } }, 10,
            "获取资讯列表失败" }),
    [](const ::testing::TestParamInfo<NoticeRow>& info) { return std::string(info.param.name); });

TEST_F(ChannelTreeSyncTest, AnAddedChannelIsFetchedAtOnceAndAnImportResumesTheScheduler)
{
    load();
    QSignalSpy fetchNow(&m_sync, &ChannelTreeSync::fetchNowWanted);
    QSignalSpy schedule(&m_sync, &ChannelTreeSync::scheduleWanted);
    // One accepted channel is added to group 10, and fetchNowWanted(url, id) is emitted so it is
    // fetched without waiting for the scheduler.
    m_sync.onAddRssInfo(FeedEvent::fromHash(
        { { "num", "1" }, { "1", "5" }, { "2", "丁" }, { "3", "http://a/5" }, { "4", "10" } }));
    EXPECT_EQ(m_model.channel(5)->GroupId, 10);
    ASSERT_EQ(fetchNow.size(), 1);
    EXPECT_EQ(fetchNow.first(), (QList<QVariant> { QStringLiteral("http://a/5"), 5 }));

    // Three answers, one refused: one notice, the two others added, the scheduler resumed.
    m_sync.setAddMode(ChannelTreeSync::AddMode::Import);
    // Each answer fills a block of four keys: 1-4, 5-8 and 9-12. The second block holds only the
    // refusal -8 in its first key, so it gives the single notice while channels 6 and 7 are added.
    m_sync.onAddRssInfo(FeedEvent::fromHash({ { "num", "3" }, { "1", "6" }, { "2", "a" }, { "3", "u6" },
        { "4", "0" }, { "5", "-8" }, { "9", "7" }, { "10", "b" }, { "11", "u7" }, { "12", "10" } }));
    EXPECT_NE(m_model.channel(6), nullptr);
    EXPECT_NE(m_model.channel(7), nullptr);
    EXPECT_EQ(m_notices, (QList<QPair<int, QString>> { { 12, QStringLiteral("该资讯已存在") } }));
    // In import mode the batch ends by resuming the scheduler, once.
    EXPECT_EQ(schedule.size(), 1);

    // An answer with "id": every channel failed.
    m_notices.clear();
    // When "id" is present, num decides the notice count: two channels give two notices.
    m_sync.onAddRssInfo(FeedEvent::fromHash({ { "num", "2" }, { "id", "-2" } }));
    EXPECT_EQ(m_notices.size(), 2);
}

TEST_F(ChannelTreeSyncTest, DuringAnImportGroupRefusalsAreWrittenOffNotShown)
{
    QSignalSpy writtenOff(&m_sync, &ChannelTreeSync::importGroupWrittenOff);
    QSignalSpy added(&m_sync, &ChannelTreeSync::groupAdded);
    QSignalSpy dialogDone(&m_sync, &ChannelTreeSync::groupDialogDone);
    // While importing, a refused group emits importGroupWrittenOff instead of a notice, and a
    // refused channel gives no notice either.
    m_sync.setImporting(true);
    m_sync.onAddType(FeedEvent::fromHash({ { "id", "-8" }, { "name", "x" } }));
    m_sync.onAddRssInfo(FeedEvent::fromHash({ { "num", "1" }, { "1", "-8" } }));
    // A group accepted during the import is still named from the UTF-8 "name" bytes and announced
    // through groupAdded.
    m_sync.onAddType(FeedEvent::fromHash({ { "id", "40" }, { "name", QStringLiteral("导入").toUtf8() } }));
    EXPECT_TRUE(m_notices.isEmpty());
    EXPECT_EQ(writtenOff.size(), 1);
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(dialogDone.size(), 0); // the import goes on; no dialog closes
    EXPECT_EQ(m_model.group(40)->Name, QStringLiteral("导入"));
}

TEST_F(ChannelTreeSyncTest, DeletingTakesTheItemFilesAtOnceAndPushesRemoveNodes)
{
    load();
    for (qint32 id : { 1, 2, 3 }) {
        touchItemFile(id);
    }
    // Deleting a group sends one request and at once removes the item files of its channels 1 and
    // 2 and the group node, without waiting for the answer.
    m_sync.deleteGroup(10);
    EXPECT_EQ(m_requests.sent, QStringList { QStringLiteral("deleteGroup 10") });
    EXPECT_FALSE(QFile::exists(ItemFile::pathFor(m_prefix, 1)));
    EXPECT_FALSE(QFile::exists(ItemFile::pathFor(m_prefix, 2)));
    EXPECT_EQ(m_model.group(10), nullptr);
    // The service's answer to our own request changes nothing more.
    m_sync.onDeleteType(FeedEvent::fromHash({ { "id", "10" } }));
    EXPECT_TRUE(m_notices.isEmpty());

    // Another session deleted channel 3: a push.
    QSignalSpy removed(&m_sync, &ChannelTreeSync::channelsRemoved);
    // push true marks a deletion made elsewhere: the channel and its item file go, and
    // channelsRemoved is emitted once.
    m_sync.onDeleteRss(FeedEvent::fromHash({ { "id", "3" }, { "push", "true" } }));
    EXPECT_EQ(m_model.channel(3), nullptr);
    EXPECT_FALSE(QFile::exists(ItemFile::pathFor(m_prefix, 3)));
    EXPECT_EQ(removed.size(), 1);
}

TEST_F(ChannelTreeSyncTest, ADropMovesAtOnceAndARefusedMoveGoesBack)
{
    load();
    // The drop moves channel 3 into group 10 in the model before any answer, sends the channel's
    // current name and url with the new group, and sets dragMove.
    m_sync.dropChannel(3, 10);
    EXPECT_EQ(m_model.channel(3)->GroupId, 10);
    EXPECT_EQ(m_requests.sent, QStringList { QStringLiteral("modifyChannel 3 丙 http://a/3 10") });
    EXPECT_TRUE(m_sync.dragMove());
    // While dragMove is set, the name in a successful answer is ignored.
    m_sync.onModifyRss(FeedEvent::fromHash({ { "id", "3" }, { "gid", "10" }, { "name", "x" } }));
    EXPECT_EQ(m_model.channel(3)->Name, QStringLiteral("丙")); // a drop's answer renames nothing

    m_sync.dropChannel(3, 0);
    // The refused move (-2) puts channel 3 back in group 10, where it stood before the second
    // drop, and gives one notice.
    m_sync.onModifyRss(FeedEvent::fromHash({ { "id", "-2" } }));
    EXPECT_EQ(m_model.channel(3)->GroupId, 10);
    EXPECT_EQ(m_notices.size(), 1);

    // The dialog's modify: renamed and moved by the answer.
    m_sync.clearDragMove();
    // With dragMove cleared, the answer is taken as the dialog's modify: name and group come from
    // the answer, and channelDialogDone is emitted.
    QSignalSpy done(&m_sync, &ChannelTreeSync::channelDialogDone);
    m_sync.onModifyRss(FeedEvent::fromHash({ { "id", "3" }, { "gid", "0" },
        { "name", QStringLiteral("丙二").toUtf8() }, { "url", "http://a/3" } }));
    EXPECT_EQ(m_model.channel(3)->GroupId, 0);
    EXPECT_EQ(m_model.channel(3)->Name, QStringLiteral("丙二"));
    EXPECT_EQ(done.size(), 1);
}

} // namespace
} // namespace feeds
