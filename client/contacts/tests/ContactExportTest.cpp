/*
 * Tests ContactExport through a ScriptedPrompter. Queued file names, answers and filters play the
 * part of the save dialog, and every prompt shown is recorded for checking. An export is opened
 * either by chooseFile, which asks for a path and an encoding, or directly by begin. Records are
 * then handed to add as field-lookup callbacks, and finish writes the file and reports the count.
 * Each written file is read back, raw or through CsvDocument.
 */
#include "contacts/ContactExport.h"
#include "contacts/CsvDocument.h"

#include "common/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace contacts;

namespace {

class ContactExportTest : public testing::Test {
protected:
    // Reads a written file whole. A failed open is reported with the path, but readAll's result is
    // still returned so the test goes on to its own checks.
    QByteArray read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    // Each test gets its own temporary directory, which is removed along with the fixture.
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    ContactExport m_export;
};

TEST_F(ContactExportTest, WritesEveryContactAndSaysHowMany)
{
    // The queued name has no extension; the path check below shows that ".csv" is appended to it.
    m_prompter.fileNames.push_back(m_dir.filePath(QStringLiteral("book")));
    ASSERT_TRUE(m_export.chooseFile(m_dir.path()));
    EXPECT_EQ(m_prompter.shown.at(0).caption, QStringLiteral("Qelu通讯录导出"));
    // The dialog is offered a default file inside the folder that was passed to chooseFile.
    EXPECT_EQ(m_prompter.shown.at(0).text, m_dir.filePath(QStringLiteral("QeluContact.csv")));
    EXPECT_EQ(m_export.path(), m_dir.filePath(QStringLiteral("book.csv")));
    // With no filter queued, the encoding comes out as GBK.
    EXPECT_EQ(m_export.encoding(), CsvExportEncoding::Gbk);
    for (const char* name : { "张", "李" }) {
        // A record is a callback from field name to value. Only LastName is filled, so column 0 of
        // the second record read back holds the second name.
        m_export.add([name](const char* field) {
            return QLatin1String(field) == QLatin1String("LastName") ? QString::fromUtf8(name) : QString();
        });
    }
    ASSERT_TRUE(m_export.finish());
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("通讯录导出 2 个"));
    EXPECT_EQ(m_prompter.shown.last().caption, QStringLiteral("Qelu"));
    const CsvDocument document = CsvDocument::fromBytes(read(m_export.path()));
    EXPECT_EQ(document.encoding(), CsvEncoding::Gbk);
    ASSERT_EQ(document.recordCount(), 2);
    EXPECT_EQ(document.toString(document.record(1)[0]), QStringLiteral("李"));
}

TEST_F(ContactExportTest, EmptyBookStillGetsItsTitleLine)
{
    // begin opens the export directly, with no dialog.
    m_export.begin(m_dir.filePath(QStringLiteral("empty.csv")), CsvExportEncoding::Gbk);
    ASSERT_TRUE(m_export.finish());
    // Even with no records, the file still gets a title line ending in CRLF.
    EXPECT_TRUE(read(m_dir.filePath(QStringLiteral("empty.csv"))).endsWith("\r\n"));
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("通讯录导出 0 个"));
}

TEST_F(ContactExportTest, ExistingFileIsReplacedOnlyWhenTheUserSaysYes)
{
    const QString path = m_dir.filePath(QStringLiteral("old.csv"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("keep me");
    old.close();

    m_prompter.fileNames.push_back(path);
    // With no answer queued, the overwrite question is not accepted, so chooseFile fails and the
    // old bytes stay in place.
    EXPECT_FALSE(m_export.chooseFile(m_dir.path()));
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("该文件名已存在，是否覆盖该文件？"));
    EXPECT_EQ(read(path), "keep me");

    m_prompter.fileNames.push_back(path);
    m_prompter.answers.push_back(Prompter::Answer::Yes);
    m_prompter.selectedFilters.push_back(ContactExport::utf8Filter());
    ASSERT_TRUE(m_export.chooseFile(m_dir.path()));
    EXPECT_EQ(m_export.path(), path);
    EXPECT_EQ(m_export.encoding(), CsvExportEncoding::Utf8);
    ASSERT_TRUE(m_export.finish());
    // Choosing the UTF-8 filter makes the file start with the UTF-8 byte-order mark.
    EXPECT_TRUE(read(path).startsWith("\xEF\xBB\xBF"));
}

TEST_F(ContactExportTest, UnwritableFileIsReportedAndNothingIsLeft)
{
    // The parent folders do not exist, so finish must fail and must not create them.
    m_export.begin(m_dir.filePath(QStringLiteral("missing/folder/book.csv")), CsvExportEncoding::Gbk);
    EXPECT_FALSE(m_export.finish());
    EXPECT_TRUE(m_prompter.texts().last().startsWith(QStringLiteral("通讯录导出失败，无法写入文件")))
        << m_prompter.texts().last().toStdString();
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("missing"))).exists());
}

TEST_F(ContactExportTest, CancelledDialogExportsNothing)
{
    // An empty queue of file names acts like a cancelled dialog.
    EXPECT_FALSE(m_export.chooseFile(m_dir.path()));
}

} // namespace
