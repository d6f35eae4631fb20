#include "ClientSession.h"

#include "AccountRules.h"
#include "ServiceServer.h"
#include "XmlElement.h"

#include <QLoggingCategory>

namespace qelu::service {

Q_LOGGING_CATEGORY(lcSession, "qelu.service.session")

namespace {

qelu::WireLimits limitsFrom(const ServiceSettings& s)
{
    qelu::WireLimits limits;
    limits.maxPacketLength
        = static_cast<std::uint32_t>(std::clamp<qint64>(s.maxPacketBytes, 1024, 0x7fffffff));
    return limits;
}

quint64 nextSerial()
{
    static quint64 serial = 0;
    return ++serial;
}

quint64 nextSignInOrder()
{
    static quint64 order = 0;
    return ++order;
}

} // namespace

ClientSession::ClientSession(QTcpSocket* socket, ServiceServer& server)
    : m_socket(socket)
    , m_server(server)
    , m_serial(nextSerial())
    , m_decoder(qelu::WireDirection::ClientToService, limitsFrom(server.settings()))
    , m_encoder(qelu::WireDirection::ServiceToClient)
    , m_splitter(static_cast<std::size_t>(std::max<qint64>(server.settings().maxStanzaBytes, 1024)))
{
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &ClientSession::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_finishedSent) {
            m_finishedSent = true;
            emit finished(this);
        }
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState && !m_finishedSent) {
            m_finishedSent = true;
            emit finished(this);
        }
    });
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(std::max(1, server.settings().idleTimeoutSeconds) * 1000);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { close(QStringLiteral("idle time-out")); });
    m_idleTimer.start();
    m_signInTimer.setSingleShot(true);
    m_signInTimer.setInterval(std::max(1, server.settings().signInTimeoutSeconds) * 1000);
    connect(&m_signInTimer, &QTimer::timeout, this, [this] { close(QStringLiteral("no sign-in in time")); });
    m_signInTimer.start();
}

ClientSession::~ClientSession() = default;

void ClientSession::signIn(const Account& account, const QString& resource)
{
    m_account = account;
    m_resource = resource;
    m_signInOrder = nextSignInOrder();
    m_signInTimer.stop();
}

bool ClientSession::isOwnName(const QString& name) const
{
    if (!isSignedIn()) {
        return false;
    }
    const QString n = AccountRules::normalizeName(name);
    return n == m_account.name || (!m_account.mobile.isEmpty() && n == m_account.mobile);
}

std::function<void()> ClientSession::pause()
{
    ++m_paused;
    // While we work for the client, its clocks stop: a busy service must not drop a client
    // for its own slowness.
    m_idleTimer.stop();
    m_signInTimer.stop();
    QPointer<ClientSession> self(this);
    return [self] {
        if (!self) {
            return;
        }
        --self->m_paused;
        if (self->m_paused == 0 && !self->m_closing) {
            self->m_idleTimer.start();
            if (!self->isSignedIn()) {
                self->m_signInTimer.start();
            }
        }
        if (self->m_paused == 0) {
            // Resume from the event loop, not from inside the caller's stack.
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self) {
                        self->processInput();
                    }
                },
                Qt::QueuedConnection);
        }
    };
}

void ClientSession::onReadyRead()
{
    if (!m_socket) {
        return;
    }
    const QByteArray data = m_socket->readAll();
    if (m_closing) {
        return;
    }
    m_decoder.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    processInput();
}

