// qelu-history: which browser profiles the feed search in the browsing history reads, and
// which pages it would check, for people whose search finds less than they expect.
//
//   qelu-history [--json]
//
// Reads every Firefox, Chromium and Google Chrome profile of the user running it (from
// copies, as the search does) and lists the pages visited in the last 20 days that the search
// checks: http and https addresses, each once. Pages on this machine or the local network
// and addresses with a user name or password are listed but marked as never fetched.
// With --json: {"profiles": [{"browser", "name", "folder"}], "pages": [{"url", "fetched"}]}.
// Exit status: 0, or 2 for wrong arguments.
#include "common/BrowserProfiles.h"
#include "feeds/BrowserHistory.h"
#include "feeds/PagePolicy.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QString browserName(const BrowserProfile& profile)
{
    switch (profile.browser) {
    case BrowserProfile::Browser::Firefox:
        return QStringLiteral("Firefox");
    case BrowserProfile::Browser::Chromium:
        return QStringLiteral("Chromium");
    case BrowserProfile::Browser::GoogleChrome:
        break;
    }
    return QStringLiteral("Google Chrome");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const bool json = arguments == QStringList { QStringLiteral("--json") };
    if (!arguments.isEmpty() && !json) {
        std::fprintf(stderr, "usage: qelu-history [--json]\n");
        return 2;
    }
    const QList<BrowserProfile> profiles = BrowserProfiles::findForUser();
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList pages = feeds::BrowserHistory::pagesToCheck(
        feeds::BrowserHistory::readProfiles(profiles, now.addDays(-feeds::BrowserHistory::WindowDays)),
        QDateTime(), now);
    const feeds::PagePolicy policy;
    if (json) {
        QJsonArray profileList;
        for (const BrowserProfile& profile : profiles) {
            profileList.append(QJsonObject { { QStringLiteral("browser"), browserName(profile) },
                { QStringLiteral("name"), profile.name }, { QStringLiteral("folder"), profile.folder } });
        }
        QJsonArray pageList;
        for (const QString& page : pages) {
            pageList.append(QJsonObject { { QStringLiteral("url"), page },
                { QStringLiteral("fetched"), policy.mayFetch(QUrl(page)) } });
        }
        const QByteArray out = QJsonDocument(
            QJsonObject { { QStringLiteral("profiles"), profileList },
                { QStringLiteral("pages"),
                    pageList } }).toJson(QJsonDocument::Indented);
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
        return 0;
    }
    for (const BrowserProfile& profile : profiles) {
        std::printf("%s  %s\n", profile.label().toUtf8().constData(), profile.folder.toUtf8().constData());
    }
    std::printf("%lld pages to check\n", static_cast<long long>(pages.size()));
    for (const QString& page : pages) {
        std::printf(
            "%s%s\n", page.toUtf8().constData(), policy.mayFetch(QUrl(page)) ? "" : "  (never fetched)");
    }
    return 0;
}
