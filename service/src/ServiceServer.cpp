#include "ServiceServer.h"

#include "ClientSession.h"
#include "ClusterBus.h"
#include "XmlElement.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>

#include <sys/resource.h>

namespace qelu::service {

Q_LOGGING_CATEGORY(lcServer, "qelu.service")

ServiceServer::ServiceServer(
    ServiceSettings settings, const StorageWorkers::Factory& storage, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_storage(std::make_unique<StorageWorkers>(storage, m_settings.storageThreads))
    , m_hasher(m_settings.passwordOpsLimit, m_settings.passwordMemLimitKiB)
    , m_throttle(m_settings.signInFreeFailures, m_settings.signInMaxDelaySeconds,
          m_settings.registrationsPerAddressPerHour)
    , m_auth(*this)
    , m_contacts(*this)
    , m_feeds(*this)
    , m_cards(*this)
    , m_favorites(*this)
{
    // Known and clean sign-ins may use every core (after a restart every client signs in at
    // once); the suspect pool gets half, so guessing never takes all of them, and it queues
    // out neither of the others.
    const int cores = std::max(1, QThread::idealThreadCount());
    m_knownChecks.setMaxThreadCount(cores);
    m_cleanChecks.setMaxThreadCount(cores);
    m_otherChecks.setMaxThreadCount(std::max(1, cores / 2));
    // Every connection holds a descriptor; the database, its journal and the admin socket
    // need a few more.
    m_connectionCap = std::max(1, m_settings.maxConnections);
    rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        m_connectionCap = static_cast<int>(std::min<rlim_t>(
            static_cast<rlim_t>(m_connectionCap), std::max<rlim_t>(files.rlim_cur, 128) - 64));
    }
    m_tcp.setMaxPendingConnections(4096);
    // Hundreds of clients reconnecting at once (after a restart) must not meet a full backlog.
    m_tcp.setListenBacklogSize(1024);
    connect(&m_tcp, &QTcpServer::newConnection, this, &ServiceServer::onNewConnection);
}

ServiceServer::~ServiceServer()
{
    m_tcp.close();
    // Checks still running hold sessions' answers; they finish before the sessions go.
    for (QThreadPool* pool : passwordPools()) {
        pool->waitForDone();
    }
    // Storage work still running finishes; answers not delivered yet are dropped.
    m_storage.reset();
    // Sessions go before the rest of us: they report to us as they end.
    const auto sessions = m_sessions;
    m_sessions.clear();
    qDeleteAll(sessions);
}

bool ServiceServer::listen(const QHostAddress& address, quint16 port)
{
    return m_tcp.listen(address, port);
}

void ServiceServer::onNewConnection()
{
    while (QTcpSocket* socket = m_tcp.nextPendingConnection()) {
        const QString address = SignInThrottle::addressKey(socket->peerAddress());
        if (m_perAddress.value(address) >= m_settings.maxConnectionsPerAddress) {
            qCInfo(lcServer) << "refused a connection from" << address << ": too many from that address";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_waitingSignIns.load() >= m_settings.maxWaitingSignIns) {
            // Refused at once: the client tries again (or another node) instead of waiting
            // behind every sign-in already queued.
            if (!m_refusingForSignIns) {
                qCInfo(lcServer) << "refusing new connections:" << m_waitingSignIns.load()
                                 << "sign-ins wait for their password check";
                m_refusingForSignIns = true;
            }
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_refusingForSignIns = false;
        if (m_sessionCount >= m_connectionCap && !makeRoom()) {
            qCInfo(lcServer) << "refused a connection from" << address << ": too many connections";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* session = new ClientSession(socket, *this);
        session->setParent(this);
        ++m_sessionCount;
        ++m_perAddress[address];
        m_sessions.insert(session);
        // Queued: a session may end while a loop over the sessions is sending to it.
        connect(
            session, &ClientSession::finished, this, &ServiceServer::onSessionFinished, Qt::QueuedConnection);
        if (socket->bytesAvailable() > 0) {
            QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
        }
    }
}

std::shared_ptr<void> ServiceServer::holdSignInSlot()
{
    struct Slot {
        explicit Slot(std::atomic<int>* c)
            : count(c)
        {
            count->fetch_add(1);
        }
        ~Slot() { count->fetch_sub(1); }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        std::atomic<int>* count;
    };
    return std::make_shared<Slot>(&m_waitingSignIns);
}

QThreadPool& ServiceServer::passwordPool(SignInThrottle::Standing standing)
{
    switch (standing) {
    case SignInThrottle::Standing::Known:
        return m_knownChecks;
    case SignInThrottle::Standing::Clean:
        return m_cleanChecks;
    default:
        return m_otherChecks;
    }
}

bool ServiceServer::makeRoom()
{
    // The oldest connection that has not signed in makes room for the new one, so that idle
    // connections cannot keep signed-in users out.
    ClientSession* oldest = nullptr;
    for (ClientSession* s : std::as_const(m_sessions)) {
        if (!s->isSignedIn() && (!oldest || s->serial() < oldest->serial())) {
            oldest = s;
        }
    }
    if (!oldest) {
        return false;
    }
    oldest->abort(QStringLiteral("making room for a new connection"));
    return true;
}

void ServiceServer::onSessionFinished(ClientSession* session)
{
    if (!m_sessions.remove(session)) {
        return;
    }
    --m_sessionCount;
    const QString address = SignInThrottle::addressKey(session->peerAddress());
    if (--m_perAddress[address] <= 0) {
        m_perAddress.remove(address);
    }
    if (session->isSignedIn()) {
        m_byAccount.remove(session->account().id, session);
    }
    session->deleteLater();
}

void ServiceServer::enforceOutputBacklogCap()
{
    while (m_outputBacklog > m_settings.maxTotalOutputBacklogBytes) {
        ClientSession* largest = nullptr;
        for (ClientSession* s : std::as_const(m_sessions)) {
            if (!largest || s->outputBacklog() > largest->outputBacklog()) {
                largest = s;
            }
        }
        if (!largest || largest->outputBacklog() == 0) {
            return;
        }
        largest->abort(QStringLiteral("holds the most output while all output is above its cap"));
    }
}

void ServiceServer::endOtherSessions(const ClientSession& keep)
{
    const auto sessions = m_byAccount.values(keep.account().id);
    for (ClientSession* s : sessions) {
        if (s != &keep) {
            m_byAccount.remove(keep.account().id, s);
            s->endWithConflict();
        }
    }
    tellOtherNodes({ ClusterNote::Kind::PasswordChanged, keep.account().id, QString(), QByteArray() });
}

void ServiceServer::setClusterBus(ClusterBus* bus)
{
    m_cluster = bus;
    if (bus) {
        connect(bus, &ClusterBus::received, this, &ServiceServer::onClusterNote);
    }
}

void ServiceServer::tellOtherNodes(const ClusterNote& note)
{
    if (m_cluster) {
        m_cluster->publish(note);
    }
}

void ServiceServer::onClusterNote(const ClusterNote& note)
{
    const auto sessions = m_byAccount.values(note.accountId);
    switch (note.kind) {
    case ClusterNote::Kind::SignedIn:
        // The account signed in on another node with this resource: ours is replaced.
        for (ClientSession* s : sessions) {
            if (s->resource() == note.name) {
                m_byAccount.remove(note.accountId, s);
                s->endWithConflict();
            }
        }
        break;
    case ClusterNote::Kind::PasswordChanged:
        for (ClientSession* s : sessions) {
            m_byAccount.remove(note.accountId, s);
            s->endWithConflict();
        }
        break;
    case ClusterNote::Kind::Push:
        for (ClientSession* s : sessions) {
            s->sendStanza(note.data);
        }
        break;
    case ClusterNote::Kind::SystemMessage:
        deliverSystemMessage(QString::fromUtf8(note.data), note.name);
        break;
    }
}

void ServiceServer::sessionSignedIn(ClientSession* session)
{
    const qint64 accountId = session->account().id;
    const auto others = m_byAccount.values(accountId);
    for (ClientSession* other : others) {
        if (other->resource() == session->resource()) {
            m_byAccount.remove(accountId, other);
            other->endWithConflict();
        }
    }
    m_byAccount.insert(accountId, session);
    tellOtherNodes({ ClusterNote::Kind::SignedIn, accountId, session->resource(), QByteArray() });
    if (!m_settings.serverList.isEmpty()) {
        session->sendStanza("<iq type=\"set\" id=\"serverlist" + QByteArray::number(session->serial())
            + "\" from=\"" + xmlEscape(m_settings.domain)
            + "\"><query xmlns=\"qelu:iq:serverlist\"><list><onlineserverlist>"
            + xmlEscape(m_settings.serverList) + "</onlineserverlist></list></query></iq>");
    }
}

void ServiceServer::pushToOthers(const ClientSession& from, const QByteArray& stanza)
{
    const auto sessions = m_byAccount.values(from.account().id);
    for (ClientSession* s : sessions) {
        if (s != &from) {
            s->sendStanza(stanza);
        }
    }
    tellOtherNodes({ ClusterNote::Kind::Push, from.account().id, QString(), stanza });
}

int ServiceServer::sendSystemMessage(const QString& text, const QString& user)
{
    tellOtherNodes({ ClusterNote::Kind::SystemMessage, 0, user, text.toUtf8() });
    return deliverSystemMessage(text, user);
}

int ServiceServer::deliverSystemMessage(const QString& text, const QString& user)
{
    // The client shows the body as it arrives (it does not unescape it), so only what XML
    // itself cannot carry is escaped.
    QByteArray body = text.toUtf8();
    body.replace('&', "&amp;").replace('<', "&lt;");
    const QByteArray stanza = "<message type=\"headline\" from=\"" + xmlEscape(m_settings.domain)
        + "\"><body>" + body + "</body></message>";
    int reached = 0;
    for (auto it = m_byAccount.cbegin(); it != m_byAccount.cend(); ++it) {
        if (user.isEmpty() || it.value()->isOwnName(user)) {
            it.value()->sendStanza(stanza);
            ++reached;
        }
    }
    qCInfo(lcServer) << "system message reached" << reached << "sessions";
    return reached;
}

std::optional<SessionPresence> ServiceServer::latestPresence(const QString& user) const
{
    const ClientSession* newest = nullptr;
    for (const ClientSession* s : m_byAccount) {
        if (s->isOwnName(user) && (!newest || s->signInOrder() > newest->signInOrder())) {
            newest = s;
        }
    }
    return newest ? newest->presence() : std::nullopt;
}

} // namespace qelu::service
