// The address check's reading of a page: RSS 2.0, RDF and Atom are feeds with their titles;
// anything else is not; the corpus feeds give the titles their manifest records.

#include "feeds/ChannelAddressCheck.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace feeds {
namespace {

// One page to inspect. The name becomes the test name through the lambda at the end of the
// instantiation, and isFeed and title are what inspect must report for body.
struct CheckRow {
    const char* name;
    QByteArray body;
    bool isFeed;
    QString title;
};

// Lets gtest print a failing row by its name instead of dumping the bytes of the struct.
void PrintTo(const CheckRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChannelAddressCheckTest : public ::testing::TestWithParam<CheckRow> { };

TEST_P(ChannelAddressCheckTest, ReadsWhatThePageIs)
{
    // inspect receives the raw bytes, so an encoding declaration such as the one in the GBK row is
    // resolved inside it and not by the test.
    const ChannelAddressCheck::Result result = ChannelAddressCheck::inspect(GetParam().body);
    EXPECT_EQ(result.isFeed, GetParam().isFeed);
    EXPECT_EQ(result.title, GetParam().title);
}

// The rows cover a trimmed RSS title, an RSS channel with no title that gets the placeholder
// caption, RDF, and Atom whose CDATA keeps the ampersand as written. They also cover a GBK
// declaration, markup escaped inside HTML that must not count as a feed, and unclosed RSS that is
// rejected. A page that is not a feed reports an empty title.
INSTANTIATE_TEST_SUITE_P(Pages, ChannelAddressCheckTest,
    ::testing::Values(CheckRow { "Rss", "<rss version=\"2.0\"><channel><title> 新闻 </title></channel></rss>",
                          true, "新闻" },
        CheckRow { "RssWithoutTitle", "<rss version=\"2.0\"><channel></channel></rss>", true, "未命名" },
        CheckRow { "Rdf",
            "<rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><channel><title>R</title></channel>"
            "</rdf:RDF>",
            true, "R" },
        CheckRow { "Atom",
            "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title><![CDATA[A&B]]></title></feed>", true,
            "A&B" },
        CheckRow { "Gbk",
            QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><rss><channel><title>")
                + QByteArray("\xD6\xD0\xCE\xC4") + "</title></channel></rss>",
            true, "中文" },
        CheckRow { "Html", "<html><body>&lt;rss</body></html>", false, "" },
        CheckRow { "NotXml", "<rss><channel>", false, "" }),
    [](const ::testing::TestParamInfo<CheckRow>& info) { return std::string(info.param.name); });

TEST(ChannelAddressCheckCorpusTest, CorpusFeedsAreTakenWithTheirTitles)
{
    const QString corpus = QStringLiteral(QELU_CORPUS_DIR);
    QFile manifest(corpus + QStringLiteral("/manifest-feeds.jsonl"));
    // Without the manifest the test is skipped, not failed, so a build without the corpus still
    // passes.
    if (!manifest.open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "no corpus at " << corpus.toStdString();
    }
    int checked = 0;
    while (!manifest.atEnd()) {
        const QJsonObject facts = QJsonDocument::fromJson(manifest.readLine()).object();
        const QString root = facts.value(QStringLiteral("root_element_as_written")).toString();
        const QString encoding = facts.value(QStringLiteral("encoding_declared")).toString().toUpper();
        // Only well-formed files declared UTF-8, or declaring no encoding, are checked. For
        // example, a line with encoding_declared "gbk" is uppercased to "GBK" and passed over.
        if (!facts.value(QStringLiteral("well_formed")).toBool()
            || (encoding != QLatin1String("UTF-8") && !encoding.isEmpty())) {
            continue;
        }
        // The manifest path loses its first seven characters before it is joined to the corpus
        // folder.
        QFile file(corpus + QLatin1Char('/') + facts.value(QStringLiteral("path")).toString().mid(7));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const ChannelAddressCheck::Result result = ChannelAddressCheck::inspect(file.readAll());
        // A file is a feed exactly when its root as written is rss, rdf:RDF or feed; any other
        // root must be reported as not a feed.
        const bool feed = root == QLatin1String("rss") || root == QLatin1String("rdf:RDF")
            || root == QLatin1String("feed");
        EXPECT_EQ(result.isFeed, feed) << file.fileName().toStdString();
        // simplified() collapses the manifest title's whitespace before the comparison. Empty
        // titles, titles holding markup and pages that are not feeds skip the title check, but
        // still count as checked.
        const QString title = facts.value(QStringLiteral("channel_title")).toString().simplified();
        if (feed && !title.isEmpty() && !title.contains(QLatin1Char('<'))) {
            EXPECT_EQ(result.title, title) << file.fileName().toStdString();
        }
        ++checked;
    }
    // More than ten files must actually be checked, so a manifest whose lines were all filtered
    // out fails instead of passing with nothing tested.
    EXPECT_GT(checked, 10);
}

} // namespace
} // namespace feeds
