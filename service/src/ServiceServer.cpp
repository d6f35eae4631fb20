#include "ServiceServer.h"

#include "ClientSession.h"
#include "XmlElement.h"

#include <QLoggingCategory>
#include <QTcpSocket>

namespace qelu::service {

Q_LOGGING_CATEGORY(lcServer, "qelu.service")

ServiceServer::ServiceServer(ServiceSettings settings, Storage& storage, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_storage(storage)
    , m_hasher(m_settings.passwordOpsLimit, m_settings.passwordMemLimitKiB)
    , m_auth(*this)
    , m_contacts(*this)
    , m_feeds(*this)
    , m_cards(*this)
    , m_favorites(*this)
{
    m_tcp.setMaxPendingConnections(4096);
    // Hundreds of clients reconnecting at once (after a restart) must not meet a full backlog.
    m_tcp.setListenBacklogSize(1024);
    connect(&m_tcp, &QTcpServer::newConnection, this, &ServiceServer::onNewConnection);
}

ServiceServer::~ServiceServer()
{
    m_tcp.close();
    // Sessions are our children; they go with us.
}

bool ServiceServer::listen(const QHostAddress& address, quint16 port)
{
    return m_tcp.listen(address, port);
}

void ServiceServer::onNewConnection()
{
    while (QTcpSocket* socket = m_tcp.nextPendingConnection()) {
        auto* session = new ClientSession(socket, *this);
        session->setParent(this);
        ++m_sessionCount;
        connect(session, &ClientSession::finished, this, &ServiceServer::onSessionFinished);
        if (socket->bytesAvailable() > 0) {
            QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
        }
    }
}

void ServiceServer::onSessionFinished(ClientSession* session)
{
    --m_sessionCount;
    if (session->isSignedIn()) {
        m_byAccount.remove(session->account().id, session);
    }
    session->deleteLater();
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
}

int ServiceServer::sendSystemMessage(const QString& text, const QString& user)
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
