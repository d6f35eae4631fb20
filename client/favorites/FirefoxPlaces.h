#pragma once
// Firefox bookmarks from a profile's places.sqlite.
//
// The running browser keeps the file open (and recent changes in places.sqlite-wal), so the
// file is never opened where it lies: it is copied with its -wal and -journal companions
// into a private temporary folder and the copy is read, read-only, through Qt SQL's SQLite
// driver. The tables used:
//   moz_bookmarks(id, type, fk, parent, position, title, guid)
//     type 1 a bookmark (fk -> moz_places.id), 2 a folder, 3 a separator
//   moz_places(id, url)
// The bookmarks menu ("menu________"), the toolbar ("toolbar_____"), the other bookmarks
// ("unfiled_____") and the mobile bookmarks ("mobile______") become top-level groups named
// as Firefox names them in Chinese; tags and separators are left out, and so are "place:"
// queries, which are not pages.

#include "favorites/BookmarkRead.h"

namespace FirefoxPlaces {

BookmarkRead read(const QString& placesPath);

} // namespace FirefoxPlaces
