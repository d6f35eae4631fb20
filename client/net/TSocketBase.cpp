/*
 * Implements the UI-thread side of the connection. Connect builds a fresh SocketLink and encoder,
 * starts a TSocketThread for that link, and routes the thread's packet and state callbacks back
 * here. Each callback carries the link it came from, and isCurrent drops any callback whose link
 * was replaced by a later Connect or cleared by release, so an old thread cannot disturb the
 * current connection. Outgoing packets are framed by m_encoder on the calling thread and written
 * straight to the link's client. The failure handlers release the link first and then emit the
 * signals that make the windows either reset the login panel or try another server.
 */
#include "net/TSocketBase.h"

#include "common/IMConvert.h"
#include "net/ProxyHandshake.h"
#include "net/TLog.h"
#include "net/TSocketThread.h"

#include "wire/WireEncoder.h"

#include <QDeadlineTimer>

TSocketBase::TSocketBase(QObject* parent)
    : QObject(parent)
    , m_encoder(std::make_unique<qelu::WireEncoder>(qelu::WireDirection::ClientToService))
{
}

TSocketBase::~TSocketBase()
{
    // cancel wakes a reader blocked in callOnMain and aborts its socket, so the wait below can see
    // the thread end; the 5000 ms bound keeps destruction from hanging, and its result is ignored.
    if (m_link) {
        m_link->cancel();
        m_link.reset();
    }
    waitForReaders(5000);
}

void TSocketBase::Connect(const QString& host, int port)
{
    Connect(host, port, ConnectionSettings::current());
}

void TSocketBase::Connect(const QString& host, int port, const ConnectionSettings& settings)
{
    if (m_link) {
        // Callers disconnect first; a connection left behind is let go without a sound.
        m_link->cancel();
    }
    // Each connection gets its own link object; an old thread keeps its own shared_ptr copy, but
    // its key no longer matches m_link, so its callbacks are dropped.
    m_link = std::make_shared<SocketLink>();
    m_link->settings = settings;
    m_link->serviceHost = host;
    m_link->servicePort = port;
    // A new encoder puts the new connection back in plain framing, even if the previous one had
    // switched to compression.
    m_encoder = std::make_unique<qelu::WireEncoder>(qelu::WireDirection::ClientToService);

    auto* thread = new TSocketThread(m_link, this);
    thread->OnPacket = [this](const QByteArray& packet) {
        // Runs on the UI thread while the link is current (see callOnMain).
        m_received += packet;
        // DoReceive gets a pointer into m_received; clearing it afterwards means each call sees
        // exactly one packet.
        DoReceive(m_received.constData(), int(m_received.size()));
        m_received.clear();
    };
    // The raw pointer serves only as an identity for isCurrent.
    SocketLink* key = m_link.get();
    thread->OnState = [this, key](const QString& state) { onState(key, state); };
    // Drops entries whose threads have already deleted themselves, so the list does not grow
    // across reconnects.
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
    thread->start(QThread::HighPriority);
}

void TSocketBase::Disconnect()
{
    if (!m_link) {
        return;
    }
    // Read before release, which resets m_link; disconnected() is emitted only when the socket had
    // actually connected, so cancelling a pending connect stays silent.
    const bool wasConnected = m_link->client->isConnected();
    release();
    if (wasConnected) {
        TLog::log(QStringLiteral("DisConnected!"), 0);
        emit disconnected();
    }
}

void TSocketBase::release()
{
    if (m_link) {
        m_link->cancel();
        m_link.reset();
    }
    m_received.clear();
}

bool TSocketBase::isConnected() const
{
    return m_link && m_link->client->isConnected();
}

void TSocketBase::SendPackage(const char* data, int length)
{
    if (!isConnected()) {
        return;
    }
    try {
        TLog::log(QStringLiteral("发包长度：") + QString::number(length), 0);
        if (length > 0) {
            TLog::logBytes(data, length, 0);
        }
        std::string out;
        // For example, SendPackage(nullptr, 0) produces the encoder's keep-alive frame instead of
        // a packet.
        if (length <= 0) {
            m_encoder->encodeKeepAlive(out);
            if (m_encoder->isCompressed()) {
                TLog::log(QStringLiteral("a Pulse"), 0);
            }
        } else {
            m_encoder->encodePacket(std::string_view(data, static_cast<std::size_t>(length)), out);
            if (m_encoder->isCompressed()) {
                TLog::log(QStringLiteral("压缩长度：") + QString::number(out.size()), 0);
            }
        }
        // Nothing is written when the encoder produced no bytes.
        if (!out.empty()) {
            m_link->client->writeAll(out.data(), static_cast<qsizetype>(out.size()));
        }
    } catch (...) {
        // A packet that cannot be framed is lost; the connection goes on.
    }
}

