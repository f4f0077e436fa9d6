/*++

Module Name:

    serialp.h

Abstract:

    Prototypes of the USB serial-port driver, grouped by file.

Environment:

    Kernel mode

--*/

#pragma once

//
// serial.c
//
DRIVER_INITIALIZE DriverEntry;
DRIVER_UNLOAD SerialUnload;
DRIVER_ADD_DEVICE SerialAddDevice;

// The test fixture spells this name as SERIAL_DEVICE_PREFIX plus the instance number padded to
// four digits, so the first device's name ends in 0001.
VOID SerialBuildDeviceName(ULONG Instance, PWCHAR Buffer, PUNICODE_STRING Name);
VOID SerialFreeDeviceBuffers(PSERIAL_DEVICE_EXTENSION Extension);
// A completed IRP may be freed at once, so callers must not touch it, its stack location or its
// buffer after this call.
NTSTATUS SerialCompleteRequest(PIRP Irp, NTSTATUS Status, ULONG_PTR Information);
VOID SerialSetPowerState(PSERIAL_DEVICE_EXTENSION Extension, DEVICE_POWER_STATE State);
VOID SerialSleepMs(ULONG Milliseconds);

//
// ring.c
//
PSERIAL_RING_BUFFER SerialRingAllocate(VOID);
VOID SerialRingFree(PSERIAL_RING_BUFFER Ring);
// Equal indices mean an empty ring, which is why one slot has to stay free. The fill level is
// WriteIndex minus ReadIndex modulo SERIAL_RING_DATA_SIZE: with ReadIndex 0x40000 and WriteIndex 2
// the ring holds 3 bytes.
ULONG SerialRingCount(PSERIAL_RING_BUFFER Ring);
// A transfer may still start with the ring exactly at SERIAL_RING_PAUSE_LEVEL. That leaves 0x40000
// - 0x3EC00 = 0x1400 (5120) bytes free, enough for one full 4096-byte bulk-in buffer. Raising the
// pause level or the buffer size must keep this margin.
ULONG SerialRingPut(PSERIAL_RING_BUFFER Ring, const UCHAR *Bytes, ULONG Count);
ULONG SerialRingGet(PSERIAL_RING_BUFFER Ring, PUCHAR Destination, ULONG Count);
VOID SerialRingClear(PSERIAL_RING_BUFFER Ring);

VOID SerialQueueInitialize(PSERIAL_IRP_QUEUE Queue);
// Getting the node ahead of time lets a caller deal with a failed allocation before it commits to
// anything; inserting a ready node has no failure to report.
PSERIAL_QUEUE_NODE SerialQueueAllocateNode(PIRP Irp, PVOID Context);
VOID SerialQueueInsertNode(PSERIAL_IRP_QUEUE Queue, PSERIAL_QUEUE_NODE Node);
BOOLEAN SerialQueueInsertTail(PSERIAL_IRP_QUEUE Queue, PIRP Irp, PVOID Context);
PSERIAL_QUEUE_NODE SerialQueueRemoveHead(PSERIAL_IRP_QUEUE Queue);
PSERIAL_QUEUE_NODE SerialQueuePeekHead(PSERIAL_IRP_QUEUE Queue);
BOOLEAN SerialQueueIsEmpty(PSERIAL_IRP_QUEUE Queue);
BOOLEAN SerialQueueRemoveIrp(PSERIAL_IRP_QUEUE Queue, PIRP Irp);
PIRP SerialQueueTakeCancelable(PSERIAL_IRP_QUEUE Queue, BOOLEAN OldestOnly);

//
// openclos.c
//
_Dispatch_type_(IRP_MJ_CREATE) DRIVER_DISPATCH SerialDispatchCreate;
// Cleanup comes when the last handle closes, while requests may still be pending. Close follows
// only after those requests are finished, so pending reads, writes and waits have to be ended here
// or close would never arrive.
_Dispatch_type_(IRP_MJ_CLEANUP) DRIVER_DISPATCH SerialDispatchCleanup;
_Dispatch_type_(IRP_MJ_CLOSE) DRIVER_DISPATCH SerialDispatchClose;

//
// read.c
//
_Dispatch_type_(IRP_MJ_READ) DRIVER_DISPATCH SerialDispatchRead;
KDEFERRED_ROUTINE SerialReadTimeoutDpc;
DRIVER_CANCEL SerialCancelRead;

