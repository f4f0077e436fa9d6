/*++

Module Name:

    waitmask.c

Abstract:

    Event waiting (IOCTL_SERIAL_WAIT_ON_MASK): the evaluation of the wait, the
    modem-status bits with their change bits, the special characters, the
    event thread that evaluates the wait every millisecond, and the removal
    notification.

Environment:

    Kernel mode

--*/

#include "serial.h"

#define SERIAL_EVENT_THREAD_LOCK_TAG(Extension)   ((PVOID)&(Extension)->EventThread)

static VOID
SerialFinishWait(
    PIRP Irp,
    ULONG Events
    )
{
    *(PULONG)Irp->AssociatedIrp.SystemBuffer = Events;
    SerialCompleteRequest(Irp, STATUS_SUCCESS, sizeof(ULONG));
}

static PIRP
SerialTakeWaitWithEvents(
    PSERIAL_DEVICE_EXTENSION Extension,
    ULONG Events
    )
/*++

Routine Description:

    Takes the oldest wait out of the wait queue to complete it with the given
    events. Device lock held. The head is looked at and taken under the queue's
    lock in one step, as the cancel routine and clean-up take waits: between
    two steps either could free the node.

Return Value:

    The wait, or NULL when there is none to take (its cancel routine already
    runs and completes it).

--*/
{
    if (Events == 0) {
        return NULL;
    }
    return SerialQueueTakeCancelable(&Extension->WaitQueue, TRUE);
}

