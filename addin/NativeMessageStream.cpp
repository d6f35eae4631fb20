/*
 * Reads and writes length-prefixed messages through two callbacks: next reads the 4-byte length
 * and then the body through readFully, and send writes the length and then the bytes.
 * standardStreams binds the callbacks to descriptors 0 and 1, retrying calls a signal interrupted
 * and finishing partial writes.
 */
#include "NativeMessageStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace addin {

NativeMessageStream::NativeMessageStream(Read read, Write write)
    : m_read(std::move(read))
    , m_write(std::move(write))
{
}

NativeMessageStream NativeMessageStream::standardStreams()
{
    return NativeMessageStream(
        [](char* data, qint64 size) -> qint64 {
            for (;;) {
                const ssize_t got = ::read(STDIN_FILENO, data, static_cast<size_t>(size));
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                return got;
            }
        },
        [](const char* data, qint64 size) {
            while (size > 0) {
                const ssize_t written = ::write(STDOUT_FILENO, data, static_cast<size_t>(size));
                if (written < 0 && errno == EINTR) {
                    continue;
                }
                // A write of zero bytes counts as an error, so the loop cannot spin without
                // progress.
                if (written <= 0) {
                    return false;
                }
                data += written;
                size -= written;
            }
            return true;
        });
}

qint64 NativeMessageStream::readFully(char* data, qint64 size)
{
    qint64 total = 0;
    while (total < size) {
        const qint64 got = m_read(data + total, size - total);
        // An error (-1) ends the read like the end of input: the caller sees only a short count.
        if (got <= 0) {
            break;
        }
        total += got;
    }
    return total;
}

NativeMessageStream::Incoming NativeMessageStream::next()
{
    Incoming incoming;
    quint32 length = 0;
    const qint64 header = readFully(reinterpret_cast<char*>(&length), sizeof length);
    // Not one byte of the length arrived, so the input ended between messages and the status stays
    // End.
    if (header == 0) {
        return incoming;
    }
    // One to three bytes of the length arrived, for example two: Truncated.
    if (header < qint64(sizeof length)) {
        incoming.status = Status::Truncated;
        return incoming;
    }
    incoming.length = length;
    // For example a 3 MiB message is dropped in 48 pieces of 64 KiB; input that ends on the way is
    // Truncated, since no next length can follow.
    if (length > MaxIncoming) {
        // Dropped piece by piece, so the next message is found without holding this one.
        char scrap[64 * 1024];
        quint64 left = length;
        while (left > 0) {
            const qint64 piece = qint64(std::min<quint64>(left, sizeof scrap));
            const qint64 got = readFully(scrap, piece);
            left -= quint64(got);
            if (got < piece) {
                incoming.status = Status::Truncated;
                return incoming;
            }
        }
        incoming.status = Status::TooLarge;
        return incoming;
    }
    // The length is at most MaxIncoming here, so at most 1 MiB is allocated; a short read keeps
    // only the bytes that came.
    incoming.bytes.resize(qsizetype(length));
    const qint64 got = readFully(incoming.bytes.data(), length);
    if (got < qint64(length)) {
        incoming.bytes.truncate(qsizetype(got));
        incoming.status = Status::Truncated;
        return incoming;
    }
    incoming.status = Status::Message;
    return incoming;
}

bool NativeMessageStream::send(const QByteArray& message)
{
    // The length goes out in native byte order; false when either write fails, which may be after
    // the length alone was written.
    const quint32 length = quint32(message.size());
    return m_write(reinterpret_cast<const char*>(&length), sizeof length)
        && m_write(message.constData(), message.size());
}

} // namespace addin
