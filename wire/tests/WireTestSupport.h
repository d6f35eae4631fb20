#pragma once
// Test data, a framing reader written from the format description, and a harness that
// feeds a decoder in given pieces.

#include "wire/WireDecoder.h"
#include "wire/WireError.h"
#include "wire/WireFormat.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qelu {
void PrintTo(WireError error, std::ostream* out);
void PrintTo(WireDecoder::Result result, std::ostream* out);
void PrintTo(WireDirection direction, std::ostream* out);
} // namespace qelu

// Bytes from their values: bytesOf({0x80, 0x00}).
std::string bytesOf(std::initializer_list<int> values);
std::string prefixOf(std::uint32_t value);
// Stanza-like XML text of exactly size bytes; different seeds give different text.
std::string stanzaText(std::size_t size, unsigned seed = 1);
// Bytes that do not compress.
std::string randomBytes(std::size_t size, unsigned seed = 1);

// One compressed packet as the format describes it: the announced length (service to
// client only) and the chunks before the terminating 0x00. A keep-alive has no chunks.
struct CompressedFrame {
    std::uint32_t announced = 0;
    std::vector<std::string> chunks;
};
// Splits compressed wire bytes into frames; fails the test on bytes that do not parse.
std::vector<CompressedFrame> splitCompressedFrames(qelu::WireDirection direction, std::string_view wire);

// What a decoder gave: packets in order, keep-alives as nullopt, and the final error
// after finish().
struct DecodeRun {
    std::vector<std::optional<std::string>> events;
    qelu::WireError error = qelu::WireError::None;
};

// Called with each packet; may switch the decoder to compression.
using PacketHook = std::function<void(qelu::WireDecoder&, std::string_view packet)>;

// Feeds wire cut at the given ascending positions, draining next() after every piece,
// then calls finish().
DecodeRun decodeWithCuts(qelu::WireDecoder& decoder, std::string_view wire,
    const std::vector<std::size_t>& cuts, const PacketHook& onPacket = {});

// Every way of cutting wire that the split tests try: whole, at each single position, and
// byte by byte.
std::vector<std::vector<std::size_t>> cutPatterns(std::size_t size);
