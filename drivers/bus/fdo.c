/*++

Module Name:

    fdo.c

Abstract:

    Plug and Play handling of the bus device: configuring the modem at start,
    reporting the children, capabilities, surprise removal and removal, and
    the clean-up of old serial device-map values.

Environment:

    Kernel mode

--*/

#include "bus.h"

static NTSTATUS BusSignalCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context);
static NTSTATUS BusFdoCapabilitiesCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context);
static NTSTATUS BusConfigureDevice(PBUS_FDO_EXTENSION FdoExtension);
static NTSTATUS BusReadDescriptor(PBUS_FDO_EXTENSION FdoExtension, PURB Urb, UCHAR Type,
                                  UCHAR Index, PVOID Buffer, ULONG Length, PULONG Transferred);
static VOID BusTraceDescriptors(PUSB_DEVICE_DESCRIPTOR Device, PUSB_CONFIGURATION_DESCRIPTOR Config);
static NTSTATUS BusFdoQueryBusRelations(PBUS_FDO_EXTENSION FdoExtension, PIRP Irp);
static VOID BusFdoSurpriseRemoval(PBUS_FDO_EXTENSION FdoExtension);
static VOID BusFdoRemoveDevice(PBUS_FDO_EXTENSION FdoExtension, PIRP Irp);

NTSTATUS
BusFdoDispatchPnp(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Plug and Play requests of the bus device. Called with the remove lock
    held for Irp; every path releases it.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    PDEVICE_OBJECT lowerDevice = fdoExtension->LowerDevice;
    NTSTATUS status;

    PAGED_CODE();

    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
        status = BusFdoStartDevice(fdoExtension, Irp);
        IoReleaseRemoveLock(&fdoExtension->RemoveLock, Irp);
        return status;

    case IRP_MN_QUERY_DEVICE_RELATIONS:
        if (stack->Parameters.QueryDeviceRelations.Type == BusRelations &&
            *(volatile LONG *)&BusPendingRemovals == 0) {
            status = BusFdoQueryBusRelations(fdoExtension, Irp);
            if (!NT_SUCCESS(status)) {
                BusCompleteRequest(Irp, status);
                IoReleaseRemoveLock(&fdoExtension->RemoveLock, Irp);
                return status;
            }
        }
        break;

    case IRP_MN_QUERY_CAPABILITIES:
        //
        // The completion routine releases the remove lock.
        //
        IoCopyCurrentIrpStackLocationToNext(Irp);
        IoSetCompletionRoutine(Irp, BusFdoCapabilitiesCompletion, fdoExtension, TRUE, TRUE, TRUE);
        return IoCallDriver(lowerDevice, Irp);

    case IRP_MN_SURPRISE_REMOVAL:
        BusFdoSurpriseRemoval(fdoExtension);
        Irp->IoStatus.Status = STATUS_SUCCESS;
        break;

    case IRP_MN_REMOVE_DEVICE:
        //
        // Releases the remove lock, waits for the other holders, deletes the
        // children and the bus device.
        //
        Irp->IoStatus.Status = STATUS_SUCCESS;
        BusFdoRemoveDevice(fdoExtension, Irp);
        IoSkipCurrentIrpStackLocation(Irp);
        status = IoCallDriver(lowerDevice, Irp);
        IoDetachDevice(lowerDevice);
        IoDeleteDevice(DeviceObject);
        return status;

    default:
        break;
    }

    IoSkipCurrentIrpStackLocation(Irp);
    status = IoCallDriver(lowerDevice, Irp);
    IoReleaseRemoveLock(&fdoExtension->RemoveLock, Irp);
    return status;
}

