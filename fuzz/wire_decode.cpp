// Feeds arbitrary bytes to the wire decoders, in pieces chosen by the input, and checks
// that the pieces change nothing: the same packets, keep-alives and error as when the
// bytes arrive in one piece. Also encodes packets taken from the input and checks that
// they decode to themselves.
//
// Input: byte 0 picks the mode, byte 1 seeds the cuts, the rest is the wire (or the
// packets, in round-trip mode).
//   bit 0     direction: 0 client -> service, 1 service -> client
//   bit 1     round trip instead of raw wire
//   bit 2     compressed from the start instead of after the first packet
//   bit 3     small limits (packets up to 4 KiB, chunks up to 512 bytes)
//   bits 4-7  raw client wire: 4 times this many plain bytes before compression starts
#include "wire/WireDecoder.h"
#include "wire/WireEncoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace qelu;

namespace {

struct Event {
    WireDecoder::Result kind;
    std::size_t size;
    std::uint64_t hash;
    bool operator==(const Event&) const = default;
};

struct Outcome {
    std::vector<Event> events;
    WireError error = WireError::None;
    bool operator==(const Outcome&) const = default;
};

std::uint64_t hashOf(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Piece lengths from a small xorshift generator, 1 to maxPiece bytes.
class Cutter {
public:
    explicit Cutter(std::uint8_t seed)
        : m_state(0x9E3779B9u ^ (seed * 0x01000193u))
        , m_maxPiece(1 + (seed & 0x3F))
    {
    }
    std::size_t nextPiece()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return 1 + m_state % m_maxPiece;
    }

private:
    std::uint32_t m_state;
    std::uint32_t m_maxPiece;
};

// Decodes wire in the given pieces (a single piece when cutter is null). Unless it starts
// compressed, the decoder switches to compression where its caller would: from the
// service, after the first packet; from the client, whose plain bytes have no framing,
// after plainLength bytes (the end of the compress request its parser found), which are
// gathered into one event for comparison.
Outcome decode(WireDirection direction, WireLimits limits, bool compressedFromStart, std::size_t plainLength,
    std::string_view wire, Cutter* cutter)
{
    const bool unframedStart = !compressedFromStart && direction == WireDirection::ClientToService;
    WireDecoder decoder(direction, limits);
    if (compressedFromStart || (unframedStart && plainLength == 0))
        decoder.startCompression();
    Outcome outcome;
    std::string unframed;
    std::size_t offset = 0;
    while (offset < wire.size()) {
        std::size_t piece = cutter ? cutter->nextPiece() : wire.size();
        if (!decoder.isCompressed() && unframedStart)
            piece = std::min(piece, plainLength - offset);
        piece = std::min(piece, wire.size() - offset);
        decoder.feed(wire.substr(offset, piece));
        offset += piece;
        for (;;) {
            const auto result = decoder.next();
            if (result == WireDecoder::Result::NeedMoreData || result == WireDecoder::Result::Error)
                break;
            const std::string_view packet = decoder.packet();
            if (!decoder.isCompressed() && unframedStart) {
                unframed.append(packet);
                if (unframed.size() == plainLength) {
                    outcome.events.push_back({ result, unframed.size(), hashOf(unframed) });
                    decoder.startCompression();
                }
                continue;
            }
            check(packet.size() <= limits.maxPacketLength);
            outcome.events.push_back({ result, packet.size(), hashOf(packet) });
            if (!decoder.isCompressed())
                decoder.startCompression();
        }
    }
    outcome.error = decoder.finish();
    check((outcome.error == WireError::None) == decoder.errorMessage().empty());
    return outcome;
}

// Packets from the input: a length byte, then up to that many bytes (a length of 0 is a
// keep-alive); every fourth packet repeats its bytes 128 times, to give deflate something
// to find and to cross the 16 KiB slices.
std::vector<std::string> packetsOf(std::string_view data)
{
    std::vector<std::string> packets;
    while (!data.empty()) {
        const std::size_t length
            = std::min<std::size_t>(static_cast<unsigned char>(data[0]), data.size() - 1);
        std::string packet(data.substr(1, length));
        data.remove_prefix(1 + length);
        if (packets.size() % 4 == 3) {
            for (int i = 0; i < 7; ++i)
                packet += packet;
        }
        packets.push_back(std::move(packet));
    }
    return packets;
}

void roundTrip(WireDirection direction, bool compressedFromStart, std::uint8_t cutSeed, std::string_view data)
{
    const std::vector<std::string> packets = packetsOf(data);
    WireEncoder encoder(direction);
    std::string wire;
    std::string plainText; // what the unframed plain part carries
    std::size_t firstCompressed = 0;
    if (compressedFromStart) {
        encoder.startCompression();
    } else if (!packets.empty()) {
        encoder.encodePacket(packets[0], wire);
        plainText = packets[0];
        encoder.startCompression();
        firstCompressed = 1;
    }
    const std::size_t plainSize = wire.size();
    for (std::size_t i = firstCompressed; i < packets.size(); ++i)
        encoder.encodePacket(packets[i], wire);

    WireDecoder decoder(direction);
    if (compressedFromStart || (direction == WireDirection::ClientToService && plainSize == 0))
        decoder.startCompression();
    Cutter cutter(cutSeed);
    std::size_t expected = firstCompressed;
    bool sawPlainPacket = false;
    std::string unframed;
    std::string_view rest = wire;
    while (!rest.empty()) {
        std::size_t piece = std::min(cutter.nextPiece(), rest.size());
        // Plain client bytes have no framing, so the caller switches where its parser
        // found the compress request: at the end of the plain part.
        const std::size_t offset = wire.size() - rest.size();
        if (!decoder.isCompressed() && direction == WireDirection::ClientToService)
            piece = std::min(piece, plainSize - offset);
        decoder.feed(rest.substr(0, piece));
        rest.remove_prefix(piece);
        for (;;) {
            const auto result = decoder.next();
            check(result != WireDecoder::Result::Error);
            if (result == WireDecoder::Result::NeedMoreData)
                break;
            if (!decoder.isCompressed()) {
                if (direction == WireDirection::ClientToService) {
                    unframed.append(decoder.packet());
                    if (unframed.size() == plainSize)
                        decoder.startCompression();
                } else {
                    check(!sawPlainPacket && decoder.packet() == plainText);
                    sawPlainPacket = true;
                    decoder.startCompression();
                }
                continue;
            }
            check(expected < packets.size());
            const std::string& packet = packets[expected++];
            if (packet.empty())
                check(result == WireDecoder::Result::KeepAlive);
            else
                check(result == WireDecoder::Result::Packet && decoder.packet() == packet);
        }
    }
    check(expected == packets.size());
    const bool unframedStart = !compressedFromStart && direction == WireDirection::ClientToService;
    check(unframed == (unframedStart ? plainText : std::string()));
    check(sawPlainPacket
        == (!compressedFromStart && direction == WireDirection::ServiceToClient && !packets.empty()));
    check(decoder.finish() == WireError::None);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t mode = data[0];
    const std::uint8_t cutSeed = data[1];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const WireDirection direction
        = mode & 1 ? WireDirection::ServiceToClient : WireDirection::ClientToService;
    const bool compressedFromStart = mode & 4;
    if (mode & 2) {
        roundTrip(direction, compressedFromStart, cutSeed, rest);
        return 0;
    }
    WireLimits limits;
    if (mode & 8)
        limits = { 4096, 512 };
    const std::size_t plainLength = std::min<std::size_t>((mode >> 4) * 4, rest.size());
    Cutter cutter(cutSeed);
    const Outcome whole = decode(direction, limits, compressedFromStart, plainLength, rest, nullptr);
    const Outcome pieces = decode(direction, limits, compressedFromStart, plainLength, rest, &cutter);
    check(whole == pieces);
    return 0;
}
