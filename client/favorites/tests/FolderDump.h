#pragma once
// A bookmark folder tree as one line, for comparing whole trees in tests:
//   folder: [name: links, subfolders]    link: name=url

#include "favorites/BookmarkFolder.h"

#include <QStringList>

inline QString dumpFolder(const BookmarkFolder& folder)
{
    QStringList parts;
    for (const BookmarkLink& link : folder.links) {
        parts << link.name + QLatin1Char('=') + link.url;
    }
    for (const BookmarkFolder& sub : folder.folders) {
        const QString inner = dumpFolder(sub);
        parts << QLatin1Char('[') + sub.name + QLatin1Char(':')
                + (inner.isEmpty() ? QString() : QLatin1Char(' ') + inner) + QLatin1Char(']');
    }
    return parts.join(QLatin1Char(' '));
}
