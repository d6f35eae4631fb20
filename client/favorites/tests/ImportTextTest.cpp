/*
 * Checks ImportText::build against a table of rows, each giving a local bookmark tree, the
 * favorites text the service already holds, and the exact text build must produce. The service
 * text is parsed by FavoritesText::read first, and its favorites and groups go to build with the
 * local tree, so each row tests the parse and the choice of what to send together. The rows fix
 * the output form: a new group is sent once empty and then again with its links, nested folders
 * become flat backslash paths, and "&" is written as "&amp;".
 */
#include "favorites/ImportText.h"
#include "favorites/FavoritesText.h"

#include <gtest/gtest.h>

namespace {

// Takes links before subfolders so a row reads the way it prints. The braces fill BookmarkFolder
// as name, folders, links. The name is read as UTF-8 so Chinese names in the rows arrive intact.
BookmarkFolder folder(const char* name, QList<BookmarkLink> links, QList<BookmarkFolder> folders = {})
{
    return { QString::fromUtf8(name), std::move(folders), std::move(links) };
}

struct ImportRow {
    const char* name;
    BookmarkFolder local;
    const char* service; // the service's favorites text
    // The expected build output, compared byte for byte after conversion to std::string. An empty
    // string means nothing is to be sent.
    const char* text;
};

// Lets gtest name a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const ImportRow& row, std::ostream* out)
{
    *out << row.name;
}

class ImportTextTest : public testing::TestWithParam<ImportRow> { };

TEST_P(ImportTextTest, SendsWhatTheServiceDoesNotHave)
{
    const ImportRow& row = GetParam();
    const FavoritesTree service = FavoritesText::read(QByteArray(row.service));
    EXPECT_EQ(ImportText::build(row.local, service.favorites, service.groups).toStdString(), row.text);
}

// The name generator makes each row's name the test's name, so names must stay unique and use only
// letters, digits and underscores. In KnownGroupsAndFavoritesLeftOut, Q is not sent although its
// address differs from the service's, so a known name in the same place is enough. Group A is
// known there too, so N is sent inside A without the empty announcing group.
INSTANTIATE_TEST_SUITE_P(Rows, ImportTextTest,
    testing::Values(
        ImportRow { "TopLinksAsTheyAre",
            folder("", { { "A&B", "http://a/?x&y" }, { "新浪", "http://sina.com.cn/" } }), "",
            R"(<item url="http://a/?x&amp;y" name="A&amp;B"/><item url="http://sina.com.cn/" name="新浪"/>)" },
        ImportRow { "NewFolderAnnouncedThenItsLinks",
            folder("", { { "Top", "http://t/" } }, { folder("R&D", { { "P", "http://p/" } }) }), "",
            R"(<group name="R&amp;D"></group><group name="R&amp;D"><item url="http://p/" name="P"/></group>)"
            R"(<item url="http://t/" name="Top"/>)" },
        ImportRow { "NestedFoldersFlat",
            folder("", {}, { folder("A", {}, { folder("B", { { "P", "http://p/" } }) }) }), "",
            R"(<group name="A"></group><group name="A\B"></group><group name="A\B"><item url="http://p/" name="P"/></group>)" },
        ImportRow { "KnownGroupsAndFavoritesLeftOut",
            folder("", { { "Q", "http://other/" } },
                { folder("A", { { "P", "http://p/" }, { "N", "http://n/" } }) }),
            R"(<group name="A"><item url="http://p/" name="P"/></group><item url="http://y/" name="Q"/>)",
            R"(<group name="A"><item url="http://n/" name="N"/></group>)" },
        ImportRow { "AFavoriteOfASubgroupCountsForItsParentFolder",
            folder("", {}, { folder("A", { { "P", "http://p/" } }) }),
            R"(<group name="A"><group name="B"><item url="http://p/" name="P"/></group></group>)", "" },
        ImportRow { "SameNameInAnotherGroupIsNew", folder("", {}, { folder("C", { { "P", "http://p/" } }) }),
            R"(<group name="A"><item url="http://p/" name="P"/></group>)",
            R"(<group name="C"></group><group name="C"><item url="http://p/" name="P"/></group>)" },
        ImportRow { "APartOfANameIsNotTheName", folder("", { { "新浪", "http://sina.com.cn/" } }),
            R"(<item url="http://sina.com.cn/" name="新浪网"/>)",
            R"(<item url="http://sina.com.cn/" name="新浪"/>)" },
        ImportRow { "HiddenFoldersAndEmptyLinksSkipped",
            folder("", { { "", "http://noname/" }, { "NoAddress", "" } },
                { folder(".cache", { { "P", "http://p/" } }) }),
            "", "" },
        ImportRow {
            "NothingNew", folder("", { { "Q", "http://y/" } }), R"(<item url="http://y/" name="Q"/>)", "" }),
    [](const testing::TestParamInfo<ImportRow>& info) { return std::string(info.param.name); });

} // namespace
