/*++

Module Name:

    urb.c

Abstract:

    USB requests of a child's function driver. The child makes its function
    look like a USB device of its own: select-configuration, select-interface
    and descriptor requests are answered from what the bus device saved,
    showing only the function's interfaces and the pipes the real
    configuration produced. Everything else goes to the real device.

    Answers are written only into the caller's request and buffers, and never
    past the length the caller gave them.

Environment:

    Kernel mode

--*/

#include "bus.h"

static NTSTATUS BusPassToDevice(PBUS_PDO_EXTENSION PdoExtension, PIRP Irp);
static ULONG BusInterfaceAnswerSize(PBUS_PDO_EXTENSION PdoExtension, ULONG Index);
static ULONG BusFirstPipeOf(PBUS_PDO_EXTENSION PdoExtension, ULONG Index);
static VOID BusWriteInterface(PBUS_PDO_EXTENSION PdoExtension, ULONG Index,
                              PUSBD_INTERFACE_INFORMATION Target);
static NTSTATUS BusAnswerSelectConfiguration(PBUS_PDO_EXTENSION PdoExtension, PURB Urb);
static NTSTATUS BusAnswerSelectInterface(PBUS_PDO_EXTENSION PdoExtension, PURB Urb);
static NTSTATUS BusAnswerDescriptor(PBUS_PDO_EXTENSION PdoExtension, PURB Urb);
static ULONG BusInterfaceSpanEnd(PUSB_CONFIGURATION_DESCRIPTOR Config, ULONG Start);

