#pragma once
// A folder of link files, walked with its subfolders, as the Windows favorites folder is:
//   NAME.url       [InternetShortcut] URL=...          the name is the file name less ".url"
//   NAME.desktop   [Desktop Entry] Type=Link URL=...   the name is Name[zh_CN], else Name,
//                                                       else the file name less ".desktop"
// File and folder names are bytes on Linux: names that are not UTF-8 are read as GBK (files
// copied from a Chinese Windows keep their GBK names). Entries are taken in name order;
// folders starting with "." are left out, symbolic links to folders are not followed, and
// addresses longer than 2048 characters are left out rather than cut.

#include "favorites/BookmarkRead.h"

#include <QByteArray>

namespace LinkFolder {

BookmarkRead read(const QString& folder);
// The same for a folder named by its bytes.
BookmarkRead readBytes(const QByteArray& folder);
// One link file's contents: the name and address it holds (empty address when none).
BookmarkLink parseLinkFile(const QString& fileName, const QByteArray& contents);
// A file or folder name's bytes as text: UTF-8 when they are, else GBK.
QString nameOf(const QByteArray& bytes);

} // namespace LinkFolder
