/*
 * Drives a RecordingSocket against a ScriptedPeer over loopback and checks the socket's framing
 * through its public calls. Plain packets go out bare but come in behind a WirePrefix length.
 * After startCompression, both directions use the compressed framing, and each outbound packet
 * ends in a zero byte. Each test builds its own TestLogRoot, peer and socket, connects through
 * connectDirect, then polls with waitUntil, because packets, states and disconnects arrive
 * asynchronously. Later tests cover private packets, closing from either side, reconnecting, a
 * failed connect, and a table of malformed input that must end the connection and leave a reason
 * in the log.
 */
#include "NetTestSupport.h"

#include "wire/WirePrefix.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Default ConnectionSettings with the proxy turned off, so Connect goes straight to the given host
// and port; the bad-input table starts from this and raises maxPacketLength.
ConnectionSettings directSettings()
{
    ConnectionSettings settings;
    settings.proxyType = ConnectionSettings::NoProxy;
    return settings;
}

// Connects a RecordingSocket to the peer directly and waits for "Connected".
void connectDirect(
    RecordingSocket& socket, ScriptedPeer& peer, const ConnectionSettings& settings = directSettings())
{
    socket.Connect(QStringLiteral("127.0.0.1"), peer.port(), settings);
    // An ASSERT failure here returns only from this helper, not from the calling test, so a failed
    // connect shows up as the caller's later waits timing out.
    ASSERT_TRUE(peer.waitForClient());
    ASSERT_TRUE(waitUntil([&] { return socket.states.contains(QStringLiteral("Connected")); }));
    EXPECT_TRUE(socket.isConnected());
}

// Frames a packet the way the plain inbound path expects: the WirePrefix encoding of the byte
// count, then the bytes themselves; prefixed("<a/>") is the prefix for 4 followed by the four
// bytes of <a/>.
QByteArray prefixed(const QByteArray& packet)
{
    std::string prefix;
    qelu::WirePrefix::append(prefix, std::uint32_t(packet.size()));
    return QByteArray(prefix.data(), qsizetype(prefix.size())) + packet;
}

TEST(TSocketBaseTest, PlainPacketsGoOutBareAndComeInPrefixed)
{
    TestLogRoot log;
    ScriptedPeer peer;
    RecordingSocket socket;
    connectDirect(socket, peer);

    const QByteArray stream = "<stream:stream to=\"qelu.local\">";
    socket.SendPackage(stream.constData(), int(stream.size()));
    // The plain outbound direction writes exactly the given bytes, so the peer's raw buffer equals
    // the stream header with no length in front.
    EXPECT_TRUE(waitUntil([&] { return peer.rawReceived() == stream; }));

    // Before compression a keep-alive writes nothing at all.
    socket.SendPackage(nullptr, 0);
    // A 40000-byte body checks that a large plain packet is delivered as one packet and that its
    // length is logged.
    const QByteArray big(40000, 'x');
    peer.sendPacket("<stream:stream id=\"1\">");
    peer.sendPacket(big);
    ASSERT_TRUE(waitUntil([&] { return socket.packets.size() == 2; }));
    EXPECT_EQ(socket.packets[0], QByteArray("<stream:stream id=\"1\">"));
    EXPECT_EQ(socket.packets[1], big);
    // Still equal to stream alone, which shows that the keep-alive sent above added no bytes.
    EXPECT_EQ(peer.rawReceived(), stream);
    EXPECT_TRUE(log.logText().contains(QStringLiteral("收包长度：40000")));
}

TEST(TSocketBaseTest, PacketsArriveWhateverTheirSplit)
{
    TestLogRoot log;
    ScriptedPeer peer;
    RecordingSocket socket;
    connectDirect(socket, peer);
    // Sending one byte per write forces the reader to keep any partial prefix or body between
    // reads and to resume from it on the next read.
    const QByteArray bytes = prefixed("<a/>") + prefixed(QByteArray(200, 'b')) + prefixed("<c/>");
    for (const char c : bytes) {
        peer.sendRaw(QByteArray(1, c));
    }
    ASSERT_TRUE(waitUntil([&] { return socket.packets.size() == 3; }));
    // Checking the last packet shows that the earlier, split packets did not shift the framing.
    EXPECT_EQ(socket.packets[2], QByteArray("<c/>"));
}