static NTSTATUS
BusSignalCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
/*++

Routine Description:

    Completion of a request passed down and waited for: wakes the waiter and
    keeps the request for it.

--*/
{
    UNREFERENCED_PARAMETER(DeviceObject);
    UNREFERENCED_PARAMETER(Irp);

    KeSetEvent((PKEVENT)Context, IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS
BusFdoStartDevice(
    PBUS_FDO_EXTENSION FdoExtension,
    PIRP Irp
    )
/*++

Routine Description:

    Passes the start request down, waits for it, then configures the USB
    device and queues the enumeration of its functions. Completes Irp.

Return Value:

    The status START completed with.

--*/
{
    KEVENT event;
    NTSTATUS status;

    KeInitializeEvent(&event, NotificationEvent, FALSE);
    IoCopyCurrentIrpStackLocationToNext(Irp);
    IoSetCompletionRoutine(Irp, BusSignalCompletion, &event, TRUE, TRUE, TRUE);
    status = IoCallDriver(FdoExtension->LowerDevice, Irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
    }

    //
    // What the USB requests below return decides, not the lower driver's
    // answer to the start request.
    //
    status = BusConfigureDevice(FdoExtension);
    Irp->IoStatus.Information = 0;
    return BusCompleteRequest(Irp, status);
}

static NTSTATUS
BusReadDescriptor(
    PBUS_FDO_EXTENSION FdoExtension,
    PURB Urb,
    UCHAR Type,
    UCHAR Index,
    PVOID Buffer,
    ULONG Length,
    PULONG Transferred
    )
{
    NTSTATUS status;

    RtlZeroMemory(Urb, sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST));
    UsbBuildGetDescriptorRequest(Urb,
                                 (USHORT)sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST),
                                 Type, Index, 0,
                                 Buffer, NULL, Length, NULL);
    status = BusCallUsbd(FdoExtension->Self, Urb);
    if (Transferred != NULL) {
        *Transferred = Urb->UrbControlDescriptorRequest.TransferBufferLength;
        if (*Transferred > Length) {
            *Transferred = Length;
        }
    }
    return status;
}

static NTSTATUS
BusConfigureDevice(
    PBUS_FDO_EXTENSION FdoExtension
    )
