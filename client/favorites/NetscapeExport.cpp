/*
 * Turns a bookmark tree into a Netscape bookmark file. write emits the fixed header and hands the
 * top folder to writeFolder. writeFolder recurses depth first and lists each folder's subfolders
 * before its links.
 */
#include "favorites/NetscapeExport.h"

namespace {

void writeFolder(const BookmarkFolder& folder, int depth, QByteArray& out)
{
    const QByteArray indent(4 * depth, ' ');
    out += indent + "<DL><p>\n";
    for (const BookmarkFolder& sub : folder.folders) {
        // Each subfolder is an H3 heading followed by its own nested list one level deeper, so
        // depth 1 indents its list by 4 spaces and its entries by 8.
        out += indent + "    <DT><H3>" + sub.name.toHtmlEscaped().toUtf8() + "</H3>\n";
        writeFolder(sub, depth + 1, out);
    }
    for (const BookmarkLink& link : folder.links) {
        out += indent + "    <DT><A HREF=\"" + link.url.toHtmlEscaped().toUtf8() + "\">"
            + link.name.toHtmlEscaped().toUtf8() + "</A>\n";
    }
    out += indent + "</DL><p>\n";
}

} // namespace

namespace NetscapeExport {

QByteArray write(const BookmarkFolder& top)
{
    QByteArray out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                     "<!-- This is an automatically generated file. -->\n"
                     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                     "<TITLE>Bookmarks</TITLE>\n"
                     "<H1>Bookmarks</H1>\n";
    writeFolder(top, 0, out);
    return out;
}

} // namespace NetscapeExport
