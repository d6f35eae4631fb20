/*
 * Opens a TCP connection to the local service on construction and, from then on, decodes each
 * packet read from it into a queue. signIn steps through the stream, compression and auth
 * exchanges in order. Each step waits through packetWith, which takes queued packets off the
 * front, dropping those that lack its marker, until one has the marker. The feed methods wrap a
 * body in an iq with a fresh id and return the answer carrying that id. Encoder and decoder switch
 * to compression together when a packet beginning with "<compressed" is decoded, so every later
 * stanza goes compressed.
 */
#pragma once
// A second signed-in session of the same account, speaking the stanzas itself over the real
// framing (wire/), for the end-to-end tests: what it changes in the feed list reaches the
// client under test as the service's pushes. (The engine is one per process and belongs to
// the client under test, so this session does without it.)

#include "WaitFor.h"
#include "wire/WireDecoder.h"
#include "wire/WireEncoder.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <deque>
#include <string>

namespace qelutest {

class RawFeedSession {
public:
    // The result of the connection wait is not checked here; if the socket is not connected,
    // signIn's first packetWith gives up and returns empty.
    explicit RawFeedSession(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { onReadyRead(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }

    // Stream, compression, reopened stream, sign-in with a resource of its own (so that it
    // does not push the client under test out).
    bool signIn(const QString& user, const QString& password)
    {
        send("<stream:stream to=\"qelu.local\" xmlns=\"jabber:client\" "
             "xmlns:stream=\"http://etherx.jabber.org/streams\" sendlen=\"true\" readlen=\"true\" "
             "zpp=\"8192\">");
        // Empty means the answer did not come in time or the connection closed.
        if (packetWith("<stream:stream").empty()) {
            return false;
        }
        // Once "<compressed" arrives, onReadyRead has switched both directions, so the reopened
        // stream below is already sent compressed.
        send("<compress xmlns=\"http://jabber.org/protocol/compress\"><method>zlib</method></compress>");
        if (packetWith("<compressed").empty()) {
            return false;
        }
        send("<stream:stream to=\"qelu.local\" xmlns=\"jabber:client\" "
             "xmlns:stream=\"http://etherx.jabber.org/streams\">");
        if (packetWith("<stream:stream").empty()) {
            return false;
        }
        // The fixed id is the marker matched next, and the answer counts as success only if it
        // contains type="result".
        send("<iq id=\"AUTH0000000000000001\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>"
            + user.toStdString() + "</username><password>" + password.toStdString()
            + "</password><digest></digest><resource>QeluMobile</resource></query></iq>");
        const std::string answer = packetWith("AUTH0000000000000001");
        return answer.find("type=\"result\"") != std::string::npos;
    }

    // One feed-service method; returns the answer packet (empty on time-out).
    std::string method(const std::string& body)
    {
        // Ids run FEED1, FEED2, and so on for each call made by this session.
        const std::string id = "FEED" + std::to_string(++m_nextId);
        send("<iq to=\"newqelurss.qelu.local\" id=\"" + id
            + "\" type=\"get\"><query xmlns=\"jabber:iq:qelu:rss\">" + body + "</query></iq>");
        return packetWith(id);
    }

    std::string addChannel(int groupId, const QString& name, const QString& url)
    {
        // Name and address travel as UTF-8 text in base64, and the group id is given as the item
        // id.
        return method("<method name=\"addChannel\" num=\"1\"><item id=\"" + std::to_string(groupId)
            + "\"><parameter name=\"channelname\">" + name.toUtf8().toBase64().toStdString()
            + "</parameter><parameter name=\"url\">" + url.toUtf8().toBase64().toStdString()
            + "</parameter></item></method>");
    }
    std::string deleteChannel(int id)
    {
        // The id is sent as plain digits, marked base64="false".
        return method("<method name=\"deleteChannel\"><parameter name=\"id\" base64=\"false\">"
            + std::to_string(id) + "</parameter></method>");
    }
    std::string deleteGroup(int id)
    {
        return method("<method name=\"deleteGroup\"><parameter name=\"id\" base64=\"false\">"
            + std::to_string(id) + "</parameter></method>");
    }

private:
    void send(const std::string& text)
    {
        // The encoder frames the stanza for the wire, and flush hands the bytes to the socket at
        // once rather than waiting for the event loop.
        std::string out;
        m_encoder.encodePacket(text, out);
        m_socket.write(out.data(), static_cast<qint64>(out.size()));
        m_socket.flush();
    }

    // Packets checked without the marker are discarded, so a push that arrives before the expected
    // answer is lost to later calls. The wait also ends early with an empty result when the socket
    // disconnects, and after 15000 with nothing found.
    std::string packetWith(const std::string& marker)
    {
        std::string found;
        waitFor(
            [&] {
                while (!m_packets.empty()) {
                    std::string packet = std::move(m_packets.front());
                    m_packets.pop_front();
                    if (packet.find(marker) != std::string::npos) {
                        found = std::move(packet);
                        return true;
                    }
                }
                return m_socket.state() != QAbstractSocket::ConnectedState;
            },
            15000);
        return found;
    }

    void onReadyRead()
    {
        // The decoder keeps any partial packet between reads, so the loop drains each whole packet
        // that has arrived, skips keep-alives and stops at any other result.
        const QByteArray data = m_socket.readAll();
        m_decoder.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        for (;;) {
            const auto result = m_decoder.next();
            if (result == qelu::WireDecoder::Result::Packet) {
                std::string packet(m_decoder.packet());
                // rfind at position 0 tests whether the packet starts with "<compressed".
                const bool compressed = packet.rfind("<compressed", 0) == 0;
                m_packets.push_back(std::move(packet));
                // The switch comes after the "<compressed" packet is queued, so that packet itself
                // was read uncompressed.
                if (compressed) {
                    m_decoder.startCompression();
                    m_encoder.startCompression();
                }
            } else if (result != qelu::WireDecoder::Result::KeepAlive) {
                break;
            }
        }
    }

    QTcpSocket m_socket;
    // The encoder frames this session's outgoing stanzas and the decoder reads the service's
    // replies and pushes.
    qelu::WireEncoder m_encoder { qelu::WireDirection::ClientToService };
    qelu::WireDecoder m_decoder { qelu::WireDirection::ServiceToClient };
    std::deque<std::string> m_packets;
    // Incremented before each use, so the first id is FEED1.
    int m_nextId = 0;
};

} // namespace qelutest
