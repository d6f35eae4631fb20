/*
 * Drives the contact import window end to end with a scripted prompter and a captured upload
 * callback. The prompter supplies the chosen file name and records every message shown, and each
 * batch the window would send is appended to m_batches. A test chooses a file, checks the column
 * proposed for each field and presses import. It then feeds results through logic().batchResult,
 * which either sends the next batch or ends the import.
 */
#include "contacts/TformImport.h"

#include "common/ScriptedPrompter.h"

#include "Screenshot.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace contacts;

namespace {

class TformImportTest : public testing::Test {
protected:
    // The callback appends to m_batches, which is declared before m_form, so it is constructed
    // first and destroyed last.
    TformImportTest()
        : m_form([this](const QByteArray& batch) { m_batches.append(batch); })
    {
    }

    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("book.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    template <typename T> T* child(const char* name)
    {
        T* widget = m_form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    QList<QByteArray> m_batches;
    TformImport m_form;
};

TEST_F(TformImportTest, ProposesColumnsUploadsInBatchesAndReportsTheEnd)
{
    QByteArray text = "First Name,Last Name,Display Name,Primary Email,Mobile Number,Notes\r\n";
    // Sixty rows, each with a quoted two-line note; the label's count of 60 shows that line breaks
    // inside quotes do not split records.
    for (int i = 0; i < 60; ++i) {
        text += "Lei,Li" + QByteArray::number(i) + ",Li Lei,li@example.com,139,\"two\r\nlines\"\r\n";
    }
    m_prompter.fileNames.push_back(write(text));
    m_form.openAndChoose();
    ASSERT_TRUE(m_form.isVisible());
    EXPECT_EQ(m_form.windowTitle(), QStringLiteral("通讯录导入"));

    EXPECT_EQ(child<QComboBox>("cFirstName")->currentText(), QStringLiteral("First Name"));
    EXPECT_EQ(child<QComboBox>("cLastName")->currentText(), QStringLiteral("Last Name"));
    EXPECT_EQ(child<QComboBox>("cEmail")->currentText(), QStringLiteral("Primary Email"));
    EXPECT_EQ(child<QComboBox>("cMobilePhone")->currentText(), QStringLiteral("Mobile Number"));
    EXPECT_EQ(child<QComboBox>("Memo1")->currentText(), QStringLiteral("Notes"));
    EXPECT_EQ(child<QComboBox>("cCompanyName")->currentIndex(), 0);
    // Index 0 is the do-not-import entry, chosen where no column matches the field.
    EXPECT_EQ(child<QComboBox>("cCompanyName")->currentText(), QStringLiteral("（不导入）"));
    EXPECT_EQ(child<QLabel>("lblFile")->text(), QStringLiteral("book.csv：60 个联系人"));
    qelutest::saveScreenshot(&m_form, QStringLiteral("TformImport"));

    // The user takes the mobile number back and maps the display name to the company.
    child<QComboBox>("cMobilePhone")->setCurrentIndex(0);
    child<QComboBox>("cCompanyName")->setCurrentText(QStringLiteral("Display Name"));
    QTest::mouseClick(child<QPushButton>("btnCSV"), Qt::LeftButton);
    ASSERT_EQ(m_batches.size(), 1);
    // The first batch holds 50 of the 60 contacts. Its items carry Base64 "parameter=value"
    // pieces, so parameter 59, the mobile phone, is absent, and "27=Li Lei" shows the display name
    // now travels in the company field.
    EXPECT_EQ(m_batches[0].count("<item>"), 50);
    EXPECT_FALSE(m_batches[0].contains(QByteArray("59=139").toBase64()));
    EXPECT_TRUE(m_batches[0].contains(QByteArray("27=Li Lei").toBase64()));
    EXPECT_FALSE(child<QPushButton>("btnCSV")->isEnabled());
    EXPECT_TRUE(child<QProgressBar>("ProgressBar1")->isVisible());

    // A result of 49 successes and 1 failure moves the bar to 50 and sends the remaining 10 as the
    // second batch.
    m_form.logic().batchResult(49, 1);
    EXPECT_EQ(child<QLabel>("lblStatus")->text(), QStringLiteral("上传成功 49 个, 失败 1 个, 还剩 10 个"));
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->value(), 50);
    ASSERT_EQ(m_batches.size(), 2);
    EXPECT_EQ(m_batches[1].count("<item>"), 10);
    qelutest::saveScreenshot(&m_form, QStringLiteral("TformImport-running"));

    // The last result ends the import: the status reports completion, the bar is full and choosing
    // a file is possible again.
    m_form.logic().batchResult(10, 0);
    EXPECT_EQ(child<QLabel>("lblStatus")->text(), QStringLiteral("操作完成"));
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->value(), child<QProgressBar>("ProgressBar1")->maximum());
    EXPECT_TRUE(child<QPushButton>("toolCSV")->isEnabled());
    // The file went up once; pressing the button again sends nothing.
    QTest::mouseClick(child<QPushButton>("btnCSV"), Qt::LeftButton);
    EXPECT_EQ(m_batches.size(), 2);
}

TEST_F(TformImportTest, ChoosingAnotherFileWhileImportingIsRefused)
{
    m_prompter.fileNames.push_back(write("Last Name\r\nLi\r\nWang\r\n"));
    m_form.openAndChoose();
    QTest::mouseClick(child<QPushButton>("btnCSV"), Qt::LeftButton);
    ASSERT_EQ(m_batches.size(), 1);
    // Choosing another file while a batch is pending only shows the please-wait message, and the
    // window stays open.
    m_form.toolCSVClick();
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("正在导入，请稍候"));
    EXPECT_TRUE(m_form.isVisible());
}

TEST_F(TformImportTest, FileThatCannotBeImportedClosesTheWindowWithItsMessage)
{
    m_prompter.fileNames.push_back(write("Last Name,E-mail\r\n"));
    m_form.openAndChoose();
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("该CSV文件数据内容为空，请使用合法的CSV文件!"));
    EXPECT_TRUE(m_batches.isEmpty());
}

TEST_F(TformImportTest, CancelledFileDialogClosesTheWindow)
{
    // No file name is queued, so the prompter's file dialog returns none.
    m_form.openAndChoose();
    EXPECT_FALSE(m_form.isVisible());
}

TEST_F(TformImportTest, NoColumnChosenIsRefused)
{
    m_prompter.fileNames.push_back(write("foo,bar\r\n1,2\r\n"));
    m_form.openAndChoose();
    ASSERT_TRUE(m_form.isVisible());
    // Neither column matches a field, so import is refused and the button stays enabled.
    QTest::mouseClick(child<QPushButton>("btnCSV"), Qt::LeftButton);
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("请选择需要导入的字段再进行导入操作!"));
    EXPECT_TRUE(m_batches.isEmpty());
    EXPECT_TRUE(child<QPushButton>("btnCSV")->isEnabled());
}

} // namespace
