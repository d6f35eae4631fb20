/*
 * Runs one connection's reader thread. Execute opens the TCP connection (directly, or to a proxy
 * followed by a SOCKS5 handshake or an HTTP CONNECT exchange), and receiveLoop then reads, decodes
 * packets with WireDecoder and hands each one to the UI thread. Every hand-over goes through
 * callOnMain, which queues a call on the application object and blocks until the call has run or
 * the link is cancelled; a false result means the owner has let go of the link, and the thread
 * ends. SocketLink is shared by the owner and the thread: its mutex and condition variable guard
 * the cancelled flag and the completion of queued calls, while connectPending and compressOn carry
 * state between the two sides. The thread deletes itself when it finishes.
 */
#include "net/TSocketThread.h"

#include "common/IMConvert.h"
#include "net/ProxyHandshake.h"
#include "net/TLog.h"
#include "net/TSocketBase.h"

#include "wire/WireDecoder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

// Bytes asked for per read; the decoder keeps whatever does not make a packet yet.
constexpr qsizetype kReadSize = 64 * 1024;

} // namespace

void SocketLink::cancel()
{
    {
        // The flag is set under the mutex that callOnMain waits on, so the notify below cannot be
        // missed.
        std::lock_guard guard(mutex);
        cancelled = true;
    }
    changed.notify_all();
    // Aborting the client lets the thread's blocking open or read return, seen as isAborted or the
    // Aborted read result.
    client->abort();
}

bool SocketLink::isCancelled()
{
    std::lock_guard guard(mutex);
    return cancelled;
}

