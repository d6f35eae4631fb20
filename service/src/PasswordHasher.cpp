/*
 * Wraps libsodium's crypto_pwhash string functions: the constructor fixes the cost limits and
 * starts libsodium, hash makes a string that records its own parameters and salt, and the static
 * verify checks a password against such a string.
 */
#include "PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace qelu::service {

// Limits below libsodium's minimums are raised to those minimums, and memLimitKiB is turned into
// bytes, e.g. 65536 KiB gives 64 MiB.
PasswordHasher::PasswordHasher(unsigned long long opsLimit, qint64 memLimitKiB)
    : m_opsLimit(std::max<unsigned long long>(opsLimit, crypto_pwhash_OPSLIMIT_MIN))
    , m_memLimit(std::max<size_t>(size_t(memLimitKiB) * 1024, crypto_pwhash_MEMLIMIT_MIN))
{
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not start");
    }
}

QByteArray PasswordHasher::hash(const QByteArray& password) const
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.constData(), static_cast<unsigned long long>(password.size()),
            m_opsLimit, m_memLimit)
        != 0) {
        return {};
    }
    return QByteArray(out);
}

bool PasswordHasher::verify(const QByteArray& storedHash, const QByteArray& password)
{
    // The stored string together with its terminating NUL must fit in crypto_pwhash_STRBYTES, so
    // empty or over-long values are refused before libsodium reads them.
    if (storedHash.isEmpty() || storedHash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(
               storedHash.constData(), password.constData(), static_cast<unsigned long long>(password.size()))
        == 0;
}

} // namespace qelu::service
