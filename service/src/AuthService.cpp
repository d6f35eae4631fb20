/*
 * Handles sign-in, registration, password change and automatic registration for a client session.
 * A request moves between the session's thread, storage work through withStorage and password
 * hashing or verifying on a thread pool through offLoop, and each step continues from the previous
 * step's callback. The server's throttle is asked before any hashing and is told the outcome
 * afterwards. Registration also draws on a per-address quota. Callbacks that may run after a
 * disconnect hold the session through QPointer and do nothing once it is gone.
 */
#include "AuthService.h"

#include "AccountRules.h"
#include "ClientSession.h"
#include "ServiceServer.h"
#include "SessionStorage.h"
#include "XmlElement.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QtConcurrent>

#include <sodium.h>

namespace qelu::service {

Q_LOGGING_CATEGORY(lcAuth, "qelu.service.auth")

namespace {

// Runs work on the thread pool and then done(result) on the session's thread, unless the
// session is gone by then.
template <typename Work, typename Done>
void offLoop(ClientSession& session, QThreadPool& pool, Work work, Done done)
{
    using Result = decltype(work());
    // The watcher is a child of the session, so if the session is destroyed first the watcher goes
    // with it and done never runs.
    auto* watcher = new QFutureWatcher<Result>(&session);
    // pause() raises the session's pause count so it reads no further requests; the returned
    // function lowers it and, at zero, schedules the next read from the event loop.
    auto resume = session.pause();
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, watcher, [watcher, done, resume] {
        // done runs before resume, so the answer is written before the session reads its next
        // request, which keeps answers in request order.
        done(watcher->result());
        watcher->deleteLater();
        resume();
    });
    // The work is moved into the task, and the caller picks the pool it runs on.
    watcher->setFuture(QtConcurrent::run(&pool, std::move(work)));
}

// A hash to verify against when the account does not exist, so that a wrong name costs as
// long as a wrong password.
const QByteArray& dummyHash(const PasswordHasher& hasher)
{
    // A function-local static: the hash is made once, on the first call, and C++ runs that
    // initialization only once even if calls race. Every later unknown name verifies against the
    // same value.
    static const QByteArray hash = hasher.hash("qelu-no-such-account");
    return hash;
}

QString randomText(int length, const char* alphabet)
{
    // n is the alphabet length, and randombytes_uniform picks an index uniformly in 0..n-1. With
    // the 32-character alphabet used in this file, 10 characters give 32^10 = 2^50 possible
    // results.
    const int n = static_cast<int>(qstrlen(alphabet));
    QString out;
    for (int i = 0; i < length; ++i) {
        out.append(QLatin1Char(alphabet[randombytes_uniform(static_cast<uint32_t>(n))]));
    }
    return out;
}

} // namespace

AuthService::AuthService(ServiceServer& server)
    : m_server(server)
{
}

void AuthService::handleAuth(ClientSession& session, const XmlElement& iq, const XmlElement& query)
{
    const QString id = iq.attribute(QStringLiteral("id"));
    // Only get and set reach this point, because other iq types are dropped before dispatch. Get
    // returns the sign-in form with the asked name escaped, and set is a sign-in attempt.
    if (iq.attribute(QStringLiteral("type")) == QLatin1String("get")) {
        // The fields a sign-in takes.
        session.sendResult(id, QByteArray(), "jabber:iq:auth",
            "<username>" + xmlEscape(query.childText(QStringLiteral("username")))
                + "</username><password/><digest/><resource/>");
        return;
    }
    // A session signs in once; a second attempt on a signed-in session is refused with 400 before
    // any lookup.
    if (session.isSignedIn()) {
        session.sendError(id, 400);
        return;
    }
    signIn(session, id, query);
}

