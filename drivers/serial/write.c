/*++

Module Name:

    write.c

Abstract:

    Writes: each is sent to the device at once as one bulk-out transfer. The
    write queue orders the writes in flight for their time-out: when the write
    timer expires, the oldest write is cancelled.

    A write in flight is owned by the lower driver. Its write context counts one
    reference for the transfer and one for each path that cancels it (time-out,
    purge); the completion routine holds the write back while a canceller still
    has it, and the last one to let go completes it.

Environment:

    Kernel mode

--*/

#include "serial.h"

static LARGE_INTEGER
SerialWriteDueTime(
    const SERIAL_TIMEOUTS *Timeouts,
    ULONG Length
    )
{
    LARGE_INTEGER due;

    if (Timeouts->WriteTotalTimeoutMultiplier == 0 && Timeouts->WriteTotalTimeoutConstant == 0) {
        due.QuadPart = 0;
        return due;
    }
    return SerialRelativeMs((ULONGLONG)Length * Timeouts->WriteTotalTimeoutMultiplier +
                            Timeouts->WriteTotalTimeoutConstant);
}

NTSTATUS
SerialDispatchWrite(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    PSERIAL_WRITE_CONTEXT context;
    PSERIAL_QUEUE_NODE node;
    PSERIAL_PIPE_SLOT pipe;
    LARGE_INTEGER due;
    PUCHAR data;
    ULONG length;
    BOOLEAN wasEmpty;
    KIRQL irql;

    if (extension->Removed) {
        return SerialCompleteRequest(Irp, STATUS_NOT_SUPPORTED, 0);
    }
    if (!extension->Opened) {
        return SerialCompleteRequest(Irp, STATUS_ACCESS_DENIED, 0);
    }

    data = Irp->AssociatedIrp.SystemBuffer;
    length = stack->Parameters.Write.Length;
    if (data == NULL || length == 0) {
        return SerialCompleteRequest(Irp, STATUS_UNSUCCESSFUL, 0);
    }

#if SERIAL_MODEM_PORT
    //
    // "ATS7=1" followed by one more byte turns the CONNECT filter on; any other
    // write beginning "ATS7=" turns it off.
    //
    if (length >= 5 && RtlCompareMemory(data, "ATS7=", 5) == 5) {
        extension->ConnectFilter = (length == 7 && data[5] == '1') ? 1 : 0;
    }
#endif

    due = SerialWriteDueTime(&extension->Timeouts, length);

    pipe = SerialFindPipe(extension, SERIAL_PIPE_TYPE_BULK, SERIAL_PIPE_OUT);
    context = ExAllocatePoolWithTag(NonPagedPool, sizeof(SERIAL_WRITE_CONTEXT), SERIAL_TAG_WRITE_URB);
    if (pipe == NULL || context == NULL) {
        if (context != NULL) {
            ExFreePool(context);
        }
        return SerialCompleteRequest(Irp, STATUS_UNSUCCESSFUL, 0);
    }
    RtlZeroMemory(context, sizeof(SERIAL_WRITE_CONTEXT));
    context->Extension = extension;
    context->Irp = Irp;
    context->References = 1;
    UsbBuildInterruptOrBulkTransferRequest((PURB)&context->Urb,
                                           sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER),
                                           pipe->Info.PipeHandle,
                                           data,
                                           NULL,
                                           length,
                                           USBD_TRANSFER_DIRECTION_OUT,
                                           NULL);
    context->Urb.Hdr.UsbdDeviceHandle = extension->UsbdDeviceHandle;

    node = SerialQueueAllocateNode(Irp, context);
    if (node == NULL) {
        ExFreePool(context);
        return SerialCompleteRequest(Irp, STATUS_INSUFFICIENT_RESOURCES, 0);
    }

    KeAcquireSpinLock(&extension->SpinLock, &irql);
    if (extension->CleanedUp) {
        //
        // The handle is being closed: the clean-up has purged the writes.
        //
        KeReleaseSpinLock(&extension->SpinLock, irql);
        ExFreePool(node);
        ExFreePool(context);
        return SerialCompleteRequest(Irp, STATUS_CANCELLED, 0);
    }
    wasEmpty = SerialQueueIsEmpty(&extension->WriteQueue);
    SerialQueueInsertNode(&extension->WriteQueue, node);
    extension->WriteTimeout = due;
    if (wasEmpty && due.QuadPart != 0) {
        SerialSetTimer(extension, extension->WriteTimer, extension->WriteTimerDpc, due);
    }
    KeReleaseSpinLock(&extension->SpinLock, irql);

    SerialStartWrite(extension, Irp, context);
    return STATUS_PENDING;
}

VOID
SerialStartWrite(
    PSERIAL_DEVICE_EXTENSION Extension,
    PIRP Irp,
    PSERIAL_WRITE_CONTEXT Context
    )
