// The wire framing against raw zlib on the same packets of stanza-like text (200 B, 1 KB,
// 10 KB):
//   send     WireEncoder (full-flush deflate and framing) vs deflate with Z_FULL_FLUSH;
//            the goal is at least 80% of raw zlib's packets per second.
//   receive  WireDecoder (prefixes, inflate, packet assembly) vs raw inflate of the same
//            chunks; the goal is at least 70% of raw inflate's bytes per second.
//
//   build/bin/wire --benchmark_counters_tabular=true
//
// Bytes per second count packet text (uncompressed) on both sides. Each side works through
// a pool of different packets; the receive side starts a new stream whenever the pool
// starts over, as a new connection would.
#include "wire/WireDecoder.h"
#include "wire/WireEncoder.h"
#include "wire/WirePrefix.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qelu;

namespace {

constexpr std::size_t kPoolSize = 512;

std::string stanzaText(std::size_t size, unsigned seed)
{
    static const char* const names[] = { "alice", "bob", "carol", "dave", "erin", "frank" };
    static const char* const bodies[] = { "See you at noon", "新闻频道已更新", "ok",
        "The feed moved to a new address", "周末一起吃饭吗？" };
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        const auto id = std::to_string(random() % 100000);
        text += "<message id=\"" + id + "\" type=\"chat\" from=\"" + names[random() % 6]
            + "@qelu.example/desk\" to=\"" + names[random() % 6] + "@qelu.example\"><body>"
            + bodies[random() % 5] + "</body></message>";
        text += "<iq type=\"result\" id=\"" + id + "\"><query xmlns=\"qelu:rss\"><item channel=\""
            + std::to_string(random() % 5000) + "\" title=\"" + bodies[random() % 5] + "\"/></query></iq>";
    }
    text.resize(size);
    return text;
}

std::vector<std::string> packetPool(std::size_t size)
{
    std::vector<std::string> pool;
    for (std::size_t i = 0; i < kPoolSize; ++i)
        pool.push_back(stanzaText(size, static_cast<unsigned>(i + 1)));
    return pool;
}

WireDirection directionOf(const benchmark::State& state)
{
    return state.range(1) == 0 ? WireDirection::ClientToService : WireDirection::ServiceToClient;
}

void countPackets(benchmark::State& state, std::size_t packetSize)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packetSize));
}

// ---- send ----

void BM_WireSend(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto pool = packetPool(size);
    WireEncoder encoder(directionOf(state));
    encoder.startCompression();
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        encoder.encodePacket(pool[i], out);
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) % kPoolSize;
    }
    countPackets(state, size);
}

void BM_RawDeflateFullFlush(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto pool = packetPool(size);
    z_stream stream {};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit");
    std::vector<unsigned char> out(65536);
    std::size_t i = 0;
    for (auto _ : state) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pool[i].data()));
        stream.avail_in = static_cast<uInt>(pool[i].size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FULL_FLUSH);
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) % kPoolSize;
    }
    deflateEnd(&stream);
    countPackets(state, size);
}

// ---- receive ----

// The pool as it arrives: each packet's wire bytes, and its chunks for raw inflate.
struct ReceivedPool {
    std::vector<std::string> wire;
    std::vector<std::vector<std::string>> chunks;
};

ReceivedPool receivedPool(WireDirection direction, const std::vector<std::string>& packets)
{
    ReceivedPool pool;
    WireEncoder encoder(direction);
    encoder.startCompression();
    for (const std::string& packet : packets) {
        std::string wire;
        encoder.encodePacket(packet, wire);
        std::string_view rest = wire;
        std::uint32_t value = 0;
        if (direction == WireDirection::ServiceToClient)
            rest.remove_prefix(WirePrefix::read(rest, value));
        std::vector<std::string> chunks;
        for (;;) {
            rest.remove_prefix(WirePrefix::read(rest, value));
            if (value == 0)
                break;
            chunks.emplace_back(rest.substr(0, value));
            rest.remove_prefix(value);
        }
        pool.wire.push_back(std::move(wire));
        pool.chunks.push_back(std::move(chunks));
    }
    return pool;
}

void BM_WireReceive(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const WireDirection direction = directionOf(state);
    const auto pool = receivedPool(direction, packetPool(size));
    auto decoder = std::make_unique<WireDecoder>(direction);
    decoder->startCompression();
    std::size_t i = 0;
    for (auto _ : state) {
        decoder->feed(pool.wire[i]);
        if (decoder->next() != WireDecoder::Result::Packet) {
            state.SkipWithError(decoder->errorMessage().c_str());
            break;
        }
        benchmark::DoNotOptimize(decoder->packet().data());
        if (++i == kPoolSize) {
            i = 0;
            decoder = std::make_unique<WireDecoder>(direction);
            decoder->startCompression();
        }
    }
    countPackets(state, size);
}

void BM_RawInflate(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto pool = receivedPool(WireDirection::ServiceToClient, packetPool(size));
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("inflateInit2");
    // The receiving side's output buffer per chunk.
    std::vector<unsigned char> out(204800);
    std::size_t i = 0;
    for (auto _ : state) {
        for (const std::string& chunk : pool.chunks[i]) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
            stream.avail_in = static_cast<uInt>(chunk.size());
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            if (inflate(&stream, Z_SYNC_FLUSH) != Z_OK) {
                state.SkipWithError("inflate failed");
                break;
            }
            benchmark::DoNotOptimize(out.data());
        }
        if (++i == kPoolSize) {
            i = 0;
            inflateReset(&stream);
        }
    }
    inflateEnd(&stream);
    countPackets(state, size);
}

void packetSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({ "bytes", "toClient" });
    for (int direction : { 0, 1 }) {
        for (int size : { 200, 1024, 10240 })
            benchmark->Args({ size, direction });
    }
}

void rawPacketSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({ "bytes" });
    for (int size : { 200, 1024, 10240 })
        benchmark->Arg(size);
}

} // namespace

BENCHMARK(BM_WireSend)->Apply(packetSizes);
BENCHMARK(BM_RawDeflateFullFlush)->Apply(rawPacketSizes);
BENCHMARK(BM_WireReceive)->Apply(packetSizes);
BENCHMARK(BM_RawInflate)->Apply(rawPacketSizes);

BENCHMARK_MAIN();