NTSTATUS
BusPdoInternalDeviceControl(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Internal device-control requests of a child. Called with the child's
    remove lock held; the caller releases it.

--*/
{
    PBUS_PDO_EXTENSION pdoExtension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    PURB urb;
    NTSTATUS status;

    if (stack->Parameters.DeviceIoControl.IoControlCode != IOCTL_INTERNAL_USB_SUBMIT_URB) {
        return BusPassToDevice(pdoExtension, Irp);
    }

    urb = stack->Parameters.Others.Argument1;
    if (urb == NULL) {
        return BusPassToDevice(pdoExtension, Irp);
    }

    switch (urb->UrbHeader.Function) {
    case URB_FUNCTION_SELECT_CONFIGURATION:
        if (urb->UrbSelectConfiguration.ConfigurationDescriptor == NULL) {
            //
            // Unconfiguring goes to the device.
            //
            return BusPassToDevice(pdoExtension, Irp);
        }
        status = BusAnswerSelectConfiguration(pdoExtension, urb);
        break;

    case URB_FUNCTION_SELECT_INTERFACE:
        status = BusAnswerSelectInterface(pdoExtension, urb);
        break;

    case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE:
        status = BusAnswerDescriptor(pdoExtension, urb);
        break;

    default:
        return BusPassToDevice(pdoExtension, Irp);
    }

    Irp->IoStatus.Information = 0;
    return BusCompleteRequest(Irp, status);
}

static NTSTATUS
BusPassToDevice(
    PBUS_PDO_EXTENSION PdoExtension,
    PIRP Irp
    )
/*++

Routine Description:

    Passes a request unchanged to the real USB device below the bus device,
    whose pipe handles the function driver holds.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = PdoExtension->Parent->DeviceExtension;

    IoSkipCurrentIrpStackLocation(Irp);
    return IoCallDriver(fdoExtension->LowerDevice, Irp);
}

static ULONG
BusInterfaceAnswerSize(
    PBUS_PDO_EXTENSION PdoExtension,
    ULONG Index
    )
/*++

Return Value:

    The bytes interface Index takes in an answer: its record's length as the
    real configuration gave it, and at least room for its recorded pipes.

--*/
{
    ULONG size = PdoExtension->Interfaces[Index].Length;
    ULONG needed = (ULONG)GET_USBD_INTERFACE_SIZE(PdoExtension->PipeCounts[Index]);

    return size > needed ? size : needed;
}

static ULONG
BusFirstPipeOf(
    PBUS_PDO_EXTENSION PdoExtension,
    ULONG Index
    )
{
    ULONG first = 0;
    ULONG j;

    for (j = 0; j < Index; j++) {
        first += PdoExtension->PipeCounts[j];
    }
    return first;
}

static VOID
BusWriteInterface(
    PBUS_PDO_EXTENSION PdoExtension,
    ULONG Index,
    PUSBD_INTERFACE_INFORMATION Target
    )
/*++

Routine Description:

    Writes the saved record of interface Index and its pipes, from Pipes[0]
    on, into Target, which has BusInterfaceAnswerSize bytes of room.

--*/
{
    ULONG size = BusInterfaceAnswerSize(PdoExtension, Index);
    ULONG first = BusFirstPipeOf(PdoExtension, Index);
    PUSBD_PIPE_INFORMATION pipes;
    ULONG k;

    RtlZeroMemory(Target, size);
    RtlCopyMemory(Target, &PdoExtension->Interfaces[Index],
                  FIELD_OFFSET(USBD_INTERFACE_INFORMATION, Pipes));
    Target->Length = (USHORT)size;
    Target->NumberOfPipes = PdoExtension->PipeCounts[Index];

    pipes = &Target->Pipes[0];
    for (k = 0; k < PdoExtension->PipeCounts[Index]; k++) {
        pipes[k] = PdoExtension->Pipes[first + k];
    }
}

static NTSTATUS
BusAnswerSelectConfiguration(
    PBUS_PDO_EXTENSION PdoExtension,
    PURB Urb
    )
/*++

Routine Description:

    Fills the request's interface area with every interface of the function
    and its pipes, one interface after the other. Nothing is sent to the
    device. A request too short for the function's interfaces is refused and
    left untouched.

Return Value:

    STATUS_SUCCESS, or STATUS_INVALID_PARAMETER for a request too short.

--*/
{
    ULONG needed = FIELD_OFFSET(struct _URB_SELECT_CONFIGURATION, Interface);
    PUCHAR target;
    ULONG j;

    for (j = 0; j < PdoExtension->InterfaceCount; j++) {
        needed += BusInterfaceAnswerSize(PdoExtension, j);
    }
    if (Urb->UrbHeader.Length < needed) {
        BusDebugPrint(1, "BusAnswerSelectConfiguration: request of %u bytes, %u needed\n",
                      Urb->UrbHeader.Length, needed);
        Urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
        return STATUS_INVALID_PARAMETER;
    }

    target = (PUCHAR)&Urb->UrbSelectConfiguration.Interface;
    for (j = 0; j < PdoExtension->InterfaceCount; j++) {
        BusWriteInterface(PdoExtension, j, (PUSBD_INTERFACE_INFORMATION)target);
        target += BusInterfaceAnswerSize(PdoExtension, j);
    }
    Urb->UrbSelectConfiguration.ConfigurationHandle =
        (USBD_CONFIGURATION_HANDLE)(PdoExtension->ConfigurationHandle & BUS_CONFIG_HANDLE_MASK);
    Urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
    return STATUS_SUCCESS;
}

static NTSTATUS
BusAnswerSelectInterface(
    PBUS_PDO_EXTENSION PdoExtension,
    PURB Urb
    )
/*++

Routine Description:

    Answers the request for the interface it names (one of the function's)
    with that interface's saved record and pipes at alternate setting 0, the
    only setting the bus device selected. A request naming another interface,
    or too short for the answer, is refused and left untouched.

Return Value:

    STATUS_SUCCESS or STATUS_INVALID_PARAMETER.

--*/
{
    ULONG headerSize = FIELD_OFFSET(struct _URB_SELECT_INTERFACE, Interface);
    ULONG number;
    ULONG j;

    if (Urb->UrbHeader.Length < headerSize + FIELD_OFFSET(USBD_INTERFACE_INFORMATION, Pipes)) {
        Urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
        return STATUS_INVALID_PARAMETER;
    }

    number = Urb->UrbSelectInterface.Interface.InterfaceNumber;
    for (j = 0; j < PdoExtension->InterfaceCount; j++) {
        if (PdoExtension->FirstInterface + j == number) {
            break;
        }
    }
    if (j == PdoExtension->InterfaceCount ||
        Urb->UrbHeader.Length < headerSize + BusInterfaceAnswerSize(PdoExtension, j)) {
        Urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
        return STATUS_INVALID_PARAMETER;
    }

    BusWriteInterface(PdoExtension, j, &Urb->UrbSelectInterface.Interface);
    Urb->UrbSelectInterface.ConfigurationHandle =
        (USBD_CONFIGURATION_HANDLE)(PdoExtension->ConfigurationHandle & BUS_CONFIG_HANDLE_MASK);
    Urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
    return STATUS_SUCCESS;
}

static ULONG
BusInterfaceSpanEnd(
    PUSB_CONFIGURATION_DESCRIPTOR Config,
    ULONG Start
    )
/*++

Return Value:

    The offset where the interface whose descriptor is at Start ends: the
    next interface descriptor with alternate setting 0 of another interface,
    or the end of the configuration. Its class-specific, endpoint and
    alternate-setting descriptors lie in between.

--*/
{
    PUCHAR bytes = (PUCHAR)Config;
    ULONG total = Config->wTotalLength;
    UCHAR number = bytes[Start + 2];
    ULONG offset = Start + bytes[Start];
    ULONG length;

    while (offset + 2 <= total) {
        length = bytes[offset];
        if (length < 2 || offset + length > total) {
            break;
        }
        if (bytes[offset + 1] == USB_INTERFACE_DESCRIPTOR_TYPE &&
            length >= BUS_INTERFACE_DESC_SIZE &&
            bytes[offset + 2] != number &&
            bytes[offset + 3] == 0) {
            return offset;
        }
        offset += length;
    }
    return offset;
}

ULONG
BusBuildFunctionConfiguration(
    PBUS_PDO_EXTENSION PdoExtension,
    PUCHAR Buffer,
    ULONG BufferSize
    )
/*++

Routine Description:

    Builds the configuration descriptor the function shows: the real header
    with the function's interface count, then for each of its interfaces the
    span of descriptors that belongs to it. An interface that cannot be found
    is left out (and not counted).

Return Value:

    The bytes written: the new wTotalLength.

--*/
{
    PUSB_CONFIGURATION_DESCRIPTOR config = PdoExtension->ConfigDescriptor;
    PUSB_CONFIGURATION_DESCRIPTOR header = (PUSB_CONFIGURATION_DESCRIPTOR)Buffer;
    PUSB_INTERFACE_DESCRIPTOR descriptor;
    ULONG written = BUS_CONFIG_HEADER_SIZE;
    ULONG interfaces = 0;
    ULONG start;
    ULONG end;
    ULONG j;

    if (BufferSize < BUS_CONFIG_HEADER_SIZE) {
        return 0;
    }
    RtlCopyMemory(Buffer, config, BUS_CONFIG_HEADER_SIZE);

    for (j = 0; j < PdoExtension->InterfaceCount; j++) {
        descriptor = BusFindInterface(config, PdoExtension->FirstInterface + j);
        if (descriptor == NULL) {
            continue;
        }
        start = (ULONG)((PUCHAR)descriptor - (PUCHAR)config);
        end = BusInterfaceSpanEnd(config, start);
        if (end - start > BufferSize - written) {
            break;
        }
        RtlCopyMemory(Buffer + written, (PUCHAR)config + start, end - start);
        written += end - start;
        interfaces++;
    }

    header->bLength = BUS_CONFIG_HEADER_SIZE;
    header->bNumInterfaces = (UCHAR)interfaces;
    header->wTotalLength = (USHORT)written;
    return written;
}

static NTSTATUS
BusAnswerDescriptor(
    PBUS_PDO_EXTENSION PdoExtension,
    PURB Urb
    )
/*++

Routine Description:

    Device descriptors come from the saved copy, configuration descriptors
    are the function-only configuration; each is cut to the caller's buffer,
    whose length becomes the number of bytes copied. Other descriptors
    (strings among them) are refused.

--*/
{
    struct _URB_CONTROL_DESCRIPTOR_REQUEST *request = &Urb->UrbControlDescriptorRequest;
    ULONG configSize;
    ULONG length;
    PUCHAR scratch;

    if (Urb->UrbHeader.Length < sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST)) {
        Urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
        return STATUS_INVALID_PARAMETER;
    }
    if (PdoExtension->DeviceDescriptor == NULL || PdoExtension->ConfigDescriptor == NULL) {
        //
        // A child whose enumeration failed half-way (it is never reported).
        //
        return STATUS_UNSUCCESSFUL;
    }

    switch (request->DescriptorType) {
    case USB_DEVICE_DESCRIPTOR_TYPE:
        length = BUS_DEVICE_DESCRIPTOR_SIZE;
        if (length > request->TransferBufferLength) {
            length = request->TransferBufferLength;
        }
        if (length > 0) {
            if (request->TransferBuffer == NULL) {
                return STATUS_INVALID_PARAMETER;
            }
            RtlCopyMemory(request->TransferBuffer, PdoExtension->DeviceDescriptor, length);
        }
        request->TransferBufferLength = length;
        Urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
        return STATUS_SUCCESS;

    case USB_CONFIGURATION_DESCRIPTOR_TYPE:
        configSize = PdoExtension->ConfigDescriptor->wTotalLength;
        scratch = BusAllocatePool(NonPagedPool, configSize);
        if (scratch == NULL) {
            return STATUS_UNSUCCESSFUL;
        }
        length = BusBuildFunctionConfiguration(PdoExtension, scratch, configSize);
        if (length > request->TransferBufferLength) {
            length = request->TransferBufferLength;
        }
        if (length > 0) {
            if (request->TransferBuffer == NULL) {
                BusFreePool(scratch);
                return STATUS_INVALID_PARAMETER;
            }
            RtlCopyMemory(request->TransferBuffer, scratch, length);
        }
        request->TransferBufferLength = length;
        BusFreePool(scratch);
        Urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
        return STATUS_SUCCESS;

    default:
        return STATUS_UNSUCCESSFUL;
    }
}
