/*
 * Reads one value from an engine table through the resolved get entry, copies exactly the length
 * it reports, and decodes it as UTF-8 for text().
 */
#include "net/EngineTable.h"

#include "common/IMConvert.h"
#include "net/EngineLibrary.h"

QByteArray EngineTable::bytes(const char* key) const
{
    if (!m_table) {
        return {};
    }
    char* value = nullptr;
    const int length = m_entries.Qelu_HashTable_Get(m_table, key, &value);
    if (length < 0 || !value) {
        return {};
    }
    return QByteArray(value, length);
}

QString EngineTable::text(const char* key) const
{
    return IMConvert::fromUtf8(bytes(key));
}
