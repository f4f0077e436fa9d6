/*++

Module Name:

    filter.h

Abstract:

    The serial-port filter driver: an upper filter above a port device of the
    serial-port driver. It passes every request down, follows the device's
    Plug and Play state and, once the device was surprise-removed, holds each
    wait-on-mask request back for a while before passing it on.

Environment:

    Kernel mode

--*/

#pragma once

#include <kdefs.h>

//
// Plug and Play states of the filtered device.
//
#define FILTER_STATE_NOT_STARTED            0
#define FILTER_STATE_STARTED                1
#define FILTER_STATE_STOP_PENDING           2
#define FILTER_STATE_STOPPED                3
#define FILTER_STATE_REMOVE_PENDING         4
#define FILTER_STATE_SURPRISE_REMOVE_PENDING 5
#define FILTER_STATE_DELETED                6

//
// After a surprise removal each wait-on-mask request sent at passive level
// waits this long (100 ns units, relative) before it goes down: 300 ms.
//
#define FILTER_WAIT_DELAY_100NS             (-3000000LL)

//
// The lower device's flags the filter takes over.
//
#define FILTER_INHERITED_FLAGS              (DO_BUFFERED_IO | DO_DIRECT_IO | DO_POWER_PAGABLE)

//
// Plug and Play requests come one at a time and alone write the state
// fields; FilterPass reads SurpriseRemoved on any thread.
//
typedef struct _FILTER_DEVICE_EXTENSION {
    PDEVICE_OBJECT Self;
    PDEVICE_OBJECT LowerDevice;
    ULONG PnpState;                         // FILTER_STATE_*
    ULONG PreviousPnpState;                 // restored when a pending stop or remove is cancelled
    LONG SurpriseRemoved;                   // set to 1 at surprise removal, never cleared
} FILTER_DEVICE_EXTENSION, *PFILTER_DEVICE_EXTENSION;

NTSTATUS DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath);
VOID FilterUnload(PDRIVER_OBJECT DriverObject);
NTSTATUS FilterAddDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT PhysicalDevice);
NTSTATUS FilterPass(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS FilterDispatchPnp(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS FilterDispatchPower(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS FilterStartCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context);
NTSTATUS FilterUsageNotificationCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context);
