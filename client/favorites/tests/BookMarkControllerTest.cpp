/*
 * Tests BookMarkController without a service. Each request callback records its text in sent, and
 * a ScriptedPrompter supplies answers to confirmations and records the messages shown. A
 * QAbstractItemModelTester checks the model's consistency throughout. Content is fed in through
 * contentArrived and results through resultArrived, and the tree is compared as a one-line dump.
 */
#include "favorites/BookMarkController.h"
#include "QStringPrinter.h"
#include "TreeDump.h"
#include "common/ScriptedPrompter.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The service's text of the examples: group A holds P and the group B (which holds R),
// the group XA holds S, Q stands at the top.
const QByteArray Sample
    = R"(<group name="A"><item url="http://x/" name="P"/><group name="B"><item url="http://r/" name="R"/></group></group>)"
      R"(<group name="XA"><item url="http://s/" name="S"/></group><item url="http://y/" name="Q"/>)";

class BookMarkControllerTest : public testing::Test {
protected:
    // The callbacks follow the order of Requests' fields, and each prefixes its text with a
    // command word: get, import, additem, addfolder, deleteitem or deletefolder. In Warning mode,
    // model inconsistencies are logged rather than aborting the test.
    BookMarkControllerTest()
        : controller(BookMarkController::Requests {
            [this] { sent << QStringLiteral("get"); },
            [this](const QString& t) { sent << QStringLiteral("import ") + t; },
            [this](const QString& t) { sent << QStringLiteral("additem ") + t; },
            [this](const QString& t) { sent << QStringLiteral("addfolder ") + t; },
            [this](const QString& t) { sent << QStringLiteral("deleteitem ") + t; },
            [this](const QString& t) { sent << QStringLiteral("deletefolder ") + t; },
        })
        , tester(controller.model(), QAbstractItemModelTester::FailureReportingMode::Warning)
    {
    }

    QString shown() const { return dumpNode(*controller.model()->root()); }
    QString caption() const { return controller.model()->caption(); }
    // Searches depth first from the root, checking each child before its subtree. It returns the
    // first node with that title, or null when there is none.
    BookMarkNode* find(const QString& title) const
    {
        std::function<BookMarkNode*(BookMarkNode*)> walk = [&](BookMarkNode* node) -> BookMarkNode* {
            for (const auto& child : node->children) {
                if (child->item->Title == title) {
                    return child.get();
                }
                if (BookMarkNode* found = walk(child.get())) {
                    return found;
                }
            }
            return nullptr;
        };
        return walk(controller.model()->root());
    }
    // Runs a search and returns the titles directly under the root, where the tests expect the
    // matches to be listed flat.
    QStringList searchTitles(const QString& typed)
    {
        controller.searchChanged(typed);
        QStringList titles;
        for (const auto& child : controller.model()->root()->children) {
            titles << child->item->Title;
        }
        return titles;
    }

    // Members are built in declaration order. prompter and sent exist before controller, whose
    // callbacks write to sent, and tester comes last because it needs the model.
    ScriptedPrompter prompter;
    QStringList sent;
    BookMarkController controller;
    QAbstractItemModelTester tester;
};

// The controller is loading until content arrives. The count 4 is P, R, S and Q, and the three
// groups are A, A\B and XA. In the dump, groups come before favorites at every level.
TEST_F(BookMarkControllerTest, ShowsTheServiceTreeWithItsCount)
{
    EXPECT_TRUE(controller.isLoading());
    controller.requestContent();
    EXPECT_EQ(sent, QStringList { "get" });
    EXPECT_FALSE(controller.importEnabled());
    controller.contentArrived(Sample);
    EXPECT_FALSE(controller.isLoading());
    EXPECT_TRUE(controller.importEnabled());
    EXPECT_EQ(caption(), "4个收藏");
    EXPECT_EQ(shown(), R"([XA\: S=http://s/] [A\: [A\B\: R=http://r/] P=http://x/] Q=http://y/)");
    EXPECT_EQ(controller.groups().size(), 3);
}

