#include "Base64.h"

#include <array>

namespace qelu::base64 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for alphabet characters, 64 for "=", 255 for everything that is skipped.
constexpr std::array<unsigned char, 256> makeDecodeTable()
{
    std::array<unsigned char, 256> t {};
    for (auto& v : t) {
        v = 255;
    }
    for (int i = 0; i < 64; ++i) {
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
    t['='] = 64;
    return t;
}
constexpr auto kDecode = makeDecodeTable();
} // namespace

std::string encode(const char* data, std::size_t length)
{
    std::string out;
    if (length == 0 || !data) {
        return out;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    out.reserve(length / 3 * 4 + length / 57 + 8);
    std::size_t i = 0;
    int groupsOnLine = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
        if (++groupsOnLine == 19) {
            out.push_back('\n');
            groupsOnLine = 0;
        }
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        const unsigned v = (in[i] << 16) | (rest > 1 ? in[i + 1] << 8 : 0);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest > 1 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
        out.push_back('\n');
    } else {
        out.push_back('\n');
    }
    // The final line feed gives way to the terminator; when the text already ended in one
    // (a full last line), that one is replaced and the line feed written after it stays.
    out.pop_back();
    return out;
}

std::string decode(const char* text, std::size_t length)
{
    std::string out;
    if (!text) {
        return out;
    }
    // Every four characters give at most three bytes; written in place, cut to size at the end.
    out.resize(length / 4 * 3 + 3);
    char* o = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const auto* const end = in + length;
    unsigned char group[4];
    int n = 0;
    while (in < end) {
        // The common case: a whole group of four alphabet characters (no "=", nothing skipped).
        if (n == 0 && end - in >= 4) {
            const unsigned a = kDecode[in[0]];
            const unsigned b = kDecode[in[1]];
            const unsigned c = kDecode[in[2]];
            const unsigned d = kDecode[in[3]];
            if ((a | b | c | d) < 64) {
                const unsigned bits = (a << 18) | (b << 12) | (c << 6) | d;
                o[0] = static_cast<char>((bits >> 16) & 0xFF);
                o[1] = static_cast<char>((bits >> 8) & 0xFF);
                o[2] = static_cast<char>(bits & 0xFF);
                o += 3;
                in += 4;
                continue;
            }
        }
        const unsigned char v = kDecode[*in++];
        if (v == 255) {
            continue;
        }
        group[n++] = v;
        if (n == 4) {
            const unsigned a = group[0] == 64 ? 0 : group[0];
            const unsigned b = group[1] == 64 ? 0 : group[1];
            const unsigned c = group[2] == 64 ? 0 : group[2];
            const unsigned d = group[3] == 64 ? 0 : group[3];
            const unsigned bits = (a << 18) | (b << 12) | (c << 6) | d;
            *o++ = static_cast<char>((bits >> 16) & 0xFF);
            if (group[2] != 64) {
                *o++ = static_cast<char>((bits >> 8) & 0xFF);
            }
            if (group[3] != 64) {
                *o++ = static_cast<char>(bits & 0xFF);
            }
            n = 0;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

} // namespace qelu::base64
