#pragma once
// Turns the bytes read from one direction of one connection back into packets, whatever
// pieces TCP delivers them in. The framing is described in WireFormat.h.
//
//     decoder.feed(bytesJustRead);
//     for (;;) {
//         const auto result = decoder.next();
//         if (result == WireDecoder::Result::Packet)
//             handle(decoder.packet()); // may call decoder.startCompression()
//         else if (result != WireDecoder::Result::KeepAlive)
//             break; // NeedMoreData, or Error: close the connection
//     }
//     ...
//     on end of stream: decoder.finish() says whether the peer stopped inside a packet.
//
// next() decodes lazily, one packet per call, so a caller that switches to compression
// after a packet has the bytes behind it decoded in the new framing even when they arrived
// in the same read.
//
// Until compression starts, the client -> service direction has no framing: each next()
// then hands out everything fed so far as one "packet", and the caller's XML parser finds
// the stanzas. Bytes it did not parse when it switched to compression it feeds again.
//
// Memory stays bounded by the limits: buffered input beyond the packet being decoded is
// only what the caller fed, a packet never grows past maxPacketLength, and a decoder in
// error drops its buffers and ignores further input.

#include "wire/WireError.h"
#include "wire/WireFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qelu {

class Inflater;

class WireDecoder {
public:
    enum class Result {
        NeedMoreData,
        Packet, // packet() holds it
        KeepAlive, // an empty packet
        Error, // error() and errorMessage() say why; final
    };

    explicit WireDecoder(WireDirection direction, WireLimits limits = {});
    ~WireDecoder();
    WireDecoder(const WireDecoder&) = delete;
    WireDecoder& operator=(const WireDecoder&) = delete;

    WireDirection direction() const { return m_direction; }
    const WireLimits& limits() const { return m_limits; }

    // Switches to the compressed framing with a new inflate stream. Bytes fed but not yet
    // decoded are read in the new framing.
    void startCompression();
    bool isCompressed() const { return m_inflater != nullptr; }

    void feed(std::string_view bytes);
    Result next();
    // The packet of the last Packet result; valid until the next call to feed() or next().
    std::string_view packet() const { return m_packetView; }

    // The peer has closed the connection: call once next() has returned NeedMoreData.
    // Sets and returns Incomplete when the bytes stopped inside a packet, a chunk or a
    // prefix; otherwise returns the current error (None when all is well).
    WireError finish();

    WireError error() const { return m_error; }
    const std::string& errorMessage() const { return m_errorMessage; }

private:
    enum class Stage {
        PacketLength, // service -> client only
        ChunkLength,
        ChunkData,
        Terminator, // service -> client only
    };

    Result nextUnframed();
    Result nextPlainPacket();
    Result nextCompressed();
    Stage firstStage() const;
    std::string_view buffered() const;
    void consume(std::size_t count);
    bool readPrefix(std::uint32_t& value);
    bool inflateChunkBytes(std::uint32_t outputLimit);
    void startPacket();
    Result finishPacket();
    Result fail(WireError error, std::string message);

    WireDirection m_direction;
    WireLimits m_limits;
    std::unique_ptr<Inflater> m_inflater;

    std::string m_input;
    std::size_t m_inputPos = 0;

    Stage m_stage = Stage::PacketLength;
    bool m_inPacket = false;
    std::uint32_t m_announcedLength = 0;
    std::uint32_t m_chunkLeft = 0;
    std::uint32_t m_chunkLength = 0;
    // Inflated bytes; the string is storage kept across packets, m_packetLength the part in use.
    std::string m_packet;
    std::size_t m_packetLength = 0;
    std::string_view m_packetView;

    WireError m_error = WireError::None;
    std::string m_errorMessage;
};

} // namespace qelu
