#include "favorites/TBookMarkItem.h"

#include "common/InitialLetter.h"

#include <QStringEncoder>

QString searchKeyOf(const QString& title)
{
    bool plain = true;
    for (const QChar c : title) {
        plain = plain && c.unicode() < 0x80;
    }
    if (plain) {
        return title;
    }
    // One conversion per title: a tree of thousands of favorites is keyed on every rebuild.
    thread_local QStringEncoder encoder("GB18030", QStringEncoder::Flag::Stateless);
    const QByteArray bytes = encoder.encode(title);
    QString key;
    key.reserve(title.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        if (first < 0x80) {
            key += QLatin1Char(static_cast<char>(first));
            ++i;
            continue;
        }
        if (i + 1 >= bytes.size()) {
            break;
        }
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second >= 0x30 && second <= 0x39) {
            i += 4; // a four-byte character, outside GBK and so outside the table
            continue;
        }
        if (const char letter = InitialLetter::fromGbkBytes(first, second)) {
            key += QLatin1Char(letter);
        }
        i += 2;
    }
    return key;
}

bool isInGroupTree(const QString& path, const QString& group)
{
    return !group.isEmpty() && path.startsWith(group);
}
