/*++

Module Name:

    serial.h

Abstract:

    Build options, constants and the per-port state of the USB serial-port
    driver. One source gives three drivers; exactly one of SERIAL_BUILD_MDM,
    SERIAL_BUILD_PRT and SERIAL_BUILD_PRT2 is defined by the build.

Environment:

    Kernel mode

--*/

#pragma once

#include <kdefs.h>
#include "serdefs.h"

//
// A pool or lock tag written as its four characters in memory order, so that
// pool tools show "md01" for SERIAL_TAG('m','d','0','1').
//
#define SERIAL_TAG(a, b, c, d) \
    ((ULONG)(UCHAR)(a) | ((ULONG)(UCHAR)(b) << 8) | \
     ((ULONG)(UCHAR)(c) << 16) | ((ULONG)(UCHAR)(d) << 24))

//
// Build options.
//
//  SERIAL_DEVICE_PREFIX            name of the port device without its instance number
//  SERIAL_MODEM_PORT               1: the modem port. It sends the line settings and
//                                  lines to the device (CDC class requests), watches
//                                  writes for "ATS7=" and filters "CONNECT" from what
//                                  it receives while asked to; it does not count
//                                  transmitted bytes
//  SERIAL_REMOVAL_NOTIFY_FUNCTION  function number of IOCTL_PORT_REMOVAL_NOTIFY
//  SERIAL_REFUSE_PRIVATE_CODES     1: two private codes fail with STATUS_NOT_SUPPORTED
//  SERIAL_WMI_BOOST                priority boost when WMI leaves a request to us
//  SERIAL_REMOVE_LOCK_TAG          remove-lock tag
//  SERIAL_REGPATH_TAG              pool tag of the driver's registry-path copy
//
#if defined(SERIAL_BUILD_MDM)
#define SERIAL_DEVICE_PREFIX            KTEXT("\\Device\\BREVIK_TarnQDR1_DS_")
#define SERIAL_MODEM_PORT               1
#define SERIAL_REMOVAL_NOTIFY_FUNCTION  0x800
#define SERIAL_REFUSE_PRIVATE_CODES     0
#define SERIAL_WMI_BOOST                2
#define SERIAL_REMOVE_LOCK_TAG          SERIAL_TAG('S', 's', 'm', '2')
#define SERIAL_REGPATH_TAG              SERIAL_TAG('M', '2', 'k', ' ')
#elif defined(SERIAL_BUILD_PRT) || defined(SERIAL_BUILD_PRT2)
#if defined(SERIAL_BUILD_PRT)
#define SERIAL_DEVICE_PREFIX            KTEXT("\\Device\\BREVIK_TarnQDR1_DM_")
#else
#define SERIAL_DEVICE_PREFIX            KTEXT("\\Device\\BREVIK_TarnQDR2_DM_")
#endif
#define SERIAL_MODEM_PORT               0
#define SERIAL_REMOVAL_NOTIFY_FUNCTION  0x801
#define SERIAL_REFUSE_PRIVATE_CODES     1
#define SERIAL_WMI_BOOST                0
#define SERIAL_REMOVE_LOCK_TAG          SERIAL_TAG('S', 's', 'p', '2')
#define SERIAL_REGPATH_TAG              SERIAL_TAG('P', '2', 'k', ' ')
#else
#error "define SERIAL_BUILD_MDM, SERIAL_BUILD_PRT or SERIAL_BUILD_PRT2"
#endif

//
// The driver's own removal-notification request: no input, one ULONG out.
//
#define IOCTL_PORT_REMOVAL_NOTIFY \
    CTL_CODE(FILE_DEVICE_UNKNOWN, SERIAL_REMOVAL_NOTIFY_FUNCTION, METHOD_BUFFERED, FILE_ANY_ACCESS)

#define SERIAL_REMOVAL_NOTIFY_REMOVED   1   // the device was surprise-removed

//
// Private codes of the diagnostic builds; refused.
//
#define IOCTL_SERIAL_PRIVATE_A          CTL_CODE(FILE_DEVICE_SERIAL_PORT, 0xFA0, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_SERIAL_PRIVATE_B          CTL_CODE(FILE_DEVICE_UNKNOWN, 0xD05, METHOD_BUFFERED, FILE_ANY_ACCESS)

//
// Every request this driver completes gets this priority boost.
//
#define SERIAL_IO_BOOST                 2

