#pragma once
// One raw deflate stream (default level) that lives as long as a connection's sending side.
// windowBits and memLevel as for zlib's deflateInit2 (9..15, 1..9): the state takes about
// 2^(windowBits+2) + 2^(memLevel+9) bytes. An inflater with the largest window (15 bits,
// which every peer of ours uses) reads a stream made with any smaller one.

#include <string>
#include <string_view>
#include <zlib.h>

namespace qelu {

class Deflater {
public:
    explicit Deflater(int windowBits = MAX_WBITS, int memLevel = 8);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Deflates input and flushes: a full flush at the end of a packet, a sync flush inside
    // one (keeps the history, still ends on a byte boundary). Returns every byte produced;
    // the view lives until the next call.
    std::string_view deflate(std::string_view input, bool endOfPacket);

private:
    z_stream m_stream {};
    std::string m_output;
};

} // namespace qelu
