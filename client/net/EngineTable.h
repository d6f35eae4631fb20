#pragma once
// A read-only look at one key-value table the engine handed to an event observer. Values
// are copied out at once, since the engine's text lives only until the next read.

#include "QeluDll.h"

#include <QByteArray>
#include <QString>

struct QeluEntryPoints;

class EngineTable {
public:
    EngineTable(KeyValueTable* table, const QeluEntryPoints& entries)
        : m_table(table)
        , m_entries(entries)
    {
    }

    bool isNull() const { return m_table == nullptr; }
    // The value's bytes, exactly as long as the engine says; a null QByteArray when the key
    // is absent or its value null.
    QByteArray bytes(const char* key) const;
    // The value as text (the engine's values are UTF-8).
    QString text(const char* key) const;
    KeyValueTable* raw() const { return m_table; }

private:
    KeyValueTable* m_table;
    const QeluEntryPoints& m_entries;
};
