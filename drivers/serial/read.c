/*++

Module Name:

    read.c

Abstract:

    Reads served from the receive ring, their time-outs and cancellation, and
    the accounting of the read and write timers.

    A pending read is either the current read (CurrentReadIrp, its timer armed)
    or waits in the read queue. Both places change only under the device lock.
    A read is completed by whoever takes it out of its place; a path other than
    the cancel routine takes it only after clearing its cancel routine, and
    leaves it in place when the cancel routine already runs.

Environment:

    Kernel mode

--*/

#include "serial.h"

//
// Timers. The pending-timer count counts the armed timers; each timer's armed
// flag says whether it is counted. All of them change under the device lock.
//

static PBOOLEAN
SerialTimerArmedFlag(
    PSERIAL_DEVICE_EXTENSION Extension,
    PKTIMER Timer
    )
{
    return Timer == Extension->ReadTimer ? &Extension->ReadTimerArmed : &Extension->WriteTimerArmed;
}

VOID
SerialSetTimer(
    PSERIAL_DEVICE_EXTENSION Extension,
    PKTIMER Timer,
    PKDPC Dpc,
    LARGE_INTEGER DueTime
    )
/*++

Routine Description:

    Arms (or re-arms) a timer with a relative due time. Called with the device
    lock held.

--*/
{
    PBOOLEAN armed = SerialTimerArmedFlag(Extension, Timer);

    if (!*armed) {
        *armed = TRUE;
        if (InterlockedIncrement(&Extension->PendingTimers) == 1) {
            KeClearEvent(&Extension->TimersIdleEvent);
        }
    }
    KeSetTimer(Timer, DueTime, Dpc);
}

VOID
SerialTimerDone(
    PSERIAL_DEVICE_EXTENSION Extension
    )
{
    if (Extension->PendingTimers > 0) {
        InterlockedDecrement(&Extension->PendingTimers);
    }
    if (Extension->PendingTimers == 0) {
        KeSetEvent(&Extension->TimersIdleEvent, IO_NO_INCREMENT, FALSE);
    }
}

VOID
SerialCancelTimer(
    PSERIAL_DEVICE_EXTENSION Extension,
    PKTIMER Timer,
    PKDPC Dpc
    )
/*++

Routine Description:

    Disarms a timer. A DPC of it that runs afterwards finds it disarmed and does
    nothing. Called with the device lock held.

--*/
{
    PBOOLEAN armed = SerialTimerArmedFlag(Extension, Timer);

    if (*armed) {
        KeCancelTimer(Timer);
        KeRemoveQueueDpc(Dpc);
        *armed = FALSE;
        SerialTimerDone(Extension);
    }
}

BOOLEAN
SerialTimerFired(
    PSERIAL_DEVICE_EXTENSION Extension,
    PKTIMER Timer
    )
/*++

Routine Description:

    Called by a timer's DPC with the device lock held: TRUE when the timer is
    armed and has expired, in which case it is now disarmed. FALSE when it was
    cancelled, or re-armed for a later due time, since the DPC was queued.

--*/
{
    PBOOLEAN armed = SerialTimerArmedFlag(Extension, Timer);

    if (!*armed || !KeReadStateTimer(Timer)) {
        return FALSE;
    }
    *armed = FALSE;
    SerialTimerDone(Extension);
    return TRUE;
}

LARGE_INTEGER
SerialRelativeMs(
    ULONGLONG Milliseconds
    )
/*++

Routine Description:

    A relative due time in 100-ns units for a wait of the given milliseconds.
    Very long waits are capped far beyond any practical time-out.

--*/
{
    const ULONGLONG limit = 0x7FFFFFFFFFFFFFFFULL / 10000;
    LARGE_INTEGER due;

    if (Milliseconds > limit) {
        Milliseconds = limit;
    }
    due.QuadPart = -(LONGLONG)(Milliseconds * 10000);
    return due;
}

static LARGE_INTEGER
SerialReadDueTime(
    const SERIAL_TIMEOUTS *Timeouts,
    ULONG Length
    )
