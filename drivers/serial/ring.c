/*++

Module Name:

    ring.c

Abstract:

    The receive ring that the bulk-in reader fills and reads empty, and the
    request queues of a port.

Environment:

    Kernel mode, any IRQL up to DISPATCH_LEVEL

--*/

#include "serial.h"

//
// Receive ring.
//

PSERIAL_RING_BUFFER
SerialRingAllocate(
    VOID
    )
{
    PSERIAL_RING_BUFFER ring;

    ring = ExAllocatePoolWithTag(NonPagedPool, sizeof(SERIAL_RING_BUFFER), SERIAL_TAG_RING);
    if (ring != NULL) {
        ring->ReadIndex = 0;
        ring->WriteIndex = 0;
        KeInitializeSpinLock(&ring->Lock);
    }
    return ring;
}

VOID
SerialRingFree(
    PSERIAL_RING_BUFFER Ring
    )
{
    ExFreePool(Ring);
}

static ULONG
SerialRingCountLocked(
    PSERIAL_RING_BUFFER Ring
    )
{
    if (Ring->WriteIndex >= Ring->ReadIndex) {
        return Ring->WriteIndex - Ring->ReadIndex;
    }
    return Ring->WriteIndex + SERIAL_RING_DATA_SIZE - Ring->ReadIndex;
}

ULONG
SerialRingCount(
    PSERIAL_RING_BUFFER Ring
    )
{
    KIRQL irql;
    ULONG count;

    KeAcquireSpinLock(&Ring->Lock, &irql);
    count = SerialRingCountLocked(Ring);
    KeReleaseSpinLock(&Ring->Lock, irql);
    return count;
}

ULONG
SerialRingPut(
    PSERIAL_RING_BUFFER Ring,
    const UCHAR *Bytes,
    ULONG Count
    )
/*++

Routine Description:

    Stores as many of the bytes as there is room for; the rest is dropped.

Return Value:

    The number of bytes stored.

--*/
{
    KIRQL irql;
    ULONG room;
    ULONG first;
    ULONG stored;

    KeAcquireSpinLock(&Ring->Lock, &irql);

    room = SERIAL_RING_CAPACITY - SerialRingCountLocked(Ring);
    stored = Count < room ? Count : room;

    first = SERIAL_RING_DATA_SIZE - Ring->WriteIndex;
    if (first > stored) {
        first = stored;
    }
    if (first != 0) {
        RtlCopyMemory(&Ring->Data[Ring->WriteIndex], Bytes, first);
    }
    if (stored > first) {
        RtlCopyMemory(&Ring->Data[0], Bytes + first, stored - first);
    }
    Ring->WriteIndex = (Ring->WriteIndex + stored) % SERIAL_RING_DATA_SIZE;

    KeReleaseSpinLock(&Ring->Lock, irql);
    return stored;
}

ULONG
SerialRingGet(
    PSERIAL_RING_BUFFER Ring,
    PUCHAR Destination,
    ULONG Count
    )
/*++

Return Value:

    The number of bytes copied: at most Count and at most what the ring holds.

--*/
{
    KIRQL irql;
    ULONG held;
    ULONG first;
    ULONG copied;

    KeAcquireSpinLock(&Ring->Lock, &irql);

    held = SerialRingCountLocked(Ring);
    copied = Count < held ? Count : held;

    first = SERIAL_RING_DATA_SIZE - Ring->ReadIndex;
    if (first > copied) {
        first = copied;
    }
    if (first != 0) {
        RtlCopyMemory(Destination, &Ring->Data[Ring->ReadIndex], first);
    }
    if (copied > first) {
        RtlCopyMemory(Destination + first, &Ring->Data[0], copied - first);
    }
    Ring->ReadIndex = (Ring->ReadIndex + copied) % SERIAL_RING_DATA_SIZE;

    KeReleaseSpinLock(&Ring->Lock, irql);
    return copied;
}

VOID
SerialRingClear(
    PSERIAL_RING_BUFFER Ring
    )
{
    KIRQL irql;

    KeAcquireSpinLock(&Ring->Lock, &irql);
    Ring->ReadIndex = 0;
    Ring->WriteIndex = 0;
    KeReleaseSpinLock(&Ring->Lock, irql);
}

//
// Request queues. Each queued request has a node of its own.
//

VOID
SerialQueueInitialize(
    PSERIAL_IRP_QUEUE Queue
    )
{
    InitializeListHead(&Queue->Head);
    KeInitializeSpinLock(&Queue->Lock);
}

PSERIAL_QUEUE_NODE
SerialQueueAllocateNode(
    PIRP Irp,
    PVOID Context
    )
/*++

Routine Description:

    Makes the node for a request before it is queued, so that queueing itself
    cannot fail.

--*/
{
    PSERIAL_QUEUE_NODE node;

    node = ExAllocatePoolWithTag(NonPagedPool, sizeof(SERIAL_QUEUE_NODE), SERIAL_TAG_QUEUE_NODE);
    if (node != NULL) {
        node->Irp = Irp;
        node->Context = Context;
    }
    return node;
}