void AuthService::signIn(ClientSession& session, const QString& id, const XmlElement& query)
{
    // A request that carries mobilephone is a sign-in by number, even if it also names a user.
    const bool byMobile = query.hasChild(QStringLiteral("mobilephone"));
    QString asked; // the name or number asked for, as the throttle counts it
    QString mobile; // set for a sign-in by mobile number
    if (byMobile) {
        mobile = query.childText(QStringLiteral("mobilephone")).trimmed();
        // An invalid number leaves asked empty. The lookup then returns none without touching
        // storage, and the check still verifies against the dummy hash and ends in 401.
        if (AccountRules::isMobileNumber(mobile)) {
            asked = mobile;
        }
    } else {
        // The throttle and the lookup both use the normalized form of the name.
        asked = AccountRules::normalizeName(query.childText(QStringLiteral("username")));
    }
    // The resource is trimmed and cut to 64 characters; an empty one becomes default.
    QString resource = query.childText(QStringLiteral("resource")).trimmed().left(64);
    if (resource.isEmpty()) {
        resource = QStringLiteral("default");
    }
    const QByteArray password = query.childText(QStringLiteral("password")).toUtf8();
    ClientSession* target = &session;
    withStorage(
        session,
        [byMobile, asked](Storage& storage) -> std::optional<Account> {
            if (asked.isEmpty()) {
                return std::nullopt;
            }
            return byMobile ? storage.accountByMobile(asked) : storage.accountByName(asked);
        },
        [this, target, id, asked, resource, password, mobile](const std::optional<Account>& account) {
            // One record per account, whichever way it is named.
            checkPassword(
                *target, id, account, account ? account->name : asked.left(64), resource, password, mobile);
        });
}

void AuthService::checkPassword(ClientSession& session, const QString& id,
    const std::optional<Account>& account, const QString& asked, const QString& resource,
    const QByteArray& password, const QString& mobile)
{
    const QHostAddress peer = session.peerAddress();
    SignInThrottle& throttle = m_server.throttle();
    // A throttled name or address gets 401 at once, with no hashing. This is the same code a wrong
    // password gets.
    if (const qint64 wait = throttle.delayMs(asked, peer); wait > 0) {
        qCInfo(lcAuth).noquote() << "sign-in refused without a check (throttled for" << wait << "ms): user"
                                 << asked << "from" << peer.toString();
        session.sendError(id, 401);
        return;
    }
    // An unknown account still costs a full verify, against the dummy hash.
    const QByteArray hash = account ? account->passwordHash : dummyHash(m_server.hasher());
    // exists is kept apart from the verify result because the phrase behind the dummy hash would
    // otherwise verify as a good password for any unknown name.
    const bool exists = account.has_value();
    QPointer<ClientSession> target(&session);
    // The pool is chosen by the throttle's standing for this name and address.
    offLoop(
        session, m_server.passwordPool(throttle.standing(asked, peer)),
        [hash, password, slot = m_server.holdSignInSlot()] { return PasswordHasher::verify(hash, password); },
        [this, target, id, account, exists, resource, asked, peer, mobile](bool good) {
            if (!target) {
                return;
            }
            // A wrong password and an unknown account both count as a failure against the name and
            // address.
            if (!good || !exists) {
                m_server.throttle().failed(asked, peer);
                qCInfo(lcAuth).noquote() << "sign-in refused: user" << asked << "from" << peer.toString();
                target->sendError(id, 401);
                return;
            }
            // The throttle hears of the success before the session takes on the account. The
            // result stanza is written before the server learns of the sign-in through
            // sessionSignedIn.
            m_server.throttle().succeeded(asked, peer);
            target->signIn(*account, resource);
            if (mobile.isEmpty()) {
                target->sendStanza("<iq type=\"result\" id=\"" + xmlEscape(id) + "\"/>");
            } else {
                // Signed in by number: the answer names the account, which the client shows
                // and keeps its folders under.
                target->sendStanza("<iq type=\"result\" id=\"" + xmlEscape(id)
                    + "\"><query xmlns=\"jabber:iq:auth\"><mobilephone>" + xmlEscape(mobile)
                    + "</mobilephone><username>" + xmlEscape(account->name) + "</username></query></iq>");
            }
            m_server.sessionSignedIn(target);
        });
}

