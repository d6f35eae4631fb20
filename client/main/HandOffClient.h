#pragma once
// The other end of HandOffServer: what a second start of the program (and the add-in)
// does to reach the running copy. Connecting alone brings the running window up; a title
// and an address go over as the two records, and the running copy's answers come back.

#include <QList>
#include <QString>

namespace HandOffClient {

// Connects to the running copy. Without a feed nothing is sent (the window comes up);
// with one, the title record and then the address record are sent and each answer read.
// Returns the answers in order (-1, 0 or 1 each), or nothing when no copy answered.
// connected (when given) says whether a running copy was reached at all.
QList<qint32> handOver(
    const QString& title, const QString& address, bool* connected = nullptr, int timeoutMs = 5000);

// The same, with an account for a copy that runs signed out: user name and password go
// first (answered -1 each), then title and address; the last answer is 2 when the running
// copy signs in with the account and takes the feed after it, 1 when it was signed in
// already.
QList<qint32> handOverSigningIn(const QString& userName, const QString& password, const QString& title,
    const QString& address, bool* connected = nullptr, int timeoutMs = 5000);

// One record as it travels: kind, length (text bytes + 1), the text in the 8-bit code page
// with its zero byte; all integers 32-bit little-endian.
QByteArray record(quint32 kind, const QString& text);

} // namespace HandOffClient
