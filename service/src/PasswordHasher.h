#pragma once
// Salted slow password hashes (libsodium crypto_pwhash, Argon2id, in its self-describing
// string form). Hashing takes tens of milliseconds on purpose, so callers run it off the
// event loop (QtConcurrent).

#include <QByteArray>

namespace qelu::service {

class PasswordHasher {
public:
    PasswordHasher(unsigned long long opsLimit, qint64 memLimitKiB);
    // Empty on failure (out of memory).
    QByteArray hash(const QByteArray& password) const;
    static bool verify(const QByteArray& storedHash, const QByteArray& password);

private:
    unsigned long long m_opsLimit;
    size_t m_memLimit;
};

} // namespace qelu::service
