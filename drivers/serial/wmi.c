/*++

Module Name:

    wmi.c

Abstract:

    WMI: the port registers one GUID without a data block, so that the WMI
    library answers the WMI requests for it.

Environment:

    Kernel mode, passive level

--*/

#include "serial.h"

//
// {4D1C0B57-6A8E-4F1B-9C52-3B7E2A9F60D1}
//
static const GUID SerialWmiGuid =
    { 0x4d1c0b57, 0x6a8e, 0x4f1b, { 0x9c, 0x52, 0x3b, 0x7e, 0x2a, 0x9f, 0x60, 0xd1 } };

// The entry declares one instance and no flags. SerialWmiRegister takes GuidCount from this
// array's size, so a new entry is counted without further change.
static WMIGUIDREGINFO SerialWmiGuidList[] = {
    { &SerialWmiGuid, 1, 0 },
};

NTSTATUS
SerialWmiRegister(
    PDEVICE_OBJECT DeviceObject
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    NTSTATUS status;

    // Clearing comes first, so callbacks not assigned below stay NULL for the WMI library.
    RtlZeroMemory(&extension->WmiLibInfo, sizeof(WMILIB_CONTEXT));
    extension->WmiLibInfo.GuidCount = sizeof(SerialWmiGuidList) / sizeof(SerialWmiGuidList[0]);
    extension->WmiLibInfo.GuidList = SerialWmiGuidList;
    extension->WmiLibInfo.QueryWmiRegInfo = SerialQueryWmiRegInfo;

    // The context must be complete by now: registering makes WMI query the device through
    // SerialDispatchSystemControl, which hands WmiLibInfo to the library.
    status = IoWMIRegistrationControl(DeviceObject, WMIREG_ACTION_REGISTER);
    extension->WmiRegistered = NT_SUCCESS(status) ? TRUE : FALSE;
    return status;
}

// Does nothing unless registration succeeded; clearing the flag makes a repeated call harmless.
VOID
SerialWmiDeregister(
    PSERIAL_DEVICE_EXTENSION Extension
    )
{
    if (Extension->WmiRegistered) {
        IoWMIRegistrationControl(Extension->Self, WMIREG_ACTION_DEREGISTER);
        Extension->WmiRegistered = FALSE;
    }
}

// Instance names are derived from the physical device object, so InstanceName is left untouched.
NTSTATUS
SerialQueryWmiRegInfo(
    PDEVICE_OBJECT DeviceObject,
    PULONG RegFlags,
    PUNICODE_STRING InstanceName,
    PUNICODE_STRING *RegistryPath,
    PUNICODE_STRING MofResourceName,
    PDEVICE_OBJECT *Pdo
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;

    UNREFERENCED_PARAMETER(InstanceName);
    UNREFERENCED_PARAMETER(MofResourceName);

    *RegFlags = WMIREG_FLAG_INSTANCE_PDO;
    *RegistryPath = &SerialRegistryPath;
    *Pdo = extension->PhysicalDevice;
    return STATUS_SUCCESS;
}

NTSTATUS
SerialDispatchSystemControl(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    SYSCTL_IRP_DISPOSITION disposition;
    NTSTATUS status;

    status = WmiSystemControl(&extension->WmiLibInfo, DeviceObject, Irp, &disposition);
    switch (disposition) {
    // The library has already completed the request, so Irp must not be touched again.
    case IrpProcessed:
        break;

    // The library has handled the request but leaves its completion to this routine.
    case IrpNotCompleted:
        Irp->IoStatus.Status = status;
        IoCompleteRequest(Irp, SERIAL_WMI_BOOST);
        break;

    case IrpNotWmi:
    case IrpForward:
    default:
        // The lower driver reuses this stack location and so sees the same parameters.
        IoSkipCurrentIrpStackLocation(Irp);
        status = IoCallDriver(extension->LowerDevice, Irp);
        break;
    }
    // The local copy is returned because Irp may already be freed.
    return status;
}
