// The kernel host's own guarantees that driver tests rely on: virtual time,
// threads and waits, timers and DPCs, request completion and cancellation,
// remove locks, and the pool tracker's fault reports.
#include <khost/fakeusb.hpp>
#include <khost/host.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using khost::KHost;

namespace {

// Drives the kernel host through its kernel API and checks what a driver test would see. The test
// body itself acts as a kernel thread on a KHost made at the start of the test, so its own waits
// let other threads run and virtual time pass. Callbacks such as ProbeDpc and WaiterThread get a
// pointer to a structure or counter on the test's stack and leave their results there for the test
// to check. Misuse is expected to show up in Faults(), and Clean() gives the overall verdict where
// a test asks for it. The USB case needs no host and checks only the bytes built.
struct TimerProbe {
    KTIMER timer;
    KDPC dpc;
    int fired = 0;
    uint64_t firedAt = 0;
};

// Gets its probe through the context given to KeInitializeDpc, and finds the host through
// KHost::Current() because the test's local object is out of reach here.
void ProbeDpc(PKDPC, PVOID context, PVOID, PVOID)
{
    auto *probe = (TimerProbe *)context;
    probe->fired++;
    probe->firedAt = KHost::Current().NowMs();
    EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
}

// Shared by a test and its WaiterThread, so it must outlive the thread. rounds is not reset
// between threads: a second thread given the same Waiter finds 5 and skips the delays.
struct Waiter {
    KEVENT start;
    KEVENT done;
    int rounds = 0;
};

void WaiterThread(PVOID context)
{
    auto *waiter = (Waiter *)context;
    KeWaitForSingleObject(&waiter->start, Executive, KernelMode, FALSE, nullptr);
    LARGE_INTEGER oneMs;
    // Negative times are relative and count units of 100 ns, so -10000 is 1 ms from now.
    oneMs.QuadPart = -10000;
    while (waiter->rounds < 5) {
        waiter->rounds++;
        KeDelayExecutionThread(KernelMode, FALSE, &oneMs);
    }
    // Must come before PsTerminateSystemThread, which does not return.
    KeSetEvent(&waiter->done, IO_NO_INCREMENT, FALSE);
    PsTerminateSystemThread(STATUS_SUCCESS);
}

// STATUS_MORE_PROCESSING_REQUIRED halts completion at this routine and leaves the IRP with its
// owner, who then has to free it.
NTSTATUS StopHere(PDEVICE_OBJECT, PIRP, PVOID context)
{
    (*(int *)context)++;
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS PassOn(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    (*(int *)context)++;
    // A routine that lets completion continue has to carry the pending mark up to its own stack
    // location, or the level above would not learn that the request was pended.
    if (irp->PendingReturned) {
        IoMarkIrpPending(irp);
    }
    return STATUS_CONTINUE_COMPLETION;
}

}  // namespace

TEST(KHostTime, TimersFireInOrderOfDueTimeOnlyWhenTimePasses)
{
    KHost k;
    TimerProbe early, late;
    KeInitializeTimer(&early.timer);
    KeInitializeDpc(&early.dpc, ProbeDpc, &early);
    KeInitializeTimer(&late.timer);
    KeInitializeDpc(&late.dpc, ProbeDpc, &late);
    LARGE_INTEGER due;
    due.QuadPart = -500 * 10000;
    // The later timer is armed first, so firing in the order of arming would be caught.
    KeSetTimer(&late.timer, due, &late.dpc);
    due.QuadPart = -100 * 10000;
    KeSetTimer(&early.timer, due, &early.dpc);

    // Settle lets ready work run without moving the clock, so neither timer is due yet.
    k.Settle();
    EXPECT_EQ(early.fired + late.fired, 0);
    k.Advance(100);
    EXPECT_EQ(early.fired, 1);
    EXPECT_EQ(early.firedAt, 100u);
    EXPECT_EQ(late.fired, 0);
    // TRUE means the timer was still queued: at 100 ms it had 400 ms to go. The next Advance
    // passes its 500 ms mark to show that it stays silent.
    EXPECT_TRUE(KeCancelTimer(&late.timer));
    k.Advance(1000);
    EXPECT_EQ(late.fired, 0);
    EXPECT_TRUE(KeReadStateTimer(&early.timer));
    std::string report;
    EXPECT_TRUE(k.Clean(&report)) << report;
}

TEST(KHostThreads, SystemThreadWaitsAndEndsAndItsObjectSignals)
{
    KHost k;
    Waiter waiter;
    KeInitializeEvent(&waiter.start, NotificationEvent, FALSE);
    KeInitializeEvent(&waiter.done, NotificationEvent, FALSE);
    HANDLE handle;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, nullptr, OBJ_KERNEL_HANDLE, nullptr, nullptr);
    ASSERT_EQ(PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, &attributes, nullptr, nullptr, WaiterThread, &waiter),
              STATUS_SUCCESS);
    PVOID thread = nullptr;
    ASSERT_EQ(ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, *PsThreadType, KernelMode, &thread, nullptr),
              STATUS_SUCCESS);
    // The reference taken above keeps the thread object valid for the wait below after the handle
    // is gone.
    ZwClose(handle);

    k.Settle();
    EXPECT_EQ(waiter.rounds, 0);
    KeSetEvent(&waiter.start, IO_NO_INCREMENT, FALSE);
    // The test thread waits: the other thread runs, and time passes for its delays.
    EXPECT_EQ(KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(waiter.rounds, 5);
    // Five delays of 1 ms each; nothing else in this test moves the clock.
    EXPECT_EQ(k.NowMs(), 5u);
    EXPECT_EQ(KeReadStateEvent(&waiter.done), 1);
    ObDereferenceObject(thread);
    std::string report;
    EXPECT_TRUE(k.Clean(&report)) << report;
}

