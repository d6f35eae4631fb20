// The browser extension in a real headless Chromium, loaded unpacked, on pages served on
// 127.0.0.1: the button is enabled only where a feed is announced (or the page is a feed),
// and its click goes through the native messaging host (qelu-addfeed, found through the
// profile's NativeMessagingHosts folder) to the running client.
#include "AddInTestSupport.h"
#include "DevToolsClient.h"

#include <QDir>
#include <QJsonDocument>

namespace {

using namespace addintest;
using feeds::testing::answer;
using qelutest::waitFor;

// The unpacked extension's id. It is used both in the host manifest's allowed_origins and as the
// address prefix for attaching to the service worker. If it differs from the id Chromium gives the
// extension in QELU_EXTENSION_DIR, the attach finds no target and the host refuses the extension.
const QString ExtensionId = QStringLiteral("omefipcjcldoamhnlhdjejccpbagkhnf");

// Wraps the given head markup in a small page with a non-ASCII title and body, so the routes
// differ only in what their head announces.
QByteArray page(const QByteArray& head)
{
    return "<!DOCTYPE html><html><head><title>页面</title>" + head + "</head><body><p>内容</p></body></html>";
}

// Adds, on top of AddInFixture's client, web server and form, the pages the extension is pointed
// at.
class ExtensionTest : public AddInFixture {
protected:
    void SetUp() override
    {
        AddInFixture::SetUp();
        // Without Chromium the test is skipped instead of failed, and GTEST_SKIP here also keeps
        // the test body from running.
        if (DevToolsClient::chromiumPath().isEmpty()) {
            GTEST_SKIP() << "chromium is not installed";
        }
        // A lower-case RSS alternate link, so the button should be enabled on this page.
        m_web.route("/rss-lower",
            answer(200,
                page("<link rel=\"alternate\" type=\"application/rss+xml\" title=\"订阅\" href=\"/feed\">"),
                "text/html; charset=utf-8"));
        // The same kind of announcement with upper-case tag, attribute and type names, so the
        // extension must match them regardless of case.
        m_web.route("/atom-upper",
            answer(200, page("<LINK REL=\"Alternate\" TYPE=\"Application/Atom+XML\" HREF=\"/feed\">"),
                "text/html; charset=utf-8"));
        // Two near misses: an alternate link of HTML type, and a feed type on a stylesheet link.
        // Neither is an announcement, so the button stays disabled.
        m_web.route("/no-feed",
            answer(200,
                page("<link rel=\"alternate\" type=\"text/html\" href=\"/other\"><link rel=\"stylesheet\" "
                     "type=\"application/rss+xml\" href=\"/feed\">"),
                "text/html; charset=utf-8"));
        // An RSS document served as text/xml. The page is itself a feed, so the button is enabled
        // and the title is taken from its channel.
        m_web.route("/itself",
            answer(200,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel>"
                "<title>本身</title></channel></rss>",
                "text/xml"));
    }

    // Chromium looks for a user's host manifests in its profile's NativeMessagingHosts.
    bool writeHostManifest(const QString& profile)
    {
        // The folder is made first because QFile::open does not create missing folders. A failed
        // open returns false, and the test's ASSERT then stops the test.
        QDir().mkpath(profile + QStringLiteral("/NativeMessagingHosts"));
        QFile manifest(profile + QStringLiteral("/NativeMessagingHosts/com.qelu.addfeed.json"));
        if (!manifest.open(QIODevice::WriteOnly)) {
            return false;
        }
        // The manifest's path points at the built qelu-addfeed, it talks over stdio, and only this
        // extension's origin, with its trailing slash, may start it.
        manifest.write(
            QJsonDocument(QJsonObject {
                              { QStringLiteral("name"), QStringLiteral("com.qelu.addfeed") },
                              { QStringLiteral("description"), QStringLiteral("Qelu") },
                              { QStringLiteral("path"), QStringLiteral(QELU_ADDFEED_PATH) },
                              { QStringLiteral("type"), QStringLiteral("stdio") },
                              { QStringLiteral("allowed_origins"),
                                  QJsonArray { QStringLiteral("chrome-extension://%1/").arg(ExtensionId) } },
                          })
                .toJson());
        return true;
    }

    // The tab showing the address, once its page has said whether it announces a feed.
    static QString reportedTab(const QString& url)
    {
        return QStringLiteral(
            "(() => { for (const [tab, said] of qeluReported) { if (said.page === %1) return tab; } "
            "return -1; })()")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray { url }).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1));
    }
};