TEST_F(BookMarkControllerTest, AddsFavoritesAtTheTopAndInEveryGroupOfThatPath)
{
    controller.contentArrived(Sample);
    ASSERT_TRUE(controller.addFavorite("新浪", "http://sina.com.cn/?a&b", ""));
    EXPECT_EQ(sent.last(), R"(additem <item url="http://sina.com.cn/?a&amp;b" name="新浪"/>)");
    ASSERT_TRUE(controller.addFavorite("T", "http://t/?a&b", "A\\B\\"));
    EXPECT_EQ(
        sent.last(), R"(additem <group name="A\B"><item url="http://t/?a&amp;amp;b" name="T"/></group>)");
    EXPECT_EQ(caption(), "6个收藏");
    EXPECT_EQ(shown(),
        R"([XA\: S=http://s/] [A\: [A\B\: R=http://r/ T=http://t/?a&b] P=http://x/] Q=http://y/ 新浪=http://sina.com.cn/?a&b)");
    EXPECT_EQ(controller.favorites().last()->SearchKey, "T");
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// One refused add. A url of GROUP marks a group add, and message is the single text the prompter
// must show.
struct RefusedRow {
    const char* name;
    const char* title;
    const char* url;
    const char* group;
    const char* message;
};

// Names the row in gtest output by its name field.
void PrintTo(const RefusedRow& row, std::ostream* out)
{
    *out << row.name;
}

class RefusedAddTest : public BookMarkControllerTest, public testing::WithParamInterface<RefusedRow> { };

// Every refusal shows exactly one message with the caption QeLu, sends nothing and leaves the
// count at 4.
TEST_P(RefusedAddTest, TellsWhyAndSendsNothing)
{
    controller.contentArrived(Sample);
    const RefusedRow& row = GetParam();
    const bool group = QByteArray(row.url) == "GROUP";
    EXPECT_FALSE(group ? controller.addGroup(QString::fromUtf8(row.title), QString::fromUtf8(row.group))
                       : controller.addFavorite(QString::fromUtf8(row.title), QString::fromUtf8(row.url),
                           QString::fromUtf8(row.group)));
    EXPECT_EQ(prompter.texts(), QStringList { QString::fromUtf8(row.message) });
    EXPECT_EQ(prompter.shown.value(0).caption, "QeLu");
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(caption(), "4个收藏");
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedAddTest,
    testing::Values(RefusedRow { "EmptyTitle", "", "http://a/", "", "标题不能为空" },
        RefusedRow { "EmptyAddress", "T", "", "", "网址不能为空" },
        RefusedRow { "SameTitleAtTheTop", "Q", "http://other/", "", "默认分组下已存在同名收藏，请重新命名" },
        RefusedRow {
            "SameTitleInTheGroup", "R", "http://other/", "A\\B\\", "所选分组下已存在同名收藏，请重新命名" },
        RefusedRow { "EmptyGroupName", "", "GROUP", "", "组名不能为空" },
        RefusedRow { "SameGroupAtTheTop", "A", "GROUP", "", "所选默认下已存在同名分组，请重新命名" },
        RefusedRow { "SameGroupInTheGroup", "B", "GROUP", "A\\", "所选分组下已存在同名分组，请重新命名" }),
    [](const testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

// Group names are escaped. A top-level group is sent as a self-closed element, while a subgroup is
// sent with open and close tags and its path without the last backslash. New groups go before
// existing ones at their level and leave the favorite count unchanged.
TEST_F(BookMarkControllerTest, AddsGroupsFirstAndKeepsTheCount)
{
    controller.contentArrived(Sample);
    ASSERT_TRUE(controller.addGroup("G&H", ""));
    EXPECT_EQ(sent.last(), R"(addfolder <group name="G&amp;H"/>)");
    ASSERT_TRUE(controller.addGroup("C", "A\\"));
    EXPECT_EQ(sent.last(), R"(addfolder <group name="A\C"></group>)");
    EXPECT_EQ(
        shown(), R"([G&H\:] [XA\: S=http://s/] [A\: [A\C\:] [A\B\: R=http://r/] P=http://x/] Q=http://y/)");
    EXPECT_EQ(caption(), "4个收藏");
    EXPECT_EQ(controller.groups().last()->GroupPath, "A\\C\\");
}

// A No answer changes nothing, and a Yes sends the delete. A favorite in a group is sent with its
// group, url and name; a top-level favorite is sent with its name only.
TEST_F(BookMarkControllerTest, DeletesAFavoriteAfterAsking)
{
    controller.contentArrived(Sample);
    prompter.answers.push_back(Prompter::Answer::No);
    EXPECT_FALSE(controller.deleteNode(find("R")));
    EXPECT_TRUE(sent.isEmpty());
    prompter.answers.push_back(Prompter::Answer::Yes);
    ASSERT_TRUE(controller.deleteNode(find("R")));
    EXPECT_EQ(prompter.texts().last(), "确定要删除收藏文件R吗?");
    EXPECT_EQ(
        sent, QStringList { R"(deleteitem <group name="A\B"><item url="http://r/" name="R"/></group>)" });
    prompter.answers.push_back(Prompter::Answer::Yes);
    ASSERT_TRUE(controller.deleteNode(find("Q")));
    EXPECT_EQ(sent.last(), R"(deleteitem <item name="Q"/>)");
    EXPECT_EQ(caption(), "2个收藏");
    EXPECT_EQ(controller.favorites().size(), 2);
}

// Deleting A takes P, R and P2 out of the count (5 down to 2) and out of the search, and drops the
// groups A and A\B, so only XA is left.
TEST_F(BookMarkControllerTest, DeletingAGroupTakesItsSubgroupsOutOfTheSearch)
{
    // The favorites of A and A\B sit apart in the list once more are added after them;
    // the group XA only ends like A and keeps its favorite.
    controller.contentArrived(Sample);
    ASSERT_TRUE(controller.addFavorite("P2", "http://p2/", "A\\B\\"));
    prompter.answers.push_back(Prompter::Answer::Yes);
    ASSERT_TRUE(controller.deleteNode(find("A")));
    EXPECT_EQ(prompter.texts().last(), "确定要删除收藏分组A吗?");
    EXPECT_EQ(sent.last(), R"(deletefolder <group name="A"></group>)");
    EXPECT_EQ(caption(), "2个收藏");
    EXPECT_EQ(searchTitles("P"), QStringList());
    EXPECT_EQ(searchTitles("S"), QStringList { "S" });
    EXPECT_EQ(controller.groups().size(), 1);
}

// Typed text is trimmed and matched without regard to case against titles and initial keys,
// anywhere in the key. 新浪ab keys as XLab, 腾讯QQ as TXQQ and 新闻 as XW, so X finds all three,
// including the favorite inside group G.
TEST_F(BookMarkControllerTest, SearchesByInitialsAndByNameAndComesBack)
{
    controller.contentArrived(
        "<item url=\"http://sina.com.cn/\" name=\"新浪ab\"/><item url=\"http://q/\" name=\"腾讯QQ\"/>"
        "<group name=\"G\"><item url=\"http://n/\" name=\"新闻\"/></group>");
    EXPECT_EQ(searchTitles("xl"), QStringList { "新浪ab" });
    EXPECT_EQ(caption(), "找到1个收藏");
    EXPECT_EQ(searchTitles("X"), (QStringList { "新浪ab", "腾讯QQ", "新闻" }));
    EXPECT_EQ(searchTitles("XW"), QStringList { "新闻" });
    EXPECT_EQ(searchTitles("AB"), QStringList { "新浪ab" });
    EXPECT_EQ(searchTitles("ab"), QStringList { "新浪ab" });
    EXPECT_EQ(searchTitles("腾讯"), QStringList { "腾讯QQ" });
    EXPECT_EQ(searchTitles("  qq "), QStringList { "腾讯QQ" });
    EXPECT_EQ(caption(), "找到1个收藏");

    // Emptied with the keyboard: the whole tree and the placeholder come back.
    EXPECT_TRUE(controller.searchChanged(""));
    EXPECT_TRUE(controller.placeholderShown());
    EXPECT_EQ(caption(), "3个收藏");
    EXPECT_FALSE(controller.isSearching());
    // Emptied by a click: the tree comes back, the box stays empty.
    controller.searchChanged("xl");
    controller.searchBoxCleared();
    EXPECT_FALSE(controller.searchChanged(""));
    EXPECT_FALSE(controller.placeholderShown());
    EXPECT_EQ(caption(), "3个收藏");
}

// Deleting New during the search still holds when the search ends, and the changes made before the
// search stay too.
TEST_F(BookMarkControllerTest, ChangesMadeBeforeASearchSurviveItsEnd)
{
    controller.contentArrived(Sample);
    ASSERT_TRUE(controller.addFavorite("New", "http://new/", "A\\"));
    prompter.answers.push_back(Prompter::Answer::Yes);
    ASSERT_TRUE(controller.deleteNode(find("S")));
    const QString before = shown();
    controller.searchChanged("N");
    prompter.answers.push_back(Prompter::Answer::Yes);
    ASSERT_TRUE(controller.deleteNode(find("New")));
    EXPECT_EQ(caption(), "找到1个收藏");
    controller.searchChanged("");
    EXPECT_EQ(shown(), QString(before).remove(" New=http://new/"));
    EXPECT_EQ(caption(), "3个收藏");
}

// A result code and the message it should bring up; an empty message means no message is shown.
struct CodeRow {
    int code;
    const char* message;
};

void PrintTo(const CodeRow& row, std::ostream* out)
{
    *out << row.code;
}

class ResultCodeTest : public BookMarkControllerTest, public testing::WithParamInterface<CodeRow> { };

// No result code sends anything; codes 700 and 708 show no message.
TEST_P(ResultCodeTest, ShowsTheCodesText)
{
    controller.contentArrived(Sample);
    controller.resultArrived(QByteArray::number(GetParam().code));
    EXPECT_EQ(prompter.texts(),
        GetParam().message[0] ? QStringList { QString::fromUtf8(GetParam().message) } : QStringList());
    EXPECT_TRUE(sent.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ResultCodeTest,
    testing::Values(CodeRow { 701, "添加单个item失败" }, CodeRow { 702, "不存在要删除的收藏文件" },
        CodeRow { 705, "所请求的分组不存在" }, CodeRow { 709, "添加单个分组失败" },
        CodeRow { 710, "不存在要删除的收藏分组" }, CodeRow { 700, "" }, CodeRow { 708, "" }),
    [](const testing::TestParamInfo<CodeRow>& info) { return std::to_string(info.param.code); });

// Result 706 sends get and keeps import disabled until content arrives. Result 707 shows 导入失败 and
// enables import again. Text that is not a number is ignored.
TEST_F(BookMarkControllerTest, ImportResultsReloadOrReenableTheImport)
{
    controller.contentArrived(Sample);
    BookmarkFolder local;
    local.links.append(BookmarkLink { "New", "http://new/" });
    ASSERT_TRUE(controller.importBookmarks(local));
    EXPECT_EQ(sent.last(), R"(import <item url="http://new/" name="New"/>)");
    EXPECT_FALSE(controller.importEnabled());
    controller.resultArrived("706");
    EXPECT_EQ(sent.last(), "get");
    EXPECT_FALSE(controller.importEnabled());
    controller.contentArrived(Sample);
    EXPECT_TRUE(controller.importEnabled());

    controller.importBookmarks(local);
    controller.resultArrived("707");
    EXPECT_EQ(prompter.texts(), QStringList { "导入失败" });
    EXPECT_TRUE(controller.importEnabled());
    EXPECT_EQ(sent.last().left(6), "import");
    controller.resultArrived("not a number");
    EXPECT_EQ(prompter.texts().size(), 1);
}

// A 707 that arrives while still loading sends get and leaves import disabled.
TEST_F(BookMarkControllerTest, AFailedImportWhileLoadingAsksForTheTreeAgain)
{
    controller.resultArrived("707");
    EXPECT_EQ(sent, QStringList { "get" });
    EXPECT_FALSE(controller.importEnabled());
}

// A local link that matches one already in the tree leaves nothing to import. The user gets a
// message instead, nothing is sent and import stays enabled.
TEST_F(BookMarkControllerTest, NothingNewToImportSendsNothing)
{
    controller.contentArrived(Sample);
    BookmarkFolder local;
    local.links.append(BookmarkLink { "Q", "http://y/" });
    EXPECT_FALSE(controller.importBookmarks(local));
    EXPECT_EQ(prompter.texts(), QStringList { "您的本地收藏夹没有增加新的内容，不需导入!" });
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(controller.importEnabled());
}

// The offer needs an existing presence file. After a Yes it emits importOffered once and appends
// FirstBookMark=0 with a CRLF line ending, and later content does not offer again.
TEST_F(BookMarkControllerTest, OffersTheImportOnceThroughThePresenceFile)
{
    QTemporaryDir home;
    const QString presence = home.filePath("presence.ini");
    controller.setPresenceFile(presence);
    controller.contentArrived(Sample);
    EXPECT_TRUE(prompter.shown.isEmpty()) << "no presence file, no offer";

    QFile file(presence);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[presence]\r\nshow=away\r\n");
    file.close();
    int offers = 0;
    QObject::connect(&controller, &BookMarkController::importOffered, [&] { ++offers; });
    prompter.answers.push_back(Prompter::Answer::Yes);
    controller.contentArrived(Sample);
    EXPECT_EQ(prompter.texts(), QStringList { "是否要将您PC机的收藏夹导入到手机随身携带您的收藏" });
    EXPECT_EQ(offers, 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[presence]\r\nshow=away\r\nFirstBookMark=0\r\n");
    file.close();
    controller.contentArrived(Sample);
    EXPECT_EQ(prompter.shown.size(), 1);
}

TEST_F(BookMarkControllerTest, OpensOnlyWebAddresses)
{
    EXPECT_TRUE(BookMarkController::isOpenable("http://www.sina.com.cn/"));
    EXPECT_TRUE(BookMarkController::isOpenable("HTTPS://example.org/a?b=1"));
    for (const char* refused : { "file:///etc/passwd", "javascript:alert(1)", "ftp://x/", "http://", "",
             "/tmp/x", "smb://host/share" }) {
        EXPECT_FALSE(BookMarkController::isOpenable(refused)) << refused;
    }
}

} // namespace
