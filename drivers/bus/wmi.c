/*++

Module Name:

    wmi.c

Abstract:

    WMI of the bus device: four data blocks, two of them the device's
    wake-enable and device-enable bytes, answered through the system's WMI
    library. Children answer no WMI requests.

Environment:

    Kernel mode

--*/

#include "bus.h"

//
// The bus driver's own two blocks, then the system's power-management
// blocks (wake enable, device enable).
//
static const GUID BusWmiBusGuid =
    { 0xBBA21300, 0x6DD3, 0x11D2, { 0xB8, 0x44, 0x00, 0xC0, 0x4F, 0xAD, 0x51, 0x71 } };
static const GUID BusWmiEventGuid =
    { 0x01CDAFF1, 0xC901, 0x45B4, { 0xB3, 0x59, 0xB5, 0x54, 0x27, 0x25, 0xE2, 0x9C } };
static const GUID BusWmiWakeEnableGuid =
    { 0xA9546A82, 0xFEB0, 0x11D0, { 0xBD, 0x26, 0x00, 0xAA, 0x00, 0xB7, 0xB3, 0x2A } };
static const GUID BusWmiDeviceEnableGuid =
    { 0x827C0A6F, 0xFEB0, 0x11D0, { 0xBD, 0x26, 0x00, 0xAA, 0x00, 0xB7, 0xB3, 0x2A } };

static WMIGUIDREGINFO BusWmiGuidList[BUS_WMI_GUID_COUNT] = {
    { &BusWmiBusGuid, 1, 0 },
    { &BusWmiEventGuid, 1, WMIREG_FLAG_EVENT_ONLY_GUID },
    { &BusWmiWakeEnableGuid, 1, 0 },
    { &BusWmiDeviceEnableGuid, 1, 0 },
};

NTSTATUS
BusWmiRegister(
    PBUS_FDO_EXTENSION FdoExtension
    )
/*++

Routine Description:

    Fills the WMI context and registers the bus device with WMI. A device
    that is already registered stays so.

--*/
{
    NTSTATUS status;

    if (FdoExtension->WmiRegistered) {
        return STATUS_SUCCESS;
    }

    FdoExtension->WmiLibInfo.GuidCount = BUS_WMI_GUID_COUNT;
    FdoExtension->WmiLibInfo.GuidList = BusWmiGuidList;
    FdoExtension->WmiLibInfo.QueryWmiRegInfo = BusQueryWmiRegInfo;
    FdoExtension->WmiLibInfo.QueryWmiDataBlock = BusQueryWmiDataBlock;
    FdoExtension->WmiLibInfo.SetWmiDataBlock = NULL;
    FdoExtension->WmiLibInfo.SetWmiDataItem = BusSetWmiDataItem;
    FdoExtension->WmiLibInfo.ExecuteWmiMethod = NULL;
    FdoExtension->WmiLibInfo.WmiFunctionControl = NULL;

    status = IoWMIRegistrationControl(FdoExtension->Self, WMIREG_ACTION_REGISTER);
    if (NT_SUCCESS(status)) {
        FdoExtension->WmiRegistered = TRUE;
    }
    return status;
}

VOID
BusWmiDeregister(
    PBUS_FDO_EXTENSION FdoExtension
    )
{
    if (FdoExtension->WmiRegistered) {
        IoWMIRegistrationControl(FdoExtension->Self, WMIREG_ACTION_DEREGISTER);
        FdoExtension->WmiRegistered = FALSE;
    }
}

NTSTATUS
BusDispatchSystemControl(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    WMI requests. The WMI library answers those of the bus device; what it
    leaves alone goes to the lower device. A child completes the request with
    the status it came with. The remove lock is held while the request is
    handled.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension;
    PBUS_PDO_EXTENSION pdoExtension;
    SYSCTL_IRP_DISPOSITION disposition;
    NTSTATUS status;

    if (*(PULONG)DeviceObject->DeviceExtension != BUS_KIND_FDO) {
        pdoExtension = DeviceObject->DeviceExtension;
        if (!NT_SUCCESS(IoAcquireRemoveLock(&pdoExtension->RemoveLock, Irp))) {
            return BusCompleteRequest(Irp, STATUS_NOT_SUPPORTED);
        }
        status = Irp->IoStatus.Status;
        BusCompleteRequest(Irp, status);
        IoReleaseRemoveLock(&pdoExtension->RemoveLock, Irp);
        return status;
    }

    fdoExtension = DeviceObject->DeviceExtension;
    if (!NT_SUCCESS(IoAcquireRemoveLock(&fdoExtension->RemoveLock, Irp))) {
        return BusCompleteRequest(Irp, STATUS_NOT_SUPPORTED);
    }

    status = WmiSystemControl(&fdoExtension->WmiLibInfo, DeviceObject, Irp, &disposition);
    switch (disposition) {
    case IrpProcessed:
        break;

    case IrpNotCompleted:
        BusCompleteRequest(Irp, status);
        break;

    case IrpNotWmi:
    case IrpForward:
    default:
        IoSkipCurrentIrpStackLocation(Irp);
        status = IoCallDriver(fdoExtension->LowerDevice, Irp);
        break;
    }

    IoReleaseRemoveLock(&fdoExtension->RemoveLock, Irp);
    return status;
}

