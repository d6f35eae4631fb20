#include "common/TTagConvert.h"

#include "common/FastPos.h"

#include <cstring>

const TTagConvert& TTagConvert::instance()
{
    static const TTagConvert converter;
    return converter;
}

void TTagConvert::escape(QByteArray& text) const
{
    for (const RTag& tag : m_tags) {
        const qsizetype entityLength = static_cast<qsizetype>(std::strlen(tag.entity));
        const char pattern[1] = { tag.character };
        // FastPos counts from 1 and returns 0 when nothing is found. After an entity replaces the
        // byte at pos, the next search starts at pos + entityLength, the first byte past the
        // entity: a '<' at position 3 becomes "&lt;" at 3 to 6, and the search resumes at 7.
        qsizetype pos = FastPos(text, QByteArrayView(pattern, 1), 1);
        while (pos > 0) {
            text.replace(pos - 1, 1, tag.entity);
            pos = FastPos(text, QByteArrayView(pattern, 1), pos + entityLength);
        }
    }
}

void TTagConvert::escape(QString& text) const
{
    for (const RTag& tag : m_tags) {
        const QString entity = QLatin1String(tag.entity);
        qsizetype pos = text.indexOf(QLatin1Char(tag.character));
        while (pos >= 0) {
            text.replace(pos, 1, entity);
            pos = text.indexOf(QLatin1Char(tag.character), pos + entity.size());
        }
    }
}
