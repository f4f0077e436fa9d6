/*++

Module Name:

    openclos.c

Abstract:

    Exclusive open, cleanup and close of a port.

Environment:

    Kernel mode, passive level

--*/

#include "serial.h"

NTSTATUS
SerialDispatchCreate(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Opens the port: only one open at a time. A refused or failed open leaves the
    open count as it was. The wait mask, time-outs, special characters and
    statistics keep their values from the previous open.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PSERIAL_PIPE_SLOT pipe;
    NTSTATUS status;
    LONG count;
    KIRQL irql;

    count = InterlockedIncrement(&extension->OpenCount);
    KeAcquireSpinLock(&extension->SpinLock, &irql);
    if (count > 1) {
        InterlockedDecrement(&extension->OpenCount);
        KeReleaseSpinLock(&extension->SpinLock, irql);
        return SerialCompleteRequest(Irp, STATUS_ACCESS_DENIED, 0);
    }
    KeReleaseSpinLock(&extension->SpinLock, irql);

    if (extension->Removed) {
        InterlockedDecrement(&extension->OpenCount);
        return SerialCompleteRequest(Irp, STATUS_NOT_SUPPORTED, 0);
    }
    if (extension->Opened) {
        InterlockedDecrement(&extension->OpenCount);
        return SerialCompleteRequest(Irp, STATUS_ACCESS_DENIED, 0);
    }
    status = IoAcquireRemoveLock(&extension->RemoveLock, Irp);
    if (!NT_SUCCESS(status)) {
        InterlockedDecrement(&extension->OpenCount);
        return SerialCompleteRequest(Irp, status, 0);
    }
    extension->HandFlow = ExAllocatePoolWithTag(NonPagedPool, sizeof(SERIAL_HANDFLOW),
                                                SERIAL_TAG_HANDFLOW);
    if (extension->HandFlow == NULL) {
        InterlockedDecrement(&extension->OpenCount);
        SerialCompleteRequest(Irp, STATUS_NO_MEMORY, 0);
        IoReleaseRemoveLock(&extension->RemoveLock, Irp);
        return STATUS_NO_MEMORY;
    }

    SerialRingClear(extension->Ring);
    extension->HandFlow->ControlHandShake = SERIAL_DTR_CONTROL | SERIAL_CTS_HANDSHAKE;
    extension->HandFlow->FlowReplace = SERIAL_RTS_CONTROL;   // 0x40: RTS on, as SetCommState names it
    extension->HandFlow->XonLimit = 2048;
    extension->HandFlow->XoffLimit = 512;
    extension->ModemStatus = 0;
    extension->EventCharSeen = 0;
    extension->PendingTimers = 0;
    extension->ReadTimerArmed = FALSE;
    extension->WriteTimerArmed = FALSE;
    extension->CleanedUp = FALSE;
    InterlockedExchange(&extension->Opened, 1);

    pipe = SerialFindPipe(extension, SERIAL_PIPE_TYPE_BULK, SERIAL_PIPE_IN);
    if (pipe != NULL) {
        SerialResetPipe(extension, pipe);
    }

    //
    // The client sets its own line settings; these are only stored.
    //
    extension->BaudRate = 0;
    extension->StopBits = STOP_BIT_1;
    extension->Parity = NO_PARITY;
    extension->WordLength = 7;

    KeClearEvent(&extension->TimersIdleEvent);
    SerialQueueInitialize(&extension->ReadQueue);
    SerialQueueInitialize(&extension->WriteQueue);
    SerialQueueInitialize(&extension->WaitQueue);
    SerialRingClear(extension->Ring);

    extension->ModemControl = USB_CDC_CONTROL_LINE_DTR | USB_CDC_CONTROL_LINE_RTS;
    SerialSendControlLineState(Irp, extension);
    SerialSetModemStatus(extension, SERIAL_MSR_DSR);

    status = SerialStartReaders(extension);
    if (!NT_SUCCESS(status)) {
        //
        // An open port that receives nothing would look like a silent modem:
        // the open fails and leaves the port as it was.
        //
        SerialStopReaders(extension);
        extension->ModemControl &= ~(ULONG)(USB_CDC_CONTROL_LINE_DTR | USB_CDC_CONTROL_LINE_RTS);
        SerialSendControlLineState(Irp, extension);
        ExFreePool(extension->HandFlow);
        extension->HandFlow = NULL;
        InterlockedExchange(&extension->Opened, 0);
        InterlockedDecrement(&extension->OpenCount);
        SerialCompleteRequest(Irp, status, 0);
        IoReleaseRemoveLock(&extension->RemoveLock, Irp);
        return status;
    }
    SerialStartEventThread(extension);

    SerialCompleteRequest(Irp, STATUS_SUCCESS, 0);
    IoReleaseRemoveLock(&extension->RemoveLock, Irp);
    return STATUS_SUCCESS;
}

