#pragma once

#include <QByteArray>
#include <QList>

namespace feeds {

// One feed item, in memory and in the item file (see ItemFile.h). Every text is in the
// client's code page (GBK); the date is the feed's own text, not normalized.
struct RecItem {
    QByteArray title;
    QByteArray link;
    QByteArray date;
    QByteArray description;
    bool read = false;

    friend bool operator==(const RecItem&, const RecItem&) = default;
};

using RecItems = QList<RecItem>;

} // namespace feeds
