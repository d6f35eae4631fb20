/*
 * Checks that UserFolders::setUp builds a user's paths below the data root named by QELU_HOME. It
 * lower-cases the name and creates the feed and friend folders, but it does not create the
 * presence file. It refuses names that could reach outside the root. AppPaths falls back to the
 * XDG variables when QELU_HOME is empty.
 */
#include "common/UserFolders.h"
#include "common/AppPaths.h"
#include "ScopedEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qelutest::ScopedEnv;

TEST(UserFoldersTest, CreatesTheUserFeedAndFriendFoldersBelowQeluHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // QELU_HOME points the data root at the temporary folder, so nothing lands in the real user
    // data.
    ScopedEnv env("QELU_HOME", home.path().toUtf8());

    ASSERT_TRUE(UserFolders::setUp(QStringLiteral("Alice.Wang")));
    const UserFolders& folders = UserFolders::current();
    const QString root = QDir(home.path()).absolutePath() + QLatin1Char('/');
    EXPECT_EQ(folders.programFolder, root);
    // "Alice.Wang" gives the folder alice.wang, which shows the name is lower-cased.
    EXPECT_EQ(folders.userFolder, root + QStringLiteral("alice.wang"));
    EXPECT_EQ(folders.presenceFile, root + QStringLiteral("alice.wang/presence.ini"));
    EXPECT_EQ(folders.feedFolder, root + QStringLiteral("alice.wang/MyOwn"));
    // itemFilePrefix is feedFolder plus a slash, so a file name such as 7.txt appended directly
    // lands inside MyOwn.
    EXPECT_EQ(folders.itemFilePrefix, root + QStringLiteral("alice.wang/MyOwn/"));
    EXPECT_EQ(folders.friendFolder, root + QStringLiteral("alice.wang/Friend"));
    EXPECT_TRUE(QFileInfo(folders.feedFolder).isDir());
    EXPECT_TRUE(QFileInfo(folders.friendFolder).isDir());
    // The presence file is only a path at this point, because setUp does not create it.
    EXPECT_FALSE(QFileInfo::exists(folders.presenceFile));

    // A second login as the same user finds the folders there and keeps what is inside.
    QFile item(folders.itemFilePrefix + QStringLiteral("7.txt"));
    ASSERT_TRUE(item.open(QIODevice::WriteOnly));
    item.close();
    // Mixed case and lower case reach the same folder. Running setUp on folders that already exist
    // succeeds and keeps the files inside them.
    ASSERT_TRUE(UserFolders::setUp(QStringLiteral("alice.wang")));
    EXPECT_TRUE(item.exists());
}

TEST(UserFoldersTest, RefusesNamesThatWouldLeaveTheDataRoot)
{
    QTemporaryDir home;
    // The root is a subfolder that does not exist yet. Because of that, a name escaping upward
    // would create home/x, which the last check looks for.
    ScopedEnv env("QELU_HOME", (home.path() + QStringLiteral("/root")).toUtf8());
    // The refused names are empty, ".", "..", and any name with a forward or back slash.
    for (const QString& bad : { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"),
             QStringLiteral("a/b"), QStringLiteral("a\\b") }) {
        EXPECT_FALSE(UserFolders::setUp(bad)) << bad.toStdString();
        EXPECT_FALSE(UserFolders::forUser(bad).isValid());
    }
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/x")));
}

TEST(AppPathsTest, FollowsXdgWithoutQeluHome)
{
    QTemporaryDir dir;
    // An empty QELU_HOME counts as not set.
    ScopedEnv home("QELU_HOME", QByteArray());
    ScopedEnv data("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    // Data goes to XDG_DATA_HOME/Qelu/ and settings go to XDG_CONFIG_HOME/Qelu/, each ending with
    // a slash.
    EXPECT_EQ(AppPaths::dataRoot(), dir.path() + QStringLiteral("/data/Qelu/"));
    EXPECT_EQ(AppPaths::settingsFolder(), dir.path() + QStringLiteral("/config/Qelu/"));
}

TEST(AppPathsTest, QeluHomeHoldsEverything)
{
    QTemporaryDir dir;
    ScopedEnv home("QELU_HOME", dir.path().toUtf8());
    // With QELU_HOME set, data and settings share that one folder.
    EXPECT_EQ(AppPaths::dataRoot(), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(AppPaths::settingsFolder(), dir.path() + QLatin1Char('/'));
}

} // namespace
