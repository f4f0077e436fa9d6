/*++

Module Name:

    filter.c

Abstract:

    Driver entry, add-device, pass-through, Plug and Play and power dispatch
    of the serial-port filter driver. Nothing is refused: every request
    reaches the lower device. The filter takes no remove lock; the port
    driver below holds its own.

Environment:

    Kernel mode

--*/

#include "filter.h"

static VOID FilterSetState(PFILTER_DEVICE_EXTENSION Extension, ULONG State);

NTSTATUS
DriverEntry(
    PDRIVER_OBJECT DriverObject,
    PUNICODE_STRING RegistryPath
    )
/*++

Routine Description:

    Every request goes to the pass-through, but Plug and Play and power
    requests, which have routines of their own.

--*/
{
    ULONG i;

    UNREFERENCED_PARAMETER(RegistryPath);

    for (i = 0; i <= IRP_MJ_MAXIMUM_FUNCTION; i++) {
        DriverObject->MajorFunction[i] = FilterPass;
    }
    DriverObject->MajorFunction[IRP_MJ_PNP] = FilterDispatchPnp;
    DriverObject->MajorFunction[IRP_MJ_POWER] = FilterDispatchPower;
    DriverObject->DriverExtension->AddDevice = FilterAddDevice;
    DriverObject->DriverUnload = FilterUnload;
    return STATUS_SUCCESS;
}

VOID
FilterUnload(
    PDRIVER_OBJECT DriverObject
    )
{
    UNREFERENCED_PARAMETER(DriverObject);
    PAGED_CODE();
}

NTSTATUS
FilterAddDevice(
    PDRIVER_OBJECT DriverObject,
    PDEVICE_OBJECT PhysicalDevice
    )
