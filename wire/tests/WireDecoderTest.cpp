/*
 * Checks WireDecoder against wire bytes built by hand and from ReferenceDeflater output, in both
 * directions, before and after compression starts. Each table row is decoded on a fresh decoder
 * once per cut pattern from cutPatterns. Every split must give the same packet events and the same
 * final error. Service-to-client frames announce the uncompressed length before their chunks;
 * client-to-service frames send only the chunks and a 0x00 terminator. Rows that fail also check
 * that the error persists once more bytes are fed.
 */
#include "wire/WireDecoder.h"
#include "ReferenceZlib.h"
#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace qelu;

namespace {

constexpr auto kToService = WireDirection::ClientToService;
constexpr auto kToClient = WireDirection::ServiceToClient;
using Events = std::vector<std::optional<std::string>>;
// An event without text is how a keep-alive appears in Events.
const std::optional<std::string> kKeepAlive = std::nullopt;

// Deflate output cut into chunks of chunkSize bytes (0: one chunk). The last chunk keeps
// at least the final 9 bytes, which always reach back into the packet's last deflate
// symbol: a packet's last chunk must produce its last bytes, never carry only the flush
// marker, since the terminator follows as soon as the announced length is inflated.
std::string chunked(std::string_view deflated, std::size_t chunkSize)
{
    std::string out;
    // A chunkSize of zero makes one chunk of all of deflated.
    if (chunkSize == 0)
        chunkSize = deflated.size();
    while (!deflated.empty()) {
        // The whole rest is taken once fewer than chunkSize + 9 bytes remain; 25 bytes at
        // chunkSize 7 give chunks of 7, 7 and 11. Empty input yields no chunks at all.
        const std::size_t size = deflated.size() < chunkSize + 9 ? deflated.size() : chunkSize;
        const auto chunk = deflated.substr(0, size);
        // Each chunk is preceded by its own length prefix.
        out += prefixOf(static_cast<std::uint32_t>(chunk.size()));
        out.append(chunk);
        deflated.remove_prefix(chunk.size());
    }
    return out;
}

std::string toClient(
    ReferenceDeflater& deflater, std::string_view text, std::size_t chunkSize = 0, int flush = Z_FULL_FLUSH)
{
    // A service-to-client packet: the uncompressed text length, the prefixed chunks, then a 0x00
    // terminator.
    return prefixOf(static_cast<std::uint32_t>(text.size()))
        + chunked(deflater.deflate(text, flush), chunkSize) + bytesOf({ 0x00 });
}

std::string toService(ReferenceDeflater& deflater, std::string_view text, std::size_t chunkSize = 0)
{
    // A client-to-service packet carries no announced length, only the prefixed chunks and the
    // 0x00 terminator.
    return chunked(deflater.deflate(text), chunkSize) + bytesOf({ 0x00 });
}

struct StreamRow {
    std::string name;
    WireDirection direction;
    bool compressed;
    std::string wire;
    Events events;
    WireError error = WireError::None;
    // Default limits unless the row gives its own. Rows use the first value as the packet-length
    // bound, so {100, 32767} still accepts a 100-byte packet.
    WireLimits limits = {};

