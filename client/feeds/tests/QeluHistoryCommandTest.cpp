// qelu-history as people run it: the profiles found in the home folder and the pages the
// search would check, as JSON.
#include "HistoryFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds one Firefox and one Chromium history under a fake home, runs the command with --json and
// checks which profiles and pages it reports.
TEST(QeluHistoryCommandTest, JsonListsTheProfilesAndThePagesToCheck)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QDateTime now = QDateTime::currentDateTime();
    {
        feeds::testing::FirefoxHistory firefox(
            feeds::testing::firefoxProfile(home, QStringLiteral("x.default-esr"))
            + QStringLiteral("/places.sqlite"));
        firefox.visit(QStringLiteral("https://news.example.com/"), QStringLiteral("新闻"), now.addSecs(-60));
        firefox.visit(QStringLiteral("http://old.example.com/"), QStringLiteral("old"), now.addDays(-30));
        feeds::testing::ChromiumHistory chromium(home + QStringLiteral("/.config/chromium/Default/History"));
        chromium.visit(QStringLiteral("https://news.example.com/"), QStringLiteral("新闻"), now.addSecs(-90));
        chromium.visit(QStringLiteral("http://192.168.1.1/"), QStringLiteral("router"), now.addSecs(-90));
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so only the profiles made above
    // are found.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QELU_HISTORY_COMMAND), { QStringLiteral("--json") });
    ASSERT_TRUE(process.waitForFinished(60000));
    // stderr is printed when the exit code is wrong, before any JSON is read.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    const QJsonObject out = QJsonDocument::fromJson(process.readAllStandardOutput()).object();

    const QJsonArray profiles = out.value(QStringLiteral("profiles")).toArray();
    // The Firefox profile comes first, then the Chromium profile, named after its Default folder.
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(
        profiles.at(0).toObject().value(QStringLiteral("browser")).toString(), QStringLiteral("Firefox"));
    EXPECT_EQ(profiles.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Default"));
    const QJsonArray pages = out.value(QStringLiteral("pages")).toArray();
    // Two pages remain: the 30-day-old visit is left out, and the news page visited in both
    // browsers appears once. Their order matches sorting by URL.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.at(0).toObject().value(QStringLiteral("url")).toString(),
        QStringLiteral("http://192.168.1.1/"));
    // The local address is listed with fetched false, the news page with fetched true.
    EXPECT_FALSE(pages.at(0).toObject().value(QStringLiteral("fetched")).toBool());
    EXPECT_EQ(pages.at(1).toObject().value(QStringLiteral("url")).toString(),
        QStringLiteral("https://news.example.com/"));
    EXPECT_TRUE(pages.at(1).toObject().value(QStringLiteral("fetched")).toBool());

    QProcess wrong;
    wrong.start(QStringLiteral(QELU_HISTORY_COMMAND), { QStringLiteral("--bogus") });
    ASSERT_TRUE(wrong.waitForFinished(60000));
    // An unknown option exits with 2.
    EXPECT_EQ(wrong.exitCode(), 2);
}

} // namespace