// A negative DueTime is relative and a positive one is absolute. PendingTimers must go up once for
// an armed timer and down once when it fires or is cancelled: a missed decrement leaves cleanup
// waiting, and an extra one lets cleanup go on while a DPC may still run.
VOID SerialSetTimer(PSERIAL_DEVICE_EXTENSION Extension, PKTIMER Timer, PKDPC Dpc, LARGE_INTEGER DueTime);
VOID SerialCancelTimer(PSERIAL_DEVICE_EXTENSION Extension, PKTIMER Timer, PKDPC Dpc);
VOID SerialTimerDone(PSERIAL_DEVICE_EXTENSION Extension);
BOOLEAN SerialTimerFired(PSERIAL_DEVICE_EXTENSION Extension, PKTIMER Timer);
// Relative due times are negative counts of 100 ns, so 250 ms is -2500000.
LARGE_INTEGER SerialRelativeMs(ULONGLONG Milliseconds);
VOID SerialCompletePendingRead(PSERIAL_DEVICE_EXTENSION Extension);
VOID SerialPurgeReads(PSERIAL_DEVICE_EXTENSION Extension);

//
// write.c
//
_Dispatch_type_(IRP_MJ_WRITE) DRIVER_DISPATCH SerialDispatchWrite;
KDEFERRED_ROUTINE SerialWriteTimeoutDpc;
// Works with the reference count in SERIAL_WRITE_CONTEXT. If a time-out raises References from 1
// to 2 and the transfer then ends, the count falls to 1 here and the write stays uncompleted; the
// cancelling path drops it to 0 and completes it.
IO_COMPLETION_ROUTINE SerialWriteCompletion;

VOID SerialStartWrite(PSERIAL_DEVICE_EXTENSION Extension, PIRP Irp, PSERIAL_WRITE_CONTEXT Context);
VOID SerialPurgeWrites(PSERIAL_DEVICE_EXTENSION Extension);
VOID SerialPurgeQueue(PSERIAL_DEVICE_EXTENSION Extension, PSERIAL_IRP_QUEUE Queue, BOOLEAN IsRead);

//
// usb.c
//
IO_COMPLETION_ROUTINE SerialBulkInCompletion;
IO_COMPLETION_ROUTINE SerialInterruptCompletion;
// Completion routines can run at DISPATCH_LEVEL, where waiting is not allowed; a work item runs at
// PASSIVE_LEVEL and may wait.
IO_WORKITEM_ROUTINE SerialBulkInRestartWorkItem;

NTSTATUS SerialCallUsbd(PSERIAL_DEVICE_EXTENSION Extension, PURB Urb);
NTSTATUS SerialConfigureDevice(PSERIAL_DEVICE_EXTENSION Extension);
NTSTATUS SerialGetDeviceDescriptor(PSERIAL_DEVICE_EXTENSION Extension);
// The size of the full descriptor set is known only from wTotalLength in its header, so the header
// has to be read first.
NTSTATUS SerialGetConfigurationDescriptor(PSERIAL_DEVICE_EXTENSION Extension);
NTSTATUS SerialSelectConfiguration(PSERIAL_DEVICE_EXTENSION Extension,
                                   PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor);
VOID SerialSetPipeTransferSizes(PSERIAL_DEVICE_EXTENSION Extension,
                                PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                PUSBD_INTERFACE_LIST_ENTRY InterfaceList);