void ClientSession::processInput()
{
    if (m_inProcess) {
        return;
    }
    m_inProcess = true;
    while (!m_closing && m_paused == 0) {
        StanzaSplitter::Piece piece = m_splitter.next();
        if (piece.kind == StanzaSplitter::Kind::Error) {
            close(QStringLiteral("bad XML: ") + QString::fromStdString(m_splitter.errorMessage()));
            break;
        }
        if (piece.kind != StanzaSplitter::Kind::NeedMoreData) {
            if (!handlePiece(piece)) {
                break;
            }
            continue;
        }
        const auto result = m_decoder.next();
        if (result == qelu::WireDecoder::Result::Packet) {
            const std::string_view packet = m_decoder.packet();
            if (m_splitter.buffered() + packet.size()
                > static_cast<std::size_t>(m_server.settings().maxStanzaBytes)) {
                close(QStringLiteral("stanza larger than the limit"));
                break;
            }
            m_splitter.feed(packet);
            continue;
        }
        if (result == qelu::WireDecoder::Result::KeepAlive) {
            touch();
            continue;
        }
        if (result == qelu::WireDecoder::Result::Error) {
            close(QStringLiteral("framing: ") + QString::fromStdString(m_decoder.errorMessage()));
        }
        break;
    }
    m_inProcess = false;
}

bool ClientSession::handlePiece(StanzaSplitter::Piece& piece)
{
    switch (piece.kind) {
    case StanzaSplitter::Kind::StreamOpen:
        touch();
        sendStreamHeader();
        return true;
    case StanzaSplitter::Kind::StreamClose:
        sendStanza("</stream:stream>");
        close(QStringLiteral("stream ended by the client"));
        return false;
    case StanzaSplitter::Kind::Stanza:
        touch();
        handleStanza(QByteArray::fromStdString(piece.text));
        return !m_closing;
    default:
        return true;
    }
}

void ClientSession::sendStreamHeader()
{
    const QByteArray domain = xmlEscape(m_server.settings().domain);
    sendStanza("<stream:stream from=\"" + domain + "\" id=\"s" + QByteArray::number(m_serial)
        + "\" xmlns=\"jabber:client\" xmlns:stream=\"http://etherx.jabber.org/streams\">");
}

void ClientSession::handleStanza(QByteArray text)
{
    // The client closes the url parameter of every add-channel item twice; read it as the
    // client means it.
    text.replace("</parameter></parameter></item>", "</parameter></item>");
    QString error;
    const auto element = XmlElement::parse(text, &error);
    if (!element) {
        // A stanza we cannot read: answer an iq with an error when we can tell its id,
        // otherwise drop it. The stream goes on; the splitter already found its end.
        qCInfo(lcSession) << "session" << m_serial << "unreadable stanza:" << error;
        if (text.startsWith("<iq")) {
            sendError(QString(), 400);
        }
        return;
    }
    if (element->name == QLatin1String("compress")) {
        if (m_encoder.isCompressed()) {
            close(QStringLiteral("second compression request"));
            return;
        }
        startCompression();
        return;
    }
    if (element->name == QLatin1String("iq")) {
        handleIq(*element);
        return;
    }
    if (element->name == QLatin1String("presence")) {
        handlePresence(*element);
        return;
    }
    // Chat messages are accepted and not stored: the desktop client has no one to talk to
    // but the service.
}

void ClientSession::handlePresence(const XmlElement& presence)
{
    // Before sign-in there is no one whose presence this could be.
    if (!isSignedIn()) {
        return;
    }
    if (auto p = SessionPresence::fromStanza(presence)) {
        m_presence = std::move(p);
    }
}

void ClientSession::startCompression()
{
    sendStanza("<compressed xmlns=\"http://jabber.org/protocol/compress\"/>");
    m_encoder.startCompression();
    // The client switches right after our answer; whatever it sent behind the request is
    // already compressed.
    const std::string rest = m_splitter.takeRest();
    m_decoder.startCompression();
    m_decoder.feed(rest);
}

