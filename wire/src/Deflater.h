#pragma once
// One raw deflate stream (default level) that lives as long as a connection's sending side.

#include <string>
#include <string_view>
#include <zlib.h>

namespace qelu {

class Deflater {
public:
    Deflater();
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
