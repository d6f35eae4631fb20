/*
 * Runs a line protocol over a local socket named admin.sock in the data folder, and provides both
 * the service side and the command-line side. The service side listens, reads one tab-separated
 * request line per connection, writes one answer line through answer() and then disconnects. The
 * static client functions build the same request lines, send them through exchange() and turn the
 * answer back into a count or a presence. Text that may contain tabs or line feeds, such as a
 * message body or a presence status, crosses the socket in base64 so that it cannot break the
 * framing.
 */
#include "AdminChannel.h"

#include "ServiceServer.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace qelu::service {

namespace {
QString socketPath(const QString& dataDir)
{
    return QDir(dataDir).absoluteFilePath(QStringLiteral("admin.sock"));
}
constexpr qint64 kMaxRequest = 1024 * 1024;

QByteArray presenceLine(const std::optional<SessionPresence>& p)
{
    if (!p) {
        return "none\n";
    }
    // Fields are type, show, priority and base64 status, for example "available\taway\t5\taGk=\n";
    // readPresenceLine below must accept exactly this layout.
    return p->typeName().toLatin1() + '\t' + p->show.toUtf8() + '\t' + QByteArray::number(p->priority) + '\t'
        + p->status.toUtf8().toBase64() + '\n';
}

std::optional<SessionPresence> readPresenceLine(const QByteArray& line, QString* error)
{
    const QList<QByteArray> parts = line.split('\t');
    // Anything other than four fields with a known type, such as "error\tbad request", falls
    // through, and the whole line becomes the error text.
    if (parts.size() == 4 && (parts[0] == "available" || parts[0] == "unavailable")) {
        bool ok = false;
        const int priority = parts[2].toInt(&ok);
        const auto status = QByteArray::fromBase64Encoding(parts[3]);
        if (ok && status) {
            SessionPresence p;
            p.available = parts[0] == "available";
            p.show = QString::fromUtf8(parts[1]);
            p.priority = priority;
            p.status = QString::fromUtf8(*status);
            return p;
        }
    }
    if (error) {
        *error = line.isEmpty() ? QStringLiteral("no answer") : QString::fromUtf8(line);
    }
    return std::nullopt;
}

// Sends one request line and returns the answer line without its line feed; empty on failure
// (error set).
QByteArray exchange(const QString& dataDir, const QByteArray& request, QString* error)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(dataDir));
    if (!socket.waitForConnected(5000)) {
        if (error) {
            *error = QStringLiteral("no service runs with this data folder: ") + socket.errorString();
        }
        return {};
    }
    socket.write(request);
    socket.flush();
    // Waits in steps of up to 5 seconds until a full line arrives or a wait times out; on a
    // timeout, readLine returns what is buffered, which may be empty.
    while (!socket.canReadLine() && socket.waitForReadyRead(5000)) { }
    QByteArray reply = socket.readLine();
    // Only the line end goes: a presence answer may end in an empty field after its tab.
    while (reply.endsWith('\n') || reply.endsWith('\r')) {
        reply.chop(1);
    }
    if (reply.isEmpty() && error) {
        *error = QStringLiteral("no answer");
    }
    return reply;
}
} // namespace

AdminChannel::AdminChannel(ServiceServer& server, QObject* parent)
    : QObject(parent)
    , m_server(server)
{
}

bool AdminChannel::listen(const QString& dataDir, QString* error)
{
    m_local = new QLocalServer(this);
    // Only the same user may connect. The stale socket file left by an earlier run is removed
    // first, or listen would fail on an existing path.
    m_local->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath(dataDir);
    QLocalServer::removeServer(path);
    if (!m_local->listen(path)) {
        if (error) {
            *error = m_local->errorString();
        }
        return false;
    }
    connect(m_local, &QLocalServer::newConnection, this, &AdminChannel::onConnection);
    return true;
}

void AdminChannel::onConnection()
{
    while (QLocalSocket* socket = m_local->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                // A client that sends more than 1 MiB with no line feed is dropped rather than
                // buffered without limit.
                if (socket->bytesAvailable() > kMaxRequest) {
                    socket->abort();
                }
                return;
            }
            // Only one request is answered per connection; the disconnect then triggers
            // deleteLater for the socket.
            socket->write(answer(socket->readLine(kMaxRequest).trimmed()));
            socket->disconnectFromServer();
        });
    }
}

QByteArray AdminChannel::answer(const QByteArray& line)
{
    const QList<QByteArray> parts = line.split('\t');
    // The message text is base64 and must decode strictly; the user field is raw UTF-8 and may be
    // empty. The reply is the number sendSystemMessage reports as reached.
    if (parts.size() == 3 && parts[0] == "message") {
        const auto text = QByteArray::fromBase64Encoding(parts[2]);
        if (text) {
            const int reached
                = m_server.sendSystemMessage(QString::fromUtf8(*text), QString::fromUtf8(parts[1]));
            return QByteArray::number(reached) + '\n';
        }
    }
    if (parts.size() == 2 && parts[0] == "presence" && !parts[1].isEmpty()) {
        return presenceLine(m_server.latestPresence(QString::fromUtf8(parts[1])));
    }
    return "error\tbad request\n";
}

int AdminChannel::sendSystemMessage(
    const QString& dataDir, const QString& text, const QString& user, QString* error)
{
    const QByteArray reply
        = exchange(dataDir, "message\t" + user.toUtf8() + '\t' + text.toUtf8().toBase64() + '\n', error);
    if (reply.isEmpty()) {
        return -1;
    }
    bool ok = false;
    const int reached = reply.toInt(&ok);
    // A non-numeric reply, such as the service's "error\tbad request", is passed on as the error
    // and the result is -1.
    if (!ok) {
        if (error) {
            *error = QString::fromUtf8(reply);
        }
        return -1;
    }
    return reached;
}

std::optional<SessionPresence> AdminChannel::queryPresence(
    const QString& dataDir, const QString& user, QString* error)
{
    // Cleared here so that a "none" answer returns no presence with an empty error, which lets the
    // caller tell an absent presence from a failure that sets the error.
    if (error) {
        error->clear();
    }
    const QByteArray reply = exchange(dataDir, "presence\t" + user.toUtf8() + '\n', error);
    if (reply.isEmpty() || reply == "none") {
        return std::nullopt;
    }
    return readPresenceLine(reply, error);
}

} // namespace qelu::service
