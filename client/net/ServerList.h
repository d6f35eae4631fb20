#pragma once
// The service endpoints the client knows: the configured one, and those the service sends
// in its server list. A failed connect moves on to the first untried entry.

#include <QList>
#include <QString>

struct THostPair {
    QString domain; // the service domain to hand to the engine when this entry is used
    QString host;
    int port = 0;
    bool untried = true;
};

class ServerList {
public:
    // The configured endpoint, already in use (untried false).
    void seed(const QString& domain, const QString& host, int port);

    // Merges a list value: a sequence of "{domain,host:port}". Entries whose host and port
    // are known already are skipped. Returns how many were added.
    int merge(const QString& value);

    const QList<THostPair>& entries() const { return m_entries; }
    // The first entry not yet used, or nullptr.
    THostPair* firstUntried();
    void clear() { m_entries.clear(); }

private:
    QList<THostPair> m_entries;
};
