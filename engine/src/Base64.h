#pragma once
// Base64 as the protocol writes it: the RFC 4648 alphabet with "=" padding, a line feed
// after every 76 characters and no trailing line feed, except that an input whose length
// is a positive multiple of 57 ends with the line feed written after its last full line.
// The decoder skips every byte outside the alphabet, counts "=" as zero and drops a
// trailing incomplete group.

#include "EngineString.h"

#include <string>

namespace qelu::base64 {

std::string encode(const char* data, std::size_t length);
std::string decode(const char* text, std::size_t length);
inline std::string encode(ByteView v) { return encode(v.data(), v.size()); }
inline std::string decode(ByteView v) { return decode(v.data(), v.size()); }
// A received value marked as Base64: decoded, kept with its byte length; a missing value
// stays missing.
inline EngineString decodedValue(ByteView v) { return v.isNull() ? EngineString() : EngineString(decode(v)); }

} // namespace qelu::base64