void TSocketBase::startCompression()
{
    // Calling this twice is harmless: the encoder is switched only once.
    if (!m_encoder->isCompressed()) {
        m_encoder->startCompression();
    }
    if (m_link) {
        // The reader thread reads this flag after each packet is handled and switches its decoder
        // to compressed framing.
        m_link->compressOn = true;
    }
}

void TSocketBase::resetCompression()
{
    // Replacing the encoder, instead of switching it off, returns it to its initial plain state.
    m_encoder = std::make_unique<qelu::WireEncoder>(qelu::WireDirection::ClientToService);
    if (m_link) {
        m_link->compressOn = false;
    }
}

bool TSocketBase::isCompressed() const
{
    return m_encoder->isCompressed();
}

bool TSocketBase::waitForReaders(int timeoutMs)
{
    // One deadline covers all threads, so timeoutMs bounds the total wait, not the wait per
    // thread; the first thread still running makes this return false without deleting anything.
    QDeadlineTimer deadline(timeoutMs);
    for (const QPointer<TSocketThread>& thread : std::as_const(m_threads)) {
        if (thread && !thread->wait(deadline)) {
            return false;
        }
    }
    // Threads delete themselves through the event loop; one that has finished but not yet
    // been deleted is deleted here, so nothing outlives its owner.
    for (const QPointer<TSocketThread>& thread : std::as_const(m_threads)) {
        if (thread && thread->isFinished()) {
            delete thread.data();
        }
    }
    m_threads.removeAll(nullptr);
    return true;
}

void TSocketBase::onTcpConnected(SocketLink* link)
{
    if (!isCurrent(link)) {
        return;
    }
    // For an HTTP proxy, the TCP connection reaches only the proxy: the CONNECT request is sent
    // here, and "Connected" waits until the reader thread sees the proxy's success reply.
    if (link->connectPending) {
        const ConnectionSettings& s = link->settings;
        const QByteArray request = HttpConnect::request(
            link->serviceHost, link->servicePort, s.proxyNeedsAuth, s.proxyUserName, s.proxyPassword);
        TLog::logBytes(request, 2);
        link->client->writeAll(request);
        return;
    }
    onState(link, QStringLiteral("Connected"));
}

void TSocketBase::onState(SocketLink* link, const QString& state)
{
    if (isCurrent(link) && m_stateHandler) {
        m_stateHandler(state);
    }
}

void TSocketBase::onProxyTimer(SocketLink* link, bool armed)
{
    if (isCurrent(link)) {
        emit proxyTimerArmed(armed);
    }
}

void TSocketBase::onConnectFailed(SocketLink* link)
{
    if (!isCurrent(link)) {
        return;
    }
    // Read before release, since release drops the link and its settings.
    const bool viaProxy = link->settings.usesProxy();
    release();
    if (viaProxy) {
        ConnectionSettings& settings = ConnectionSettings::current();
        // The message is shown only while proxyFailureReported is false; this call then sets it.
        if (!settings.proxyFailureReported) {
            emit proxyFailed(false);
            settings.proxyFailureReported = true;
        }
        emit proxyTimerArmed(false);
        emit loginControlsReset();
        return;
    }
    // Asks for the next server before the state handler sees "Timeout".
    emit nextServerWanted();
    if (m_stateHandler) {
        m_stateHandler(QStringLiteral("Timeout"));
    }
}

void TSocketBase::onProxyRefused(SocketLink* link)
{
    if (!isCurrent(link)) {
        return;
    }
    release();
    emit proxyFailed(true);
    ConnectionSettings::current().proxyFailureReported = true;
    emit proxyTimerArmed(false);
    emit loginControlsReset();
}

void TSocketBase::onLost(SocketLink* link)
{
    if (!isCurrent(link)) {
        return;
    }
    release();
    emit disconnected();
}
