#include "wire/WireEncoder.h"

#include "Deflater.h"
#include "wire/WirePrefix.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace qelu {

namespace {

std::uint32_t announcedLength(std::string_view packet)
{
    if (packet.size() > UINT32_MAX)
        throw std::length_error("packet too long for a length prefix");
    return static_cast<std::uint32_t>(packet.size());
}

} // namespace

WireEncoder::WireEncoder(WireDirection direction)
    : m_direction(direction)
{
}

WireEncoder::~WireEncoder() = default;

void WireEncoder::startCompression()
{
    // The service holds one deflate stream per client: a 4 KiB window and a small hash keep
    // it near 32 KiB instead of 256 KiB at zlib's defaults. The client's inflater has the
    // full window, which reads any smaller one. The client's own stream keeps zlib's
    // defaults: not every service it talks to is ours.
    if (m_direction == WireDirection::ServiceToClient) {
        m_deflater = std::make_unique<Deflater>(12, 5);
    } else {
        m_deflater = std::make_unique<Deflater>();
    }
}

void WireEncoder::encodePacket(std::string_view packet, std::string& out)
{
    if (packet.empty()) {
        encodeKeepAlive(out);
        return;
    }
    if (m_direction == WireDirection::ServiceToClient)
        WirePrefix::append(out, announcedLength(packet));
    if (!isCompressed()) {
        out.append(packet);
        return;
    }
    appendChunks(packet, out);
    out.push_back('\0');
}

void WireEncoder::encodeKeepAlive(std::string& out)
{
    if (m_direction == WireDirection::ClientToService) {
        if (isCompressed())
            out.push_back('\0');
        return;
    }
    // The service's keep-alive is an empty packet: length 0, and the terminator when
    // compressed.
    out.push_back('\0');
    if (isCompressed())
        out.push_back('\0');
}

void WireEncoder::appendChunks(std::string_view packet, std::string& out)
{
    while (!packet.empty()) {
        const std::string_view slice = packet.substr(0, kWireSliceLength);
        packet.remove_prefix(slice.size());
        std::string_view deflated = m_deflater->deflate(slice, packet.empty());
        // A slice deflates to one chunk; the loop only matters if zlib ever expanded one
        // past the chunk bound.
        while (!deflated.empty()) {
            const std::string_view chunk = deflated.substr(0, kWireMaxChunkLength);
            deflated.remove_prefix(chunk.size());
            WirePrefix::append(out, static_cast<std::uint32_t>(chunk.size()));
            out.append(chunk);
        }
    }
}

} // namespace qelu
