/*++

Module Name:

    usb.c

Abstract:

    The port's side towards USB: configuring the function at START, the pipe
    table, the bulk-in reader that fills the receive ring, the interrupt reader
    for the serial-state notification, bulk-out writes, the immediate character
    and the two CDC class requests that carry the line settings and lines.

    A reader's request and request block are reused for every transfer. A
    reader that is not in flight and will not be submitted again has its
    stopped event set; SerialStopReaders relies on that.

Environment:

    Kernel mode

--*/

#include "serial.h"

#define SERIAL_BULKIN_LOCK_TAG(Extension)   ((PVOID)&(Extension)->BulkInIrp)

typedef struct _SERIAL_LINE_CODING_REQUEST {
    struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST Urb;
    USB_CDC_LINE_CODING Coding;
} SERIAL_LINE_CODING_REQUEST, *PSERIAL_LINE_CODING_REQUEST;

typedef struct _SERIAL_IMMEDIATE_REQUEST {
    struct _URB_BULK_OR_INTERRUPT_TRANSFER Urb;
    UCHAR Character;
} SERIAL_IMMEDIATE_REQUEST, *PSERIAL_IMMEDIATE_REQUEST;

NTSTATUS
SerialCallUsbd(
    PSERIAL_DEVICE_EXTENSION Extension,
    PURB Urb
    )
/*++

Routine Description:

    Sends a request block to the lower device and waits for it. Passive level.

Return Value:

    The final status of the request (the block's own status is not looked at).

--*/
{
    IO_STATUS_BLOCK ioStatus;
    PIO_STACK_LOCATION next;
    NTSTATUS status;
    KEVENT event;
    PIRP irp;

    KeInitializeEvent(&event, NotificationEvent, FALSE);
    irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB,
                                        Extension->LowerDevice,
                                        NULL, 0, NULL, 0,
                                        TRUE,
                                        &event,
                                        &ioStatus);
    if (irp == NULL) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    next = IoGetNextIrpStackLocation(irp);
    next->Parameters.Others.Argument1 = Urb;

    status = IoCallDriver(Extension->LowerDevice, irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
        status = ioStatus.Status;
    }
    return status;
}

static PVOID
SerialAllocateZeroed(
    SIZE_T Size,
    ULONG Tag
    )
{
    PVOID block = ExAllocatePoolWithTag(NonPagedPool, Size, Tag);

    if (block != NULL) {
        RtlZeroMemory(block, Size);
    }
    return block;
}

VOID
SerialFreeDescriptors(
    PSERIAL_DEVICE_EXTENSION Extension
    )
{
    if (Extension->DeviceDescriptor != NULL) {
        ExFreePool(Extension->DeviceDescriptor);
        Extension->DeviceDescriptor = NULL;
    }
    if (Extension->ConfigDescriptor != NULL) {
        ExFreePool(Extension->ConfigDescriptor);
        Extension->ConfigDescriptor = NULL;
    }
}

NTSTATUS
SerialGetDeviceDescriptor(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Reads the device descriptor into a copy kept in the extension and takes the
    USB device handle from the answer.

--*/
{
    PUSB_DEVICE_DESCRIPTOR descriptor;
    PURB urb;
    NTSTATUS status;

    urb = SerialAllocateZeroed(sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST), SERIAL_TAG_DEVICE_DESC_URB);
    descriptor = SerialAllocateZeroed(sizeof(USB_DEVICE_DESCRIPTOR), SERIAL_TAG_DEVICE_DESC);
    if (urb == NULL || descriptor == NULL) {
        if (urb != NULL) {
            ExFreePool(urb);
        }
        if (descriptor != NULL) {
            ExFreePool(descriptor);
        }
        return STATUS_INSUFFICIENT_RESOURCES;
    }

    UsbBuildGetDescriptorRequest(urb,
                                 sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST),
                                 USB_DEVICE_DESCRIPTOR_TYPE,
                                 0,
                                 0,
                                 descriptor,
                                 NULL,
                                 sizeof(USB_DEVICE_DESCRIPTOR),
                                 NULL);
    status = SerialCallUsbd(Extension, urb);
    if (NT_SUCCESS(status)) {
        if (Extension->DeviceDescriptor != NULL) {
            ExFreePool(Extension->DeviceDescriptor);
        }
        Extension->DeviceDescriptor = descriptor;
        Extension->UsbdDeviceHandle = urb->UrbHeader.UsbdDeviceHandle;
    } else {
        ExFreePool(descriptor);
    }
    ExFreePool(urb);
    return status;
}

