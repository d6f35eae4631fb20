// The channel tree model: where nodes go, how they are renamed and moved, the captions, the
// snapshot the scheduler reads, and drag and drop.

#include "feeds/ChannelTreeModel.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace feeds {
namespace {

// Each test starts from groups 10 and 20, with channel 1 in group 10, channel 2 in group 20 and
// channel 3 at the top level (group 0). The tester checks every model change against the
// item-model rules and aborts the test on a violation.
class ChannelTreeModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tester is attached before any node is added, so the inserts themselves are checked
        // too.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            &m_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_model.AddGroup(10, QStringLiteral("新闻"));
        m_model.AddGroup(20, QStringLiteral("生活"));
        m_model.AddChannel(1, QStringLiteral("甲"), 10, QStringLiteral("http://a/1"));
        m_model.AddChannel(2, QStringLiteral("乙"), 20, QStringLiteral("http://a/2"));
        m_model.AddChannel(3, QStringLiteral("丙"), 0, QStringLiteral("http://a/3"));
    }

    // Lists one group's channel ids in model order; group 0 gives the top-level channels.
    QList<qint32> idsOf(qint32 groupId) const
    {
        QList<qint32> ids;
        for (const TRSSItem& item : m_model.channelsOf(groupId)) {
            ids.append(item.Id);
        }
        return ids;
    }

    // m_model is declared before m_tester, so the tester is destroyed first and never watches a
    // destroyed model.
    ChannelTreeModel m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(ChannelTreeModelTest, GroupsComeFirstInOrderAndChannelsGoIntoTheirGroup)
{
    // The top level holds the two groups and then channel 3, so there are three rows. nodeCount
    // counts two groups plus three channels, giving 5.
    EXPECT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.index(0, 0).data().toString(), QStringLiteral("新闻"));
    EXPECT_EQ(m_model.index(2, 0).data().toString(), QStringLiteral("丙"));
    EXPECT_EQ(idsOf(10), QList<qint32> { 1 });
    EXPECT_EQ(idsOf(0), QList<qint32> { 3 });
    EXPECT_EQ(m_model.nodeCount(), 5);

    // A group id of 0 makes no group; a channel of an unknown group sits at the top level.
    m_model.AddGroup(0, QStringLiteral("无"));
    // Group 99 does not exist, so the channel lands at the top level while keeping GroupId 99 as
    // given.
    m_model.AddChannel(4, QStringLiteral("丁"), 99, QStringLiteral("http://a/4"));
    EXPECT_EQ(m_model.groups().size(), 2);
    EXPECT_EQ(idsOf(0), (QList<qint32> { 3, 4 }));
    EXPECT_EQ(m_model.channel(4)->GroupId, 99);
}

TEST_F(ChannelTreeModelTest, EditRenamesInPlaceOrMovesAcrossGroups)
{
    // As these calls use it, the first argument is the target group and the second is the channel
    // id. A second argument of -1 with a third of 0 renames the group itself, as in the last call.
    m_model.EditRSS(10, 1, 1, QStringLiteral("甲二"), QStringLiteral("http://a/1b"));
    EXPECT_EQ(m_model.channel(1)->Name, QStringLiteral("甲二"));
    EXPECT_EQ(m_model.channel(1)->Url, QStringLiteral("http://a/1b"));
    EXPECT_EQ(idsOf(10), QList<qint32> { 1 });

    // A move to another group appends the channel after that group's existing channels: group 20
    // held [2] and now holds [2, 1].
    m_model.EditRSS(20, 1, 1, QStringLiteral("甲三"), QStringLiteral("http://a/1b"));
    EXPECT_EQ(idsOf(10), QList<qint32>());
    EXPECT_EQ(idsOf(20), (QList<qint32> { 2, 1 }));

    // Moving channel 2 to group 0 places it after channel 3 at the top level.
    m_model.EditRSS(0, 2, 1, QStringLiteral("乙"), QStringLiteral("http://a/2"));
    EXPECT_EQ(idsOf(0), (QList<qint32> { 3, 2 }));

    m_model.EditRSS(20, -1, 0, QStringLiteral("生活二"), QString());
    EXPECT_EQ(m_model.group(20)->Name, QStringLiteral("生活二"));
}

