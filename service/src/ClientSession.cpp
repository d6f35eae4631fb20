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

// The most read from the socket at once; also what Qt keeps for us while we do not read.
constexpr qint64 kReadChunk = 64 * 1024;

// Ids of the client's requests are short counters.
constexpr int kMaxIdLength = 128;

// The id of a request we could not read as XML, when its start tag still shows it; empty
// otherwise.
QString readableId(const QByteArray& text)
{
    const qsizetype tagEnd = text.indexOf('>');
    const QByteArray tag = text.left(tagEnd < 0 ? 0 : tagEnd);
    for (const char quote : { '"', '\'' }) {
        const QByteArray key = QByteArray(" id=") + quote;
        const qsizetype at = tag.indexOf(key);
        if (at < 0) {
            continue;
        }
        const qsizetype from = at + key.size();
        const qsizetype to = tag.indexOf(quote, from);
        if (to < 0 || to - from > kMaxIdLength || tag.mid(from, to - from).contains('&')
            || tag.mid(from, to - from).contains('<')) {
            return {};
        }
        return QString::fromUtf8(tag.mid(from, to - from));
    }
    return {};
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
    , m_peer(socket->peerAddress())
    , m_server(server)
    , m_serial(nextSerial())
    , m_decoder(qelu::WireDirection::ClientToService, limitsFrom(server.settings()))
    , m_encoder(qelu::WireDirection::ServiceToClient)
    , m_splitter(static_cast<std::size_t>(std::max<qint64>(
                     std::min(server.settings().maxStanzaBytesBeforeSignIn, server.settings().maxStanzaBytes),
                     1024)),
          std::max(8, server.settings().maxAttributesPerElement))
{
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Past this, Qt stops reading and TCP holds the client back.
    socket->setReadBufferSize(kReadChunk);
    connect(socket, &QTcpSocket::readyRead, this, &ClientSession::pump);
    connect(socket, &QTcpSocket::bytesWritten, this, &ClientSession::onBytesWritten);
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
    connect(&m_signInTimer, &QTimer::timeout, this, &ClientSession::onSignInTimeout);
    m_signInTimer.start();
}

ClientSession::~ClientSession()
{
    m_server.noteOutputBacklog(-m_countedBacklog);
}

void ClientSession::onSignInTimeout()
{
    // Counted from the connection, never restarted: refused attempts do not buy time. A
    // check still running gets its answer out first.
    if (m_paused > 0) {
        m_signInExpired = true;
        return;
    }
    close(QStringLiteral("no sign-in in time"));
}

void ClientSession::signIn(const Account& account, const QString& resource)
{
    m_account = account;
    m_resource = resource;
    m_signInOrder = nextSignInOrder();
    m_signInTimer.stop();
    m_signInExpired = false;
    m_splitter.setMaxStanzaLength(
        static_cast<std::size_t>(std::max<qint64>(m_server.settings().maxStanzaBytes, 1024)));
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
    // While we work for the client, its idle clock stops: a busy service must not drop a
    // client for its own slowness.
    m_idleTimer.stop();
    QPointer<ClientSession> self(this);
    return [self] {
        if (!self) {
            return;
        }
        --self->m_paused;
        if (self->m_paused > 0) {
            return;
        }
        if (self->m_signInExpired && !self->isSignedIn()) {
            self->close(QStringLiteral("no sign-in in time"));
            return;
        }
        if (!self->m_closing) {
            self->m_idleTimer.start();
        }
        // Resume from the event loop, not from inside the caller's stack.
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self) {
                    self->pump();
                }
            },
            Qt::QueuedConnection);
    };
}

bool ClientSession::outputBlocked() const
{
    return m_socket && m_socket->bytesToWrite() > m_server.settings().outputPauseBytes;
}

bool ClientSession::readingAllowed() const
{
    return m_socket && !m_closing && m_paused == 0 && !outputBlocked();
}

void ClientSession::pump()
{
    if (!m_socket || m_inProcess) {
        return;
    }
    if (m_closing) {
        m_socket->readAll(); // what comes after the end is not read
        return;
    }
    for (;;) {
        processInput();
        if (!readingAllowed() || m_socket->bytesAvailable() <= 0) {
            m_waitingForOutput = m_waitingForOutput || outputBlocked();
            return;
        }
        const QByteArray data = m_socket->read(kReadChunk);
        m_decoder.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    }
}

void ClientSession::onBytesWritten(qint64 bytes)
{
    const qint64 settled = std::min(bytes, m_countedBacklog);
    m_countedBacklog -= settled;
    m_server.noteOutputBacklog(-settled);
    // A client that caught up with our answers is read again.
    if (m_waitingForOutput && m_socket
        && m_socket->bytesToWrite() <= m_server.settings().outputPauseBytes / 2) {
        m_waitingForOutput = false;
        pump();
    }
}

void ClientSession::processInput()
{
    if (m_inProcess) {
        return;
    }
    m_inProcess = true;
    while (!m_closing && m_paused == 0 && !outputBlocked()) {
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
            // The splitter holds each stanza to the limit; before compression a packet is
            // whatever one read brought, stanzas or pieces of them.
            m_splitter.feed(m_decoder.packet());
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
    m_waitingForOutput = m_waitingForOutput || outputBlocked();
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
            sendError(readableId(text), 400);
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
    if (id.size() > kMaxIdLength) {
        // Every answer carries the id back: a huge one would make each answer huge.
        close(QStringLiteral("request id longer than %1 characters").arg(kMaxIdLength));
        return;
    }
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
    m_countedBacklog += static_cast<qint64>(out.size());
    m_server.noteOutputBacklog(static_cast<qint64>(out.size()));
    if (m_socket->bytesToWrite() > m_server.settings().maxOutputBacklogBytes) {
        abort(QStringLiteral("does not read what we send"));
        return;
    }
    m_server.enforceOutputBacklogCap();
}

void ClientSession::abort(const QString& reason)
{
    if (!m_socket) {
        return;
    }
    qCInfo(lcSession) << "session" << m_serial << "dropped:" << reason;
    m_closing = true;
    m_idleTimer.stop();
    m_signInTimer.stop();
    m_server.noteOutputBacklog(-m_countedBacklog);
    m_countedBacklog = 0;
    m_socket->abort();
    if (!m_finishedSent) {
        m_finishedSent = true;
        emit finished(this);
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
