// libFuzzer target: the frame decoder on arbitrary bytes read in arbitrary chunks.
//
// The first byte picks the chunk sizes. Checked: every packet delivered passes the frame check
// (class byte, length, FCS), re-encodes to a frame that decodes to the same packet, and the same
// packets come out whether the bytes arrive in chunks or all at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> DecodeChunked(const uint8_t* data, size_t size, unsigned chunkSeed)
{
    std::vector<Bytes> packets;
    FrameDecoder decoder;
    size_t at = 0;
    unsigned state = chunkSeed | 1;
    while (at < size) {
        state = state * 1103515245u + 12345u;
        size_t n = 1 + (state >> 16) % 64;
        if (n > size - at)
            n = size - at;
        decoder.Feed(data + at, n, [&](const uint8_t* p, size_t len) { packets.emplace_back(p, p + len); });
        at += n;
    }
    return packets;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned seed = data[0];
    ++data;
    --size;

    std::vector<Bytes> whole;
    FrameDecoder all;
    all.Feed(data, size, [&](const uint8_t* p, size_t len) { whole.emplace_back(p, p + len); });
    const std::vector<Bytes> chunked = DecodeChunked(data, size, seed);
    Check(whole == chunked);

    for (const Bytes& p : chunked) {
        Check(p.size() >= kFrameMinContent - 2);
        Check(p.size() + 3 <= kFrameBufferSize);
        Check(p[0] == kPacketClass);
        Bytes frame(MaxFrameLength(p.size()));
        frame.resize(EncodeFrame(p.data(), p.size(), frame.data(), frame.size()));
        Check(!frame.empty());
        std::vector<Bytes> again;
        FrameDecoder decoder;
        decoder.Feed(frame.data(), frame.size(), [&](const uint8_t* q, size_t n) { again.emplace_back(q, q + n); });
        Check(again.size() == 1 && again[0] == p);
    }
    return 0;
}
