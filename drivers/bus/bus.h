/*++

Module Name:

    bus.h

Abstract:

    Constants, records and device extensions of the USB composite bus driver.
    The bus device (FDO) sits on the modem's USB device; each USB function of
    the modem becomes one child device (PDO) that the bus device reports to
    the Plug and Play manager.

Environment:

    Kernel mode

--*/

#pragma once

#include <kdefs.h>

//
// A pool or lock tag written as its four characters in memory order, so that
// pool tools show "Tkco" for BUS_TAG('T','k','c','o').
//
#define BUS_TAG(a, b, c, d) \
    ((ULONG)(UCHAR)(a) | ((ULONG)(UCHAR)(b) << 8) | \
     ((ULONG)(UCHAR)(c) << 16) | ((ULONG)(UCHAR)(d) << 24))

//
// Every allocation of the driver, and both kinds of remove lock, carry this tag.
//
#define BUS_POOL_TAG                BUS_TAG('T', 'k', 'c', 'o')

//
// Device kinds: the first field of both extensions.
//
#define BUS_KIND_FDO                1
#define BUS_KIND_PDO                2

//
// Limits.
//
#define BUS_MAX_DEVICES             100     // bus devices present at once (bus table)
#define BUS_TABLE_CHILDREN          10      // child places of one bus-table entry
#define BUS_MAX_CHILDREN            5       // children of one bus device
#define BUS_MAX_FUNCTIONS           5       // functions the grouping records
#define BUS_MAX_FUNCTION_INTERFACES 5       // interfaces of one function
#define BUS_MAX_FUNCTION_PIPES      5       // pipes of one function, all interfaces together
#define BUS_MAX_INTERFACE_NUMBER    255

//
// WDM levels from BusGetWdmLevel. Below BUS_WDM_LEVEL_UNNAMED the bus device
// carries a fixed name.
//
#define BUS_WDM_LEVEL_120           13
#define BUS_WDM_LEVEL_110           12
#define BUS_WDM_LEVEL_105           11
#define BUS_WDM_LEVEL_100           10
#define BUS_WDM_LEVEL_UNNAMED       BUS_WDM_LEVEL_110

#define BUS_DEVICE_NAME             KTEXT("\\Device\\VRDH_BUS")

//
// Maximum transfer size given to each pipe at select-configuration time: the
// pipe of a one-pipe interface (the communication interface's notification
// pipe) takes small transfers, the pipes of other interfaces large ones.
//
#define BUS_SINGLE_PIPE_TRANSFER    16
#define BUS_LARGE_TRANSFER          0x10000
#define BUS_LARGE_TRANSFER_OLD      0x4000

//
// The configuration handle given to children is masked with this.
//
#define BUS_CONFIG_HANDLE_MASK      ((ULONG_PTR)0x00000000FF00FFFFULL)

//
// The enumeration waits in steps of this while another bus device is between
// its surprise removal and its removal (100 ns units, relative).
//
#define BUS_ENUM_WAIT_100NS         (-1000000LL)

//
// USB descriptor values the grouping reads.
//
#define BUS_DESC_DEVICE             0x01
#define BUS_DESC_CONFIGURATION      0x02
#define BUS_DESC_INTERFACE          0x04
#define BUS_DESC_ENDPOINT           0x05
#define BUS_DESC_CS_INTERFACE       0x24

#define BUS_CDC_SUBTYPE_HEADER      0x00
#define BUS_CDC_SUBTYPE_UNION       0x06

#define BUS_CLASS_COMM              0x02
#define BUS_CLASS_MASS_STORAGE      0x08
#define BUS_CLASS_VENDOR            0xFF
#define BUS_SUBCLASS_ACM            0x02
#define BUS_PROTOCOL_AT             0x01

#define BUS_DEVICE_DESCRIPTOR_SIZE  18
#define BUS_CONFIG_HEADER_SIZE      9
#define BUS_INTERFACE_DESC_SIZE     9
#define BUS_ENDPOINT_DESC_SIZE      7

//
// CDC-version word: which bcdCDC the device's ACM header carried.
//
#define BUS_CDC_VERSION_OTHER       0
#define BUS_CDC_VERSION_109         1
#define BUS_CDC_VERSION_110         2

//
// Old serial device-map value names that the bus driver cleans up when its
// device goes away: the prefix and the last four hex digits of the child's
// physical device object name ("\Device\" and eight hex digits).
//
#define BUS_OLD_PORT_PREFIX_DS      KTEXT("\\Device\\TarnQDR1_DS_")
#define BUS_OLD_PORT_PREFIX_DM      KTEXT("\\Device\\TarnQDR1_DM_")
#define BUS_SERIAL_COMM_PATH        KTEXT("\\SerialComm")
#define BUS_PDO_NAME_BUFFER_SIZE    255
#define BUS_PDO_NAME_SUFFIX_INDEX   12

//
// WMI flags that the kernel-mode headers do not carry.
//
#ifndef WMIREG_FLAG_INSTANCE_PDO
#define WMIREG_FLAG_INSTANCE_PDO    0x00000020
#endif
#ifndef WMIREG_FLAG_EVENT_ONLY_GUID
#define WMIREG_FLAG_EVENT_ONLY_GUID 0x00000040
#endif

#define BUS_WMI_GUID_COUNT          4
#define BUS_WMI_WAKE_ENABLE_INDEX   2
#define BUS_WMI_DEVICE_ENABLE_INDEX 3

