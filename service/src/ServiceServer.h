#pragma once
// The listening service: accepts connections, keeps the sessions of every signed-in
// account (for pushes and for ending a session that another sign-in replaced) and owns the
// per-family services that answer requests.

#include "AuthService.h"
#include "CardService.h"
#include "ContactService.h"
#include "FavoritesService.h"
#include "FeedService.h"
#include "PasswordHasher.h"
#include "ServiceSettings.h"
#include "SessionPresence.h"
#include "SignInThrottle.h"
#include "Storage.h"
#include "StorageWorkers.h"

#include <QHostAddress>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

namespace qelu::service {

class ClientSession;
class ClusterBus;
struct ClusterNote;

class ServiceServer : public QObject {
    Q_OBJECT
public:
    // Storage runs on worker threads (settings.storageThreads), each with a storage made
    // by the factory on its own thread; check storageWorkers().isOpen().
    ServiceServer(
        ServiceSettings settings, const StorageWorkers::Factory& storage, QObject* parent = nullptr);
    ~ServiceServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_tcp.serverPort(); }
    QString errorString() const { return m_tcp.errorString(); }

    const ServiceSettings& settings() const { return m_settings; }
    // Every request's storage work goes through here (see SessionStorage.h).
    StorageWorkers& storageWorkers() { return *m_storage; }
    const PasswordHasher& hasher() const { return m_hasher; }
    SignInThrottle& throttle() { return m_throttle; }
    // Password checks run on the threads of their attempt's standing (see SignInThrottle);
    // signed-in sessions count as known, registrations as suspect.
    QThreadPool& passwordPool(SignInThrottle::Standing standing);
    QList<QThreadPool*> passwordPools() { return { &m_knownChecks, &m_cleanChecks, &m_otherChecks }; }
    // A sign-in waiting for its password check holds a slot until its check has run (the
    // slot goes with the work, on whichever thread); past maxWaitingSignIns slots, new
    // connections are refused at once.
    std::shared_ptr<void> holdSignInSlot();
    int waitingSignIns() const { return m_waitingSignIns.load(); }

    AuthService& auth() { return m_auth; }
    ContactService& contacts() { return m_contacts; }
    FeedService& feeds() { return m_feeds; }
    CardService& cards() { return m_cards; }
    FavoritesService& favorites() { return m_favorites; }

    // The other service nodes on the same database (PostgreSQL), told of sign-ins, password
    // changes, pushes and system messages; none on SQLite. Not owned.
    void setClusterBus(ClusterBus* bus);

    // A session has signed in: an older session of the same account and resource ends
    // with a conflict; a server list, when configured, is handed over.
    void sessionSignedIn(ClientSession* session);
    // Sends the stanza to every other signed-in session of the account.
    void pushToOthers(const ClientSession& from, const QByteArray& stanza);
    // Ends every other session of the account with a conflict (after a password change).
    void endOtherSessions(const ClientSession& keep);
    // A system message from the service domain to every session of one account (or of all
    // accounts when user is empty), here and on the other nodes. Returns the number of
    // sessions reached on this node.
    int sendSystemMessage(const QString& text, const QString& user);
    // The presence of the account's most recently signed-in session (user name or mobile
    // number); none when the account has no signed-in session or that session has
    // announced none yet.
    std::optional<SessionPresence> latestPresence(const QString& user) const;

    int sessionCount() const { return m_sessionCount; }
    // The output waiting in every session together; past its cap the session holding the
    // most is dropped.
    void noteOutputBacklog(qint64 delta) { m_outputBacklog += delta; }
    qint64 outputBacklog() const { return m_outputBacklog; }
    void enforceOutputBacklogCap();
    // The most connections kept at once: the setting, kept below the open-file limit.
    int connectionCap() const { return m_connectionCap; }
    int signedInCount() const { return static_cast<int>(m_byAccount.size()); }

private:
    void onNewConnection();
    void onSessionFinished(ClientSession* session);

    bool makeRoom();
    int deliverSystemMessage(const QString& text, const QString& user);
    void onClusterNote(const ClusterNote& note);
    void tellOtherNodes(const ClusterNote& note);

    ServiceSettings m_settings;
    std::unique_ptr<StorageWorkers> m_storage;
    PasswordHasher m_hasher;
    SignInThrottle m_throttle;
    std::atomic<int> m_waitingSignIns { 0 };
    bool m_refusingForSignIns = false;
    QThreadPool m_knownChecks;
    QThreadPool m_cleanChecks;
    QThreadPool m_otherChecks;
    QTcpServer m_tcp;
    QMultiHash<qint64, ClientSession*> m_byAccount;
    QSet<ClientSession*> m_sessions;
    QHash<QString, int> m_perAddress;
    int m_sessionCount = 0;
    int m_connectionCap = 0;
    qint64 m_outputBacklog = 0;
    ClusterBus* m_cluster = nullptr;
    AuthService m_auth;
    ContactService m_contacts;
    FeedService m_feeds;
    CardService m_cards;
    FavoritesService m_favorites;
};

} // namespace qelu::service
