/*
 * Tests FavoritesText, which reads a flat text of <group> and <item> tags into a FavoritesTree,
 * writes a tree back out, and builds the texts of add and delete requests. It also tests
 * searchKeyOf, which turns a title into its search key. Each suite is table-driven: a row struct
 * carries a name, an input and the expected text. The PrintTo overload and the naming lambda make
 * gtest show that row name instead of the struct's bytes. Trees are compared through dumpNode,
 * where a group appears as "[path: children]" with its full backslash-terminated path.
 */
#include "favorites/FavoritesText.h"
#include "TreeDump.h"

#include <gtest/gtest.h>

namespace {

// tree is the expected dumpNode text and total the expected number of items.
struct ReadRow {
    const char* name;
    const char* text;
    const char* tree;
    int total;
};

void PrintTo(const ReadRow& row, std::ostream* out)
{
    *out << row.name;
}

class FavoritesTextReadTest : public testing::TestWithParam<ReadRow> { };

// favorites is checked against the same count, so each item read must land in that list as well as
// in the tree.
TEST_P(FavoritesTextReadTest, BuildsTheTree)
{
    const ReadRow& row = GetParam();
    const FavoritesTree tree = FavoritesText::read(QByteArray(row.text));
    EXPECT_EQ(dumpNode(*tree.root).toStdString(), row.tree);
    EXPECT_EQ(tree.total, row.total);
    EXPECT_EQ(tree.favorites.size(), row.total);
}

// Writing a read tree and reading the result again must give the same dump for every row,
// including the cut-short ones.
TEST_P(FavoritesTextReadTest, WritingAndReadingAgainKeepsTheTree)
{
    const FavoritesTree tree = FavoritesText::read(QByteArray(GetParam().text));
    const FavoritesTree again = FavoritesText::read(FavoritesText::write(*tree.root));
    EXPECT_EQ(dumpNode(*again.root), dumpNode(*tree.root));
}

// Groups are listed before items, and sibling groups come latest first. Entities are unescaped
// exactly once, so "&amp;amp;" becomes "&amp;". An unknown wrapper tag gives an empty tree. A
// closing tag at the top level or a tag cut short stops the read but keeps what came before.
INSTANTIATE_TEST_SUITE_P(Rows, FavoritesTextReadTest,
    testing::Values(
        ReadRow { "GroupsAAndB",
            R"(<group name="A"><item url="X" name="P"/><group name="B"/></group><item url="Y" name="Q"/>)",
            R"([A\: [A\B\:] P=X] Q=Y)", 2 },
        ReadRow { "GroupsComeBeforeTheirSiblingsLatestFirst",
            R"(<group name="A"/><item url="X" name="P"/><group name="B"/>)", R"([B\:] [A\:] P=X)", 1 },
        ReadRow { "NestedPaths",
            R"(<group name="A"><group name="B"><group name="C"><item url="X" name="P"/></group></group></group>)",
            R"([A\: [A\B\: [A\B\C\: P=X]]])", 1 },
        ReadRow { "EntitiesUnescapedOnce",
            R"(<group name="R&amp;D"><item url="http://a/?x=1&amp;y=2" name="&lt;b&gt; &quot;&amp;amp;"/></group>)",
            R"([R&D\: <b> "&amp;=http://a/?x=1&y=2])", 1 },
        ReadRow { "ChineseNames",
            "<group name=\"新闻\"><item url=\"http://news.sina.com.cn/\" name=\"新浪新闻\"/></group>",
            "[新闻\\: 新浪新闻=http://news.sina.com.cn/]", 1 },
        ReadRow { "WrapperTagEndsTheRebuild",
            R"(<favorites><group name="A"><item url="X" name="P"/></group></favorites>)", "", 0 },
        ReadRow { "ClosingTagAtTheTopEndsTheRebuild",
            R"(<item url="X" name="P"/></group><item url="Y" name="Q"/>)", "P=X", 1 },
        ReadRow { "TextBetweenTagsIsPartOfTheNextTag", "  \n<item url=\"X\" name=\"P\"/>\n", "P=X", 1 },
        ReadRow { "TagCutShort", R"(<item url="X" name="P"/><item url="Y" name=)", "P=X", 1 },
        ReadRow { "EmptyText", "", "", 0 }),
    [](const testing::TestParamInfo<ReadRow>& info) { return std::string(info.param.name); });

struct KeyRow {
    const char* name;
    const char* title;
    const char* key;
};

void PrintTo(const KeyRow& row, std::ostream* out)
{
    *out << row.name;
}

class SearchKeyTest : public testing::TestWithParam<KeyRow> { };

// Each Chinese character becomes its uppercase initial, for example 新浪ab gives XLab. ASCII,
// including spaces and digits, is copied as is. Characters the table does not cover, such as the
// escaped one and "。", are dropped.
TEST_P(SearchKeyTest, InitialsForChineseAsciiAsItIs)
{
    EXPECT_EQ(searchKeyOf(QString::fromUtf8(GetParam().title)).toStdString(), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Rows, SearchKeyTest,
    testing::Values(KeyRow { "TwoChineseThenAscii", "新浪ab", "XLab" },
        KeyRow { "AsciiBetweenChinese", "中ABC文", "ZABCW" },
        KeyRow { "AsciiOnly", "Debian 12", "Debian 12" },
        KeyRow { "OutsideTheTableLeftOut",
            "\xF0\xA0\x80\x80"
            "x。y",
            "xy" }),
    [](const testing::TestParamInfo<KeyRow>& info) { return std::string(info.param.name); });

// build is a function so each request text is made only when its test runs.
struct RequestRow {
    const char* name;
    std::function<QString()> build;
    const char* text;
};

void PrintTo(const RequestRow& row, std::ostream* out)
{
    *out << row.name;
}

class FavoritesRequestTest : public testing::TestWithParam<RequestRow> { };

TEST_P(FavoritesRequestTest, BuildsTheText)
{
    EXPECT_EQ(GetParam().build().toStdString(), GetParam().text);
}

// The arguments come as title, url, group, but TBookMarkItem takes title, group, url, and then an
// empty fourth field.
TBookMarkItem favorite(const char* title, const char* url, const char* group)
{
    return { QString::fromUtf8(title), QString::fromUtf8(group), QString::fromUtf8(url), QString() };
}

// At the top level, the address and title are escaped once. Inside a group, the group path loses
// its trailing backslash and is escaped once, while the address is escaped twice ("&amp;amp;"). A
// top-level group is self-closing, and a group under another gets an explicit closing tag.
// Deleting at the top names only the title. deleteGroup gives the same text as adding that group
// below its parent.
INSTANTIATE_TEST_SUITE_P(Rows, FavoritesRequestTest,
    testing::Values(RequestRow { "AddAtTheTopEscapesOnce",
                        [] { return FavoritesText::addItem("T&1", "http://a/?x=1&y=2", ""); },
                        R"(<item url="http://a/?x=1&amp;y=2" name="T&amp;1"/>)" },
        RequestRow { "AddInAGroupEscapesTheAddressTwice",
            [] { return FavoritesText::addItem("T&1", "http://a/?x=1&y=2", "R&D\\B\\"); },
            R"(<group name="R&amp;D\B"><item url="http://a/?x=1&amp;amp;y=2" name="T&amp;1"/></group>)" },
        RequestRow { "AddGroupAtTheTop", [] { return FavoritesText::addGroup("\"G\" & <H>", ""); },
            R"(<group name="&quot;G&quot; &amp; &lt;H&gt;"/>)" },
        RequestRow { "AddGroupBelowAGroup", [] { return FavoritesText::addGroup("B", "A\\"); },
            R"(<group name="A\B"></group>)" },
        RequestRow { "DeleteAtTheTopNamesTheTitle",
            [] { return FavoritesText::deleteItem(favorite("P&Q", "http://x/?a&b", "")); },
            R"(<item name="P&amp;Q"/>)" },
        RequestRow { "DeleteInAGroup",
            [] { return FavoritesText::deleteItem(favorite("P", "http://x/?a&b", "A\\B\\")); },
            R"(<group name="A\B"><item url="http://x/?a&amp;amp;b" name="P"/></group>)" },
        RequestRow { "DeleteGroup", [] { return FavoritesText::deleteGroup("A\\B\\"); },
            R"(<group name="A\B"></group>)" }),
    [](const testing::TestParamInfo<RequestRow>& info) { return std::string(info.param.name); });

} // namespace