/*++

Routine Description:

    Creates the filter device and attaches it to the device's stack. It takes
    over the lower device's I/O and power flags, type and characteristics.

Return Value:

    The status of IoCreateDevice, or STATUS_UNSUCCESSFUL when the attachment
    fails.

--*/
{
    PFILTER_DEVICE_EXTENSION extension;
    PDEVICE_OBJECT deviceObject;
    PDEVICE_OBJECT topDevice;
    DEVICE_TYPE deviceType;
    NTSTATUS status;

    PAGED_CODE();

    //
    // Since WDM 1.20 the type of a filter's device does not matter; before,
    // it has to match the stack it joins.
    //
    if (IoIsWdmVersionAvailable(1, 0x20)) {
        deviceType = FILE_DEVICE_UNKNOWN;
    } else {
        topDevice = IoGetAttachedDeviceReference(PhysicalDevice);
        deviceType = topDevice->DeviceType;
        ObDereferenceObject(topDevice);
    }

    status = IoCreateDevice(DriverObject, sizeof(FILTER_DEVICE_EXTENSION), NULL,
                            deviceType, FILE_DEVICE_SECURE_OPEN, FALSE, &deviceObject);
    if (!NT_SUCCESS(status)) {
        return status;
    }

    extension = deviceObject->DeviceExtension;
    extension->SurpriseRemoved = 0;
    extension->LowerDevice = IoAttachDeviceToDeviceStack(deviceObject, PhysicalDevice);
    if (extension->LowerDevice == NULL) {
        IoDeleteDevice(deviceObject);
        return STATUS_UNSUCCESSFUL;
    }

    deviceObject->Flags |= extension->LowerDevice->Flags & FILTER_INHERITED_FLAGS;
    deviceObject->DeviceType = extension->LowerDevice->DeviceType;
    //
    // Secure open stays on: opens into the device's namespace are checked
    // against the device's security.
    //
    deviceObject->Characteristics = extension->LowerDevice->Characteristics | FILE_DEVICE_SECURE_OPEN;
    extension->PnpState = FILTER_STATE_NOT_STARTED;
    extension->PreviousPnpState = FILTER_STATE_NOT_STARTED;
    extension->Self = deviceObject;
    deviceObject->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

NTSTATUS
FilterPass(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Passes a request down unchanged. After a surprise removal a wait-on-mask
    request sent at passive level first waits FILTER_WAIT_DELAY_100NS, which
    keeps a client that re-issues its wait at once after each failure from
    spinning while the port goes away. Nothing else is delayed or examined.

Return Value:

    The lower driver's status.

--*/
{
    PFILTER_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack;
    LARGE_INTEGER delay;

    if (*(volatile LONG *)&extension->SurpriseRemoved == 1 &&
        KeGetCurrentIrql() == PASSIVE_LEVEL) {
        stack = IoGetCurrentIrpStackLocation(Irp);
        if (stack->MajorFunction == IRP_MJ_DEVICE_CONTROL &&
            stack->Parameters.DeviceIoControl.IoControlCode == IOCTL_SERIAL_WAIT_ON_MASK) {
            delay.QuadPart = FILTER_WAIT_DELAY_100NS;
            KeDelayExecutionThread(KernelMode, FALSE, &delay);
        }
    }

    IoSkipCurrentIrpStackLocation(Irp);
    return IoCallDriver(extension->LowerDevice, Irp);
}

static VOID
FilterSetState(
    PFILTER_DEVICE_EXTENSION Extension,
    ULONG State
    )
{
    Extension->PreviousPnpState = Extension->PnpState;
    Extension->PnpState = State;
}

NTSTATUS
FilterDispatchPnp(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Follows the device's Plug and Play state and passes every request down.
    The filter device is detached and deleted only after the lower drivers
    have handled the remove request.

--*/
{
    PFILTER_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    PDEVICE_OBJECT lowerDevice = extension->LowerDevice;
    NTSTATUS status;

    PAGED_CODE();

    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
        IoCopyCurrentIrpStackLocationToNext(Irp);
        IoSetCompletionRoutine(Irp, FilterStartCompletion, NULL, TRUE, TRUE, TRUE);
        return IoCallDriver(lowerDevice, Irp);

    case IRP_MN_QUERY_REMOVE_DEVICE:
        FilterSetState(extension, FILTER_STATE_REMOVE_PENDING);
        Irp->IoStatus.Status = STATUS_SUCCESS;
        break;

    case IRP_MN_REMOVE_DEVICE:
        IoSkipCurrentIrpStackLocation(Irp);
        status = IoCallDriver(lowerDevice, Irp);
        FilterSetState(extension, FILTER_STATE_DELETED);
        IoDetachDevice(lowerDevice);
        IoDeleteDevice(DeviceObject);
        return status;

    case IRP_MN_CANCEL_REMOVE_DEVICE:
        if (extension->PnpState == FILTER_STATE_REMOVE_PENDING) {
            extension->PnpState = extension->PreviousPnpState;
        }
        Irp->IoStatus.Status = STATUS_SUCCESS;
        break;

    case IRP_MN_STOP_DEVICE:
        FilterSetState(extension, FILTER_STATE_STOPPED);
        Irp->IoStatus.Status = STATUS_SUCCESS;
        break;

    case IRP_MN_QUERY_STOP_DEVICE:
        FilterSetState(extension, FILTER_STATE_STOP_PENDING);
        Irp->IoStatus.Status = STATUS_SUCCESS;
        break;

    case IRP_MN_CANCEL_STOP_DEVICE:
        if (extension->PnpState == FILTER_STATE_STOP_PENDING) {
            extension->PnpState = extension->PreviousPnpState;
        }
        Irp->IoStatus.Status = STATUS_SUCCESS;
        break;

    case IRP_MN_DEVICE_USAGE_NOTIFICATION:
        //
        // A paging-path device must not be power-pageable; follow the device
        // above when there is one.
        //
        if (DeviceObject->AttachedDevice == NULL ||
            (DeviceObject->AttachedDevice->Flags & DO_POWER_PAGABLE) != 0) {
            DeviceObject->Flags |= DO_POWER_PAGABLE;
        }
        IoCopyCurrentIrpStackLocationToNext(Irp);
        IoSetCompletionRoutine(Irp, FilterUsageNotificationCompletion, NULL, TRUE, TRUE, TRUE);
        return IoCallDriver(lowerDevice, Irp);

    case IRP_MN_SURPRISE_REMOVAL:
        InterlockedExchange(&extension->SurpriseRemoved, 1);
        FilterSetState(extension, FILTER_STATE_SURPRISE_REMOVE_PENDING);
        Irp->IoStatus.Status = STATUS_SUCCESS;
        break;

    default:
        break;
    }

    return FilterPass(DeviceObject, Irp);
}

NTSTATUS
FilterStartCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
/*++

Routine Description:

    The device started when the lower drivers say so; removable media below
    make the filter device removable too.

--*/
{
    PFILTER_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;

    UNREFERENCED_PARAMETER(Context);

    if (Irp->PendingReturned) {
        IoMarkIrpPending(Irp);
    }
    if (NT_SUCCESS(Irp->IoStatus.Status)) {
        FilterSetState(extension, FILTER_STATE_STARTED);
        if (extension->LowerDevice->Characteristics & FILE_REMOVABLE_MEDIA) {
            DeviceObject->Characteristics |= FILE_REMOVABLE_MEDIA;
        }
    }
    return STATUS_SUCCESS;
}

NTSTATUS
FilterUsageNotificationCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
{
    PFILTER_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;

    UNREFERENCED_PARAMETER(Context);

    if (Irp->PendingReturned) {
        IoMarkIrpPending(Irp);
    }
    if ((extension->LowerDevice->Flags & DO_POWER_PAGABLE) == 0) {
        DeviceObject->Flags &= ~DO_POWER_PAGABLE;
    }
    return STATUS_SUCCESS;
}

NTSTATUS
FilterDispatchPower(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PFILTER_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;

    PoStartNextPowerIrp(Irp);
    IoSkipCurrentIrpStackLocation(Irp);
    return PoCallDriver(extension->LowerDevice, Irp);
}
