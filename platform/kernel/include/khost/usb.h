/*
 * khost/usb.h - USB descriptors, request blocks (URBs) and the USBD library
 * routines of the kernel host. Included by khost/ddk.h.
 */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- descriptors */

#define USB_DEVICE_DESCRIPTOR_TYPE 0x01
#define USB_CONFIGURATION_DESCRIPTOR_TYPE 0x02
#define USB_STRING_DESCRIPTOR_TYPE 0x03
#define USB_INTERFACE_DESCRIPTOR_TYPE 0x04
#define USB_ENDPOINT_DESCRIPTOR_TYPE 0x05

/* Bit 7 of bEndpointAddress is the direction: 0x81 & 0x80 is nonzero, so endpoint 1 IN; 0x02 &
   0x80 is 0, so endpoint 2 OUT. */
#define USB_ENDPOINT_DIRECTION_MASK 0x80
/* Applies to bmAttributes, not to the address. Mask before comparing, since isochronous endpoints
   also use higher bits: 0x05 & 0x03 gives 0x01. */
#define USB_ENDPOINT_TYPE_MASK 0x03
#define USB_ENDPOINT_TYPE_CONTROL 0x00
#define USB_ENDPOINT_TYPE_ISOCHRONOUS 0x01
#define USB_ENDPOINT_TYPE_BULK 0x02
#define USB_ENDPOINT_TYPE_INTERRUPT 0x03

#pragma pack(push, 1)
/* These structs are laid directly over the bytes a device returns, so field order and packing are
   part of the format and must not change. */
typedef struct _USB_DEVICE_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
    USHORT bcdUSB;
    UCHAR bDeviceClass;
    UCHAR bDeviceSubClass;
    UCHAR bDeviceProtocol;
    UCHAR bMaxPacketSize0;
    USHORT idVendor;
    USHORT idProduct;
    USHORT bcdDevice;
    UCHAR iManufacturer;
    UCHAR iProduct;
    UCHAR iSerialNumber;
    UCHAR bNumConfigurations;
} USB_DEVICE_DESCRIPTOR, *PUSB_DEVICE_DESCRIPTOR;

/* Nine bytes. Without the packing, the USHORT would round sizeof up to 10 and code that steps by
   sizeof would miss the descriptor that follows. */
typedef struct _USB_CONFIGURATION_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
    /* Counts this header and all the descriptors behind it: one interface with two endpoints gives
       9 + 9 + 7 + 7 = 32. A reader usually fetches the header first, then asks again for this many
       bytes. */
    USHORT wTotalLength;
    UCHAR bNumInterfaces;
    UCHAR bConfigurationValue;
    UCHAR iConfiguration;
    UCHAR bmAttributes;
    UCHAR MaxPower;
} USB_CONFIGURATION_DESCRIPTOR, *PUSB_CONFIGURATION_DESCRIPTOR;

typedef struct _USB_INTERFACE_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
    UCHAR bInterfaceNumber;
    UCHAR bAlternateSetting;
    /* Leaves out the default control endpoint, so an interface using only control requests has 0
       here. */
    UCHAR bNumEndpoints;
    UCHAR bInterfaceClass;
    UCHAR bInterfaceSubClass;
    UCHAR bInterfaceProtocol;
    UCHAR iInterface;
} USB_INTERFACE_DESCRIPTOR, *PUSB_INTERFACE_DESCRIPTOR;

/* Seven bytes when packed, 8 otherwise. */
typedef struct _USB_ENDPOINT_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
    UCHAR bEndpointAddress;
    UCHAR bmAttributes;
    USHORT wMaxPacketSize;
    UCHAR bInterval;
} USB_ENDPOINT_DESCRIPTOR, *PUSB_ENDPOINT_DESCRIPTOR;

/* The prefix shared by all descriptors, enough to walk a mixed list: read the type, then step
   bLength bytes. A walker must stop on a bLength of 0, or it would never advance. */
