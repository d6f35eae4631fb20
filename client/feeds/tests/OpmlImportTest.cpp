/*
 * Tests the OPML import path. OpmlImportModel turns an outline tree into a checkable item model
 * and an OpmlImportPlan of top-level feeds and named groups. OpmlImport replays that plan: it
 * requests the groups, then sends each group's channels once that group's id comes back. The
 * fixtures record what is sent through the callbacks given to OpmlImport, so each test drives
 * confirm, groupAdded and groupRefused in order and checks the requests. The writer tests read
 * OpmlWriter output back through OpmlReader to check that the tree survives, and inspect the XML
 * for version, creation time and element order.
 */
#include "feeds/OpmlImport.h"
#include "feeds/OpmlImportModel.h"
#include "feeds/OpmlReader.h"
#include "feeds/OpmlWriter.h"

#include "OpmlTestSupport.h"
#include "WaitFor.h"

#include <QAbstractItemModelTester>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace feeds;
using feeds::testing::render;

namespace {

using Feed = OpmlImportPlan::Feed;

// Builds a leaf outline with a name, an address and no children.
OpmlOutline feed(const QString& name, const QString& address)
{
    return { name, address, {} };
}
// Builds a folder outline with an empty address, so its children alone give its content.
OpmlOutline folder(const QString& name, const OpmlOutlines& children)
{
    return { name, {}, children };
}

// Top-level feeds, a folder, and a folder holding feeds nested in a folder holding feeds.
const OpmlOutlines kTree {
    feed(QStringLiteral("top"), QStringLiteral("http://top/")),
    folder(QStringLiteral("Daily"),
        { feed(QStringLiteral("a"), QStringLiteral("http://a/")),
            folder(QStringLiteral("Daily_News"), { feed(QStringLiteral("b"), QStringLiteral("http://b/")) }),
            feed(QStringLiteral("c"), QStringLiteral("http://c/")) }),
    folder(QStringLiteral("科技"), { feed(QStringLiteral("d"), QStringLiteral("http://d/")) }),
};

// Fixture whose model is loaded with kTree before each test, with all items starting checked.
class OpmlImportModelTest : public ::testing::Test {
protected:
    void SetUp() override { m_model.setOutlines(kTree); }

    // Walks down from the invisible root one row per element. For example, {1, 1, 0} is the first
    // child of the second child of the second top-level row: feed b inside Daily_News inside
    // Daily.
    QModelIndex at(std::initializer_list<int> rows) const
    {
        QModelIndex index;
        for (int row : rows) {
            index = m_model.index(row, 0, index);
        }
        return index;
    }
    // True only for a fully checked state, so a partly checked folder reads as unchecked here.
    bool checked(std::initializer_list<int> rows) const
    {
        return m_model.data(at(rows), Qt::CheckStateRole).toInt() == Qt::Checked;
    }

