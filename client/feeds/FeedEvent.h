#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

class EngineTable;

namespace feeds {

// The key-value table of one feed-service event, read the way the channel tree reads it:
// a missing key is empty text, numbers are decimal. Built over the engine's table in the
// program, over a plain hash in tests.
class FeedEvent {
public:
    using Lookup = std::function<QByteArray(const char* key)>; // null when the key is absent

    explicit FeedEvent(Lookup lookup);
    static FeedEvent fromEngine(const EngineTable& table);
    static FeedEvent fromHash(QHash<QByteArray, QByteArray> values);

    bool has(const char* key) const;
    bool has(int key) const { return has(QByteArray::number(key).constData()); }
    QByteArray bytes(const char* key) const;
    // UTF-8 decoded.
    QString text(const char* key) const;
    QString text(int key) const { return text(QByteArray::number(key).constData()); }
    // A value that is not a decimal number reads as `fallback`.
    qint32 number(const char* key, qint32 fallback = 0) const;
    qint32 number(int key, qint32 fallback = 0) const
    {
        return number(QByteArray::number(key).constData(), fallback);
    }

private:
    Lookup m_lookup;
};

} // namespace feeds
