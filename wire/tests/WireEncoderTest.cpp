#include "wire/WireEncoder.h"
#include "ReferenceZlib.h"
#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace qelu;

namespace {

constexpr auto kToService = WireDirection::ClientToService;
constexpr auto kToClient = WireDirection::ServiceToClient;

// Everything the encoder writes without deflating: plain packets and keep-alives.
struct FrameRow {
    const char* name;
    WireDirection direction;
    bool compressed;
    std::optional<std::string> packet; // nullopt: a keep-alive
    std::string expected;
};

void PrintTo(const FrameRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string kText300 = stanzaText(300);
const std::string kText32768 = stanzaText(32768);

const FrameRow kFrames[] = {
    { "PlainClientPacketIsItsBytes", kToService, false, "<stream:stream to=\"qelu\">",
        "<stream:stream to=\"qelu\">" },
    { "PlainClientLongPacketHasNoPrefix", kToService, false, kText300, kText300 },
    { "PlainServicePacketIsPrefixed", kToClient, false, "abc", bytesOf({ 0x03 }) + "abc" },
    { "PlainServicePacketOf128", kToClient, false, std::string(128, 'x'),
        bytesOf({ 0x80, 0x80 }) + std::string(128, 'x') },
    { "PlainServicePacketOf32768", kToClient, false, kText32768,
        bytesOf({ 0x80, 0x00, 0x00, 0x00, 0x80, 0x00 }) + kText32768 },
    { "PlainClientKeepAliveIsNothing", kToService, false, std::nullopt, "" },
    { "PlainClientEmptyPacketIsNothing", kToService, false, "", "" },
    { "CompressedClientKeepAliveIsOneZero", kToService, true, std::nullopt, bytesOf({ 0x00 }) },
    { "CompressedClientEmptyPacketIsKeepAlive", kToService, true, "", bytesOf({ 0x00 }) },
    { "PlainServiceKeepAliveIsEmptyPacket", kToClient, false, std::nullopt, bytesOf({ 0x00 }) },
    { "CompressedServiceKeepAliveIsEmptyPacket", kToClient, true, std::nullopt, bytesOf({ 0x00, 0x00 }) },
};

class WireEncoderFrameTest : public testing::TestWithParam<FrameRow> { };

TEST_P(WireEncoderFrameTest, Writes)
{
    const FrameRow& row = GetParam();
    WireEncoder encoder(row.direction);
    if (row.compressed)
        encoder.startCompression();
    std::string out = "before";
    if (row.packet)
        encoder.encodePacket(*row.packet, out);
    else
        encoder.encodeKeepAlive(out);
    EXPECT_EQ(out, "before" + row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, WireEncoderFrameTest, testing::ValuesIn(kFrames),
    [](const testing::TestParamInfo<FrameRow>& info) { return info.param.name; });

class WireEncoderCompressedTest : public testing::TestWithParam<WireDirection> { };

// Byte for byte what the client's zlib-format stream sends once its header is dropped, and
// readable by the client's receiving side, which puts the header back on the first chunk
// only: so the first chunk lacks the header and the later ones continue the same stream.
TEST_P(WireEncoderCompressedTest, MatchesZlibStreamWithoutHeader)
{
    const std::vector<std::string> packets = { stanzaText(200, 1), stanzaText(1000, 2), stanzaText(10000, 3),
        "<presence/>", stanzaText(200, 1) };
    WireEncoder encoder(GetParam());
    encoder.startCompression();
    std::string wire;
    for (const std::string& packet : packets) {
        encoder.encodePacket(packet, wire);
        encoder.encodeKeepAlive(wire);
    }

    const auto frames = splitCompressedFrames(GetParam(), wire);
    ASSERT_EQ(frames.size(), 2 * packets.size());
    // The service deflates with a 4 KiB window and a small hash, to hold less per client;
    // the client's inflater (32 KiB window) reads it all the same.
    const bool toClient = GetParam() == kToClient;
    ReferenceDeflater deflater(toClient ? 12 : MAX_WBITS, toClient ? 5 : 8);
    ReferenceInflater inflater;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        const CompressedFrame& frame = frames[2 * i];
        const CompressedFrame& keepAlive = frames[2 * i + 1];
        EXPECT_TRUE(keepAlive.chunks.empty());
        EXPECT_EQ(keepAlive.announced, 0u);
        EXPECT_EQ(frame.announced, GetParam() == kToClient ? packets[i].size() : 0u);
        ASSERT_EQ(frame.chunks.size(), 1u);
        EXPECT_EQ(frame.chunks[0], deflater.deflate(packets[i]));
        std::string text;
        ASSERT_TRUE(inflater.inflateChunk(frame.chunks[0], text));
        EXPECT_EQ(text, packets[i]);
    }
}

// Big packets go in chunks a receiver with fixed buffers copes with: none longer than
// 32,767 bytes, none inflating to more than one slice.
TEST_P(WireEncoderCompressedTest, SplitsLargePacketsIntoBoundedChunks)
{
    struct Case {
        const char* name;
        std::string packet;
        std::size_t chunks;
    };
    const Case cases[] = {
        { "OneSlice", stanzaText(kWireSliceLength), 1 },
        { "OneSlicePlusOneByte", stanzaText(kWireSliceLength + 1), 2 },
        { "Incompressible", randomBytes(200000), 13 },
        { "HighlyCompressible", std::string(1 << 20, 'a'), 64 },
    };
    WireEncoder encoder(GetParam());
    encoder.startCompression();
    ReferenceInflater inflater;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string wire;
        encoder.encodePacket(c.packet, wire);
        const auto frames = splitCompressedFrames(GetParam(), wire);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].announced, GetParam() == kToClient ? c.packet.size() : 0u);
        EXPECT_EQ(frames[0].chunks.size(), c.chunks);
        std::string text;
        for (const std::string& chunk : frames[0].chunks) {
            EXPECT_LE(chunk.size(), kWireMaxChunkLength);
            const std::size_t before = text.size();
            ASSERT_TRUE(inflater.inflateChunk(chunk, text));
            EXPECT_LE(text.size() - before, kWireSliceLength);
        }
        EXPECT_TRUE(text == c.packet);
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, WireEncoderCompressedTest, testing::Values(kToService, kToClient),
    [](const testing::TestParamInfo<WireDirection>& info) {
        return info.param == kToService ? "ClientToService" : "ServiceToClient";
    });

} // namespace