//
// Pool tags.
//
#define SERIAL_TAG_PIPE_RESET           SERIAL_TAG('m', 'd', '0', '1')
#define SERIAL_TAG_BULKIN_BUFFER        SERIAL_TAG('m', 'd', '0', '2')
#define SERIAL_TAG_INT_BUFFER           SERIAL_TAG('m', 'd', '0', '3')
#define SERIAL_TAG_INT_URB              SERIAL_TAG('m', 'd', '0', '4')
#define SERIAL_TAG_BULKIN_URB           SERIAL_TAG('m', 'd', '0', '5')
#define SERIAL_TAG_READ_TIMER           SERIAL_TAG('m', 'd', '0', '6')
#define SERIAL_TAG_READ_DPC             SERIAL_TAG('m', 'd', '0', '7')
#define SERIAL_TAG_WRITE_TIMER          SERIAL_TAG('m', 'd', '0', '8')
#define SERIAL_TAG_WRITE_DPC            SERIAL_TAG('m', 'd', '0', '9')
#define SERIAL_TAG_PORT_NAME            SERIAL_TAG('m', 'd', '1', '0')
#define SERIAL_TAG_MAP_PATH             SERIAL_TAG('m', 'd', '1', '2')
#define SERIAL_TAG_DEVICE_DESC_URB      SERIAL_TAG('m', 'd', '1', '3')
#define SERIAL_TAG_DEVICE_DESC          SERIAL_TAG('m', 'd', '1', '4')
#define SERIAL_TAG_CONFIG_DESC_URB      SERIAL_TAG('m', 'd', '1', '5')
#define SERIAL_TAG_CONFIG_HEAD          SERIAL_TAG('m', 'd', '1', '6')
#define SERIAL_TAG_CONFIG_FULL          SERIAL_TAG('m', 'd', '1', '7')
#define SERIAL_TAG_CONFIG_COPY          SERIAL_TAG('m', 'd', '1', '8')
#define SERIAL_TAG_INTERFACE_LIST       SERIAL_TAG('m', 'd', '1', '9')
#define SERIAL_TAG_HANDFLOW             SERIAL_TAG('m', 'd', '2', '0')
#define SERIAL_TAG_LINE_CODING_URB      SERIAL_TAG('m', 'd', '2', '4')
#define SERIAL_TAG_LINE_STATE_URB       SERIAL_TAG('m', 'd', '2', '6')
#define SERIAL_TAG_WRITE_URB            SERIAL_TAG('m', 'd', '2', '8')
#define SERIAL_TAG_RING                 SERIAL_TAG('m', 'd', '2', '9')
#define SERIAL_TAG_QUEUE_NODE           SERIAL_TAG('m', 'd', '3', '0')
#define SERIAL_TAG_POWER_UP             SERIAL_TAG('m', 'd', '3', '1')

//
// Receive ring: one slot always stays free, so it holds at most
// SERIAL_RING_CAPACITY bytes.
//
#define SERIAL_RING_DATA_SIZE           0x40001
#define SERIAL_RING_CAPACITY            (SERIAL_RING_DATA_SIZE - 1)

//
// Due time of a read without a time limit (never a relative due time).
//
#define SERIAL_READ_NO_TIMEOUT          0x7FFFFFFFFFFFFFFFLL

//
// The bulk-in reader pauses while the ring holds more than this, which leaves
// room for the transfer in flight.
//
#define SERIAL_RING_PAUSE_LEVEL         0x3EC00
#define SERIAL_BULKIN_BUFFER_SIZE       4096
#define SERIAL_INT_BUFFER_SIZE          16

//
// A reader whose transfers keep failing (with a status that does not mean the
// device or the pipe is gone) is resubmitted this many times in a row, then ends
// until the next open or power-up.
//
#define SERIAL_MAX_TRANSFER_RETRIES     5

//
// Link name: "\DosDevices\" and the port name, with its terminating NUL.
//
#define SERIAL_LINK_NAME_LENGTH         100
#define SERIAL_DOS_DEVICES              KTEXT("\\DosDevices\\")
#define SERIAL_DOS_DEVICES_LENGTH       12
#define SERIAL_MAX_PORT_NAME_LENGTH     (SERIAL_LINK_NAME_LENGTH - SERIAL_DOS_DEVICES_LENGTH - 1)

#define SERIAL_PORT_NAME_VALUE_SIZE     1000
#define SERIAL_DEVICE_NAME_LENGTH       64
#define SERIAL_MAP_PATH_SIZE            255
#define SERIAL_DEVICE_MAP_KEY           KTEXT("\\REGISTRY\\MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM")
#define SERIAL_DEVICE_MAP_RELATIVE      KTEXT("\\SerialComm")

//
// Pipe table: up to three interfaces with up to two pipes each.
//
#define SERIAL_MAX_INTERFACES           3
#define SERIAL_MAX_PIPES                2