/*++

Routine Description:

    Reads the device and configuration descriptors, selects the configuration
    with all of its interfaces at alternate setting 0 and queues the
    enumeration. Configuration index 0 is used unless it has a single
    interface and the device offers a second configuration.

    On failure everything allocated here is freed and the extension's
    descriptor pointers are NULL.

--*/
{
    PUSB_CONFIGURATION_DESCRIPTOR header = NULL;
    PUSB_CONFIGURATION_DESCRIPTOR config = NULL;
    PUSB_DEVICE_DESCRIPTOR device = NULL;
    PUSBD_INTERFACE_LIST_ENTRY list = NULL;
    PUSB_INTERFACE_DESCRIPTOR found;
    PURB descriptorUrb = NULL;
    PURB selectUrb = NULL;
    PIO_WORKITEM workItem;
    POWER_STATE powerState;
    PVOID searchStart;
    ULONG transferred;
    ULONG totalLength;
    ULONG interfaces;
    ULONG i;
    ULONG k;
    UCHAR index = 0;
    NTSTATUS status;

    //
    // An enumeration of an earlier start that has not finished still reads
    // the descriptor copies and the interface list.
    //
    if (*(volatile LONG *)&FdoExtension->EnumPending != 0) {
        return STATUS_DEVICE_BUSY;
    }
    if (FdoExtension->EnumWorkItem != NULL) {
        IoFreeWorkItem(FdoExtension->EnumWorkItem);
        FdoExtension->EnumWorkItem = NULL;
    }
    BusFreeDescriptors(&FdoExtension->DeviceDescriptor, &FdoExtension->ConfigDescriptor);

    descriptorUrb = BusAllocatePool(NonPagedPool, sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST));
    device = BusAllocatePool(NonPagedPool, BUS_DEVICE_DESCRIPTOR_SIZE);
    header = BusAllocatePool(NonPagedPool, BUS_CONFIG_HEADER_SIZE);
    if (descriptorUrb == NULL || device == NULL || header == NULL) {
        status = STATUS_INSUFFICIENT_RESOURCES;
        goto Failed;
    }

    status = BusReadDescriptor(FdoExtension, descriptorUrb, USB_DEVICE_DESCRIPTOR_TYPE, 0,
                               device, BUS_DEVICE_DESCRIPTOR_SIZE, NULL);
    if (!NT_SUCCESS(status)) {
        goto Failed;
    }

    status = BusReadDescriptor(FdoExtension, descriptorUrb, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0,
                               header, BUS_CONFIG_HEADER_SIZE, NULL);
    if (!NT_SUCCESS(status)) {
        goto Failed;
    }

    //
    // A first configuration with a single interface is the device's reduced
    // one; the second configuration carries all functions. A device that
    // reports only one configuration keeps its first.
    //
    if (header->bNumInterfaces == 1 && device->bNumConfigurations >= 2) {
        index = 1;
        RtlZeroMemory(header, BUS_CONFIG_HEADER_SIZE);
        status = BusReadDescriptor(FdoExtension, descriptorUrb, USB_CONFIGURATION_DESCRIPTOR_TYPE,
                                   index, header, BUS_CONFIG_HEADER_SIZE, NULL);
        if (!NT_SUCCESS(status)) {
            goto Failed;
        }
    }

    totalLength = header->wTotalLength;
    if (totalLength < BUS_CONFIG_HEADER_SIZE) {
        status = STATUS_UNSUCCESSFUL;
        goto Failed;
    }
    config = BusAllocatePool(NonPagedPool, totalLength);
    if (config == NULL) {
        status = STATUS_INSUFFICIENT_RESOURCES;
        goto Failed;
    }
    status = BusReadDescriptor(FdoExtension, descriptorUrb, USB_CONFIGURATION_DESCRIPTOR_TYPE,
                               index, config, totalLength, &transferred);
    if (!NT_SUCCESS(status)) {
        goto Failed;
    }

    //
    // Keep only the well-formed part: no descriptor of the copy has a length
    // below two or runs past the end, so every later walk ends.
    //
    totalLength = BusCheckConfiguration(config, transferred);
    if (totalLength < BUS_CONFIG_HEADER_SIZE) {
        status = STATUS_UNSUCCESSFUL;
        goto Failed;
    }
    config->wTotalLength = (USHORT)totalLength;

    BusTraceDescriptors(device, config);

    //
    // Interface list: every interface descriptor with alternate setting 0,
    // in descriptor order, then a terminator.
    //
    interfaces = config->bNumInterfaces;
    list = BusAllocatePool(NonPagedPool, (interfaces + 1) * sizeof(USBD_INTERFACE_LIST_ENTRY));
    if (list == NULL) {
        status = STATUS_UNSUCCESSFUL;
        goto Failed;
    }
    searchStart = config;
    for (i = 0; i < interfaces; i++) {
        found = USBD_ParseConfigurationDescriptorEx(config, searchStart, -1, 0, -1, -1, -1);
        if (found == NULL) {
            break;
        }
        list[i].InterfaceDescriptor = found;
        searchStart = (PUCHAR)found + found->bLength;
    }
    if (i == 0) {
        status = STATUS_UNSUCCESSFUL;
        goto Failed;
    }

    selectUrb = USBD_CreateConfigurationRequestEx(config, list);
    if (selectUrb == NULL) {
        status = STATUS_UNSUCCESSFUL;
        goto Failed;
    }

    for (i = 0; list[i].InterfaceDescriptor != NULL; i++) {
        PUSBD_INTERFACE_INFORMATION info = list[i].Interface;
        PUSBD_PIPE_INFORMATION pipes = &info->Pipes[0];
        ULONG size;

        if (info->NumberOfPipes == 1) {
            size = BUS_SINGLE_PIPE_TRANSFER;
        } else if (FdoExtension->WdmLevel >= BUS_WDM_LEVEL_110) {
            size = BUS_LARGE_TRANSFER;
        } else {
            size = BUS_LARGE_TRANSFER_OLD;
        }
        for (k = 0; k < info->NumberOfPipes; k++) {
            pipes[k].MaximumTransferSize = size;
        }
    }

    status = BusCallUsbd(FdoExtension->Self, selectUrb);
    if (!NT_SUCCESS(status)) {
        status = STATUS_UNSUCCESSFUL;
        goto Failed;
    }

    workItem = IoAllocateWorkItem(FdoExtension->Self);
    if (workItem == NULL) {
        status = STATUS_INSUFFICIENT_RESOURCES;
        goto Failed;
    }

    BusFreePool(descriptorUrb);
    BusFreePool(header);
    FdoExtension->DeviceDescriptor = device;
    FdoExtension->ConfigDescriptor = config;
    FdoExtension->SelectConfigUrb = selectUrb;
    FdoExtension->InterfaceList = list;

    //
    // The enumeration holds the remove lock until it has finished, so that
    // removal waits for it.
    //
    IoAcquireRemoveLock(&FdoExtension->RemoveLock, workItem);
    FdoExtension->EnumWorkItem = workItem;
    InterlockedExchange(&FdoExtension->EnumPending, 1);
    IoQueueWorkItem(workItem, BusEnumerateFunctionsWorkItem, DelayedWorkQueue, list);

    BusWmiRegister(FdoExtension);

    FdoExtension->DevicePowerState = PowerDeviceD0;
    powerState.DeviceState = PowerDeviceD0;
    PoSetPowerState(FdoExtension->Self, DevicePowerState, powerState);
    return STATUS_SUCCESS;

