// The address book's CSV export and import in the main window against the real service:
// the demo account's 300 contacts exported, imported into a second account and compared
// field by field; a UTF-8 Thunderbird file and a GBK file with Chinese titles imported, the
// tree showing the new contacts; a file that is not CSV refused with nothing uploaded.

#include "ClientFixture.h"
#include "SecondSession.h"
#include "contacts/ContactController.h"
#include "contacts/ContactCsvController.h"
#include "contacts/CsvDocument.h"
#include "contacts/CsvWriter.h"
#include "contacts/TformImport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>

#include <map>

namespace {

using contacts::ContactCsvController;
using contacts::CsvDocument;
using qelutest::ClientFixture;
using qelutest::SecondSession;
using qelutest::waitFor;

using Row = QStringList; // the 31 export columns of one contact

class ContactsCsvWindowTest : public ClientFixture {
protected:
    // The model of the main window's contact tree.
    ContactTreeModel& tree() { return m_form->contacts().model(); }
    // The first ContactCsvController found among the main form's children.
    ContactCsvController* csv() { return m_form->findChild<ContactCsvController*>(); }

    // Waits up to 60 s until both the group caption and the number of rows under the group show
    // count. A caption alone could be updated before the rows are inserted.
    bool bookShown(int count)
    {
        return waitFor(
            [&] {
                return tree().hasGroup()
                    && tree().groupIndex().data().toString() == QStringLiteral("通讯录好友( %1 )").arg(count)
                    && tree().rowCount(tree().groupIndex()) == count;
            },
            60000);
    }
    // Waits for a message shown after the first `already` ones.
    bool shownMessage(const QString& text, qsizetype already = 0)
    {
        // Skipping the first already messages stops an identical message from an earlier export
        // from satisfying the wait.
        return waitFor([&] { return m_prompter.texts().mid(already).contains(text); }, 60000);
    }
    // The display texts of the group's rows, in tree order.
    QStringList treeRows()
    {
        QStringList out;
        const QModelIndex group = tree().groupIndex();
        for (int row = 0; row < tree().rowCount(group); ++row) {
            out.append(tree().index(row, 0, group).data().toString());
        }
        return out;
    }

    // Exports the signed-in account's book into name; the records read back, keyed by the
    // mobile number and name.
    std::map<QString, Row> exportBook(const QString& name, int expected)
    {
        const QString path = m_home.filePath(name);
        // The path is queued for the save dialog the export opens.
        m_prompter.fileNames.push_back(path);
        // Only messages shown after this point count for the "exported N" check.
        const qsizetype already = m_prompter.shown.size();
        csv()->MenuContactExportClick();
        EXPECT_TRUE(shownMessage(QStringLiteral("通讯录导出 %1 个").arg(expected), already))
            << m_prompter.texts().join('|').toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const CsvDocument document = CsvDocument::fromBytes(file.readAll());
        std::map<QString, Row> rows;
        for (qsizetype i = 0; i < document.recordCount(); ++i) {
            Row row;
            for (const QByteArrayView value : document.record(i)) {
                // Each raw field is converted to text by the document, which decides its encoding.
                row.append(document.toString(value));
            }
            EXPECT_EQ(row.size(), contacts::CsvWriter::kColumnCount);
            // The key joins column 2 and column 0 with '/', as in "13700000001/ZhangMary Ann" used
            // later. Two contacts with the same key would collapse into one entry, which the size
            // check below would catch.
            rows[row.value(2) + QLatin1Char('/') + row.value(0)] = row;
        }
        EXPECT_EQ(static_cast<int>(rows.size()), expected);
        return rows;
    }

