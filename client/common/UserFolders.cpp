#include "common/UserFolders.h"

#include "common/AppPaths.h"

#include <QDir>

namespace {

// Function-local static, so the current folders exist from first use and start empty, that is
// invalid.
UserFolders& currentFolders()
{
    static UserFolders folders;
    return folders;
}

} // namespace

bool UserFolders::isUsableUserName(const QString& user)
{
    // Only the whole name is compared with "." and ".."; a name with dots inside, such as "a.b",
    // passes.
    if (user.isEmpty() || user == QLatin1String(".") || user == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : user) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) {
            return false;
        }
    }
    return true;
}

UserFolders UserFolders::forUser(const QString& user)
{
    UserFolders folders;
    if (!isUsableUserName(user)) {
        return folders;
    }
    folders.programFolder = AppPaths::dataRoot();
    // programFolder ends in '/', so the name follows it directly; lower case makes "Bob" and "bob"
    // share one folder.
    folders.userFolder = folders.programFolder + user.toLower();
    folders.presenceFile = folders.userFolder + QStringLiteral("/presence.ini");
    folders.feedFolder = folders.userFolder + QStringLiteral("/MyOwn");
    folders.itemFilePrefix = folders.feedFolder + QLatin1Char('/');
    folders.friendFolder = folders.userFolder + QStringLiteral("/Friend");
    return folders;
}

bool UserFolders::setUp(const QString& user)
{
    UserFolders folders = forUser(user);
    if (!folders.isValid()) {
        return false;
    }
    for (const QString& folder : { folders.userFolder, folders.feedFolder, folders.friendFolder }) {
        // mkpath also makes missing parents and succeeds when the folder already exists; after a
        // failure the folders made so far stay, but current() is not replaced.
        if (!QDir().mkpath(folder)) {
            return false;
        }
    }
    currentFolders() = std::move(folders);
    return true;
}

const UserFolders& UserFolders::current()
{
    return currentFolders();
}
