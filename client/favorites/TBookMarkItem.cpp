#include "favorites/TBookMarkItem.h"

#include "common/InitialLetter.h"

QString searchKeyOf(const QString& title)
{
    QString key;
    key.reserve(title.size());
    for (const QChar c : title) {
        if (c.unicode() < 0x80) {
            key += c;
        } else if (const char letter = InitialLetter::fromChar(c)) {
            key += QLatin1Char(letter);
        }
    }
    return key;
}

bool isInGroupTree(const QString& path, const QString& group)
{
    return !group.isEmpty() && path.startsWith(group);
}