NTSTATUS
BusQueryWmiRegInfo(
    PDEVICE_OBJECT DeviceObject,
    PULONG RegFlags,
    PUNICODE_STRING InstanceName,
    PUNICODE_STRING *RegistryPath,
    PUNICODE_STRING MofResourceName,
    PDEVICE_OBJECT *Pdo
    )
/*++

Routine Description:

    Instances are named after the bus device's physical device; there is no
    MOF resource.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = DeviceObject->DeviceExtension;

    UNREFERENCED_PARAMETER(InstanceName);
    UNREFERENCED_PARAMETER(MofResourceName);

    *RegFlags = WMIREG_FLAG_INSTANCE_PDO;
    *RegistryPath = &BusRegistryPath;
    *Pdo = fdoExtension->PhysicalDevice;
    return STATUS_SUCCESS;
}

NTSTATUS
BusQueryWmiDataBlock(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    ULONG GuidIndex,
    ULONG InstanceIndex,
    ULONG InstanceCount,
    PULONG InstanceLengthArray,
    ULONG BufferAvail,
    PUCHAR Buffer
    )
/*++

Routine Description:

    The wake-enable and device-enable blocks are one instance of one byte;
    the other blocks carry no data.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = DeviceObject->DeviceExtension;
    NTSTATUS status;
    ULONG size = 0;
    UCHAR value;

    UNREFERENCED_PARAMETER(InstanceIndex);
    UNREFERENCED_PARAMETER(InstanceCount);

    switch (GuidIndex) {
    case BUS_WMI_WAKE_ENABLE_INDEX:
    case BUS_WMI_DEVICE_ENABLE_INDEX:
        value = GuidIndex == BUS_WMI_WAKE_ENABLE_INDEX ? fdoExtension->WmiWakeEnable
                                                       : fdoExtension->WmiDeviceEnable;
        size = sizeof(UCHAR);
        if (BufferAvail < sizeof(UCHAR) || Buffer == NULL) {
            status = STATUS_BUFFER_TOO_SMALL;
            break;
        }
        *Buffer = value;
        if (InstanceLengthArray != NULL) {
            InstanceLengthArray[0] = sizeof(UCHAR);
        }
        status = STATUS_SUCCESS;
        break;

    default:
        status = STATUS_WMI_GUID_NOT_FOUND;
        break;
    }

    return WmiCompleteRequest(DeviceObject, Irp, status, size, IO_NO_INCREMENT);
}

NTSTATUS
BusSetWmiDataItem(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    ULONG GuidIndex,
    ULONG InstanceIndex,
    ULONG DataItemId,
    ULONG BufferSize,
    PUCHAR Buffer
    )
/*++

Routine Description:

    Stores the first byte of the buffer into the wake-enable or device-enable
    byte.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = DeviceObject->DeviceExtension;
    NTSTATUS status;

    UNREFERENCED_PARAMETER(InstanceIndex);
    UNREFERENCED_PARAMETER(DataItemId);

    switch (GuidIndex) {
    case BUS_WMI_WAKE_ENABLE_INDEX:
    case BUS_WMI_DEVICE_ENABLE_INDEX:
        if (BufferSize < sizeof(UCHAR) || Buffer == NULL) {
            status = STATUS_INFO_LENGTH_MISMATCH;
            break;
        }
        if (GuidIndex == BUS_WMI_WAKE_ENABLE_INDEX) {
            fdoExtension->WmiWakeEnable = Buffer[0];
        } else {
            fdoExtension->WmiDeviceEnable = Buffer[0];
        }
        status = STATUS_SUCCESS;
        break;

    default:
        status = STATUS_WMI_GUID_NOT_FOUND;
        break;
    }

    return WmiCompleteRequest(DeviceObject, Irp, status, 0, IO_NO_INCREMENT);
}