typedef struct _USB_COMMON_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
} USB_COMMON_DESCRIPTOR, *PUSB_COMMON_DESCRIPTOR;
#pragma pack(pop)

/* ---------------------------------------------------------------- statuses */

typedef LONG USBD_STATUS;

/* Tests only the sign, so USBD_STATUS_PENDING (0x40000000) passes as well; rule out pending first
   where the difference matters. */
#define USBD_SUCCESS(s) ((USBD_STATUS)(s) >= 0)
/* Looks at the top two bits: 0x40000000 gives 1, 0x80000200 gives 2, 0xC0000004 gives 3. The cast
   to ULONG keeps the shift from copying the sign bit down. */
#define USBD_PENDING(s) ((ULONG)(s) >> 30 == 1)
#define USBD_ERROR(s) ((USBD_STATUS)(s) < 0)

#define USBD_STATUS_SUCCESS ((USBD_STATUS)0x00000000)
#define USBD_STATUS_PENDING ((USBD_STATUS)0x40000000)
#define USBD_STATUS_CRC ((USBD_STATUS)0xC0000001)
#define USBD_STATUS_STALL_PID ((USBD_STATUS)0xC0000004)
#define USBD_STATUS_DEV_NOT_RESPONDING ((USBD_STATUS)0xC0000005)
#define USBD_STATUS_ENDPOINT_HALTED ((USBD_STATUS)0xC0000030)
#define USBD_STATUS_INVALID_URB_FUNCTION ((USBD_STATUS)0x80000200)
#define USBD_STATUS_INVALID_PARAMETER ((USBD_STATUS)0x80000300)
#define USBD_STATUS_INVALID_PIPE_HANDLE ((USBD_STATUS)0x80000600)
#define USBD_STATUS_TIMEOUT ((USBD_STATUS)0xC0006000)
#define USBD_STATUS_DEVICE_GONE ((USBD_STATUS)0xC0007000)
#define USBD_STATUS_CANCELED ((USBD_STATUS)0xC0010000)

/* ---------------------------------------------------------------- pipes and interfaces */

typedef PVOID USBD_PIPE_HANDLE;
typedef PVOID USBD_CONFIGURATION_HANDLE;
typedef PVOID USBD_INTERFACE_HANDLE;

#define USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE 0xFFFFFFFF

/* The order matches the USB_ENDPOINT_TYPE_ values 0 to 3, so masked bmAttributes bits convert
   directly; reordering the names would break that. */
typedef enum _USBD_PIPE_TYPE {
    UsbdPipeTypeControl,
    UsbdPipeTypeIsochronous,
    UsbdPipeTypeBulk,
    UsbdPipeTypeInterrupt
} USBD_PIPE_TYPE;

typedef struct _USBD_PIPE_INFORMATION {
    USHORT MaximumPacketSize;
    UCHAR EndpointAddress;
    UCHAR Interval;
    USBD_PIPE_TYPE PipeType;
    /* Set by the USB stack when the interface is selected; later transfers, aborts and resets name
       the pipe by this value, not by the endpoint address. */
    USBD_PIPE_HANDLE PipeHandle;
    ULONG MaximumTransferSize;
    ULONG PipeFlags;
} USBD_PIPE_INFORMATION, *PUSBD_PIPE_INFORMATION;

/* A record of variable length: Pipes is declared with one element but continues for NumberOfPipes
   elements in the memory allocated behind it. Several records can follow one another in a
   select-configuration request, so step by Length, not by sizeof. */
typedef struct _USBD_INTERFACE_INFORMATION {
    /* Bytes of this record with its pipes. With 4-byte ULONGs and 8-byte pointers the struct takes
       48 bytes and a pipe 24, so two pipes give 72 and none gives 24. */
    USHORT Length;
    UCHAR InterfaceNumber;
    UCHAR AlternateSetting;
    UCHAR Class;
    UCHAR SubClass;
    UCHAR Protocol;
    UCHAR Reserved;
    USBD_INTERFACE_HANDLE InterfaceHandle;
    ULONG NumberOfPipes;
    USBD_PIPE_INFORMATION Pipes[1];
} USBD_INTERFACE_INFORMATION, *PUSBD_INTERFACE_INFORMATION;