#define SERIAL_PIPE_TYPE_BULK           2
#define SERIAL_PIPE_TYPE_INTERRUPT      3
#define SERIAL_PIPE_OUT                 0
#define SERIAL_PIPE_IN                  1

#define SERIAL_INT_MAX_TRANSFER         64
#define SERIAL_BULK_MAX_TRANSFER        0x10000

//
// The event thread looks at the wait every millisecond, at this priority.
//
#define SERIAL_EVENT_THREAD_PRIORITY    16
#define SERIAL_EVENT_POLL_100NS         (-10000)

//
// Reported by IOCTL_SERIAL_GET_PROPERTIES.
//
#define SERIAL_MAX_QUEUE                1500
#define SERIAL_PROV_CAPABILITIES        0xFF
#define SERIAL_SETTABLE_PARAMS          0x7F
#define SERIAL_SETTABLE_BAUD            0x1006FFFF
#define SERIAL_SETTABLE_DATA            0x000F
#define SERIAL_SETTABLE_STOP_PARITY     0x1F07

//
// Receive ring. The ring lock guards the indices; it is the innermost lock.
//
typedef struct _SERIAL_RING_BUFFER {
    ULONG ReadIndex;                        // next byte to read, 0..SERIAL_RING_DATA_SIZE-1
    ULONG WriteIndex;                       // next free byte, same range
    KSPIN_LOCK Lock;
    UCHAR Data[SERIAL_RING_DATA_SIZE];
} SERIAL_RING_BUFFER, *PSERIAL_RING_BUFFER;

//
// A queue of requests with its own lock (taken inside the device lock).
//
typedef struct _SERIAL_IRP_QUEUE {
    LIST_ENTRY Head;
    KSPIN_LOCK Lock;
} SERIAL_IRP_QUEUE, *PSERIAL_IRP_QUEUE;

typedef struct _SERIAL_QUEUE_NODE {
    LIST_ENTRY Links;
    PIRP Irp;
    PVOID Context;                          // the write context of a queued write
} SERIAL_QUEUE_NODE, *PSERIAL_QUEUE_NODE;

//
// One pipe of the configuration: its index within the interface and the
// leading part of its USBD_PIPE_INFORMATION.
//
typedef struct _SERIAL_PIPE_SLOT {
    UCHAR PipeIndex;
    USBD_PIPE_INFORMATION Info;             // PipeHandle NULL: no pipe in this slot
} SERIAL_PIPE_SLOT, *PSERIAL_PIPE_SLOT;

//
// The request block of one write, with what its completion needs. It lives from
// the write's dispatch until the write completes.
//
typedef struct _SERIAL_WRITE_CONTEXT {
    struct _URB_BULK_OR_INTERRUPT_TRANSFER Urb;
    struct _SERIAL_DEVICE_EXTENSION *Extension;
    PIRP Irp;

    //
    // One reference for the transfer, one more while a write time-out or a purge
    // cancels the write. Whoever drops the last one completes the write, so a
    // write that finishes while it is being cancelled is never touched after it
    // completed.
    //
    LONG References;
} SERIAL_WRITE_CONTEXT, *PSERIAL_WRITE_CONTEXT;

