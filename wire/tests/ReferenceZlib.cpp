/*
 * Each reference class owns one z_stream for its lifetime: the constructor sets it up and throws
 * if zlib refuses, and the destructor releases it. Every call continues the same stream. Outputs
 * of successive deflate calls, and chunks passed to successive inflateChunk calls, therefore form
 * one stream and must be used in order.
 */
#include "ReferenceZlib.h"

#include <stdexcept>

ReferenceDeflater::ReferenceDeflater(int windowBits, int memLevel)
{
    if (deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY)
        != Z_OK)
        throw std::runtime_error("deflateInit");
}

ReferenceDeflater::~ReferenceDeflater()
{
    deflateEnd(&m_stream);
}

std::string ReferenceDeflater::deflate(std::string_view text, int flush)
{
    std::string out;
    // zlib's next_in is a non-const pointer, but deflate only reads the input.
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    m_stream.avail_in = static_cast<uInt>(text.size());
    char buffer[4096];
    do {
        m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
        m_stream.avail_out = sizeof buffer;
        const int result = ::deflate(&m_stream, flush);
        if (result != Z_OK && result != Z_STREAM_END)
            throw std::runtime_error("deflate");
        out.append(buffer, sizeof buffer - m_stream.avail_out);
    } while (m_stream.avail_out == 0);
    // Only the stream's first output starts with the two-byte header, so it is dropped once and
    // later calls continue without it.
    if (m_first) {
        out.erase(0, 2);
        m_first = false;
    }
    return out;
}

ReferenceInflater::ReferenceInflater()
{
    if (inflateInit(&m_stream) != Z_OK)
        throw std::runtime_error("inflateInit");
}

ReferenceInflater::~ReferenceInflater()
{
    inflateEnd(&m_stream);
}

bool ReferenceInflater::inflateChunk(std::string_view chunk, std::string& text)
{
    std::string input;
    if (m_first) {
        input = "\x78\xDA";
        m_first = false;
    }
    input.append(chunk);
    m_stream.next_in = reinterpret_cast<Bytef*>(input.data());
    m_stream.avail_in = static_cast<uInt>(input.size());
    char buffer[4096];
    do {
        m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
        m_stream.avail_out = sizeof buffer;
        const int result = ::inflate(&m_stream, Z_SYNC_FLUSH);
        // Z_BUF_ERROR with all input consumed only means no progress was possible. Any other
        // result, Z_STREAM_END included, counts as rejection. Output from earlier rounds of this
        // call stays appended to text.
        if (result != Z_OK && !(result == Z_BUF_ERROR && m_stream.avail_in == 0))
            return false;
        text.append(buffer, sizeof buffer - m_stream.avail_out);
    } while (m_stream.avail_in > 0 || m_stream.avail_out == 0);
    return true;
}