void AuthService::handleRegister(ClientSession& session, const XmlElement& iq, const XmlElement& query)
{
    const QString id = iq.attribute(QStringLiteral("id"));
    // Any type but set gets the empty registration form.
    if (iq.attribute(QStringLiteral("type")) != QLatin1String("set")) {
        session.sendResult(id, QByteArray(), "jabber:iq:register", "<username/><password/>");
        return;
    }
    // auto counts only when there is no username; with both, the request is an ordinary
    // registration.
    if (query.hasChild(QStringLiteral("auto")) && !query.hasChild(QStringLiteral("username"))) {
        autoRegister(session, id);
        return;
    }
    // The name is trimmed, but the password is passed on exactly as given.
    const QString name = query.childText(QStringLiteral("username")).trimmed();
    const QString password = query.childText(QStringLiteral("password"));
    // The same request shape changes the password once signed in and creates an account before
    // that.
    if (session.isSignedIn()) {
        changePassword(session, id, name, password);
    } else {
        registerAccount(session, id, name, password);
    }
}

void AuthService::registerAccount(
    ClientSession& session, const QString& id, const QString& name, const QString& password)
{
    if (!m_server.settings().allowRegistration) {
        session.sendError(id, 403);
        return;
    }
    // Name and password rules are checked before storage or the throttle is touched.
    if (!AccountRules::isValidUserName(name) || !AccountRules::isValidPassword(password)) {
        session.sendError(id, 400);
        return;
    }
    const QString normalized = AccountRules::normalizeName(name);
    const QHostAddress peer = session.peerAddress();
    SignInThrottle& throttle = m_server.throttle();
    // Asking for taken names tells which accounts exist: such probes count as failed
    // sign-ins of the address, and a throttled address learns nothing.
    if (throttle.delayMs(QString(), peer) > 0) {
        qCInfo(lcAuth).noquote() << "registration refused (throttled) from" << peer.toString();
        session.sendError(id, 403);
        return;
    }
    ClientSession* asking = &session;
    // The lookup uses the same normalized form the account would be stored under.
    withStorage(
        session, [normalized](Storage& storage) { return storage.accountByName(normalized).has_value(); },
        [this, asking, id, normalized, password](
            bool taken) { createAccount(*asking, id, normalized, password, taken); });
}

void AuthService::createAccount(
    ClientSession& session, const QString& id, const QString& normalized, const QString& password, bool taken)
{
    const QHostAddress peer = session.peerAddress();
    SignInThrottle& throttle = m_server.throttle();
    // A taken name counts as a probe of the address and gets 409. It does not use up the
    // registration quota, which is drawn only after the name proved free.
    if (taken) {
        throttle.probed(peer);
        session.sendError(id, 409);
        return;
    }
    if (!throttle.takeRegistration(peer)) {
        qCInfo(lcAuth).noquote() << "registration refused (too many from the address) from"
                                 << peer.toString();
        session.sendError(id, 403);
        return;
    }
    QPointer<ClientSession> target(&session);
    const PasswordHasher& hasher = m_server.hasher();
    const QByteArray plain = password.toUtf8();
    // Hashing runs on the pool for Suspect standing, as automatic registration does; a password
    // change uses Known.
    offLoop(
        session, m_server.passwordPool(SignInThrottle::Standing::Suspect),
        [&hasher, plain] { return hasher.hash(plain); },
        [target, id, normalized](const QByteArray& hash) {
            if (!target) {
                return;
            }
            ClientSession* asking = target;
            withStorage(
                *target,
                [normalized, hash](Storage& storage) {
                    Account account;
                    account.name = normalized;
                    account.passwordHash = hash;
                    // An empty hash counts as a failed hash and becomes 500 without a write.
                    return hash.isEmpty() ? StoreResult::Failed : storage.createAccount(account);
                },
                [asking, id, normalized](StoreResult r) {
                    if (r == StoreResult::Ok) {
                        qCInfo(lcAuth) << "registered" << normalized;
                        asking->sendStanza("<iq type=\"result\" id=\"" + xmlEscape(id) + "\"/>");
                    } else {
                        // Duplicate here means the name was taken between the lookup and the
                        // insert, and it gets 409 like a taken name. Any other failure gets 500.
                        asking->sendError(id, r == StoreResult::Duplicate ? 409 : 500);
                    }
                });
        });
}

