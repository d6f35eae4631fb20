#pragma once
// The length prefix of packets and chunks; the byte layout is in WireFormat.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qelu::WirePrefix {

// Longest prefix: 0x80 0x00 and four bytes.
inline constexpr std::size_t kMaxSize = 6;

// 1, 2 or 6.
std::size_t encodedSize(std::uint32_t value);

// Writes the shortest form of value to out (room for kMaxSize bytes), returns its size.
std::size_t write(std::uint32_t value, unsigned char* out);

void append(std::string& out, std::uint32_t value);

// Reads a prefix from the front of bytes. Returns how many bytes it took, or 0 when bytes
// end before the prefix does (value is then left alone). Every byte sequence that is long
// enough is a valid prefix, including the 32-bit form of small values.
std::size_t read(std::string_view bytes, std::uint32_t& value);

} // namespace qelu::WirePrefix
