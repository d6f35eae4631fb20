/*
 * Tests TLog, the file logger, through the bytes it leaves on disk. Each fixture points QELU_HOME
 * at a temporary folder, resets TLog, installs a fixed clock and a file name, and tests then set a
 * minimum level, log text or raw bytes, and read the file back from the log folder. The
 * expectations pin down the line format (a time prefix, the message, CRLF), GBK output for
 * non-ASCII text, filtering by level, no folder or file when logging is off, the order of lines,
 * lines from two threads never interleaving, the default file name, appending to an existing file
 * and masking of secrets in logged packets.
 */
#include "net/TLog.h"
#include "common/Clock.h"
#include "common/IMConvert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A data root of its own and a fixed clock; logging is switched off again afterwards, as
// the program runs.
class TLogTest : public testing::Test {
protected:
    // Each test gets a fresh data root and a logger reset before the clock and file name are
    // installed, so no file opened by an earlier test is reused.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("QELU_HOME", m_dir.path().toUtf8());
        TLog::reset();
        TLog::setClock(&m_clock);
        TLog::setLogFileName(QStringLiteral("Qelu.log"));
    }
    // Logging is switched off and the clock pointer cleared because m_clock is destroyed with the
    // fixture; QELU_HOME is removed so later tests do not write into a deleted folder.
    void TearDown() override
    {
        TLog::reset();
        TLog::setLogLevel(TLog::kOff);
        TLog::setClock(nullptr);
        qunsetenv("QELU_HOME");
    }
    // Reads the whole log file under the data root's log folder; a missing file gives empty bytes,
    // so tests expecting no output need no separate existence check.
    QByteArray fileBytes(const QString& name = QStringLiteral("Qelu.log")) const
    {
        QFile file(m_dir.path() + QStringLiteral("/log/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    // Every expected line below starts with [09:08:07.006] because this clock only moves when a
    // test advances it.
    FixedClock m_clock { QDateTime(QDate(2024, 5, 6), QTime(9, 8, 7, 6)) };
};

TEST_F(TLogTest, WritesTheTimeAndTheMessageWithCrLf)
{
    TLog::setLogLevel(0);
    TLog::log(QStringLiteral("Connect Server 127.0.0.1:5222"), 1);
    // 13 hours plus 1 ms: 09:08:07.006 becomes 22:08:07.007, which shows the prefix uses the
    // 24-hour clock and millisecond precision.
    m_clock.advanceMSecs(13 * 3600 * 1000 + 1);
    // Non-ASCII text is written converted with IMConvert::toGbk, not as UTF-8.
    TLog::log(QStringLiteral("收包长度：12"), 0);
    const QByteArray expected = "[09:08:07.006]: Connect Server 127.0.0.1:5222\r\n"
                                "[22:08:07.007]: "
        + IMConvert::toGbk(QStringLiteral("收包长度：12")) + "\r\n";
    EXPECT_EQ(fileBytes(), expected);
}

TEST_F(TLogTest, WritesBytesUnchanged)
{
    TLog::setLogLevel(0);
    // The embedded NUL and byte 0xE4 show logBytes copies bytes as they are; the expected array
    // needs its explicit length of 22 (16 prefix + 4 bytes + CRLF) because of the NUL.
    const char bytes[] = { 'a', '\0', char(0xE4), 'b' };
    TLog::logBytes(bytes, 4, 0);
    EXPECT_EQ(fileBytes(),
        QByteArray("[09:08:07.006]: a\0\xE4"
                   "b\r\n",
            22));
}

// A level-filter row: the minimum set, the level of the logged line and whether the line should
// reach the file.
struct LevelRow {
    const char* name;
    int minimum;
    int messageLevel;
    bool written;
};

class TLogLevelRows : public TLogTest, public testing::WithParamInterface<LevelRow> { };

// A line is written only when its level is at least the minimum.
TEST_P(TLogLevelRows, WritesLinesNotBelowTheMinimum)
{
    TLog::setLogLevel(GetParam().minimum);
    TLog::log(QStringLiteral("line"), GetParam().messageLevel);
    EXPECT_EQ(fileBytes().contains("line"), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(TLogTest, TLogLevelRows,
    testing::Values(LevelRow { "DetailAtZero", 0, 0, true }, LevelRow { "DetailDroppedAtOne", 1, 0, false },
        LevelRow { "ProgressAtOne", 1, 1, true }, LevelRow { "NotableAtTwo", 2, 2, true },
        LevelRow { "ProgressDroppedAtTwo", 2, 1, false }),
    [](const testing::TestParamInfo<LevelRow>& info) { return info.param.name; });

// At level 1 the level-0 packet trace is dropped while the level-1 connect line is kept.
TEST_F(TLogTest, LevelOneDropsPacketTracesAndKeepsConnectLines)
{
    TLog::setLogLevel(1);
    TLog::log(QStringLiteral("收包长度：5"), 0);
    TLog::log(QStringLiteral("Connect Server host:5222"), 1);
    EXPECT_EQ(fileBytes(), QByteArray("[09:08:07.006]: Connect Server host:5222\r\n"));
}

// With logging off nothing is created: no instance exists and the log folder is never made, so the
// logger and its file come into being only for a line that is written.
TEST_F(TLogTest, LevelThreeCreatesNoFolderAndNoFile)
{
    TLog::setLogLevel(TLog::kOff);
    TLog::log(QStringLiteral("anything"), 2);
    TLog::logBytes(QByteArray("bytes"), 2);
    EXPECT_FALSE(TLog::isEnabled());
    EXPECT_EQ(TLog::instance(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/log")));
}

// All 50 lines share one timestamp, so their order in the file can only come from the order of the
// calls.
TEST_F(TLogTest, LinesOfTheSameMillisecondKeepTheirOrder)
{
    TLog::setLogLevel(0);
    for (int i = 0; i < 50; ++i) {
        TLog::log(QString::number(i), 0);
    }
    // Splitting on '\n' leaves each piece ending in '\r' and one empty piece after the last line,
    // hence 51 pieces for 50 lines.
    const QList<QByteArray> lines = fileBytes().split('\n');
    ASSERT_EQ(lines.size(), 51);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(lines[i], "[09:08:07.006]: " + QByteArray::number(i) + "\r");
    }
}

// Two threads log 200-character lines at once; any interleaving inside a line would make a line
// neither all 'a' nor all 'b'.
TEST_F(TLogTest, LinesFromTwoThreadsNeverMix)
{
    TLog::setLogLevel(0);
    const QString a(200, QLatin1Char('a'));
    const QString b(200, QLatin1Char('b'));
    std::thread other([&] {
        for (int i = 0; i < 200; ++i) {
            TLog::log(a, 0);
        }
    });
    for (int i = 0; i < 200; ++i) {
        TLog::log(b, 0);
    }
    other.join();
    const QList<QByteArray> lines = fileBytes().split('\n');
    ASSERT_EQ(lines.size(), 401);
    for (int i = 0; i < 400; ++i) {
        // mid(16) skips the 16-byte time prefix and chopped(1) drops the trailing '\r'; 401 pieces
        // are 400 lines plus the empty tail.
        const QByteArray message = lines[i].mid(16).chopped(1);
        EXPECT_TRUE(message == a.toLatin1() || message == b.toLatin1()) << lines[i].constData();
    }
}

// With an empty name the file is named after the clock's time when it is created, in the pattern
// of the expected name, with a .log suffix.
TEST_F(TLogTest, WithoutANameTheFileIsNamedAfterItsCreationTime)
{
    TLog::setLogFileName(QString());
    TLog::setLogLevel(0);
    TLog::log(QStringLiteral("x"), 0);
    EXPECT_EQ(fileBytes(QStringLiteral("24-05-06 09-08-07.log")), QByteArray("[09:08:07.006]: x\r\n"));
}

// A file written beforehand without any prefix keeps its bytes, and the new line is appended after
// them rather than replacing them.
TEST_F(TLogTest, AppendsToAnExistingFile)
{
    QDir().mkpath(m_dir.path() + QStringLiteral("/log"));
    QFile file(m_dir.path() + QStringLiteral("/log/Qelu.log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old\r\n");
    file.close();
    TLog::setLogLevel(0);
    TLog::log(QStringLiteral("new"), 0);
    EXPECT_EQ(fileBytes(), QByteArray("old\r\n[09:08:07.006]: new\r\n"));
}

// A masking row: the packet given to logBytes and the exact text expected after the time prefix.
struct MaskRow {
    const char* name;
    const char* packet;
    const char* logged;
};

class TLogMaskRows : public TLogTest, public testing::WithParamInterface<MaskRow> { };

TEST_P(TLogMaskRows, MasksSecrets)
{
    TLog::setLogLevel(0);
    TLog::logBytes(QByteArray(GetParam().packet), 0);
    EXPECT_EQ(fileBytes(), QByteArray("[09:08:07.006]: ") + GetParam().logged + "\r\n");
}

// Contents of password and digest elements become ***, an unclosed password is masked to the end,
// a self-closing <password/> is left alone, and a Proxy-Authorization value is masked up to its
// CRLF.
INSTANTIATE_TEST_SUITE_P(TLogTest, TLogMaskRows,
    testing::Values(
        MaskRow { "LoginPassword",
            "<iq type=\"set\" id=\"1\"><query xmlns=\"jabber:iq:auth\"><username>bob</username>"
            "<password>s3cret</password><digest>abc</digest><resource>QeluPC</resource></query></iq>",
            "<iq type=\"set\" id=\"1\"><query xmlns=\"jabber:iq:auth\"><username>bob</username>"
            "<password>***</password><digest>***</digest><resource>QeluPC</resource></query></iq>" },
        MaskRow { "ChangePassword", "<username>a</username><password>p&amp;w</password>",
            "<username>a</username><password>***</password>" },
        MaskRow { "TwoPasswords", "<password>a</password><password>b</password>",
            "<password>***</password><password>***</password>" },
        MaskRow { "UnclosedPassword", "<password>half", "<password>***" },
        MaskRow { "ProxyCredentials",
            "CONNECT h:1 HTTP/1.1\r\nProxy-Authorization: Basic dTpw\r\nAccept: */*",
            "CONNECT h:1 HTTP/1.1\r\nProxy-Authorization:***\r\nAccept: */*" },
        MaskRow { "EmptyPasswordElement", "<password/><password></password>",
            "<password/><password>***</password>" },
        MaskRow { "NoSecret", "<presence/>", "<presence/>" }),
    [](const testing::TestParamInfo<MaskRow>& info) { return info.param.name; });

} // namespace