NTSTATUS
SerialDispatchCleanup(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Ends the event thread, cancels the waits, the reads, the writes and the
    removal notification, stops the readers and waits until no read or write
    timer is armed any more, then drops DTR and RTS. Reads, writes and waits
    that come after it are refused until the next open. The flow-control
    settings stay until close: a control request of the same handle may still
    read them.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    LIST_ENTRY cancelled;
    PIRP waitIrp;
    NTSTATUS status;
    KIRQL irql;

    if (!extension->Opened) {
        return SerialCompleteRequest(Irp, STATUS_ACCESS_DENIED, 0);
    }

    KeAcquireSpinLock(&extension->SpinLock, &irql);
    extension->CleanedUp = TRUE;
    KeReleaseSpinLock(&extension->SpinLock, irql);

    KeSetEvent(&extension->EventThreadStopEvent, IO_NO_INCREMENT, FALSE);
    SerialStopEventThread(extension);

    status = IoAcquireRemoveLock(&extension->RemoveLock, Irp);
    if (!NT_SUCCESS(status)) {
        return SerialCompleteRequest(Irp, status, 0);
    }

    InitializeListHead(&cancelled);
    while ((waitIrp = SerialQueueTakeCancelable(&extension->WaitQueue, FALSE)) != NULL) {
        InsertTailList(&cancelled, &waitIrp->Tail.Overlay.ListEntry);
    }
    while (!IsListEmpty(&cancelled)) {
        waitIrp = CONTAINING_RECORD(RemoveHeadList(&cancelled), IRP, Tail.Overlay.ListEntry);
        SerialCompleteRequest(waitIrp, STATUS_CANCELLED, 0);
    }

    //
    // Reads, writes and the removal notification end with the handle too: a
    // read with no time limit, or a write the device does not take and no
    // write time-out ends, would otherwise keep the port open (and every later
    // open refused) for as long as the process lives.
    //
    SerialPurgeReads(extension);
    SerialPurgeWrites(extension);
    SerialEndRemovalNotify(extension, STATUS_CANCELLED);

    KeAcquireSpinLock(&extension->SpinLock, &irql);
    if (extension->PendingTimers == 0) {
        KeSetEvent(&extension->TimersIdleEvent, IO_NO_INCREMENT, FALSE);
    }
    KeReleaseSpinLock(&extension->SpinLock, irql);

    SerialStopReaders(extension);
    KeWaitForSingleObject(&extension->TimersIdleEvent, Executive, KernelMode, FALSE, NULL);

    extension->ModemControl &= ~(ULONG)(USB_CDC_CONTROL_LINE_DTR | USB_CDC_CONTROL_LINE_RTS);
    SerialSendControlLineState(Irp, extension);

    SerialCompleteRequest(Irp, STATUS_SUCCESS, 0);
    IoReleaseRemoveLock(&extension->RemoveLock, Irp);
    return STATUS_SUCCESS;
}

NTSTATUS
SerialDispatchClose(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    NTSTATUS status;

    status = IoAcquireRemoveLock(&extension->RemoveLock, Irp);
    if (!NT_SUCCESS(status)) {
        return SerialCompleteRequest(Irp, status, 0);
    }

    SerialSetModemStatus(extension, extension->ModemStatus & SERIAL_MSR_DCD);
    if (extension->HandFlow != NULL) {
        ExFreePool(extension->HandFlow);
        extension->HandFlow = NULL;
    }
    InterlockedExchange(&extension->Opened, 0);
    InterlockedDecrement(&extension->OpenCount);

    SerialCompleteRequest(Irp, STATUS_SUCCESS, 0);
    IoReleaseRemoveLock(&extension->RemoveLock, Irp);
    return STATUS_SUCCESS;
}
