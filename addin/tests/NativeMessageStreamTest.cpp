/*
 * Tests NativeMessageStream over an in-memory reader and writer. It checks that several framed
 * messages are read in order even when the reader delivers three bytes at a time, and that a
 * message of exactly MaxIncoming bytes is read while one a byte longer is reported as TooLarge and
 * skipped without losing the next frame. It also covers each way the input can end and the length
 * prefix written by send. MemoryStream gives the stream two lambdas that capture it by pointer, so
 * it must outlive any stream it creates.
 */
#include "NativeMessageStream.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using addin::NativeMessageStream;
using Status = NativeMessageStream::Status;

// The same framing the browsers use: a 4-byte length in this machine's byte order, then the
// message.
QByteArray framed(const QByteArray& message, quint32 length)
{
    return QByteArray(reinterpret_cast<const char*>(&length), sizeof length) + message;
}

QByteArray framed(const QByteArray& message)
{
    return framed(message, quint32(message.size()));
}

// A stream over bytes in memory that hands out at most `piece` bytes per read, as a pipe
// does when the browser's writes arrive in parts.
struct MemoryStream {
    // The default piece, 1 << 20, is 1048576 bytes per read.
    explicit MemoryStream(QByteArray input, qint64 piece = 1 << 20)
        : input(std::move(input))
        , piece(piece)
    {
    }
    NativeMessageStream stream()
    {
        return NativeMessageStream(
            [this](char* data, qint64 size) -> qint64 {
                // Each read gives the smallest of the size asked for, the piece and what is left,
                // which is 0 once the input is used up.
                const qint64 n = std::min({ size, piece, qint64(input.size()) - position });
                std::copy_n(input.constData() + position, n, data);
                position += n;
                return n;
            },
            [this](const char* data, qint64 size) {
                // Writes always succeed. They append to output, which the send test compares.
                output.append(data, size);
                return true;
            });
    }
    QByteArray input;
    qint64 piece;
    qint64 position = 0;
    QByteArray output;
};

TEST(NativeMessageStreamTest, ReadsManyMessagesOfOneStreamInOrderAlsoWhenTheyArriveInPieces)
{
    // With a piece of 3 bytes, both the 4-byte length and the 7-byte {"a":1} take several reads.
    MemoryStream memory(framed("{\"a\":1}") + framed("{}") + framed("[\"b\"]"), 3);
    NativeMessageStream stream = memory.stream();
    for (const QByteArray& expected : { QByteArray("{\"a\":1}"), QByteArray("{}"), QByteArray("[\"b\"]") }) {
        const NativeMessageStream::Incoming incoming = stream.next();
        ASSERT_EQ(incoming.status, Status::Message);
        EXPECT_EQ(incoming.bytes, expected);
    }
    EXPECT_EQ(stream.next().status, Status::End);
}

TEST(NativeMessageStreamTest, AMessageOfTheLimitIsReadAndOneAboveItIsSkippedWithoutLosingTheNext)
{
    const QByteArray atLimit(NativeMessageStream::MaxIncoming, 'x');
    const QByteArray above(NativeMessageStream::MaxIncoming + 1, 'y');
    // The middle frame is MaxIncoming + 1 bytes long. TooLarge reports its length with no bytes,
    // and the third message still follows, so the oversized body was consumed.
    MemoryStream memory(framed(atLimit) + framed(above) + framed("{\"next\":true}"));
    NativeMessageStream stream = memory.stream();
    const NativeMessageStream::Incoming first = stream.next();
    ASSERT_EQ(first.status, Status::Message);
    EXPECT_EQ(first.bytes.size(), atLimit.size());
    const NativeMessageStream::Incoming second = stream.next();
    EXPECT_EQ(second.status, Status::TooLarge);
    EXPECT_TRUE(second.bytes.isEmpty());
    EXPECT_EQ(second.length, quint32(above.size()));
    const NativeMessageStream::Incoming third = stream.next();
    ASSERT_EQ(third.status, Status::Message);
    EXPECT_EQ(third.bytes, QByteArray("{\"next\":true}"));
    EXPECT_EQ(stream.next().status, Status::End);
}

struct EndingCase {
    const char* name;
    QByteArray input;
    Status status;
};

void PrintTo(const EndingCase& row, std::ostream* out)
{
    *out << row.name;
}

class NativeMessageStreamEndTest : public testing::TestWithParam<EndingCase> { };

TEST_P(NativeMessageStreamEndTest, SaysHowTheInputEnded)
{
    MemoryStream memory(GetParam().input);
    NativeMessageStream stream = memory.stream();
    EXPECT_EQ(stream.next().status, GetParam().status);
}

// No bytes at all is End. Two of four length bytes, a length of 100 over 7 bytes, and 0xFFFFFFF0
// over 2 bytes are all Truncated, so a huge length is not TooLarge when the data runs out first.
INSTANTIATE_TEST_SUITE_P(Endings, NativeMessageStreamEndTest,
    testing::Values(EndingCase { "nothing", QByteArray(), Status::End },
        EndingCase { "half a length", QByteArray("\x05\x00", 2), Status::Truncated },
        EndingCase { "length larger than the data", framed("{\"url\":", 100), Status::Truncated },
        EndingCase { "huge length, little data", framed("{}", 0xFFFFFFF0u), Status::Truncated }),
    [](const testing::TestParamInfo<EndingCase>& info) {
        // gtest names allow only letters, digits and underscores, so spaces and commas become
        // underscores.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), ',', '_');
        return name;
    });

TEST(NativeMessageStreamTest, AnswersCarryTheirLengthInNativeByteOrder)
{
    MemoryStream memory({});
    NativeMessageStream stream = memory.stream();
    // The output must equal framed() of the same text: the 4-byte length in this machine's byte
    // order, then the text.
    ASSERT_TRUE(stream.send("{\"result\":\"added\"}"));
    EXPECT_EQ(memory.output, framed("{\"result\":\"added\"}"));
}

} // namespace