    OpmlImportModel m_model;
    // Declared after m_model, so it is built after and destroyed before the model it watches. It
    // checks every model change against the QAbstractItemModel rules and stops the test on the
    // first violation.
    QAbstractItemModelTester m_tester { &m_model, QAbstractItemModelTester::FailureReportingMode::Fatal };
};

// With nothing toggled, the plan holds the one top-level feed and three groups. Daily_News becomes
// its own group after Daily rather than merging into it. feedCount sums top-level and grouped
// feeds: 1 + 2 + 1 + 1 = 5.
TEST_F(OpmlImportModelTest, EveryCheckedFeedIsPlannedIncludingNestedFolders)
{
    const OpmlImportPlan plan = m_model.plan();
    EXPECT_EQ(plan.topLevel, QList<Feed>({ { QStringLiteral("top"), QStringLiteral("http://top/") } }));
    ASSERT_EQ(plan.groups.size(), 3);
    EXPECT_EQ(plan.groups[0].name, QStringLiteral("Daily"));
    EXPECT_EQ(plan.groups[0].feeds,
        QList<Feed>({ { QStringLiteral("a"), QStringLiteral("http://a/") },
            { QStringLiteral("c"), QStringLiteral("http://c/") } }));
    EXPECT_EQ(plan.groups[1].name, QStringLiteral("Daily_News"));
    EXPECT_EQ(plan.groups[1].feeds, QList<Feed>({ { QStringLiteral("b"), QStringLiteral("http://b/") } }));
    EXPECT_EQ(plan.groups[2].name, QStringLiteral("科技"));
    EXPECT_EQ(plan.feedCount(), 5);
}

// Row 1 is Daily. Toggling it clears it and all three rows beneath it, leaving top and the 科技
// group: 1 + 1 = 2 feeds.
TEST_F(OpmlImportModelTest, UncheckingAFolderUnchecksEverythingInIt)
{
    m_model.toggle(at({ 1 }));
    EXPECT_FALSE(checked({ 1 }));
    EXPECT_FALSE(checked({ 1, 0 }));
    EXPECT_FALSE(checked({ 1, 1 }));
    EXPECT_FALSE(checked({ 1, 1, 0 }));
    const OpmlImportPlan plan = m_model.plan();
    ASSERT_EQ(plan.groups.size(), 1);
    EXPECT_EQ(plan.groups[0].name, QStringLiteral("科技"));
    EXPECT_EQ(plan.feedCount(), 2);
}

// After Daily is cleared, checking its third child c checks Daily again. Daily's group then
// survives with c alone, while a and Daily_News stay out.
TEST_F(OpmlImportModelTest, CheckingOneFeedChecksItsFolderButNotItsSiblings)
{
    m_model.toggle(at({ 1 }));
    m_model.toggle(at({ 1, 2 }));
    EXPECT_TRUE(checked({ 1 }));
    EXPECT_TRUE(checked({ 1, 2 }));
    EXPECT_FALSE(checked({ 1, 0 }));
    EXPECT_FALSE(checked({ 1, 1 }));
    const OpmlImportPlan plan = m_model.plan();
    EXPECT_EQ(plan.groups[0].feeds, QList<Feed>({ { QStringLiteral("c"), QStringLiteral("http://c/") } }));
}

// Row 2 is the 科技 folder. Unchecking it through setData reaches its feed, just as toggle does. A
// feed row's tooltip is its address.
TEST_F(OpmlImportModelTest, CheckStateIsSetThroughTheModel)
{
    EXPECT_TRUE(m_model.flags(at({ 0 })) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(m_model.setData(at({ 2 }), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(checked({ 2, 0 }));
    EXPECT_EQ(m_model.data(at({ 0 }), Qt::ToolTipRole).toString(), QStringLiteral("http://top/"));
}

// Groups are keyed by name, so two sibling folders called X yield one group holding both feeds.
TEST(OpmlImportModelPlanTest, FoldersOfTheSameNameBecomeOneGroup)
{
    OpmlImportModel model;
    model.setOutlines(
        { folder(QStringLiteral("X"), { feed(QStringLiteral("a"), QStringLiteral("http://a/")) }),
            folder(QStringLiteral("X"), { feed(QStringLiteral("b"), QStringLiteral("http://b/")) }) });
    const OpmlImportPlan plan = model.plan();
    ASSERT_EQ(plan.groups.size(), 1);
    EXPECT_EQ(plan.groups[0].feeds.size(), 2);
}

// The requests an import sends, recorded.
class OpmlImportTest : public ::testing::Test {
protected:
    // The callbacks are, in order: the group request, the channel batch sender, and two hooks left
    // empty. The hooks test shows the last two as begin and end.
    OpmlImportTest()
        : m_import({ [this](const QString& name) { m_groupsRequested.append(name); },
            [this](const QList<OpmlImport::Channel>& channels) { m_channelBatches.append(channels); }, {},
            {} })
    {
        // Counts finished signals, so the tests can check that the import ends once.
        QObject::connect(&m_import, &OpmlImport::finished, [this] { ++m_finished; });
        OpmlImportModel model;
        model.setOutlines(kTree);
        // The plan comes from the untouched kTree, so every feed is in it.
        m_plan = model.plan();
    }

    OpmlImport m_import;
    OpmlImportPlan m_plan;
    QStringList m_groupsRequested;
    QList<QList<OpmlImport::Channel>> m_channelBatches;
    int m_finished = 0;
};

// confirm requests all three groups at once and sends the top-level feed immediately with group id
// 0. Each later batch waits for its own group's answer, and answers may arrive in any order. An
// answer naming no pending group (7) sends nothing. The last matching answer emits finished.
TEST_F(OpmlImportTest, GroupsFirstThenEachGroupsFeedsOnItsAnswer)
{
    m_import.confirm(m_plan);
    EXPECT_EQ(m_groupsRequested,
        QStringList({ QStringLiteral("Daily"), QStringLiteral("Daily_News"), QStringLiteral("科技") }));
    ASSERT_EQ(m_channelBatches.size(), 1);
    EXPECT_EQ(m_channelBatches[0],
        QList<OpmlImport::Channel>({ { 0, QStringLiteral("top"), QStringLiteral("http://top/") } }));
    EXPECT_EQ(m_import.pending(), 3);

    // The id in the answer becomes the group id of every channel in that group's batch.
    m_import.groupAdded(41, QStringLiteral("Daily_News"));
    ASSERT_EQ(m_channelBatches.size(), 2);
    EXPECT_EQ(m_channelBatches[1],
        QList<OpmlImport::Channel>({ { 41, QStringLiteral("b"), QStringLiteral("http://b/") } }));
    m_import.groupAdded(40, QStringLiteral("Daily"));
    EXPECT_EQ(m_channelBatches[2].size(), 2);
    EXPECT_EQ(m_channelBatches[2][1],
        (OpmlImport::Channel { 40, QStringLiteral("c"), QStringLiteral("http://c/") }));
    EXPECT_EQ(m_finished, 0);
    m_import.groupAdded(7, QStringLiteral("another session's group"));
    EXPECT_EQ(m_channelBatches.size(), 3);
    m_import.groupAdded(42, QStringLiteral("科技"));
    EXPECT_EQ(m_channelBatches.size(), 4);
    EXPECT_EQ(m_finished, 1);
    EXPECT_FALSE(m_import.inProgress());
}

// Begin runs before the first group request and end after the last batch. Two refusals and one
// answer still finish the import, and only two batches go out: the top-level one and the answered
// group's.
TEST(OpmlImportHooksTest, BeginComesBeforeTheFirstRequestAndEndAfterTheFinish)
{
    QStringList calls;
    OpmlImport import({ [&](const QString& name) { calls.append(QStringLiteral("group ") + name); },
        [&](const QList<OpmlImport::Channel>&) { calls.append(QStringLiteral("channels")); },
        [&] { calls.append(QStringLiteral("begin")); }, [&] { calls.append(QStringLiteral("end")); } });
    OpmlImportModel model;
    model.setOutlines(kTree);
    import.confirm(model.plan());
    import.groupRefused();
    import.groupRefused();
    import.groupAdded(3, QStringLiteral("科技"));
    EXPECT_EQ(calls,
        QStringList({ QStringLiteral("begin"), QStringLiteral("group Daily"),
            QStringLiteral("group Daily_News"), QStringLiteral("group 科技"), QStringLiteral("channels"),
            QStringLiteral("channels"), QStringLiteral("end") }));
}

// One answer plus two refusals settle all three groups. The top-level and Daily batches are the
// only ones sent.
TEST_F(OpmlImportTest, ARefusedGroupSendsNothingAndTheImportStillFinishes)
{
    m_import.confirm(m_plan);
    m_import.groupAdded(40, QStringLiteral("Daily"));
    m_import.groupRefused();
    m_import.groupRefused();
    EXPECT_EQ(m_channelBatches.size(), 2);
    EXPECT_EQ(m_finished, 1);
}

// Passing 科技 as an existing group with id 9 skips its request and sends its feed at once under
// that id. Two batches therefore go out before any answer.
TEST_F(OpmlImportTest, ExistingGroupsAreFilledWithoutBeingRequestedAgain)
{
    m_import.confirm(m_plan, { { QStringLiteral("科技"), 9 } });
    EXPECT_EQ(m_groupsRequested.size(), 2);
    ASSERT_EQ(m_channelBatches.size(), 2);
    EXPECT_EQ(m_channelBatches[1],
        QList<OpmlImport::Channel>({ { 9, QStringLiteral("d"), QStringLiteral("http://d/") } }));
}

// With no groups to wait for, confirm finishes right after the single batch.
TEST_F(OpmlImportTest, OnlyTopLevelFeedsFinishAtOnce)
{
    OpmlImportModel model;
    model.setOutlines({ feed(QStringLiteral("top"), QStringLiteral("http://top/")) });
    m_import.confirm(model.plan());
    EXPECT_EQ(m_channelBatches.size(), 1);
    EXPECT_EQ(m_finished, 1);
}

// With a 50 ms safety stop and no answers, finished still fires and done equals pending. An answer
// arriving afterwards is ignored.
TEST_F(OpmlImportTest, TheSafetyStopFinishesAnImportWhoseAnswersNeverCome)
{
    m_import.setSafetyStopMs(50);
    m_import.confirm(m_plan);
    EXPECT_TRUE(qelutest::waitFor([&] { return m_finished == 1; }, 10000));
    EXPECT_EQ(m_import.done(), m_import.pending());
    m_import.groupAdded(40, QStringLiteral("Daily"));
    EXPECT_EQ(m_channelBatches.size(), 1) << "a late answer after the stop sends nothing";
}

// Export then import: the channel tree comes back as it was.
TEST(OpmlWriterTest, ExportedTreeImportsBackUnchanged)
{
    // Over 200 characters, with an ampersand and quotes, so the writer must escape attribute text
    // and keep it whole.
    const QString longAddress = QStringLiteral("https://example.com/") + QString(200, QLatin1Char('x'))
        + QStringLiteral("?a=1&b=\"2\"");
    const OpmlOutlines tree {
        feed(QStringLiteral("顶层 & <top>"), QStringLiteral("http://top/rss")),
        folder(QStringLiteral("新闻"),
            { feed(QStringLiteral("人民网"), QStringLiteral("http://a/rss.xml")),
                feed(QStringLiteral("long"), longAddress) }),
        folder(QStringLiteral("Tech \"quoted\" 'x'"),
            { feed(QStringLiteral("繁體 BBC"), QStringLiteral("https://b/")) }),
    };
    const QByteArray written = OpmlWriter::write(tree, QStringLiteral("Qelu"));
    const OpmlReader::Result back = OpmlReader::read(written);
    ASSERT_TRUE(back.valid) << written.constData();
    // Comparing rendered text first gives a readable diff on failure; the direct comparison then
    // checks the outline values themselves.
    EXPECT_EQ(render(back.outlines), render(tree));
    EXPECT_EQ(back.outlines, tree);
}

TEST(OpmlWriterTest, WritesOpml2InUtf8WithFeedsBeforeFolders)
{
    // The input lists two folders, the second of them empty, before the top-level feed. The
    // expected titles show the feed written first and the empty folder left out.
    const QByteArray written = OpmlWriter::write(
        { folder(QStringLiteral("组"), { feed(QStringLiteral("频道"), QStringLiteral("http://a/")) }),
            folder(QStringLiteral("empty"), {}), feed(QStringLiteral("top"), QStringLiteral("http://top/")) },
        QStringLiteral("订阅"), QDateTime(QDate(2026, 12, 13), QTime(6, 30), Qt::UTC));
    EXPECT_TRUE(written.startsWith(R"(<?xml version="1.0" encoding="UTF-8"?>)")) << written.constData();
    QXmlStreamReader xml(written);
    QStringList outlines;
    QString version, created;
    while (!xml.atEnd()) {
        // Only start elements matter. Outline titles are collected in document order, and
        // readElementText consumes the creation-time text.
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"opml") {
            version = xml.attributes().value(QLatin1String("version")).toString();
        } else if (xml.name() == u"dateCreated") {
            created = xml.readElementText();
        } else if (xml.name() == u"outline") {
            outlines.append(xml.attributes().value(QLatin1String("title")).toString());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(version, QStringLiteral("2.0"));
    // A UTC time is written in the RFC 822 day, date, time and GMT form.
    EXPECT_EQ(created, QStringLiteral("Sun, 13 Dec 2026 06:30:00 GMT"));
    EXPECT_EQ(outlines, QStringList({ QStringLiteral("top"), QStringLiteral("组"), QStringLiteral("频道") }));
}

} // namespace