TSocketThread::TSocketThread(std::shared_ptr<SocketLink> link, TSocketBase* owner)
    : m_link(std::move(link))
    , m_owner(owner)
{
    // Self-deletion makes the owner's QPointer null, which is how TSocketBase notices a finished
    // thread.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

bool TSocketThread::callOnMain(std::function<void()> fn)
{
    struct Call {
        bool done = false;
    };
    // Shared ownership of call and link keeps the queued lambda valid even if this thread stops
    // waiting first, because the link was cancelled.
    auto call = std::make_shared<Call>();
    std::shared_ptr<SocketLink> link = m_link;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [link, call, fn = std::move(fn)] {
            // A call queued before a cancel but run after it is skipped, so the owner never sees
            // callbacks from a released link.
            if (!link->isCancelled()) {
                fn();
            }
            {
                // done is set under the same mutex the waiter holds, so the wake-up cannot be lost
                // between its check and its wait.
                std::lock_guard guard(link->mutex);
                call->done = true;
            }
            link->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(link->mutex);
    link->changed.wait(lock, [&] { return call->done || link->cancelled; });
    // Returns false whenever the link is cancelled by now, even if fn ran. For example,
    // onConnectFailed calls release inside fn, which cancels the link, so the thread stops.
    return !link->cancelled;
}

void TSocketThread::Execute()
{
    SocketLink& link = *m_link;
    const ConnectionSettings& settings = link.settings;
    if (settings.usesHttpProxy()) {
        // Set before connecting, so onTcpConnected sends the CONNECT request instead of reporting
        // "Connected".
        link.connectPending = true;
    }
    // The address the connection is made for: the proxy for an HTTP tunnel, the service
    // otherwise (a SOCKS5 proxy is a detail of how that address is reached).
    const bool viaHttpProxy = settings.usesHttpProxy();
    const QString tcpHost = viaHttpProxy ? settings.proxyHost : link.serviceHost;
    const int tcpPort = viaHttpProxy ? settings.proxyPort : link.servicePort;
    TLog::log(QStringLiteral("Connect Server ") + tcpHost + QLatin1Char(':') + QString::number(tcpPort), 1);

    TSocketBase* owner = m_owner;
    SocketLink* key = m_link.get();
    // The proxy timer is armed before the connect attempt and disarmed after it, whether or not
    // the attempt succeeded.
    if (settings.usesProxy() && !callOnMain([owner, key] { owner->onProxyTimer(key, true); })) {
        return;
    }
    QString errorText;
    const bool connected = connectToPeer(errorText);
    if (connected && !callOnMain([owner, key] { owner->onTcpConnected(key); })) {
        return;
    }
    if (settings.usesProxy() && !callOnMain([owner, key] { owner->onProxyTimer(key, false); })) {
        return;
    }
    if (!connected) {
        // An aborted client means the owner cancelled the link, so no failure is reported.
        if (link.client->isAborted()) {
            return;
        }
        TLog::log(QStringLiteral("Connect Failed! ") + errorText, 0);
        callOnMain([owner, key] { owner->onConnectFailed(key); });
        link.client->abort();
        return;
    }

    // After a SOCKS5 handshake, m_pending holds the service's first bytes, which were read
    // together with the connect reply; they reach the decoder before any new read.
    QByteArray leftover = std::move(m_pending);
    if (link.connectPending) {
        switch (awaitConnectReply(leftover)) {
        case Handshake::Established:
            link.connectPending = false;
            if (!callOnMain([owner, key] { owner->onState(key, QStringLiteral("Connected")); })) {
                return;
            }
            break;
        case Handshake::Refused:
            callOnMain([owner, key] { owner->onProxyRefused(key); });
            link.client->abort();
            return;
        // An aborted client means the owner already gave up, so nothing is reported for it.
        case Handshake::Failed:
            if (!link.client->isAborted()) {
                callOnMain([owner, key] { owner->onConnectFailed(key); });
                link.client->abort();
            }
            return;
        }
    }
    receiveLoop(std::move(leftover));
}

bool TSocketThread::connectToPeer(QString& errorText)
{
    SocketLink& link = *m_link;
    const ConnectionSettings& settings = link.settings;
    if (!settings.usesProxy()) {
        return link.client->open(link.serviceHost, link.servicePort, errorText);
    }
    if (!link.client->open(settings.proxyHost, settings.proxyPort, errorText)) {
        return false;
    }
    // For an HTTP proxy, success here means only that the proxy's TCP port is open; the CONNECT
    // exchange comes later, in Execute.
    if (settings.usesSocks5()) {
        link.client->setNoDelay(true);
        return socks5Handshake(errorText);
    }
    return true;
}

bool TSocketThread::readHandshakeReply(
    QByteArray& reply, const std::function<bool(const QByteArray&)>& complete)
{
    QDeadlineTimer deadline(m_link->settings.proxyHandshakeTimeoutMs);
    // complete is checked before any read, so a reply already in the buffer, for example a SOCKS5
    // auth reply that arrived with the method reply, is used without waiting.
    while (!complete(reply)) {
        const int remaining = int(deadline.remainingTime());
        if (remaining <= 0) {
            TLog::log(QStringLiteral("Proxy handshake timed out"), 2);
            return false;
        }
        // Reads what is there; callers keep whatever follows the reply they wait for.
        const TcpClient::Read result = m_link->client->readSome(reply, 512, remaining);
        // A read timeout only loops back to re-check the overall deadline; a closed, aborted or
        // failed read ends the handshake.
        if (result == TcpClient::Read::TimedOut) {
            continue;
        }
        if (result != TcpClient::Read::Data) {
            return false;
        }
    }
    return true;
}

bool TSocketThread::socks5Handshake(QString& errorText)
{
    SocketLink& link = *m_link;
    const ConnectionSettings& settings = link.settings;
    TcpClient& client = *link.client;
    const bool withAuth = settings.proxyNeedsAuth;
    auto fail = [&](const QString& why) {
        errorText = QStringLiteral("SOCKS5: ") + why;
        return false;
    };

    // Bytes read but not yet used: a reply may arrive together with the next one, and
    // whatever follows the last reply already belongs to the service.
    QByteArray& buffer = m_pending;
    buffer.clear();
    if (!client.writeAll(Socks5::greeting(withAuth))) {
        return fail(QStringLiteral("write failed"));
    }
    unsigned char method = 0;
    Socks5::Step step = Socks5::Step::Incomplete;
    if (!readHandshakeReply(buffer, [&](const QByteArray& r) {
            return (step = Socks5::readMethodReply(r, method)) != Socks5::Step::Incomplete;
        })) {
        return fail(QStringLiteral("no method reply"));
    }
    if (step != Socks5::Step::Ok || method != (withAuth ? Socks5::kUserPassword : Socks5::kNoAuth)) {
        return fail(QStringLiteral("no acceptable method"));
    }
    // The method reply is two bytes (version and method, as in SOCKS5); anything after it stays
    // for the next reply.
    buffer.remove(0, 2);
    if (withAuth) {
        const QByteArray request
            = Socks5::authRequest(settings.proxyUserName.toUtf8(), settings.proxyPassword.toUtf8());
        if (request.isEmpty() || !client.writeAll(request)) {
            return fail(QStringLiteral("cannot send credentials"));
        }
        if (!readHandshakeReply(buffer, [&](const QByteArray& r) {
                return (step = Socks5::readAuthReply(r)) != Socks5::Step::Incomplete;
            })) {
            return fail(QStringLiteral("no authentication reply"));
        }
        if (step != Socks5::Step::Ok) {
            return fail(QStringLiteral("authentication refused"));
        }
        // The username/password reply is also two bytes (version and status).
        buffer.remove(0, 2);
    }
    const QByteArray request
        = Socks5::connectRequest(link.serviceHost, static_cast<std::uint16_t>(link.servicePort));
    if (request.isEmpty() || !client.writeAll(request)) {
        return fail(QStringLiteral("cannot send the connect request"));
    }
    qsizetype length = 0;
    unsigned char code = 0;
    if (!readHandshakeReply(buffer, [&](const QByteArray& r) {
            return (step = Socks5::readConnectReply(r, length, code)) != Socks5::Step::Incomplete;
        })) {
        return fail(QStringLiteral("no connect reply"));
    }
    if (step != Socks5::Step::Ok) {
        return fail(QStringLiteral("connect refused, reply code ") + QString::number(code));
    }
    // The connect reply's length varies with the address type it carries; readConnectReply reports
    // it, and the bytes after it are left in m_pending for the service.
    buffer.remove(0, length);
    return true;
}

TSocketThread::Handshake TSocketThread::awaitConnectReply(QByteArray& leftover)
{
    QByteArray reply;
    qsizetype headLength = 0;
    HttpConnect::Reply result = HttpConnect::Reply::Incomplete;
    if (!readHandshakeReply(reply, [&](const QByteArray& r) {
            return (result = HttpConnect::readReply(r, headLength)) != HttpConnect::Reply::Incomplete;
        })) {
        return Handshake::Failed;
    }
    if (result != HttpConnect::Reply::Established) {
        // Only the status line is logged, cut to 200 characters.
        TLog::log(QStringLiteral("Proxy refused: ")
                + QString::fromLatin1(reply.left(reply.indexOf('\r')).left(200)),
            2);
        return Handshake::Refused;
    }
    // Bytes after the reply head already belong to the service and become the decoder's first
    // input.
    leftover = reply.mid(headLength);
    return Handshake::Established;
}

void TSocketThread::receiveLoop(QByteArray leftover)
{
    SocketLink& link = *m_link;
    TSocketBase* owner = m_owner;
    SocketLink* key = m_link.get();
    qelu::WireLimits limits;
    // A limit taken from the settings, which the decoder applies to each incoming packet.
    limits.maxPacketLength = link.settings.maxPacketLength;
    qelu::WireDecoder decoder(qelu::WireDirection::ServiceToClient, limits);
    QByteArray input = std::move(leftover);

    auto lose = [&](const QString& why) {
        TLog::log(why, 2);
        link.client->abort();
        callOnMain([owner, key] { owner->onLost(key); });
    };

    for (;;) {
        if (!input.isEmpty()) {
            // The decoder keeps any partial packet, so input can be cleared and reused for the
            // next read.
            decoder.feed(std::string_view(input.constData(), static_cast<std::size_t>(input.size())));
            input.clear();
        }
        for (;;) {
            const qelu::WireDecoder::Result result = decoder.next();
            if (result == qelu::WireDecoder::Result::NeedMoreData) {
                break;
            }
            if (result == qelu::WireDecoder::Result::Error) {
                lose(QStringLiteral("Bad data from the service (")
                    + QLatin1String(qelu::wireErrorName(decoder.error())) + QStringLiteral("): ")
                    + QString::fromStdString(decoder.errorMessage()));
                return;
            }
            if (result == qelu::WireDecoder::Result::KeepAlive) {
                continue;
            }
            const std::string_view view = decoder.packet();
            const QByteArray packet(view.data(), static_cast<qsizetype>(view.size()));
            TLog::log((decoder.isCompressed() ? QStringLiteral("包总长度：") : QStringLiteral("收包长度："))
                    + QString::number(packet.size()),
                0);
            TLog::logBytes(IMConvert::toGbk(QStringLiteral("收包内容")) + packet, 0);
            // Packets containing "<private>" are dropped here and never reach the UI thread.
            if (packet.contains("<private>")) {
                continue;
            }
            // OnPacket runs on the UI thread while this thread waits, so the engine handles
            // packets strictly in order.
            if (!callOnMain([this, packet] {
                    if (OnPacket) {
                        OnPacket(packet);
                    }
                })) {
                return;
            }
            // The packet may have been the service's "compressed": what follows it, even in
            // bytes already read, is in the compressed framing.
            if (link.compressOn && !decoder.isCompressed()) {
                decoder.startCompression();
            }
        }

        // Blocks until bytes arrive or the connection ends; any packets the bytes complete are
        // decoded on the next pass.
        const TcpClient::Read read = link.client->readSome(input, kReadSize);
        switch (read) {
        case TcpClient::Read::Data:
            break;
        case TcpClient::Read::Aborted:
            return;
        case TcpClient::Read::Closed:
            // A partial packet left at close is only logged; both cases end as a lost connection.
            if (decoder.finish() == qelu::WireError::Incomplete) {
                TLog::log(QStringLiteral("The service closed the connection inside a packet"), 2);
            }
            TLog::log(QStringLiteral("DisConnected!"), 0);
            link.client->abort();
            callOnMain([owner, key] { owner->onLost(key); });
            return;
        // A read timeout counts as a lost connection here, unlike in readHandshakeReply, where it
        // only re-checks the deadline.
        case TcpClient::Read::TimedOut:
        case TcpClient::Read::Failed:
            lose(QStringLiteral("Read failed; the connection is lost"));
            return;
        }
    }
}
