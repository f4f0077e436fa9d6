/*++

Module Name:

    bus.c

Abstract:

    Driver entry and unload, the dispatch switch between the bus device and
    its children, adding a bus device, the bus table, and small helpers the
    other files share (pool, trace, USB requests).

Environment:

    Kernel mode

--*/

#include <stdarg.h>
#include <stdio.h>
#include "bus.h"

UNICODE_STRING BusRegistryPath;
PBUS_TABLE_ENTRY BusTable;
LONG BusPendingRemovals;
ULONG BusDebugLevel;

NTSTATUS
DriverEntry(
    PDRIVER_OBJECT DriverObject,
    PUNICODE_STRING RegistryPath
    )
/*++

Routine Description:

    Keeps a copy of the registry path for WMI, sets the dispatch table and
    creates the bus table.

Return Value:

    STATUS_INSUFFICIENT_RESOURCES when the registry path cannot be copied,
    STATUS_UNSUCCESSFUL when the bus table cannot be allocated.

--*/
{
    ULONG i;

    if (RegistryPath->Length > MAXUSHORT - sizeof(WCHAR)) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    BusRegistryPath.Length = 0;
    BusRegistryPath.MaximumLength = (USHORT)(RegistryPath->Length + sizeof(WCHAR));
    BusRegistryPath.Buffer = BusAllocatePool(PagedPool, BusRegistryPath.MaximumLength);
    if (BusRegistryPath.Buffer == NULL) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    RtlCopyUnicodeString(&BusRegistryPath, RegistryPath);

    DriverObject->DriverExtension->AddDevice = BusAddDevice;
    DriverObject->DriverUnload = BusUnload;
    DriverObject->MajorFunction[IRP_MJ_PNP] = BusDispatch;
    DriverObject->MajorFunction[IRP_MJ_POWER] = BusDispatch;
    DriverObject->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = BusDispatch;
    DriverObject->MajorFunction[IRP_MJ_SYSTEM_CONTROL] = BusDispatchSystemControl;

    BusTable = BusAllocatePool(NonPagedPool, sizeof(BUS_TABLE_ENTRY) * BUS_MAX_DEVICES);
    if (BusTable == NULL) {
        BusFreePool(BusRegistryPath.Buffer);
        BusRegistryPath.Buffer = NULL;
        return STATUS_UNSUCCESSFUL;
    }
    for (i = 0; i < BUS_MAX_DEVICES; i++) {
        BusTable[i].Removed = 0;
        ExInitializeFastMutex(&BusTable[i].Lock);
        BusTable[i].BusDevice = NULL;
        RtlZeroMemory(BusTable[i].Children, sizeof(BusTable[i].Children));
    }
    BusPendingRemovals = 0;

    return STATUS_SUCCESS;
}

VOID
BusUnload(
    PDRIVER_OBJECT DriverObject
    )
/*++

Routine Description:

    Frees the registry path copy and the bus table. Every bus device has been
    removed by now.

--*/
{
    UNREFERENCED_PARAMETER(DriverObject);
    PAGED_CODE();

    if (BusRegistryPath.Buffer != NULL) {
        BusFreePool(BusRegistryPath.Buffer);
        BusRegistryPath.Buffer = NULL;
    }
    if (BusTable != NULL) {
        BusFreePool(BusTable);
        BusTable = NULL;
    }
}

