/*
 * Decodes one direction of a connection lazily. feed() appends to m_input, which is read through
 * the position m_inputPos, and each next() hands off to one of three readers by mode: unframed
 * pass-through, plain length-prefixed packets, or the compressed state machine. That machine moves
 * m_stage through the packet length, chunk lengths, chunk data and the terminator, inflating
 * straight into m_packet, and can pause at any byte and resume on a later call. fail() is the only
 * error exit: it records the error and frees both buffers, so every later call just reports it.
 */
#include "wire/WireDecoder.h"

#include "Inflater.h"
#include "wire/WirePrefix.h"

#include <algorithm>

namespace qelu {

namespace {

// Packet storage grows from this size in doublings, up to what the packet may hold, so a
// large announced length costs nothing until the data arrives.
constexpr std::size_t kMinPacketStorage = 16 * 1024;
// Buffers above this size are released once their packet has been handed out.
constexpr std::size_t kKeptStorage = 1024 * 1024;

std::string number(std::size_t value)
{
    return std::to_string(value);
}

} // namespace

WireDecoder::WireDecoder(WireDirection direction, WireLimits limits)
    : m_direction(direction)
    , m_limits(limits)
{
    // The default m_stage of PacketLength is wrong for the client direction, whose compressed
    // stream starts with a chunk length.
    m_stage = firstStage();
}

WireDecoder::~WireDecoder() = default;

void WireDecoder::startCompression()
{
    // Bytes still buffered past m_inputPos stay in m_input, so the next next() reads them in the
    // compressed framing.
    m_inflater = std::make_unique<Inflater>();
    m_stage = firstStage();
    // m_packetLength is left alone here; startPacket() resets it when the next packet begins.
    m_inPacket = false;
}

void WireDecoder::feed(std::string_view bytes)
{
    // An earlier view may point into m_input, which this call can erase, reallocate or clear, so
    // the view is dropped even when nothing is appended.
    m_packetView = {};
    if (m_error != WireError::None || bytes.empty())
        return;
    // Everything has been consumed, so restart at position 0, first releasing storage above 1 MiB
    // so that one large burst does not keep its memory.
    if (m_inputPos == m_input.size()) {
        if (m_input.capacity() > kKeptStorage)
            std::string().swap(m_input);
        m_input.clear();
        m_inputPos = 0;
    } else if (m_inputPos >= m_input.size() / 2) {
        m_input.erase(0, m_inputPos);
        m_inputPos = 0;
    }
    m_input.append(bytes);
}

WireDecoder::Result WireDecoder::next()
{
    m_packetView = {};
    if (m_error != WireError::None)
        return Result::Error;
    if (isCompressed())
        return nextCompressed();
    if (m_direction == WireDirection::ClientToService)
        return nextUnframed();
    return nextPlainPacket();
}

WireError WireDecoder::finish()
{
    m_packetView = {};
    if (m_error != WireError::None)
        return m_error;
    // Unframed client input is always handed out whole, so only a service stream can stop inside a
    // packet here, for example after a lone 0x85 that starts a two-byte prefix.
    if (!isCompressed()) {
        if (m_direction == WireDirection::ServiceToClient && !buffered().empty()) {
            fail(WireError::Incomplete,
                "the connection ended inside a packet or its length, with " + number(buffered().size())
                    + " bytes of it read");
        }
        return m_error;
    }
    // The stage stays ChunkData only while m_chunkLeft > 0, so this means a chunk was cut off.
    if (m_stage == Stage::ChunkData) {
        fail(WireError::Incomplete,
            "the connection ended after " + number(m_chunkLength - m_chunkLeft) + " of the "
                + number(m_chunkLength) + " bytes of a chunk");
    } else if (!buffered().empty()) {
        fail(WireError::Incomplete, "the connection ended inside a length prefix");
    } else if (m_inPacket && m_stage == Stage::ChunkLength && m_direction == WireDirection::ServiceToClient) {
        fail(WireError::Incomplete,
            "the connection ended after " + number(m_packetLength) + " of the " + number(m_announcedLength)
                + " bytes of a packet");
    } else if (m_inPacket) {
        fail(WireError::Incomplete, "the connection ended before the byte that ends a packet");
    }
    return m_error;
}

WireDecoder::Result WireDecoder::nextUnframed()
{
    if (buffered().empty())
        return Result::NeedMoreData;
    // The view points into m_input. consume() only moves m_inputPos, so the bytes stay in place
    // until the next feed().
    m_packetView = buffered();
    consume(m_packetView.size());
    return Result::Packet;
}

WireDecoder::Result WireDecoder::nextPlainPacket()
{
    const std::string_view bytes = buffered();
    std::uint32_t length = 0;
    const std::size_t prefixSize = WirePrefix::read(bytes, length);
    if (prefixSize == 0)
        return Result::NeedMoreData;
    // This is checked before waiting for the body, so an oversized length is refused without
    // buffering it.
    if (length > m_limits.maxPacketLength) {
        return fail(WireError::PacketTooLarge,
            "a packet of " + number(length) + " bytes announced, above the limit of "
                + number(m_limits.maxPacketLength));
    }
    // For example, 80 80 followed by 100 bytes gives prefixSize 2 and length 128; since 100 < 128,
    // nothing is consumed and the prefix is read again on the next call.
    if (bytes.size() - prefixSize < length)
        return Result::NeedMoreData;
    // consume() only moves the read position, so the view stays on the bytes.
    consume(prefixSize + length);
    if (length == 0)
        return Result::KeepAlive;
    m_packetView = bytes.substr(prefixSize, length);
    return Result::Packet;
}

WireDecoder::Result WireDecoder::nextCompressed()
{
    const bool toClient = m_direction == WireDirection::ServiceToClient;
    // Each case either returns or advances m_stage and loops, so one call goes through as many
    // stages as the buffered bytes allow and returns after at most one packet.
    for (;;) {
        switch (m_stage) {
        case Stage::PacketLength: {
            std::uint32_t length = 0;
            if (!readPrefix(length))
                return Result::NeedMoreData;
            if (length > m_limits.maxPacketLength) {
                return fail(WireError::PacketTooLarge,
                    "a packet of " + number(length) + " bytes announced, above the limit of "
                        + number(m_limits.maxPacketLength));
            }
            startPacket();
            m_announcedLength = length;
            // A length of 0 has no chunks: 00 00 is the service keep-alive, which finishPacket()
            // reports as KeepAlive.
            m_stage = length == 0 ? Stage::Terminator : Stage::ChunkLength;
            break;
        }
        case Stage::ChunkLength: {
            std::uint32_t length = 0;
            if (!readPrefix(length))
                return Result::NeedMoreData;
            if (length == 0) {
                // From the client a zero length ends the packet, or is a keep-alive on its
                // own; from the service the terminator comes only after the announced bytes.
                if (!toClient)
                    return finishPacket();
                return fail(WireError::PacketCutShort,
                    "a chunk of length 0 after " + number(m_packetLength) + " of the "
                        + number(m_announcedLength) + " bytes the packet announced");
            }
            if (length > m_limits.maxChunkLength) {
                return fail(WireError::ChunkTooLarge,
                    "a chunk of " + number(length) + " bytes, above the limit of "
                        + number(m_limits.maxChunkLength));
            }
            // Only the client direction reaches this point outside a packet; its first non-empty
            // chunk starts one.
            if (!m_inPacket)
                startPacket();
            m_chunkLength = length;
            m_chunkLeft = length;
            m_stage = Stage::ChunkData;
            break;
        }
        case Stage::ChunkData: {
            if (buffered().empty())
                return Result::NeedMoreData;
            // The client announces no length, so its packets are bounded only by maxPacketLength.
            if (!inflateChunkBytes(toClient ? m_announcedLength : m_limits.maxPacketLength))
                return Result::Error;
            // If only part of the chunk has arrived, the stage stays ChunkData and the next pass
            // returns NeedMoreData on the empty buffer.
            if (m_chunkLeft == 0) {
                const bool complete = toClient && m_packetLength == m_announcedLength;
                m_stage = complete ? Stage::Terminator : Stage::ChunkLength;
            }
            break;
        }
        case Stage::Terminator: {
            if (buffered().empty())
                return Result::NeedMoreData;
            const auto byte = static_cast<unsigned char>(buffered().front());
            consume(1);
            if (byte != 0) {
                return fail(WireError::BadTerminator,
                    "the byte after a packet is " + number(byte) + ", not 0 (the framing is out of step)");
            }
            return finishPacket();
        }
        }
    }
}

WireDecoder::Stage WireDecoder::firstStage() const
{
    return m_direction == WireDirection::ServiceToClient ? Stage::PacketLength : Stage::ChunkLength;
}

std::string_view WireDecoder::buffered() const
{
    return std::string_view(m_input).substr(m_inputPos);
}

void WireDecoder::consume(std::size_t count)
{
    m_inputPos += count;
}

bool WireDecoder::readPrefix(std::uint32_t& value)
{
    const std::size_t size = WirePrefix::read(buffered(), value);
    consume(size);
    return size != 0;
}

// Inflates what has arrived of the current chunk into the packet. outputLimit is the most
// the packet may hold; one byte of room beyond it shows a peer that sends more.
bool WireDecoder::inflateChunkBytes(std::uint32_t outputLimit)
{
    // Cut to the current chunk so that bytes of the next prefix never reach the inflater.
    std::string_view input = buffered().substr(0, m_chunkLeft);
    // For example, an announced length of 100 caps storage at 101 bytes; if the chunks inflate to
    // 101 bytes, the check below catches the overrun.
    const std::size_t ceiling = std::size_t(outputLimit) + 1;
    while (!input.empty()) {
        if (m_packetLength == m_packet.size())
            m_packet.resize(std::min(ceiling, std::max(m_packet.size() * 2, kMinPacketStorage)));
        const std::size_t room = std::min(m_packet.size(), ceiling) - m_packetLength;
        const Inflater::Step step
            = m_inflater->inflate(input.data(), input.size(), m_packet.data() + m_packetLength, room);
        input.remove_prefix(step.consumed);
        consume(step.consumed);
        m_chunkLeft -= static_cast<std::uint32_t>(step.consumed);
        m_packetLength += step.produced;

        if (m_packetLength > outputLimit) {
            if (m_direction == WireDirection::ServiceToClient) {
                fail(WireError::PacketOverrun,
                    "the chunks inflate to more than the " + number(outputLimit)
                        + " bytes the packet announced");
            } else {
                fail(WireError::PacketTooLarge,
                    "a packet inflates to more than the limit of " + number(outputLimit) + " bytes");
            }
            return false;
        }
        if (step.status == Inflater::Status::StreamEnded) {
            fail(WireError::StreamEnded, "the peer ended its deflate stream inside a chunk");
            return false;
        }
        // No progress on non-empty input, which is how zlib's Z_BUF_ERROR arrives, would otherwise
        // loop forever.
        if (step.status == Inflater::Status::CorruptData || (step.consumed == 0 && step.produced == 0)) {
            fail(WireError::CorruptData,
                "corrupt deflate data in a chunk of " + number(m_chunkLength)
                    + " bytes: " + m_inflater->lastMessage());
            return false;
        }
    }
    return true;
}

void WireDecoder::startPacket()
{
    m_inPacket = true;
    m_packetLength = 0;
    // next() has already dropped the previous packet's view, so its oversized storage can be
    // released here.
    if (m_packet.size() > kKeptStorage)
        std::string().swap(m_packet);
}

WireDecoder::Result WireDecoder::finishPacket()
{
    // !m_inPacket covers a client zero-length chunk on its own; a packet that inflated to nothing
    // is also reported as a keep-alive.
    const bool empty = !m_inPacket || m_packetLength == 0;
    m_inPacket = false;
    m_stage = firstStage();
    if (empty)
        return Result::KeepAlive;
    // The view stays valid until startPacket() or fail() runs during a later next().
    m_packetView = std::string_view(m_packet.data(), m_packetLength);
    return Result::Packet;
}

WireDecoder::Result WireDecoder::fail(WireError error, std::string message)
{
    m_error = error;
    m_errorMessage = std::move(message);
    m_packetView = {};
    // Swapping with empty strings frees the storage rather than just the contents, so a decoder in
    // error holds no buffers.
    std::string().swap(m_input);
    std::string().swap(m_packet);
    m_inputPos = 0;
    m_packetLength = 0;
    return Result::Error;
}

} // namespace qelu
