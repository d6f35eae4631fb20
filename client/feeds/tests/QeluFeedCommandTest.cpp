/*
 * Drives the command at QELU_FEED_COMMAND as a child process and checks its printed report, its
 * exit codes and the item file it writes. run() starts it with the fixture's temporary folder as
 * working directory, so files named by --channel-id land beside the feed that writeFeed() places
 * there.
 */
#include "feeds/ItemFile.h"

#include "LoopbackHttpServer.h"
#include "TestFeeds.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using feeds::ItemFile;
using feeds::RecItems;
using namespace feeds::testing;

namespace {

// exitCode stays -1 after a timeout or a crash, so an assertion on 0, 1 or 2 fails instead of
// passing.
struct CommandRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class QeluFeedCommandTest : public testing::Test {
protected:
    CommandRun run(const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(QELU_FEED_COMMAND), arguments);
        CommandRun result;
        // After 30000 ms the child is killed and reaped so it cannot outlive the test, and the
        // default result is returned.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Always feed.xml, so a second call replaces the first; an open failure is reported but the
    // test goes on.
    QString writeFeed(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("feed.xml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(QeluFeedCommandTest, MergesAFileIntoTheItemFileAndPrintsTheItems)
{
    const QString feed = writeFeed(
        rss({ { "\xE4\xB8\xAD\xE5\x9B\xBD news", "http://n/1", "Tue, 10 Jun 2003 04:00:00 GMT", "b" },
            { "second", "http://n/2", "2008-01-15", "b" } }));
    // Named 5.txt so that the second run's --channel-id 5 reaches the same file from the shared
    // working directory.
    const QString items = m_dir.filePath(QStringLiteral("5.txt"));
    CommandRun first = run({ feed, QStringLiteral("--item-file"), items });
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("中国 news"))) << first.out.toStdString();
    // The pubDate with weekday and GMT zone is printed in normalized form, with the zone dropped.
    EXPECT_TRUE(first.out.contains(QStringLiteral("2003-06-10 04:00:00"))) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("2 new, 2 in"))) << first.out.toStdString();
    RecItems stored;
    ASSERT_EQ(ItemFile::read(items, &stored), ItemFile::Status::Ok);
    ASSERT_EQ(stored.size(), 2);
    // Raw byte comparison: the stored bytes differ from the feed's UTF-8 bytes, so the command
    // converts the title before storing it.
    EXPECT_EQ(stored[0].title, "\xD6\xD0\xB9\xFA news");

    const CommandRun again = run({ feed, QStringLiteral("--channel-id"), QStringLiteral("5") });
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // Both items are already stored, so 0 are new while the feed still holds 2.
    EXPECT_TRUE(again.out.contains(QStringLiteral("0 new, 2 in"))) << again.out.toStdString();
}

TEST_F(QeluFeedCommandTest, WithoutItemFileOnlyPrints)
{
    const QString feed = writeFeed(rss(numberedItems(3, 3)));
    const CommandRun result = run({ feed });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("Title 3"))) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("3 items"))) << result.out.toStdString();
    // Only feed.xml remains: without an item file or a channel id nothing is written.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(QeluFeedCommandTest, FetchesAnAddress)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    server.route("/feed", answer(200, rss(numberedItems(4, 4))));
    const CommandRun result = run({ server.url("/feed"), QStringLiteral("--channel-id"), QStringLiteral("12") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("4 new, 4 in"))) << result.out.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("12.txt"))));
}

TEST_F(QeluFeedCommandTest, FailuresWriteNothingAndSaySo)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    const CommandRun missing = run({ server.url("/none"), QStringLiteral("--channel-id"), QStringLiteral("1") });
    EXPECT_EQ(missing.exitCode, 1);
    // An unrouted path answers 404; the command exits 1 and names the status on stderr.
    EXPECT_TRUE(missing.err.contains(QStringLiteral("404"))) << missing.err.toStdString();

    const CommandRun notXml
        = run({ writeFeed("<html><p>nope"), QStringLiteral("--channel-id"), QStringLiteral("1") });
    EXPECT_EQ(notXml.exitCode, 1);
    EXPECT_TRUE(notXml.err.contains(QStringLiteral("not well-formed"))) << notXml.err.toStdString();
    // Neither failure leaves 1.txt behind, though both named channel 1.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("1.txt"))));
}

TEST_F(QeluFeedCommandTest, WrongArgumentsShowTheUsage)
{
    // Exit code 2 marks usage errors: no input, a flag without its value, a non-numeric channel
    // id, or an unknown option.
    EXPECT_EQ(run({}).exitCode, 2);
    EXPECT_EQ(run({ QStringLiteral("a.xml"), QStringLiteral("--channel-id") }).exitCode, 2);
    EXPECT_EQ(
        run({ QStringLiteral("a.xml"), QStringLiteral("--channel-id"), QStringLiteral("x") }).exitCode, 2);
    EXPECT_TRUE(run({ QStringLiteral("--bogus") }).err.contains(QStringLiteral("usage")));
}

} // namespace
