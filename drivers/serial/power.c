/*++

Module Name:

    power.c

Abstract:

    Power: each system set-power request becomes a device set-power request
    for the state the capabilities give; the device power state is recorded,
    and after a return to a higher-powered state the line settings and lines
    are sent again and stopped readers restart. Power requests take no remove
    lock at dispatch.

Environment:

    Kernel mode

--*/

#include "serial.h"

typedef struct _SERIAL_POWER_UP_CONTEXT {
    PDEVICE_OBJECT DeviceObject;
    PIO_WORKITEM WorkItem;
} SERIAL_POWER_UP_CONTEXT, *PSERIAL_POWER_UP_CONTEXT;

NTSTATUS
SerialDispatchPower(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);

    if (stack->MinorFunction == IRP_MN_SET_POWER) {
        if (stack->Parameters.Power.Type == SystemPowerState) {
            return SerialRequestDevicePower(DeviceObject, Irp);
        }
        return SerialSetDevicePower(DeviceObject, Irp);
    }

    PoStartNextPowerIrp(Irp);
    IoSkipCurrentIrpStackLocation(Irp);
    return PoCallDriver(extension->LowerDevice, Irp);
}

NTSTATUS
SerialRequestDevicePower(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Holds a system set-power request and asks for the matching device state;
    the system request goes down when that device request has completed. When
    the device request cannot be made, the system request goes down at once.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    SYSTEM_POWER_STATE systemState = stack->Parameters.Power.State.SystemState;
    POWER_STATE deviceState;
    NTSTATUS status;

    extension->PendingSystemPowerIrp = Irp;
    extension->PendingSystemPowerState = systemState;

    if ((ULONG)systemState < PowerSystemMaximum) {
        deviceState.DeviceState = extension->Capabilities.DeviceState[systemState];
    } else {
        deviceState.DeviceState = PowerDeviceD3;
    }

    IoMarkIrpPending(Irp);
    status = PoRequestPowerIrp(extension->PhysicalDevice, IRP_MN_SET_POWER, deviceState,
                               SerialSystemPowerCompletion, DeviceObject, NULL);
    if (!NT_SUCCESS(status)) {
        extension->PendingSystemPowerIrp = NULL;
        IoCopyCurrentIrpStackLocationToNext(Irp);
        PoStartNextPowerIrp(Irp);
        PoCallDriver(extension->LowerDevice, Irp);
    }
    return STATUS_PENDING;
}

VOID
SerialSystemPowerCompletion(
    PDEVICE_OBJECT DeviceObject,
    UCHAR MinorFunction,
    POWER_STATE PowerState,
    PVOID Context,
    PIO_STATUS_BLOCK IoStatus
    )