VOID SerialFreeDescriptors(PSERIAL_DEVICE_EXTENSION Extension);
PSERIAL_PIPE_SLOT SerialFindPipe(PSERIAL_DEVICE_EXTENSION Extension, ULONG Type, ULONG Direction);
VOID SerialResetPipe(PSERIAL_DEVICE_EXTENSION Extension, PSERIAL_PIPE_SLOT Pipe);
BOOLEAN SerialIsTransferStopped(DEVICE_POWER_STATE PowerState, USBD_STATUS UrbStatus, NTSTATUS Status);
NTSTATUS SerialStartReaders(PSERIAL_DEVICE_EXTENSION Extension);
VOID SerialStopReaders(PSERIAL_DEVICE_EXTENSION Extension);
NTSTATUS SerialStartBulkIn(PSERIAL_DEVICE_EXTENSION Extension);
NTSTATUS SerialStartInterruptIn(PSERIAL_DEVICE_EXTENSION Extension);
NTSTATUS SerialImmediateChar(PSERIAL_DEVICE_EXTENSION Extension, UCHAR Character, PULONG Transferred);
// CDC line coding is 7 bytes: the rate in little-endian order, then stop bits, parity and data
// bits. 115200 baud with 8 data bits, no parity and one stop bit is 00 C2 01 00 00 00 08.
NTSTATUS SerialSendLineCoding(PSERIAL_DEVICE_EXTENSION Extension);
// ModemControl has the bit layout of the CDC request value, so DTR and RTS both on is 3.
// ClassRequestUrb and its event exist once per port, so ClassRequestMutex must keep a second
// request out until the first ends.
NTSTATUS SerialSendControlLineState(PIRP Carrier, PSERIAL_DEVICE_EXTENSION Extension);
#if SERIAL_MODEM_PORT
ULONG SerialFilterConnect(PUCHAR Bytes, ULONG Count);
#endif

//
// ioctl.c, waitmask.c
//
_Dispatch_type_(IRP_MJ_DEVICE_CONTROL) DRIVER_DISPATCH SerialDispatchDeviceControl;
DRIVER_CANCEL SerialCancelWaitOnMask;
DRIVER_CANCEL SerialCancelRemovalNotify;
KSTART_ROUTINE SerialEventThread;

VOID SerialCheckWaitEvents(PSERIAL_DEVICE_EXTENSION Extension);
VOID SerialCheckReceiveEvents(PSERIAL_DEVICE_EXTENSION Extension);
VOID SerialSetModemStatus(PSERIAL_DEVICE_EXTENSION Extension, ULONG Lines);
BOOLEAN SerialScanSpecialChars(PSERIAL_DEVICE_EXTENSION Extension, const UCHAR *Bytes, ULONG Count);
NTSTATUS SerialWaitOnMask(PSERIAL_DEVICE_EXTENSION Extension, PIRP Irp);
NTSTATUS SerialSetWaitMask(PSERIAL_DEVICE_EXTENSION Extension, ULONG Mask);
NTSTATUS SerialStartEventThread(PSERIAL_DEVICE_EXTENSION Extension);
VOID SerialStopEventThread(PSERIAL_DEVICE_EXTENSION Extension);
NTSTATUS SerialRemovalNotify(PSERIAL_DEVICE_EXTENSION Extension, PIRP Irp);
VOID SerialEndRemovalNotify(PSERIAL_DEVICE_EXTENSION Extension, NTSTATUS Status);

//
// pnp.c
//
_Dispatch_type_(IRP_MJ_PNP) DRIVER_DISPATCH SerialDispatchPnp;
IO_COMPLETION_ROUTINE SerialSyncCompletion;
IO_COMPLETION_ROUTINE SerialQueryCapabilitiesCompletion;

VOID SerialWriteDeviceMap(PCWSTR ValueName, PCWSTR KeyPath, PWCHAR Data, ULONG DataSize);

//
// power.c
//
_Dispatch_type_(IRP_MJ_POWER) DRIVER_DISPATCH SerialDispatchPower;
// The system power IRP waits in PendingSystemPowerIrp for the device request it caused. It has to
// be released on failure too, or the system's power change would hang.
REQUEST_POWER_COMPLETE SerialSystemPowerCompletion;
IO_COMPLETION_ROUTINE SerialDevicePowerCompletion;
IO_WORKITEM_ROUTINE SerialPowerUpWorkItem;

NTSTATUS SerialRequestDevicePower(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS SerialSetDevicePower(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS SerialQueuePowerUpWorkItem(PDEVICE_OBJECT DeviceObject, DEVICE_POWER_STATE CurrentState,
                                    DEVICE_POWER_STATE NewState);

//
// wmi.c
//
_Dispatch_type_(IRP_MJ_SYSTEM_CONTROL) DRIVER_DISPATCH SerialDispatchSystemControl;
WMI_QUERY_REGINFO_CALLBACK SerialQueryWmiRegInfo;

NTSTATUS SerialWmiRegister(PDEVICE_OBJECT DeviceObject);
VOID SerialWmiDeregister(PSERIAL_DEVICE_EXTENSION Extension);
