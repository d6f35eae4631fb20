/*
 * Keeps failure records per account and per address key, measured on a monotonic clock started at
 * construction, so wall-clock changes do not move any delay. delayMs and standing each run
 * forgetOld first, failed and succeeded update or remove the records, and takeRegistration keeps a
 * sliding hour of timestamps per address.
 */
#include "SignInThrottle.h"

#include <algorithm>

namespace qelu::service {

namespace {
constexpr qint64 kHourMs = 3600 * 1000;
constexpr qint64 kCleanUpEveryMs = 60 * 1000;
constexpr qint64 kKnownForMs = 30LL * 24 * 3600 * 1000;
constexpr qsizetype kMaxKnown = 200000;
} // namespace

// Settings are clamped: negative free failures become 0 and the maximum delay is at least 1 s. A
// record is remembered for at least 15 minutes, or twice the maximum delay if that is longer; with
// the 300 s default, 600000 ms loses to 900000 ms.
SignInThrottle::SignInThrottle(int freeFailures, int maxDelaySeconds, int registrationsPerHour)
    : m_freeFailures(std::max(0, freeFailures))
    , m_maxDelayMs(std::max<qint64>(1, maxDelaySeconds) * 1000)
    , m_memoryMs(std::max<qint64>(15 * 60 * 1000, 2 * m_maxDelayMs))
    , m_registrationsPerHour(std::max(0, registrationsPerHour))
{
    m_clock.start();
}

QString SignInThrottle::addressKey(const QHostAddress& peer)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : peer.toString();
}

qint64 SignInThrottle::delayMs(const QString& account, const QHostAddress& peer)
{
    forgetOld();
    const qint64 t = now();
    const auto address = m_addresses.constFind(addressKey(peer));
    if (address == m_addresses.cend()) {
        // An address with no recent failures is not held up by guessing from elsewhere:
        // the owner of a guessed account still gets in.
        return 0;
    }
    qint64 until = address->blockedUntilMs;
    // The account's block only lengthens a delay for an address already on record; an empty
    // account name is never looked up.
    if (auto it = m_accounts.constFind(account); !account.isEmpty() && it != m_accounts.cend()) {
        until = std::max(until, it->blockedUntilMs);
    }
    return std::max<qint64>(0, until - t);
}

SignInThrottle::Standing SignInThrottle::standing(const QString& account, const QHostAddress& peer)
{
    forgetOld();
    const QString address = addressKey(peer);
    if (!account.isEmpty() && m_known.contains(account + QLatin1Char('\n') + address)) {
        return Standing::Known;
    }
    return m_addresses.contains(address) ? Standing::Suspect : Standing::Clean;
}

void SignInThrottle::fail(Record& record)
{
    const qint64 t = now();
    ++record.failures;
    record.lastFailureMs = t;
    const int over = record.failures - m_freeFailures;
    if (over > 0) {
        // With 5 free failures, the 6th failure gives 1 s, the 7th 2 s, and the 15th 512 s, capped
        // at 300 s. From 30 on the maximum is taken directly, which keeps the shift small.
        const qint64 delay = over >= 30 ? m_maxDelayMs : std::min(m_maxDelayMs, qint64(1000) << (over - 1));
        record.blockedUntilMs = t + delay;
    }
}

void SignInThrottle::failed(const QString& account, const QHostAddress& peer)
{
    if (!account.isEmpty()) {
        fail(m_accounts[account]);
    }
    fail(m_addresses[addressKey(peer)]);
}

void SignInThrottle::succeeded(const QString& account, const QHostAddress& peer)
{
    m_accounts.remove(account);
    m_addresses.remove(addressKey(peer));
    if (m_known.size() >= kMaxKnown) {
        m_known.clear(); // a crowd of sign-ins: start over rather than grow
    }
    // The key has the same account, newline and address form that standing looks up.
    m_known.insert(account + QLatin1Char('\n') + addressKey(peer), now());
}

bool SignInThrottle::takeRegistration(const QHostAddress& peer)
{
    const qint64 t = now();
    QList<qint64>& times = m_registrations[addressKey(peer)];
    // Times an hour old or older are dropped before counting, so the limit covers a sliding hour.
    times.removeIf([t](qint64 at) { return t - at >= kHourMs; });
    if (times.size() >= m_registrationsPerHour) {
        return false;
    }
    times.append(t);
    return true;
}

void SignInThrottle::forgetOld()
{
    const qint64 t = now();
    // Clean-up runs at most once a minute, so stale records can stay until the next run.
    if (t - m_lastCleanUpMs < kCleanUpEveryMs) {
        return;
    }
    m_lastCleanUpMs = t;
    auto stale
        = [this, t](const Record& r) { return t - r.lastFailureMs > m_memoryMs && t >= r.blockedUntilMs; };
    m_accounts.removeIf([&](const auto& it) { return stale(it.value()); });
    m_addresses.removeIf([&](const auto& it) { return stale(it.value()); });
    m_known.removeIf([t](const auto& it) { return t - it.value() > kKnownForMs; });
    m_registrations.removeIf(
        [t](const auto& it) { return it.value().isEmpty() || t - it.value().last() >= kHourMs; });
}

} // namespace qelu::service