/*++

Routine Description:

    Sends the write to the device as one bulk-out transfer. The write is marked
    pending first: it may be held back after the lower driver has finished it.

--*/
{
    PIO_STACK_LOCATION next;

    IoMarkIrpPending(Irp);
    next = IoGetNextIrpStackLocation(Irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = &Context->Urb;
    IoSetCompletionRoutine(Irp, SerialWriteCompletion, Context, TRUE, TRUE, TRUE);
    IoCallDriver(Extension->LowerDevice, Irp);
}

static VOID
SerialReleaseWrite(
    PSERIAL_WRITE_CONTEXT Context
    )
/*++

Routine Description:

    Drops a canceller's reference; completes the write when the transfer has
    finished meanwhile.

--*/
{
    PIRP irp;

    if (InterlockedDecrement(&Context->References) == 0) {
        irp = Context->Irp;
        ExFreePool(Context);
        IoCompleteRequest(irp, SERIAL_IO_BOOST);
    }
}

static VOID
SerialCancelWrite(
    PSERIAL_WRITE_CONTEXT Context
    )
{
    IoCancelIrp(Context->Irp);
    SerialReleaseWrite(Context);
}

NTSTATUS
SerialWriteCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
/*++

Routine Description:

    A write's transfer has finished: the write leaves the write queue, the write
    timer restarts for the writes still in flight, and the receive events are
    looked at. The write completes with the bytes the device took.

--*/
{
    PSERIAL_WRITE_CONTEXT context = Context;
    PSERIAL_DEVICE_EXTENSION extension = context->Extension;
    ULONG transferred = context->Urb.TransferBufferLength;
    KIRQL irql;

    UNREFERENCED_PARAMETER(DeviceObject);

    KeAcquireSpinLock(&extension->SpinLock, &irql);
    SerialCancelTimer(extension, extension->WriteTimer, extension->WriteTimerDpc);
    SerialQueueRemoveIrp(&extension->WriteQueue, Irp);
    if (!SerialQueueIsEmpty(&extension->WriteQueue) && extension->WriteTimeout.QuadPart != 0) {
        SerialSetTimer(extension, extension->WriteTimer, extension->WriteTimerDpc, extension->WriteTimeout);
    }
#if !SERIAL_MODEM_PORT
    if (transferred != 0) {
        extension->PerfStats.TransmittedCount += transferred;
    }
#endif
    KeReleaseSpinLock(&extension->SpinLock, irql);

    SerialCheckReceiveEvents(extension);

    if (NT_SUCCESS(Irp->IoStatus.Status) && USBD_SUCCESS(context->Urb.Hdr.Status) && transferred != 0) {
        Irp->IoStatus.Information = transferred;
    } else {
        Irp->IoStatus.Information = 0;
    }

    if (InterlockedDecrement(&context->References) != 0) {
        //
        // A time-out or purge is cancelling this write right now; it completes
        // the write when it lets go.
        //
        return STATUS_MORE_PROCESSING_REQUIRED;
    }
    ExFreePool(context);
    return STATUS_CONTINUE_COMPLETION;
}

VOID
SerialWriteTimeoutDpc(
    PKDPC Dpc,
    PVOID DeferredContext,
    PVOID SystemArgument1,
    PVOID SystemArgument2
    )
/*++

Routine Description:

    The oldest write in flight took too long: it leaves the write queue and is
    cancelled; the lower driver completes it with STATUS_CANCELLED.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = DeferredContext;
    PSERIAL_WRITE_CONTEXT context = NULL;
    PSERIAL_QUEUE_NODE node;

    UNREFERENCED_PARAMETER(Dpc);
    UNREFERENCED_PARAMETER(SystemArgument1);
    UNREFERENCED_PARAMETER(SystemArgument2);

    KeAcquireSpinLockAtDpcLevel(&extension->SpinLock);
    if (SerialTimerFired(extension, extension->WriteTimer)) {
        node = SerialQueueRemoveHead(&extension->WriteQueue);
        if (node != NULL) {
            context = node->Context;
            InterlockedIncrement(&context->References);
            ExFreePool(node);
        }
    }
    KeReleaseSpinLockFromDpcLevel(&extension->SpinLock);

    if (context != NULL) {
        SerialCancelWrite(context);
    }
}

VOID
SerialPurgeWrites(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Cancels every write in flight.

--*/
{
    PSERIAL_WRITE_CONTEXT context;
    PSERIAL_QUEUE_NODE node;
    LIST_ENTRY purged;
    PLIST_ENTRY entry;
    KIRQL irql;

    InitializeListHead(&purged);

    KeAcquireSpinLock(&Extension->SpinLock, &irql);
    while ((node = SerialQueueRemoveHead(&Extension->WriteQueue)) != NULL) {
        context = node->Context;
        InterlockedIncrement(&context->References);
        InsertTailList(&purged, &node->Links);
    }
    SerialCancelTimer(Extension, Extension->WriteTimer, Extension->WriteTimerDpc);
    KeReleaseSpinLock(&Extension->SpinLock, irql);

    while (!IsListEmpty(&purged)) {
        entry = RemoveHeadList(&purged);
        node = CONTAINING_RECORD(entry, SERIAL_QUEUE_NODE, Links);
        context = node->Context;
        ExFreePool(node);
        SerialCancelWrite(context);
    }
}

VOID
SerialPurgeQueue(
    PSERIAL_DEVICE_EXTENSION Extension,
    PSERIAL_IRP_QUEUE Queue,
    BOOLEAN IsRead
    )
{
    UNREFERENCED_PARAMETER(Queue);

    if (IsRead) {
        SerialPurgeReads(Extension);
    } else {
        SerialPurgeWrites(Extension);
    }
}