    // Imports a file through the menu with the proposed mapping; true at "操作完成".
    bool importFile(const QString& path)
    {
        m_prompter.fileNames.push_back(path);
        // The import is started through the menu's action, not the slot, so the action's wiring is
        // exercised.
        csv()->menu()->findChild<QAction*>(QStringLiteral("MenuOutlookImport"))->trigger();
        contacts::TformImport* form = csv()->importForm();
        // A refused file leaves the form hidden, and nothing is imported.
        if (!form->isVisible()) {
            return false;
        }
        // btnCSV starts the import with the mapping the form proposed, without any change.
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btnCSV")), Qt::LeftButton);
        auto* status = form->findChild<QLabel*>(QStringLiteral("lblStatus"));
        return waitFor([&] { return status->text().endsWith(QStringLiteral("操作完成")); }, 60000);
    }

    // The bytes are written as given, with no conversion, so GBK and UTF-8 content reach the
    // importer unchanged. The file is closed when QFile leaves scope, before the path is used.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(ContactsCsvWindowTest, DemoBookExportedAndImportedIntoASecondAccountFieldByField)
{
    // The second account is created through a separate session before this client starts.
    SecondSession creator(m_service->port());
    ASSERT_TRUE(creator.registerAndSignIn("wangwu2026", "wangwu-password"));

    startClient();
    ASSERT_TRUE(signInAsDemo());
    ASSERT_TRUE(bookShown(300));
    auto* action = control<QWidget>("LabelAction");
    EXPECT_TRUE(action->isEnabled());
    const std::map<QString, Row> demo = exportBook(QStringLiteral("demo.csv"), 300);
    ASSERT_EQ(demo.size(), 300u);
    EXPECT_EQ(tree().rowCount(tree().groupIndex()), 300) << "the export's list does not touch the tree";

    // Signs out and signs in again through the login panel as the second account.
    m_form->trayLogoutClick();
    ASSERT_TRUE(loginPanelIdle());
    typeAccount(QStringLiteral("wangwu2026"), QStringLiteral("wangwu-password"));
    clickLogIn();
    ASSERT_TRUE(mainPanelShown());
    // The second account starts with an empty book.
    ASSERT_TRUE(bookShown(0));

    ASSERT_TRUE(importFile(m_home.filePath(QStringLiteral("demo.csv"))));
    contacts::TformImport* form = csv()->importForm();
    // Every column of our own export was proposed without a choice.
    EXPECT_EQ(
        form->findChild<QComboBox*>(QStringLiteral("cLastName"))->currentText(), QStringLiteral("姓名"));
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("cCompanyPostBox"))->currentText(),
        QStringLiteral("公司地址-邮箱"));
    qelutest::saveScreenshot(form, QStringLiteral("TformImport-demo-book"));
    // All 300 rows arrived in the second account's tree.
    ASSERT_TRUE(bookShown(300)) << tree().groupIndex().data().toString().toStdString();
    qelutest::saveScreenshot(m_form.get(), QStringLiteral("TQeLuForm-imported-book"));

    const std::map<QString, Row> imported = exportBook(QStringLiteral("imported.csv"), 300);
    ASSERT_EQ(imported.size(), 300u);
    // Every demo record must have a counterpart with the same key in the re-export, and all of its
    // columns must be equal.
    for (const auto& [key, row] : demo) {
        const auto it = imported.find(key);
        ASSERT_NE(it, imported.end()) << key.toStdString();
        for (int column = 0; column < contacts::CsvWriter::kColumnCount; ++column) {
            // A mismatch names the key, the column index and the column's title.
            EXPECT_EQ(it->second.value(column), row.value(column))
                << key.toStdString() << " column " << column << " ("
                << QString::fromUtf16(contacts::CsvWriter::columns()[static_cast<size_t>(column)].title)
                       .toStdString()
                << ")";
        }
    }
}

