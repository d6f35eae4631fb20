/*
 * Builds hand-off records and sends them over a blocking QLocalSocket to HandOffServer's path, one
 * record at a time, waiting for each 4-byte answer before sending the next. handOver() and
 * handOverSigningIn() only choose the records. send() connects, exchanges, disconnects and reports
 * whether the socket was reached.
 */
#include "main/HandOffClient.h"

#include "common/IMConvert.h"
#include "main/HandOffServer.h"

#include <QLocalSocket>
#include <QtEndian>

namespace HandOffClient {

QByteArray record(quint32 kind, const QString& text)
{
    QByteArray bytes = IMConvert::toGbk(text);
    bytes.append('\0');
    QByteArray out(8, '\0');
    qToLittleEndian<quint32>(kind, out.data());
    // The length counts the terminating zero: "abc" gives a length of 4 and a 12-byte record.
    qToLittleEndian<quint32>(quint32(bytes.size()), out.data() + 4);
    return out + bytes;
}

namespace {

QList<qint32> send(const QList<std::pair<quint32, QString>>& records, bool* connected, int timeoutMs)
{
    QList<qint32> answers;
    QLocalSocket socket;
    socket.connectToServer(HandOffServer::socketPath());
    const bool reached = socket.waitForConnected(timeoutMs);
    if (connected) {
        *connected = reached;
    }
    if (!reached) {
        return answers;
    }
    if (!records.isEmpty()) {
        for (const auto& [kind, text] : records) {
            socket.write(record(kind, text));
            socket.flush();
            QByteArray answer;
            // The answer may arrive in pieces. Reading stops when four bytes are in or a wait
            // times out; in that case the remaining records are not sent.
            while (answer.size() < 4 && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(timeoutMs))) {
                answer += socket.read(4 - answer.size());
            }
            if (answer.size() < 4) {
                break;
            }
            const qint32 value = qFromLittleEndian<qint32>(answer.constData());
            answers.append(value);
            if (value == 0) {
                // Not signed in: the running copy keeps nothing, so the address is not sent.
                break;
            }
        }
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(1000);
    }
    return answers;
}

} // namespace

QList<qint32> handOver(const QString& title, const QString& address, bool* connected, int timeoutMs)
{
    if (title.isEmpty() && address.isEmpty()) {
        // An empty feed still connects, and connecting alone makes the running copy raise its
        // window.
        return send({}, connected, timeoutMs);
    }
    return send({ { 0, title }, { 1, address } }, connected, timeoutMs);
}

QList<qint32> handOverSigningIn(const QString& userName, const QString& password, const QString& title,
    const QString& address, bool* connected, int timeoutMs)
{
    return send({ { 2, userName }, { 3, password }, { 0, title }, { 1, address } }, connected, timeoutMs);
}

} // namespace HandOffClient