/* One element of the array for USBD_CreateConfigurationRequestEx; an element with a null
   InterfaceDescriptor ends the array. The routine points Interface at the record inside the
   request it builds, so that pointer dies with the request. */
typedef struct _USBD_INTERFACE_LIST_ENTRY {
    PUSB_INTERFACE_DESCRIPTOR InterfaceDescriptor;
    PUSBD_INTERFACE_INFORMATION Interface;
} USBD_INTERFACE_LIST_ENTRY, *PUSBD_INTERFACE_LIST_ENTRY;

/* ---------------------------------------------------------------- request blocks */

#define URB_FUNCTION_SELECT_CONFIGURATION 0x0000
#define URB_FUNCTION_SELECT_INTERFACE 0x0001
/* Uses the UrbPipeRequest member, as does the pipe reset below. */
#define URB_FUNCTION_ABORT_PIPE 0x0002
#define URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER 0x0009
#define URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE 0x000B
/* The three vendor and three class codes share UrbControlVendorClassRequest; the code alone tells
   the request's kind and its recipient. */
#define URB_FUNCTION_VENDOR_DEVICE 0x0017
#define URB_FUNCTION_VENDOR_INTERFACE 0x0018
#define URB_FUNCTION_VENDOR_ENDPOINT 0x0019
#define URB_FUNCTION_CLASS_DEVICE 0x001A
#define URB_FUNCTION_CLASS_INTERFACE 0x001B
#define URB_FUNCTION_CLASS_ENDPOINT 0x001C
/* A stalled pipe stays halted until this request succeeds. It waits for the device, so it is sent
   at passive level. */
#define URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL 0x001E
#define URB_FUNCTION_GET_DESCRIPTOR_FROM_INTERFACE 0x0028

/* OUT is the absence of bit 0, so it cannot be tested with &; test for USBD_TRANSFER_DIRECTION_IN
   instead. */
#define USBD_TRANSFER_DIRECTION_OUT 0
#define USBD_TRANSFER_DIRECTION_IN 1
/* Bit 1, combined with the direction: IN with short transfers allowed is 1 | 2 = 3. Without it, an
   IN transfer returning less than asked for may be treated as an error. */
#define USBD_SHORT_TRANSFER_OK 2

struct _URB;

/* Comes first in each request struct, so Function and Status can be read through UrbHeader before
   the kind of request is known. */
struct _URB_HEADER {
    USHORT Length;
    USHORT Function;
    /* The USB result, separate from the NTSTATUS of the IRP that carries the request. */
    USBD_STATUS Status;
    PVOID UsbdDeviceHandle;
    ULONG UsbdFlags;
};

struct _URB_HCD_AREA {
    PVOID Reserved8[8];
};

/* Interface is the first of a run of variable-length records, one per interface, so the block is
   often longer than this struct. A null ConfigurationDescriptor asks for the device to be
   unconfigured. */
struct _URB_SELECT_CONFIGURATION {
    struct _URB_HEADER Hdr;
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor;
    USBD_CONFIGURATION_HANDLE ConfigurationHandle;
    USBD_INTERFACE_INFORMATION Interface;
};

/* Carries a single interface record. ConfigurationHandle is the one an earlier
   select-configuration request returned, and the pipe handles in the answer replace those of the
   former setting. */
struct _URB_SELECT_INTERFACE {
    struct _URB_HEADER Hdr;
    USBD_CONFIGURATION_HANDLE ConfigurationHandle;
    USBD_INTERFACE_INFORMATION Interface;
};

struct _URB_PIPE_REQUEST {
    struct _URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG Reserved;
};