NTSTATUS
SerialGetConfigurationDescriptor(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Reads the whole first configuration descriptor, keeps a copy and selects
    the configuration.

--*/
{
    PUSB_CONFIGURATION_DESCRIPTOR head = NULL;
    PUSB_CONFIGURATION_DESCRIPTOR full = NULL;
    PUSB_CONFIGURATION_DESCRIPTOR copy;
    PURB urb;
    NTSTATUS status;
    ULONG total;
    ULONG received;

    urb = SerialAllocateZeroed(sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST), SERIAL_TAG_CONFIG_DESC_URB);
    head = SerialAllocateZeroed(sizeof(USB_CONFIGURATION_DESCRIPTOR) + 16, SERIAL_TAG_CONFIG_HEAD);
    if (urb == NULL || head == NULL) {
        status = STATUS_INSUFFICIENT_RESOURCES;
        goto Exit;
    }

    UsbBuildGetDescriptorRequest(urb,
                                 sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST),
                                 USB_CONFIGURATION_DESCRIPTOR_TYPE,
                                 0,
                                 0,
                                 head,
                                 NULL,
                                 sizeof(USB_CONFIGURATION_DESCRIPTOR),
                                 NULL);
    urb->UrbHeader.UsbdDeviceHandle = Extension->UsbdDeviceHandle;
    status = SerialCallUsbd(Extension, urb);
    if (!NT_SUCCESS(status)) {
        goto Exit;
    }

    total = head->wTotalLength;
    if (total < sizeof(USB_CONFIGURATION_DESCRIPTOR)) {
        status = STATUS_UNSUCCESSFUL;
        goto Exit;
    }

    full = SerialAllocateZeroed(total, SERIAL_TAG_CONFIG_FULL);
    if (full == NULL) {
        status = STATUS_INSUFFICIENT_RESOURCES;
        goto Exit;
    }
    RtlZeroMemory(urb, sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST));
    UsbBuildGetDescriptorRequest(urb,
                                 sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST),
                                 USB_CONFIGURATION_DESCRIPTOR_TYPE,
                                 0,
                                 0,
                                 full,
                                 NULL,
                                 total,
                                 NULL);
    urb->UrbHeader.UsbdDeviceHandle = Extension->UsbdDeviceHandle;
    status = SerialCallUsbd(Extension, urb);
    if (!NT_SUCCESS(status)) {
        goto Exit;
    }

    //
    // Walk only what the device sent.
    //
    received = urb->UrbControlDescriptorRequest.TransferBufferLength;
    if (received < sizeof(USB_CONFIGURATION_DESCRIPTOR)) {
        status = STATUS_UNSUCCESSFUL;
        goto Exit;
    }
    if (received < total) {
        full->wTotalLength = (USHORT)received;
        total = received;
    } else {
        full->wTotalLength = (USHORT)total;
    }

    copy = ExAllocatePoolWithTag(NonPagedPool, total, SERIAL_TAG_CONFIG_COPY);
    if (copy != NULL) {
        RtlCopyMemory(copy, full, total);
        if (Extension->ConfigDescriptor != NULL) {
            ExFreePool(Extension->ConfigDescriptor);
        }
        Extension->ConfigDescriptor = copy;
    }

    status = SerialSelectConfiguration(Extension, full);

Exit:
    if (full != NULL) {
        ExFreePool(full);
    }
    if (head != NULL) {
        ExFreePool(head);
    }
    if (urb != NULL) {
        ExFreePool(urb);
    }
    return status;
}

VOID
SerialSetPipeTransferSizes(
    PSERIAL_DEVICE_EXTENSION Extension,
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
    PUSBD_INTERFACE_LIST_ENTRY InterfaceList
    )
/*++

Routine Description:

    Walks the configuration descriptor and sets the maximum transfer size of
    each interrupt (64) and bulk (0x10000) pipe of the interfaces in the list.
    Notes whether the configuration has an interrupt pipe. The walk stops at
    the end of the descriptor or at a descriptor that does not fit in it.

--*/
{
    PUCHAR position = (PUCHAR)ConfigurationDescriptor;
    PUCHAR end = position + ConfigurationDescriptor->wTotalLength;
    PUSBD_INTERFACE_INFORMATION interfaceInfo = NULL;
    PUSB_ENDPOINT_DESCRIPTOR endpoint;
    LONG entry = -1;
    ULONG pipe = 0;
    UCHAR length;

    while (position + 2 <= end) {
        length = position[0];
        if (length == 0 || position + length > end) {
            break;
        }

        if (position[1] == USB_INTERFACE_DESCRIPTOR_TYPE) {
            entry++;
            pipe = 0;
            interfaceInfo = InterfaceList[entry].InterfaceDescriptor != NULL ?
                            InterfaceList[entry].Interface : NULL;
            if (interfaceInfo == NULL) {
                break;
            }
        } else if (position[1] == USB_ENDPOINT_DESCRIPTOR_TYPE &&
                   interfaceInfo != NULL &&
                   length >= sizeof(USB_ENDPOINT_DESCRIPTOR)) {
            endpoint = (PUSB_ENDPOINT_DESCRIPTOR)position;
            if (pipe < interfaceInfo->NumberOfPipes) {
                switch (endpoint->bmAttributes & USB_ENDPOINT_TYPE_MASK) {
                case USB_ENDPOINT_TYPE_INTERRUPT:
                    interfaceInfo->Pipes[pipe].MaximumTransferSize = SERIAL_INT_MAX_TRANSFER;
                    Extension->HasInterruptPipe = TRUE;
                    break;
                case USB_ENDPOINT_TYPE_BULK:
                    interfaceInfo->Pipes[pipe].MaximumTransferSize = SERIAL_BULK_MAX_TRANSFER;
                    break;
                default:
                    break;
                }
            }
            pipe++;
        }
        position += length;
    }
}

