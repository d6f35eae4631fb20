/*
 * Builds inputs and reference tools for wire decoder tests. Test inputs come from literal byte
 * values, encoded prefixes, seeded stanza text and seeded random bytes. splitCompressedFrames
 * parses compressed wire independently of the decoder: for service-to-client traffic it reads an
 * announced length first, then length-prefixed chunks until a zero length. decodeWithCuts feeds a
 * decoder in pieces split at positions from cutPatterns, drains next() after each piece and calls
 * finish() last, so tests can compare what the decoder gives for every split.
 */
#include "WireTestSupport.h"

#include "wire/WirePrefix.h"

#include <gtest/gtest.h>
#include <random>

namespace qelu {

// gtest finds these PrintTo overloads through argument lookup in qelu, so failure messages show
// enum names instead of raw numbers.
void PrintTo(WireError error, std::ostream* out)
{
    *out << wireErrorName(error);
}

void PrintTo(WireDecoder::Result result, std::ostream* out)
{
    switch (result) {
    case WireDecoder::Result::NeedMoreData:
        *out << "NeedMoreData";
        return;
    case WireDecoder::Result::Packet:
        *out << "Packet";
        return;
    case WireDecoder::Result::KeepAlive:
        *out << "KeepAlive";
        return;
    case WireDecoder::Result::Error:
        *out << "Error";
        return;
    }
}

void PrintTo(WireDirection direction, std::ostream* out)
{
    *out << (direction == WireDirection::ClientToService ? "ClientToService" : "ServiceToClient");
}

} // namespace qelu

using namespace qelu;

// Each int is narrowed to char, so values 0x00 to 0xFF become the byte with that value.
std::string bytesOf(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

std::string prefixOf(std::uint32_t value)
{
    std::string out;
    WirePrefix::append(out, value);
    return out;
}

std::string stanzaText(std::size_t size, unsigned seed)
{
    static const char* const names[] = { "alice", "bob", "carol", "dave", "erin", "frank" };
    static const char* const bodies[] = { "See you at noon", "新闻频道已更新", "ok",
        "The feed moved to a new address", "周末一起吃饭吗？" };
    // A fixed seed makes the text repeat exactly for that seed, so failures reproduce.
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        const auto id = std::to_string(random() % 100000);
        const char* from = names[random() % 6];
        const char* to = names[random() % 6];
        text += "<message id=\"" + id + "\" type=\"chat\" from=\"" + from + "@qelu.example/desk\" to=\"" + to
            + "@qelu.example\"><body>" + bodies[random() % 5] + "</body></message>";
        text += "<iq type=\"result\" id=\"" + id + "\"><query xmlns=\"qelu:rss\"><item channel=\""
            + std::to_string(random() % 5000) + "\" title=\"" + bodies[random() % 5] + "\"/></query></iq>";
    }
    // Truncation can cut the last stanza anywhere, including inside a multi-byte UTF-8 character.
    text.resize(size);
    return text;
}

std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}

std::vector<CompressedFrame> splitCompressedFrames(WireDirection direction, std::string_view wire)
{
    std::vector<CompressedFrame> frames;
    // A read that consumes 0 bytes means the prefix is incomplete, and returning false ends
    // parsing.
    auto readPrefix = [&wire](std::uint32_t& value) {
        const std::size_t size = WirePrefix::read(wire, value);
        wire.remove_prefix(size);
        return size != 0;
    };
    while (!wire.empty()) {
        CompressedFrame frame;
        if (direction == WireDirection::ServiceToClient && !readPrefix(frame.announced)) {
            ADD_FAILURE() << "cut inside a packet length";
            return frames;
        }
        for (;;) {
            std::uint32_t length = 0;
            if (!readPrefix(length)) {
                ADD_FAILURE() << "cut inside a chunk length";
                return frames;
            }
            // A zero length ends the frame, so a frame with no chunks before it is a keep-alive.
            if (length == 0)
                break;
            if (wire.size() < length) {
                ADD_FAILURE() << "cut inside a chunk";
                return frames;
            }
            frame.chunks.emplace_back(wire.substr(0, length));
            wire.remove_prefix(length);
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

DecodeRun decodeWithCuts(WireDecoder& decoder, std::string_view wire, const std::vector<std::size_t>& cuts,
    const PacketHook& onPacket)
{
    DecodeRun run;
    std::size_t start = 0;
    // start carries over between calls, so cuts must be ascending and no greater than wire.size(),
    // because each piece is substr(start, end - start).
    auto feedUpTo = [&](std::size_t end) {
        decoder.feed(wire.substr(start, end - start));
        start = end;
        for (;;) {
            // The loop stops on NeedMoreData or Error; errors are taken from finish() instead.
            const auto result = decoder.next();
            if (result == WireDecoder::Result::Packet) {
                run.events.emplace_back(std::string(decoder.packet()));
                if (onPacket)
                    onPacket(decoder, decoder.packet());
            } else if (result == WireDecoder::Result::KeepAlive) {
                run.events.emplace_back(std::nullopt);
            } else {
                break;
            }
        }
    };
    for (std::size_t cut : cuts)
        feedUpTo(cut);
    // This final feed covers the tail after the last cut; with no cuts, the whole wire goes in one
    // piece.
    feedUpTo(wire.size());
    run.error = decoder.finish();
    return run;
}

std::vector<std::vector<std::size_t>> cutPatterns(std::size_t size)
{
    // For size 3 the patterns are {}, {1}, {2} and {1,2}; for size 0 or 1 the byte-by-byte pattern
    // is empty, so the whole wire is tried twice.
    std::vector<std::vector<std::size_t>> patterns { {} };
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < size; ++i) {
        patterns.push_back({ i });
        everyByte.push_back(i);
    }
    patterns.push_back(everyByte);
    return patterns;
}
