#pragma once
// Why a decoder gave up on a connection. Every error is final: the framing gives no way to
// find the next packet, so the connection has to be closed.

namespace qelu {

enum class WireError {
    None,
    // A packet announced or inflated to more than WireLimits::maxPacketLength bytes.
    PacketTooLarge,
    // A chunk longer than WireLimits::maxChunkLength bytes.
    ChunkTooLarge,
    // A chunk of length 0 before the packet's announced length was inflated.
    PacketCutShort,
    // The chunks of a packet inflated to more than its announced length.
    PacketOverrun,
    // The byte after a packet's last chunk is not 0x00.
    BadTerminator,
    // The inflater rejected the deflate data.
    CorruptData,
    // The peer finished its deflate stream; nothing can follow it on this connection.
    StreamEnded,
    // The connection ended inside a packet, a chunk or a length prefix.
    Incomplete,
};

// The enumerator's name, for logs and test output.
const char* wireErrorName(WireError error);

} // namespace qelu