/*++

Routine Description:

    The due time of a read of Length bytes. The interval between bytes is never
    timed: a read completes as soon as data arrives or when this time passes.

--*/
{
    ULONG interval = Timeouts->ReadIntervalTimeout;
    ULONG multiplier = Timeouts->ReadTotalTimeoutMultiplier;
    ULONG constant = Timeouts->ReadTotalTimeoutConstant;
    ULONGLONG total = (ULONGLONG)Length * multiplier + constant;
    LARGE_INTEGER due;

    if (interval == 0) {
        return SerialRelativeMs(total);
    }
    if (interval == MAXULONG) {
        if (multiplier == 0 && constant == 0) {
            return SerialRelativeMs(0);
        }
        if (constant == MAXULONG) {
            //
            // No time limit: the read waits for data or cancellation, and
            // holds no timer (so it does not hold up cleanup).
            //
            due.QuadPart = SERIAL_READ_NO_TIMEOUT;
            return due;
        }
        if (multiplier == MAXULONG) {
            return SerialRelativeMs(constant);
        }
        return SerialRelativeMs(total);
    }
    if ((ULONGLONG)interval * 10000 >= 200000000) {
        return SerialRelativeMs(1000);
    }
    if (multiplier != 0 || constant != 0) {
        return SerialRelativeMs(total);
    }
    due.QuadPart = -1;
    return due;
}

//
// Each pending read carries its own due time in its driver context, so that it
// gets its own time-out when it becomes the current read.
//

static VOID
SerialSetReadDue(
    PIRP Irp,
    LARGE_INTEGER DueTime
    )
{
    Irp->Tail.Overlay.DriverContext[0] = (PVOID)(ULONG_PTR)DueTime.LowPart;
    Irp->Tail.Overlay.DriverContext[1] = (PVOID)(ULONG_PTR)(ULONG)DueTime.HighPart;
}

static LARGE_INTEGER
SerialGetReadDue(
    PIRP Irp
    )
{
    LARGE_INTEGER due;

    due.LowPart = (ULONG)(ULONG_PTR)Irp->Tail.Overlay.DriverContext[0];
    due.HighPart = (LONG)(ULONG)(ULONG_PTR)Irp->Tail.Overlay.DriverContext[1];
    return due;
}

static VOID
SerialArmReadTimer(
    PSERIAL_DEVICE_EXTENSION Extension,
    LARGE_INTEGER DueTime
    )
/*++

Routine Description:

    Arms the read timer for the read that just became current. Device lock held.

--*/
{
    Extension->ReadTimeout = DueTime;
    if (DueTime.QuadPart != SERIAL_READ_NO_TIMEOUT) {
        SerialSetTimer(Extension, Extension->ReadTimer, Extension->ReadTimerDpc, DueTime);
    }
}

static VOID
SerialStartNextRead(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    When no read is current, makes the oldest queued read current and arms the
    read timer with its due time. Device lock held.

--*/
{
    PSERIAL_QUEUE_NODE node;
    PIRP irp;

    if (Extension->CurrentReadIrp != NULL) {
        return;
    }
    node = SerialQueueRemoveHead(&Extension->ReadQueue);
    if (node == NULL) {
        return;
    }
    irp = node->Irp;
    ExFreePool(node);

    InterlockedExchangePointer((PVOID *)&Extension->CurrentReadIrp, irp);
    SerialArmReadTimer(Extension, SerialGetReadDue(irp));
}

static PIRP
SerialTakeCurrentRead(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Takes the current read for completion and disarms the read timer. Device
    lock held.

Return Value:

    The read, now owned by the caller; NULL when there is none or when its
    cancel routine already runs (the cancel routine then completes it).

--*/
{
    PIRP irp = Extension->CurrentReadIrp;

    if (irp == NULL || IoSetCancelRoutine(irp, NULL) == NULL) {
        return NULL;
    }
    InterlockedExchangePointer((PVOID *)&Extension->CurrentReadIrp, NULL);
    SerialCancelTimer(Extension, Extension->ReadTimer, Extension->ReadTimerDpc);
    return irp;
}

static VOID
SerialFinishRead(
    PSERIAL_DEVICE_EXTENSION Extension,
    PIRP Irp,
    NTSTATUS Status
    )
/*++

Routine Description:

    Completes a read the caller owns (Information already set) and drops the
    remove-lock reference the read held. Called without the device lock.

--*/
{
    Irp->IoStatus.Status = Status;
    if (!NT_SUCCESS(Status)) {
        Irp->IoStatus.Information = 0;
    }
    IoCompleteRequest(Irp, SERIAL_IO_BOOST);
    IoReleaseRemoveLock(&Extension->RemoveLock, Irp);
}

static ULONG
SerialFillRead(
    PSERIAL_DEVICE_EXTENSION Extension,
    PIRP Irp
    )
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);

    Irp->IoStatus.Information = SerialRingGet(Extension->Ring,
                                              Irp->AssociatedIrp.SystemBuffer,
                                              stack->Parameters.Read.Length);
    return (ULONG)Irp->IoStatus.Information;
}

