// Frame codec throughput: frames encoded and decoded per second, for the packet sizes the link
// carries (the 4-byte status request, the 49-byte status answer, the largest 173-byte request),
// with decoding fed in 2048-byte reads as the I/O thread does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "frame_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::vector<uint8_t> Packet(size_t length)
{
    std::vector<uint8_t> p = {0x4B, 0x00, 0x01, 0x00};
    for (size_t i = 4; i < length; ++i)
        p.push_back(uint8_t(i * 37));  // some bytes need escaping
    return p;
}

void Run(size_t length)
{
    const std::vector<uint8_t> packet = Packet(length);
    std::vector<uint8_t> frame(MaxFrameLength(length));
    const size_t frameLength = EncodeFrame(packet.data(), packet.size(), frame.data(), frame.size());

    // Encoding.
    const unsigned encodeCount = 2000000;
    size_t sink = 0;
    Clock::time_point start = Clock::now();
    for (unsigned i = 0; i < encodeCount; ++i)
        sink += EncodeFrame(packet.data(), packet.size(), frame.data(), frame.size());
    const double encodeSeconds = Seconds(start);

    // Decoding: a long stream of frames, read 2048 bytes at a time.
    std::vector<uint8_t> stream;
    while (stream.size() < (size_t(64) << 20))
        stream.insert(stream.end(), frame.begin(), frame.begin() + long(frameLength));
    FrameDecoder decoder;
    size_t frames = 0;
    start = Clock::now();
    for (size_t at = 0; at < stream.size(); at += kFrameBufferSize) {
        const size_t n = std::min(kFrameBufferSize, stream.size() - at);
        frames += decoder.Feed(stream.data() + at, n, [&](const uint8_t* p, size_t len) { sink += p[len - 1]; });
    }
    const double decodeSeconds = Seconds(start);

    std::printf("%4zu-byte packet (%3zu-byte frame): encode %10.0f frames/s  decode %10.0f frames/s (%6.1f MB/s)\n",
                length, frameLength, encodeCount / encodeSeconds, frames / decodeSeconds,
                stream.size() / decodeSeconds / 1e6);
    if (sink == 42)
        std::printf(" ");  // keeps the work from being optimised away
}

}  // namespace

int main()
{
    for (size_t length : {size_t(4), size_t(49), size_t(173)})
        Run(length);
    return 0;
}