TEST(TSocketBaseTest, CompressionSwitchesBothDirections)
{
    TestLogRoot log;
    ScriptedPeer peer;
    RecordingSocket socket;
    // As the binding does on the engine's "Compressed" event.
    socket.onPacket = [&](const QByteArray& packet) {
        // startCompression is called from inside the packet callback; the test expects the
        // remaining bytes of the same read to be decoded with the compressed framing.
        if (packet.contains("<compressed")) {
            socket.startCompression();
        }
    };
    connectDirect(socket, peer);

    // The confirmation and the first compressed packet arrive in one write: the bytes after
    // the confirmation must be read in the compressed framing.
    std::string out;
    // The confirmation is encoded plain; the encoder then switches, so the next two packets go
    // into the same out buffer compressed, and all of it is sent in a single write.
    peer.encoder.encodePacket("<compressed xmlns=\"http://jabber.org/protocol/compress\"/>", out);
    peer.encoder.startCompression();
    peer.encoder.encodePacket("<stream:stream id=\"2\">", out);
    peer.encoder.encodePacket(std::string(50000, 'z'), out);
    peer.sendRaw(QByteArray(out.data(), qsizetype(out.size())));
    // Three packets are expected: the confirmation, the stream header and the 50000-byte body.
    ASSERT_TRUE(waitUntil([&] { return socket.packets.size() == 3; }));
    EXPECT_TRUE(socket.isCompressed());
    EXPECT_EQ(socket.packets[1], QByteArray("<stream:stream id=\"2\">"));
    EXPECT_EQ(socket.packets[2], QByteArray(50000, 'z'));

    // The first packet out is one chunk without the zlib header, then the 0x00 terminator.
    peer.decoder.startCompression();
    const QByteArray first = "<stream:stream to=\"qelu.local\">";
    socket.SendPackage(first.constData(), int(first.size()));
    ASSERT_TRUE(waitUntil([&] { return peer.rawReceived().endsWith('\0'); }));
    const QByteArray wire = peer.rawReceived();
    EXPECT_NE(wire.mid(1, 2), QByteArray("\x78\xDA", 2));
    QByteArray packet;
    // waitForPacket decodes through peer.decoder, which was switched to compressed just before the
    // first send.
    ASSERT_TRUE(peer.waitForPacket(packet));
    EXPECT_EQ(packet, first);
    // A second packet checks that outbound packets after the first still decode in the peer's
    // continuing stream.
    const QByteArray second = "<iq type=\"get\" id=\"3\"/>";
    socket.SendPackage(second.constData(), int(second.size()));
    ASSERT_TRUE(peer.waitForPacket(packet));
    EXPECT_EQ(packet, second);

    // After compression a keep-alive is exactly one 0x00 byte.
    ASSERT_TRUE(peer.rawReceived().isEmpty());
    socket.SendPackage(nullptr, 0);
    ASSERT_TRUE(waitUntil([&] { return !peer.rawReceived().isEmpty(); }));
    EXPECT_EQ(peer.rawReceived(), QByteArray(1, '\0'));
    EXPECT_TRUE(log.logText().contains(QStringLiteral("a Pulse")));
}

TEST(TSocketBaseTest, FirstCompressedChunkInflatesWithTheHeaderPutInFront)
{
    // The service's zlib stream with its two header bytes cut off the first chunk, built
    // here with zlib itself rather than with our encoder.
    TestLogRoot log;
    ScriptedPeer peer;
    RecordingSocket socket;
    socket.onPacket = [&](const QByteArray& packet) {
        if (packet == "<compressed/>") {
            socket.startCompression();
        }
    };
    connectDirect(socket, peer);
    peer.sendPacket("<compressed/>");
    ASSERT_TRUE(waitUntil([&] { return socket.isCompressed(); }));

    // Value-initialized, so zalloc, zfree and opaque are null, which deflateInit takes to mean
    // zlib's default allocator.
    z_stream z {};
    ASSERT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
    QByteArray wire;
    for (const QByteArray& text :
        { QByteArray("<message>one</message>"), QByteArray("<message>two</message>") }) {
        unsigned char buffer[1024];
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
        z.avail_in = uInt(text.size());
        z.next_out = buffer;
        z.avail_out = sizeof(buffer);
        // Z_FULL_FLUSH ends each message on a byte boundary, so every chunk can be framed on its
        // own; these short messages fit in one call with the 1024-byte buffer.
        ASSERT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
        QByteArray chunk(reinterpret_cast<char*>(buffer), qsizetype(sizeof(buffer) - z.avail_out));
        // Only the first chunk starts with the two zlib header bytes; they are cut off here, and
        // the socket is expected to restore them before inflating.
        if (wire.isEmpty()) {
            ASSERT_EQ(chunk.left(2), QByteArray("\x78\x9C", 2));
            chunk.remove(0, 2);
        }
        // The compressed framing as built here: a prefix with the inflated length, a prefix with
        // the chunk length, the chunk, then a zero byte.
        std::string prefix;
        qelu::WirePrefix::append(prefix, std::uint32_t(text.size()));
        qelu::WirePrefix::append(prefix, std::uint32_t(chunk.size()));
        wire += QByteArray(prefix.data(), qsizetype(prefix.size())) + chunk + QByteArray(1, '\0');
    }
    deflateEnd(&z);
    peer.sendRaw(wire);
    // Three packets: <compressed/> followed by the two messages.
    ASSERT_TRUE(waitUntil([&] { return socket.packets.size() == 3; }));
    EXPECT_EQ(socket.packets[1], QByteArray("<message>one</message>"));
    EXPECT_EQ(socket.packets[2], QByteArray("<message>two</message>"));
}