NTSTATUS
SerialSelectConfiguration(
    PSERIAL_DEVICE_EXTENSION Extension,
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor
    )
/*++

Routine Description:

    Selects the configuration with all of its interfaces and fills the pipe
    table from the answer.

--*/
{
    PUSBD_INTERFACE_LIST_ENTRY list;
    PUSB_INTERFACE_DESCRIPTOR interfaceDescriptor;
    PUSBD_INTERFACE_INFORMATION interfaceInfo;
    PVOID start;
    PURB urb;
    ULONG count = ConfigurationDescriptor->bNumInterfaces;
    ULONG i;
    ULONG j;

    if (count == 0) {
        return STATUS_UNSUCCESSFUL;
    }
    list = SerialAllocateZeroed((count + 1) * sizeof(USBD_INTERFACE_LIST_ENTRY), SERIAL_TAG_INTERFACE_LIST);
    if (list == NULL) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }

    start = ConfigurationDescriptor;
    for (i = 0; i < count; i++) {
        interfaceDescriptor = USBD_ParseConfigurationDescriptorEx(ConfigurationDescriptor, start,
                                                                  -1, -1, -1, -1, -1);
        if (interfaceDescriptor == NULL) {
            ExFreePool(list);
            return STATUS_UNSUCCESSFUL;
        }
        if (i == 0) {
            Extension->InterfaceNumber = interfaceDescriptor->bInterfaceNumber;
        }
        list[i].InterfaceDescriptor = interfaceDescriptor;
        start = (PUCHAR)interfaceDescriptor + sizeof(USB_INTERFACE_DESCRIPTOR);
    }

    urb = USBD_CreateConfigurationRequestEx(ConfigurationDescriptor, list);
    if (urb == NULL) {
        ExFreePool(list);
        return STATUS_UNSUCCESSFUL;
    }

    Extension->HasInterruptPipe = FALSE;
    SerialSetPipeTransferSizes(Extension, ConfigurationDescriptor, list);

    urb->UrbHeader.UsbdDeviceHandle = Extension->UsbdDeviceHandle;
    SerialCallUsbd(Extension, urb);

    RtlZeroMemory(Extension->Pipes, sizeof(Extension->Pipes));
    for (i = 0; i < count && i < SERIAL_MAX_INTERFACES; i++) {
        interfaceInfo = list[i].Interface;
        if (interfaceInfo == NULL) {
            continue;
        }
        for (j = 0; j < interfaceInfo->NumberOfPipes && j < SERIAL_MAX_PIPES; j++) {
            Extension->Pipes[i][j].PipeIndex = (UCHAR)j;
            Extension->Pipes[i][j].Info = interfaceInfo->Pipes[j];
        }
    }

    ExFreePool(urb);
    ExFreePool(list);
    return STATUS_SUCCESS;
}

NTSTATUS
SerialConfigureDevice(
    PSERIAL_DEVICE_EXTENSION Extension
    )
{
    NTSTATUS status;

    status = SerialGetDeviceDescriptor(Extension);
    if (NT_SUCCESS(status)) {
        status = SerialGetConfigurationDescriptor(Extension);
    }
    return status;
}

PSERIAL_PIPE_SLOT
SerialFindPipe(
    PSERIAL_DEVICE_EXTENSION Extension,
    ULONG Type,
    ULONG Direction
    )
/*++

Routine Description:

    The first interrupt pipe (either direction), or the first bulk pipe of the
    given direction (SERIAL_PIPE_IN or SERIAL_PIPE_OUT); interfaces first, then
    pipes.

--*/
{
    PSERIAL_PIPE_SLOT slot;
    ULONG i;
    ULONG j;

    for (i = 0; i < SERIAL_MAX_INTERFACES; i++) {
        for (j = 0; j < SERIAL_MAX_PIPES; j++) {
            slot = &Extension->Pipes[i][j];
            if (slot->Info.PipeHandle == NULL) {
                continue;
            }
            if (Type == SERIAL_PIPE_TYPE_INTERRUPT && slot->Info.PipeType == UsbdPipeTypeInterrupt) {
                return slot;
            }
            if (Type == SERIAL_PIPE_TYPE_BULK && slot->Info.PipeType == UsbdPipeTypeBulk &&
                ((slot->Info.EndpointAddress & USB_ENDPOINT_DIRECTION_MASK) ? SERIAL_PIPE_IN : SERIAL_PIPE_OUT) == Direction) {
                return slot;
            }
        }
    }
    return NULL;
}

VOID
SerialResetPipe(
    PSERIAL_DEVICE_EXTENSION Extension,
    PSERIAL_PIPE_SLOT Pipe
    )
