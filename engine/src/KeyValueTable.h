#pragma once
// The ordered string-to-string table that crosses the library boundary.
//
// Pairs keep insertion order; keys are not unique and lookups find the first pair whose
// key matches exactly (a null key only matches a null key). The null table (count -1)
// stands for "no data"; observers receive a null pointer instead of it.

#include "EngineString.h"

#include <cstdint>
#include <vector>

struct KeyValueTable {
    struct Pair {
        qelu::EngineString key;
        qelu::EngineString value;
    };

    static KeyValueTable nullTable()
    {
        KeyValueTable t;
        t.m_null = true;
        return t;
    }

    bool isNull() const { return m_null; }
    std::int32_t count() const { return m_null ? -1 : static_cast<std::int32_t>(m_pairs.size()); }
    const std::vector<Pair>& pairs() const { return m_pairs; }

    void put(qelu::ByteView key, qelu::ByteView value)
    {
        m_null = false;
        m_pairs.push_back(Pair { qelu::EngineString(key), qelu::EngineString(value) });
    }
    // The first pair with this key, or nullptr.
    const Pair* findPair(qelu::ByteView key) const;
    // Its value; null when the key is absent.
    qelu::ByteView get(qelu::ByteView key) const
    {
        const Pair* p = findPair(key);
        return p ? p->value.view() : qelu::ByteView();
    }
    // Removes the first pair with this key; false when there was none.
    bool removeFirst(qelu::ByteView key);
    void clear()
    {
        m_pairs.clear();
        m_null = false;
    }

private:
    std::vector<Pair> m_pairs;
    bool m_null = false;
};