TEST_F(ExtensionTest, TheButtonShowsOnlyWhereAFeedIsAnnouncedAndItsClickReachesTheClient)
{
    // The client is running and signed in before the browser starts, so the click at the end
    // reaches a client that can take the feed.
    startClient();
    ASSERT_TRUE(signInAsDemo());
    // Each run gets a fresh profile folder, removed at the end of the scope, that holds only this
    // manifest.
    QTemporaryDir profile;
    ASSERT_TRUE(writeHostManifest(profile.path()));
    DevToolsClient browser;
    const QString problem = browser.start(QStringLiteral(QELU_EXTENSION_DIR), profile.path());
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    // Attaches to the extension's service worker. qeluReported, qeluAddFeedOfTab and chrome.action
    // are all evaluated in this session.
    const QString worker = browser.attach(
        QStringLiteral("service_worker"), QStringLiteral("chrome-extension://%1/").arg(ExtensionId));
    ASSERT_FALSE(worker.isEmpty()) << browser.lastError().toStdString();

    // Each path paired with whether the button should be enabled there.
    const QList<std::pair<QByteArray, bool>> pages { { "/rss-lower", true }, { "/atom-upper", true },
        { "/no-feed", false }, { "/itself", true } };
    QHash<QByteArray, int> tabs;
    for (const auto& [path, announces] : pages) {
        // Opens each page in a new tab. The tab id is not taken from this answer but from the
        // page's own report to the worker.
        ASSERT_TRUE(browser.call(
            QStringLiteral("Target.createTarget"), { { QStringLiteral("url"), m_web.url(path) } }))
            << browser.lastError().toStdString();
        int tab = -1;
        // Polls for up to 60 s. A failed evaluation counts as -1, so a page that has not reported
        // yet keeps the loop going.
        ASSERT_TRUE(waitFor(
            [&] {
                tab = browser.evaluate(worker, reportedTab(m_web.url(path)))
                          .value_or(QJsonValue(-1))
                          .toInt(-1);
                return tab >= 0;
            },
            60000))
            << path.constData() << ": the page never reported " << browser.lastError().toStdString();
        tabs.insert(path, tab);
        // Asked only after the report, because the button state is set from that report.
        const auto enabled = browser.evaluate(worker, QStringLiteral("chrome.action.isEnabled(%1)").arg(tab));
        ASSERT_TRUE(enabled.has_value()) << browser.lastError().toStdString();
        EXPECT_EQ(enabled->toBool(), announces) << path.constData();
    }
    // For the page that is itself a feed, the report's feed carries the page's own address and the
    // channel title.
    const auto feedOfItself
        = browser.evaluate(worker, QStringLiteral("qeluReported.get(%1).feed").arg(tabs["/itself"]));
    ASSERT_TRUE(feedOfItself.has_value());
    EXPECT_EQ(feedOfItself->toObject().value(QStringLiteral("url")).toString(), m_web.url("/itself"));
    EXPECT_EQ(feedOfItself->toObject().value(QStringLiteral("title")).toString(), QStringLiteral("本身"));

    // The click: the feed announced by the page goes to the host, the host to the client.
    const auto answered
        = browser.evaluate(worker, QStringLiteral("qeluAddFeedOfTab(%1)").arg(tabs["/atom-upper"]), 60000);
    ASSERT_TRUE(answered.has_value()) << browser.lastError().toStdString();
    EXPECT_EQ(answered->toObject().value(QStringLiteral("result")).toString(), QStringLiteral("added"))
        << QJsonDocument(answered->toObject()).toJson().constData();
    // The client's form received the fixture's feed title and feedUrl(), not the page title.
    EXPECT_EQ(m_form->handedOverTitle(), QString::fromUtf8(FeedTitle));
    EXPECT_EQ(m_form->handedOverAddress(), feedUrl());

    // The answer is shown in the page.
    const QString pageSession = browser.attach(QStringLiteral("page"), m_web.url("/atom-upper"));
    ASSERT_FALSE(pageSession.isEmpty()) << browser.lastError().toStdString();
    QString shown;
    EXPECT_TRUE(waitFor(
        [&] {
            // A missing element or empty text gives '', so the loop keeps polling until text
            // appears or 20 s pass.
            shown = browser
                        .evaluate(pageSession,
                            QStringLiteral(
                                "(document.getElementById('qelu-addfeed-answer') || {}).textContent || ''"))
                        .value_or(QJsonValue())
                        .toString();
            return !shown.isEmpty();
        },
        20000));
    EXPECT_EQ(shown, QStringLiteral("已交给Qelu，请在添加频道窗口中确认"));
}

} // namespace
