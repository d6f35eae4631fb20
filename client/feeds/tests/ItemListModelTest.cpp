/*
 * Tests the item list model against item files in a temporary folder, read through a fixed clock.
 * Each test writes or withholds a file, calls load and checks the returned Load state, then reads
 * rows through the display, age and read roles. markRead changes the rows and also writes the
 * flags back to the file, which stored() re-reads to confirm. A fatal-mode
 * QAbstractItemModelTester watches the model for the whole test, so any inconsistent signal or
 * index ends the test at once.
 */
#include "feeds/ItemListModel.h"

#include "common/IMConvert.h"
#include "feeds/ItemFile.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using feeds::ItemFile;
using feeds::ItemListModel;
using feeds::RecItem;
using feeds::RecItems;

namespace {

// A fixed "now" shared by the clock and every date written into files, so relative ages come out
// the same on every run.
const QDateTime kNow(QDate(2026, 12, 13), QTime(12, 0));

QByteArray dateBefore(qint64 seconds)
{
    // Uses the same text form the model parses; for example, 1800 seconds gives "2026-12-13
    // 11:30:00".
    return kNow.addSecs(-seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
}

RecItem record(const QString& title, const QByteArray& date, bool read = false)
{
    // The title is stored as GBK bytes, as item files hold it, and the link is made distinct per
    // date by hex-encoding the date.
    return { IMConvert::toGbk(title), "http://example.com/" + date.toHex(), date, "<p>body</p>", read };
}

class ItemListModelTest : public testing::Test {
protected:
    // The fixture never creates this file, so a test that writes nothing sees a channel that has
    // never been fetched.
    QString path() const { return m_dir.filePath(QStringLiteral("7.txt")); }

    RecItems stored() const
    {
        RecItems records;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(ItemFile::read(path(), &records), ItemFile::Status::Ok);
        return records;
    }

    QString text(int row) const { return m_model.data(m_model.index(row), Qt::DisplayRole).toString(); }
    QString age(int row) const { return m_model.data(m_model.index(row), ItemListModel::AgeRole).toString(); }
    bool read(int row) const { return m_model.data(m_model.index(row), ItemListModel::ReadRole).toBool(); }

    QTemporaryDir m_dir;
    // Members initialise in declaration order, so the clock exists before the model that takes it,
    // and the model before the tester that watches it.
    FixedClock m_clock { kNow };
    ItemListModel m_model { m_clock };
    // Fatal mode aborts on the first model-consistency violation instead of only logging it.
    QAbstractItemModelTester m_tester { &m_model, QAbstractItemModelTester::FailureReportingMode::Fatal };
};

TEST_F(ItemListModelTest, AChannelNeverFetchedShowsTheWaitingRow)
{
    EXPECT_EQ(m_model.load(path()), ItemListModel::Load::Waiting);
    ASSERT_EQ(m_model.rowCount(), 1);
    EXPECT_EQ(text(0), QStringLiteral("正在为您抓取内容，请先看其它资讯"));
    // The placeholder row has no record behind it, so marking it fails and no file is created.
    EXPECT_FALSE(m_model.markRead(0));
    EXPECT_FALSE(QFile::exists(path())) << "a placeholder is never marked in a file";
}

TEST_F(ItemListModelTest, AFeedWithoutItemsShowsTheEmptyRow)
{
    ASSERT_EQ(ItemFile::write(path(), {}), ItemFile::Status::Ok);
    EXPECT_EQ(m_model.load(path()), ItemListModel::Load::Empty);
    ASSERT_EQ(m_model.rowCount(), 1);
    EXPECT_EQ(text(0), QStringLiteral("该页没有内容可显示"));
}

TEST_F(ItemListModelTest, AFileThatCannotBeReadIsAConflict)
{
    // A folder at the file's path makes the read fail, which the model reports as Conflict with no
    // rows at all.
    ASSERT_TRUE(QDir().mkpath(path())); // a folder where the file should be
    EXPECT_EQ(m_model.load(path()), ItemListModel::Load::Conflict);
    EXPECT_EQ(m_model.rowCount(), 0);
}

TEST_F(ItemListModelTest, RowsShowTitlesAndAges)
{
    ASSERT_EQ(ItemFile::write(path(),
                  { record(QStringLiteral("三十分钟"), dateBefore(30 * 60)),
                      record(QString(), dateBefore(2 * 86400)),
                      record(QStringLiteral("ten days"), dateBefore(10 * 86400), true),
                      record(QStringLiteral("no date"), "someday") }),
        ItemFile::Status::Ok);
    EXPECT_EQ(m_model.load(path()), ItemListModel::Load::Listed);
    ASSERT_EQ(m_model.rowCount(), 4);
    EXPECT_EQ(text(0), QStringLiteral("三十分钟"));
    EXPECT_EQ(age(0), QStringLiteral("30分钟前"));
    // An empty title is shown as this fallback text, including its two trailing spaces.
    EXPECT_EQ(text(1), QStringLiteral("无标题  "));
    EXPECT_EQ(age(1), QStringLiteral("2天前"));
    // Past a few days the age becomes a plain date: 2026-12-13 minus 10 days gives 2026-12-03.
    EXPECT_EQ(age(2), QStringLiteral("2026-12-03"));
    EXPECT_TRUE(read(2));
    EXPECT_FALSE(read(0));
    // "someday" does not parse as a date, so the age is left empty rather than guessed.
    EXPECT_EQ(age(3), QString());
    EXPECT_EQ(m_model.item(0).description, QStringLiteral("<p>body</p>"));
}

TEST_F(ItemListModelTest, OpeningMarksEveryRecordOfTheSameTitleAndDateOnce)
{
    const QByteArray date = dateBefore(3600);
    ASSERT_EQ(ItemFile::write(path(),
                  { record(QStringLiteral("twin"), date), record(QStringLiteral("other"), date),
                      record(QStringLiteral("twin"), date) }),
        ItemFile::Status::Ok);
    m_model.load(path());
    // Row 2 shares title and date with row 0, so both are marked; row 1 has the same date but
    // another title and stays unread.
    EXPECT_TRUE(m_model.markRead(2));
    EXPECT_TRUE(read(0));
    EXPECT_FALSE(read(1));
    EXPECT_TRUE(read(2));
    const RecItems records = stored();
    EXPECT_TRUE(records[0].read);
    EXPECT_FALSE(records[1].read);
    EXPECT_TRUE(records[2].read);
    // The modification time is recorded so the next check can prove that a no-op markRead leaves
    // the file untouched.
    const QDateTime written = QFileInfo(path()).lastModified();
    EXPECT_FALSE(m_model.markRead(0)) << "already read: the file is not written again";
    EXPECT_EQ(QFileInfo(path()).lastModified(), written);
}

TEST_F(ItemListModelTest, ALastRecordWithoutSeparatorIsListedAndMarked)
{
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A hand-written file with CRLF fields (title, date, link, read flag, body lines) and a
    // "*******" separator only after the first record; the body lines are joined with nothing
    // between them.
    file.write("first\r\n" + dateBefore(60) + "\r\nhttp://a/\r\n0\r\nbody\r\n*******\r\nlast\r\n"
        + dateBefore(120) + "\r\nhttp://b/\r\n0\r\nline one\r\nline two");
    file.close();
    m_model.load(path());
    ASSERT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(m_model.item(1).description, QStringLiteral("line oneline two"));
    EXPECT_TRUE(m_model.markRead(1));
    EXPECT_TRUE(stored()[1].read);
}

} // namespace
