#pragma once

#include "feeds/OpmlOutline.h"

#include <QByteArray>

namespace feeds {

// Reads an OPML subscription list into the import tree.
//
// The file must be XML whose root element is exactly "opml"; anything else is refused.
// Attribute texts are decoded by the feed reader's charset rules (FeedCharset): GBK and
// GB2312 files are read as the code page, UTF-8 or undeclared files as UTF-8, other
// declared charsets (ISO-8859-1, BIG5, ...) from that charset.
//
// Every element is walked in document order from the root:
//   - its title is the attribute "title", else "text", else "无标题";
//   - an element with a non-empty "xmlUrl" is a feed: a node under the current folder node
//     (or at the top level), named by its title, with the address kept whole; its children
//     are not walked;
//   - an "outline" without "xmlUrl" whose first child element is a feed is a folder node
//     under the current one, named by the titles of it and its enclosing outlines,
//     outermost first, joined with "_" ("Daily" holding "News" gives "Daily_News"); it
//     becomes the current folder node for its children;
//   - any other element gets no node, and its feeds go under the current folder node.
// Names are cut to 100 bytes of the client's code page, on a character boundary. Folder
// nodes nest at most kMaxFolderDepth deep; deeper folders add their feeds to the deepest one.
class OpmlReader {
public:
    static constexpr int kMaxNameBytes = 100;
    static constexpr int kMaxFolderDepth = 32;

    struct Result {
        bool valid = false; // false: not XML, or the root is not "opml"
        OpmlOutlines outlines; // the top level of the import tree
    };

    static Result read(const QByteArray& bytes);

    // The feeds and folder nodes below `outlines`.
    static int feedCount(const OpmlOutlines& outlines);
    static int folderCount(const OpmlOutlines& outlines);
};

} // namespace feeds
