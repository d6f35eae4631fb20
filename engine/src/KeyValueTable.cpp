/*
 * Linear first-match lookup and removal over the pairs in insertion order; keys compare by
 * ByteView equality, so a null key matches only a null key.
 */
#include "KeyValueTable.h"

const KeyValueTable::Pair* KeyValueTable::findPair(qelu::ByteView key) const
{
    for (const Pair& p : m_pairs) {
        if (p.key.view() == key) {
            return &p;
        }
    }
    return nullptr;
}

bool KeyValueTable::removeFirst(qelu::ByteView key)
{
    // erase keeps the order of the remaining pairs, so a later duplicate key becomes the new first
    // match.
    for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it) {
        if (it->key.view() == key) {
            m_pairs.erase(it);
            return true;
        }
    }
    return false;
}
