/*++

Module Name:

    pdo.c

Abstract:

    The child devices: their Plug and Play requests, identifiers, texts,
    capabilities and power requests. USB requests of a child's function
    driver are in urb.c.

Environment:

    Kernel mode

--*/

#include "bus.h"

static NTSTATUS BusPdoRemoveDevice(PBUS_PDO_EXTENSION PdoExtension, PIRP Irp);
static PWCHAR BusWidenText(PCSTR Text);
static PWCHAR BusCopyMultiString(PCWSTR Text);
static PWCHAR BusCopyText(PCWSTR Text);
static PCHAR BusAppendText(PCHAR Out, PCSTR Text);
static PCHAR BusAppendHex(PCHAR Out, ULONG Value, ULONG Digits);
static PCWSTR BusDescription(PBUS_PDO_EXTENSION PdoExtension);

NTSTATUS
BusPdoDispatch(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Requests to a child device. The remove lock is held while each request
    is handled; the Plug and Play handler releases it itself, because a
    child's removal may delete the child.

Return Value:

    STATUS_NOT_SUPPORTED once the child is being deleted; STATUS_UNSUCCESSFUL
    for a request type a child does not serve.

--*/
{
    PBUS_PDO_EXTENSION pdoExtension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    NTSTATUS status;

    status = IoAcquireRemoveLock(&pdoExtension->RemoveLock, Irp);
    if (!NT_SUCCESS(status)) {
        if (stack->MajorFunction == IRP_MJ_POWER) {
            PoStartNextPowerIrp(Irp);
        }
        return BusCompleteRequest(Irp, STATUS_NOT_SUPPORTED);
    }

    switch (stack->MajorFunction) {
    case IRP_MJ_INTERNAL_DEVICE_CONTROL:
        status = BusPdoInternalDeviceControl(DeviceObject, Irp);
        break;

    case IRP_MJ_POWER:
        status = BusPdoDispatchPower(DeviceObject, Irp);
        break;

    case IRP_MJ_PNP:
        return BusPdoDispatchPnp(DeviceObject, Irp);

    default:
        status = BusCompleteRequest(Irp, STATUS_UNSUCCESSFUL);
        break;
    }

    IoReleaseRemoveLock(&pdoExtension->RemoveLock, Irp);
    return status;
}

NTSTATUS
BusPdoDispatchPnp(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Plug and Play requests of a child. A child has nothing below it, so each
    request is completed here. Called with the remove lock held for Irp.

--*/
{
    PBUS_PDO_EXTENSION pdoExtension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    PDEVICE_RELATIONS relations;
    PWCHAR text;
    PWCHAR answer;
    NTSTATUS status = Irp->IoStatus.Status;

    PAGED_CODE();

    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
        //
        // A function driver above may read the device's CDC version from the
        // first driver-context slot in its completion routine.
        //
        Irp->Tail.Overlay.DriverContext[0] = &pdoExtension->CdcVersion;
        status = STATUS_SUCCESS;
        break;

    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
        status = STATUS_SUCCESS;
        break;

    //
    // The Plug and Play manager does not expect these to fail.
    //
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
        status = STATUS_SUCCESS;
        break;

    case IRP_MN_REMOVE_DEVICE:
        return BusPdoRemoveDevice(pdoExtension, Irp);

    case IRP_MN_QUERY_DEVICE_RELATIONS:
        if (stack->Parameters.QueryDeviceRelations.Type == TargetDeviceRelation) {
            relations = BusAllocatePool(NonPagedPool, sizeof(DEVICE_RELATIONS));
            if (relations != NULL) {
                relations->Count = 1;
                relations->Objects[0] = DeviceObject;
                ObReferenceObject(DeviceObject);
                Irp->IoStatus.Information = (ULONG_PTR)relations;
                status = STATUS_SUCCESS;
            }
        }
        break;

    case IRP_MN_QUERY_CAPABILITIES:
        status = BusPdoQueryCapabilities(Irp);
        break;

    case IRP_MN_QUERY_DEVICE_TEXT:
        if (stack->Parameters.QueryDeviceText.DeviceTextType == DeviceTextDescription) {
            answer = BusCopyText(BusDescription(pdoExtension));
            if (answer != NULL) {
                Irp->IoStatus.Information = (ULONG_PTR)answer;
                status = STATUS_SUCCESS;
            }
        }
        break;

    case IRP_MN_QUERY_ID:
        text = NULL;
        switch (stack->Parameters.QueryId.IdType) {
        case BusQueryDeviceID:
        case BusQueryHardwareIDs:
            if (pdoExtension->DeviceDescriptor == NULL) {
                break;
            }
            text = BusQueryHardwareIds(pdoExtension);
            break;
        case BusQueryCompatibleIDs:
            text = BusQueryCompatibleIds(pdoExtension);
            break;
        case BusQueryInstanceID:
            text = BusWidenText("0000");
            break;
        default:
            break;
        }
        if (text != NULL) {
            answer = BusCopyMultiString(text);
            BusFreePool(text);
            if (answer != NULL) {
                Irp->IoStatus.Information = (ULONG_PTR)answer;
                status = STATUS_SUCCESS;
            }
        }
        break;

    case IRP_MN_QUERY_BUS_INFORMATION:
        Irp->IoStatus.Information = 0;
        status = STATUS_NOT_SUPPORTED;
        break;

    default:
        break;
    }

    BusCompleteRequest(Irp, status);
    IoReleaseRemoveLock(&pdoExtension->RemoveLock, Irp);
    return status;
}

static NTSTATUS
BusPdoRemoveDevice(
    PBUS_PDO_EXTENSION PdoExtension,
    PIRP Irp
    )
/*++

Routine Description:

    A child's remove request. While its bus device is present nothing is
    deleted: the bus device's removal deletes its children. A child still
    listed in the entry of a bus device that is gone is deleted here.

--*/
{
    PDEVICE_OBJECT child = PdoExtension->Self;
    BOOLEAN found = FALSE;
    ULONG i;
    ULONG k;

    BusCompleteRequest(Irp, STATUS_SUCCESS);

    if (BusTable != NULL) {
        for (i = 0; i < BUS_MAX_DEVICES && !found; i++) {
            ExAcquireFastMutex(&BusTable[i].Lock);
            if (BusTable[i].Removed) {
                for (k = 0; k < BUS_TABLE_CHILDREN; k++) {
                    if (BusTable[i].Children[k] == child) {
                        BusTable[i].Children[k] = NULL;
                        found = TRUE;
                        break;
                    }
                }
            }
            ExReleaseFastMutex(&BusTable[i].Lock);
        }
    }

    if (!found) {
        IoReleaseRemoveLock(&PdoExtension->RemoveLock, Irp);
        return STATUS_SUCCESS;
    }

    IoReleaseRemoveLockAndWait(&PdoExtension->RemoveLock, Irp);
    BusFreeDescriptors(&PdoExtension->DeviceDescriptor, &PdoExtension->ConfigDescriptor);
    IoDeleteDevice(child);
    return STATUS_SUCCESS;
}

NTSTATUS
BusPdoQueryCapabilities(
    PIRP Irp
    )
/*++

Routine Description:

    A child is a removable device that may disappear without warning, powered
    in S0 only, without D1, D2 or wake.

Return Value:

    STATUS_UNSUCCESSFUL for a capabilities structure of another version or
    smaller than version 1.

--*/
{
    PDEVICE_CAPABILITIES capabilities =
        IoGetCurrentIrpStackLocation(Irp)->Parameters.DeviceCapabilities.Capabilities;

    if (capabilities->Version != BUS_CAPABILITIES_VERSION ||
        capabilities->Size < BUS_CAPABILITIES_MIN_SIZE) {
        return STATUS_UNSUCCESSFUL;
    }

    capabilities->DeviceState[PowerSystemWorking] = PowerDeviceD0;
    capabilities->DeviceState[PowerSystemSleeping1] = PowerDeviceD3;
    capabilities->DeviceState[PowerSystemSleeping2] = PowerDeviceD3;
    capabilities->DeviceState[PowerSystemSleeping3] = PowerDeviceD3;
    capabilities->SystemWake = PowerSystemUnspecified;
    capabilities->DeviceWake = PowerDeviceUnspecified;
    capabilities->DeviceD1 = FALSE;
    capabilities->DeviceD2 = FALSE;
    capabilities->WakeFromD0 = FALSE;
    capabilities->WakeFromD1 = FALSE;
    capabilities->WakeFromD2 = FALSE;
    capabilities->WakeFromD3 = FALSE;
    capabilities->EjectSupported = FALSE;
    capabilities->HardwareDisabled = FALSE;
    capabilities->Removable = TRUE;
    capabilities->SurpriseRemovalOK = TRUE;
    capabilities->UniqueID = FALSE;
    capabilities->SilentInstall = FALSE;
    capabilities->D1Latency = 0;
    capabilities->D2Latency = 0;
    capabilities->D3Latency = 0;
    return STATUS_SUCCESS;
}

static PCHAR
BusAppendText(
    PCHAR Out,
    PCSTR Text
    )
{
    while (*Text != '\0') {
        *Out++ = *Text++;
    }
    *Out = '\0';
    return Out;
}

static PCHAR
BusAppendHex(
    PCHAR Out,
    ULONG Value,
    ULONG Digits
    )
/*++

Routine Description:

    Appends Value as Digits upper-case hexadecimal digits.

--*/
{
    static const CHAR hex[] = "0123456789ABCDEF";
    ULONG i;

    for (i = 0; i < Digits; i++) {
        Out[i] = hex[(Value >> (4 * (Digits - 1 - i))) & 0xF];
    }
    Out[Digits] = '\0';
    return Out + Digits;
}

static PWCHAR
BusWidenText(
    PCSTR Text
    )
/*++

Return Value:

    A new UTF-16 copy of an ASCII text with its terminating NUL, or NULL.

--*/
{
    ULONG length = 0;
    ULONG i;
    PWCHAR wide;

    while (Text[length] != '\0') {
        length++;
    }
    wide = BusAllocatePool(NonPagedPool, (length + 1) * sizeof(WCHAR));
    if (wide == NULL) {
        return NULL;
    }
    for (i = 0; i < length; i++) {
        wide[i] = (WCHAR)(UCHAR)Text[i];
    }
    wide[length] = 0;
    return wide;
}

static PWCHAR
BusCopyText(
    PCWSTR Text
    )
{
    ULONG length = 0;
    PWCHAR copy;

    while (Text[length] != 0) {
        length++;
    }
    copy = BusAllocatePool(NonPagedPool, (length + 1) * sizeof(WCHAR));
    if (copy != NULL) {
        RtlCopyMemory(copy, Text, length * sizeof(WCHAR));
    }
    return copy;
}

static PWCHAR
BusCopyMultiString(
    PCWSTR Text
    )
/*++

Return Value:

    A new copy of Text with one more NUL: a one-entry multi-string.

--*/
{
    ULONG length = 0;
    PWCHAR copy;

    while (Text[length] != 0) {
        length++;
    }
    copy = BusAllocatePool(NonPagedPool, (length + 2) * sizeof(WCHAR));
    if (copy != NULL) {
        RtlCopyMemory(copy, Text, length * sizeof(WCHAR));
    }
    return copy;
}

PWCHAR
BusQueryHardwareIds(
    PBUS_PDO_EXTENSION PdoExtension
    )
/*++

Return Value:

    "USB\VID_vvvv&PID_pppp&MI_ii" with the device's vendor and product and the
    function's first interface number, as a new UTF-16 text, or NULL.

--*/
{
    CHAR text[64];
    PCHAR out = text;

    out = BusAppendText(out, "USB\\VID_");
    out = BusAppendHex(out, PdoExtension->DeviceDescriptor->idVendor, 4);
    out = BusAppendText(out, "&PID_");
    out = BusAppendHex(out, PdoExtension->DeviceDescriptor->idProduct, 4);
    out = BusAppendText(out, "&MI_");
    BusAppendHex(out, PdoExtension->FirstInterface, 2);
    return BusWidenText(text);
}

PWCHAR
BusQueryCompatibleIds(
    PBUS_PDO_EXTENSION PdoExtension
    )
/*++

Return Value:

    The class identifier of a mass-storage function, or the driver's own
    class identifier for any other, as a new UTF-16 text, or NULL.

--*/
{
    CHAR text[80];
    PCHAR out = text;

    if (PdoExtension->Class == BUS_CLASS_MASS_STORAGE) {
        out = BusAppendText(out, "USB\\Class_");
    } else {
        out = BusAppendText(out, "USB\\QDR1_VRDH&Class_");
    }
    out = BusAppendHex(out, PdoExtension->Class, 2);
    out = BusAppendText(out, "&SubClass_");
    out = BusAppendHex(out, PdoExtension->SubClass, 2);
    out = BusAppendText(out, "&Prot_");
    BusAppendHex(out, PdoExtension->Protocol, 2);
    return BusWidenText(text);
}

static PCWSTR
BusDescription(
    PBUS_PDO_EXTENSION PdoExtension
    )
{
    ULONG cls = PdoExtension->Class;
    ULONG sub = PdoExtension->SubClass;
    ULONG prot = PdoExtension->Protocol;

    if ((cls == BUS_CLASS_COMM && sub == BUS_SUBCLASS_ACM && prot == 0xFF) ||
        (cls == BUS_CLASS_VENDOR && sub == 0 && prot == 0)) {
        return KTEXT("Norvane USB Port");
    }
    if (cls == BUS_CLASS_COMM && sub == BUS_SUBCLASS_ACM && prot == BUS_PROTOCOL_AT) {
        return KTEXT("Norvane USB Modem");
    }
    if (cls == BUS_CLASS_MASS_STORAGE) {
        return KTEXT("USB MassStorage Class Interface");
    }
    return KTEXT("Unknown Interface");
}
