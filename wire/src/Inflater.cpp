#include "Inflater.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

namespace qelu {

Inflater::Inflater()
{
    // Raw inflate: the peer never sends the zlib header (see WireFormat.h), so there is
    // nothing to put back in front of the first chunk.
    const int result = inflateInit2(&m_stream, -MAX_WBITS);
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (result != Z_OK)
        throw std::runtime_error("inflateInit2 failed");
}

Inflater::~Inflater()
{
    inflateEnd(&m_stream);
}

Inflater::Step Inflater::inflate(
    const char* input, std::size_t inputSize, char* output, std::size_t outputSize)
{
    // zlib counts in uInt; callers pass chunks and packet buffers far below that.
    const auto inSize = static_cast<uInt>(std::min<std::size_t>(inputSize, UINT_MAX));
    const auto outSize = static_cast<uInt>(std::min<std::size_t>(outputSize, UINT_MAX));
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
    m_stream.avail_in = inSize;
    m_stream.next_out = reinterpret_cast<Bytef*>(output);
    m_stream.avail_out = outSize;
    m_lastResult = ::inflate(&m_stream, Z_SYNC_FLUSH);
    const Step step { Status::Ok, inSize - m_stream.avail_in, outSize - m_stream.avail_out };
    switch (m_lastResult) {
    case Z_OK:
    case Z_BUF_ERROR: // no progress possible; the caller sees nothing consumed or produced
        return step;
    case Z_STREAM_END:
        return { Status::StreamEnded, step.consumed, step.produced };
    case Z_MEM_ERROR:
        throw std::bad_alloc();
    default: // Z_DATA_ERROR; Z_NEED_DICT and Z_STREAM_ERROR cannot happen on a raw stream
        return { Status::CorruptData, step.consumed, step.produced };
    }
}

std::string Inflater::lastMessage() const
{
    if (m_stream.msg)
        return m_stream.msg;
    return "zlib result " + std::to_string(m_lastResult);
}

} // namespace qelu
