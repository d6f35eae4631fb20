/*
 * Turns browser profiles and given paths into bookmark sources, and hands each source to the
 * reader for its kind. find keeps only the profiles whose bookmark file exists, findForUser fills
 * in the user's own folders, and forPath tells a path's kind from what lies there rather than from
 * its name.
 */
#include "favorites/BookmarkSources.h"

#include "common/BrowserProfiles.h"
#include "favorites/ChromiumBookmarks.h"
#include "favorites/FirefoxPlaces.h"
#include "favorites/LinkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

BookmarkRead BookmarkSource::read() const
{
    // LinkFolder breaks out to the final return, so any kind not listed here also reads as a
    // folder of link files.
    switch (kind) {
    case Kind::Firefox:
        return FirefoxPlaces::read(path);
    case Kind::Chromium:
        return ChromiumBookmarks::read(path);
    case Kind::LinkFolder:
        break;
    }
    return LinkFolder::read(path);
}

namespace BookmarkSources {

QList<BookmarkSource> find(const QString& home, const QString& configHome)
{
    QList<BookmarkSource> found;
    for (const BrowserProfile& profile : BrowserProfiles::find(home, configHome)) {
        const QString file = profile.file(
            profile.isFirefox() ? QStringLiteral("places.sqlite") : QStringLiteral("Bookmarks"));
        // A profile whose bookmark file is absent, or is not a regular file, is left out of the
        // list.
        if (QFileInfo(file).isFile()) {
            found.append(
                { profile.isFirefox() ? BookmarkSource::Kind::Firefox : BookmarkSource::Kind::Chromium,
                    profile.label(), file });
        }
    }
    return found;
}

QList<BookmarkSource> findForUser()
{
    return find(QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

BookmarkSource forPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        const QString places = QDir(path).filePath(QStringLiteral("places.sqlite"));
        if (QFileInfo(places).isFile()) {
            return { BookmarkSource::Kind::Firefox, info.fileName(), places };
        }
        return { BookmarkSource::Kind::LinkFolder, info.fileName(), path };
    }
    QFile file(path);
    // SQLite files begin with the header "SQLite format 3". A file that cannot be opened,
    // including a missing path, falls through to Chromium, whose reader then reports that it
    // cannot read the file.
    if (file.open(QIODevice::ReadOnly) && file.read(16).startsWith("SQLite format 3")) {
        return { BookmarkSource::Kind::Firefox, info.fileName(), path };
    }
    return { BookmarkSource::Kind::Chromium, info.fileName(), path };
}

} // namespace BookmarkSources