Failed:
    BusDebugPrint(1, "BusConfigureDevice: failed %08X\n", status);
    if (selectUrb != NULL) {
        ExFreePool(selectUrb);
    }
    if (list != NULL) {
        BusFreePool(list);
    }
    if (config != NULL) {
        BusFreePool(config);
    }
    if (header != NULL) {
        BusFreePool(header);
    }
    if (device != NULL) {
        BusFreePool(device);
    }
    if (descriptorUrb != NULL) {
        BusFreePool(descriptorUrb);
    }
    return status;
}

static VOID
BusTraceDescriptors(
    PUSB_DEVICE_DESCRIPTOR Device,
    PUSB_CONFIGURATION_DESCRIPTOR Config
    )
{
    BusDebugPrint(2, "Device Descriptor bLength = %X\n", Device->bLength);
    BusDebugPrint(2, "Device Descriptor bDescriptorType = %X\n", Device->bDescriptorType);
    BusDebugPrint(2, "Device Descriptor bcdUSB = %X\n", Device->bcdUSB);
    BusDebugPrint(2, "Device Descriptor bDeviceClass = %X\n", Device->bDeviceClass);
    BusDebugPrint(2, "Device Descriptor bDeviceSubClass = %X\n", Device->bDeviceSubClass);
    BusDebugPrint(2, "Device Descriptor bDeviceProtocol = %X\n", Device->bDeviceProtocol);
    BusDebugPrint(2, "Device Descriptor bMaxPacketSize0 = %X\n", Device->bMaxPacketSize0);
    BusDebugPrint(2, "Device Descriptor idVendor = %X\n", Device->idVendor);
    BusDebugPrint(2, "Device Descriptor idProduct = %X\n", Device->idProduct);
    BusDebugPrint(2, "Device Descriptor bcdDevice = %X\n", Device->bcdDevice);
    BusDebugPrint(2, "Device Descriptor iManufacturer = %X\n", Device->iManufacturer);
    BusDebugPrint(2, "Device Descriptor iProduct = %X\n", Device->iProduct);
    BusDebugPrint(2, "Device Descriptor iSerialNumber = %X\n", Device->iSerialNumber);
    BusDebugPrint(2, "Device Descriptor bNumConfigurations = %X\n", Device->bNumConfigurations);

    BusDebugPrint(2, "Configuration Descriptor bLength = %X\n", Config->bLength);
    BusDebugPrint(2, "Configuration Descriptor bDescriptorType = %X\n", Config->bDescriptorType);
    BusDebugPrint(2, "Configuration Descriptor wTotalLength = %X\n", Config->wTotalLength);
    BusDebugPrint(2, "Configuration Descriptor bNumInterfaces = %X\n", Config->bNumInterfaces);
    BusDebugPrint(2, "Configuration Descriptor bConfigurationValue = %X\n", Config->bConfigurationValue);
    BusDebugPrint(2, "Configuration Descriptor iConfiguration = %X\n", Config->iConfiguration);
    BusDebugPrint(2, "Configuration Descriptor bmAttributes = %X\n", Config->bmAttributes);
    BusDebugPrint(2, "Configuration Descriptor MaxPower = %X\n", Config->MaxPower);
}

VOID
BusFreeSelectConfiguration(
    PBUS_FDO_EXTENSION FdoExtension
    )
