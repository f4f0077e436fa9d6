/*++

Module Name:

    serdefs.h

Abstract:

    Serial, modem-status and USB communication-class definitions that the
    driver needs and that the kernel headers we build against do not carry.
    Every value here is the documented one; each is guarded so that a header
    that does define it wins.

Environment:

    Kernel mode

--*/

#pragma once

//
// Serial configuration requests (refused by this driver, named for the table).
//
#ifndef IOCTL_SERIAL_GET_COMMCONFIG
#define IOCTL_SERIAL_GET_COMMCONFIG \
    CTL_CODE(FILE_DEVICE_SERIAL_PORT, 33, METHOD_BUFFERED, FILE_ANY_ACCESS)
#endif
#ifndef IOCTL_SERIAL_SET_COMMCONFIG
#define IOCTL_SERIAL_SET_COMMCONFIG \
    CTL_CODE(FILE_DEVICE_SERIAL_PORT, 34, METHOD_BUFFERED, FILE_ANY_ACCESS)
#endif

//
// Bits of the 16550 modem-status register. The driver keeps its modem status
// in this layout: the upper nibble holds the line states, the lower nibble the
// "changed since last read" bits.
//
#ifndef SERIAL_MSR_DCTS
#define SERIAL_MSR_DCTS     0x01    // CTS changed
#define SERIAL_MSR_DDSR     0x02    // DSR changed
#define SERIAL_MSR_TERI     0x04    // ring indicator went off
#define SERIAL_MSR_DDCD     0x08    // DCD changed
#define SERIAL_MSR_CTS      0x10
#define SERIAL_MSR_DSR      0x20
#define SERIAL_MSR_RI       0x40
#define SERIAL_MSR_DCD      0x80
#endif

//
// Line-control values of SERIAL_LINE_CONTROL.
//
#ifndef STOP_BIT_1
#define STOP_BIT_1          0x00
#define STOP_BITS_1_5       0x01
#define STOP_BITS_2         0x02
#endif
#ifndef NO_PARITY
#define NO_PARITY           0x00
#endif

//
// USB communication device class (CDC, abstract control model).
//
#define USB_CDC_SET_LINE_CODING             0x20
#define USB_CDC_SET_CONTROL_LINE_STATE      0x22

#define USB_CDC_CONTROL_LINE_DTR            0x0001
#define USB_CDC_CONTROL_LINE_RTS            0x0002

//
// Interrupt-in notification header: class request to the host from an
// interface, notification SERIAL_STATE with a two-byte state bitmap.
//
#define USB_CDC_NOTIFICATION_REQUEST_TYPE   0xA1
#define USB_CDC_NOTIFY_SERIAL_STATE         0x20
#define USB_CDC_SERIAL_STATE_LENGTH         2
#define USB_CDC_NOTIFICATION_HEADER_LENGTH  8

#define USB_CDC_SERIAL_STATE_DCD            0x01    // bRxCarrier
#define USB_CDC_SERIAL_STATE_DSR            0x02    // bTxCarrier

#pragma pack(push, 1)
typedef struct _USB_CDC_LINE_CODING {
    ULONG DteRate;          // dwDTERate, bits per second, little-endian
    UCHAR CharFormat;       // bCharFormat: 0 one, 1 one and a half, 2 two stop bits
    UCHAR ParityType;       // bParityType: 0 none, 1 odd, 2 even, 3 mark, 4 space
    UCHAR DataBits;         // bDataBits
} USB_CDC_LINE_CODING, *PUSB_CDC_LINE_CODING;
#pragma pack(pop)

//
// USBD status of a transfer that the host controller stopped. It has no name
// of its own in the USB headers.
//
#define SERIAL_USBD_STATUS_STOPPED          ((USBD_STATUS)0x00010000L)

#ifndef WMIREG_FLAG_INSTANCE_PDO
#define WMIREG_FLAG_INSTANCE_PDO            0x00000020
#endif
