// Frame encoder and decoder of the device protocol (see frame_codec.h).
#include "frame_codec.h"

namespace {

constexpr std::array<uint16_t, 256> MakeFcs16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t v = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1) ? uint16_t((v >> 1) ^ 0x8408) : uint16_t(v >> 1);
        table[i] = v;
    }
    return table;
}

inline bool NeedsEscape(uint8_t byte) { return byte == kFrameFlag || byte == kFrameEscape; }

// Writes one byte, escaped when needed, if it fits while leaving the last output byte free for
// the closing flag. Returns false (and writes nothing) when it does not fit.
bool PutStuffed(FrameEncoderState& s, uint8_t byte)
{
    if (s.outCursor == nullptr || s.outCursor > s.outEnd)
        return false;
    const size_t need = NeedsEscape(byte) ? 2 : 1;
    // Room strictly before the last byte.
    if (size_t(s.outEnd - s.outCursor) < need)
        return false;
    if (need == 2) {
        *s.outCursor++ = kFrameEscape;
        *s.outCursor++ = uint8_t(byte ^ kFrameEscapeXor);
    } else {
        *s.outCursor++ = byte;
    }
    return true;
}

}  // namespace

const std::array<uint16_t, 256> kFcs16Table = MakeFcs16Table();

uint16_t Fcs16(uint16_t fcs, const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        fcs = FcsUpdate(fcs, data[i]);
    return fcs;
}

void EncodeFrame(FrameEncoderState& s)
{
    if (s.step == kEncodeStart) {
        s.fcs = kFcsInit;
        s.step = kEncodeData;
    }
    if (s.step == kEncodeData) {
        while (s.inCursor != nullptr && s.inCursor <= s.inLast) {
            const uint8_t byte = *s.inCursor;
            if (!PutStuffed(s, byte))
                return;
            s.fcs = FcsUpdate(s.fcs, byte);
            ++s.inCursor;
        }
        s.fcs = uint16_t(~s.fcs);
        s.step = kEncodeFcsLow;
    }
    if (s.step == kEncodeFcsLow) {
        if (!PutStuffed(s, uint8_t(s.fcs & 0xFF)))
            return;
        s.step = kEncodeFcsHigh;
    }
    if (s.step == kEncodeFcsHigh) {
        if (!PutStuffed(s, uint8_t(s.fcs >> 8)))
            return;
        s.step = kEncodeFlag;
    }
    if (s.step == kEncodeFlag) {
        if (s.outCursor == nullptr || s.outCursor > s.outEnd)
            return;
        *s.outCursor++ = kFrameFlag;
        s.step = kEncodeDone;
    }
}

size_t EncodeFrame(const uint8_t* packet, size_t length, uint8_t* frame, size_t capacity)
{
    if (packet == nullptr || length == 0 || frame == nullptr || capacity == 0)
        return 0;
    FrameEncoderState s;
    s.inCursor = packet;
    s.inLast = packet + length - 1;
    s.outCursor = frame;
    s.outEnd = frame + capacity - 1;
    EncodeFrame(s);
    if (s.step != kEncodeDone)
        return 0;
    return size_t(s.outCursor - frame);
}

void FrameDecoder::Reset()
{
    m_position = 0;
    m_capacity = kFrameBufferSize;
    m_escapePending = false;
    m_skipping = false;
}

void FrameDecoder::Store(uint8_t byte)
{
    if (m_skipping)
        return;
    m_buffer[m_position++] = byte;
    if (m_position >= m_capacity) {
        // Full before its flag: the frame is too long. Skip up to the next flag.
        ++m_stats.dropped[kDropTooLong];
        m_position = 0;
        m_skipping = true;
    }
}

bool FrameDecoder::Complete(Sink sink, void* context)
{
    // m_buffer holds the frame's bytes and, last, its flag.
    const size_t n = m_position - 1;
    m_position = 0;
    if (n == 0)
        return false;  // two flags in a row: nothing between them
    if (n < kFrameMinContent) {
        ++m_stats.dropped[kDropShort];
        return false;
    }
    if (Fcs16(kFcsInit, m_buffer, n) != kFcsGood) {
        ++m_stats.dropped[kDropFcs];
        return false;
    }
    if (m_buffer[0] != kPacketClass) {
        ++m_stats.dropped[kDropClass];
        return false;
    }
    ++m_stats.frames;
    sink(context, m_buffer, n - 2);
    return true;
}

unsigned FrameDecoder::Feed(const uint8_t* chunk, size_t length, Sink sink, void* context)
{
    unsigned delivered = 0;
    for (size_t i = 0; i < length; ++i) {
        uint8_t byte = chunk[i];
        if (m_escapePending) {
            m_escapePending = false;
            if (byte == kFrameFlag) {
                // An escape directly followed by a flag aborts the frame; the flag still ends it,
                // so the next frame starts clean.
                if (!m_skipping && m_position > 0)
                    ++m_stats.dropped[kDropAborted];
                m_position = 0;
                m_skipping = false;
                continue;
            }
            Store(uint8_t(byte ^ kFrameEscapeXor));
        } else if (byte == kFrameEscape) {
            // The escaped byte may be the first byte of the next chunk.
            m_escapePending = true;
        } else if (byte == kFrameFlag) {
            if (m_skipping) {
                m_skipping = false;
                m_position = 0;
                continue;
            }
            m_buffer[m_position++] = byte;
            if (Complete(sink, context))
                ++delivered;
        } else {
            Store(byte);
        }
    }
    return delivered;
}