void ClientSession::handleIq(const XmlElement& iq)
{
    const QString type = iq.attribute(QStringLiteral("type"));
    const QString id = iq.attribute(QStringLiteral("id"));
    if (type != QLatin1String("get") && type != QLatin1String("set")) {
        return; // results and errors from the client (remote-control replies) need no answer
    }
    const XmlElement* query = iq.child(QStringLiteral("query"));
    if (!query) {
        sendError(id, 400);
        return;
    }
    const QString xmlns = query->attribute(QStringLiteral("xmlns"));
    if (xmlns == QLatin1String("jabber:iq:auth")) {
        m_server.auth().handleAuth(*this, iq, *query);
        return;
    }
    if (xmlns == QLatin1String("jabber:iq:register")) {
        m_server.auth().handleRegister(*this, iq, *query);
        return;
    }
    if (!isSignedIn()) {
        sendError(id, 401);
        return;
    }
    if (xmlns == QLatin1String("qelu:contact")) {
        m_server.contacts().handle(*this, iq, *query);
    } else if (xmlns == QLatin1String("jabber:iq:qelu:rss")) {
        m_server.feeds().handle(*this, iq, *query);
    } else if (xmlns == QLatin1String("vcard-temp")) {
        m_server.cards().handle(*this, iq, *query);
    } else if (xmlns == QLatin1String("qelu:favor")) {
        m_server.favorites().handle(*this, iq, *query);
    } else if (xmlns == QLatin1String("jabber:iq:roster") || xmlns == QLatin1String("qelu:roster")) {
        // No instant-messaging buddies here: an empty roster.
        sendResult(id, m_server.settings().domain.toUtf8(), xmlns.toUtf8(), QByteArray());
    } else {
        sendError(id, 501);
    }
}

void ClientSession::sendStanza(const QByteArray& stanza)
{
    if (!m_socket || m_closing) {
        return;
    }
    std::string out;
    m_encoder.encodePacket(
        std::string_view(stanza.constData(), static_cast<std::size_t>(stanza.size())), out);
    m_socket->write(out.data(), static_cast<qint64>(out.size()));
    if (m_socket->bytesToWrite() > m_server.settings().maxOutputBacklogBytes) {
        qCInfo(lcSession) << "session" << m_serial << "does not read what we send; dropped";
        m_closing = true;
        m_socket->abort();
    }
}

void ClientSession::sendResult(
    const QString& id, const QByteArray& from, const QByteArray& queryXmlns, const QByteArray& content)
{
    QByteArray stanza = "<iq type=\"result\" id=\"" + xmlEscape(id) + "\"";
    if (!from.isEmpty()) {
        stanza += " from=\"" + xmlEscape(from) + "\"";
    }
    stanza += "><query xmlns=\"" + queryXmlns + "\">" + content + "</query></iq>";
    sendStanza(stanza);
}

void ClientSession::sendError(const QString& id, int code)
{
    sendStanza("<iq type=\"error\" id=\"" + xmlEscape(id) + "\"><error code=\"" + QByteArray::number(code)
        + "\"/></iq>");
}

void ClientSession::endWithConflict()
{
    const QByteArray domain = xmlEscape(m_server.settings().domain);
    // The client's reader raises the conflict only when a stream header comes with it, and
    // raises nothing else when the conflict element ends the packet.
    sendStanza("<stream:stream from=\"" + domain
        + "\" xmlns=\"jabber:client\" xmlns:stream=\"http://etherx.jabber.org/streams\">"
          "<stream:error><conflict xmlns=\"urn:ietf:params:xml:ns:xmpp-streams\"/>");
    sendStanza("</stream:error></stream:stream>");
    close(QStringLiteral("signed in elsewhere"));
}

void ClientSession::close(const QString& reason)
{
    if (m_closing || !m_socket) {
        return;
    }
    qCInfo(lcSession) << "session" << m_serial << "closing:" << reason;
    m_closing = true;
    m_idleTimer.stop();
    m_signInTimer.stop();
    m_socket->disconnectFromHost();
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState) {
        // A peer that does not take what is left gets cut off.
        QTimer::singleShot(10000, this, [this] {
            if (m_socket) {
                m_socket->abort();
            }
        });
    }
}

void ClientSession::touch()
{
    if (!m_closing) {
        m_idleTimer.start();
    }
}

} // namespace qelu::service
