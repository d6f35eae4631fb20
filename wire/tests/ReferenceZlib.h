#pragma once
// zlib set up the way the client's own connection code drives it: one zlib-format deflate
// stream at the default level whose first two output bytes (the header) are dropped, and
// one zlib-format inflate stream that gets 0x78 0xDA put back in front of the first chunk.
// The tests hold our raw-deflate encoder and decoder against these.

#include <string>
#include <string_view>
#include <zlib.h>

class ReferenceDeflater {
public:
    // windowBits and memLevel as for deflateInit2; zlib's defaults unless given.
    explicit ReferenceDeflater(int windowBits = MAX_WBITS, int memLevel = 8);
    ~ReferenceDeflater();
    ReferenceDeflater(const ReferenceDeflater&) = delete;
    ReferenceDeflater& operator=(const ReferenceDeflater&) = delete;

    // Everything deflate produces for text with this flush; a packet ends with
    // Z_FULL_FLUSH, other flushes build streams a peer might also send.
    std::string deflate(std::string_view text, int flush = Z_FULL_FLUSH);

private:
    z_stream m_stream {};
    bool m_first = true;
};

class ReferenceInflater {
public:
    ReferenceInflater();
    ~ReferenceInflater();
    ReferenceInflater(const ReferenceInflater&) = delete;
    ReferenceInflater& operator=(const ReferenceInflater&) = delete;

    // Inflates one whole chunk and appends its text; false when zlib rejects it.
    bool inflateChunk(std::string_view chunk, std::string& text);

private:
    z_stream m_stream {};
    bool m_first = true;
};