/*++

Routine Description:

    Frees the select-configuration request of the last start and the
    interface list pointing into it.

--*/
{
    if (FdoExtension->SelectConfigUrb != NULL) {
        ExFreePool(FdoExtension->SelectConfigUrb);
        FdoExtension->SelectConfigUrb = NULL;
    }
    if (FdoExtension->InterfaceList != NULL) {
        BusFreePool(FdoExtension->InterfaceList);
        FdoExtension->InterfaceList = NULL;
    }
}

static NTSTATUS
BusFdoQueryBusRelations(
    PBUS_FDO_EXTENSION FdoExtension,
    PIRP Irp
    )
/*++

Routine Description:

    Answers a bus-relations query with the children of the last enumeration,
    each referenced. Devices that a driver above already listed are kept in
    front of them.

Return Value:

    STATUS_SUCCESS, or STATUS_UNSUCCESSFUL when no list can be allocated (the
    request then carries no list).

--*/
{
    PDEVICE_RELATIONS oldRelations = (PDEVICE_RELATIONS)Irp->IoStatus.Information;
    PDEVICE_RELATIONS relations;
    ULONG oldCount = oldRelations != NULL ? oldRelations->Count : 0;
    ULONG childCount = *(volatile ULONG *)&FdoExtension->ChildCount;
    ULONG i;

    if (childCount > BUS_MAX_CHILDREN) {
        childCount = BUS_MAX_CHILDREN;
    }

    relations = BusAllocatePool(NonPagedPool,
                                FIELD_OFFSET(DEVICE_RELATIONS, Objects) +
                                sizeof(PDEVICE_OBJECT) * (oldCount + childCount + 1));
    if (relations == NULL) {
        if (oldRelations != NULL) {
            for (i = 0; i < oldCount; i++) {
                ObDereferenceObject(oldRelations->Objects[i]);
            }
            ExFreePool(oldRelations);
        }
        Irp->IoStatus.Information = 0;
        return STATUS_UNSUCCESSFUL;
    }

    for (i = 0; i < oldCount; i++) {
        relations->Objects[i] = oldRelations->Objects[i];
    }
    if (oldRelations != NULL) {
        ExFreePool(oldRelations);
    }
    for (i = 0; i < childCount; i++) {
        ObReferenceObject(FdoExtension->Children[i]);
        relations->Objects[oldCount + i] = FdoExtension->Children[i];
        InterlockedExchange(&((PBUS_PDO_EXTENSION)FdoExtension->Children[i]->DeviceExtension)->Reported, 1);
    }
    relations->Count = oldCount + childCount;

    Irp->IoStatus.Information = (ULONG_PTR)relations;
    Irp->IoStatus.Status = STATUS_SUCCESS;
    return STATUS_SUCCESS;
}