TEST_F(ContactsCsvWindowTest, ThunderbirdAndChineseTitledFilesShowInTheTree)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    ASSERT_TRUE(bookShown(300));

    // LF line ends. The Notes field is quoted, spans two lines and contains doubled quotes. The
    // last record lists fewer values than there are titles.
    const QString thunderbird = write(QStringLiteral("thunderbird.csv"),
        "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Work Phone,Home Phone,"
        "Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,Home ZipCode,"
        "Home Country,Organization,Notes\n"
        "Mary Ann,Zhang,Mary Ann Zhang,,mary@example.com,,010-1234,,,,13700000001,1 Main "
        "St,,Beijing,,100000,China,"
        "Acme Ltd,\"line one\nline \"\"two\"\"\"\n"
        "\xE5\xB0\x8F\xE7\xBA\xA2,\xE6\x9D\x8E,,,hong@example.com,,,,,,13700000002,,,,,,,,\n");
    ASSERT_TRUE(importFile(thunderbird));
    // 300 demo contacts plus the two records of this file.
    ASSERT_TRUE(bookShown(302));

    // "姓名,手机,电子邮件,公司名称,备注" in GBK, CR LF.
    const QString gbk = write(QStringLiteral("gbk.csv"),
        "\xD0\xD5\xC3\xFB,\xCA\xD6\xBB\xFA,\xB5\xE7\xD7\xD3\xD3\xCA\xBC\xFE,\xB9\xAB\xCB\xBE\xC3\xFB\xB3\xC6,"
        "\xB1\xB8\xD7\xA2\r\n"
        "\xCD\xF5\xB4\xF3\xC3\xF7,13700000003,ming@example.com,\xCA\xBE\xC0\xFD,\r\n");
    ASSERT_TRUE(importFile(gbk));
    // One more contact from the GBK file, making 303.
    ASSERT_TRUE(bookShown(303));
    const QStringList rows = treeRows();
    EXPECT_TRUE(rows.contains(QStringLiteral("王大明"))) << rows.join(' ').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("李小红"))) << rows.join(' ').toStdString();

    const std::map<QString, Row> book = exportBook(QStringLiteral("after.csv"), 303);
    // Keyed by mobile number, then the last and first name joined without a space.
    const Row mary = book.at(QStringLiteral("13700000001/ZhangMary Ann"));
    EXPECT_EQ(mary.value(3), QStringLiteral("")); // Work Phone goes to the business phone
    EXPECT_EQ(mary.value(20), QStringLiteral("010-1234"));
    EXPECT_EQ(mary.value(5), QStringLiteral("mary@example.com"));
    // The quoted field comes back unescaped: the newline is kept, and each doubled quote becomes
    // one.
    EXPECT_EQ(mary.value(7), QStringLiteral("line one\nline \"two\""));
    EXPECT_EQ(mary.value(12), QStringLiteral("Beijing"));
    EXPECT_EQ(mary.value(14), QStringLiteral("1 Main St"));
    EXPECT_EQ(mary.value(17), QStringLiteral("Acme Ltd"));
    const Row ming = book.at(QStringLiteral("13700000003/王大明"));
    EXPECT_EQ(ming.value(5), QStringLiteral("ming@example.com"));
    EXPECT_EQ(ming.value(17), QStringLiteral("示例"));
}

TEST_F(ContactsCsvWindowTest, FileThatIsNotCsvIsRefusedAndNothingIsUploaded)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    ASSERT_TRUE(bookShown(300));
    // The explicit length of 16 keeps the NUL bytes, which a plain C string would stop at.
    m_prompter.fileNames.push_back(
        write(QStringLiteral("picture.csv"), QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)));
    // The slot is called directly. The refusal message is shown before it returns.
    csv()->MenuOutlookImportClick();
    EXPECT_TRUE(
        m_prompter.texts().contains(QStringLiteral("该文件不是文本格式的CSV文件，请使用合法的CSV文件!")));
    EXPECT_FALSE(csv()->importForm()->isVisible());
    // After a short pause the book must still hold 300, so nothing was uploaded.
    QTest::qWait(500);
    EXPECT_TRUE(bookShown(300));
}

} // namespace