VOID
SerialQueueInsertNode(
    PSERIAL_IRP_QUEUE Queue,
    PSERIAL_QUEUE_NODE Node
    )
{
    KIRQL irql;

    KeAcquireSpinLock(&Queue->Lock, &irql);
    InsertTailList(&Queue->Head, &Node->Links);
    KeReleaseSpinLock(&Queue->Lock, irql);
}

BOOLEAN
SerialQueueInsertTail(
    PSERIAL_IRP_QUEUE Queue,
    PIRP Irp,
    PVOID Context
    )
/*++

Return Value:

    FALSE when no node could be allocated; the request is then not queued.

--*/
{
    PSERIAL_QUEUE_NODE node = SerialQueueAllocateNode(Irp, Context);

    if (node == NULL) {
        return FALSE;
    }
    SerialQueueInsertNode(Queue, node);
    return TRUE;
}

PSERIAL_QUEUE_NODE
SerialQueueRemoveHead(
    PSERIAL_IRP_QUEUE Queue
    )
/*++

Return Value:

    The oldest node, taken out of the queue (the caller frees it), or NULL.

--*/
{
    PSERIAL_QUEUE_NODE node = NULL;
    KIRQL irql;

    KeAcquireSpinLock(&Queue->Lock, &irql);
    if (!IsListEmpty(&Queue->Head)) {
        node = CONTAINING_RECORD(RemoveHeadList(&Queue->Head), SERIAL_QUEUE_NODE, Links);
    }
    KeReleaseSpinLock(&Queue->Lock, irql);
    return node;
}

PSERIAL_QUEUE_NODE
SerialQueuePeekHead(
    PSERIAL_IRP_QUEUE Queue
    )
{
    PSERIAL_QUEUE_NODE node = NULL;
    KIRQL irql;

    KeAcquireSpinLock(&Queue->Lock, &irql);
    if (!IsListEmpty(&Queue->Head)) {
        node = CONTAINING_RECORD(Queue->Head.Flink, SERIAL_QUEUE_NODE, Links);
    }
    KeReleaseSpinLock(&Queue->Lock, irql);
    return node;
}

BOOLEAN
SerialQueueIsEmpty(
    PSERIAL_IRP_QUEUE Queue
    )
{
    BOOLEAN empty;
    KIRQL irql;

    KeAcquireSpinLock(&Queue->Lock, &irql);
    empty = IsListEmpty(&Queue->Head) ? TRUE : FALSE;
    KeReleaseSpinLock(&Queue->Lock, irql);
    return empty;
}

BOOLEAN
SerialQueueRemoveIrp(
    PSERIAL_IRP_QUEUE Queue,
    PIRP Irp
    )
/*++

Routine Description:

    Takes the given request out of the queue and frees its node. The other
    requests keep their order.

Return Value:

    TRUE when the request was queued.

--*/
{
    PLIST_ENTRY entry;
    PSERIAL_QUEUE_NODE node;
    KIRQL irql;

    KeAcquireSpinLock(&Queue->Lock, &irql);
    for (entry = Queue->Head.Flink; entry != &Queue->Head; entry = entry->Flink) {
        node = CONTAINING_RECORD(entry, SERIAL_QUEUE_NODE, Links);
        if (node->Irp == Irp) {
            RemoveEntryList(entry);
            KeReleaseSpinLock(&Queue->Lock, irql);
            ExFreePool(node);
            return TRUE;
        }
    }
    KeReleaseSpinLock(&Queue->Lock, irql);
    return FALSE;
}

PIRP
SerialQueueTakeCancelable(
    PSERIAL_IRP_QUEUE Queue,
    BOOLEAN OldestOnly
    )
/*++

Routine Description:

    Takes the oldest request whose cancel routine can still be cleared out of a
    queue of cancelable requests (reads, waits) and frees its node. A request
    whose cancel routine is already running stays queued: its cancel routine
    takes it out and completes it. With OldestOnly, only the request at the
    head is considered.

    The node is looked at only under the queue's lock: once the lock is
    released, the cancel routine may free it.

Return Value:

    The request, now owned by the caller, or NULL.

--*/
{
    PLIST_ENTRY entry;
    PSERIAL_QUEUE_NODE node;
    PIRP irp;
    KIRQL irql;

    KeAcquireSpinLock(&Queue->Lock, &irql);
    for (entry = Queue->Head.Flink; entry != &Queue->Head; entry = entry->Flink) {
        node = CONTAINING_RECORD(entry, SERIAL_QUEUE_NODE, Links);
        if (IoSetCancelRoutine(node->Irp, NULL) != NULL) {
            irp = node->Irp;
            RemoveEntryList(entry);
            KeReleaseSpinLock(&Queue->Lock, irql);
            ExFreePool(node);
            return irp;
        }
        if (OldestOnly) {
            break;
        }
    }
    KeReleaseSpinLock(&Queue->Lock, irql);
    return NULL;
}