/*++

Routine Description:

    Resets a pipe and clears a stall, synchronously. Passive level. A failure
    is not reported.

--*/
{
    struct _URB_PIPE_REQUEST *urb;

    if (Pipe == NULL) {
        return;
    }
    urb = SerialAllocateZeroed(sizeof(struct _URB_PIPE_REQUEST), SERIAL_TAG_PIPE_RESET);
    if (urb == NULL) {
        return;
    }
    urb->Hdr.Length = sizeof(struct _URB_PIPE_REQUEST);
    urb->Hdr.Function = URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL;
    urb->Hdr.UsbdDeviceHandle = Extension->UsbdDeviceHandle;
    urb->PipeHandle = Pipe->Info.PipeHandle;
    SerialCallUsbd(Extension, (PURB)urb);
    ExFreePool(urb);
}

BOOLEAN
SerialIsTransferStopped(
    DEVICE_POWER_STATE PowerState,
    USBD_STATUS UrbStatus,
    NTSTATUS Status
    )
/*++

Routine Description:

    TRUE when a transfer's outcome means that its reader should end: the device
    or the pipe is gone, powered off, or the transfer was cancelled.

--*/
{
    return UrbStatus == SERIAL_USBD_STATUS_STOPPED ||
           Status == STATUS_DEVICE_REMOVED ||
           Status == STATUS_DEVICE_NOT_CONNECTED ||
           (PowerState == PowerDeviceD3 && Status == STATUS_DEVICE_POWERED_OFF) ||
           UrbStatus == USBD_STATUS_INVALID_PARAMETER ||
           UrbStatus == USBD_STATUS_CANCELED ||
           Status == STATUS_CANCELLED ||
           UrbStatus == USBD_STATUS_ENDPOINT_HALTED ||
           (UrbStatus == USBD_STATUS_DEVICE_GONE && Status == STATUS_NO_SUCH_DEVICE);
}

static BOOLEAN
SerialReaderShouldEnd(
    PSERIAL_DEVICE_EXTENSION Extension,
    PIRP Irp,
    PURB Urb,
    PULONG Errors
    )
/*++

Routine Description:

    Decides after a reader's transfer whether the reader ends: on a stop status,
    and after more than SERIAL_MAX_TRANSFER_RETRIES failed transfers in a row.

--*/
{
    NTSTATUS status = Irp->IoStatus.Status;
    USBD_STATUS urbStatus = Urb->UrbHeader.Status;

    if (NT_SUCCESS(status) && USBD_SUCCESS(urbStatus)) {
        *Errors = 0;
        if (Urb->UrbBulkOrInterruptTransfer.TransferBufferLength != 0) {
            return FALSE;
        }
    }
    if (!NT_SUCCESS(status) || Urb->UrbBulkOrInterruptTransfer.TransferBufferLength == 0) {
        if (SerialIsTransferStopped(Extension->DevicePowerState, urbStatus, status)) {
            return TRUE;
        }
    }
    if (!NT_SUCCESS(status) || !USBD_SUCCESS(urbStatus)) {
        if (++*Errors > SERIAL_MAX_TRANSFER_RETRIES) {
            return TRUE;
        }
    }
    return FALSE;
}

static VOID
SerialSetupTransfer(
    PIRP Irp,
    PURB Urb,
    PIO_COMPLETION_ROUTINE CompletionRoutine,
    PVOID Context
    )
{
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(Irp);

    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = Urb;
    IoSetCompletionRoutine(Irp, CompletionRoutine, Context, TRUE, TRUE, TRUE);
}

NTSTATUS
SerialStartBulkIn(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Submits the next bulk-in transfer, or pauses the reader while the ring is
    nearly full (a work item restarts it). Consumes the remove-lock reference
    its caller took for the reader; a submitted transfer keeps it until its
    completion.

--*/
{
    PSERIAL_PIPE_SLOT pipe;
    PIO_WORKITEM workItem;
    PURB urb = Extension->BulkInUrb;
    PIRP irp = Extension->BulkInIrp;

    if (irp != NULL) {
        IoReuseIrp(irp, STATUS_SUCCESS);
    }

    if (!Extension->Opened || irp == NULL ||
        KeReadStateEvent(&Extension->BulkInStopEvent)) {
        KeSetEvent(&Extension->BulkInStoppedEvent, IO_NO_INCREMENT, FALSE);
        IoReleaseRemoveLock(&Extension->RemoveLock, SERIAL_BULKIN_LOCK_TAG(Extension));
        return STATUS_UNSUCCESSFUL;
    }

    if (SerialRingCount(Extension->Ring) > SERIAL_RING_PAUSE_LEVEL) {
        if (Extension->BulkInRestartWorkItem == NULL) {
            workItem = IoAllocateWorkItem(Extension->Self);
            if (workItem == NULL) {
                KeSetEvent(&Extension->BulkInStoppedEvent, IO_NO_INCREMENT, FALSE);
                IoReleaseRemoveLock(&Extension->RemoveLock, SERIAL_BULKIN_LOCK_TAG(Extension));
                return STATUS_UNSUCCESSFUL;
            }
            Extension->BulkInRestartWorkItem = workItem;
            IoQueueWorkItem(workItem, SerialBulkInRestartWorkItem, DelayedWorkQueue, Extension);
        }
        IoReleaseRemoveLock(&Extension->RemoveLock, SERIAL_BULKIN_LOCK_TAG(Extension));
        return STATUS_SUCCESS;
    }

    pipe = SerialFindPipe(Extension, SERIAL_PIPE_TYPE_BULK, SERIAL_PIPE_IN);
    if (pipe == NULL) {
        KeSetEvent(&Extension->BulkInStoppedEvent, IO_NO_INCREMENT, FALSE);
        IoReleaseRemoveLock(&Extension->RemoveLock, SERIAL_BULKIN_LOCK_TAG(Extension));
        return STATUS_UNSUCCESSFUL;
    }

    RtlZeroMemory(urb, sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER));
    UsbBuildInterruptOrBulkTransferRequest(urb,
                                           sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER),
                                           pipe->Info.PipeHandle,
                                           Extension->BulkInBuffer,
                                           NULL,
                                           SERIAL_BULKIN_BUFFER_SIZE,
                                           USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK,
                                           NULL);
    urb->UrbHeader.UsbdDeviceHandle = Extension->UsbdDeviceHandle;
    SerialSetupTransfer(irp, urb, SerialBulkInCompletion, Extension);
    return IoCallDriver(Extension->LowerDevice, irp);
}