VOID
SerialCheckWaitEvents(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Completes the oldest wait when an event of the wait mask has happened:
    received data (reported as long as unread data is in the ring), an event
    character, or a change of DCD or DSR. A reported change clears its change
    bit. Only the oldest wait is served per call. The bits are cleared only
    once the wait is taken: a wait whose cancel routine already runs reports
    nothing, and its events stay for the next one.

--*/
{
    ULONG snapshot;
    ULONG events = 0;
    ULONG clear = 0;
    BOOLEAN eventChar = FALSE;
    PIRP irp;
    KIRQL irql;

    KeAcquireSpinLock(&Extension->SpinLock, &irql);

    snapshot = Extension->ModemStatus & (SERIAL_MSR_DCTS | SERIAL_MSR_DDSR | SERIAL_MSR_DDCD | SERIAL_MSR_CTS);
    if (SerialQueuePeekHead(&Extension->WaitQueue) == NULL) {
        KeReleaseSpinLock(&Extension->SpinLock, irql);
        return;
    }

    if ((Extension->WaitMask & SERIAL_EV_RXFLAG) && Extension->EventCharSeen &&
        SerialRingCount(Extension->Ring) > 0) {
        eventChar = TRUE;
        events |= SERIAL_EV_RXFLAG;
    }
    if ((Extension->WaitMask & SERIAL_EV_RXCHAR) && SerialRingCount(Extension->Ring) > 0) {
        events |= SERIAL_EV_RXCHAR;
    }
    if (snapshot != 0 || events != 0) {
        if ((Extension->WaitMask & SERIAL_EV_RLSD) && (snapshot & SERIAL_MSR_DDCD)) {
            events |= SERIAL_EV_RLSD;
            clear |= SERIAL_MSR_DDCD;
        }
        if ((Extension->WaitMask & SERIAL_EV_CTS) && (snapshot & (SERIAL_MSR_DCTS | SERIAL_MSR_CTS))) {
            events |= SERIAL_EV_CTS;
            clear |= SERIAL_MSR_DCTS | SERIAL_MSR_CTS;
        }
        if ((Extension->WaitMask & SERIAL_EV_DSR) && (snapshot & SERIAL_MSR_DDSR)) {
            events |= SERIAL_EV_DSR;
            clear |= SERIAL_MSR_DDSR;
        }
    }

    irp = SerialTakeWaitWithEvents(Extension, events);
    if (irp != NULL) {
        if (eventChar) {
            Extension->EventCharSeen = 0;
        }
        Extension->ModemStatus &= ~clear;
    }
    KeReleaseSpinLock(&Extension->SpinLock, irql);

    if (irp != NULL) {
        SerialFinishWait(irp, events);
    }
}

VOID
SerialCheckReceiveEvents(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    The receive part of the wait evaluation alone; used after each write. The
    event-character flag is cleared only once the wait is taken.

--*/
{
    ULONG events = 0;
    PIRP irp = NULL;
    KIRQL irql;

    KeAcquireSpinLock(&Extension->SpinLock, &irql);
    if (SerialQueuePeekHead(&Extension->WaitQueue) != NULL && SerialRingCount(Extension->Ring) > 0) {
        if ((Extension->WaitMask & SERIAL_EV_RXFLAG) && Extension->EventCharSeen) {
            events |= SERIAL_EV_RXFLAG;
        }
        if (Extension->WaitMask & SERIAL_EV_RXCHAR) {
            events |= SERIAL_EV_RXCHAR;
        }
        irp = SerialTakeWaitWithEvents(Extension, events);
        if (irp != NULL && (events & SERIAL_EV_RXFLAG)) {
            Extension->EventCharSeen = 0;
        }
    }
    KeReleaseSpinLock(&Extension->SpinLock, irql);

    if (irp != NULL) {
        SerialFinishWait(irp, events);
    }
}

VOID
SerialSetModemStatus(
    PSERIAL_DEVICE_EXTENSION Extension,
    ULONG Lines
    )
/*++

Routine Description:

    Records new DSR and DCD states (SERIAL_MSR_DSR, SERIAL_MSR_DCD in Lines).
    A line that changed gets its change bit; one that did not has it cleared.

--*/
{
    static const ULONG line[2] = { SERIAL_MSR_DSR, SERIAL_MSR_DCD };
    static const ULONG changed[2] = { SERIAL_MSR_DDSR, SERIAL_MSR_DDCD };
    ULONG i;
    KIRQL irql;

    KeAcquireSpinLock(&Extension->SpinLock, &irql);
    for (i = 0; i < 2; i++) {
        if ((Extension->ModemStatus & line[i]) != (Lines & line[i])) {
            Extension->ModemStatus = (Extension->ModemStatus & ~line[i]) | (Lines & line[i]) | changed[i];
        } else {
            Extension->ModemStatus &= ~changed[i];
        }
    }
    KeReleaseSpinLock(&Extension->SpinLock, irql);
}

BOOLEAN
SerialScanSpecialChars(
    PSERIAL_DEVICE_EXTENSION Extension,
    const UCHAR *Bytes,
    ULONG Count
    )
/*++

Routine Description:

    TRUE when one of the bytes equals one of the special characters that is not
    0.

--*/
{
    UCHAR special[6];
    ULONG i;
    ULONG j;

    special[0] = Extension->SpecialChars.EofChar;
    special[1] = Extension->SpecialChars.ErrorChar;
    special[2] = Extension->SpecialChars.BreakChar;
    special[3] = Extension->SpecialChars.EventChar;
    special[4] = Extension->SpecialChars.XonChar;
    special[5] = Extension->SpecialChars.XoffChar;

    for (i = 0; i < Count; i++) {
        for (j = 0; j < sizeof(special); j++) {
            if (special[j] != 0 && Bytes[i] == special[j]) {
                return TRUE;
            }
        }
    }
    return FALSE;
}

VOID
SerialCancelWaitOnMask(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Cancel routine of a queued wait; called with the cancel spin lock held.
    The wait is looked for under the device lock: a wait whose cancel routine
    is set is queued under that lock, so one cancelled on another processor
    while it is being queued is found once the queueing is done.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    BOOLEAN found;
    KIRQL irql;

    IoReleaseCancelSpinLock(Irp->CancelIrql);

    KeAcquireSpinLock(&extension->SpinLock, &irql);
    found = SerialQueueRemoveIrp(&extension->WaitQueue, Irp);
    KeReleaseSpinLock(&extension->SpinLock, irql);

    if (found) {
        SerialCompleteRequest(Irp, STATUS_CANCELLED, 0);
    }
}

NTSTATUS
SerialWaitOnMask(
    PSERIAL_DEVICE_EXTENSION Extension,
    PIRP Irp
    )
/*++

Routine Description:

    Queues a wait; the evaluation completes it later. The wait holds no
    remove-lock reference; the caller's is released here.

--*/
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    PSERIAL_QUEUE_NODE node;
    KIRQL irql;

    if (stack->Parameters.DeviceIoControl.OutputBufferLength < sizeof(ULONG)) {
        SerialCompleteRequest(Irp, STATUS_BUFFER_TOO_SMALL, 0);
        IoReleaseRemoveLock(&Extension->RemoveLock, Irp);
        return STATUS_BUFFER_TOO_SMALL;
    }
    *(PULONG)Irp->AssociatedIrp.SystemBuffer = 0;

    node = SerialQueueAllocateNode(Irp, NULL);
    if (node == NULL) {
        SerialCompleteRequest(Irp, STATUS_INSUFFICIENT_RESOURCES, 0);
        IoReleaseRemoveLock(&Extension->RemoveLock, Irp);
        return STATUS_INSUFFICIENT_RESOURCES;
    }

    KeAcquireSpinLock(&Extension->SpinLock, &irql);
    if (Extension->CleanedUp) {
        //
        // The handle is being closed: the clean-up has ended the waits.
        //
        KeReleaseSpinLock(&Extension->SpinLock, irql);
        ExFreePool(node);
        SerialCompleteRequest(Irp, STATUS_CANCELLED, 0);
        IoReleaseRemoveLock(&Extension->RemoveLock, Irp);
        return STATUS_CANCELLED;
    }
    IoMarkIrpPending(Irp);
    IoSetCancelRoutine(Irp, SerialCancelWaitOnMask);
    if (Irp->Cancel && IoSetCancelRoutine(Irp, NULL) != NULL) {
        KeReleaseSpinLock(&Extension->SpinLock, irql);
        ExFreePool(node);
        SerialCompleteRequest(Irp, STATUS_CANCELLED, 0);
    } else {
        SerialQueueInsertNode(&Extension->WaitQueue, node);
        KeReleaseSpinLock(&Extension->SpinLock, irql);
    }

    IoReleaseRemoveLock(&Extension->RemoveLock, Irp);
    return STATUS_PENDING;
}

NTSTATUS
SerialSetWaitMask(
    PSERIAL_DEVICE_EXTENSION Extension,
    ULONG Mask
    )
/*++

Routine Description:

    Completes the oldest wait with no events, then adds the new mask to the wait
    mask; a new mask of 0 clears it.

--*/
{
    PIRP irp;
    KIRQL irql;

    KeAcquireSpinLock(&Extension->SpinLock, &irql);
    irp = SerialQueueTakeCancelable(&Extension->WaitQueue, FALSE);
    if (Mask == 0) {
        Extension->WaitMask = 0;
    } else {
        Extension->WaitMask |= Mask;
    }
    KeReleaseSpinLock(&Extension->SpinLock, irql);

    if (irp != NULL) {
        SerialFinishWait(irp, 0);
    }
    return STATUS_SUCCESS;
}

//
// Event thread.
//

VOID
SerialEventThread(
    PVOID Context
    )
/*++

Routine Description:

    Evaluates the wait every millisecond until the stop event is set. Holds a
    remove-lock reference while it runs.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = Context;
    LARGE_INTEGER timeout;
    NTSTATUS status;

    KeSetPriorityThread(KeGetCurrentThread(), SERIAL_EVENT_THREAD_PRIORITY);

    if (NT_SUCCESS(IoAcquireRemoveLock(&extension->RemoveLock, SERIAL_EVENT_THREAD_LOCK_TAG(extension)))) {
        timeout.QuadPart = SERIAL_EVENT_POLL_100NS;
        for (;;) {
            status = KeWaitForSingleObject(&extension->EventThreadStopEvent, Executive, KernelMode,
                                           FALSE, &timeout);
            if (status != STATUS_TIMEOUT) {
                break;
            }
            SerialCheckWaitEvents(extension);
        }
        IoReleaseRemoveLock(&extension->RemoveLock, SERIAL_EVENT_THREAD_LOCK_TAG(extension));
    }
    PsTerminateSystemThread(STATUS_SUCCESS);
}

NTSTATUS
SerialStartEventThread(
    PSERIAL_DEVICE_EXTENSION Extension
    )
{
    OBJECT_ATTRIBUTES attributes;
    HANDLE handle;
    NTSTATUS status;

    //
    // Open runs in the opening process: the handle must be a kernel handle,
    // not one of that process's handles.
    //
    InitializeObjectAttributes(&attributes, NULL, OBJ_KERNEL_HANDLE, NULL, NULL);
    KeClearEvent(&Extension->EventThreadStopEvent);
    status = PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, &attributes, NULL, NULL,
                                  SerialEventThread, Extension);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    status = ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, *PsThreadType, KernelMode,
                                       &Extension->EventThread, NULL);
    ZwClose(handle);
    return status;
}

VOID
SerialStopEventThread(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Waits until the event thread (told to stop by its stop event) has ended and
    lets go of it. Passive level.

--*/
{
    PVOID thread = Extension->EventThread;

    if (thread != NULL) {
        KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, NULL);
        ObDereferenceObject(thread);
        Extension->EventThread = NULL;
    }
}

