/*
 * Tests the plain-text item store. Each record is written as a title line, a date line, a link
 * line, a read flag of 0 or -1 and the description lines, each ended by CR LF, then a line of
 * seven asterisks. The tests cover round trips, lenient reading of hand-written files, the marker
 * taken from the first two lines, markRead, merging with a cap of 300 records, and how missing,
 * empty and unreadable paths show up in Status. Each test works on 42.txt in its own temporary
 * folder, which the fixture creates but does not fill.
 */
#include "feeds/ItemFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using feeds::ItemFile;
using feeds::RecItem;
using feeds::RecItems;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to callers.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing ASSERT_TRUE here returns only from this helper; the calling test carries on with
// nothing written.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ItemFileTest : public testing::Test {
protected:
    QTemporaryDir m_dir;
    // Initialised after m_dir by declaration order, so the folder exists when the path is built;
    // the file itself is not created.
    QString m_path = m_dir.filePath(QStringLiteral("42.txt"));
};

// The id is formatted as signed decimal and appended straight to the prefix with no separator
// added, e.g. prefix p/ and id -3 give p/-3.txt.
TEST_F(ItemFileTest, PathIsTheChannelIdInDecimal)
{
    EXPECT_EQ(
        ItemFile::pathFor(QStringLiteral("/data/user/MyOwn/"), 7), QStringLiteral("/data/user/MyOwn/7.txt"));
    EXPECT_EQ(ItemFile::pathFor(QStringLiteral("p/"), -3), QStringLiteral("p/-3.txt"));
}

// Lines come out as title, date, link, flag, even though each record lists the link before the
// date; false is written 0 and true -1.
TEST_F(ItemFileTest, WritesTheLaidOutLines)
{
    const RecItems records { { "T1", "http://l/1", "D1", "body", false },
        { "T2", "http://l/2", "D2", "x", true } };
    ASSERT_EQ(ItemFile::write(m_path, records), ItemFile::Status::Ok);
    EXPECT_EQ(readAll(m_path),
        "T1\r\nD1\r\nhttp://l/1\r\n0\r\nbody\r\n*******\r\n"
        "T2\r\nD2\r\nhttp://l/2\r\n-1\r\nx\r\n*******\r\n");
}

// The embedded CR LF is written unchanged, so the description spans two lines; reading joins
// description lines with nothing between them, so one and two come back as onetwo.
TEST_F(ItemFileTest, DescriptionWithCrLfSpansTwoLinesAndReadsBackAsOne)
{
    ASSERT_EQ(ItemFile::write(m_path, { { "T", "L", "D", "one\r\ntwo", false } }), ItemFile::Status::Ok);
    EXPECT_EQ(readAll(m_path), "T\r\nD\r\nL\r\n0\r\none\r\ntwo\r\n*******\r\n");
    RecItems back;
    ASSERT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Ok);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].description, "onetwo");
}

// A description line that reads as the separator must not end the record when read back:
// the lines after it would become a record of their own.
struct SeparatorLineRow {
    // Suffix for the generated test name, taken by the name generator of the instantiation below.
    const char* name;
    // Description of the first record, holding at least one line that reads as the separator.
    QByteArray description;
};

class ItemFileSeparatorLineTest : public ItemFileTest,
                                  public testing::WithParamInterface<SeparatorLineRow> { };

// Two records are written and read back; exactly two must return, with the second's title, link
// and read flag intact whatever the first description holds.
TEST_P(ItemFileSeparatorLineTest, DescriptionNeverEndsTheRecord)
{
    const RecItems records { { "First", "http://l/1", "D1", GetParam().description, false },
        { "Second", "http://l/2", "D2", "two", true } };
    ASSERT_EQ(ItemFile::write(m_path, records), ItemFile::Status::Ok);
    RecItems back;
    ASSERT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Ok);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].title, "First");
    EXPECT_FALSE(back[0].read);
    EXPECT_EQ(back[1].title, "Second");
    EXPECT_EQ(back[1].link, "http://l/2");
    EXPECT_TRUE(back[1].read);
    // Every line of the file still ends in CR LF.
    const QByteArray bytes = readAll(m_path);
    // Fails if any bare LF from the descriptions reaches the file unchanged, as it would in most
    // of the rows.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
}

// Rows cover a lone separator, one followed by lines shaped like a whole record, one between CR LF
// lines, one at the end with and without a trailing CR, and two in a row.
INSTANTIATE_TEST_SUITE_P(ItemFileTest, ItemFileSeparatorLineTest,
    testing::Values(SeparatorLineRow { "Alone", "*******" },
        SeparatorLineRow { "ForgesARecord", "cut\n*******\nForged\nD\nhttp://forged/\n-1\nbody" },
        SeparatorLineRow { "BetweenCrLfLines", "a\r\n*******\r\nb" },
        SeparatorLineRow { "AtTheEnd", "a\n*******" }, SeparatorLineRow { "AtTheEndWithCr", "a\n*******\r" },
        SeparatorLineRow { "Twice", "*******\n*******" }),
    [](const testing::TestParamInfo<SeparatorLineRow>& info) { return std::string(info.param.name); });

