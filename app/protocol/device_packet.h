// Request packets on their way to the modem.
//
// A request is one DevicePacket: the byte 0x4B, the byte 0x00, a 16-bit little-endian code and a
// payload of fixed length per code. Its builder allocates it with AllocPacket and hands it to the
// request ring (CIOMan::QueueRequest), which owns it from then on and frees it with FreePacket once
// it has been framed, or when it is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "packet_header.h"

using DevicePacket = uint8_t;
// A packet being built or examined, header included.
using PacketBytes = std::vector<uint8_t>;

// A packet of the given length (at least a header) with the header for code filled in and the
// payload zero.
PacketBytes MakePacket(uint16_t code, size_t length);

// A zero-filled packet of length bytes; null when length is 0 or memory is short.
DevicePacket* AllocPacket(size_t length);
// A packet holding a copy of length bytes of data.
DevicePacket* CopyPacket(const uint8_t* data, size_t length);
// Frees a packet of AllocPacket or CopyPacket; null is ignored.
void FreePacket(DevicePacket* packet);
// Packets allocated and not yet freed, for leak checks.
long LivePacketCount();