//
// Removal notification.
//

VOID
SerialCancelRemovalNotify(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    BOOLEAN found = FALSE;
    KIRQL irql;

    IoReleaseCancelSpinLock(Irp->CancelIrql);

    KeAcquireSpinLock(&extension->SpinLock, &irql);
    if (extension->RemovalNotifyIrp == Irp) {
        extension->RemovalNotifyIrp = NULL;
        found = TRUE;
    }
    KeReleaseSpinLock(&extension->SpinLock, irql);

    if (found) {
        SerialCompleteRequest(Irp, STATUS_CANCELLED, 0);
        IoReleaseRemoveLock(&extension->RemoveLock, Irp);
    }
}

NTSTATUS
SerialRemovalNotify(
    PSERIAL_DEVICE_EXTENSION Extension,
    PIRP Irp
    )
/*++

Routine Description:

    Keeps the request until the device is surprise-removed (output 1). A second
    request while one is kept is refused at once with STATUS_UNSUCCESSFUL and
    no output: a caller never sees the output of a failed request. The kept
    request holds its remove-lock reference.

--*/
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    KIRQL irql;

    if (stack->Parameters.DeviceIoControl.OutputBufferLength < sizeof(ULONG)) {
        SerialCompleteRequest(Irp, STATUS_BUFFER_TOO_SMALL, 0);
        IoReleaseRemoveLock(&Extension->RemoveLock, Irp);
        return STATUS_BUFFER_TOO_SMALL;
    }

    KeAcquireSpinLock(&Extension->SpinLock, &irql);
    if (Extension->RemovalNotifyIrp != NULL) {
        KeReleaseSpinLock(&Extension->SpinLock, irql);
        SerialCompleteRequest(Irp, STATUS_UNSUCCESSFUL, 0);
        IoReleaseRemoveLock(&Extension->RemoveLock, Irp);
        return STATUS_UNSUCCESSFUL;
    }

    IoMarkIrpPending(Irp);
    IoSetCancelRoutine(Irp, SerialCancelRemovalNotify);
    if (Irp->Cancel && IoSetCancelRoutine(Irp, NULL) != NULL) {
        KeReleaseSpinLock(&Extension->SpinLock, irql);
        SerialCompleteRequest(Irp, STATUS_CANCELLED, 0);
        IoReleaseRemoveLock(&Extension->RemoveLock, Irp);
        return STATUS_PENDING;
    }
    Extension->RemovalNotifyIrp = Irp;
    KeReleaseSpinLock(&Extension->SpinLock, irql);
    return STATUS_PENDING;
}

VOID
SerialEndRemovalNotify(
    PSERIAL_DEVICE_EXTENSION Extension,
    NTSTATUS Status
    )
/*++

Routine Description:

    Completes a kept removal notification: STATUS_SUCCESS with output 1 at
    surprise removal, STATUS_CANCELLED when the device is removed without one.

--*/
{
    PIRP irp;
    KIRQL irql;

    KeAcquireSpinLock(&Extension->SpinLock, &irql);
    irp = Extension->RemovalNotifyIrp;
    if (irp != NULL && IoSetCancelRoutine(irp, NULL) != NULL) {
        Extension->RemovalNotifyIrp = NULL;
    } else {
        irp = NULL;
    }
    KeReleaseSpinLock(&Extension->SpinLock, irql);

    if (irp != NULL) {
        if (NT_SUCCESS(Status)) {
            *(PULONG)irp->AssociatedIrp.SystemBuffer = SERIAL_REMOVAL_NOTIFY_REMOVED;
            SerialCompleteRequest(irp, Status, sizeof(ULONG));
        } else {
            SerialCompleteRequest(irp, Status, 0);
        }
        IoReleaseRemoveLock(&Extension->RemoveLock, irp);
    }
}