    void PrintTo(const StreamRow& row, std::ostream* out) { *out << row.name; }
};

std::string rowName(const testing::TestParamInfo<StreamRow>& info)
{
    return info.param.name;
}

void expectSameForEveryCut(const StreamRow& row)
{
    for (const auto& cuts : cutPatterns(row.wire.size())) {
        SCOPED_TRACE(
            testing::Message() << cuts.size() << " cuts, the first at " << (cuts.empty() ? 0 : cuts.front()));
        WireDecoder decoder(row.direction, row.limits);
        // Compression starts before any byte is fed, so all of row.wire is read as compressed
        // framing.
        if (row.compressed)
            decoder.startCompression();
        const DecodeRun run = decodeWithCuts(decoder, row.wire, cuts);
        // The error is compared before the events so that a mismatch shows the decoder's own
        // message.
        ASSERT_EQ(run.error, row.error) << decoder.errorMessage();
        ASSERT_EQ(run.events, row.events);
        if (row.error != WireError::None) {
            // A decoder that stops with an error must also give a non-empty message.
            EXPECT_FALSE(decoder.errorMessage().empty());
            // Final: the decoder takes nothing more.
            decoder.feed(bytesOf({ 0x00, 0x00 }));
            EXPECT_EQ(decoder.next(), WireDecoder::Result::Error);
            EXPECT_EQ(decoder.error(), row.error);
        }
    }
}

// ---- Streams that decode ----

std::vector<StreamRow> goodStreams()
{
    std::vector<StreamRow> rows;
    const std::string text200 = stanzaText(200, 1);
    const std::string text1k = stanzaText(1000, 2);
    const std::string text40k = stanzaText(40000, 3);

    // Covers the one-byte prefix boundary with packets of 127 and 128 bytes. It also covers a lone
    // 0x00, an empty packet that comes out as a keep-alive.
    rows.push_back({ "PlainServicePackets", kToClient, false,
        prefixOf(4) + "<a/>" + prefixOf(200) + text200 + bytesOf({ 0x00 }) + prefixOf(127)
            + text1k.substr(0, 127) + prefixOf(128) + text1k.substr(0, 128),
        { "<a/>", text200, kKeepAlive, text1k.substr(0, 127), text1k.substr(0, 128) } });
    rows.push_back({ "PlainServiceLongFormLength", kToClient, false,
        bytesOf({ 0x80, 0x00, 0x00, 0x00, 0x80, 0x00 }) + stanzaText(32768), { stanzaText(32768) } });
    // A packet exactly at the 100-byte packet limit still decodes.
    rows.push_back({ "PlainServicePacketAtLimit", kToClient, false, prefixOf(100) + text200.substr(0, 100),
        { text200.substr(0, 100) }, WireError::None, { 100, 32767 } });
    {
        ReferenceDeflater deflater;
        // One statement per packet: the deflater's calls must run in wire order.
        std::string wire = toClient(deflater, text200);
        // In the service direction a keep-alive is an announced length of 0 followed directly by
        // the terminator.
        wire += bytesOf({ 0x00, 0x00 });
        wire += toClient(deflater, text1k);
        // 40,000 bytes sent in 1000-byte chunks, the last chunk absorbing the tail under chunked's
        // 9-byte rule.
        wire += toClient(deflater, text40k, 1000);
        rows.push_back(
            { "CompressedServicePackets", kToClient, true, wire, { text200, kKeepAlive, text1k, text40k } });
    }
    {
        ReferenceDeflater deflater;
        // Seven-byte chunks end in the middle of deflate symbols, so the decoder must carry
        // inflate state across chunk boundaries.
        rows.push_back({ "CompressedServiceChunksCutAnywhere", kToClient, true, toClient(deflater, text1k, 7),
            { text1k } });
    }
    {
        // A peer that keeps its history between packets: the second packet only inflates
        // on the stream that inflated the first.
        ReferenceDeflater deflater;
        // Z_SYNC_FLUSH keeps the history, while the default Z_FULL_FLUSH resets it. The decoder
        // must therefore keep one inflate stream across packets, not start one per packet.
        std::string wire = toClient(deflater, text1k, 0, Z_SYNC_FLUSH);
        wire += toClient(deflater, text1k, 0, Z_SYNC_FLUSH);
        rows.push_back({ "CompressedServiceStreamCarriesOn", kToClient, true, wire, { text1k, text1k } });
    }
    {
        ReferenceDeflater deflater;
        rows.push_back(
            { "CompressedServicePacketAtLimit", kToClient, true, toClient(deflater, text200.substr(0, 100)),
                { text200.substr(0, 100) }, WireError::None, { 100, 32767 } });
    }
    {
        ReferenceDeflater deflater;
        std::string wire = toService(deflater, text200);
        // In the client direction a lone 0x00 between packets is a keep-alive; the two extra bytes
        // after the second packet give two of them.
        wire += bytesOf({ 0x00 });
        // Sent in chunks of 100 bytes.
        wire += toService(deflater, text1k, 100);
        wire += bytesOf({ 0x00, 0x00 });
        wire += toService(deflater, text40k);
        rows.push_back({ "CompressedClientPackets", kToService, true, wire,
            { text200, kKeepAlive, text1k, kKeepAlive, kKeepAlive, text40k } });
    }
    {
        // 40,000 random bytes deflate to a little more, so the first chunk is exactly at
        // the chunk limit.
        ReferenceDeflater deflater;
        const std::string random = randomBytes(40000);
        rows.push_back({ "CompressedClientChunkAtLimit", kToService, true, toService(deflater, random, 32767),
            { random } });
    }
    {
        ReferenceDeflater deflater;
        rows.push_back(
            { "CompressedClientPacketAtLimit", kToService, true, toService(deflater, text200.substr(0, 100)),
                { text200.substr(0, 100) }, WireError::None, { 100, 32767 } });
    }
    return rows;
}

class WireDecoderStreamTest : public testing::TestWithParam<StreamRow> { };

TEST_P(WireDecoderStreamTest, DecodesInAnySplit)
{
    expectSameForEveryCut(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, WireDecoderStreamTest, testing::ValuesIn(goodStreams()), rowName);

// ---- Streams that must end the connection ----

std::vector<StreamRow> badStreams()
{
    std::vector<StreamRow> rows;
    const std::string hello = "hello";
    const std::string helloPlain = prefixOf(5) + hello;
    // Each call builds with its own deflater, so the result starts a new stream with the header
    // already dropped, as a connection's first compressed bytes do.
    auto fresh = [](auto build) {
        ReferenceDeflater deflater;
        return build(deflater);
    };
    const std::string helloToClient = fresh([&](ReferenceDeflater& d) { return toClient(d, hello); });
    const std::string helloToService = fresh([&](ReferenceDeflater& d) { return toService(d, hello); });
    // Bare deflate output with no framing, for rows that add their own announced length and
    // terminator.
    const std::string helloChunk = fresh([&](ReferenceDeflater& d) { return d.deflate(hello); });

    // Lengths and chunks above the limits.
    rows.push_back({ "PlainServiceLengthAboveLimit", kToClient, false, helloPlain + prefixOf(1001), { hello },
        WireError::PacketTooLarge, { 1000, 32767 } });
    // Nothing follows this prefix, yet the expected error is PacketTooLarge rather than
    // Incomplete, so the decoder rejects on the announced length alone.
    rows.push_back({ "PlainServiceLengthAboveDefaultLimit", kToClient, false, prefixOf((16u << 20) + 1), {},
        WireError::PacketTooLarge });
    rows.push_back({ "CompressedServiceLengthAboveDefaultLimit", kToClient, true,
        helloToClient + prefixOf((16u << 20) + 1), { hello }, WireError::PacketTooLarge });
    // This direction has no announced length, so the limit can only be held against inflated
    // output: 1 MiB of 'a' against a 65,536-byte limit.
    rows.push_back({ "CompressedClientInflatesAboveLimit", kToService, true,
        fresh([](ReferenceDeflater& d) { return toService(d, std::string(1 << 20, 'a')); }), {},
        WireError::PacketTooLarge, { 65536, 32767 } });
    // The announced 40,000 is within the default limit, but the chunk prefix of 32768 is one more
    // than the 32,767-byte chunk that CompressedClientChunkAtLimit accepts.
    rows.push_back({ "CompressedServiceChunkTooLong", kToClient, true, prefixOf(40000) + prefixOf(32768), {},
        WireError::ChunkTooLarge });
    rows.push_back({ "CompressedClientChunkTooLong", kToService, true, helloToService + prefixOf(32768),
        { hello }, WireError::ChunkTooLarge });

    // Deflate data zlib rejects.
    const std::string invalidBlockType = bytesOf({ 0x07, 0x00 });
    // Hand-made bytes that zlib refuses: invalidBlockType is sent as a two-byte chunk, and these
    // as a five-byte chunk.
    const std::string badStoredLengths = bytesOf({ 0x00, 0x00, 0x00, 0x00, 0x00 });
    rows.push_back({ "CompressedServiceInvalidBlockType", kToClient, true,
        prefixOf(5) + prefixOf(2) + invalidBlockType + bytesOf({ 0x00 }), {}, WireError::CorruptData });
    rows.push_back({ "CompressedClientBadStoredLengths", kToService, true,
        prefixOf(5) + badStoredLengths + bytesOf({ 0x00 }), {}, WireError::CorruptData });
    // The good packet before the bad chunk is still delivered as an event.
    rows.push_back({ "CompressedClientGarbageAfterGoodPacket", kToService, true,
        helloToService + prefixOf(2) + invalidBlockType + bytesOf({ 0x00 }), { hello },
        WireError::CorruptData });
    // A peer that closes its deflate stream with Z_FINISH gets StreamEnded instead of its text.
    rows.push_back({ "CompressedServiceStreamFinished", kToClient, true,
        prefixOf(5) + chunked(fresh([&](ReferenceDeflater& d) { return d.deflate(hello, Z_FINISH); }), 0)
            + bytesOf({ 0x00 }),
        {}, WireError::StreamEnded });
    rows.push_back({ "CompressedClientStreamFinished", kToService, true,
        chunked(fresh([&](ReferenceDeflater& d) { return d.deflate(hello, Z_FINISH); }), 0)
            + bytesOf({ 0x00 }),
        {}, WireError::StreamEnded });

    // Lengths that disagree with the data.
    rows.push_back({ "CompressedServiceChunksInflateTooMuch", kToClient, true,
        prefixOf(3) + chunked(helloChunk, 0) + bytesOf({ 0x00 }), {}, WireError::PacketOverrun });
    // "hello" inflates to 5 bytes. Announcing 3 gives PacketOverrun, and announcing 10 leaves the
    // packet short when the terminator arrives. Announcing 5 but sending 0x01 where the terminator
    // belongs gives BadTerminator.
    rows.push_back({ "CompressedServiceChunksInflateTooLittle", kToClient, true,
        prefixOf(10) + chunked(helloChunk, 0) + bytesOf({ 0x00 }), {}, WireError::PacketCutShort });
    rows.push_back({ "CompressedServiceBadTerminator", kToClient, true,
        prefixOf(5) + chunked(helloChunk, 0) + bytesOf({ 0x01 }), {}, WireError::BadTerminator });

    // The connection closes too early.
    rows.push_back({ "PlainServiceCutInLength", kToClient, false, helloPlain + bytesOf({ 0x80 }), { hello },
        WireError::Incomplete });
    // An announced 10 followed by only five bytes. Like the lone 0x80 above, which begins a
    // two-byte prefix that never gets its second byte, it leaves the stream in mid-frame.
    rows.push_back({ "PlainServiceCutInPacket", kToClient, false, helloPlain + prefixOf(10) + hello,
        { hello }, WireError::Incomplete });
    // 0x80 0x00 0x00 opens the six-byte form and ends three bytes short of it.
    rows.push_back({ "CompressedServiceCutInLength", kToClient, true,
        helloToClient + bytesOf({ 0x80, 0x00, 0x00 }), { hello }, WireError::Incomplete });
    // A second packet's announced length arrives, but none of its chunks.
    rows.push_back({ "CompressedServiceCutBeforeChunk", kToClient, true, helloToClient + prefixOf(5),
        { hello }, WireError::Incomplete });
    // Dropping three bytes removes the terminator and the last two chunk bytes; the rows below
    // that drop one byte remove only the terminator.
    rows.push_back({ "CompressedServiceCutInChunk", kToClient, true,
        helloToClient + helloToClient.substr(0, helloToClient.size() - 3), { hello },
        WireError::Incomplete });
    rows.push_back({ "CompressedServiceCutBeforeTerminator", kToClient, true,
        helloToClient + helloToClient.substr(0, helloToClient.size() - 1), { hello },
        WireError::Incomplete });
    rows.push_back({ "CompressedClientCutInChunk", kToService, true,
        helloToService + helloToService.substr(0, helloToService.size() - 3), { hello },
        WireError::Incomplete });
    rows.push_back({ "CompressedClientCutBeforeTerminator", kToService, true,
        helloToService + helloToService.substr(0, helloToService.size() - 1), { hello },
        WireError::Incomplete });
    return rows;
}

class WireDecoderBadInputTest : public testing::TestWithParam<StreamRow> { };

TEST_P(WireDecoderBadInputTest, StopsWithErrorInAnySplit)
{
    expectSameForEveryCut(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, WireDecoderBadInputTest, testing::ValuesIn(badStreams()), rowName);

// ---- Before compression, what the client sends has no framing ----

TEST(WireDecoderTest, PassesPlainClientBytesThrough)
{
    const std::string text = stanzaText(300);
    for (const auto& cuts : cutPatterns(text.size())) {
        // Without compression the client direction has no framing, so every fed piece should come
        // straight out as one event holding its bytes.
        WireDecoder decoder(kToService);
        const DecodeRun run = decodeWithCuts(decoder, text, cuts);
        std::string joined;
        for (const auto& event : run.events) {
            ASSERT_TRUE(event.has_value());
            joined += *event;
        }
        EXPECT_EQ(joined, text);
        // One event per piece, cuts.size() + 1 in all: the decoder neither holds bytes back nor
        // merges pieces.
        EXPECT_EQ(run.events.size(), cuts.size() + 1);
        EXPECT_EQ(run.error, WireError::None);
    }
}

// The service's confirmation and the first compressed packets can arrive in one read; the
// switch after the confirmation applies to the bytes behind it.
TEST(WireDecoderTest, SwitchesToCompressionBetweenPacketsOfOneRead)
{
    const std::string confirmation = "<compressed xmlns='http://jabber.org/protocol/compress'/>";
    const std::string stream = stanzaText(500);
    ReferenceDeflater deflater;
    // Two plain packets, the confirmation among them, then compressed packets from one deflater
    // with a compressed keep-alive between them.
    std::string wire
        = prefixOf(4) + "<a/>" + prefixOf(static_cast<std::uint32_t>(confirmation.size())) + confirmation;
    wire += toClient(deflater, stream);
    wire += bytesOf({ 0x00, 0x00 });
    wire += toClient(deflater, "<b/>");
    // Runs for each decoded packet. Starting compression from inside it must affect bytes already
    // fed but not yet decoded, which a pattern with no cuts, all bytes in one piece, puts to the
    // test.
    const PacketHook switchOnConfirmation = [&](WireDecoder& decoder, std::string_view packet) {
        if (packet == confirmation)
            decoder.startCompression();
    };
    for (const auto& cuts : cutPatterns(wire.size())) {
        WireDecoder decoder(kToClient);
        const DecodeRun run = decodeWithCuts(decoder, wire, cuts, switchOnConfirmation);
        ASSERT_EQ(run.events, (Events { "<a/>", confirmation, stream, kKeepAlive, "<b/>" }));
        ASSERT_EQ(run.error, WireError::None);
    }
}

} // namespace
