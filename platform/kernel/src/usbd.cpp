// The USBD library routines of the kernel host: descriptor parsing and the
// select-configuration request.
#include "state.hpp"

#include <cstring>

using namespace khost::detail;

extern "C" {

// Walks USB descriptors packed end to end and builds the request that selects a configuration.
// USBD_ParseDescriptors steps along by each descriptor's length byte and returns the first of the
// wanted type, or null at the end or at a bad length. USBD_ParseConfigurationDescriptorEx calls it
// repeatedly to filter interface descriptors. USBD_CreateConfigurationRequestEx takes a list of
// chosen interfaces, ended by a null descriptor, and lays them out in one pool block that the
// caller must free.
PUSB_COMMON_DESCRIPTOR USBD_ParseDescriptors(PVOID descriptorBuffer, ULONG totalLength, PVOID startPosition,
                                             LONG descriptorType)
{
    auto *position = (PUCHAR)startPosition;
    auto *begin = (PUCHAR)descriptorBuffer;
    PUCHAR end = begin + totalLength;
    // A start equal to end is refused too, which is how a search resumed after the last descriptor
    // finishes.
    if (position < begin || position >= end) {
        return nullptr;
    }
    while (position + 2 <= end) {
        UCHAR length = position[0];
        // A length of 0 would keep the loop on the same spot for good, and one running past end
        // would hand out a truncated descriptor.
        if (length < 2 || position + length > end) {
            return nullptr;
        }
        if (position[1] == descriptorType) {
            return (PUSB_COMMON_DESCRIPTOR)position;
        }
        position += length;
    }
    return nullptr;
}

PUSB_INTERFACE_DESCRIPTOR USBD_ParseConfigurationDescriptorEx(PUSB_CONFIGURATION_DESCRIPTOR configuration,
                                                              PVOID startPosition, LONG interfaceNumber,
                                                              LONG alternateSetting, LONG interfaceClass,
                                                              LONG interfaceSubClass, LONG interfaceProtocol)
{
    PVOID position = startPosition;
    for (;;) {
        auto *found = (PUSB_INTERFACE_DESCRIPTOR)USBD_ParseDescriptors(
            configuration, configuration->wTotalLength, position, USB_INTERFACE_DESCRIPTOR_TYPE);
        if (found == nullptr) {
            return nullptr;
        }
        // -1 matches any value. bLength is tested first, so a shortened descriptor is skipped
        // before its missing fields are read.
        if (found->bLength >= sizeof(USB_INTERFACE_DESCRIPTOR) &&
            (interfaceNumber == -1 || found->bInterfaceNumber == interfaceNumber) &&
            (alternateSetting == -1 || found->bAlternateSetting == alternateSetting) &&
            (interfaceClass == -1 || found->bInterfaceClass == interfaceClass) &&
            (interfaceSubClass == -1 || found->bInterfaceSubClass == interfaceSubClass) &&
            (interfaceProtocol == -1 || found->bInterfaceProtocol == interfaceProtocol)) {
            return found;
        }
        position = (PUCHAR)found + found->bLength;
    }
}

static size_t InterfaceSize(ULONG pipes)
{
    // USBD_INTERFACE_INFORMATION already holds one pipe entry, so 0 and 1 pipes take the same size
    // and 3 pipes add two entries. Zero is handled apart because pipes - 1 would wrap around.
    return sizeof(USBD_INTERFACE_INFORMATION) + (pipes == 0 ? 0 : pipes - 1) * sizeof(USBD_PIPE_INFORMATION);
}

PURB USBD_CreateConfigurationRequestEx(PUSB_CONFIGURATION_DESCRIPTOR configuration,
                                       PUSBD_INTERFACE_LIST_ENTRY interfaceList)
{
    // The URB structure embeds one interface entry; it is taken off because the loop adds every
    // interface in full. An empty list puts it back below, so the block still covers the whole
    // structure.
    size_t size = sizeof(struct _URB_SELECT_CONFIGURATION) - sizeof(USBD_INTERFACE_INFORMATION);
    size_t count = 0;
    for (; interfaceList[count].InterfaceDescriptor != nullptr; count++) {
        size += InterfaceSize(interfaceList[count].InterfaceDescriptor->bNumEndpoints);
    }
    if (count == 0) {
        size += sizeof(USBD_INTERFACE_INFORMATION);
    }
    auto *urb = (PURB)ExAllocatePoolWithTag(NonPagedPool, size, Tag('U', 'S', 'B', 'D'));
    if (urb == nullptr) {
        return nullptr;
    }
    memset(urb, 0, size);
    urb->UrbHeader.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    urb->UrbHeader.Length = (USHORT)size;
    urb->UrbSelectConfiguration.ConfigurationDescriptor = configuration;

    auto *position = (PUCHAR)&urb->UrbSelectConfiguration.Interface;
    for (size_t i = 0; i < count; i++) {
        PUSB_INTERFACE_DESCRIPTOR descriptor = interfaceList[i].InterfaceDescriptor;
        auto *info = (PUSBD_INTERFACE_INFORMATION)position;
        info->Length = (USHORT)InterfaceSize(descriptor->bNumEndpoints);
        info->InterfaceNumber = descriptor->bInterfaceNumber;
        info->AlternateSetting = descriptor->bAlternateSetting;
        info->NumberOfPipes = descriptor->bNumEndpoints;
        for (ULONG pipe = 0; pipe < info->NumberOfPipes; pipe++) {
            info->Pipes[pipe].MaximumTransferSize = USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE;
            info->Pipes[pipe].PipeFlags = 0;
        }
        // Points into the URB, so the list entry is usable only while the URB lives.
        interfaceList[i].Interface = info;
        position += info->Length;
    }
    return urb;
}

}  // extern "C"
