#pragma once
// A favorites tree as one line, for comparing whole trees in tests:
//   group:   [path: children]      favorite: title=url
// children separated by blanks, in the order shown.

#include "favorites/BookMarkNode.h"

#include <QString>
#include <QStringList>

inline QString dumpNode(const BookMarkNode& node)
{
    QStringList parts;
    for (const auto& child : node.children) {
        if (child->isFavorite()) {
            parts << child->item->Title + QLatin1Char('=') + child->item->Url;
        } else {
            const QString inner = dumpNode(*child);
            parts << QLatin1Char('[') + child->item->GroupPath + QLatin1Char(':')
                    + (inner.isEmpty() ? QString() : QLatin1Char(' ') + inner) + QLatin1Char(']');
        }
    }
    return parts.join(QLatin1Char(' '));
}
