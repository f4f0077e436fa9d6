// Frame codec: golden frames, FCS residue, resumable encoding, split reads and the drop cases.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& packet)
{
    Bytes frame(MaxFrameLength(packet.size()));
    frame.resize(EncodeFrame(packet.data(), packet.size(), frame.data(), frame.size()));
    return frame;
}

// Feeds the chunks in order and collects the packets delivered.
std::vector<Bytes> Decode(FrameDecoder& decoder, const std::vector<Bytes>& chunks)
{
    std::vector<Bytes> packets;
    for (const Bytes& chunk : chunks)
        decoder.Feed(chunk.data(), chunk.size(),
                     [&](const uint8_t* p, size_t n) { packets.emplace_back(p, p + n); });
    return packets;
}

std::vector<Bytes> Decode(const Bytes& stream)
{
    FrameDecoder decoder;
    return Decode(decoder, {stream});
}

Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A packet rich in the two bytes that need escaping.
Bytes Awkward(uint16_t code, size_t length, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes p = {0x4B, 0x00, uint8_t(code), uint8_t(code >> 8)};
    const uint8_t pick[] = {0x7E, 0x7D, 0x5E, 0x5D, 0x20, 0x00, 0xFF};
    while (p.size() < length)
        p.push_back(rng() % 3 == 0 ? uint8_t(rng()) : pick[rng() % sizeof pick]);
    return p;
}

struct Golden {
    const char* name;
    Bytes packet;
    Bytes frame;
};

class FrameGolden : public testing::TestWithParam<Golden> {};