TEST(TSocketBaseTest, PrivatePacketsNeverReachTheReceiver)
{
    TestLogRoot log;
    ScriptedPeer peer;
    RecordingSocket socket;
    connectDirect(socket, peer);
    // A packet holding a private query element is to be dropped; the packet after it proves that
    // the reader kept going.
    peer.sendPacket("<iq><query><private>x</private></query></iq>");
    peer.sendPacket("<iq id=\"after\"/>");
    ASSERT_TRUE(waitUntil([&] { return !socket.packets.isEmpty(); }));
    // Because the wait only ends when the first packet arrives, a size of exactly 1 is what shows
    // the private packet never reached packets.
    ASSERT_EQ(socket.packets.size(), 1);
    EXPECT_EQ(socket.packets[0], QByteArray("<iq id=\"after\"/>"));
}

TEST(TSocketBaseTest, ServiceClosingTheConnectionTakesTheLostPath)
{
    TestLogRoot log;
    ScriptedPeer peer;
    RecordingSocket socket;
    connectDirect(socket, peer);
    peer.sendPacket("<last/>");
    // Closing right after the send checks that the last packet is still delivered before the loss
    // is handled.
    peer.close();
    // A close by the peer is expected to count as exactly one disconnect, the same as a local
    // Disconnect.
    ASSERT_TRUE(waitUntil([&] { return socket.disconnects == 1; }));
    EXPECT_EQ(socket.packets, QList<QByteArray> { "<last/>" });
    EXPECT_FALSE(socket.isConnected());
    EXPECT_TRUE(log.logText().contains(QStringLiteral("DisConnected!")));
    // Nothing is written any more, and nothing crashes.
    socket.SendPackage("<x/>", 4);
}

TEST(TSocketBaseTest, DisconnectEndsTheConnectionAndRaisesDisconnected)
{
    TestLogRoot log;
    ScriptedPeer peer;
    RecordingSocket socket;
    connectDirect(socket, peer);
    socket.Disconnect();
    // Checked without waiting: Disconnect is expected to raise the disconnected event before it
    // returns.
    EXPECT_EQ(socket.disconnects, 1);
    EXPECT_FALSE(socket.isConnected());
    EXPECT_TRUE(waitUntil([&] { return !peer.isClientConnected(); }));
    // Reading is expected to have stopped within 5000 ms of the disconnect.
    EXPECT_TRUE(socket.waitForReaders(5000));
    socket.SendPackage("<x/>", 4);
    // A second Disconnect on an already closed socket must not raise the event again, so
    // disconnects stays 1.
    socket.Disconnect();
    EXPECT_EQ(socket.disconnects, 1);
}

TEST(TSocketBaseTest, ReconnectingStartsPlainAgain)
{
    TestLogRoot log;
    ScriptedPeer first;
    RecordingSocket socket;
    connectDirect(socket, first);
    // Compression is switched on directly, without any handshake, to show that it does not carry
    // over into the next connection.
    socket.startCompression();
    socket.Disconnect();
    ScriptedPeer second;
    // Both resets come before the second connect; connectDirect waits for a Connected state, and
    // an entry left from the first connection would satisfy it early.
    socket.resetCompression();
    socket.states.clear();
    connectDirect(socket, second);
    EXPECT_FALSE(socket.isCompressed());
    socket.SendPackage("<s/>", 4);
    // Bare bytes on the wire prove that the new connection uses the plain framing.
    EXPECT_TRUE(waitUntil([&] { return second.rawReceived() == "<s/>"; }));
}

TEST(TSocketBaseTest, FailedDirectConnectAsksForTheNextServer)
{
    TestLogRoot log;
    RecordingSocket socket;
    // The connection is expected to fail because nothing listens on the port that freeLoopbackPort
    // returns.
    socket.Connect(QStringLiteral("127.0.0.1"), freeLoopbackPort(), directSettings());
    ASSERT_TRUE(waitUntil([&] { return socket.states.contains(QStringLiteral("Timeout")); }));
    // A failed direct connect asks once for the next server, and counts neither as a disconnect
    // nor as a proxy failure.
    EXPECT_EQ(socket.nextServer, 1);
    EXPECT_EQ(socket.disconnects, 0);
    EXPECT_TRUE(socket.proxyFailures.isEmpty());
    EXPECT_TRUE(log.logText().contains(QStringLiteral("Connect Failed!")));
    EXPECT_TRUE(log.logText().contains(QStringLiteral("Connect Server 127.0.0.1:")));
}

