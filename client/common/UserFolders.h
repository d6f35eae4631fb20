#pragma once
// The folders and files of the signed-in user below the data root (see AppPaths.h):
//
//   <root>/<user in lower case>/              user folder (created at login)
//   <root>/<user>/presence.ini                presence file
//   <root>/<user>/MyOwn/                      feed folder (created at login)
//   <root>/<user>/MyOwn/<channel id>.txt      item files (itemFilePrefix + id + ".txt")
//   <root>/<user>/Friend/                     friend folder (created at login)
//
// Folder names carry no trailing '/'; itemFilePrefix does.

#include <QString>

struct UserFolders {
    QString programFolder; // the data root, ending in '/'
    QString userFolder;
    QString presenceFile;
    QString feedFolder;
    QString itemFilePrefix;
    QString friendFolder;

    bool isValid() const { return !userFolder.isEmpty(); }

    // Whether a user name can name a folder below the data root: not empty, not "." or
    // "..", no '/', '\\' or NUL. The name comes from the sign-in box and from the service,
    // and neither may steer a write outside the user's own folder.
    static bool isUsableUserName(const QString& user);

    // Computes the names for the user; all empty when the name is not usable.
    static UserFolders forUser(const QString& user);

    // Computes the names, creates the user, feed and friend folders when missing and makes
    // the result current(). Returns false (and leaves current() alone) when the name is not
    // usable or a folder cannot be created.
    static bool setUp(const QString& user);

    // The folders of the last successful setUp(); invalid before the first login.
    static const UserFolders& current();
};
