#pragma once

#include "feeds/OpmlOutline.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace feeds {

// Writes a channel tree as an OPML 2.0 subscription list in UTF-8, as other feed readers
// import it:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <opml version="2.0">
//     <head><title>…</title><dateCreated>RFC 822 date</dateCreated></head>
//     <body>
//       <outline type="rss" text="channel" title="channel" xmlUrl="address"/>   (top level)
//       <outline text="group" title="group">                                   (a group)
//         <outline type="rss" text="…" title="…" xmlUrl="…"/>
//       </outline>
//     </body>
//   </opml>
//
// Feeds come first in every folder, so that OpmlReader reads each folder back as a folder
// (it takes an outline as a folder when its first child is a feed). Folders without feeds
// carry no subscription and are left out: nothing would read them back.
class OpmlWriter {
public:
    static QByteArray write(const OpmlOutlines& outlines, const QString& title,
        const QDateTime& created = QDateTime::currentDateTimeUtc());
};

} // namespace feeds