// Only a line that is exactly seven asterisks is at risk; eight, six, or seven after other text on
// the same line must come back unchanged.
TEST_F(ItemFileTest, LinesThatOnlyLookLikeTheSeparatorStayAsTheyAre)
{
    const QByteArray description = "******** and ****** and  *******";
    ASSERT_EQ(ItemFile::write(m_path, { { "T", "L", "D", description, false } }), ItemFile::Status::Ok);
    RecItems back;
    ASSERT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Ok);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].description, description);
}

// The writer always ends a record with the separator, but the reader also takes a file that stops
// mid-record; the last description lines b2a and b2b join into b2ab2b.
TEST_F(ItemFileTest, LastRecordWithoutSeparatorIsRead)
{
    writeAll(m_path, "T1\r\nD1\r\nL1\r\n-1\r\nb1\r\n*******\r\nT2\r\nD2\r\nL2\r\n0\r\nb2a\r\nb2b");
    RecItems back;
    ASSERT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Ok);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1], (RecItem { "T2", "L2", "D2", "b2ab2b", false }));
    EXPECT_TRUE(back[0].read);
}

// Any non-zero integer means read, and text that is not a number, such as yes, counts as unread
// like 0; these records have empty date and link lines and no description line.
TEST_F(ItemFileTest, ReadFlagIsAnyNonZeroInteger)
{
    writeAll(m_path,
        "a\r\n\r\n\r\n1\r\n*******\r\nb\r\n\r\n\r\nyes\r\n*******\r\nc\r\n\r\n\r\n0\r\n*******\r\n"
        "d\r\n\r\n\r\n-1\r\n*******\r\n");
    RecItems back;
    ASSERT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Ok);
    ASSERT_EQ(back.size(), 4);
    EXPECT_TRUE(back[0].read);
    EXPECT_FALSE(back[1].read);
    EXPECT_FALSE(back[2].read);
    EXPECT_TRUE(back[3].read);
}

// A bare LF also ends a line but a lone CR does not, so a\rb stays one title line with the CR
// inside it.
TEST_F(ItemFileTest, LineFeedOnlyFilesAndLoneCarriageReturns)
{
    writeAll(m_path, "a\rb\nD\nL\n0\nx\n*******\n");
    RecItems back;
    ASSERT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Ok);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].title, "a\rb");
    EXPECT_EQ(back[0].description, "x");
}

// A missing file is reported as Missing; an empty one is Ok with no records.
TEST_F(ItemFileTest, MissingAndEmptyFiles)
{
    RecItems back;
    EXPECT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Missing);
    writeAll(m_path, "");
    EXPECT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Ok);
    EXPECT_TRUE(back.isEmpty());
}

// The marker holds only the first two lines, title and date, whatever follows; an empty file gives
// Ok with present false, and a missing one gives Missing.
TEST_F(ItemFileTest, MarkerIsTheFirstTwoLines)
{
    writeAll(m_path, "Title\r\nDate\r\nLink\r\n0\r\n" + QByteArray(100000, 'x') + "\r\n*******\r\n");
    ItemFile::Marker marker;
    ASSERT_EQ(ItemFile::readMarker(m_path, &marker), ItemFile::Status::Ok);
    EXPECT_EQ(marker.title, "Title");
    EXPECT_EQ(marker.date, "Date");
    EXPECT_TRUE(marker.present);
    writeAll(m_path, "");
    ASSERT_EQ(ItemFile::readMarker(m_path, &marker), ItemFile::Status::Ok);
    EXPECT_FALSE(marker.present);
    EXPECT_EQ(
        ItemFile::readMarker(m_dir.filePath(QStringLiteral("none.txt")), &marker), ItemFile::Status::Missing);
}

// markRead matches title and date together, marks every unread match and returns how many it
// changed: two of the three records titled same have date D, and the fourth differs by date. A
// second call returns 0, and a missing file returns 0 without being created.
TEST_F(ItemFileTest, MarkReadMarksEveryMatchAndOnlyOnce)
{
    ASSERT_EQ(ItemFile::write(m_path,
                  { { "same", "L1", "D", "", false }, { "other", "L2", "D", "", false },
                      { "same", "L3", "D", "", false }, { "same", "L4", "D2", "", false } }),
        ItemFile::Status::Ok);
    EXPECT_EQ(ItemFile::markRead(m_path, "same", "D"), 2);
    RecItems back;
    ASSERT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Ok);
    EXPECT_TRUE(back[0].read);
    EXPECT_FALSE(back[1].read);
    EXPECT_TRUE(back[2].read);
    EXPECT_FALSE(back[3].read);
    EXPECT_EQ(ItemFile::markRead(m_path, "same", "D"), 0);
    EXPECT_EQ(ItemFile::markRead(m_dir.filePath(QStringLiteral("none.txt")), "same", "D"), 0);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("none.txt"))));
}

