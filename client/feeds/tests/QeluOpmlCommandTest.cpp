// qelu-opml as people run it: the import tree of a file, as text and as JSON.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// out stays raw bytes so the text test can compare them exactly and the JSON test can parse them
// unchanged; exitCode stays -1 after a timeout or a crash.
struct CommandRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

class QeluOpmlCommandTest : public testing::Test {
protected:
    // No working directory is set; the file is passed by the full path that write() returns.
    CommandRun run(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral(QELU_OPML_COMMAND), arguments);
        CommandRun result;
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Always list.opml, so each call replaces the previous document.
    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("list.opml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(QeluOpmlCommandTest, JsonListsFeedsInTheOrderAnImportSendsThem)
{
    const QString path = write(R"(<?xml version="1.0" encoding="UTF-8"?>
<opml version="2.0"><body>
  <outline title="Daily"><outline text="a" xmlUrl="http://a/"/>
    <outline title="新闻"><outline text="b" xmlUrl="http://b/"/></outline></outline>
  <outline text="top" xmlUrl="http://top/"/>
</body></opml>)");
    const CommandRun result = run({ path, QStringLiteral("--json") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // A flat JSON array with one object per feed, carrying folder, title and url.
    const QJsonArray list = QJsonDocument::fromJson(result.out).array();
    ASSERT_EQ(list.size(), 3) << result.out.constData();
    const auto row = [&](int i) {
        const QJsonObject o = list[i].toObject();
        return QStringList { o[QStringLiteral("folder")].toString(), o[QStringLiteral("title")].toString(),
            o[QStringLiteral("url")].toString() };
    };
    // Feeds outside any folder come first with an empty folder, although top is last in the file.
    EXPECT_EQ(row(0), QStringList({ QString(), QStringLiteral("top"), QStringLiteral("http://top/") }));
    EXPECT_EQ(
        row(1), QStringList({ QStringLiteral("Daily"), QStringLiteral("a"), QStringLiteral("http://a/") }));
    // Nested folder names are joined with an underscore.
    EXPECT_EQ(row(2),
        QStringList({ QStringLiteral("Daily_新闻"), QStringLiteral("b"), QStringLiteral("http://b/") }));
}

TEST_F(QeluOpmlCommandTest, TextShowsTheTree)
{
    const QString path = write(
        R"(<opml><body><outline text="F"><outline text="a" xmlUrl="http://a/"/></outline></body></opml>)");
    const CommandRun result = run({ path });
    ASSERT_EQ(result.exitCode, 0);
    // Text output: a folder in brackets, its feeds indented two blanks with the url in angle
    // brackets, then a count line.
    EXPECT_EQ(result.out, QByteArray("[F]\n  a <http://a/>\n1 feeds, 1 folders\n"));
}

TEST_F(QeluOpmlCommandTest, RefusesFilesThatAreNotOpml)
{
    const CommandRun result = run({ write("<rss/>"), QStringLiteral("--json") });
    // A well-formed document that is not OPML exits 1 with an error on stderr and nothing on
    // stdout.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("不是合法的opml文件"))) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
}

TEST_F(QeluOpmlCommandTest, WrongArgumentsPrintUsage)
{
    EXPECT_EQ(run({}).exitCode, 2);
    // An unknown option is a usage error with code 2.
    EXPECT_EQ(run({ QStringLiteral("--xml"), QStringLiteral("a") }).exitCode, 2);
    // A missing file exits 1, not 2: the arguments are well formed and only reading fails.
    EXPECT_EQ(run({ m_dir.filePath(QStringLiteral("missing.opml")) }).exitCode, 1);
}

} // namespace
