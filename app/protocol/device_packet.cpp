// Allocation of request packets (see device_packet.h).
#include "device_packet.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {
std::atomic<long> g_livePackets{0};
}

DevicePacket* AllocPacket(size_t length)
{
    if (length == 0)
        return nullptr;
    DevicePacket* packet = new (std::nothrow) DevicePacket[length]();
    // Counts successful allocations only, since FreePacket returns on null before decrementing.
    if (packet != nullptr)
        ++g_livePackets;
    return packet;
}

DevicePacket* CopyPacket(const uint8_t* data, size_t length)
{
    DevicePacket* packet = AllocPacket(length);
    // Null data leaves the packet zero-filled.
    if (packet != nullptr && data != nullptr)
        std::memcpy(packet, data, length);
    return packet;
}

void FreePacket(DevicePacket* packet)
{
    if (packet == nullptr)
        return;
    --g_livePackets;
    // Must match the new[] in AllocPacket; freeing twice would corrupt the heap and the count.
    delete[] packet;
}

long LivePacketCount() { return g_livePackets.load(); }

PacketBytes MakePacket(uint16_t code, size_t length)
{
    // A shorter length is raised to the header size, so the header writes below stay in bounds.
    PacketBytes p(length > kPacketHeaderSize ? length : kPacketHeaderSize, 0);
    p[0] = kPacketClass;
    p[1] = kPacketSubsystem;
    PutU16(&p[kPacketCodeOffset], code);
    return p;
}