static NTSTATUS
BusFdoCapabilitiesCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
/*++

Routine Description:

    The lower device's capabilities, with surprise removal allowed, are kept
    for the power path; those of a failed request are not looked at (the power
    path then maps working to D0 and the rest to D3). Releases the remove lock
    taken for the request.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = Context;
    PDEVICE_CAPABILITIES capabilities =
        IoGetCurrentIrpStackLocation(Irp)->Parameters.DeviceCapabilities.Capabilities;
    ULONG size;

    UNREFERENCED_PARAMETER(DeviceObject);

    if (Irp->PendingReturned) {
        IoMarkIrpPending(Irp);
    }
    if (NT_SUCCESS(Irp->IoStatus.Status) && capabilities != NULL) {
        capabilities->SurpriseRemovalOK = TRUE;
        size = capabilities->Size;
        if (size > sizeof(DEVICE_CAPABILITIES)) {
            size = sizeof(DEVICE_CAPABILITIES);
        }
        RtlCopyMemory(&fdoExtension->Capabilities, capabilities, size);
    }
    IoReleaseRemoveLock(&fdoExtension->RemoveLock, Irp);
    return STATUS_SUCCESS;
}

static VOID
BusFdoSurpriseRemoval(
    PBUS_FDO_EXTENSION FdoExtension
    )
/*++

Routine Description:

    The modem is gone: powered off, WMI deregistered, the pending-removal
    count raised until the remove request, and the old serial device-map
    values of the children deleted.

--*/
{
    PDEVICE_OBJECT children[BUS_TABLE_CHILDREN];
    PBUS_TABLE_ENTRY entry;
    POWER_STATE powerState;
    ULONG count = 0;
    ULONG i;

    FdoExtension->DevicePowerState = PowerDeviceD3;
    powerState.DeviceState = PowerDeviceD3;
    PoSetPowerState(FdoExtension->Self, DevicePowerState, powerState);
    BusWmiDeregister(FdoExtension);

    if (InterlockedExchange(&FdoExtension->SurpriseRemoved, 1) == 0) {
        InterlockedIncrement(&BusPendingRemovals);
    }
    InterlockedExchange(&FdoExtension->Removing, 1);

    //
    // An enumeration that is making children finishes first (it sees Removing
    // afterwards and makes none). The registry is written at passive level, so
    // outside the locks; the children stay until this device's removal deletes
    // them.
    //
    entry = BusFindTableEntry(FdoExtension->Self);
    KeWaitForSingleObject(&FdoExtension->EnumLock, Executive, KernelMode, FALSE, NULL);
    if (entry != NULL) {
        ExAcquireFastMutex(&entry->Lock);
        if (!entry->Removed) {
            for (i = 0; i < BUS_TABLE_CHILDREN; i++) {
                if (entry->Children[i] != NULL) {
                    children[count++] = entry->Children[i];
                }
            }
        }
        ExReleaseFastMutex(&entry->Lock);
    }
    KeReleaseMutex(&FdoExtension->EnumLock, FALSE);
    for (i = 0; i < count; i++) {
        BusDeletePortDeviceMap(children[i]);
    }
}

static VOID
BusFdoRemoveDevice(
    PBUS_FDO_EXTENSION FdoExtension,
    PIRP Irp
    )
/*++

Routine Description:

    First half of the remove request: waits until no dispatch routine and no
    enumeration holds the device, then deletes the children and frees what
    the device owns. The caller passes the request down, detaches and deletes
    the bus device.

--*/
{
    PDEVICE_OBJECT doomed[BUS_TABLE_CHILDREN + BUS_MAX_CHILDREN];
    PBUS_TABLE_ENTRY entry;
    POWER_STATE powerState;
    PDEVICE_OBJECT child;
    ULONG count = 0;
    ULONG i;
    ULONG j;

    FdoExtension->DevicePowerState = PowerDeviceD3;
    powerState.DeviceState = PowerDeviceD3;
    PoSetPowerState(FdoExtension->Self, DevicePowerState, powerState);
    BusWmiDeregister(FdoExtension);

    InterlockedExchange(&FdoExtension->Removing, 1);
    IoReleaseRemoveLockAndWait(&FdoExtension->RemoveLock, Irp);

    BusFreeDescriptors(&FdoExtension->DeviceDescriptor, &FdoExtension->ConfigDescriptor);

    //
    // Under the entry's lock the children leave the entry and the entry is
    // marked removed; they are deleted after the lock is released, because
    // deleting one waits for requests the child is still handling, and a
    // child's own remove request takes the entry locks.
    //
    entry = BusFindTableEntry(FdoExtension->Self);
    if (entry != NULL) {
        ExAcquireFastMutex(&entry->Lock);
        if (!entry->Removed) {
            for (i = 0; i < BUS_TABLE_CHILDREN; i++) {
                child = entry->Children[i];
                if (child == NULL) {
                    continue;
                }
                entry->Children[i] = NULL;
                for (j = 0; j < BUS_MAX_CHILDREN; j++) {
                    if (FdoExtension->Children[j] == child) {
                        FdoExtension->Children[j] = NULL;
                    }
                }
                doomed[count++] = child;
            }
        }
        entry->BusDevice = NULL;
        entry->Removed = 1;
        ExReleaseFastMutex(&entry->Lock);
    }

    //
    // Children that found no place in the table entry.
    //
    for (j = 0; j < BUS_MAX_CHILDREN; j++) {
        if (FdoExtension->Children[j] != NULL) {
            doomed[count++] = FdoExtension->Children[j];
            FdoExtension->Children[j] = NULL;
        }
    }
    FdoExtension->ChildCount = 0;

    for (i = 0; i < count; i++) {
        BusDeletePortDeviceMap(doomed[i]);
        BusDeleteChild(doomed[i]);
    }

    BusFreeSelectConfiguration(FdoExtension);
    if (FdoExtension->EnumWorkItem != NULL) {
        IoFreeWorkItem(FdoExtension->EnumWorkItem);
        FdoExtension->EnumWorkItem = NULL;
    }

    if (InterlockedExchange(&FdoExtension->SurpriseRemoved, 0) != 0) {
        InterlockedDecrement(&BusPendingRemovals);
    }
}

