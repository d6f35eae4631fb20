#pragma once

#include <QList>
#include <QString>

namespace feeds {

// One node of a subscription list as the import shows it and the export writes it: a feed
// (with an address) or a folder (without one) holding feeds and further folders.
struct OpmlOutline {
    QString name;
    QString address; // the feed's xmlUrl, whole; empty for a folder
    QList<OpmlOutline> children;

    bool isFeed() const { return !address.isEmpty(); }
};

using OpmlOutlines = QList<OpmlOutline>;

// Written out: QList's own comparison cannot see through a type that holds itself.
bool operator==(const OpmlOutline& a, const OpmlOutline& b);
bool operator==(const OpmlOutlines& a, const OpmlOutlines& b);
inline bool operator!=(const OpmlOutlines& a, const OpmlOutlines& b)
{
    return !(a == b);
}

} // namespace feeds