TEST(KHostThreads, SystemThreadHandleOfTheCallingProcessIsAFault)
{
    // Without OBJ_KERNEL_HANDLE the handle would be one of the process that
    // sent the request the driver is serving.
    KHost k;
    Waiter waiter;
    // Already signalled and a notification event, so neither of the two threads is held at the
    // start.
    KeInitializeEvent(&waiter.start, NotificationEvent, TRUE);
    KeInitializeEvent(&waiter.done, NotificationEvent, FALSE);
    OBJECT_ATTRIBUTES plain;
    InitializeObjectAttributes(&plain, nullptr, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    // Both ways of leaving out the flag are tried, null attributes and attributes without it.
    // Creation still succeeds, and each adds one fault, giving the 2 below.
    for (POBJECT_ATTRIBUTES attributes : {(POBJECT_ATTRIBUTES) nullptr, &plain}) {
        HANDLE handle;
        ASSERT_EQ(PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, attributes, nullptr, nullptr, WaiterThread,
                                       &waiter),
                  STATUS_SUCCESS);
        ZwClose(handle);
        // Lets the thread finish before the next one uses the same Waiter; the first needs 5 ms
        // for its delays.
        k.Advance(10);
    }
    std::vector<std::string> faults = k.Faults();
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("OBJ_KERNEL_HANDLE"), std::string::npos);
}

TEST(KHostWait, TimedWaitTimesOutOnTheVirtualClock)
{
    KHost k;
    KEVENT event;
    KeInitializeEvent(&event, SynchronizationEvent, FALSE);
    LARGE_INTEGER timeout;
    timeout.QuadPart = -250 * 10000;
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &timeout), STATUS_TIMEOUT);
    EXPECT_EQ(k.NowMs(), 250u);
    // Nobody is waiting, so the event stays signalled and the next wait succeeds at once instead
    // of using its timeout.
    KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &timeout), STATUS_SUCCESS);
    EXPECT_EQ(KeReadStateEvent(&event), 0);  // a synchronization event resets when it releases a waiter
}