// Marking a record in a file that lacks a final separator rewrites it in the writer's form, with
// flag -1 and the separator added.
TEST_F(ItemFileTest, MarkReadOnALastRecordWithoutSeparator)
{
    writeAll(m_path, "T\r\nD\r\nL\r\n0\r\nbody");
    EXPECT_EQ(ItemFile::markRead(m_path, "T", "D"), 1);
    EXPECT_EQ(readAll(m_path), "T\r\nD\r\nL\r\n-1\r\nbody\r\n*******\r\n");
}

// 250 stored plus 80 new would make 330; merge puts the 80 new records first and keeps only the
// first 220 stored ones, so the total is 300 and the 30 at the end are dropped.
TEST_F(ItemFileTest, MergePutsNewRecordsFirstAndKeeps300)
{
    RecItems stored;
    for (int i = 0; i < 250; ++i) {
        stored.append({ "old " + QByteArray::number(i), "l", "d", "b", i % 2 == 0 });
    }
    ASSERT_EQ(ItemFile::write(m_path, stored), ItemFile::Status::Ok);
    RecItems fresh;
    for (int i = 0; i < 80; ++i) {
        fresh.append({ "new " + QByteArray::number(i), "l", "d", "b", false });
    }
    const ItemFile::MergeResult merged = ItemFile::merge(m_path, fresh);
    EXPECT_EQ(merged.status, ItemFile::Status::Ok);
    EXPECT_EQ(merged.newCount, 80);
    EXPECT_EQ(merged.total, 300);
    RecItems back;
    ASSERT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Ok);
    ASSERT_EQ(back.size(), 300);
    EXPECT_EQ(back.first(80), fresh);
    EXPECT_EQ(back.sliced(80), stored.first(220));
}

// With nothing new, merge reports the stored count and leaves the bytes as they were, including
// the missing final separator that a rewrite would add.
TEST_F(ItemFileTest, MergeWithoutNewRecordsCountsAndDoesNotRewrite)
{
    writeAll(m_path, "T1\r\nD\r\nL\r\n0\r\nb\r\n*******\r\nT2\r\nD\r\nL\r\n0\r\nb");
    const QByteArray before = readAll(m_path);
    const ItemFile::MergeResult merged = ItemFile::merge(m_path, {});
    EXPECT_EQ(merged.status, ItemFile::Status::Ok);
    EXPECT_EQ(merged.newCount, 0);
    EXPECT_EQ(merged.total, 2);
    EXPECT_EQ(readAll(m_path), before);
}

// With nothing new and no file, merge still creates the file, empty.
TEST_F(ItemFileTest, MergeWithoutNewRecordsCreatesAMissingFileEmpty)
{
    const ItemFile::MergeResult merged = ItemFile::merge(m_path, {});
    EXPECT_EQ(merged.status, ItemFile::Status::Ok);
    EXPECT_EQ(merged.total, 0);
    ASSERT_TRUE(QFile::exists(m_path));
    EXPECT_EQ(readAll(m_path), "");
}

// The callback receives the file's marker, so it can only be asked after the file is read; here
// that read fails, so update returns Failed without calling it and leaves the folder in place.
// read fails the same way and markRead changes nothing.
TEST_F(ItemFileTest, UnreadableFileIsLeftAloneAndNothingIsAsked)
{
    // A folder where the file should be cannot be read as one, whatever our rights are.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("42.txt")));
    bool asked = false;
    const ItemFile::MergeResult merged = ItemFile::update(m_path, [&](const ItemFile::Marker&) {
        asked = true;
        return RecItems { { "new", "l", "d", "b", false } };
    });
    EXPECT_EQ(merged.status, ItemFile::Status::Failed);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(QFileInfo(m_path).isDir());
    RecItems back;
    EXPECT_EQ(ItemFile::read(m_path, &back), ItemFile::Status::Failed);
    EXPECT_EQ(ItemFile::markRead(m_path, "T", "D"), 0);
}

// write creates no missing parent folders: it returns Failed and no file appears at the path.
TEST_F(ItemFileTest, WriteIntoAMissingFolderFailsAndLeavesNothing)
{
    const QString path = m_dir.filePath(QStringLiteral("no/such/folder/1.txt"));
    EXPECT_EQ(ItemFile::write(path, { { "T", "L", "D", "", false } }), ItemFile::Status::Failed);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