//
// Per-port state. Fields are set at add-device time unless a comment says
// otherwise; "device lock" is SpinLock below.
//
typedef struct _SERIAL_DEVICE_EXTENSION {
#if SERIAL_MODEM_PORT
    //
    // 1 while received "CONNECT" results are filtered out. Written by writes that
    // begin "ATS7=", read by the bulk-in completion.
    //
    UCHAR ConnectFilter;
#endif

    PUSB_CONFIGURATION_DESCRIPTOR ConfigDescriptor;     // copy, from START to STOP/REMOVE
    LONG Opened;                                        // 1 from a successful open to close (interlocked)
    BOOLEAN CleanedUp;                                  // from cleanup to the next open (device lock):
                                                        // reads, writes and waits are refused
    ULONG Instance;                                     // instance number, 1 for the first device

    //
    // The read being served: its timer is armed. Changed only under the device
    // lock; a read is completed only by the path that took it out of this slot
    // or out of the read queue.
    //
    PIRP CurrentReadIrp;

    UCHAR InterfaceNumber;                              // first interface; wIndex of class requests
    DEVICE_CAPABILITIES Capabilities;                   // as adjusted at QUERY_CAPABILITIES
    UNICODE_STRING InterfaceName;                       // COM-port interface link, START to STOP/REMOVE
    PUSB_DEVICE_DESCRIPTOR DeviceDescriptor;            // copy, from START to STOP/REMOVE
    PVOID UsbdDeviceHandle;                             // from the device-descriptor answer
    PDEVICE_OBJECT Self;
    DEVICE_POWER_STATE DevicePowerState;

    //
    // "\DosDevices\COMn" while the link exists, empty otherwise.
    //
    WCHAR LinkName[SERIAL_LINK_NAME_LENGTH];

    //
    // Armed read and write timers (device lock). TimersIdleEvent is set whenever
    // the count drops to 0; cleanup waits for it.
    //
    LONG PendingTimers;
    KEVENT TimersIdleEvent;

    ULONG BaudRate;

    //
    // Reader control (notification events).
    //
    KEVENT BulkInStoppedEvent;
    KEVENT InterruptStoppedEvent;
    KEVENT InterruptStopEvent;
    KEVENT BulkInStopEvent;
    KEVENT EventThreadStopEvent;

    PUCHAR InterruptBuffer;                             // 16 bytes
    PURB InterruptUrb;

    //
    // SET_CONTROL_LINE_STATE in flight (class-request mutex).
    //
    KEVENT ClassRequestDoneEvent;
    PURB ClassRequestUrb;

    //
    // Modem status in SERIAL_MSR_* layout and modem control (bit 0 DTR, bit 1
    // RTS). The modem status changes under the device lock.
    //
    ULONG ModemStatus;
    ULONG ModemControl;

    PSERIAL_RING_BUFFER Ring;
    PDEVICE_OBJECT PhysicalDevice;
    PVOID EventThread;                                  // referenced thread object, open to cleanup

    SERIAL_PIPE_SLOT Pipes[SERIAL_MAX_INTERFACES][SERIAL_MAX_PIPES];

    PIRP PendingSystemPowerIrp;                         // held while its device request runs

    //
    // Read timer and its DPC; ReadTimerArmed (device lock) says whether the
    // pending-timer count includes it.
    //
    PKTIMER ReadTimer;
    PKDPC ReadTimerDpc;
    BOOLEAN ReadTimerArmed;

    PIO_WORKITEM BulkInRestartWorkItem;                 // non-NULL while a restart is queued
    PSERIAL_HANDFLOW HandFlow;                          // open to close

    PKTIMER WriteTimer;
    PKDPC WriteTimerDpc;
    BOOLEAN WriteTimerArmed;

    PUCHAR BulkInBuffer;                                // 4096 bytes
    PIRP BulkInIrp;                                     // reused for every transfer, open to reader stop
    PIRP InterruptIrp;

    SERIAL_IRP_QUEUE ReadQueue;                         // reads waiting behind the current one
    LARGE_INTEGER ReadTimeout;                          // due time last used for a read

    PURB BulkInUrb;
    LONG Removed;                                       // set at surprise removal and removal
    IO_REMOVE_LOCK RemoveLock;
    PIRP RemovalNotifyIrp;                              // device lock
    KMUTEX ClassRequestMutex;

    UCHAR StopBits;
    UCHAR Parity;
    UCHAR WordLength;
    SERIAL_CHARS SpecialChars;
    UCHAR EventCharSeen;                                // device lock

    KSPIN_LOCK SpinLock;
    PDEVICE_OBJECT LowerDevice;
    SERIALPERF_STATS PerfStats;
    SERIAL_TIMEOUTS Timeouts;
    SYSTEM_POWER_STATE PendingSystemPowerState;
    LONG OpenCount;                                     // interlocked
    BOOLEAN HasInterruptPipe;

    SERIAL_IRP_QUEUE WaitQueue;                         // IOCTL_SERIAL_WAIT_ON_MASK, oldest first
    ULONG WaitMask;                                     // device lock

    SERIAL_IRP_QUEUE WriteQueue;                        // writes in flight, oldest first
    LARGE_INTEGER WriteTimeout;                         // due time of the last write

    WMILIB_CONTEXT WmiLibInfo;
    BOOLEAN WmiRegistered;

    //
    // Consecutive failed transfers of each reader (their completion routines).
    //
    ULONG BulkInErrors;
    ULONG InterruptErrors;

    //
    // Held while the readers are started or stopped: open, cleanup, removal
    // and the power-up work item, which would otherwise restart a reader
    // whose request cleanup is freeing. Passive level.
    //
    KMUTEX ReaderMutex;
} SERIAL_DEVICE_EXTENSION, *PSERIAL_DEVICE_EXTENSION;

//
// Driver globals.
//
extern LONG SerialInstanceCounter;
extern UNICODE_STRING SerialRegistryPath;

#include "serialp.h"
