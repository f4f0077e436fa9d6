/*++

Module Name:

    busp.h

Abstract:

    Prototypes of the USB composite bus driver, by file.

Environment:

    Kernel mode

--*/

#pragma once

//
// bus.c
//
NTSTATUS DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath);
VOID BusUnload(PDRIVER_OBJECT DriverObject);
NTSTATUS BusDispatch(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS BusFdoDispatch(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS BusAddDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT PhysicalDevice);
// Can return NULL. The enumeration then stops at once and leaves the child's descriptor pointer
// NULL, which is how a later start knows to retry that copy.
PVOID BusAllocatePool(POOL_TYPE PoolType, SIZE_T Length);
VOID BusFreePool(PVOID Buffer);
VOID BusFreeDescriptors(PUSB_DEVICE_DESCRIPTOR *DeviceDescriptor, PUSB_CONFIGURATION_DESCRIPTOR *ConfigDescriptor);
VOID BusDebugPrint(ULONG Level, PCSTR Format, ...);
ULONG BusGetWdmLevel(VOID);
NTSTATUS BusCallUsbd(PDEVICE_OBJECT DeviceObject, PURB Urb);
// The result may be NULL. The enumeration still creates its children then, but records them only
// in the bus device's extension, not in the table.
PBUS_TABLE_ENTRY BusFindTableEntry(PDEVICE_OBJECT BusDevice);
NTSTATUS BusCompleteRequest(PIRP Irp, NTSTATUS Status);

//
// fdo.c
//
NTSTATUS BusFdoDispatchPnp(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS BusFdoStartDevice(PBUS_FDO_EXTENSION FdoExtension, PIRP Irp);
VOID BusDeletePortDeviceMap(PDEVICE_OBJECT Child);
VOID BusDeleteChild(PDEVICE_OBJECT Child);
// The enumeration calls this even when it made no child. The interface list points into the
// request, so the pipe records must be copied out first.
VOID BusFreeSelectConfiguration(PBUS_FDO_EXTENSION FdoExtension);

//
// power.c
//
NTSTATUS BusFdoDispatchPower(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS BusPdoDispatchPower(PDEVICE_OBJECT DeviceObject, PIRP Irp);

//
// enum.c
//
ULONG BusCheckConfiguration(PUSB_CONFIGURATION_DESCRIPTOR Config, ULONG Length);
// Returns a pointer into Config, not a copy, so it lasts only as long as that buffer. The buffer
// must hold wTotalLength bytes, since that field alone bounds the walk.
PUSB_INTERFACE_DESCRIPTOR BusFindInterface(PUSB_CONFIGURATION_DESCRIPTOR Config, ULONG InterfaceNumber);
// Example: interface 0 is class 2, subclass 2 with a 5-byte union, so it spans 5 - 3 = 2
// interfaces; interface 2 is vendor class. The result is 2 functions, (first 0, count 2) and
// (first 2, count 1). Array entries past the returned count are not written. With interfaces 0, 1
// and 3, the search ends at 2 and never reaches 3.
ULONG BusGroupFunctions(PUSB_CONFIGURATION_DESCRIPTOR Config,
                        PULONG FirstInterface,
                        PULONG InterfaceCount,
                        PULONG Class,
                        PULONG SubClass,
                        PULONG Protocol,
                        PULONG CdcVersion);
// Polls every 100 ms (1,000,000 units of 100 ns). The remove lock is released last because removal
// may free the extension once that reference is gone; its tag is EnumWorkItem, so the acquire must
// use the same tag.
VOID BusEnumerateFunctionsWorkItem(PDEVICE_OBJECT DeviceObject, PVOID Context);

//
// pdo.c
//
NTSTATUS BusPdoDispatch(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS BusPdoDispatchPnp(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS BusPdoQueryCapabilities(PIRP Irp);
PWCHAR BusQueryHardwareIds(PBUS_PDO_EXTENSION PdoExtension);
PWCHAR BusQueryCompatibleIds(PBUS_PDO_EXTENSION PdoExtension);

//
// urb.c
//
NTSTATUS BusPdoInternalDeviceControl(PDEVICE_OBJECT DeviceObject, PIRP Irp);
ULONG BusBuildFunctionConfiguration(PBUS_PDO_EXTENSION PdoExtension, PUCHAR Buffer, ULONG BufferSize);

//
// wmi.c
//
NTSTATUS BusWmiRegister(PBUS_FDO_EXTENSION FdoExtension);
VOID BusWmiDeregister(PBUS_FDO_EXTENSION FdoExtension);
NTSTATUS BusDispatchSystemControl(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS BusQueryWmiRegInfo(PDEVICE_OBJECT DeviceObject,
                            PULONG RegFlags,
                            PUNICODE_STRING InstanceName,
                            PUNICODE_STRING *RegistryPath,
                            PUNICODE_STRING MofResourceName,
                            PDEVICE_OBJECT *Pdo);
NTSTATUS BusQueryWmiDataBlock(PDEVICE_OBJECT DeviceObject,
                              PIRP Irp,
                              ULONG GuidIndex,
                              ULONG InstanceIndex,
                              ULONG InstanceCount,
                              PULONG InstanceLengthArray,
                              ULONG BufferAvail,
                              PUCHAR Buffer);
NTSTATUS BusSetWmiDataItem(PDEVICE_OBJECT DeviceObject,
                           PIRP Irp,
                           ULONG GuidIndex,
                           ULONG InstanceIndex,
                           ULONG DataItemId,
                           ULONG BufferSize,
                           PUCHAR Buffer);
