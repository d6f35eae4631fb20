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
} // namespace

AdminChannel::AdminChannel(ServiceServer& server, QObject* parent)
    : QObject(parent)
    , m_server(server)
{
}

bool AdminChannel::listen(const QString& dataDir, QString* error)
{
    m_local = new QLocalServer(this);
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
                if (socket->bytesAvailable() > kMaxRequest) {
                    socket->abort();
                }
                return;
            }
            const QList<QByteArray> parts = socket->readLine(kMaxRequest).trimmed().split('\t');
            if (parts.size() == 3 && parts[0] == "message") {
                const auto text = QByteArray::fromBase64Encoding(parts[2]);
                if (text) {
                    const int reached
                        = m_server.sendSystemMessage(QString::fromUtf8(*text), QString::fromUtf8(parts[1]));
                    socket->write(QByteArray::number(reached) + '\n');
                    socket->disconnectFromServer();
                    return;
                }
            }
            socket->write("error\tbad request\n");
            socket->disconnectFromServer();
        });
    }
}

int AdminChannel::sendSystemMessage(
    const QString& dataDir, const QString& text, const QString& user, QString* error)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(dataDir));
    if (!socket.waitForConnected(5000)) {
        if (error) {
            *error = QStringLiteral("no service runs with this data folder: ") + socket.errorString();
        }
        return -1;
    }
    socket.write("message\t" + user.toUtf8() + '\t' + text.toUtf8().toBase64() + '\n');
    socket.flush();
    while (!socket.canReadLine() && socket.waitForReadyRead(5000)) { }
    const QByteArray reply = socket.readLine().trimmed();
    bool ok = false;
    const int reached = reply.toInt(&ok);
    if (!ok) {
        if (error) {
            *error = QString::fromUtf8(reply.isEmpty() ? QByteArray("no answer") : reply);
        }
        return -1;
    }
    return reached;
}

} // namespace qelu::service