//
// Capabilities a child accepts to fill in.
//
#define BUS_CAPABILITIES_VERSION    1
#define BUS_CAPABILITIES_MIN_SIZE   64

//
// One entry of the bus table: one bus device present in the system and the
// children it created. Lock is held while the entry's children are added or
// deleted; it is a fast mutex, so only at passive or APC level.
//
typedef struct _BUS_TABLE_ENTRY {
    UCHAR Removed;                                  // 1 after the bus device's remove request
    FAST_MUTEX Lock;
    PDEVICE_OBJECT BusDevice;                       // NULL: slot free
    PDEVICE_OBJECT Children[BUS_TABLE_CHILDREN];    // NULL: place empty
} BUS_TABLE_ENTRY, *PBUS_TABLE_ENTRY;

//
// The bus device's extension.
//
typedef struct _BUS_FDO_EXTENSION {
    ULONG Kind;                                     // BUS_KIND_FDO
    PDEVICE_OBJECT Self;
    PDEVICE_OBJECT LowerDevice;                     // every request passed on goes here
    PDEVICE_OBJECT PowerLowerDevice;                // the same device, for the power path
    PDEVICE_OBJECT PhysicalDevice;                  // the PDO given to BusAddDevice
    ULONG ChildCount;                               // children the last enumeration reported
    ULONG WdmLevel;

    //
    // Copies of the device's descriptors, from START to removal. The
    // configuration copy holds only well-formed descriptors (BusCheckConfiguration).
    //
    PUSB_DEVICE_DESCRIPTOR DeviceDescriptor;
    PUSB_CONFIGURATION_DESCRIPTOR ConfigDescriptor;

    PDEVICE_OBJECT Children[BUS_MAX_CHILDREN];      // in enumeration order

    WMILIB_CONTEXT WmiLibInfo;
    UCHAR WmiWakeEnable;                            // read and written only through WMI
    UCHAR WmiDeviceEnable;

    PIO_WORKITEM EnumWorkItem;

    DEVICE_POWER_STATE DevicePowerState;
    SYSTEM_POWER_STATE SystemPowerState;            // of the system request being processed
    DEVICE_CAPABILITIES Capabilities;               // as the lower device reported them
    PIRP PendingSystemPowerIrp;                     // held while its device request runs

    //
    // Guards every dispatch routine and the enumeration work item; removal
    // waits for all holders before it frees anything.
    //
    IO_REMOVE_LOCK RemoveLock;

    //
    // The select-configuration request of the last START and the interface
    // list that points into it. The enumeration copies the interface records
    // out of it and frees both; removal frees them when it never ran.
    //
    PURB SelectConfigUrb;
    PUSBD_INTERFACE_LIST_ENTRY InterfaceList;

    LONG EnumPending;                               // 1 while the enumeration is queued or running

    //
    // Held by the enumeration while it creates children and by surprise
    // removal while it walks them, so that the walk never sees a child half
    // made. A mutex, not a fast mutex: creating a device needs passive level.
    //
    KMUTEX EnumLock;
    LONG SurpriseRemoved;                           // set at surprise removal, counted once
    LONG Removing;                                  // set at surprise removal and removal
    BOOLEAN WmiRegistered;
} BUS_FDO_EXTENSION, *PBUS_FDO_EXTENSION;

//
// A child device's extension. Filled by the enumeration; never changed after
// that but for the power state, so URB answers read it without a lock.
//
typedef struct _BUS_PDO_EXTENSION {
    ULONG Kind;                                     // BUS_KIND_PDO
    PDEVICE_OBJECT Parent;                          // the bus device
    ULONG InterfaceCount;                           // 1 to BUS_MAX_FUNCTION_INTERFACES
    PUSB_DEVICE_DESCRIPTOR DeviceDescriptor;        // own copy
    PUSB_CONFIGURATION_DESCRIPTOR ConfigDescriptor; // own copy of the whole configuration
    ULONG Class;                                    // of the function's first interface
    ULONG SubClass;
    ULONG Protocol;
    ULONG CdcVersion;                               // BUS_CDC_VERSION_*, one value per device
    ULONG FirstInterface;
    ULONG PipeTotal;
    ULONG PipeCounts[BUS_MAX_FUNCTION_INTERFACES];  // pipes recorded per interface
    USBD_PIPE_INFORMATION Pipes[BUS_MAX_FUNCTION_PIPES];
    USBD_INTERFACE_INFORMATION Interfaces[BUS_MAX_FUNCTION_INTERFACES];
    ULONG_PTR ConfigurationHandle;                  // never filled: children receive 0

    PDEVICE_OBJECT Self;
    DEVICE_POWER_STATE DevicePowerState;

    //
    // Set once a bus-relations answer has listed the child: only then is it a
    // device Plug and Play knows, whose properties may be asked for.
    //
    LONG Reported;

    //
    // Guards every dispatch routine. Waited for only when the child is deleted.
    //
    IO_REMOVE_LOCK RemoveLock;
} BUS_PDO_EXTENSION, *PBUS_PDO_EXTENSION;

//
// Driver globals.
//
extern UNICODE_STRING BusRegistryPath;
extern PBUS_TABLE_ENTRY BusTable;
extern LONG BusPendingRemovals;
extern ULONG BusDebugLevel;

#include "busp.h"