TEST_P(FrameGolden, EncodesAndDecodes)
{
    const Golden& g = GetParam();
    EXPECT_EQ(Encode(g.packet), g.frame);
    const std::vector<Bytes> back = Decode(g.frame);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], g.packet);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, FrameGolden,
    testing::Values(
        Golden{"status", {0x4B, 0x00, 0x01, 0x00}, {0x4B, 0x00, 0x01, 0x00, 0xA4, 0x33, 0x7E}},
        // FCS high byte 0x7E goes out escaped.
        Golden{"user", {0x4B, 0x00, 0x06, 0x00}, {0x4B, 0x00, 0x06, 0x00, 0xAC, 0x7D, 0x5E, 0x7E}},
        Golden{"handshake", {0x4B, 0x00, 0x07, 0x00}, {0x4B, 0x00, 0x07, 0x00, 0x74, 0x67, 0x7E}},
        Golden{"endcall", {0x4B, 0x00, 0x1F, 0x00}, {0x4B, 0x00, 0x1F, 0x00, 0x25, 0x3C, 0x7E}},
        // Flag and escape bytes in the data; control characters go out as they are.
        Golden{"stuffed",
               {0x4B, 0x00, 0x7E, 0x7D, 0x01, 0x11, 0x13},
               [] {
                   Bytes packet = {0x4B, 0x00, 0x7E, 0x7D, 0x01, 0x11, 0x13};
                   const uint16_t fcs = uint16_t(~Fcs16(kFcsInit, packet.data(), packet.size()));
                   Bytes frame = {0x4B, 0x00, 0x7D, 0x5E, 0x7D, 0x5D, 0x01, 0x11, 0x13};
                   for (uint8_t b : {uint8_t(fcs), uint8_t(fcs >> 8)}) {
                       if (b == 0x7E || b == 0x7D) {
                           frame.push_back(0x7D);
                           frame.push_back(uint8_t(b ^ 0x20));
                       } else {
                           frame.push_back(b);
                       }
                   }
                   frame.push_back(0x7E);
                   return frame;
               }()}),
    [](const testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

TEST(Fcs16, CheckValueAndGoodResidue)
{
    // The standard check value of this CRC over "123456789" (complemented: 0x906E).
    const char* check = "123456789";
    EXPECT_EQ(uint16_t(~Fcs16(kFcsInit, reinterpret_cast<const uint8_t*>(check), 9)), 0x906E);

    // Any packet followed by its complemented FCS, low byte first, leaves the good residue.
    for (unsigned seed = 0; seed < 50; ++seed) {
        Bytes p = Awkward(uint16_t(seed), 4 + seed * 3, seed);
        const uint16_t fcs = uint16_t(~Fcs16(kFcsInit, p.data(), p.size()));
        p.push_back(uint8_t(fcs));
        p.push_back(uint8_t(fcs >> 8));
        EXPECT_EQ(Fcs16(kFcsInit, p.data(), p.size()), kFcsGood);
    }
}

TEST(FrameEncoder, ResumesWhenOutputRunsOut)
{
    const Bytes packet = Awkward(96, 173, 7);
    const Bytes whole = Encode(packet);
    ASSERT_FALSE(whole.empty());
    ASSERT_LE(whole.size(), MaxFrameLength(173));

    // Give the encoder one more byte of room per call: it must never lose or split a byte.
    Bytes out(whole.size() + 8, 0);
    FrameEncoderState s;
    s.inCursor = packet.data();
    s.inLast = packet.data() + packet.size() - 1;
    s.outCursor = out.data();
    s.outEnd = out.data();
    int calls = 0;
    while (s.step != kEncodeDone && calls < 1000) {
        EncodeFrame(s);
        ++s.outEnd;
        ++calls;
    }
    ASSERT_EQ(s.step, kEncodeDone);
    EXPECT_EQ(Bytes(out.data(), s.outCursor), whole);

    // Without room for the whole frame the one-shot form reports nothing.
    Bytes small(whole.size() - 1);
    EXPECT_EQ(EncodeFrame(packet.data(), packet.size(), small.data(), small.size()), 0u);
}

// Two frames back to back, split into two reads at every position: both come out, in order,
// whatever the split (also right after an escape byte, which must carry over to the next read).
TEST(FrameDecoder, TwoFramesSplitAtEveryPosition)
{
    const Bytes a = Awkward(1, 49, 1);
    const Bytes b = {0x4B, 0x00, 0x06, 0x00};  // its FCS needs escaping
    const Bytes stream = Concat(Encode(a), Encode(b));
    int afterEscape = 0;
    for (size_t split = 0; split <= stream.size(); ++split) {
        FrameDecoder decoder;
        const Bytes first(stream.begin(), stream.begin() + long(split));
        const Bytes second(stream.begin() + long(split), stream.end());
        std::vector<Bytes> got = Decode(decoder, {first});
        if (decoder.EscapePending())
            ++afterEscape;
        for (Bytes& p : Decode(decoder, {second}))
            got.push_back(std::move(p));
        ASSERT_EQ(got.size(), 2u) << "split at " << split;
        EXPECT_EQ(got[0], a) << "split at " << split;
        EXPECT_EQ(got[1], b) << "split at " << split;
        EXPECT_EQ(decoder.Pending(), 0u);
    }
    EXPECT_GT(afterEscape, 0) << "no split fell right after an escape byte";
}

TEST(FrameDecoder, RoundTripByteByByte)
{
    std::vector<Bytes> packets;
    Bytes stream;
    for (unsigned i = 0; i < 40; ++i) {
        packets.push_back(Awkward(uint16_t(i + 1), 4 + (i * 37) % 170, i));
        const Bytes f = Encode(packets.back());
        stream.insert(stream.end(), f.begin(), f.end());
    }
    std::vector<Bytes> chunks;
    for (uint8_t b : stream)
        chunks.push_back({b});
    FrameDecoder decoder;
    EXPECT_EQ(Decode(decoder, chunks), packets);
    EXPECT_EQ(decoder.GetStats().frames, packets.size());
}

struct DropCase {
    const char* name;
    Bytes bytes;  // everything up to and including the bad frame's flag
    FrameDecoder::DropReason reason;
};

Bytes WithFcs(Bytes p)
{
    const uint16_t fcs = uint16_t(~Fcs16(kFcsInit, p.data(), p.size()));
    p.push_back(uint8_t(fcs));
    p.push_back(uint8_t(fcs >> 8));
    return p;
}

// Raw frame content (already free of flag and escape bytes) closed by a flag.
Bytes Closed(Bytes content)
{
    content.push_back(kFrameFlag);
    return content;
}

class FrameDrops : public testing::TestWithParam<DropCase> {};

// Each bad frame is dropped for its reason, and the good frame after it still comes through.
TEST_P(FrameDrops, DropsAndResumes)
{
    const DropCase& c = GetParam();
    const Bytes good = {0x4B, 0x00, 0x01, 0x00, 0x05};
    FrameDecoder decoder;
    const std::vector<Bytes> got = Decode(decoder, {Concat(c.bytes, Encode(good))});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], good);
    EXPECT_EQ(decoder.GetStats().dropped[c.reason], 1u);
    uint64_t total = 0;
    for (uint64_t d : decoder.GetStats().dropped)
        total += d;
    EXPECT_EQ(total, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, FrameDrops,
    testing::Values(
        // Five bytes before the flag: a header and one FCS byte at most.
        DropCase{"short", Closed({0x4B, 0x00, 0x01, 0x00, 0x12}), FrameDecoder::kDropShort},
        DropCase{"bad_fcs",
                 [] {
                     Bytes f = Closed(WithFcs({0x4B, 0x00, 0x01, 0x00, 0x33}));
                     f[f.size() - 2] ^= 0x01;
                     return f;
                 }(),
                 FrameDecoder::kDropFcs},
        DropCase{"wrong_class", Closed(WithFcs({0x4C, 0x00, 0x01, 0x00})), FrameDecoder::kDropClass},
        // Junk in front of a frame becomes part of it, and the FCS fails.
        DropCase{"junk_prefix", Concat({0x11, 0x22, 0x33}, Encode({0x4B, 0x00, 0x07, 0x00, 0x00})),
                 FrameDecoder::kDropFcs},
        // 2048 bytes without a flag do not fit the decode buffer (the flag would be the 2049th).
        DropCase{"too_long", Closed(Bytes(kFrameBufferSize, 0x41)), FrameDecoder::kDropTooLong},
        DropCase{"too_long_with_escapes",
                 [] {
                     Bytes f;
                     for (size_t i = 0; i < kFrameBufferSize + 10; ++i) {
                         f.push_back(0x7D);
                         f.push_back(0x5E);
                     }
                     return Closed(f);
                 }(),
                 FrameDecoder::kDropTooLong},
        // An escape directly followed by a flag aborts the frame.
        DropCase{"aborted", {0x4B, 0x00, 0x01, 0x7D, 0x7E}, FrameDecoder::kDropAborted}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST(FrameDecoder, LongestFrameThatFits)
{
    // 2045 packet bytes and 2 FCS bytes: with the flag exactly the decode buffer.
    Bytes packet = {0x4B, 0x00, 0xC8, 0x00};
    packet.resize(kFrameBufferSize - 3, 0x41);
    const std::vector<Bytes> got = Decode(Encode(packet));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], packet);
}

TEST(FrameDecoder, BytesWithoutFlagWaitForIt)
{
    FrameDecoder decoder;
    const Bytes frame = Encode({0x4B, 0x00, 0x01, 0x00, 0x09});
    EXPECT_TRUE(Decode(decoder, {Bytes(frame.begin(), frame.end() - 1)}).empty());
    EXPECT_EQ(decoder.Pending(), frame.size() - 1);
    EXPECT_EQ(Decode(decoder, {{kFrameFlag}}).size(), 1u);

    // Empty frames between flags are ignored without counting as drops.
    EXPECT_TRUE(Decode(decoder, {{kFrameFlag, kFrameFlag}}).empty());
    for (uint64_t d : decoder.GetStats().dropped)
        EXPECT_EQ(d, 0u);
}

}  // namespace
