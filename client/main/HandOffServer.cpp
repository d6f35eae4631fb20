/*
 * Listens on a per-user local socket guarded by a lock file, reads length-prefixed records from
 * each connection and answers each one. listen() prepares the folder, takes the lock and then
 * binds. onNewConnection() gives each socket its own buffer, onReadyRead() cuts complete records
 * out of it, and handleRecord() turns each record into an answer and signals. Account fields are
 * kept per socket; title, address and record counter are shared by all connections.
 */
#include "main/HandOffServer.h"

#include "common/IMConvert.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace {

quint32 readLittleEndian32(const QByteArray& bytes, qsizetype offset)
{
    // Byte by byte: the buffer may be shorter than its header until more arrives, and the
    // caller checks the size first.
    quint32 value = 0;
    for (int i = 3; i >= 0; --i) {
        // The loop starts at the highest-addressed byte so that byte ends in the top bits: bytes
        // 01 02 00 00 give 0x0201, that is 513.
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    }
    return value;
}

} // namespace

HandOffServer::HandOffServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &HandOffServer::onNewConnection);
}

HandOffServer::~HandOffServer()
{
    // The sockets would otherwise report their disconnection into a half-destroyed server.
    const QList<QLocalSocket*> sockets = m_buffers.keys();
    m_buffers.clear();
    m_accounts.clear();
    for (QLocalSocket* socket : sockets) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
}

QString HandOffServer::socketFolder()
{
    const QString home = qEnvironmentVariable("QELU_HOME");
    if (!home.isEmpty()) {
        return QDir(home).absoluteFilePath(QStringLiteral("run"));
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        return runtime + QStringLiteral("/qelu");
    }
    // The fallback folder name carries the user id, so users sharing /tmp get distinct folders.
    // listen() refuses the folder if another user created it.
    return QStringLiteral("/tmp/qelu-%1").arg(::getuid());
}

QString HandOffServer::socketPath()
{
    return socketFolder() + QStringLiteral("/handoff");
}

HandOffServer::Start HandOffServer::listen(QString* error)
{
    const QString folder = socketFolder();
    if (!QDir().mkpath(folder)) {
        if (error) {
            *error = QStringLiteral("无法创建目录 %1").arg(folder);
        }
        return Start::Failed;
    }
    // The folder is what keeps other users away from the socket; a folder we do not own
    // (someone else's /tmp/qelu-<uid>) is not used.
    struct stat info { };
    const QByteArray nativeFolder = QFile::encodeName(folder);
    // The chmod to 0700 runs on every start, so an existing folder with wider permissions is
    // narrowed too.
    if (::stat(nativeFolder.constData(), &info) != 0 || info.st_uid != ::getuid()
        || ::chmod(nativeFolder.constData(), S_IRWXU) != 0) {
        if (error) {
            *error = QStringLiteral("目录 %1 不属于当前用户").arg(folder);
        }
        return Start::Failed;
    }
    m_lock = std::make_unique<QLockFile>(folder + QStringLiteral("/Qelu.lock"));
    // A lock is not considered stale because of its age, and tryLock(0) returns at once instead of
    // waiting.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Only LockFailedError means another copy holds the lock. Other errors are reported as
        // Failed, so the caller does not hand over to a copy that is not there.
        const bool held = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (error) {
            *error = held ? QStringLiteral("Qelu 已在运行") : QStringLiteral("无法锁定 %1").arg(folder);
        }
        return held ? Start::AlreadyRunning : Start::Failed;
    }
    // We hold the lock, so a socket file left there belongs to a copy that has ended.
    QLocalServer::removeServer(socketPath());
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(socketPath())) {
        if (error) {
            *error = m_server.errorString();
        }
        // The lock is released on failure, so a later start is not told that a copy is running.
        m_lock.reset();
        return Start::Failed;
    }
    return Start::Listening;
}

void HandOffServer::onNewConnection()
{
    emit raiseWanted();
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        // Each socket's entries leave both maps when it disconnects, before deleteLater() removes
        // the socket.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_accounts.remove(socket);
            socket->deleteLater();
        });
    }
}

void HandOffServer::onReadyRead(QLocalSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end()) {
        return;
    }
    QByteArray& buffer = it.value();
    buffer += socket->readAll();
    // One read may bring several records, so every complete one is handled here. A partial record
    // stays in the buffer until the next readyRead.
    while (buffer.size() >= 8) {
        const quint32 kind = readLittleEndian32(buffer, 0);
        const quint32 length = readLittleEndian32(buffer, 4);
        // The largest record accepted is 8 + 65536 bytes. A longer length drops the connection
        // instead of buffering without bound.
        if (length == 0 || length > MaxRecordLength) {
            m_buffers.erase(it);
            m_accounts.remove(socket);
            socket->disconnectFromServer();
            return;
        }
        if (buffer.size() < 8 + qsizetype(length)) {
            return;
        }
        QByteArray text = buffer.mid(8, length);
        buffer.remove(0, 8 + length);
        // Bytes after the first zero are dropped, so a length that overstates the string still
        // gives just the string.
        if (const qsizetype zero = text.indexOf('\0'); zero >= 0) {
            text.truncate(zero);
        }
        // The answer goes out before the next record is read, as the reply came back
        // inside the window message.
        char answer[4];
        qToLittleEndian<qint32>(handleRecord(socket, kind, text), answer);
        socket->write(answer, sizeof answer);
        socket->flush();
    }
}

qint32 HandOffServer::handleRecord(QLocalSocket* socket, quint32 kind, const QByteArray& text)
{
    // Kinds 2 and 3 only fill this connection's Account and never touch the shared counter.
    if (kind == 2) {
        m_accounts[socket].userName = IMConvert::fromGbk(text);
        return -1;
    }
    if (kind == 3) {
        m_accounts[socket].password = IMConvert::fromGbk(text);
        return -1;
    }
    const Account account = m_accounts.value(socket);
    const bool signInGiven = !account.userName.isEmpty() && !account.password.isEmpty();
    // Without an earlier sign-in and without a full account on this connection, the record is
    // refused and not counted.
    if (!m_signedIn && !signInGiven) {
        return 0;
    }
    if (kind == 0) {
        m_title = IMConvert::fromGbk(text);
        ++m_counter;
    } else if (kind == 1) {
        m_address = IMConvert::fromGbk(text);
        ++m_counter;
    }
    // The counter is shared across connections, so a title from one connection and an address from
    // another also complete a hand-off.
    if (m_counter != 2) {
        return -1;
    }
    m_counter = 0;
    // A signed-out copy drops the account at once, so later records on the same connection cannot
    // reuse it.
    if (!m_signedIn) {
        m_accounts.remove(socket);
        emit signInWanted(account.userName, account.password, m_title, m_address);
        return 2;
    }
    emit feedHandedOver(m_title, m_address);
    // With no window check set, the answer is 1. With one set, the answer is 1 only when the check
    // reports the window open.
    return !m_windowOpen || m_windowOpen() ? 1 : 0;
}
