#pragma once
// Turns packets into the bytes to write, for one direction of one connection. The framing
// is described in WireFormat.h.

#include "wire/WireFormat.h"

#include <memory>
#include <string>
#include <string_view>

namespace qelu {

class Deflater;

class WireEncoder {
public:
    explicit WireEncoder(WireDirection direction);
    ~WireEncoder();
    WireEncoder(const WireEncoder&) = delete;
    WireEncoder& operator=(const WireEncoder&) = delete;

    WireDirection direction() const { return m_direction; }

    // Switches to the compressed framing with a new deflate stream, between two packets.
    void startCompression();
    bool isCompressed() const { return m_deflater != nullptr; }

    // Appends the wire form of one packet to out. An empty packet is a keep-alive.
    // Throws std::length_error for a service packet of 4 GiB or more, whose length no
    // prefix can carry.
    void encodePacket(std::string_view packet, std::string& out);
    // Appends the keep-alive of this direction and mode (possibly nothing) to out.
    void encodeKeepAlive(std::string& out);

private:
    void appendChunks(std::string_view packet, std::string& out);

    WireDirection m_direction;
    std::unique_ptr<Deflater> m_deflater;
};

} // namespace qelu