/* From TransferBufferLength to hca the fields have the same offsets as in the two structs below;
   keep the three in step. */
struct _URB_CONTROL_DESCRIPTOR_REQUEST {
    struct _URB_HEADER Hdr;
    PVOID Reserved;
    ULONG Reserved0;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    PMDL TransferBufferMDL;
    struct _URB *UrbLink;
    struct _URB_HCD_AREA hca;
    USHORT Reserved1;
    /* Index and DescriptorType occupy the bytes of Value in the vendor and class struct, and
       LanguageId those of its Index. On a little-endian machine string descriptor 2 thus reads as
       the value 0x0302. */
    UCHAR Index;
    UCHAR DescriptorType;
    USHORT LanguageId;
    USHORT Reserved2;
};

struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST {
    struct _URB_HEADER Hdr;
    PVOID Reserved;
    ULONG TransferFlags;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    PMDL TransferBufferMDL;
    struct _URB *UrbLink;
    struct _URB_HCD_AREA hca;
    UCHAR RequestTypeReservedBits;
    UCHAR Request;
    USHORT Value;
    USHORT Index;
    USHORT Reserved1;
};

struct _URB_BULK_OR_INTERRUPT_TRANSFER {
    struct _URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG TransferFlags;
    /* On entry the size of the buffer, on completion the bytes moved, so set it again before
       reusing the request. */
    ULONG TransferBufferLength;
    /* The data is described either by this address or by the MDL; the other one is null. */
    PVOID TransferBuffer;
    PMDL TransferBufferMDL;
    struct _URB *UrbLink;
    struct _URB_HCD_AREA hca;
};

/* Allocate by the kind of request, not by sizeof(URB): a select-configuration request with many
   pipes is longer, and a pipe request is shorter, so copying a whole URB from one would read past
   its end. */
typedef struct _URB {
    union {
        struct _URB_HEADER UrbHeader;
        struct _URB_SELECT_INTERFACE UrbSelectInterface;
        struct _URB_SELECT_CONFIGURATION UrbSelectConfiguration;
        struct _URB_PIPE_REQUEST UrbPipeRequest;
        struct _URB_CONTROL_DESCRIPTOR_REQUEST UrbControlDescriptorRequest;
        struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST UrbControlVendorClassRequest;
        struct _URB_BULK_OR_INTERRUPT_TRANSFER UrbBulkOrInterruptTransfer;
    };
} URB, *PURB;

/* Fills only the fields listed: Status, UsbdDeviceHandle, UsbdFlags and hca keep what the memory
   held, so zero a new block first. The urb argument is evaluated once per assignment and must have
   no side effects. */
#define UsbBuildInterruptOrBulkTransferRequest(urb, length, pipeHandle, transferBuffer, transferBufferMDL, \
                                               transferBufferLength, transferFlags, link)                 \
    do {                                                                                                 \
        (urb)->UrbHeader.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;                              \
        (urb)->UrbHeader.Length = (USHORT)(length);                                                      \
        (urb)->UrbBulkOrInterruptTransfer.PipeHandle = (pipeHandle);                                     \
        (urb)->UrbBulkOrInterruptTransfer.TransferBufferLength = (transferBufferLength);                 \
        (urb)->UrbBulkOrInterruptTransfer.TransferBufferMDL = (transferBufferMDL);                       \
        (urb)->UrbBulkOrInterruptTransfer.TransferBuffer = (transferBuffer);                             \
        (urb)->UrbBulkOrInterruptTransfer.TransferFlags = (transferFlags);                               \
        (urb)->UrbBulkOrInterruptTransfer.UrbLink = (link);                                              \
    } while (0)

/* Function is always the device form; for a descriptor read from an interface, set Function
   afterwards. */
