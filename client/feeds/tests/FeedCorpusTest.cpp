// Real-world feeds from other projects' test suites (../shared/corpus beside the repository),
// each with the facts its manifest records: every well-formed one must give the first
// item's title and link and the item count; no ill-formed one may crash or leave a partial
// item file.
#include "feeds/Big5ToGb2312.h"
#include "feeds/FeedPipeline.h"
#include "feeds/ItemFile.h"

#include "common/LineBreaks.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using feeds::FeedPipeline;
using feeds::ItemFile;
using feeds::RecItems;

namespace {

const QString kCorpus = QStringLiteral(QELU_CORPUS_DIR);

struct CorpusFeed {
    std::string name;
    QString path;
    QJsonObject facts;
};

std::vector<CorpusFeed> loadManifest()
{
    std::vector<CorpusFeed> feeds;
    QFile manifest(kCorpus + QStringLiteral("/manifest-feeds.jsonl"));
    if (!manifest.open(QIODevice::ReadOnly)) {
        return feeds;
    }
    while (!manifest.atEnd()) {
        const QJsonObject facts = QJsonDocument::fromJson(manifest.readLine()).object();
        QString relative = facts.value(QStringLiteral("path")).toString();
        // Manifest paths start with "public/", the folder that holds the manifest.
        relative.remove(QRegularExpression(QStringLiteral("^public/")));
        QString name = relative;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        feeds.push_back({ name.toStdString(), kCorpus + QLatin1Char('/') + relative, facts });
    }
    return feeds;
}

QString fromCodePage(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder(bytes);
}

// What the item file must hold for a text of the feed: no line breaks, and for BIG5 feeds
// the text folded through the table as the client does.
QString expectedText(QString text, bool big5, bool stripLineBreaks)
{
    if (stripLineBreaks) {
        text.replace(QStringLiteral("\r\n"), QString()).remove(QLatin1Char('\n'));
    }
    if (big5) {
        QStringEncoder toBig5("Big5");
        text = fromCodePage(feeds::Big5ToGb2312::convert(toBig5(text)));
    }
    return text;
}

void PrintTo(const CorpusFeed& feed, std::ostream* out)
{
    *out << feed.path.toStdString();
}

// Feeds where the manifest, written by a namespace-aware reader taking the whole text
// content, differs from our reading on purpose: we take the element's own text, and match
// names as written ("media:title" is not "title").
struct OwnReading {
    const char* pathEnd;
    const char* title;
};
constexpr OwnReading kOwnReadings[] = {
    { "atom10/entry_title_inline_markup.xml", "" }, // <title type="xhtml"><div>...</div></title>
    { "newsboat/test/data/rss20_2.xml", "" }, // only <media:title>
};

const OwnReading* ownReadingOf(const QString& path)
{
    for (const OwnReading& reading : kOwnReadings) {
        if (path.endsWith(QLatin1String(reading.pathEnd))) {
            return &reading;
        }
    }
    return nullptr;
}

class FeedCorpusTest : public testing::TestWithParam<CorpusFeed> { };

TEST_P(FeedCorpusTest, GivesWhatTheManifestExpects)
{
    const CorpusFeed& feed = GetParam();
    QFile file(feed.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << feed.path.toStdString();
    const QByteArray body = file.readAll();
    QTemporaryDir dir;
    const QString itemFile = dir.filePath(QStringLiteral("1.txt"));
    const FeedPipeline::Result result = FeedPipeline::store(body, itemFile);

    if (!feed.facts.value(QStringLiteral("well_formed")).toBool()) {
        // Ill-formed: either rejected with nothing written, or stored as whole records.
        if (result.status == FeedPipeline::Status::NotXml) {
            EXPECT_FALSE(QFile::exists(itemFile));
        } else {
            ASSERT_EQ(result.status, FeedPipeline::Status::Stored);
            QFile stored(itemFile);
            ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
            const QByteArray bytes = stored.readAll();
            EXPECT_EQ(ItemFile::serialize(ItemFile::parse(bytes)), bytes);
            EXPECT_EQ(ItemFile::parse(bytes).size(), result.total);
        }
        return;
    }

    ASSERT_EQ(result.status, FeedPipeline::Status::Stored);
    const int itemCount = feed.facts.value(QStringLiteral("item_count")).toInt();
    EXPECT_EQ(result.newCount, std::min(itemCount, ItemFile::kMaxItems));
    EXPECT_EQ(result.total, result.newCount);
    if (itemCount == 0) {
        return;
    }
    RecItems records;
    ASSERT_EQ(ItemFile::read(itemFile, &records), ItemFile::Status::Ok);
    ASSERT_FALSE(records.isEmpty());

    const bool big5 = feed.facts.value(QStringLiteral("encoding_declared")).toString().toUpper() == u"BIG5";
    const bool atom = feed.facts.value(QStringLiteral("root_element_as_written")).toString() == u"feed";
    const QJsonObject first = feed.facts.value(QStringLiteral("first_item")).toObject();
    const OwnReading* own = ownReadingOf(feed.path);
    const QString title
        = own ? QString::fromUtf8(own->title) : first.value(QStringLiteral("title")).toString();
    EXPECT_EQ(fromCodePage(records[0].title), expectedText(title, big5, true));
    const QString link = atom ? first.value(QStringLiteral("link_first_rel_alternate")).toString()
                              : first.value(QStringLiteral("link")).toString();
    EXPECT_EQ(fromCodePage(records[0].link), expectedText(link, big5, true));
}

INSTANTIATE_TEST_SUITE_P(Corpus, FeedCorpusTest, testing::ValuesIn(loadManifest()),
    [](const testing::TestParamInfo<CorpusFeed>& info) { return info.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FeedCorpusTest);

TEST(FeedCorpusPresenceTest, CorpusIsThere)
{
    if (!QFile::exists(kCorpus + QStringLiteral("/manifest-feeds.jsonl"))) {
        GTEST_SKIP() << "no feed corpus at " << kCorpus.toStdString()
                     << " (the shared corpus folder beside the repository); the corpus rows did not run";
    }
    EXPECT_GT(loadManifest().size(), 50u);
}

} // namespace
