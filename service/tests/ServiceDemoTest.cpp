// The demo seed and the demo feeds the service serves over HTTP.

#include "DemoFeedServer.h"
#include "DemoSeeder.h"
#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QXmlStreamReader>

namespace qelu::service {
// Google Test finds PrintTo by argument-dependent lookup, so it has to sit in DemoFeed's own
// namespace; with it, a failing parameterized case prints the feed's path instead of a raw byte
// dump.
void PrintTo(const DemoFeed& feed, std::ostream* os)
{
    *os << feed.path.toStdString();
}
} // namespace qelu::service

using namespace qelu::service;
using namespace qelu::service::test;

namespace {

TEST(ServiceDemoTest, SeedCreatesTheDemoAccountOnceWithItsData)
{
    ServiceFixture f;
    ServiceSettings settings = f.settings;
    // Seeds through the fixture's storage and hasher; the base URL given last is what the channel
    // URLs are built from, as the check on channels[0] shows.
    const DemoSeedResult first = DemoSeeder::seed(
        *f.storage, f.server->hasher(), settings, f.dir.path(), QStringLiteral("http://127.0.0.1:9"));
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_TRUE(first.created);
    const auto account = f.storage->accountByName(QStringLiteral("demo"));
    ASSERT_TRUE(account.has_value());
    // The result carries the password in plain text; verifying it against the stored hash shows
    // the account was saved with the hash of that same password.
    EXPECT_TRUE(PasswordHasher::verify(account->passwordHash, first.password.toUtf8()));
    EXPECT_EQ(f.storage->contactCount(account->id), DemoSeeder::kContactCount);
    EXPECT_EQ(f.storage->feedGroups(account->id).size(), 2);
    const auto channels = f.storage->feedChannels(account->id);
    ASSERT_EQ(channels.size(), DemoFeedServer::feeds().size());
    EXPECT_TRUE(channels[0].url.startsWith("http://127.0.0.1:9/feeds/"));
    EXPECT_FALSE(f.storage->favorites(account->id).items.isEmpty());
    // The password is kept in the settings file, readable by its owner only.
    QSettings ini(ServiceSettings::filePath(f.dir.path()), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("demo/password")).toString(), first.password);
    // Masks the group and other read bits; comparing with an empty Permissions means neither bit
    // is set.
    EXPECT_EQ(QFile::permissions(ServiceSettings::filePath(f.dir.path()))
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());

    // A second seed over the same folder and storage must not create anything: created is false,
    // the password read back is the first one, and the contact count is unchanged.
    const DemoSeedResult again = DemoSeeder::seed(
        *f.storage, f.server->hasher(), settings, f.dir.path(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.password, first.password);
    EXPECT_EQ(f.storage->contactCount(account->id), DemoSeeder::kContactCount);
}

TEST(ServiceDemoTest, DemoAccountSignsInAndGetsItsWholeBook)
{
    ServiceFixture f;
    ServiceSettings settings = f.settings;
    const DemoSeedResult demo = DemoSeeder::seed(
        *f.storage, f.server->hasher(), settings, f.dir.path(), QStringLiteral("http://127.0.0.1:9"));
    WireClient raw(f.server->port());
    ASSERT_TRUE(raw.openCompressedStream());
    const auto answer = raw.signIn("demo", demo.password.toStdString());
    ASSERT_TRUE(answer && answer->find("type=\"result\"") != std::string::npos);
    // Asks for the demo account's whole contact book; the count of items in the reply must equal
    // the number of seeded contacts.
    raw.send("<iq to=\"qeluaddress.qelu.local\" id=\"BOOKBOOKBOOKBOOKBOO\" type=\"get\"><query "
             "xmlns=\"qelu:contact\">"
             "<method>getContactList;ZGVtbw==,MQ==</method></query></iq>");
    const auto book = raw.packetWith("BOOKBOOKBOOKBOOKBOO");
    ASSERT_TRUE(book.has_value());
    std::size_t items = 0;
    // Counts each literal "<item>" by restarting the search one character past the previous hit,
    // so every occurrence in the reply counts once.
    for (std::size_t at = book->find("<item>"); at != std::string::npos; at = book->find("<item>", at + 1)) {
        ++items;
    }
    EXPECT_EQ(items, static_cast<std::size_t>(DemoSeeder::kContactCount));
}

// Each DemoFeed from DemoFeedServer::feeds() supplies the path, charset and title that the test
// below checks.
class ServiceDemoFeedTest : public ::testing::TestWithParam<DemoFeed> { };

TEST_P(ServiceDemoFeedTest, FeedIsServedInItsDeclaredEncoding)
{
    DemoFeedServer http;
    // Port 0 lets the system pick a free port, which http.port() then reports for the request URL.
    ASSERT_TRUE(http.listen(QHostAddress::LocalHost, 0));
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(http.port()).arg(GetParam().path))));
    // The reply finishes asynchronously; if waitFor gives up before it does, the test stops here.
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
    ASSERT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    // The Content-Type header must name the feed's own charset.
    EXPECT_TRUE(reply->header(QNetworkRequest::ContentTypeHeader)
                    .toString()
                    .contains(QString::fromLatin1(GetParam().charset)));
    const QByteArray body = reply->readAll();
    // A real XML reader, taking the encoding from the declaration, finds the Chinese text.
    QXmlStreamReader reader(body);
    QString titles;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("title")) {
            titles += reader.readElementText() + QLatin1Char('\n');
        }
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_TRUE(titles.contains(GetParam().title));
    // Big5 feeds are checked for the traditional characters, every other charset for the
    // simplified ones.
    const bool big5 = GetParam().charset == "Big5";
    EXPECT_TRUE(titles.contains(big5 ? QStringLiteral("春季茶葉上市") : QStringLiteral("春季茶叶上市")))
        << titles.toStdString();
    if (GetParam().charset != "UTF-8") {
        // For any non-UTF-8 feed the UTF-8 bytes of these characters must be absent from the raw
        // body, showing it was really transcoded.
        EXPECT_FALSE(body.contains(QStringLiteral("春季").toUtf8())); // really not UTF-8
    }
    // The reply is freed here, before the manager that created it goes out of scope.
    delete reply;
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, ServiceDemoFeedTest, ::testing::ValuesIn(DemoFeedServer::feeds()), [](const auto& info) {
        // Test names may hold only letters, digits and underscores: the first seven characters of
        // the path are dropped and ".xml" and dashes removed, so a path such as /feeds/a-b.xml
        // would give "ab".
        QString name = info.param.path.mid(7);
        name.remove(QStringLiteral(".xml")).remove(QLatin1Char('-'));
        return name.toStdString();
    });

} // namespace
