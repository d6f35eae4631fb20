#pragma once
// The framing of the one TCP connection between the client and the service.
//
// Length prefix (packets and chunks, both directions; integers big-endian):
//
//   0 <= v <= 127          one byte v
//   128 <= v <= 32,767     two bytes: v | 0x8000 as a 16-bit integer
//   v >= 32,768            0x80 0x00, then v as a 32-bit integer
//
//   Reading: a first byte b1 <= 0x7F is the value. Otherwise a second byte b2 follows and
//   ((b1 & 0x7F) << 8) | b2 is the value unless it is zero; zero (0x80 0x00) announces the
//   32-bit form. So 127 is 7F, 128 is 80 80, 32,767 is FF FF, 32,768 is 80 00 00 00 80 00.
//
// Streams:
//
//   client -> service, plain        the packet's bytes, no prefix at all: until compression
//                                   starts this direction is a bare XML stream.
//   client -> service, compressed   (prefix c, c bytes of deflate data)..., then 0x00. The
//                                   zero length ends the packet; on its own it is a
//                                   keep-alive. The client writes one chunk per packet,
//                                   more only for packets above one slice (see below).
//   service -> client, plain        prefix n, then n bytes of packet text.
//   service -> client, compressed   prefix T (the packet's uncompressed length), then
//                                   (prefix c, c bytes of deflate data)... until T bytes have
//                                   been inflated, then 0x00. The reader stops reading
//                                   chunks the moment it has T bytes, so the last chunk must
//                                   carry the end of the text, not just flush bytes.
//   keep-alive                      client -> service: nothing before compression, one 0x00
//                                   after it. The service sends an empty packet instead:
//                                   00 before compression, 00 00 after it.
//
// Compression starts in both directions once the service has confirmed the client's
// compress request; each side switches exactly between two packets. Each direction is one
// deflate stream (default level) for the whole connection, read by one inflate stream.
// The stream is zlib format with its two header bytes left out of the first chunk and
// never finished, so no header or trailer ever reaches the wire: on the wire it is a raw
// deflate stream. Every packet ends with a full flush, so its chunks end on a byte
// boundary and inflate completely once the chunks before them have been inflated.
//
// Chunks hold at most 32,767 bytes. We deflate a packet in slices of 16 KiB, each ending
// with a flush (a full flush for the last), so each slice is one chunk well below that
// bound and no chunk inflates to more than 16 KiB: a receiver with a fixed inflate output
// buffer per chunk never has input left over.

#include <cstdint>

namespace qelu {

enum class WireDirection {
    ClientToService,
    ServiceToClient,
};

struct WireLimits {
    // Largest packet a decoder accepts, announced or inflated. Above it the peer is broken
    // or hostile and the connection is not worth keeping.
    std::uint32_t maxPacketLength = 16u * 1024u * 1024u;
    // Largest chunk a decoder accepts.
    std::uint32_t maxChunkLength = 32767;
};

// Uncompressed bytes per deflate slice, so per chunk; see above.
inline constexpr std::uint32_t kWireSliceLength = 16 * 1024;
// Largest chunk the encoder writes.
inline constexpr std::uint32_t kWireMaxChunkLength = 32767;

} // namespace qelu
