#include "Deflater.h"

#include <new>
#include <stdexcept>

namespace qelu {

namespace {
// Room for any 16 KiB slice with its flush marker, so one deflate call normally does; the
// buffer grows for more.
constexpr std::size_t kInitialOutput = 20 * 1024;
} // namespace

Deflater::Deflater(int windowBits, int memLevel)
{
    // Negative window bits: raw deflate, which is the zlib stream without its header and
    // trailer, exactly what goes on the wire.
    const int result = deflateInit2(
        &m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -windowBits, memLevel, Z_DEFAULT_STRATEGY);
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (result != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    m_output.resize(kInitialOutput);
}

Deflater::~Deflater()
{
    deflateEnd(&m_stream);
}

std::string_view Deflater::deflate(std::string_view input, bool endOfPacket)
{
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    m_stream.avail_in = static_cast<uInt>(input.size());
    std::size_t produced = 0;
    for (;;) {
        m_stream.next_out = reinterpret_cast<Bytef*>(m_output.data() + produced);
        m_stream.avail_out = static_cast<uInt>(m_output.size() - produced);
        const int result = ::deflate(&m_stream, endOfPacket ? Z_FULL_FLUSH : Z_SYNC_FLUSH);
        produced = m_output.size() - m_stream.avail_out;
        // Only a full output buffer leaves work to do; zlib wants the same flush again.
        if (result != Z_OK || m_stream.avail_out != 0)
            break;
        m_output.resize(m_output.size() * 2);
    }
    return std::string_view(m_output.data(), produced);
}

} // namespace qelu
