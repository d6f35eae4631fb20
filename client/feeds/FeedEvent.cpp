/*
 * Each event wraps a key lookup. fromEngine reads the engine table by reference, so such an event
 * must not outlive the table; fromHash keeps its own hash.
 */
#include "feeds/FeedEvent.h"

#include "net/EngineTable.h"

namespace feeds {

FeedEvent::FeedEvent(Lookup lookup)
    : m_lookup(std::move(lookup))
{
}

FeedEvent FeedEvent::fromEngine(const EngineTable& table)
{
    return FeedEvent([&table](const char* key) { return table.bytes(key); });
}

FeedEvent FeedEvent::fromHash(QHash<QByteArray, QByteArray> values)
{
    return FeedEvent([values = std::move(values)](const char* key) {
        const auto it = values.constFind(QByteArray(key));
        // A stored null value comes back as an empty non-null array so has() still finds the key;
        // only absent keys give null.
        return it == values.cend() ? QByteArray() : (it->isNull() ? QByteArray("") : *it);
    });
}

bool FeedEvent::has(const char* key) const
{
    return !m_lookup(key).isNull();
}

QByteArray FeedEvent::bytes(const char* key) const
{
    return m_lookup(key);
}

QString FeedEvent::text(const char* key) const
{
    return QString::fromUtf8(m_lookup(key));
}

qint32 FeedEvent::number(const char* key, qint32 fallback) const
{
    bool ok = false;
    const qint32 value = m_lookup(key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace feeds