VOID
BusDeleteChild(
    PDEVICE_OBJECT Child
    )
/*++

Routine Description:

    Waits until no request holds the child, frees its descriptor copies and
    deletes it.

--*/
{
    PBUS_PDO_EXTENSION pdoExtension = Child->DeviceExtension;

    if (NT_SUCCESS(IoAcquireRemoveLock(&pdoExtension->RemoveLock, Child))) {
        IoReleaseRemoveLockAndWait(&pdoExtension->RemoveLock, Child);
    }
    BusFreeDescriptors(&pdoExtension->DeviceDescriptor, &pdoExtension->ConfigDescriptor);
    IoDeleteDevice(Child);
}

VOID
BusDeletePortDeviceMap(
    PDEVICE_OBJECT Child
    )
/*++

Routine Description:

    Deletes the serial device-map value that an earlier naming of the serial
    ports used for this child: "\Device\TarnQDR1_DS_" or "..._DM_" followed by
    the last four digits of the child's physical device object name. Results
    are not reported.

    Only a child that a bus-relations answer listed has a name Plug and Play
    knows: asking for the property of any other device stops the machine. A
    child made by an enumeration that ended early, or one the relations
    query has not fetched yet, never had a value of its own, so it is skipped.

--*/
{
    WCHAR name[BUS_PDO_NAME_BUFFER_SIZE / sizeof(WCHAR) + 1];
    WCHAR valueName[64];
    PCWSTR prefixes[2];
    ULONG resultLength = 0;
    ULONG nameLength;
    ULONG prefixLength;
    ULONG suffixLength;
    ULONG p;
    ULONG i;
    NTSTATUS status;

    if (*(volatile LONG *)&((PBUS_PDO_EXTENSION)Child->DeviceExtension)->Reported == 0) {
        return;
    }

    prefixes[0] = BUS_OLD_PORT_PREFIX_DS;
    prefixes[1] = BUS_OLD_PORT_PREFIX_DM;

    RtlZeroMemory(name, sizeof(name));
    status = IoGetDeviceProperty(Child, DevicePropertyPhysicalDeviceObjectName,
                                 BUS_PDO_NAME_BUFFER_SIZE, name, &resultLength);
    if (!NT_SUCCESS(status)) {
        return;
    }

    nameLength = 0;
    while (nameLength < BUS_PDO_NAME_BUFFER_SIZE / sizeof(WCHAR) && name[nameLength] != 0) {
        nameLength++;
    }
    if (nameLength <= BUS_PDO_NAME_SUFFIX_INDEX) {
        return;
    }
    suffixLength = nameLength - BUS_PDO_NAME_SUFFIX_INDEX;

    for (p = 0; p < 2; p++) {
        prefixLength = 0;
        while (prefixes[p][prefixLength] != 0) {
            prefixLength++;
        }
        if (prefixLength + suffixLength + 1 > sizeof(valueName) / sizeof(WCHAR)) {
            return;
        }
        for (i = 0; i < prefixLength; i++) {
            valueName[i] = prefixes[p][i];
        }
        for (i = 0; i < suffixLength; i++) {
            valueName[prefixLength + i] = name[BUS_PDO_NAME_SUFFIX_INDEX + i];
        }
        valueName[prefixLength + suffixLength] = 0;

        status = RtlDeleteRegistryValue(RTL_REGISTRY_DEVICEMAP, BUS_SERIAL_COMM_PATH, valueName);
        if (NT_SUCCESS(status)) {
            return;
        }
    }
}
