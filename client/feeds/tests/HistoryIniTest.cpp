// history.ini as the Windows client wrote it and as damaged files come: read as far as they
// go, written back in the same form.
#include "feeds/HistoryIni.h"
#include "common/IMConvert.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace feeds {
namespace {

class HistoryIniTest : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes)
    {
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return m_path;
    }
    QByteArray read() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("history.ini"));
};

TEST_F(HistoryIniTest, ReadsAWindowsFileWithGbkTitlesAndGaps)
{
    write("[time]\r\nrssmax=3\r\nlast=2026/12/1 8:30:00\r\nmax=2\r\n[rssurl]\r\n1=http://a/rss\r\n"
          "3=http://c/rss\r\n[rssname]\r\n1="
        + IMConvert::toGbk(QStringLiteral("新闻"))
        + "\r\n2=b\r\n3=c\r\n[url]\r\n2=http://p/2\r\n1=http://p/1\r\n");
    HistoryIni ini(m_path);
    const QList<TRss> feeds = ini.feeds();
    ASSERT_EQ(feeds.size(), 3);
    EXPECT_EQ(feeds.at(0), (TRss { QStringLiteral("http://a/rss"), QStringLiteral("新闻") }));
    EXPECT_EQ(feeds.at(1).url.toStdString(), "about:blank"); // its address is missing
    EXPECT_EQ(ini.last(), QDateTime(QDate(2026, 12, 1), QTime(8, 30)));
    EXPECT_EQ(ini.pendingCount(), 2);
    EXPECT_EQ(ini.takePage().value_or(QString()).toStdString(), "http://p/2"); // the highest number first
    EXPECT_EQ(ini.takePage().value_or(QString()).toStdString(), "http://p/1");
    EXPECT_FALSE(ini.takePage().has_value());
    EXPECT_EQ(ini.consent(), HistoryIni::Consent::NotAsked);
}

TEST_F(HistoryIniTest, ADamagedFileReadsAsFarAsItGoes)
{
    write("[time]\nrssmax=999999999999\nlast=yesterday\nmax=-4\n[rssurl]\n1=http://a/\n[rssname]\n1=A\n");
    const HistoryIni ini(m_path);
    EXPECT_TRUE(ini.feeds().isEmpty()); // a count that does not read as a number counts none
    EXPECT_FALSE(ini.last().isValid());
    EXPECT_EQ(ini.pendingCount(), 0);
}

TEST_F(HistoryIniTest, PagesBeingCheckedStayInTheFileUntilDone)
{
    HistoryIni ini(m_path);
    EXPECT_EQ(ini.appendPages({ QStringLiteral("http://a/"), QStringLiteral("http://b/") }), 2);
    EXPECT_EQ(ini.appendPages({ QStringLiteral("http://b/"), QStringLiteral("http://c/") }), 1);
    const QString taken = ini.takePage().value();
    EXPECT_EQ(taken.toStdString(), "http://c/");
    ini.save();
    EXPECT_EQ(HistoryIni(m_path).pendingCount(), 3); // a crash now checks it again
    ini.done(taken);
    ini.save();
    EXPECT_EQ(HistoryIni(m_path).pendingCount(), 2);
    const QString cut = ini.takePage().value();
    ini.putBack(cut);
    EXPECT_EQ(ini.takePage().value_or(QString()), cut);

    ini.setConsent(HistoryIni::Consent::Refused);
    ini.addFeed({ QStringLiteral("http://f/"), QStringLiteral("标题") });
    EXPECT_TRUE(read().contains("[privacy]\nallowed=0\n"));
    EXPECT_TRUE(read().contains("[rssname]\n1=" + IMConvert::toGbk(QStringLiteral("标题")) + "\n"));
    EXPECT_EQ(QFile(m_path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    ini.clear();
    EXPECT_EQ(read(), "[time]\nrssmax=0\nlast=0\nmax=0\n[rssurl]\n[rssname]\n[url]\n[privacy]\nallowed=0\n");
}

} // namespace
} // namespace feeds