void AuthService::changePassword(
    ClientSession& session, const QString& id, const QString& name, const QString& password)
{
    // Only the signed-in account's own name or its mobile number is accepted; isOwnName normalizes
    // the name before comparing.
    if (!session.isOwnName(name)) {
        session.sendError(id, 403);
        return;
    }
    if (!AccountRules::isValidPassword(password)) {
        session.sendError(id, 400);
        return;
    }
    QPointer<ClientSession> target(&session);
    const PasswordHasher& hasher = m_server.hasher();
    const QByteArray plain = password.toUtf8();
    // The id is copied now; the storage work gets only this id and the new hash.
    const qint64 accountId = session.account().id;
    offLoop(
        session, m_server.passwordPool(SignInThrottle::Standing::Known),
        [&hasher, plain] { return hasher.hash(plain); },
        [this, target, id, accountId](const QByteArray& hash) {
            if (!target) {
                return;
            }
            ClientSession* changer = target;
            withStorage(
                *target,
                [accountId, hash](Storage& storage) {
                    return hash.isEmpty() ? StoreResult::Failed : storage.setPasswordHash(accountId, hash);
                },
                [this, changer, id](StoreResult r) {
                    // On a failed write the old password stays, and other sessions are left alone.
                    if (r != StoreResult::Ok) {
                        changer->sendError(id, 500);
                        return;
                    }
                    // Whoever else holds a session of the account (perhaps with the old
                    // password) is out now.
                    m_server.endOtherSessions(*changer);
                    qCInfo(lcAuth).noquote() << "password changed:" << changer->account().name;
                    changer->sendStanza("<iq type=\"result\" id=\"" + xmlEscape(id) + "\"/>");
                });
        });
}

void AuthService::autoRegister(ClientSession& session, const QString& id)
{
    if (!m_server.settings().allowAutoRegistration) {
        session.sendError(id, 403);
        return;
    }
    // The per-address quota is drawn before any password is generated or hashed.
    if (!m_server.throttle().takeRegistration(session.peerAddress())) {
        qCInfo(lcAuth).noquote() << "registration refused (too many from the address) from"
                                 << session.peerAddress().toString();
        session.sendError(id, 403);
        return;
    }
    // The plain password is kept for the answer, since only its hash is stored.
    const QString password = randomText(10, "abcdefghijkmnpqrstuvwxyz23456789");
    QPointer<ClientSession> target(&session);
    const PasswordHasher& hasher = m_server.hasher();
    const QByteArray plain = password.toUtf8();
    offLoop(
        session, m_server.passwordPool(SignInThrottle::Standing::Suspect),
        [&hasher, plain] { return hasher.hash(plain); },
        [target, id, password](const QByteArray& hash) {
            if (!target) {
                return;
            }
            ClientSession* asking = target;
            withStorage(
                *target,
                [hash](Storage& storage) -> std::optional<QString> {
                    Account account;
                    account.passwordHash = hash;
                    // r starts as Duplicate only so the loop is entered. An empty hash starts it
                    // as Failed, so no account is written.
                    StoreResult r = hash.isEmpty() ? StoreResult::Failed : StoreResult::Duplicate;
                    // Each try draws a fresh name, qelu plus 8 random characters, giving 32^8 =
                    // 2^40 possible names. A collision retries up to 5 tries in all, and any other
                    // result ends the loop.
                    for (int attempt = 0; attempt < 5 && r == StoreResult::Duplicate; ++attempt) {
                        account.name
                            = QStringLiteral("qelu") + randomText(8, "abcdefghijkmnpqrstuvwxyz23456789");
                        r = storage.createAccount(account);
                    }
                    // Five collisions in a row, a failed hash or a store failure all come back as
                    // none and get 500.
                    return r == StoreResult::Ok ? std::optional<QString>(account.name) : std::nullopt;
                },
                [asking, id, password](const std::optional<QString>& name) {
                    if (!name) {
                        asking->sendError(id, 500);
                        return;
                    }
                    qCInfo(lcAuth) << "registered automatically" << *name;
                    // The answer carries the generated name and the plain password, escaped. The
                    // client learns them only from this answer.
                    asking->sendStanza("<iq type=\"result\" id=\"" + xmlEscape(id)
                        + "\"><query xmlns=\"jabber:iq:register\">" + "<username>" + xmlEscape(*name)
                        + "</username><password>" + xmlEscape(password) + "</password></query></iq>");
                });
        });
}

} // namespace qelu::service
