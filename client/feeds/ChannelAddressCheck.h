#pragma once

#include <QByteArray>
#include <QString>

namespace feeds {

// What the add-channel dialog's address check makes of a downloaded page: a feed when its
// root element is RSS 2.0 ("rss"), RDF ("rdf:RDF") or Atom ("feed"), the three formats the
// reader reads; the proposed name is the channel's (RSS, RDF) or the feed's (Atom) title,
// "未命名" when it has none. The page's encoding is handled as a fetch handles it.
class ChannelAddressCheck {
public:
    struct Result {
        bool isFeed = false;
        QString title;
        bool untitled = false; // the feed has no title of its own (title is then "未命名")
    };

    static Result inspect(QByteArray body);
};

} // namespace feeds