#if SERIAL_MODEM_PORT
ULONG
SerialFilterConnect(
    PUCHAR Bytes,
    ULONG Count
    )
/*++

Routine Description:

    Removes "CONNECT" result lines from received bytes: a line that begins with
    "CONNECT" (at the start of the chunk or after CR or LF) is dropped up to and
    including its line end, or up to the end of the chunk. Every other byte is
    kept in order.

Return Value:

    The number of bytes kept at the start of Bytes.

--*/
{
    static const UCHAR connect[] = { 'C', 'O', 'N', 'N', 'E', 'C', 'T' };
    ULONG in = 0;
    ULONG out = 0;

    while (in < Count) {
        BOOLEAN lineStart = (in == 0 || Bytes[in - 1] == '\r' || Bytes[in - 1] == '\n');

        if (lineStart && Count - in >= sizeof(connect) &&
            RtlCompareMemory(&Bytes[in], connect, sizeof(connect)) == sizeof(connect)) {
            in += sizeof(connect);
            while (in < Count && Bytes[in] != '\r' && Bytes[in] != '\n') {
                in++;
            }
            while (in < Count && (Bytes[in] == '\r' || Bytes[in] == '\n')) {
                in++;
            }
            continue;
        }
        Bytes[out++] = Bytes[in++];
    }
    return out;
}
#endif

NTSTATUS
SerialBulkInCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
/*++

Routine Description:

    Stores what a bulk-in transfer brought, serves the wait and the current
    read, and submits the next transfer unless the reader ends. The request is
    reused, so this always returns STATUS_MORE_PROCESSING_REQUIRED.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = Context;
    PURB urb = extension->BulkInUrb;
    ULONG count = urb->UrbBulkOrInterruptTransfer.TransferBufferLength;
    BOOLEAN stop;
    KIRQL irql;

    UNREFERENCED_PARAMETER(DeviceObject);

    if (NT_SUCCESS(Irp->IoStatus.Status) && count != 0) {
        if (count > SERIAL_BULKIN_BUFFER_SIZE) {
            count = SERIAL_BULKIN_BUFFER_SIZE;
        }

        KeAcquireSpinLock(&extension->SpinLock, &irql);
        extension->PerfStats.ReceivedCount += count;
        if ((extension->WaitMask & SERIAL_EV_RXFLAG) &&
            SerialScanSpecialChars(extension, extension->BulkInBuffer, count)) {
            extension->EventCharSeen = 1;
        }
        KeReleaseSpinLock(&extension->SpinLock, irql);

#if SERIAL_MODEM_PORT
        if (extension->ConnectFilter) {
            count = SerialFilterConnect(extension->BulkInBuffer, count);
        }
#endif
        SerialRingPut(extension->Ring, extension->BulkInBuffer, count);
        if (SerialRingCount(extension->Ring) > 0) {
            SerialCheckWaitEvents(extension);
            SerialCompletePendingRead(extension);
        }
    }

    stop = SerialReaderShouldEnd(extension, Irp, urb, &extension->BulkInErrors);
    if (!stop && KeReadStateEvent(&extension->BulkInStopEvent)) {
        stop = TRUE;
    }
    if (!stop) {
        if (NT_SUCCESS(IoAcquireRemoveLock(&extension->RemoveLock, SERIAL_BULKIN_LOCK_TAG(extension)))) {
            SerialStartBulkIn(extension);
        } else {
            stop = TRUE;
        }
    }
    if (stop) {
        KeSetEvent(&extension->BulkInStoppedEvent, IO_NO_INCREMENT, FALSE);
    }

    //
    // The reference of the transfer that just finished.
    //
    IoReleaseRemoveLock(&extension->RemoveLock, SERIAL_BULKIN_LOCK_TAG(extension));
    return STATUS_MORE_PROCESSING_REQUIRED;
}

VOID
SerialBulkInRestartWorkItem(
    PDEVICE_OBJECT DeviceObject,
    PVOID Context
    )
/*++

Routine Description:

    Restarts a paused bulk-in reader once reads have taken the ring back to the
    pause level, or ends it when it is asked to stop meanwhile. Passive level.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = Context;
    PIO_WORKITEM workItem;

    UNREFERENCED_PARAMETER(DeviceObject);

    workItem = InterlockedExchangePointer((PVOID *)&extension->BulkInRestartWorkItem, NULL);

    for (;;) {
        if (KeReadStateEvent(&extension->BulkInStopEvent)) {
            KeSetEvent(&extension->BulkInStoppedEvent, IO_NO_INCREMENT, FALSE);
            IoFreeWorkItem(workItem);
            return;
        }
        if (SerialRingCount(extension->Ring) <= SERIAL_RING_PAUSE_LEVEL) {
            break;
        }
        SerialSleepMs(100);
    }

    SerialResetPipe(extension, SerialFindPipe(extension, SERIAL_PIPE_TYPE_BULK, SERIAL_PIPE_IN));
    if (NT_SUCCESS(IoAcquireRemoveLock(&extension->RemoveLock, SERIAL_BULKIN_LOCK_TAG(extension)))) {
        SerialStartBulkIn(extension);
    } else {
        KeSetEvent(&extension->BulkInStoppedEvent, IO_NO_INCREMENT, FALSE);
    }
    IoFreeWorkItem(workItem);
}

NTSTATUS
SerialStartInterruptIn(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Submits the next interrupt-in transfer. Interrupt transfers hold no
    remove-lock reference.

--*/
{
    PSERIAL_PIPE_SLOT pipe;
    PURB urb = Extension->InterruptUrb;
    PIRP irp = Extension->InterruptIrp;

    if (irp != NULL) {
        IoReuseIrp(irp, STATUS_SUCCESS);
    }
    pipe = SerialFindPipe(Extension, SERIAL_PIPE_TYPE_INTERRUPT, SERIAL_PIPE_IN);
    if (!Extension->Opened || irp == NULL || pipe == NULL ||
        KeReadStateEvent(&Extension->InterruptStopEvent)) {
        KeSetEvent(&Extension->InterruptStoppedEvent, IO_NO_INCREMENT, FALSE);
        return STATUS_UNSUCCESSFUL;
    }

    RtlZeroMemory(urb, sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER));
    UsbBuildInterruptOrBulkTransferRequest(urb,
                                           sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER),
                                           pipe->Info.PipeHandle,
                                           Extension->InterruptBuffer,
                                           NULL,
                                           SERIAL_INT_BUFFER_SIZE,
                                           USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK,
                                           NULL);
    urb->UrbHeader.UsbdDeviceHandle = Extension->UsbdDeviceHandle;
    SerialSetupTransfer(irp, urb, SerialInterruptCompletion, Extension);
    return IoCallDriver(Extension->LowerDevice, irp);
}

