/*++

Module Name:

    power.c

Abstract:

    Power requests of the bus device and of its children.

    The bus device turns each system set-power request into a device
    set-power request for the state its capabilities map the system state
    to, and passes the system request down once that device request is done.
    A child only records its device power state.

Environment:

    Kernel mode

--*/

#include "bus.h"

static NTSTATUS BusRequestDevicePower(PBUS_FDO_EXTENSION FdoExtension, PIRP Irp);
static VOID BusSystemPowerCompletion(PDEVICE_OBJECT DeviceObject, UCHAR MinorFunction,
                                     POWER_STATE PowerState, PVOID Context,
                                     PIO_STATUS_BLOCK IoStatus);
static NTSTATUS BusSetDevicePower(PBUS_FDO_EXTENSION FdoExtension, PIRP Irp);
static NTSTATUS BusDevicePowerCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context);

NTSTATUS
BusFdoDispatchPower(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Power requests of the bus device. Called with the remove lock held for
    Irp; the caller releases it.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);

    if (stack->MinorFunction == IRP_MN_SET_POWER) {
        if (stack->Parameters.Power.Type == SystemPowerState) {
            return BusRequestDevicePower(fdoExtension, Irp);
        }
        if (stack->Parameters.Power.Type == DevicePowerState) {
            return BusSetDevicePower(fdoExtension, Irp);
        }
    }

    PoStartNextPowerIrp(Irp);
    IoSkipCurrentIrpStackLocation(Irp);
    return PoCallDriver(fdoExtension->PowerLowerDevice, Irp);
}

static NTSTATUS
BusRequestDevicePower(
    PBUS_FDO_EXTENSION FdoExtension,
    PIRP Irp
    )
/*++

Routine Description:

    Holds a system set-power request while the matching device set-power
    request is sent to the device's stack. The held request keeps a
    remove-lock reference until it has been passed down. When no device
    request can be sent, the system request is passed down at once.

Return Value:

    STATUS_PENDING.

--*/
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    SYSTEM_POWER_STATE systemState = stack->Parameters.Power.State.SystemState;
    DEVICE_POWER_STATE deviceState = PowerDeviceUnspecified;
    POWER_STATE powerState;
    NTSTATUS status;

    if (systemState >= PowerSystemUnspecified && systemState < PowerSystemMaximum) {
        deviceState = FdoExtension->Capabilities.DeviceState[systemState];
    }
    if (deviceState == PowerDeviceUnspecified) {
        //
        // No capabilities were reported: working means on, anything else off.
        //
        deviceState = systemState == PowerSystemWorking ? PowerDeviceD0 : PowerDeviceD3;
    }

    IoAcquireRemoveLock(&FdoExtension->RemoveLock, Irp);
    FdoExtension->PendingSystemPowerIrp = Irp;
    FdoExtension->SystemPowerState = systemState;
    IoMarkIrpPending(Irp);

    powerState.DeviceState = deviceState;
    status = PoRequestPowerIrp(FdoExtension->PhysicalDevice, IRP_MN_SET_POWER, powerState,
                               BusSystemPowerCompletion, FdoExtension, NULL);
    if (!NT_SUCCESS(status)) {
        FdoExtension->PendingSystemPowerIrp = NULL;
        IoCopyCurrentIrpStackLocationToNext(Irp);
        PoStartNextPowerIrp(Irp);
        PoCallDriver(FdoExtension->PowerLowerDevice, Irp);
        IoReleaseRemoveLock(&FdoExtension->RemoveLock, Irp);
    }
    return STATUS_PENDING;
}

static VOID
BusSystemPowerCompletion(
    PDEVICE_OBJECT DeviceObject,
    UCHAR MinorFunction,
    POWER_STATE PowerState,
    PVOID Context,
    PIO_STATUS_BLOCK IoStatus
    )
/*++

Routine Description:

    The device request is done, whatever its outcome: the held system request
    goes down.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = Context;
    PIRP systemIrp = fdoExtension->PendingSystemPowerIrp;

    UNREFERENCED_PARAMETER(DeviceObject);
    UNREFERENCED_PARAMETER(MinorFunction);
    UNREFERENCED_PARAMETER(PowerState);
    UNREFERENCED_PARAMETER(IoStatus);

    if (systemIrp == NULL) {
        return;
    }
    fdoExtension->PendingSystemPowerIrp = NULL;
    IoCopyCurrentIrpStackLocationToNext(systemIrp);
    PoStartNextPowerIrp(systemIrp);
    PoCallDriver(fdoExtension->PowerLowerDevice, systemIrp);
    IoReleaseRemoveLock(&fdoExtension->RemoveLock, systemIrp);
}

static NTSTATUS
BusSetDevicePower(
    PBUS_FDO_EXTENSION FdoExtension,
    PIRP Irp
    )
/*++

Routine Description:

    A device set-power request to the current state goes down as it is; one
    to a new state goes down with a completion routine that records the
    state. That routine holds a remove-lock reference of its own.

--*/
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);

    if (stack->Parameters.Power.State.DeviceState == FdoExtension->DevicePowerState) {
        PoStartNextPowerIrp(Irp);
        IoSkipCurrentIrpStackLocation(Irp);
        return PoCallDriver(FdoExtension->PowerLowerDevice, Irp);
    }

    IoAcquireRemoveLock(&FdoExtension->RemoveLock, Irp);
    IoCopyCurrentIrpStackLocationToNext(Irp);
    IoSetCompletionRoutine(Irp, BusDevicePowerCompletion, FdoExtension, TRUE, TRUE, TRUE);
    return PoCallDriver(FdoExtension->PowerLowerDevice, Irp);
}

static NTSTATUS
BusDevicePowerCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
/*++

Routine Description:

    Records the new device power state when the lower device accepted it.
    Coming back to a higher-powered state needs no work on the bus device.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = Context;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    POWER_STATE powerState;

    UNREFERENCED_PARAMETER(DeviceObject);

    if (Irp->PendingReturned) {
        IoMarkIrpPending(Irp);
    }
    if (NT_SUCCESS(Irp->IoStatus.Status)) {
        powerState.DeviceState = stack->Parameters.Power.State.DeviceState;
        PoSetPowerState(fdoExtension->Self, DevicePowerState, powerState);
        fdoExtension->DevicePowerState = powerState.DeviceState;
    }
    PoStartNextPowerIrp(Irp);
    IoReleaseRemoveLock(&fdoExtension->RemoveLock, Irp);
    return Irp->IoStatus.Status;
}

NTSTATUS
BusPdoDispatchPower(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Power requests of a child: set-power and query-power succeed, and a new
    device power state is recorded. Every other request keeps its status.

--*/
{
    PBUS_PDO_EXTENSION pdoExtension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    NTSTATUS status = Irp->IoStatus.Status;

    switch (stack->MinorFunction) {
    case IRP_MN_SET_POWER:
        if (stack->Parameters.Power.Type == SystemPowerState) {
            status = STATUS_SUCCESS;
        } else if (stack->Parameters.Power.Type == DevicePowerState) {
            PoSetPowerState(DeviceObject, DevicePowerState, stack->Parameters.Power.State);
            pdoExtension->DevicePowerState = stack->Parameters.Power.State.DeviceState;
            status = STATUS_SUCCESS;
        }
        break;

    case IRP_MN_QUERY_POWER:
        status = STATUS_SUCCESS;
        break;

    default:
        break;
    }

    PoStartNextPowerIrp(Irp);
    return BusCompleteRequest(Irp, status);
}