NTSTATUS
BusDispatch(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Plug and Play, power and internal device-control requests of both kinds
    of device come here; the kind in the extension decides where they go.

--*/
{
    if (*(PULONG)DeviceObject->DeviceExtension == BUS_KIND_FDO) {
        return BusFdoDispatch(DeviceObject, Irp);
    }
    return BusPdoDispatch(DeviceObject, Irp);
}

NTSTATUS
BusFdoDispatch(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Requests to the bus device. The remove lock is held while each request is
    handled; the Plug and Play handler releases it itself, because removal
    waits for the other holders with it.

Return Value:

    STATUS_NOT_SUPPORTED once the device is being removed; STATUS_UNSUCCESSFUL
    for an internal device control sent to the bus device.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    NTSTATUS status;

    status = IoAcquireRemoveLock(&fdoExtension->RemoveLock, Irp);
    if (!NT_SUCCESS(status)) {
        if (stack->MajorFunction == IRP_MJ_POWER) {
            PoStartNextPowerIrp(Irp);
        }
        return BusCompleteRequest(Irp, STATUS_NOT_SUPPORTED);
    }

    switch (stack->MajorFunction) {
    case IRP_MJ_PNP:
        return BusFdoDispatchPnp(DeviceObject, Irp);

    case IRP_MJ_POWER:
        status = BusFdoDispatchPower(DeviceObject, Irp);
        break;

    default:
        status = BusCompleteRequest(Irp, STATUS_UNSUCCESSFUL);
        break;
    }

    IoReleaseRemoveLock(&fdoExtension->RemoveLock, Irp);
    return status;
}

NTSTATUS
BusCompleteRequest(
    PIRP Irp,
    NTSTATUS Status
    )
{
    Irp->IoStatus.Status = Status;
    IoCompleteRequest(Irp, IO_NO_INCREMENT);
    return Status;
}

PVOID
BusAllocatePool(
    POOL_TYPE PoolType,
    SIZE_T Length
    )
/*++

Routine Description:

    Allocates tagged pool and zeroes it.

Return Value:

    The memory, or NULL.

--*/
{
    PVOID buffer = ExAllocatePoolWithTag(PoolType, Length, BUS_POOL_TAG);

    if (buffer != NULL) {
        RtlZeroMemory(buffer, Length);
    }
    return buffer;
}

VOID
BusFreePool(
    PVOID Buffer
    )
{
    ExFreePoolWithTag(Buffer, BUS_POOL_TAG);
}

VOID
BusFreeDescriptors(
    PUSB_DEVICE_DESCRIPTOR *DeviceDescriptor,
    PUSB_CONFIGURATION_DESCRIPTOR *ConfigDescriptor
    )
/*++

Routine Description:

    Frees a device's copies of its device and configuration descriptors, if it
    holds them, and leaves both pointers NULL.

--*/
{
    if (*DeviceDescriptor != NULL) {
        BusFreePool(*DeviceDescriptor);
        *DeviceDescriptor = NULL;
    }
    if (*ConfigDescriptor != NULL) {
        BusFreePool(*ConfigDescriptor);
        *ConfigDescriptor = NULL;
    }
}

VOID
BusDebugPrint(
    ULONG Level,
    PCSTR Format,
    ...
    )
/*++

Routine Description:

    Formats a trace line when Level does not exceed the driver's debug level.
    The line is not sent anywhere; a debugger can read it from the buffer.
    An over-long line ends in a line feed.

--*/
{
    CHAR buffer[512];
    va_list args;
    int written;

    if (Level > BusDebugLevel) {
        return;
    }

    va_start(args, Format);
    written = _vsnprintf(buffer, sizeof(buffer) - 1, Format, args);
    va_end(args);

    if (written < 0 || written >= (int)sizeof(buffer) - 1) {
        buffer[sizeof(buffer) - 2] = '\n';
    }
    buffer[sizeof(buffer) - 1] = '\0';
}

ULONG
BusGetWdmLevel(
    VOID
    )
/*++

Return Value:

    13 for WDM 1.20 and later, 12 for 1.10, 11 for 1.05, 10 for 1.00, else 0.

--*/
{
    if (IoIsWdmVersionAvailable(1, 0x20)) {
        return BUS_WDM_LEVEL_120;
    }
    if (IoIsWdmVersionAvailable(1, 0x10)) {
        return BUS_WDM_LEVEL_110;
    }
    if (IoIsWdmVersionAvailable(1, 0x05)) {
        return BUS_WDM_LEVEL_105;
    }
    if (IoIsWdmVersionAvailable(1, 0x00)) {
        return BUS_WDM_LEVEL_100;
    }
    return 0;
}

NTSTATUS
BusCallUsbd(
    PDEVICE_OBJECT DeviceObject,
    PURB Urb
    )
/*++

Routine Description:

    Sends a USB request block to the device below the bus device and waits
    for it. Passive level only.

Return Value:

    The request's final status.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = DeviceObject->DeviceExtension;
    IO_STATUS_BLOCK ioStatus;
    PIO_STACK_LOCATION nextStack;
    KEVENT event;
    NTSTATUS status;
    PIRP irp;

    KeInitializeEvent(&event, NotificationEvent, FALSE);
    ioStatus.Status = STATUS_SUCCESS;
    ioStatus.Information = 0;

    irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB,
                                        fdoExtension->LowerDevice,
                                        NULL, 0, NULL, 0,
                                        TRUE,
                                        &event,
                                        &ioStatus);
    if (irp == NULL) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }

    nextStack = IoGetNextIrpStackLocation(irp);
    nextStack->Parameters.Others.Argument1 = Urb;

    status = IoCallDriver(fdoExtension->LowerDevice, irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
        status = ioStatus.Status;
    }
    return status;
}

PBUS_TABLE_ENTRY
BusFindTableEntry(
    PDEVICE_OBJECT BusDevice
    )
/*++

Routine Description:

    Finds the bus-table entry of a bus device. An entry's bus device changes
    only from NULL to a new device (BusAddDevice) or from the device to NULL
    (its own removal), so the pointer comparison needs no lock.

--*/
{
    ULONG i;

    if (BusTable == NULL) {
        return NULL;
    }
    for (i = 0; i < BUS_MAX_DEVICES; i++) {
        if (BusTable[i].BusDevice == BusDevice) {
            return &BusTable[i];
        }
    }
    return NULL;
}

NTSTATUS
BusAddDevice(
    PDRIVER_OBJECT DriverObject,
    PDEVICE_OBJECT PhysicalDevice
    )
/*++

Routine Description:

    Creates the bus device for a modem, attaches it to the device's stack and
    gives it a place in the bus table.

Return Value:

    STATUS_UNSUCCESSFUL when the device cannot be created or attached, or when
    all places of the bus table are taken.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension;
    PDEVICE_OBJECT deviceObject = NULL;
    PDEVICE_OBJECT lowerDevice;
    UNICODE_STRING deviceName;
    POWER_STATE powerState;
    NTSTATUS status;
    ULONG wdmLevel;
    ULONG i;

    PAGED_CODE();

    //
    // Systems before WDM 1.10 get a named device, so a second modem on them
    // cannot be added.
    //
    wdmLevel = BusGetWdmLevel();
    if (wdmLevel < BUS_WDM_LEVEL_UNNAMED) {
        RtlInitUnicodeString(&deviceName, BUS_DEVICE_NAME);
        status = IoCreateDevice(DriverObject, sizeof(BUS_FDO_EXTENSION), &deviceName,
                                FILE_DEVICE_UNKNOWN, 0, FALSE, &deviceObject);
    } else {
        status = IoCreateDevice(DriverObject, sizeof(BUS_FDO_EXTENSION), NULL,
                                FILE_DEVICE_UNKNOWN, 0, FALSE, &deviceObject);
    }
    if (!NT_SUCCESS(status)) {
        BusDebugPrint(1, "BusAddDevice: IoCreateDevice failed %08X\n", status);
        return STATUS_UNSUCCESSFUL;
    }

    fdoExtension = deviceObject->DeviceExtension;
    RtlZeroMemory(fdoExtension, sizeof(BUS_FDO_EXTENSION));
    fdoExtension->Kind = BUS_KIND_FDO;
    fdoExtension->Self = deviceObject;
    fdoExtension->PhysicalDevice = PhysicalDevice;
    IoInitializeRemoveLock(&fdoExtension->RemoveLock, BUS_POOL_TAG, 0, 0);
    KeInitializeMutex(&fdoExtension->EnumLock, 0);

    lowerDevice = IoAttachDeviceToDeviceStack(deviceObject, PhysicalDevice);
    if (lowerDevice == NULL) {
        IoDeleteDevice(deviceObject);
        return STATUS_UNSUCCESSFUL;
    }
    fdoExtension->LowerDevice = lowerDevice;
    fdoExtension->PowerLowerDevice = lowerDevice;

    deviceObject->Flags &= ~DO_DEVICE_INITIALIZING;
    deviceObject->Flags |= lowerDevice->Flags &
                           (DO_BUFFERED_IO | DO_DIRECT_IO | DO_POWER_PAGABLE | DO_POWER_INRUSH);
    deviceObject->DeviceType = lowerDevice->DeviceType;
    deviceObject->Characteristics = lowerDevice->Characteristics;

    fdoExtension->DevicePowerState = PowerDeviceD3;
    powerState.DeviceState = PowerDeviceD3;
    PoSetPowerState(deviceObject, DevicePowerState, powerState);
    fdoExtension->WdmLevel = wdmLevel;

    //
    // Entries of bus devices that are gone become free again; then this
    // device takes the first free one.
    //
    for (i = 0; i < BUS_MAX_DEVICES; i++) {
        ExAcquireFastMutex(&BusTable[i].Lock);
        if (BusTable[i].BusDevice == NULL) {
            BusTable[i].Removed = 0;
            RtlZeroMemory(BusTable[i].Children, sizeof(BusTable[i].Children));
        }
        ExReleaseFastMutex(&BusTable[i].Lock);
    }
    for (i = 0; i < BUS_MAX_DEVICES; i++) {
        ExAcquireFastMutex(&BusTable[i].Lock);
        if (BusTable[i].BusDevice == NULL) {
            BusTable[i].BusDevice = deviceObject;
            ExReleaseFastMutex(&BusTable[i].Lock);
            return STATUS_SUCCESS;
        }
        ExReleaseFastMutex(&BusTable[i].Lock);
    }

    BusDebugPrint(1, "BusAddDevice: bus table full\n");
    IoDetachDevice(lowerDevice);
    IoDeleteDevice(deviceObject);
    return STATUS_UNSUCCESSFUL;
}
