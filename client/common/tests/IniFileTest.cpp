/*
 * Checks IniFile on bytes held in memory: how rawValue finds a key in a section, and how
 * setRawValue edits the text while keeping every other byte. It also checks the lines reported as
 * problems, text and boolean values, saving with private permissions, and listing a section's
 * entries.
 */
#include "common/IniFile.h"
#include "common/IMConvert.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

namespace {

struct ReadRow {
    const char* name;
    QByteArray file;
    QByteArray section;
    QByteArray key;
    // std::nullopt means the key is absent, which differs from a present empty value as in the
    // EmptyValue row.
    std::optional<QByteArray> value;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const ReadRow& row, std::ostream* out)
{
    *out << row.name;
}

class IniFileReadTest : public testing::TestWithParam<ReadRow> { };

TEST_P(IniFileReadTest, FindsValuesAsWindowsDoes)
{
    const ReadRow& row = GetParam();
    const IniFile ini(row.file);
    EXPECT_EQ(ini.rawValue(row.section, row.key), row.value);
}

// Section and key names match in any case, and blanks around names and values are trimmed while
// inner ones are kept. Only the first '=' splits, the first of two equal keys wins, and a ';' line
// is no key. A key is looked for only in its own section, a UTF-8 BOM is skipped, and values come
// back as raw bytes.
INSTANTIATE_TEST_SUITE_P(Rows, IniFileReadTest,
    testing::Values(ReadRow { "Plain", "[S]\nk=v\n", "S", "k", QByteArray("v") },
        ReadRow { "CrLf", "[S]\r\nk=v\r\n", "S", "k", QByteArray("v") },
        ReadRow { "NoFinalLineEnding", "[S]\nk=v", "S", "k", QByteArray("v") },
        ReadRow { "CaseOfNames", "[Service]\nHOST=h\n", "service", "Host", QByteArray("h") },
        ReadRow { "BlanksAroundNamesAndValues", " [ S ] \n\t k \t=  v w \n", "S", "k", QByteArray("v w") },
        ReadRow { "EmptyValue", "[S]\nk=\n", "S", "k", QByteArray("") },
        ReadRow { "EqualsInValue", "[S]\nk=a=b\n", "S", "k", QByteArray("a=b") },
        ReadRow { "OtherSection", "[A]\nk=1\n[B]\nk=2\n", "B", "k", QByteArray("2") },
        ReadRow { "NotInNextSection", "[A]\nx=1\n[B]\nk=2\n", "A", "k", std::nullopt },
        ReadRow { "FirstOfTwoKeys", "[S]\nk=1\nk=2\n", "S", "k", QByteArray("1") },
        ReadRow { "CommentIsNoKey", "[S]\n;k=1\n", "S", "k", std::nullopt },
        ReadRow { "MissingSection", "[S]\nk=1\n", "T", "k", std::nullopt },
        ReadRow { "Utf8Bom", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", QByteArray("1") },
        ReadRow { "GbkValue", "[S]\nk=\xD6\xD0\xCE\xC4\n", "S", "k", QByteArray("\xD6\xD0\xCE\xC4") }),
    [](const testing::TestParamInfo<ReadRow>& info) { return std::string(info.param.name); });

struct WriteRow {
    const char* name;
    QByteArray before;
    QByteArray section;
    QByteArray key;
    QByteArray value;
    QByteArray after;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const WriteRow& row, std::ostream* out)
{
    *out << row.name;
}

class IniFileWriteTest : public testing::TestWithParam<WriteRow> { };

TEST_P(IniFileWriteTest, ChangesOnlyWhatItSets)
{
    const WriteRow& row = GetParam();
    IniFile ini(row.before);
    ini.setRawValue(row.section, row.key, row.value);
    EXPECT_EQ(ini.toBytes(), row.after);
    // setRawValue keeps only the part before the first line break, so the value read back is the
    // given one cut at the first LF and then at the first CR.
    EXPECT_EQ(IniFile(ini.toBytes()).rawValue(row.section, row.key),
        row.value.split('\n').first().split('\r').first());
}

// A replaced key keeps its spelling and the text before '=', with the new value directly after
// '='. A new key goes after the section's last non-blank line. A new section goes at the end with
// the file's own line ending, an empty file gets LF endings, and a last line without an ending
// gets one first.
INSTANTIATE_TEST_SUITE_P(Rows, IniFileWriteTest,
    testing::Values(WriteRow { "ReplaceKeepsSpellingAndSpacing", "; c\r\n[S]\r\nKey = old\r\nz=1\r\n", "s",
                        "key", "new", "; c\r\n[S]\r\nKey =new\r\nz=1\r\n" },
        WriteRow { "AddToSectionBeforeBlankLines", "[A]\nx=1\n\n[B]\ny=2\n", "A", "k", "v",
            "[A]\nx=1\nk=v\n\n[B]\ny=2\n" },
        WriteRow { "AddSectionAtEnd", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n" },
        WriteRow { "AddAfterLineWithoutEnding", "[A]\nx=1", "A", "k", "v", "[A]\nx=1\nk=v\n" },
        WriteRow { "EmptyFile", "", "S", "k", "v", "[S]\nk=v\n" },
        WriteRow { "ValueCutAtLineBreak", "[S]\n", "S", "k", "v\n[T]\nx=1", "[S]\nk=v\n" },
        WriteRow { "KeepsUnknownLines", "garbage\n[S]\nmore garbage\n", "S", "k", "v",
            "garbage\n[S]\nmore garbage\nk=v\n" }),
    [](const testing::TestParamInfo<WriteRow>& info) { return std::string(info.param.name); });

TEST(IniFileTest, KeepsEveryByteOfAFileItDoesNotChange)
{
    // Mixed CRLF, LF and lone CR endings, a BOM, GBK bytes and a line that is neither key nor
    // section all come back unchanged.
    const QByteArray bytes("\xEF\xBB\xBF; \xD6\xD0\r\n[S]\r\n k = v \n\n[T]\rx=1\r\nbad line");
    EXPECT_EQ(IniFile(bytes).toBytes(), bytes);
}

TEST(IniFileTest, ListsTheLinesItCannotRead)
{
    const IniFile ini(QByteArray("orphan=1\n[S]\nk=v\nno equals here\n[broken\n"));
    const QStringList problems = ini.problems();
    ASSERT_EQ(problems.size(), 3);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("第 1 行")));
    EXPECT_TRUE(problems[1].contains(QStringLiteral("第 4 行")));
    EXPECT_TRUE(problems[2].contains(QStringLiteral("第 5 行")));
    EXPECT_EQ(ini.rawValue("S", "k"), QByteArray("v"));
}

TEST(IniFileTest, TextValuesAreStoredInTheCodePage)
{
    IniFile ini;
    ini.setValue("presence", "status", QStringLiteral("开会中"));
    EXPECT_EQ(ini.rawValue("presence", "status"), IMConvert::toGbk(QStringLiteral("开会中")));
    EXPECT_EQ(ini.value("presence", "status"), QStringLiteral("开会中"));
    EXPECT_EQ(ini.value("presence", "show", QStringLiteral("online")), QStringLiteral("online"));
}

TEST(IniFileTest, BooleansAsTheWindowsClientWritesThem)
{
    // "1" and "2" read as true, and "0" reads as false even when the default is true; a missing
    // key gives the default, false unless one is given.
    IniFile ini(QByteArray("[S]\na=1\nb=0\nc=yes\nd=2\n"));
    EXPECT_TRUE(ini.boolValue("S", "a"));
    EXPECT_FALSE(ini.boolValue("S", "b", true));
    EXPECT_TRUE(ini.boolValue("S", "c", true));
    EXPECT_TRUE(ini.boolValue("S", "d"));
    EXPECT_FALSE(ini.boolValue("S", "missing"));
    ini.setBoolValue("S", "a", false);
    EXPECT_EQ(ini.rawValue("S", "a"), QByteArray("0"));
}

TEST(IniFileTest, SavesThroughATemporaryNameAndCanMakeTheFilePrivate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/x.ini"));
    IniFile ini;
    // Loading a file that does not exist yet, in a folder that does not exist, succeeds with an
    // empty file, and saving there succeeds; passing true leaves only owner read and write, 0600.
    ASSERT_TRUE(ini.load(path));
    ini.setRawValue("S", "k", "v");
    ASSERT_TRUE(ini.save(path, true));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    IniFile again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.toBytes(), QByteArray("[S]\nk=v\n"));
}

} // namespace

TEST(IniFileTest, ListsASectionsKeysInOnePass)
{
    const IniFile ini("[a]\nx=1\n[url]\r\n; note\r\n2 = two \r\n1=one\r\nKEY=first\r\nkey=second\r\nnoise\r\n"
                      "[other]\nz=9\n");
    // The section name matches in any case. Entries come in file order with blanks trimmed,
    // comment and broken lines left out, and of keys that differ only in case, only the first is
    // listed.
    const QList<std::pair<QByteArray, QByteArray>> entries = ini.rawEntries("URL");
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0), std::make_pair(QByteArray("2"), QByteArray("two")));
    EXPECT_EQ(entries.at(1), std::make_pair(QByteArray("1"), QByteArray("one")));
    EXPECT_EQ(entries.at(2), std::make_pair(QByteArray("KEY"), QByteArray("first")));
    EXPECT_TRUE(ini.rawEntries("missing").isEmpty());
}
