#pragma once
// One client connection: the framing (wire/), the stream (header, compression, reopening,
// end), and the dispatch of each stanza to the service that answers it.
//
// What we write is shaped for the client's marker-based reader: every packet holds whole
// stanzas (one stanza per packet); an answer's start tag is `<iq type="..." id="...">`, so
// type and id come before anything that contains those letters; stream features are never
// sent; the compression answer is the self-closing <compressed/>.

#include "SessionPresence.h"
#include "StanzaSplitter.h"
#include "Storage.h"
#include "wire/WireDecoder.h"
#include "wire/WireEncoder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <optional>

namespace qelu::service {

class ServiceServer;
class XmlElement;

class ClientSession : public QObject {
    Q_OBJECT
public:
    ClientSession(QTcpSocket* socket, ServiceServer& server);
    ~ClientSession() override;

    bool isSignedIn() const { return m_account.id != 0; }
    const Account& account() const { return m_account; }
    const QString& resource() const { return m_resource; }
    quint64 serial() const { return m_serial; }
    // Grows with every sign-in in this process: the larger, the more recent.
    quint64 signInOrder() const { return m_signInOrder; }
    // The presence this session last announced since it signed in; none before its first.
    const std::optional<SessionPresence>& presence() const { return m_presence; }
    ServiceServer& server() { return m_server; }

    void signIn(const Account& account, const QString& resource);
    // True when name is the signed-in account's user name or mobile number.
    bool isOwnName(const QString& name) const;

    // Writes one packet holding one stanza.
    void sendStanza(const QByteArray& stanza);
    void sendResult(
        const QString& id, const QByteArray& from, const QByteArray& queryXmlns, const QByteArray& content);
    void sendError(const QString& id, int code);
    // Ends the connection after what was written has gone out.
    void close(const QString& reason);
    // Another sign-in of this account and resource took over.
    void endWithConflict();

    // Stops reading stanzas until the returned function is called (for work done off the
    // event loop, like password hashing), so answers keep the order of the requests. Nothing
    // more is read from the socket meanwhile: what the client sends waits in its own buffers.
    std::function<void()> pause();

    QHostAddress peerAddress() const { return m_peer; }
    // What we wrote and the client has not taken yet.
    qint64 outputBacklog() const { return m_socket ? m_socket->bytesToWrite() : 0; }
    // Drops the connection at once, without waiting for what is left to go out.
    void abort(const QString& reason);

signals:
    void finished(ClientSession* session);

private:
    // Reads and handles what the client sent, as long as reading is allowed.
    void pump();
    bool readingAllowed() const;
    bool outputBlocked() const;
    void onBytesWritten(qint64 bytes);
    void onSignInTimeout();
    void processInput();
    bool handlePiece(StanzaSplitter::Piece& piece);
    void handleStanza(QByteArray text);
    void handleIq(const XmlElement& iq);
    void handlePresence(const XmlElement& presence);
    void startCompression();
    void sendStreamHeader();
    void touch();

    QPointer<QTcpSocket> m_socket;
    QHostAddress m_peer;
    ServiceServer& m_server;
    quint64 m_serial;
    qelu::WireDecoder m_decoder;
    qelu::WireEncoder m_encoder;
    StanzaSplitter m_splitter;
    Account m_account;
    QString m_resource;
    quint64 m_signInOrder = 0;
    std::optional<SessionPresence> m_presence;
    QTimer m_idleTimer;
    QTimer m_signInTimer;
    qint64 m_countedBacklog = 0; // our share of the service's output total
    int m_paused = 0;
    bool m_signInExpired = false;
    bool m_waitingForOutput = false; // reading stopped until the client takes our answers
    bool m_closing = false;
    bool m_inProcess = false;
    bool m_finishedSent = false;
};

} // namespace qelu::service