TEST(KHostRaces, AnotherProcessorSpinsOnALockTheInterruptedThreadHolds)
{
    // A hook after the release of one lock runs as another processor; it
    // wants a second lock the interrupted thread still holds, so it spins
    // until that is let go and finishes when the baton next passes.
    KHost k;
    KSPIN_LOCK outer;
    KSPIN_LOCK inner;
    KeInitializeSpinLock(&outer);
    KeInitializeSpinLock(&inner);
    std::vector<std::string> order;
    // The 1 means the first release of inner triggers the hook. It captures locals by reference,
    // so the Settle below must let it finish before the test returns.
    k.AfterRelease(&inner, 1, [&] {
        order.push_back("other starts");
        KIRQL irql;
        KeAcquireSpinLock(&outer, &irql);
        order.push_back("other has the lock");
        KeReleaseSpinLock(&outer, irql);
    });
    KIRQL outerIrql;
    KIRQL innerIrql;
    KeAcquireSpinLock(&outer, &outerIrql);
    KeAcquireSpinLock(&inner, &innerIrql);
    // The hook starts inside this call and spins on outer, which hands control back here.
    // innerIrql was saved with outer already held, so the IRQL stays at DISPATCH_LEVEL.
    KeReleaseSpinLock(&inner, innerIrql);
    order.push_back("holder goes on");
    KeReleaseSpinLock(&outer, outerIrql);
    order.push_back("holder let go");
    EXPECT_EQ(order, (std::vector<std::string>{"other starts", "holder goes on", "holder let go"}));
    k.Settle();
    EXPECT_EQ(order.back(), "other has the lock");
    EXPECT_TRUE(k.Clean());
}

TEST(KHostRaces, AReaderOfAnEventStandsStillUntilTheHookHasRun)
{
    KHost k;
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    uint64_t hookEnded = 0;
    // The hook sets the event and then sleeps 5 ms. The reader must return the old state, 0, yet
    // only after the sleep is over, which hookEnded and the clock confirm.
    k.AfterReadEvent(&event, [&] {
        KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
        LARGE_INTEGER delay;
        delay.QuadPart = -5 * 10000;
        KeDelayExecutionThread(KernelMode, FALSE, &delay);
        hookEnded = k.NowMs();
    });
    EXPECT_EQ(KeReadStateEvent(&event), 0);  // the state as read, before the hook
    EXPECT_EQ(hookEnded, 5u);
    EXPECT_EQ(k.NowMs(), 5u);
    EXPECT_EQ(KeReadStateEvent(&event), 1);
    EXPECT_TRUE(k.Clean());
}

TEST(KHostPool, TrackerReportsDoubleFreeNullFreeAndLeaks)
{
    KHost k;
    // The first character sits in the lowest byte, so the tag reads "abcd" in the report.
    const ULONG tag = 'a' | 'b' << 8 | 'c' << 16 | 'd' << 24;
    PVOID kept = ExAllocatePoolWithTag(NonPagedPool, 10, tag);
    PVOID freed = ExAllocatePoolWithTag(NonPagedPool, 20, tag);
    ExFreePool(freed);
    // The second free of the same block is one fault and the null free below is the other; the 10
    // bytes of kept stay live.
    ExFreePool(freed);
    ExFreePool(nullptr);
    EXPECT_EQ(k.Faults().size(), 2u);
    EXPECT_EQ(k.LivePoolBytes(tag), 10u);
    std::string report;
    EXPECT_FALSE(k.Clean(&report));
    EXPECT_NE(report.find("abcd 10"), std::string::npos) << report;
    ExFreePool(kept);
}

TEST(KHostPool, FreeingABlockWithAnArmedTimerIsAFault)
{
    KHost k;
    auto *timer = (PKTIMER)ExAllocatePoolWithTag(NonPagedPool, sizeof(KTIMER), 'T');
    KeInitializeTimer(timer);
    LARGE_INTEGER due;
    due.QuadPart = -10000;
    KeSetTimer(timer, due, nullptr);
    // The timer still has 1 ms to run, so the block is freed while the host has it queued.
    ExFreePool(timer);
    ASSERT_EQ(k.Faults().size(), 1u);
    EXPECT_NE(k.Faults()[0].find("timer"), std::string::npos);
    k.Advance(5);  // the timer is gone from the host: nothing touches freed memory
}

