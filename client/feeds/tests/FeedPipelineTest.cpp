#include "feeds/FeedPipeline.h"
#include "feeds/ItemFile.h"

#include "TestFeeds.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using feeds::FeedPipeline;
using feeds::ItemFile;
using feeds::RecItems;
using namespace feeds::testing;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FeedPipelineTest : public testing::Test {
protected:
    RecItems stored() const
    {
        RecItems records;
        EXPECT_EQ(ItemFile::read(m_path, &records), ItemFile::Status::Ok);
        return records;
    }

    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("7.txt"));
};

TEST_F(FeedPipelineTest, FirstFetchOf450ItemsStoresTheFirst300)
{
    const FeedPipeline::Result result = FeedPipeline::store(rss(numberedItems(450, 450)), m_path);
    EXPECT_EQ(result.status, FeedPipeline::Status::Stored);
    EXPECT_EQ(result.newCount, 300);
    EXPECT_EQ(result.total, 300);
    const RecItems records = stored();
    ASSERT_EQ(records.size(), 300);
    EXPECT_EQ(records.first().title, "Title 450");
    EXPECT_EQ(records.last().title, "Title 151");
}

TEST_F(FeedPipelineTest, EightyNewOnTopOf250Stored)
{
    ASSERT_EQ(FeedPipeline::store(rss(numberedItems(250, 250)), m_path).total, 250);
    ASSERT_EQ(ItemFile::markRead(m_path, "Title 200", numberedItems(200, 1)[0].date), 1);
    const FeedPipeline::Result result = FeedPipeline::store(rss(numberedItems(330, 330)), m_path);
    EXPECT_EQ(result.newCount, 80);
    EXPECT_EQ(result.total, 300);
    const RecItems records = stored();
    ASSERT_EQ(records.size(), 300);
    EXPECT_EQ(records[0].title, "Title 330");
    EXPECT_EQ(records[79].title, "Title 251");
    EXPECT_EQ(records[80].title, "Title 250");
    EXPECT_EQ(records[299].title, "Title 31");
    EXPECT_TRUE(records[130].read) << records[130].title.constData();
    EXPECT_FALSE(records[0].read);
}

TEST_F(FeedPipelineTest, NothingNewLeavesTheFileAsItWas)
{
    ASSERT_EQ(FeedPipeline::store(rss(numberedItems(20, 20)), m_path).total, 20);
    const QByteArray before = readAll(m_path);
    const QDateTime modified = QFileInfo(m_path).lastModified();
    const FeedPipeline::Result result = FeedPipeline::store(rss(numberedItems(20, 20)), m_path);
    EXPECT_EQ(result.status, FeedPipeline::Status::Stored);
    EXPECT_EQ(result.newCount, 0);
    EXPECT_EQ(result.total, 20);
    EXPECT_EQ(readAll(m_path), before);
    EXPECT_EQ(QFileInfo(m_path).lastModified(), modified);
}

TEST_F(FeedPipelineTest, FeedWithoutItemsCreatesAnEmptyFile)
{
    const FeedPipeline::Result result = FeedPipeline::store(rss({}), m_path);
    EXPECT_EQ(result.status, FeedPipeline::Status::Stored);
    EXPECT_EQ(result.total, 0);
    EXPECT_TRUE(QFile::exists(m_path));
}

TEST_F(FeedPipelineTest, BodyThatIsNotXmlWritesNothing)
{
    EXPECT_EQ(FeedPipeline::store("<html><p>Not found", m_path).status, FeedPipeline::Status::NotXml);
    EXPECT_FALSE(QFile::exists(m_path));
    ASSERT_EQ(FeedPipeline::store(rss(numberedItems(3, 3)), m_path).total, 3);
    const QByteArray before = readAll(m_path);
    EXPECT_EQ(FeedPipeline::store(rss(numberedItems(9, 9)).chopped(20), m_path).status,
        FeedPipeline::Status::NotXml);
    EXPECT_EQ(readAll(m_path), before);
}

TEST_F(FeedPipelineTest, TitleWithCrLfIsStoredOnOneLine)
{
    ASSERT_EQ(FeedPipeline::store(rss({ { "a\r\nb", "l", "d", "x\r\ny" } }), m_path).newCount, 1);
    EXPECT_EQ(readAll(m_path), "ab\r\nd\r\nl\r\n0\r\nx\r\ny\r\n*******\r\n");
    // The marker now matches the stripped title: a second fetch finds nothing new.
    EXPECT_EQ(FeedPipeline::store(rss({ { "a\r\nb", "l", "d", "x\r\ny" } }), m_path).newCount, 0);
}

TEST_F(FeedPipelineTest, SeparatorLineInADescriptionForgesNoRecord)
{
    const QByteArray forging = "cut here\n*******\nForged\nD\nhttp://forged/\n-1\nforged body";
    ASSERT_EQ(FeedPipeline::store(
                  rss({ { "One", "http://a/1", "d1", forging }, { "Two", "http://a/2", "d2", "b" } }), m_path)
                  .newCount,
        2);
    const RecItems records = stored();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].title, "One");
    EXPECT_TRUE(records[0].description.startsWith("cut here"));
    EXPECT_TRUE(records[0].description.endsWith("forged body"));
    EXPECT_EQ(records[1].title, "Two");
    for (const auto& record : records) {
        EXPECT_FALSE(record.read);
        EXPECT_NE(record.link, "http://forged/");
    }
}

TEST_F(FeedPipelineTest, Big5FeedIsStoredInGbk)
{
    const QByteArray body = rss({ { "\xA4\xA4\xB0\xEA", "l", "d", "\xB5\xD8" } }, "big5");
    ASSERT_EQ(FeedPipeline::store(body, m_path).newCount, 1);
    EXPECT_EQ(readAll(m_path), "\xD6\xD0\xB9\xFA\r\nd\r\nl\r\n0\r\n\xBB\xAA\r\n*******\r\n");
}

TEST_F(FeedPipelineTest, MissingFeedFolderIsAFileError)
{
    const QString path = m_dir.filePath(QStringLiteral("gone/7.txt"));
    EXPECT_EQ(FeedPipeline::store(rss(numberedItems(3, 3)), path).status, FeedPipeline::Status::FileError);
}

} // namespace
