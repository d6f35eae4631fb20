#pragma once
// The client's one connection to the service: connects directly, through an HTTP proxy
// (CONNECT tunnel) or through a SOCKS5 proxy, reads packets on its reader thread
// (TSocketThread) and writes them from the UI thread, in the framing of wire/WireFormat.h.
// It knows nothing of XML: TQeluInterface derives from it, hands received packets to the
// engine in DoReceive and sends what the engine produces through SendPackage.
//
// Everything observable happens on the UI thread: DoReceive, the state handler and the
// signals below. The reader thread hands each packet and each event over and waits until
// it has been handled, so the engine sees packets in order and a "Compressed" packet
// switches the framing before the next packet is read.

#include "net/ConnectionSettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace qelu {
class WireEncoder;
}
class TSocketThread;
struct SocketLink;

class TSocketBase : public QObject {
    Q_OBJECT
public:
    using StateHandler = std::function<void(const QString& state)>;

    explicit TSocketBase(QObject* parent = nullptr);
    ~TSocketBase() override;

    // Starts connecting to the service and returns at once, with the process-wide settings
    // (or the given ones). Callers call Disconnect first.
    void Connect(const QString& host, int port);
    void Connect(const QString& host, int port, const ConnectionSettings& settings);
    // Ends the connection, if any: emits disconnected() and lets the reader thread end.
    void Disconnect();
    // Writes one packet in the current framing; length <= 0 is the keep-alive. Does nothing
    // without a connection; a failed write loses the packet (the reader notices the loss).
    void SendPackage(const char* data, int length);

    bool isConnected() const;

    // The compression switch: both directions use the compressed framing from the next
    // packet on. resetCompression() goes back to plain framing (a new connection).
    void startCompression();
    void resetCompression();
    bool isCompressed() const;

    // Called with "Connected" when the stream may start and "Timeout" after a failed direct
    // connect.
    void setStateHandler(StateHandler handler) { m_stateHandler = std::move(handler); }

    // Blocks until every reader thread this object started has ended (tests and shutdown).
    bool waitForReaders(int timeoutMs);

signals:
    // The main window's proxytimer: armed while a proxy connect is pending.
    void proxyTimerArmed(bool armed);
    // The proxy failure message: refused (CONNECT answered with anything but 200) or
    // unreachable. Emitted once per login attempt for an unreachable proxy.
    void proxyFailed(bool refused);
    // A failed proxy connect or a refused CONNECT: back to an idle login panel.
    void loginControlsReset();
    // A failed direct connect: try the next untried server.
    void nextServerWanted();
    // The connection ended (closed by the service, lost, broken input, or Disconnect).
    void disconnected();

protected:
    // Each received packet, on the UI thread.
    virtual void DoReceive(const char* data, int length) = 0;

private:
    friend class TSocketThread;

    // Called on the UI thread by the reader thread of link; ignored for a link that is no
    // longer the current connection.
    void onTcpConnected(SocketLink* link);
    void onPacket(SocketLink* link, const QByteArray& packet);
    void onState(SocketLink* link, const QString& state);
    void onConnectFailed(SocketLink* link);
    void onProxyRefused(SocketLink* link);
    void onLost(SocketLink* link);
    void onProxyTimer(SocketLink* link, bool armed);
    bool isCurrent(const SocketLink* link) const { return link == m_link.get(); }
    void release();

    QByteArray m_received; // the accumulator: one packet while it is handed on
    std::shared_ptr<SocketLink> m_link; // the TCP client of the current connection
    QList<QPointer<TSocketThread>> m_threads;
    StateHandler m_stateHandler;
    std::unique_ptr<qelu::WireEncoder> m_encoder;
};