NTSTATUS
SerialInterruptCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
/*++

Routine Description:

    Takes DCD and DSR from a serial-state notification and submits the next
    interrupt transfer unless the reader ends.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = Context;
    PURB urb = extension->InterruptUrb;
    ULONG count = urb->UrbBulkOrInterruptTransfer.TransferBufferLength;
    UCHAR record[20];
    ULONG lines;
    BOOLEAN stop;

    UNREFERENCED_PARAMETER(DeviceObject);

    if (NT_SUCCESS(Irp->IoStatus.Status) && count != 0) {
        RtlZeroMemory(record, sizeof(record));
        RtlCopyMemory(record, extension->InterruptBuffer,
                      count < SERIAL_INT_BUFFER_SIZE ? count : SERIAL_INT_BUFFER_SIZE);
        if (record[0] == USB_CDC_NOTIFICATION_REQUEST_TYPE &&
            record[1] == USB_CDC_NOTIFY_SERIAL_STATE &&
            record[6] == USB_CDC_SERIAL_STATE_LENGTH) {
            lines = 0;
            if (record[USB_CDC_NOTIFICATION_HEADER_LENGTH] & USB_CDC_SERIAL_STATE_DCD) {
                lines |= SERIAL_MSR_DCD;
            }
            if (record[USB_CDC_NOTIFICATION_HEADER_LENGTH] & USB_CDC_SERIAL_STATE_DSR) {
                lines |= SERIAL_MSR_DSR;
            }
            SerialSetModemStatus(extension, lines);
        }
    }

    stop = SerialReaderShouldEnd(extension, Irp, urb, &extension->InterruptErrors);
    if (!stop && KeReadStateEvent(&extension->InterruptStopEvent)) {
        stop = TRUE;
    }
    if (stop) {
        KeSetEvent(&extension->InterruptStoppedEvent, IO_NO_INCREMENT, FALSE);
    } else {
        SerialStartInterruptIn(extension);
    }
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS
SerialStartReaders(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Starts the interrupt reader (when the configuration has an interrupt pipe)
    and the bulk-in reader, each unless it already runs. Called at open.

Return Value:

    STATUS_INSUFFICIENT_RESOURCES when a reader's request could not be made:
    the port would receive nothing. The caller stops the reader that did start.

--*/
{
    NTSTATUS status = STATUS_SUCCESS;
    PIRP irp;

    KeWaitForSingleObject(&Extension->ReaderMutex, Executive, KernelMode, FALSE, NULL);
    if (Extension->HasInterruptPipe && Extension->InterruptIrp == NULL) {
        irp = IoAllocateIrp((CCHAR)(Extension->LowerDevice->StackSize + 1), FALSE);
        if (irp != NULL) {
            Extension->InterruptIrp = irp;
            KeClearEvent(&Extension->InterruptStopEvent);
            KeClearEvent(&Extension->InterruptStoppedEvent);
            Extension->InterruptErrors = 0;
            SerialResetPipe(Extension, SerialFindPipe(Extension, SERIAL_PIPE_TYPE_INTERRUPT, SERIAL_PIPE_IN));
            SerialStartInterruptIn(Extension);
        } else {
            status = STATUS_INSUFFICIENT_RESOURCES;
        }
    }

    if (Extension->BulkInIrp == NULL) {
        irp = IoAllocateIrp((CCHAR)(Extension->LowerDevice->StackSize + 1), FALSE);
        if (irp != NULL) {
            Extension->BulkInIrp = irp;
            KeClearEvent(&Extension->BulkInStopEvent);
            KeClearEvent(&Extension->BulkInStoppedEvent);
            Extension->BulkInErrors = 0;
            SerialResetPipe(Extension, SerialFindPipe(Extension, SERIAL_PIPE_TYPE_BULK, SERIAL_PIPE_IN));
            if (NT_SUCCESS(IoAcquireRemoveLock(&Extension->RemoveLock, SERIAL_BULKIN_LOCK_TAG(Extension)))) {
                SerialStartBulkIn(Extension);
            } else {
                KeSetEvent(&Extension->BulkInStoppedEvent, IO_NO_INCREMENT, FALSE);
            }
        } else {
            status = STATUS_INSUFFICIENT_RESOURCES;
        }
    }
    KeReleaseMutex(&Extension->ReaderMutex, FALSE);
    return status;
}

