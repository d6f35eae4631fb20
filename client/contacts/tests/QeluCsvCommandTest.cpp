/*
 * Runs the CSV command-line tool as a separate process on a file written to a temporary folder,
 * and checks what it prints. Each test writes book.csv, runs the tool with that path (and
 * optionally --json), and collects the exit code, standard output and standard error. JSON output
 * is parsed and compared field by field. The cases cover encoding detection, matching columns to
 * contact fields, separator detection, and exit codes 0, 1 and 2.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 when the run timed out or did not end normally, so such runs fail any
// comparison with 0, 1 or 2.
struct CommandRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

class QeluCsvCommandTest : public testing::Test {
protected:
    CommandRun run(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral(QELU_CSV_COMMAND), arguments);
        CommandRun result;
        // Sixty seconds at most. A hung tool is killed and waited for, so no process outlives the
        // test, and the empty result is returned.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        // After a crash QProcess's exit code carries no meaning, so -1 is stored instead.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QString write(const QByteArray& bytes)
    {
        // Every call writes the same book.csv, so a second call in one test replaces the earlier
        // file.
        const QString path = m_dir.filePath(QStringLiteral("book.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QJsonObject json(const QByteArray& bytes)
    {
        // A JSON run must exit with 0 and print one parseable document. Failures are reported, but
        // the object, possibly empty, is still returned.
        const CommandRun result = run({ write(bytes), QStringLiteral("--json") });
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
        return document.object();
    }

    QTemporaryDir m_dir;
};

TEST_F(QeluCsvCommandTest, GbkFileWithChineseTitles)
{
    // "姓名,手机,备注" / "张三,13900000001,""第一行\n第二行""" in GBK.
    const QJsonObject out
        = json("\xD0\xD5\xC3\xFB,\xCA\xD6\xBB\xFA,\xB1\xB8\xD7\xA2\r\n"
               "\xD5\xC5\xC8\xFD,13900000001,\"\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xB5\xDA\xB6\xFE\xD0\xD0\"\r\n");
    EXPECT_EQ(out.value(QStringLiteral("encoding")).toString(), QStringLiteral("GBK"));
    EXPECT_EQ(out.value(QStringLiteral("columns")).toArray(),
        QJsonArray({ QStringLiteral("姓名"), QStringLiteral("手机"), QStringLiteral("备注") }));
    EXPECT_EQ(out.value(QStringLiteral("mapping")).toObject(),
        QJsonObject({ { QStringLiteral("LastName"), QStringLiteral("姓名") },
            { QStringLiteral("MobilePhone"), QStringLiteral("手机") },
            { QStringLiteral("Memo"), QStringLiteral("备注") } }));
    EXPECT_EQ(out.value(QStringLiteral("records")).toArray(),
        QJsonArray({ QJsonObject({ { QStringLiteral("LastName"), QStringLiteral("张三") },
            { QStringLiteral("MobilePhone"), QStringLiteral("13900000001") },
            { QStringLiteral("Memo"), QStringLiteral("第一行\r\n第二行") } }) }));
}

TEST_F(QeluCsvCommandTest, Utf8ThunderbirdFile)
{
    const QJsonObject out = json("First Name,Last Name,Display Name,Primary Email,Mobile Number,Birth Year\n"
                                 "Lei,Li,Li Lei,li@example.com,139 0000 0001,1985\n"
                                 "\xE4\xB8\x89,\xE5\xBC\xA0,,,,\n");
    EXPECT_EQ(out.value(QStringLiteral("encoding")).toString(), QStringLiteral("UTF-8"));
    const QJsonObject mapping = out.value(QStringLiteral("mapping")).toObject();
    EXPECT_EQ(mapping.value(QStringLiteral("FirstName")).toString(), QStringLiteral("First Name"));
    EXPECT_EQ(mapping.value(QStringLiteral("LastName")).toString(), QStringLiteral("Last Name"));
    EXPECT_EQ(mapping.value(QStringLiteral("Email")).toString(), QStringLiteral("Primary Email"));
    // Only four columns are mapped: Display Name and Birth Year are left out, and the mobile
    // number is the fourth.
    EXPECT_EQ(mapping.size(), 4);
    const QJsonArray records = out.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("MobilePhone")).toString(),
        QStringLiteral("139 0000 0001"));
    // Empty cells are left out of a record rather than stored as empty strings.
    EXPECT_EQ(records[1].toObject(),
        QJsonObject({ { QStringLiteral("FirstName"), QStringLiteral("三") },
            { QStringLiteral("LastName"), QStringLiteral("张") } }));
}

TEST_F(QeluCsvCommandTest, PlainOutputNamesEncodingMappingAndRecords)
{
    const CommandRun result = run({ write("Name;E-mail\nLi Lei;li@example.com\n") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString out = QString::fromUtf8(result.out);
    EXPECT_TRUE(out.contains(QStringLiteral("encoding: UTF-8"))) << out.toStdString();
    // Plain output names the detected separator and numbers columns from 1.
    EXPECT_TRUE(out.contains(QStringLiteral("separator: semicolon"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\"Name\" (column 1)"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("  LastName: Li Lei"))) << out.toStdString();
}

TEST_F(QeluCsvCommandTest, RefusedFileAndWrongArguments)
{
    // A header with no data rows is refused with exit code 1 and a message on standard error only.
    // No arguments, or an unknown option, give exit code 2.
    const CommandRun empty = run({ write("Name,E-mail\n") });
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains(QStringLiteral("该CSV文件数据内容为空"))) << empty.err.toStdString();
    EXPECT_TRUE(empty.out.isEmpty());
    EXPECT_EQ(run({}).exitCode, 2);
    EXPECT_EQ(run({ QStringLiteral("--bogus") }).exitCode, 2);
}

} // namespace
