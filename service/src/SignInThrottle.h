#pragma once
// Slows down password guessing. Refused sign-ins are counted per account (by the name or
// number asked for, existing or not) and per peer address. Past a few free failures each
// further one doubles a delay (1 s, 2 s, 4 s ... up to a maximum); an attempt inside a delay
// is refused at once, without spending a password check. An account's delay holds for
// addresses that have failed recently themselves, so that guessing cannot lock the owner out
// from a clean address. A sign-in that succeeds clears the record of its account and its
// address. Records are forgotten a while after their last failure.
//
// It also counts new accounts per peer address over the last hour, and tells an attempt's
// standing: known (this account signed in from this address before), clean (the address has
// no recent failures) or suspect. Each standing has password-check threads of its own, so
// that guessing cannot queue out a good sign-in.

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace qelu::service {

class SignInThrottle {
public:
    enum class Standing { Known, Clean, Suspect };

    SignInThrottle(int freeFailures, int maxDelaySeconds, int registrationsPerHour);

    // Milliseconds until an attempt for this account from this address may be checked; 0
    // when it may be checked now.
    qint64 delayMs(const QString& account, const QHostAddress& peer);
    Standing standing(const QString& account, const QHostAddress& peer);
    void failed(const QString& account, const QHostAddress& peer);
    void succeeded(const QString& account, const QHostAddress& peer);
    // A probe that told the client something about an account without a password (a taken
    // name at registration) counts as a failure of the address.
    void probed(const QHostAddress& peer) { failed(QString(), peer); }

    // Whether the address may create one more account now; counts it when it may.
    bool takeRegistration(const QHostAddress& peer);

    // One key per peer: an IPv4 client reaching a dual-stack socket counts as its IPv4 address.
    static QString addressKey(const QHostAddress& peer);

private:
    struct Record {
        int failures = 0;
        qint64 lastFailureMs = 0;
        qint64 blockedUntilMs = 0;
    };
    qint64 now() const { return m_clock.elapsed(); }
    void fail(Record& record);
    void forgetOld();

    int m_freeFailures;
    qint64 m_maxDelayMs;
    qint64 m_memoryMs; // how long a record outlives its last failure
    int m_registrationsPerHour;
    QElapsedTimer m_clock;
    QHash<QString, Record> m_accounts;
    QHash<QString, Record> m_addresses;
    QHash<QString, QList<qint64>> m_registrations; // times of the last hour's new accounts
    QHash<QString, qint64> m_known; // account and address of a sign-in -> when
    qint64 m_lastCleanUpMs = 0;
};

} // namespace qelu::service