static VOID
SerialStopReader(
    PIRP *IrpSlot,
    PKEVENT StopEvent,
    PKEVENT StoppedEvent
    )
{
    PIRP irp;

    if (*IrpSlot == NULL) {
        return;
    }
    KeSetEvent(StopEvent, IO_NO_INCREMENT, FALSE);
    if (!KeReadStateEvent(StoppedEvent)) {
        IoCancelIrp(*IrpSlot);
        KeWaitForSingleObject(StoppedEvent, Executive, KernelMode, FALSE, NULL);
    }
    irp = InterlockedExchangePointer((PVOID *)IrpSlot, NULL);
    IoFreeIrp(irp);
    KeClearEvent(StopEvent);
    KeClearEvent(StoppedEvent);
}

VOID
SerialStopReaders(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Ends both readers and frees their requests; nothing to do once the device is
    removed. A paused reader ends by itself when it sees the stop request, so
    the wait always ends. Passive level.

--*/
{
    if (Extension->Removed) {
        return;
    }
    KeWaitForSingleObject(&Extension->ReaderMutex, Executive, KernelMode, FALSE, NULL);
    SerialStopReader(&Extension->BulkInIrp, &Extension->BulkInStopEvent, &Extension->BulkInStoppedEvent);
    SerialStopReader(&Extension->InterruptIrp, &Extension->InterruptStopEvent,
                     &Extension->InterruptStoppedEvent);
    KeReleaseMutex(&Extension->ReaderMutex, FALSE);
}

static NTSTATUS
SerialSignalCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
{
    UNREFERENCED_PARAMETER(DeviceObject);
    UNREFERENCED_PARAMETER(Irp);

    KeSetEvent((PKEVENT)Context, IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS
SerialImmediateChar(
    PSERIAL_DEVICE_EXTENSION Extension,
    UCHAR Character,
    PULONG Transferred
    )
/*++

Routine Description:

    Sends one byte ahead of nothing else: a one-byte bulk-out transfer on a
    request of its own, waited for. Passive level.

--*/
{
    PSERIAL_IMMEDIATE_REQUEST request;
    PSERIAL_PIPE_SLOT pipe;
    NTSTATUS status;
    KEVENT event;
    PIRP irp;

    *Transferred = 0;
    pipe = SerialFindPipe(Extension, SERIAL_PIPE_TYPE_BULK, SERIAL_PIPE_OUT);
    if (pipe == NULL) {
        return STATUS_UNSUCCESSFUL;
    }
    request = SerialAllocateZeroed(sizeof(SERIAL_IMMEDIATE_REQUEST), SERIAL_TAG_WRITE_URB);
    if (request == NULL) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    irp = IoAllocateIrp((CCHAR)(Extension->LowerDevice->StackSize + 1), FALSE);
    if (irp == NULL) {
        ExFreePool(request);
        return STATUS_INSUFFICIENT_RESOURCES;
    }

    request->Character = Character;
    UsbBuildInterruptOrBulkTransferRequest((PURB)&request->Urb,
                                           sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER),
                                           pipe->Info.PipeHandle,
                                           &request->Character,
                                           NULL,
                                           1,
                                           USBD_TRANSFER_DIRECTION_OUT,
                                           NULL);
    request->Urb.Hdr.UsbdDeviceHandle = Extension->UsbdDeviceHandle;

    KeInitializeEvent(&event, NotificationEvent, FALSE);
    SerialSetupTransfer(irp, (PURB)&request->Urb, SerialSignalCompletion, &event);
    IoCallDriver(Extension->LowerDevice, irp);
    KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);

    status = irp->IoStatus.Status;
    if (NT_SUCCESS(status) && USBD_SUCCESS(request->Urb.Hdr.Status)) {
        *Transferred = request->Urb.TransferBufferLength;
    }
    IoFreeIrp(irp);
    ExFreePool(request);
    return status;
}

NTSTATUS
SerialSendLineCoding(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Sends the stored baud rate, stop bits, parity and word length to the device
    with SET_LINE_CODING (modem port only; the other ports only store them).
    Passive level.

--*/
{
#if SERIAL_MODEM_PORT
    PSERIAL_LINE_CODING_REQUEST request;
    NTSTATUS status;

    request = SerialAllocateZeroed(sizeof(SERIAL_LINE_CODING_REQUEST), SERIAL_TAG_LINE_CODING_URB);
    if (request == NULL) {
        return STATUS_UNSUCCESSFUL;
    }
    request->Coding.DteRate = Extension->BaudRate;
    request->Coding.CharFormat = Extension->StopBits;
    request->Coding.ParityType = Extension->Parity;
    request->Coding.DataBits = Extension->WordLength;

    UsbBuildVendorRequest((PURB)&request->Urb,
                          URB_FUNCTION_CLASS_INTERFACE,
                          sizeof(struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST),
                          USBD_TRANSFER_DIRECTION_OUT,
                          0,
                          USB_CDC_SET_LINE_CODING,
                          0,
                          Extension->InterfaceNumber,
                          &request->Coding,
                          NULL,
                          sizeof(USB_CDC_LINE_CODING),
                          NULL);
    request->Urb.Hdr.UsbdDeviceHandle = Extension->UsbdDeviceHandle;
    status = SerialCallUsbd(Extension, (PURB)&request->Urb);
    ExFreePool(request);
    return status;
#else
    UNREFERENCED_PARAMETER(Extension);
    return STATUS_SUCCESS;
#endif
}

#if SERIAL_MODEM_PORT
static NTSTATUS
SerialClassRequestCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
{
    PSERIAL_DEVICE_EXTENSION extension = Context;

    UNREFERENCED_PARAMETER(DeviceObject);
    UNREFERENCED_PARAMETER(Irp);

    if (extension->ClassRequestUrb != NULL) {
        extension->UsbdDeviceHandle = extension->ClassRequestUrb->UrbHeader.UsbdDeviceHandle;
    }
    KeSetEvent(&extension->ClassRequestDoneEvent, IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}
#endif

NTSTATUS
SerialSendControlLineState(
    PIRP Carrier,
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Sends DTR and RTS from the modem control with SET_CONTROL_LINE_STATE (modem
    port only). The request being handled carries it down to the device and
    comes back to the caller, who completes or frees it. Passive level.

Return Value:

    STATUS_SUCCESS, or STATUS_UNSUCCESSFUL when no request block could be made.

--*/
{
#if SERIAL_MODEM_PORT
    struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST *urb;
    NTSTATUS status;

    KeWaitForSingleObject(&Extension->ClassRequestMutex, Executive, KernelMode, FALSE, NULL);

    urb = SerialAllocateZeroed(sizeof(struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST), SERIAL_TAG_LINE_STATE_URB);
    if (urb == NULL) {
        KeReleaseMutex(&Extension->ClassRequestMutex, FALSE);
        return STATUS_UNSUCCESSFUL;
    }
    UsbBuildVendorRequest((PURB)urb,
                          URB_FUNCTION_CLASS_INTERFACE,
                          sizeof(struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST),
                          USBD_TRANSFER_DIRECTION_OUT,
                          0,
                          USB_CDC_SET_CONTROL_LINE_STATE,
                          (USHORT)(Extension->ModemControl & (USB_CDC_CONTROL_LINE_DTR | USB_CDC_CONTROL_LINE_RTS)),
                          Extension->InterfaceNumber,
                          NULL,
                          NULL,
                          0,
                          NULL);
    urb->Hdr.UsbdDeviceHandle = Extension->UsbdDeviceHandle;

    Extension->ClassRequestUrb = (PURB)urb;
    KeClearEvent(&Extension->ClassRequestDoneEvent);
    SerialSetupTransfer(Carrier, (PURB)urb, SerialClassRequestCompletion, Extension);
    status = IoCallDriver(Extension->LowerDevice, Carrier);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&Extension->ClassRequestDoneEvent, Executive, KernelMode, FALSE, NULL);
    }
    Extension->ClassRequestUrb = NULL;
    ExFreePool(urb);

    KeReleaseMutex(&Extension->ClassRequestMutex, FALSE);
    return STATUS_SUCCESS;
#else
    UNREFERENCED_PARAMETER(Carrier);
    UNREFERENCED_PARAMETER(Extension);
    return STATUS_SUCCESS;
#endif
}
