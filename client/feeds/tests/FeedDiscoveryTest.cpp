// What a page of the browsing history says about feeds, which pages may be fetched at all,
// and which history entries are checked.

#include "feeds/FeedDiscovery.h"
#include "LoopbackHttpServer.h"
#include "feeds/BrowserHistory.h"
#include "feeds/PagePolicy.h"
#include "feeds/TFindFeed.h"

#include <gtest/gtest.h>

namespace feeds {
namespace {

struct LinkRow {
    const char* name;
    const char* page;
    const char* feed; // resolved against http://example.com/news/index.html; "" for none
};

void PrintTo(const LinkRow& row, std::ostream* out)
{
    *out << row.name;
}

class AnnouncedFeedTest : public ::testing::TestWithParam<LinkRow> { };

TEST_P(AnnouncedFeedTest, FindsTheFirstFeedLinkInAnyLetterCaseAndQuotes)
{
    const QUrl base(QStringLiteral("http://example.com/news/index.html"));
    EXPECT_EQ(FeedDiscovery::announcedFeed(GetParam().page, base).toStdString(), GetParam().feed);
}

INSTANTIATE_TEST_SUITE_P(Pages, AnnouncedFeedTest,
    ::testing::Values(LinkRow { "LowerCase",
                          "<html><link rel=\"alternate\" type=\"application/rss+xml\" "
                          "href=\"http://example.com/Feed.XML\">",
                          "http://example.com/Feed.XML" },
        LinkRow { "UpperCase",
            "<HTML><LINK REL=\"ALTERNATE\" TYPE=\"APPLICATION/RSS+XML\" HREF=\"/RSS/All.xml\">",
            "http://example.com/RSS/All.xml" },
        LinkRow { "SingleQuotes", "<html><link rel='alternate' href='rss.xml' type='application/rss+xml'/>",
            "http://example.com/news/rss.xml" },
        LinkRow { "NoQuotes", "<html><link rel=alternate type=application/rss+xml href=/a.xml>",
            "http://example.com/a.xml" },
        LinkRow { "Atom", "<html><link rel=\"alternate\" type=\"application/atom+xml\" href=\"atom\">",
            "http://example.com/news/atom" },
        LinkRow { "FirstOfTwo",
            "<html><link rel=\"stylesheet\" href=\"a.css\"><link rel=\"alternate\" "
            "type=\"application/rss+xml\" href=\"one.xml\"><link rel=\"alternate\" "
            "type=\"application/rss+xml\" href=\"two.xml\">",
            "http://example.com/news/one.xml" },
        LinkRow { "EntityInAddress",
            "<html><link rel=\"alternate\" type=\"application/rss+xml\" href=\"/f?a=1&amp;b=2\">",
            "http://example.com/f?a=1&b=2" },
        LinkRow {
            "NotAlternate", "<html><link rel=\"stylesheet\" type=\"application/rss+xml\" href=\"x\">", "" },
        LinkRow { "OtherType", "<html><link rel=\"alternate\" type=\"text/html\" href=\"x\">", "" },
        LinkRow { "NoAddress", "<html><link rel=\"alternate\" type=\"application/rss+xml\">", "" },
        LinkRow {
            "LinkLikeWord", "<html><linked rel=\"alternate\" type=\"application/rss+xml\" href=\"x\">", "" },
        LinkRow { "Unclosed", "<html><link rel=\"alternate\" type=\"application/rss+xml\" href=\"x\"", "" }),
    [](const ::testing::TestParamInfo<LinkRow>& info) { return std::string(info.param.name); });

struct TitleRow {
    const char* name;
    QByteArray feed;
    const char* title; // nullptr: not a feed with a title
};

void PrintTo(const TitleRow& row, std::ostream* out)
{
    *out << row.name;
}

class FeedTitleTest : public ::testing::TestWithParam<TitleRow> { };

TEST_P(FeedTitleTest, ReadsTheTitleAsTheReaderReadsIt)
{
    const std::optional<QString> title = FeedDiscovery::feedTitle(GetParam().feed);
    if (!GetParam().title) {
        EXPECT_FALSE(title.has_value()) << title->toStdString();
    } else {
        ASSERT_TRUE(title.has_value());
        EXPECT_EQ(title->toStdString(), GetParam().title);
    }
}

INSTANTIATE_TEST_SUITE_P(Feeds, FeedTitleTest,
    ::testing::Values(
        TitleRow { "Rss20",
            "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title></channel></rss>", "T" },
        TitleRow { "VersionInSingleQuotes",
            "<?xml version='1.0'?><rss version='2.0'><channel><title>Single</title></channel></rss>",
            "Single" },
        TitleRow { "Atom",
            "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title type=\"text\">Atom</title></feed>", "Atom" },
        TitleRow { "Rdf",
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
            "xmlns=\"http://purl.org/rss/1.0/\">"
            "<channel><title>RDF</title></channel></rdf:RDF>",
            "RDF" },
        TitleRow { "Big5",
            "<?xml version=\"1.0\" encoding=\"big5\"?><rss version=\"2.0\"><channel><title>\xA4\xA4\xB0\xEA"
            "</title></channel></rss>",
            "中国" },
        TitleRow { "Gbk",
            "<?xml version=\"1.0\" encoding=\"gbk\"?><rss version=\"2.0\"><channel><title>\xD6\xD0\xB9\xFA"
            "</title></channel></rss>",
            "中国" },
        TitleRow { "Untitled", "<rss version=\"2.0\"><channel><title></title></channel></rss>", nullptr },
        TitleRow { "WebPage", "<html><head><title>not a feed</title></head></html>", nullptr },
        TitleRow { "Broken", "<rss version=\"2.0\"><channel><title>T</title>", nullptr }),
    [](const ::testing::TestParamInfo<TitleRow>& info) { return std::string(info.param.name); });

struct PolicyRow {
    const char* name;
    const char* url;
    bool fetched;
};

void PrintTo(const PolicyRow& row, std::ostream* out)
{
    *out << row.name;
}

class PagePolicyTest : public ::testing::TestWithParam<PolicyRow> { };

TEST_P(PagePolicyTest, FetchesPublicWebPagesOnly)
{
    const PagePolicy policy;
    EXPECT_EQ(policy.mayFetch(QUrl(QString::fromUtf8(GetParam().url))), GetParam().fetched);
}

INSTANTIATE_TEST_SUITE_P(Addresses, PagePolicyTest,
    ::testing::Values(PolicyRow { "Http", "http://www.example.com/a.html", true },
        PolicyRow { "Https", "https://www.example.com/a.html", true },
        PolicyRow { "PublicAddress", "http://93.184.216.34/", true },
        PolicyRow { "PublicIpv6", "http://[2606:2800:220:1::]/", true },
        PolicyRow { "Ftp", "ftp://www.example.com/", false },
        PolicyRow { "File", "file:///etc/passwd", false },
        PolicyRow { "UserName", "http://me@www.example.com/", false },
        PolicyRow { "Password", "http://me:secret@www.example.com/", false },
        PolicyRow { "Loopback", "http://127.0.0.1:8080/", false },
        PolicyRow { "LoopbackRange", "http://127.45.6.7/", false },
        PolicyRow { "Localhost", "http://localhost/", false },
        PolicyRow { "LocalhostName", "http://app.localhost/", false },
        PolicyRow { "Ten", "http://10.1.2.3/", false },
        PolicyRow { "OneSevenTwo", "http://172.20.0.1/", false },
        PolicyRow { "OneSevenTwoOutside", "http://172.32.0.1/", true },
        PolicyRow { "OneNineTwo", "http://192.168.1.1/", false },
        PolicyRow { "LinkLocal", "http://169.254.169.254/latest/", false },
        PolicyRow { "Ipv6Loopback", "http://[::1]/", false },
        PolicyRow { "UniqueLocal", "http://[fd12:3456::1]/", false },
        PolicyRow { "Ipv6LinkLocal", "http://[fe80::1]/", false },
        PolicyRow { "MappedPrivate", "http://[::ffff:192.168.0.1]/", false },
        PolicyRow { "DotLocal", "http://printer.local/", false },
        PolicyRow { "DotLocalTrailingDot", "http://printer.local./", false },
        PolicyRow { "IntranetName", "http://intranet/", false },
        PolicyRow { "Unspecified", "http://0.0.0.0/", false }),
    [](const ::testing::TestParamInfo<PolicyRow>& info) { return std::string(info.param.name); });

TEST(PagePolicyTest, TheTestSeamLetsLoopbackThroughAndNothingElse)
{
    PagePolicy policy;
    policy.allowLoopback = true;
    EXPECT_TRUE(policy.mayFetch(QUrl(QStringLiteral("http://127.0.0.1:8080/"))));
    EXPECT_TRUE(policy.mayConnect(QHostAddress(QStringLiteral("::1"))));
    EXPECT_FALSE(policy.mayFetch(QUrl(QStringLiteral("http://192.168.1.1/"))));
    EXPECT_FALSE(policy.mayFetch(QUrl(QStringLiteral("http://u:p@127.0.0.1/"))));
    EXPECT_FALSE(policy.mayFetch(QUrl(QStringLiteral("http://localhost/"))));
}

// A host name that resolves inside (or a redirect there) passes the text check; the address
// is refused when the connection is about to be opened.
TEST(PagePolicyTest, AnAddressRefusedAtConnectTimeIsNeverRequested)
{
    testing::LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    server.route("/page.html", testing::answer(200, "<html></html>", "text/html"));
    PagePolicy policy;
    const HttpFetch::Result refused
        = HttpFetch::get(server.url("/page.html"), TFindFeed::fetchOptions(ConnectionSettings(), policy));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(server.hits("/page.html"), 0);
    policy.allowLoopback = true;
    const HttpFetch::Result allowed
        = HttpFetch::get(server.url("/page.html"), TFindFeed::fetchOptions(ConnectionSettings(), policy));
    EXPECT_TRUE(allowed.ok) << allowed.error.toStdString();
    EXPECT_EQ(server.hits("/page.html"), 1);
}

TEST(BrowserHistoryTest, ChecksRecentWebPagesSinceTheLastScanOnceEach)
{
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 0));
    const QDateTime last = now.addSecs(-12 * 3600);
    const QList<THistory> history {
        { QStringLiteral("http://b.example/"), now.addSecs(-60), QStringLiteral("b") },
        { QStringLiteral("https://a.example/"), now.addSecs(-60), QStringLiteral("a") },
        { QStringLiteral("http://b.example/"), now.addSecs(-120), QStringLiteral("b") },
        { QStringLiteral("http://old.example/"), now.addDays(-21), QStringLiteral("old") },
        { QStringLiteral("http://edge.example/"), now.addDays(-20), QStringLiteral("edge") },
        { QStringLiteral("http://before.example/"), last.addSecs(-1), QStringLiteral("before") },
        { QStringLiteral("http://gone.example/"), now, QStringLiteral("找不到服务器") },
        { QStringLiteral("about:blank"), now, QString() },
        { QStringLiteral("ftp://f.example/"), now, QString() },
    };
    EXPECT_EQ(BrowserHistory::pagesToCheck(history, last, now),
        (QStringList { QStringLiteral("http://b.example/"), QStringLiteral("https://a.example/") }));
    // Never scanned: the whole window.
    EXPECT_EQ(BrowserHistory::pagesToCheck(history, QDateTime(), now),
        (QStringList { QStringLiteral("http://b.example/"), QStringLiteral("http://before.example/"),
            QStringLiteral("http://edge.example/"), QStringLiteral("https://a.example/") }));
}

} // namespace
} // namespace feeds
