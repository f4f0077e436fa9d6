// The packet header of the device protocol and the little-endian fields of its packets.
//
// Every request and answer starts with the command class 0x4B, the subsystem byte 0x00 and the
// 16-bit code (little-endian); a request and its answer carry the same code. All numbers in
// packets and records are little-endian. These are the only readers and writers of such fields.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kPacketClass = 0x4B;
constexpr uint8_t kPacketSubsystem = 0x00;
constexpr size_t kPacketHeaderSize = 4;
// Where the code lies in the header.
constexpr size_t kPacketCodeOffset = 2;

inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t GetU64(const uint8_t* p) { return uint64_t(GetU32(p)) | (uint64_t(GetU32(p + 4)) << 32); }
inline void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void PutU64(uint8_t* p, uint64_t v)
{
    PutU32(p, uint32_t(v));
    PutU32(p + 4, uint32_t(v >> 32));
}

// The code of a packet; 0 when the packet is shorter than its header.
inline uint16_t PacketCode(const uint8_t* packet, size_t length)
{
    return length < kPacketHeaderSize ? 0 : GetU16(packet + kPacketCodeOffset);
}

// True when the packet holds a whole header with the command class and subsystem bytes.
inline bool HasPacketHeader(const uint8_t* packet, size_t length)
{
    return length >= kPacketHeaderSize && packet[0] == kPacketClass && packet[1] == kPacketSubsystem;
}
