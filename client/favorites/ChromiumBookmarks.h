#pragma once
// Chromium and Google Chrome bookmarks: the profile's "Bookmarks" file, JSON:
//   { "roots": { "bookmark_bar": NODE, "other": NODE, "synced": NODE }, "version": 1 }
//   NODE: { "type": "folder", "name": "...", "children": [NODE...] }
//       | { "type": "url", "name": "...", "url": "..." }
// The bookmarks bar, the other bookmarks and the mobile bookmarks become top-level groups
// named as Chromium names them in Chinese.

#include "favorites/BookmarkRead.h"

#include <QByteArray>

namespace ChromiumBookmarks {

BookmarkRead parse(const QByteArray& json);
BookmarkRead read(const QString& path);

} // namespace ChromiumBookmarks
