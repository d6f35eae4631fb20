/*
 * Keeps the ordered list of endpoints to try. seed() puts the configured one first, already marked
 * used, and merge() appends new ones parsed from the service's list text. firstUntried() hands out
 * the earliest entry whose flag is still set without changing that flag; its pointer can be
 * invalidated by a later merge() or clear().
 */
#include "net/ServerList.h"

#include <algorithm>

void ServerList::seed(const QString& domain, const QString& host, int port)
{
    m_entries.append({ domain, host, port, false });
}

int ServerList::merge(const QString& value)
{
    QString rest = value;
    int added = 0;
    while (!rest.isEmpty() && rest.contains(QLatin1Char('{')) && rest.contains(QLatin1Char('}'))) {
        const qsizetype open = rest.indexOf(QLatin1Char('{'));
        const qsizetype close = rest.indexOf(QLatin1Char('}'));
        // A "}" before the first "{" gives an empty entry, as the list is cut at the first
        // "}" whatever precedes it.
        const QString entry = close > open ? rest.mid(open + 1, close - open - 1) : QString();
        // Everything through the first "}" is dropped on each pass, so the text always shortens
        // and the loop ends.
        rest.remove(0, close + 1);

        const qsizetype comma = entry.indexOf(QLatin1Char(','));
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        if (comma < 0 || colon < comma) {
            continue; // not "{domain,host:port}": nothing to connect to
        }
        THostPair pair;
        pair.domain = entry.left(comma);
        pair.host = entry.mid(comma + 1, colon - comma - 1);
        bool ok = false;
        pair.port = entry.mid(colon + 1).trimmed().toInt(&ok);
        if (!ok || pair.host.isEmpty() || pair.port <= 0 || pair.port > 65535) {
            continue;
        }
        // Duplicates are matched by host and port alone, also against entries added earlier in
        // this same call; the domain is not compared.
        const bool known = std::any_of(m_entries.cbegin(), m_entries.cend(),
            [&](const THostPair& e) { return e.host == pair.host && e.port == pair.port; });
        if (!known) {
            m_entries.append(pair);
            ++added;
        }
    }
    return added;
}

THostPair* ServerList::firstUntried()
{
    for (THostPair& entry : m_entries) {
        if (entry.untried) {
            return &entry;
        }
    }
    return nullptr;
}
