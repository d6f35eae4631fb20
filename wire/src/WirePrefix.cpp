/*
 * Writes and reads the wire's length prefix in one of three forms. Values 0–127 take one byte.
 * Values up to 32767 take two bytes with the top bit set. Larger values take a six-byte form,
 * marked by 0x80 0x00 and followed by the value big-endian. write and encodedSize always pick the
 * same form for a value, and read accepts every form, including ones longer than the value needs.
 */
#include "wire/WirePrefix.h"

namespace qelu::WirePrefix {

std::size_t encodedSize(std::uint32_t value)
{
    if (value <= 0x7F)
        return 1;
    if (value <= 0x7FFF)
        return 2;
    return kMaxSize;
}

// For 128 the short form is 0x80|(128>>8) = 0x80, then 0x80. No value from 128 to 32767 yields
// 0x80 0x00 here, so that pair stays free as the long-form marker.
std::size_t write(std::uint32_t value, unsigned char* out)
{
    if (value <= 0x7F) {
        out[0] = static_cast<unsigned char>(value);
        return 1;
    }
    if (value <= 0x7FFF) {
        out[0] = static_cast<unsigned char>(0x80 | (value >> 8));
        out[1] = static_cast<unsigned char>(value);
        return 2;
    }
    out[0] = 0x80;
    out[1] = 0x00;
    out[2] = static_cast<unsigned char>(value >> 24);
    out[3] = static_cast<unsigned char>(value >> 16);
    out[4] = static_cast<unsigned char>(value >> 8);
    out[5] = static_cast<unsigned char>(value);
    return kMaxSize;
}

void append(std::string& out, std::uint32_t value)
{
    // Left uninitialised: write fills exactly the number of bytes it returns, and only those are
    // appended.
    unsigned char bytes[kMaxSize];
    out.append(reinterpret_cast<const char*>(bytes), write(value, bytes));
}

// Returns the bytes consumed, or 0 when bytes is too short to finish the form its first byte
// begins; value is only written on success.
std::size_t read(std::string_view bytes, std::uint32_t& value)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size == 0)
        return 0;
    if (p[0] <= 0x7F) {
        value = p[0];
        return 1;
    }
    if (size < 2)
        return 0;
    const std::uint32_t shortForm = (std::uint32_t(p[0] & 0x7F) << 8) | p[1];
    // A zero here means the bytes were 0x80 0x00, the long-form marker, so reading falls through
    // to the six-byte form. For example, 0x81 0x00 gives (1<<8)|0 = 256 and stops here.
    if (shortForm != 0) {
        value = shortForm;
        return 2;
    }
    if (size < kMaxSize)
        return 0;
    value = (std::uint32_t(p[2]) << 24) | (std::uint32_t(p[3]) << 16) | (std::uint32_t(p[4]) << 8) | p[5];
    return kMaxSize;
}

} // namespace qelu::WirePrefix
