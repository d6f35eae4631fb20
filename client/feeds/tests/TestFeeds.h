#pragma once
// Small feed documents built in tests.

#include <QByteArray>
#include <QList>

namespace feeds::testing {

struct FeedItem {
    QByteArray title;
    QByteArray link;
    QByteArray date;
    QByteArray description;
};

inline QByteArray rss(const QList<FeedItem>& items, const QByteArray& encoding = "UTF-8")
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"" + encoding
        + "\"?>\n<rss version=\"2.0\"><channel><title>t</title>\n";
    for (const FeedItem& item : items) {
        xml += "<item><title>" + item.title + "</title><link>" + item.link + "</link><pubDate>" + item.date
            + "</pubDate><description>" + item.description + "</description></item>\n";
    }
    return xml + "</channel></rss>\n";
}

// Items numbered from `first` down: item "Title N", dated N minutes after a fixed time.
inline QList<FeedItem> numberedItems(int first, int count)
{
    QList<FeedItem> items;
    for (int n = first; n > first - count; --n) {
        const QByteArray number = QByteArray::number(n);
        items.append({ "Title " + number, "http://example.com/" + number,
            "2008-01-15 10:" + QByteArray::number(n % 60).rightJustified(2, '0') + ":00 #" + number,
            "Body " + number });
    }
    return items;
}

} // namespace feeds::testing
