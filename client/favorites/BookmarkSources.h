#pragma once
// The browsers' bookmarks found on this machine, for the import chooser:
//   Firefox       ~/.mozilla/firefox/profiles.ini: each [ProfileN] Path (relative to that
//                 folder when IsRelative=1) holding places.sqlite
//   Chromium      ~/.config/chromium/<profile>/Bookmarks
//   Google Chrome ~/.config/google-chrome/<profile>/Bookmarks
// ($XDG_CONFIG_HOME stands for ~/.config when set.) And, for any path given, which kind of
// source it is, so that one reader serves the chooser and qelu-bookmarks alike.

#include "favorites/BookmarkRead.h"

#include <QList>
#include <QString>

struct BookmarkSource {
    enum class Kind { Firefox, Chromium, LinkFolder };
    Kind kind = Kind::LinkFolder;
    QString label; // "Firefox（default-esr）", "Chromium（Default）", ...
    QString path; // places.sqlite, Bookmarks, or the folder

    BookmarkRead read() const;
};

namespace BookmarkSources {

// The profiles found below home (the user's home folder) and configHome (~/.config).
QList<BookmarkSource> find(const QString& home, const QString& configHome);
QList<BookmarkSource> findForUser();
// The kind of a path: a folder is a folder of link files, a SQLite file a Firefox profile's
// places.sqlite (a profile folder holding one counts too), anything else Chromium's JSON.
BookmarkSource forPath(const QString& path);

} // namespace BookmarkSources