TEST(KHostIrp, CompletionRoutinesRunUpTheStackAndCanStopIt)
{
    KHost k;
    PIRP irp = IoAllocateIrp(2, FALSE);
    int top = 0, bottom = 0;
    // Our own request, two locations: the lower one's routine passes on, ours keeps the request.
    IoSetCompletionRoutine(irp, StopHere, &top, TRUE, TRUE, TRUE);
    // IoSetCompletionRoutine writes to the next stack location, so each call has to come before
    // the step that makes that location current.
    IoSetNextIrpStackLocation(irp);
    IoSetCompletionRoutine(irp, PassOn, &bottom, TRUE, TRUE, TRUE);
    IoSetNextIrpStackLocation(irp);
    irp->IoStatus.Status = STATUS_SUCCESS;
    // Completion starts at the lowest location: PassOn runs first and continues, then StopHere
    // keeps the request. That is why the first IoFreeIrp is legitimate and only the second is a
    // fault.
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    EXPECT_EQ(bottom, 1);
    EXPECT_EQ(top, 1);
    IoFreeIrp(irp);
    IoFreeIrp(irp);
    ASSERT_EQ(k.Faults().size(), 1u);
    EXPECT_NE(k.Faults()[0].find("not allocated"), std::string::npos);
}

TEST(KHostRemoveLock, ReleaseWithAnUnknownTagIsAFaultAndWaitEndsAtZero)
{
    KHost k;
    IO_REMOVE_LOCK lock;
    IoInitializeRemoveLock(&lock, 'L', 0, 0);
    int a = 0, b = 0;
    EXPECT_EQ(IoAcquireRemoveLock(&lock, &a), STATUS_SUCCESS);
    EXPECT_EQ(IoAcquireRemoveLock(&lock, &b), STATUS_SUCCESS);
    IoReleaseRemoveLock(&lock, &b);
    // The hold tagged &b is already gone, so this release matches no acquire and is the one fault.
    IoReleaseRemoveLock(&lock, &b);
    EXPECT_EQ(k.Faults().size(), 1u);
    // Gives up &a, the last hold, so the wait can end; from then on new acquires are refused with
    // STATUS_DELETE_PENDING.
    IoReleaseRemoveLockAndWait(&lock, &a);
    EXPECT_EQ(IoAcquireRemoveLock(&lock, &a), STATUS_DELETE_PENDING);
}

TEST(KHostUsb, DescriptorBuilderCountsInterfacesAndEndpoints)
{
    std::vector<uint8_t> config = khost::UsbConfiguration()
                                      .Interface(0, 0, 2, 2, 1)
                                      .Raw({5, 0x24, 0x00, 0x10, 0x01})
                                      .Endpoint(0x83, 3, 16, 9)
                                      .Interface(1, 0, 10, 0, 0)
                                      .Endpoint(0x81, 2, 64)
                                      .Endpoint(0x02, 2, 64)
                                      .Build();
    // 9 for the configuration header, 9 + 5 + 7 for the first interface with its raw bytes and
    // endpoint, 9 + 7 + 7 for the second: 53 in all, which the little-endian total length in bytes
    // 2 and 3 must repeat.
    ASSERT_EQ(config.size(), 9u + 9 + 5 + 7 + 9 + 7 + 7);
    EXPECT_EQ(config[2] | config[3] << 8, (int)config.size());
    EXPECT_EQ(config[4], 2);       // bNumInterfaces
    EXPECT_EQ(config[9 + 4], 1);   // first interface: one endpoint
    // The second interface starts at byte 30, so its endpoint count is byte 34. The raw descriptor
    // in the first interface must not be counted as an endpoint.
    EXPECT_EQ(config[9 + 9 + 5 + 7 + 4], 2);
}
