/*
 * Feeds WireEncoder output back through WireDecoder in each direction. Each run sends a few plain
 * packets, switches to compression, then sends compressed packets around the prefix-form
 * boundaries, random data and keep-alives. The wire is fed in pieces chosen by randomCuts for
 * three seeds. The decoded events must match what was sent, keep-alives included.
 */
#include "WireTestSupport.h"
#include "wire/WireDecoder.h"
#include "wire/WireEncoder.h"

#include <gtest/gtest.h>
#include <random>

using namespace qelu;

namespace {

using Events = std::vector<std::optional<std::string>>;

// Returns increasing cut positions, each 1 to maxPiece bytes after the previous one and all
// between 1 and size - 1, so no piece is empty. With maxPiece 7 every piece is 1 to 7 bytes, and a
// given seed always yields the same cuts.
std::vector<std::size_t> randomCuts(std::size_t size, std::size_t maxPiece, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1 + random() % maxPiece; at < size; at += 1 + random() % maxPiece)
        cuts.push_back(at);
    return cuts;
}

class WireRoundTripTest : public testing::TestWithParam<WireDirection> { };

// A connection's life: plain packets, the switch, then compressed packets of every size
// that matters to the framing, with keep-alives, read in arbitrary pieces.
TEST_P(WireRoundTripTest, PacketsArriveAsSent)
{
    const WireDirection direction = GetParam();
    const std::vector<std::string> plainPackets = { "<stream:stream>", stanzaText(300, 7), "<compress/>" };
    std::vector<std::optional<std::string>> compressedPackets;
    // 127/128 and 32767/32768 sit on both sides of the one-, two- and six-byte prefix forms.
    for (std::size_t size : { 1, 127, 128, 200, 1024, 10240, 16384, 16385, 32767, 32768, 100000 })
        compressedPackets.emplace_back(stanzaText(size, static_cast<unsigned>(size)));
    // Entries without text are sent with encodeKeepAlive and must decode as keep-alives.
    compressedPackets.emplace_back(std::nullopt);
    compressedPackets.emplace_back(randomBytes(50000));
    compressedPackets.emplace_back(std::nullopt);
    compressedPackets.emplace_back(std::nullopt);
    compressedPackets.emplace_back("<presence/>");

    WireEncoder encoder(direction);
    std::string plainWire;
    for (const auto& packet : plainPackets)
        encoder.encodePacket(packet, plainWire);
    // Plain packets are encoded before this call and compressed ones after, so the decoder must
    // switch at the same point in the stream.
    encoder.startCompression();
    std::string compressedWire;
    for (const auto& packet : compressedPackets) {
        if (packet)
            encoder.encodePacket(*packet, compressedWire);
        else
            encoder.encodeKeepAlive(compressedWire);
    }

    for (unsigned seed : { 1u, 2u, 3u }) {
        SCOPED_TRACE(seed);
        // Seed 1 feeds pieces of at most 7 bytes; seeds 2 and 3 allow pieces of up to 3000 and
        // 4500 bytes.
        const std::size_t maxPiece = seed == 1 ? 7 : seed * 1500;
        WireDecoder decoder(direction);
        Events events;
        if (direction == WireDirection::ClientToService) {
            // No framing before the switch: the stanza parser sees one byte stream.
            const DecodeRun plain
                = decodeWithCuts(decoder, plainWire, randomCuts(plainWire.size(), maxPiece, seed));
            std::string joined;
            // A stray keep-alive would add its marker text to joined and fail the comparison.
            for (const auto& event : plain.events)
                joined += event.value_or("(keep-alive)");
            EXPECT_EQ(joined, plainPackets[0] + plainPackets[1] + plainPackets[2]);
            // The same decoder carries on, now reading compressed framing.
            decoder.startCompression();
            const DecodeRun compressed
                = decodeWithCuts(decoder, compressedWire, randomCuts(compressedWire.size(), maxPiece, seed));
            events = compressed.events;
            EXPECT_EQ(compressed.error, WireError::None);
        } else {
            // Here plain packets are framed too, so one wire holds everything and the hook
            // switches as soon as "<compress/>" is decoded.
            const std::string wire = plainWire + compressedWire;
            const DecodeRun run = decodeWithCuts(decoder, wire, randomCuts(wire.size(), maxPiece, seed),
                [](WireDecoder& d, std::string_view packet) {
                    if (packet == "<compress/>")
                        d.startCompression();
                });
            // The first three events must be the plain packets; the rest are compared with the
            // compressed packets below.
            ASSERT_GE(run.events.size(), plainPackets.size());
            for (std::size_t i = 0; i < plainPackets.size(); ++i)
                EXPECT_EQ(run.events[i], plainPackets[i]);
            events.assign(
                run.events.begin() + static_cast<std::ptrdiff_t>(plainPackets.size()), run.events.end());
            EXPECT_EQ(run.error, WireError::None);
        }
        ASSERT_EQ(events.size(), compressedPackets.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            EXPECT_TRUE(events[i] == compressedPackets[i]) << "packet " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, WireRoundTripTest,
    testing::Values(WireDirection::ClientToService, WireDirection::ServiceToClient),
    [](const testing::TestParamInfo<WireDirection>& info) {
        return info.param == WireDirection::ClientToService ? "ClientToService" : "ServiceToClient";
    });

} // namespace
