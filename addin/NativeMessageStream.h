#pragma once
// The browsers' native messaging framing, on the host's side: every message is a 32-bit
// length in native byte order, then that many bytes of UTF-8 JSON. Firefox and Chromium
// both start the host with the messages on its standard input and read its answers from
// its standard output, one framed message each.
//
// Browsers may send up to 64 MiB (Chromium) or 4 GiB (Firefox) in one message; ours are a
// title and an address, so a message above MaxIncoming is refused without being held: its
// bytes are read and dropped, and the stream goes on with the next message. Both browsers
// refuse an answer above 1 MB from the host; ours stay far below.

#include <QByteArray>

#include <functional>

namespace addin {

class NativeMessageStream {
public:
    static constexpr quint32 MaxIncoming = 1024 * 1024;

    // Reads up to size bytes; returns how many (blocking until some arrive), 0 at the end,
    // -1 on an error.
    using Read = std::function<qint64(char* data, qint64 size)>;
    // Writes all of the bytes; false on an error.
    using Write = std::function<bool(const char* data, qint64 size)>;

    enum class Status {
        Message, // bytes holds the message
        TooLarge, // longer than MaxIncoming; skipped
        Truncated, // the input ended inside the length or the message
        End, // the input ended between messages
    };

    struct Incoming {
        Status status = Status::End;
        QByteArray bytes;
        quint32 length = 0; // the announced length
    };

    NativeMessageStream(Read read, Write write);

    // For the host's standard input and output.
    static NativeMessageStream standardStreams();

    Incoming next();
    bool send(const QByteArray& message);

private:
    // Reads exactly size bytes unless the input ends first; returns how many were read.
    qint64 readFully(char* data, qint64 size);

    Read m_read;
    Write m_write;
};

} // namespace addin