#define UsbBuildGetDescriptorRequest(urb, length, descriptorType, descriptorIndex, languageId, transferBuffer, \
                                     transferBufferMDL, transferBufferLength, link)                           \
    do {                                                                                                      \
        (urb)->UrbHeader.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;                                   \
        (urb)->UrbHeader.Length = (USHORT)(length);                                                           \
        (urb)->UrbControlDescriptorRequest.TransferBufferLength = (transferBufferLength);                     \
        (urb)->UrbControlDescriptorRequest.TransferBufferMDL = (transferBufferMDL);                           \
        (urb)->UrbControlDescriptorRequest.TransferBuffer = (transferBuffer);                                 \
        (urb)->UrbControlDescriptorRequest.DescriptorType = (descriptorType);                                 \
        (urb)->UrbControlDescriptorRequest.Index = (descriptorIndex);                                         \
        (urb)->UrbControlDescriptorRequest.LanguageId = (languageId);                                         \
        (urb)->UrbControlDescriptorRequest.UrbLink = (link);                                                  \
    } while (0)

/* cmd is one of the vendor or class function codes. The direction comes from transferFlags, not
   from reservedBits. */
#define UsbBuildVendorRequest(urb, cmd, length, transferFlags, reservedBits, request, value, index,          \
                              transferBuffer, transferBufferMDL, transferBufferLength, link)                 \
    do {                                                                                                     \
        (urb)->UrbHeader.Function = (cmd);                                                                   \
        (urb)->UrbHeader.Length = (USHORT)(length);                                                          \
        (urb)->UrbControlVendorClassRequest.TransferBufferLength = (transferBufferLength);                   \
        (urb)->UrbControlVendorClassRequest.TransferBufferMDL = (transferBufferMDL);                         \
        (urb)->UrbControlVendorClassRequest.TransferBuffer = (transferBuffer);                               \
        (urb)->UrbControlVendorClassRequest.RequestTypeReservedBits = (reservedBits);                        \
        (urb)->UrbControlVendorClassRequest.Request = (request);                                             \
        (urb)->UrbControlVendorClassRequest.Value = (value);                                                 \
        (urb)->UrbControlVendorClassRequest.Index = (index);                                                 \
        (urb)->UrbControlVendorClassRequest.TransferFlags = (transferFlags);                                 \
        (urb)->UrbControlVendorClassRequest.UrbLink = (link);                                                \
    } while (0)

#define USB_SUBMIT_URB 0
/* With METHOD_NEITHER the I/O manager copies no buffers. The request is sent as an internal device
   control, with the URB pointer in Parameters.Others.Argument1 of the stack location. */
#define IOCTL_INTERNAL_USB_SUBMIT_URB CTL_CODE(FILE_DEVICE_USB, USB_SUBMIT_URB, METHOD_NEITHER, FILE_ANY_ACCESS)

/* A criterion of -1 matches anything, and null means no match. To find the next match, start
   behind the descriptor returned last, or the same one comes back. */
PUSB_INTERFACE_DESCRIPTOR USBD_ParseConfigurationDescriptorEx(PUSB_CONFIGURATION_DESCRIPTOR configuration,
                                                              PVOID startPosition, LONG interfaceNumber,
                                                              LONG alternateSetting, LONG interfaceClass,
                                                              LONG interfaceSubClass, LONG interfaceProtocol);
/* Steps from startPosition by bLength and returns the first descriptor of the type, or null;
   startPosition must lie within the totalLength bytes. */
PUSB_COMMON_DESCRIPTOR USBD_ParseDescriptors(PVOID descriptorBuffer, ULONG totalLength, PVOID startPosition,
                                             LONG descriptorType);
/* Sizes and fills a select-configuration request from the list. Returns null when memory runs out;
   otherwise the caller owns the block and frees it with ExFreePool. */
PURB USBD_CreateConfigurationRequestEx(PUSB_CONFIGURATION_DESCRIPTOR configuration,
                                       PUSBD_INTERFACE_LIST_ENTRY interfaceList);

#ifdef __cplusplus
}
#endif