NTSTATUS
SerialDispatchRead(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Serves a read at once from the ring when nothing else is waiting and data is
    there; otherwise the read becomes current (timer armed) or is queued. A read
    keeps a remove-lock reference until it completes.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    PSERIAL_QUEUE_NODE node = NULL;
    PIRP finished = NULL;
    BOOLEAN current;
    NTSTATUS status;
    KIRQL irql;

    if (extension->Removed) {
        return SerialCompleteRequest(Irp, STATUS_NOT_SUPPORTED, 0);
    }
    if (!extension->Opened) {
        return SerialCompleteRequest(Irp, STATUS_ACCESS_DENIED, 0);
    }
    status = IoAcquireRemoveLock(&extension->RemoveLock, Irp);
    if (!NT_SUCCESS(status)) {
        return SerialCompleteRequest(Irp, status, 0);
    }

    SerialSetReadDue(Irp, SerialReadDueTime(&extension->Timeouts, stack->Parameters.Read.Length));
    Irp->IoStatus.Information = 0;

    KeAcquireSpinLock(&extension->SpinLock, &irql);

    if (extension->CleanedUp) {
        //
        // The handle is being closed: nothing would end a read that came
        // after the clean-up had ended the others.
        //
        KeReleaseSpinLock(&extension->SpinLock, irql);
        SerialFinishRead(extension, Irp, STATUS_CANCELLED);
        return STATUS_CANCELLED;
    }

    if (!((extension->WaitMask & SERIAL_EV_RXFLAG) && extension->EventCharSeen)) {
        if (extension->CurrentReadIrp != NULL || !SerialQueueIsEmpty(&extension->ReadQueue)) {
            //
            // Older reads wait: the current one gets what the ring holds first.
            //
            if (SerialRingCount(extension->Ring) > 0) {
                finished = SerialTakeCurrentRead(extension);
                if (finished != NULL) {
                    SerialFillRead(extension, finished);
                }
            }
            SerialStartNextRead(extension);
        } else if (SerialRingCount(extension->Ring) > 0) {
            SerialFillRead(extension, Irp);
            KeReleaseSpinLock(&extension->SpinLock, irql);
            SerialFinishRead(extension, Irp, STATUS_SUCCESS);
            return STATUS_SUCCESS;
        }
    }

    current = extension->CurrentReadIrp == NULL && SerialQueueIsEmpty(&extension->ReadQueue);
    if (!current) {
        node = SerialQueueAllocateNode(Irp, NULL);
        if (node == NULL) {
            KeReleaseSpinLock(&extension->SpinLock, irql);
            if (finished != NULL) {
                SerialFinishRead(extension, finished, STATUS_SUCCESS);
            }
            SerialFinishRead(extension, Irp, STATUS_INSUFFICIENT_RESOURCES);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
    }

    IoMarkIrpPending(Irp);
    IoSetCancelRoutine(Irp, SerialCancelRead);
    if (Irp->Cancel && IoSetCancelRoutine(Irp, NULL) != NULL) {
        //
        // Cancelled before it was queued: it is ours to complete.
        //
        KeReleaseSpinLock(&extension->SpinLock, irql);
        if (node != NULL) {
            ExFreePool(node);
        }
        if (finished != NULL) {
            SerialFinishRead(extension, finished, STATUS_SUCCESS);
        }
        SerialFinishRead(extension, Irp, STATUS_CANCELLED);
        return STATUS_PENDING;
    }

    if (current) {
        InterlockedExchangePointer((PVOID *)&extension->CurrentReadIrp, Irp);
        SerialArmReadTimer(extension, SerialGetReadDue(Irp));
    } else {
        SerialQueueInsertNode(&extension->ReadQueue, node);
    }

    KeReleaseSpinLock(&extension->SpinLock, irql);

    if (finished != NULL) {
        SerialFinishRead(extension, finished, STATUS_SUCCESS);
    }
    return STATUS_PENDING;
}

VOID
SerialCompletePendingRead(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Called by the bulk-in reader after it stored data: the current read gets
    what the ring holds (up to its length) and the next queued read becomes
    current.

--*/
{
    PIRP finished = NULL;
    KIRQL irql;

    KeAcquireSpinLock(&Extension->SpinLock, &irql);
    if (SerialRingCount(Extension->Ring) > 0 && Extension->CurrentReadIrp != NULL) {
        finished = SerialTakeCurrentRead(Extension);
        if (finished != NULL) {
            SerialFillRead(Extension, finished);
        }
    }
    SerialStartNextRead(Extension);
    KeReleaseSpinLock(&Extension->SpinLock, irql);

    if (finished != NULL) {
        SerialFinishRead(Extension, finished, STATUS_SUCCESS);
    }
}

VOID
SerialReadTimeoutDpc(
    PKDPC Dpc,
    PVOID DeferredContext,
    PVOID SystemArgument1,
    PVOID SystemArgument2
    )
/*++

Routine Description:

    The current read's time is up: it completes with whatever the ring holds
    (possibly nothing), and the next queued read becomes current.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = DeferredContext;
    PIRP finished = NULL;

    UNREFERENCED_PARAMETER(Dpc);
    UNREFERENCED_PARAMETER(SystemArgument1);
    UNREFERENCED_PARAMETER(SystemArgument2);

    KeAcquireSpinLockAtDpcLevel(&extension->SpinLock);
    if (SerialTimerFired(extension, extension->ReadTimer)) {
        finished = SerialTakeCurrentRead(extension);
        if (finished != NULL) {
            SerialFillRead(extension, finished);
        }
        SerialStartNextRead(extension);
    }
    KeReleaseSpinLockFromDpcLevel(&extension->SpinLock);

    if (finished != NULL) {
        SerialFinishRead(extension, finished, STATUS_SUCCESS);
    }
}

VOID
SerialCancelRead(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
/*++

Routine Description:

    Cancel routine of a pending read; called with the cancel spin lock held.
    The read is found in the current slot or the read queue (no other path
    takes a read whose cancel routine is gone). The other queued reads keep
    their order.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    BOOLEAN found = FALSE;
    KIRQL irql;

    IoReleaseCancelSpinLock(Irp->CancelIrql);

    KeAcquireSpinLock(&extension->SpinLock, &irql);
    if (extension->CurrentReadIrp == Irp) {
        InterlockedExchangePointer((PVOID *)&extension->CurrentReadIrp, NULL);
        SerialCancelTimer(extension, extension->ReadTimer, extension->ReadTimerDpc);
        SerialStartNextRead(extension);
        found = TRUE;
    } else {
        found = SerialQueueRemoveIrp(&extension->ReadQueue, Irp);
    }
    KeReleaseSpinLock(&extension->SpinLock, irql);

    if (found) {
        Irp->IoStatus.Information = 0;
        SerialFinishRead(extension, Irp, STATUS_CANCELLED);
    }
}

VOID
SerialPurgeReads(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Completes the current read and every queued read with STATUS_CANCELLED.

--*/
{
    LIST_ENTRY purged;
    PIRP irp;
    KIRQL irql;

    InitializeListHead(&purged);

    KeAcquireSpinLock(&Extension->SpinLock, &irql);
    irp = SerialTakeCurrentRead(Extension);
    if (irp != NULL) {
        InsertTailList(&purged, &irp->Tail.Overlay.ListEntry);
    }
    while ((irp = SerialQueueTakeCancelable(&Extension->ReadQueue, FALSE)) != NULL) {
        InsertTailList(&purged, &irp->Tail.Overlay.ListEntry);
    }
    KeReleaseSpinLock(&Extension->SpinLock, irql);

    while (!IsListEmpty(&purged)) {
        irp = CONTAINING_RECORD(RemoveHeadList(&purged), IRP, Tail.Overlay.ListEntry);
        irp->IoStatus.Information = 0;
        SerialFinishRead(Extension, irp, STATUS_CANCELLED);
    }
}
