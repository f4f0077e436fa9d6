// Frames of the device protocol on the serial line.
//
// A frame is the packet's bytes followed by its 16-bit frame check sequence (FCS-16, complemented,
// low byte first), byte-stuffed as in the asynchronous HDLC-like framing of RFC 1662 and closed by
// the flag byte 0x7E. There is no opening flag. Only 0x7E and 0x7D are escaped (0x7D, then the byte
// XOR 0x20); every other value goes out unchanged.
//
// Portable: no allocation, no system headers. Used by the I/O manager, the modem simulator, the
// fuzzer and the benchmarks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "packet_header.h"

constexpr uint8_t kFrameFlag = 0x7E;
constexpr uint8_t kFrameEscape = 0x7D;
constexpr uint8_t kFrameEscapeXor = 0x20;
// Size of the frame, read and decode buffers of the link. A decoded frame (packet, FCS and the
// closing flag) must fit into it.
constexpr size_t kFrameBufferSize = 2048;
// Packet (4-byte header) and FCS: the shortest frame content that can be accepted.
constexpr size_t kFrameMinContent = 6;

constexpr uint16_t kFcsInit = 0xFFFF;
// FCS-16 computed over a packet followed by its own (complemented, low byte first) FCS.
constexpr uint16_t kFcsGood = 0xF0B8;

// The FCS-16 lookup table of the reflected polynomial 0x8408.
extern const std::array<uint16_t, 256> kFcs16Table;

inline uint16_t FcsUpdate(uint16_t fcs, uint8_t byte)
{
    return uint16_t((fcs >> 8) ^ kFcs16Table[(fcs ^ byte) & 0xFF]);
}

// Runs the FCS over length bytes, starting from fcs.
uint16_t Fcs16(uint16_t fcs, const uint8_t* data, size_t length);

// The largest frame that a packet of the given length can need (every byte escaped).
constexpr size_t MaxFrameLength(size_t packetLength) { return 2 * (packetLength + 2) + 1; }

// Steps of the resumable encoder.
enum FrameEncodeStep : int {
    kEncodeStart = 0,
    kEncodeData = 1,
    kEncodeFcsLow = 2,
    kEncodeFcsHigh = 3,
    kEncodeFlag = 4,
    kEncodeDone = 5,
};

// State of the frame encoder, kept between calls so that an encoder that ran out of output space
// continues where it stopped when it is called again with more room.
struct FrameEncoderState {
    const uint8_t* inCursor = nullptr;  // next packet byte to encode
    const uint8_t* inLast = nullptr;    // last packet byte (inclusive)
    int step = kEncodeStart;
    uint8_t* outCursor = nullptr;       // next free byte of the frame buffer
    uint8_t* outEnd = nullptr;          // last byte of the frame buffer (inclusive)
    uint16_t fcs = 0;
};

// Encodes as much of the frame as fits. Data and FCS bytes are written only while they leave the
// last output byte free (it is kept for the closing flag); a byte that does not fit, escape
// included, is left for the next call. The frame is complete when step is kEncodeDone.
void EncodeFrame(FrameEncoderState& state);

// Encodes one whole packet into frame; returns the frame length, or 0 when it does not fit into
// capacity bytes or the packet is empty.
size_t EncodeFrame(const uint8_t* packet, size_t length, uint8_t* frame, size_t capacity);

// Rebuilds packets from the byte stream read from the port. Chunks may be split anywhere (also
// right after an escape byte); several frames may arrive in one chunk. Each frame that passes the
// check goes to the sink without its FCS; the packet pointer stays valid until the sink returns.
//
// A frame is dropped when it holds fewer than 6 bytes before its flag, when its FCS is wrong, when
// its first byte is not 0x4B, when it does not fit into the 2048-byte decode buffer (the decoder
// then skips everything up to the next flag), or when it was aborted by an escape byte directly
// followed by a flag. Empty frames (a flag right after a flag) are ignored.
class FrameDecoder {
public:
    using Sink = void (*)(void* context, const uint8_t* packet, size_t length);

    enum DropReason { kDropShort, kDropFcs, kDropClass, kDropTooLong, kDropAborted, kDropReasons };

    struct Stats {
        uint64_t frames = 0;                   // frames handed to the sink
        uint64_t dropped[kDropReasons] = {};   // frames dropped, by reason
    };

    FrameDecoder() = default;
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Forgets any partial frame and the escape state (not the statistics).
    void Reset();

    // Decodes one chunk and returns how many packets went to the sink.
    unsigned Feed(const uint8_t* chunk, size_t length, Sink sink, void* context);

    // Same, with any callable taking (const uint8_t* packet, size_t length).
    template <class F>
    unsigned Feed(const uint8_t* chunk, size_t length, F&& onPacket)
    {
        using Callable = std::remove_reference_t<F>;
        return Feed(chunk, length,
                    [](void* ctx, const uint8_t* packet, size_t n) { (*static_cast<Callable*>(ctx))(packet, n); },
                    const_cast<void*>(static_cast<const void*>(&onPacket)));
    }

    // Bytes of the partial frame held so far.
    size_t Pending() const { return m_position; }
    bool EscapePending() const { return m_escapePending; }
    const Stats& GetStats() const { return m_stats; }
    void ClearStats() { m_stats = Stats(); }

private:
    void Store(uint8_t byte);
    bool Complete(Sink sink, void* context);

    uint8_t m_buffer[kFrameBufferSize];     // the frame being rebuilt, unescaped, flag included
    uint32_t m_position = 0;                // bytes in m_buffer
    uint32_t m_capacity = kFrameBufferSize;
    bool m_escapePending = false;           // the previous byte was 0x7D
    bool m_skipping = false;                // discarding a frame that was too long
    Stats m_stats;
};
