#pragma once
// The favorites as a Netscape bookmark file, the HTML form every browser imports:
//   <!DOCTYPE NETSCAPE-Bookmark-file-1>
//   <META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
//   <TITLE>Bookmarks</TITLE><H1>Bookmarks</H1>
//   <DL><p>
//       <DT><H3>group</H3>
//       <DL><p> ... </DL><p>
//       <DT><A HREF="address">name</A>
//   </DL><p>
// Names and addresses are HTML-escaped; the file is UTF-8.

#include "favorites/BookmarkFolder.h"

#include <QByteArray>

namespace NetscapeExport {

QByteArray write(const BookmarkFolder& top);

} // namespace NetscapeExport