/*++

Routine Description:

    The device request is done: the held system request goes down, whatever
    the device request's outcome.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = ((PDEVICE_OBJECT)Context)->DeviceExtension;
    PIRP irp = extension->PendingSystemPowerIrp;

    UNREFERENCED_PARAMETER(DeviceObject);
    UNREFERENCED_PARAMETER(MinorFunction);
    UNREFERENCED_PARAMETER(PowerState);
    UNREFERENCED_PARAMETER(IoStatus);

    extension->PendingSystemPowerIrp = NULL;
    if (irp != NULL) {
        IoCopyCurrentIrpStackLocationToNext(irp);
        PoStartNextPowerIrp(irp);
        PoCallDriver(extension->LowerDevice, irp);
    }
}

NTSTATUS
SerialSetDevicePower(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);

    if (stack->Parameters.Power.State.DeviceState == extension->DevicePowerState) {
        PoStartNextPowerIrp(Irp);
        IoSkipCurrentIrpStackLocation(Irp);
        return PoCallDriver(extension->LowerDevice, Irp);
    }

    IoCopyCurrentIrpStackLocationToNext(Irp);
    IoSetCompletionRoutine(Irp, SerialDevicePowerCompletion, extension, TRUE, TRUE, TRUE);
    return PoCallDriver(extension->LowerDevice, Irp);
}

NTSTATUS
SerialDevicePowerCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
/*++

Routine Description:

    Records a device power state the lower device accepted and, when it is
    higher-powered than before, queues the power-up work.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = Context;
    DEVICE_POWER_STATE newState;
    POWER_STATE powerState;

    if (Irp->PendingReturned) {
        IoMarkIrpPending(Irp);
    }

    if (NT_SUCCESS(Irp->IoStatus.Status)) {
        newState = IoGetCurrentIrpStackLocation(Irp)->Parameters.Power.State.DeviceState;
        powerState.DeviceState = newState;
        PoSetPowerState(DeviceObject, DevicePowerState, powerState);
        SerialQueuePowerUpWorkItem(DeviceObject, extension->DevicePowerState, newState);
        extension->DevicePowerState = newState;
    }
    PoStartNextPowerIrp(Irp);
    return STATUS_CONTINUE_COMPLETION;
}

NTSTATUS
SerialQueuePowerUpWorkItem(
    PDEVICE_OBJECT DeviceObject,
    DEVICE_POWER_STATE CurrentState,
    DEVICE_POWER_STATE NewState
    )
/*++

Routine Description:

    Queues the power-up work when the new state is higher-powered than the
    current one (D0 is the highest). The work holds a remove-lock reference
    until it is done.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PSERIAL_POWER_UP_CONTEXT context;

    if (NewState >= CurrentState) {
        return STATUS_SUCCESS;
    }

    context = ExAllocatePoolWithTag(NonPagedPool, sizeof(SERIAL_POWER_UP_CONTEXT), SERIAL_TAG_POWER_UP);
    if (context == NULL) {
        return STATUS_UNSUCCESSFUL;
    }
    context->DeviceObject = DeviceObject;
    context->WorkItem = IoAllocateWorkItem(DeviceObject);
    if (context->WorkItem == NULL) {
        ExFreePool(context);
        return STATUS_UNSUCCESSFUL;
    }
    if (!NT_SUCCESS(IoAcquireRemoveLock(&extension->RemoveLock, context))) {
        IoFreeWorkItem(context->WorkItem);
        ExFreePool(context);
        return STATUS_UNSUCCESSFUL;
    }
    IoQueueWorkItem(context->WorkItem, SerialPowerUpWorkItem, DelayedWorkQueue, context);
    return STATUS_SUCCESS;
}

VOID
SerialPowerUpWorkItem(
    PDEVICE_OBJECT DeviceObject,
    PVOID Context
    )
/*++

Routine Description:

    Sends the stored line settings and lines to the device again and, while the
    port is open, restarts the readers that ended while the device was down.
    Passive level.

--*/
{
    PSERIAL_POWER_UP_CONTEXT context = Context;
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PIRP carrier;

    SerialSendLineCoding(extension);

    carrier = IoAllocateIrp((CCHAR)(extension->LowerDevice->StackSize + 1), FALSE);
    if (carrier != NULL) {
        SerialSendControlLineState(carrier, extension);

        //
        // Under the reader mutex: cleanup stops the readers and frees their
        // requests under it, so a reader is restarted only while its request
        // is still the port's.
        //
        KeWaitForSingleObject(&extension->ReaderMutex, Executive, KernelMode, FALSE, NULL);
        if (extension->Opened) {
            if (extension->BulkInIrp != NULL && KeReadStateEvent(&extension->BulkInStoppedEvent)) {
                KeClearEvent(&extension->BulkInStopEvent);
                KeClearEvent(&extension->BulkInStoppedEvent);
                extension->BulkInErrors = 0;
                SerialResetPipe(extension, SerialFindPipe(extension, SERIAL_PIPE_TYPE_BULK, SERIAL_PIPE_IN));
                if (NT_SUCCESS(IoAcquireRemoveLock(&extension->RemoveLock, (PVOID)&extension->BulkInIrp))) {
                    SerialStartBulkIn(extension);
                } else {
                    KeSetEvent(&extension->BulkInStoppedEvent, IO_NO_INCREMENT, FALSE);
                }
            }
            if (extension->HasInterruptPipe && extension->InterruptIrp != NULL &&
                KeReadStateEvent(&extension->InterruptStoppedEvent)) {
                KeClearEvent(&extension->InterruptStopEvent);
                KeClearEvent(&extension->InterruptStoppedEvent);
                extension->InterruptErrors = 0;
                SerialResetPipe(extension, SerialFindPipe(extension, SERIAL_PIPE_TYPE_INTERRUPT, SERIAL_PIPE_IN));
                SerialStartInterruptIn(extension);
            }
        }
        KeReleaseMutex(&extension->ReaderMutex, FALSE);
        IoFreeIrp(carrier);
    }

    IoFreeWorkItem(context->WorkItem);
    ExFreePool(context);
    IoReleaseRemoveLock(&extension->RemoveLock, context);
}