TEST_F(ChannelTreeModelTest, CaptionsCarryTheFetchCounts)
{
    const QModelIndex channel = m_model.indexOfChannel(1);
    EXPECT_EQ(channel.data().toString(), QStringLiteral("甲"));
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    // setCounts(1, 3, 40) turns the caption into the name, two spaces, then "(3/40)", and emits
    // dataChanged exactly once. A first count of 0 still shows the suffix.
    m_model.setCounts(1, 3, 40);
    EXPECT_EQ(channel.data().toString(), QStringLiteral("甲  (3/40)"));
    EXPECT_EQ(changed.size(), 1);
    m_model.setCounts(1, 0, 40);
    EXPECT_EQ(channel.data().toString(), QStringLiteral("甲  (0/40)"));
}

TEST_F(ChannelTreeModelTest, RemovingAGroupTakesItsChannels)
{
    // Removing group 10 drops channel 1 with it, so the node count goes from 5 to 3. Removing an
    // id that is already gone returns false.
    EXPECT_TRUE(m_model.removeGroup(10));
    EXPECT_EQ(m_model.channel(1), nullptr);
    EXPECT_EQ(m_model.nodeCount(), 3);
    EXPECT_FALSE(m_model.removeGroup(10));
    EXPECT_TRUE(m_model.removeChannel(3));
    EXPECT_FALSE(m_model.removeChannel(3));
    m_model.clear();
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.nodeCount(), 0);
}

TEST_F(ChannelTreeModelTest, TheSnapshotListsEveryNodeInTreeOrder)
{
    // Marks channel 2 as fetched so the flag can be seen in the snapshot.
    m_model.setFetched(2, true);
    const ChannelSnapshot nodes = m_model.snapshot();
    ASSERT_EQ(nodes.size(), 5);
    QList<qint32> order;
    for (const ChannelNode& node : nodes) {
        // Kind 1 marks a channel and groups are written as -1. The order is group 10, channel 1,
        // group 20, channel 2, channel 3: each group comes before its channels, and top-level
        // channels come last.
        order.append(node.kind == 1 ? node.id : -1);
    }
    EXPECT_EQ(order, (QList<qint32> { -1, 1, -1, 2, 3 }));
    // Index 3 is channel 2, the one marked as fetched above.
    EXPECT_TRUE(nodes[3].fetched);
    EXPECT_EQ(nodes[1].url, QStringLiteral("http://a/1"));
}

TEST_F(ChannelTreeModelTest, OnlyChannelsAreDraggedAndADropAsksForTheMove)
{
    // A group is not draggable: mimeData returns null for it.
    EXPECT_EQ(m_model.mimeData({ m_model.indexOfGroup(10) }), nullptr);
    std::unique_ptr<QMimeData> dragged(m_model.mimeData({ m_model.indexOfChannel(3) }));
    ASSERT_TRUE(dragged);
    QSignalSpy dropped(&m_model, &ChannelTreeModel::channelDropped);

    // Onto a group: that group. Onto a channel: the channel's group. Onto nothing: refused.
    EXPECT_TRUE(m_model.canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, m_model.indexOfGroup(20)));
    // A drop onto group 20 asks for group 20, and a drop onto channel 1 asks for channel 1's
    // group, 10. Each drop only emits channelDropped(channel, group).
    m_model.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, m_model.indexOfGroup(20));
    m_model.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, m_model.indexOfChannel(1));
    EXPECT_FALSE(m_model.canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    ASSERT_EQ(dropped.size(), 2);
    EXPECT_EQ(dropped[0], (QList<QVariant> { 3, 20 }));
    EXPECT_EQ(dropped[1], (QList<QVariant> { 3, 10 }));
    // The drop itself moved nothing.
    EXPECT_EQ(idsOf(0), QList<qint32> { 3 });

    // A foreign drag is refused.
    QMimeData text;
    text.setText(QStringLiteral("3"));
    // Plain text is not accepted, even when it holds a valid channel id.
    EXPECT_FALSE(m_model.canDropMimeData(&text, Qt::MoveAction, -1, -1, m_model.indexOfGroup(20)));

    // moveChannel performs the move: channel 3 follows channel 2 in group 20 and its GroupId is
    // updated.
    EXPECT_TRUE(m_model.moveChannel(3, 20));
    EXPECT_EQ(idsOf(20), (QList<qint32> { 2, 3 }));
    EXPECT_EQ(m_model.channel(3)->GroupId, 20);
}

} // namespace
} // namespace feeds
