#pragma once
// The text that uploads local bookmarks ("导入手机"): what the service does not have yet,
// flat, one group element per folder.
//
// Folders are walked depth first, subfolders before the folder's own links. A folder's
// group path is its parent's path, "\" and its escaped name (just the name at the top);
// folders whose names start with "." are skipped. A folder the service has no group for
// (at or below its path) is announced with pair(path). The links of a folder other than
// the top one are wrapped in open(path) ... close; a link is left out when its name or
// address is empty, or when the service already has a favorite of the same name in that
// group or below it (anywhere, for links of the top folder). Addresses and names are
// escaped once: the service does not unescape an import a second time.

#include "favorites/BookmarkFolder.h"
#include "favorites/TBookMarkItem.h"

#include <QString>

namespace ImportText {

QString build(
    const BookmarkFolder& top, const TBookMarkItems& serviceFavorites, const TBookMarkItems& serviceGroups);

} // namespace ImportText
