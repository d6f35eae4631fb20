#pragma once
// Another signed-in session of an account, beside the client under test: it speaks the
// service's stanzas directly over the real framing (wire/), so a test can change the
// address book from elsewhere and watch the service's pushes reach the client. It signs in
// with a resource of its own, so the service keeps both sessions. Header-only.

#include "WaitFor.h"

#include "wire/WireDecoder.h"
#include "wire/WireEncoder.h"

#include <QByteArray>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

#include <deque>
#include <string>

namespace qelutest {

class SecondSession {
public:
    // resource: the client's own ("QeluPC") takes the client's place with a conflict.
    explicit SecondSession(quint16 port, QByteArray resource = "second")
        : m_resource(std::move(resource))
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { onReadyRead(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    ~SecondSession() { m_socket.abort(); }
    SecondSession(const SecondSession&) = delete;
    SecondSession& operator=(const SecondSession&) = delete;

    // Stream, compression, the stream again, the sign-in; true when the service accepted it.
    bool signIn(const QByteArray& user, const QByteArray& password)
    {
        return openStream() && authenticate(user, password);
    }

    // Registers a new account and signs it in; true when both went through.
    bool registerAndSignIn(const QByteArray& user, const QByteArray& password)
    {
        if (!openStream()) {
            return false;
        }
        send("<iq to=\"qelu.local\" id=\"second-register\" type=\"set\"><query xmlns=\"jabber:iq:register\">"
             "<username>"
            + user + "</username><password>" + password + "</password></query></iq>");
        if (!packetWith("second-register").contains("type=\"result\"")) {
            return false;
        }
        return authenticate(user, password);
    }

    // Adds a contact with the given parameters ("55" -> family name, ...); its id, or -1.
    qint64 addContact(const QList<std::pair<int, QByteArray>>& fields)
    {
        QByteArrayList pieces;
        for (const auto& [number, value] : fields) {
            pieces.append((QByteArray::number(number) + '=' + value).toBase64());
        }
        return intAnswer(call("set", "addContactItem;" + pieces.join(',')));
    }
    // Deletes one contact; the id the service confirms, or -1.
    qint64 deleteContact(qint64 id)
    {
        return intAnswer(call("set", "deleteContactItem;" + QByteArray::number(id).toBase64()));
    }
    // Stores a contact's picture; the id the service confirms, or -1.
    qint64 setContactPhoto(qint64 id, const QByteArray& picture)
    {
        return intAnswer(
            call("set", "setContactPhoto;" + QByteArray::number(id).toBase64() + ',' + picture.toBase64()));
    }

private:
    bool openStream()
    {
        send("<stream:stream to=\"qelu.local\" xmlns=\"jabber:client\" "
             "xmlns:stream=\"http://etherx.jabber.org/streams\" sendlen=\"true\" readlen=\"true\" "
             "zpp=\"8192\">");
        if (packetWith("<stream:stream").isEmpty()) {
            return false;
        }
        send("<compress xmlns=\"http://jabber.org/protocol/compress\"><method>zlib</method></compress>");
        if (packetWith("<compressed").isEmpty()) {
            return false;
        }
        send("<stream:stream to=\"qelu.local\" xmlns=\"jabber:client\" "
             "xmlns:stream=\"http://etherx.jabber.org/streams\">");
        return !packetWith("<stream:stream").isEmpty();
    }
    bool authenticate(const QByteArray& user, const QByteArray& password)
    {
        send("<iq id=\"second-auth\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>" + user
            + "</username><password>" + password + "</password><digest></digest><resource>" + m_resource
            + "</resource></query></iq>");
        return packetWith("second-auth").contains("type=\"result\"");
    }

    QByteArray call(const QByteArray& type, const QByteArray& method)
    {
        const QByteArray id = "second-" + QByteArray::number(++m_requests);
        send("<iq to=\"qeluaddress.qelu.local\" id=\"" + id + "\" type=\"" + type
            + "\"><query xmlns=\"qelu:contact\"><method>" + method + "</method></query></iq>");
        return packetWith("id=\"" + id + "\"");
    }
    static qint64 intAnswer(const QByteArray& packet)
    {
        static const QRegularExpression item(QStringLiteral("<item>Int;([^<]*)</item>"));
        const auto match = item.match(QString::fromUtf8(packet));
        return match.hasMatch() ? QByteArray::fromBase64(match.captured(1).toLatin1()).toLongLong() : -1;
    }
    void send(const QByteArray& text)
    {
        std::string out;
        m_encoder.encodePacket(text.toStdString(), out);
        m_socket.write(out.data(), qint64(out.size()));
        m_socket.flush();
    }
    void onReadyRead()
    {
        const QByteArray data = m_socket.readAll();
        m_decoder.feed(std::string_view(data.constData(), std::size_t(data.size())));
        for (;;) {
            const auto result = m_decoder.next();
            if (result == qelu::WireDecoder::Result::Packet) {
                QByteArray packet = QByteArray::fromStdString(std::string(m_decoder.packet()));
                const bool compressed = packet.startsWith("<compressed");
                m_packets.push_back(packet);
                if (compressed) {
                    m_decoder.startCompression();
                    m_encoder.startCompression();
                }
            } else if (result != qelu::WireDecoder::Result::KeepAlive) {
                break;
            }
        }
    }
    // The first packet holding marker (earlier ones are dropped); empty on time-out.
    QByteArray packetWith(const QByteArray& marker, int timeoutMs = 15000)
    {
        QByteArray found;
        waitFor(
            [&] {
                while (!m_packets.empty()) {
                    QByteArray packet = m_packets.front();
                    m_packets.pop_front();
                    if (packet.contains(marker)) {
                        found = packet;
                        return true;
                    }
                }
                return m_socket.state() != QAbstractSocket::ConnectedState;
            },
            timeoutMs);
        return found;
    }

    QByteArray m_resource;
    QTcpSocket m_socket;
    qelu::WireEncoder m_encoder { qelu::WireDirection::ClientToService };
    qelu::WireDecoder m_decoder { qelu::WireDirection::ServiceToClient };
    std::deque<QByteArray> m_packets;
    int m_requests = 0;
};

} // namespace qelutest