// One malformed-input case: compressed switches both sides to compressed first, bytes builds the
// input from the peer so rows can use its encoder, closeAfter has the peer close after sending,
// and logged is text the log must contain.
struct BadInputRow {
    const char* name;
    bool compressed;
    std::function<QByteArray(ScriptedPeer&)> bytes;
    bool closeAfter;
    const char* logged;
};

class BadInputRows : public testing::TestWithParam<BadInputRow> { };

TEST_P(BadInputRows, ClosesTheConnectionWithALogLine)
{
    const BadInputRow& row = GetParam();
    TestLogRoot log;
    ScriptedPeer peer;
    RecordingSocket socket;
    socket.onPacket = [&](const QByteArray& packet) {
        if (packet == "<compressed/>") {
            socket.startCompression();
        }
    };
    ConnectionSettings settings = directSettings();
    // A 1 MiB cap, which the first row exceeds by one byte: 1048577 against 1048576.
    settings.maxPacketLength = 1024 * 1024;
    connectDirect(socket, peer, settings);
    if (row.compressed) {
        peer.sendPacket("<compressed/>");
        // The peer switches only after sending the confirmation, so the confirmation itself goes
        // out plain.
        peer.startCompression();
        ASSERT_TRUE(waitUntil([&] { return socket.isCompressed(); }));
    }
    // before includes the <compressed/> packet when there is one; the bad input must add no packet
    // to it.
    const int before = int(socket.packets.size());
    peer.sendRaw(row.bytes(peer));
    if (row.closeAfter) {
        peer.close();
    }
    ASSERT_TRUE(waitUntil([&] { return socket.disconnects == 1; }));
    EXPECT_EQ(socket.packets.size(), before);
    EXPECT_FALSE(socket.isConnected());
    EXPECT_TRUE(log.logText().contains(QLatin1String(row.logged))) << log.logText().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !peer.isClientConnected(); }));
}

QByteArray prefixBytes(std::uint32_t value)
{
    std::string out;
    qelu::WirePrefix::append(out, value);
    return QByteArray(out.data(), qsizetype(out.size()));
}

// Each row ends the connection: a plain length one above the cap, a compressed inflated length of
// 0x7FFFFFFF, a chunk length of 32768, eight bytes that do not inflate, a cut encoded packet, a
// cut plain packet, and a wrong terminator.
INSTANTIATE_TEST_SUITE_P(TSocketBaseTest, BadInputRows,
    testing::Values(BadInputRow { "PlainLengthAboveTheCap", false,
                        [](ScriptedPeer&) { return prefixBytes(1024 * 1024 + 1) + QByteArray(100, 'x'); },
                        false, "PacketTooLarge" },
        BadInputRow { "CompressedLengthAboveTheCap", true,
            [](ScriptedPeer&) { return prefixBytes(0x7FFFFFFF) + prefixBytes(10); }, false,
            "PacketTooLarge" },
        BadInputRow { "ChunkLongerThan32767", true,
            [](ScriptedPeer&) { return prefixBytes(100) + prefixBytes(32768) + QByteArray(100, 'x'); }, false,
            "ChunkTooLarge" },
        BadInputRow { "CorruptDeflateData", true,
            [](ScriptedPeer&) {
                // The chunk prefix of 8 matches the eight bytes that follow, so only the inflate
                // step can reject them.
                return prefixBytes(100) + prefixBytes(8) + QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
            },
            false, "CorruptData" },
        BadInputRow { "ClosedInsideAChunk", true,
            [](ScriptedPeer& peer) {
                std::string out;
                peer.encoder.encodePacket(std::string(5000, 'q'), out);
                // Keeping half of the encoded bytes cuts the stream inside the chunk, and the peer
                // then closes because closeAfter is set.
                return QByteArray(out.data(), qsizetype(out.size()) / 2);
            },
            true, "closed the connection inside a packet" },
        BadInputRow { "ClosedInsidAPlainPacket", false,
            [](ScriptedPeer&) { return prefixBytes(300) + QByteArray(10, 'x'); }, true,
            "closed the connection inside a packet" },
        BadInputRow { "BadTerminator", true,
            [](ScriptedPeer& peer) {
                std::string out;
                peer.encoder.encodePacket("<a/>", out);
                // The last byte of an encoded packet is its zero terminator; overwriting it with X
                // leaves the packet otherwise intact.
                out.back() = 'X';
                return QByteArray(out.data(), qsizetype(out.size()));
            },
            false, "BadTerminator" }),
    [](const testing::TestParamInfo<BadInputRow>& info) { return info.param.name; });

} // namespace
