// Open and close, reads with their time-outs, writes with theirs, purge, and
// the bulk-in reader (back-pressure, failures, the CONNECT filter).
#include "serial_fixture.hpp"

namespace serialtest {
namespace {

// Every test here begins with a started port and one open handle, so a test of opening has to
// close that handle first. Tests that send cleanup and close by hand clear opened themselves, to
// keep the flag in step with a handle that is gone.
class ReadWriteTest : public SerialTest {
protected:
    void SetUp() override
    {
        // The order matters: Start needs the device that the base set-up provides, and Open needs
        // a started port.
        SerialTest::SetUp();
        Start();
        Open();
    }
};

TEST_F(ReadWriteTest, OnlyOneOpenAtATime)
{
    khost::IrpRef second = k.Create(port);
    EXPECT_EQ(second->status, STATUS_ACCESS_DENIED);
    // The refused open must not be counted, or the close of the first handle would leave the count
    // above zero.
    EXPECT_EQ(Ext()->OpenCount, 1);

    // Data still arriving shows that the refused open did not disturb the reader belonging to the
    // first handle.
    Receive("still works");
    EXPECT_EQ(Text(k.Read(port, 64)->data), "still works");

    CloseHandle();
    // With no handle open the answer is STATUS_ACCESS_DENIED. Between cleanup and close, reads,
    // writes and waits are refused with STATUS_CANCELLED instead.
    EXPECT_EQ(k.Read(port, 1)->status, STATUS_ACCESS_DENIED);
    EXPECT_EQ(k.Write(port, Bytes("x"))->status, STATUS_ACCESS_DENIED);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_BAUD_RATE, {}, 4)->status, STATUS_ACCESS_DENIED);
    Open();
    Receive("again");
    EXPECT_EQ(Text(k.Read(port, 64)->data), "again");
}

TEST_F(ReadWriteTest, FailedOpenLeavesNoTrace)
{
    CloseHandle();
    k.FailAllocations(SERIAL_TAG_HANDFLOW);
    EXPECT_EQ(k.Create(port)->status, STATUS_NO_MEMORY);
    // A count left at 1 by the failed open would make the Open below fail as a second open.
    EXPECT_EQ(Ext()->OpenCount, 0);
    Open();
}

TEST_F(ReadWriteTest, OpenThatCannotStartItsReadersFails)
{
    // With no reader the port would receive nothing: the open fails instead
    // and the next one works.
    CloseHandle();
    k.FailIrpAllocations(2);  // the pipe reset (not reported), then the first reader
    EXPECT_EQ(k.Create(port)->status, STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(Ext()->OpenCount, 0);
    EXPECT_EQ(Ext()->Opened, 0);
    // SerialStartReaders goes on to the bulk-in reader even when the interrupt reader got no
    // request, so one reader may be running when it reports failure. Null requests and no waiting
    // transfer show that the open stopped it. A request left behind would also make the next open
    // skip starting that reader.
    EXPECT_EQ(Ext()->BulkInIrp, nullptr);
    EXPECT_EQ(Ext()->InterruptIrp, nullptr);
    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 0u);
    Open();
    Receive("OK\r\n");
    EXPECT_EQ(Text(k.Read(port, 10)->data), "OK\r\n");
}

struct ReadTimeoutCase {
    // The first three go to SetTimeouts in this order, in milliseconds; length is the size of the
    // read in bytes, which the multiplier applies to.
    ULONG interval, multiplier, constant, length;
    long long expectedMs;  // -1: completes at once; 0: after 100 ns
};

class ReadTimeoutTest : public ReadWriteTest, public ::testing::WithParamInterface<ReadTimeoutCase> {};

// Checks both sides of the limit: for 150 ms the read must still be pending at 149 and done at
// 150. Running out of time is a success with zero bytes, not an error.
TEST_P(ReadTimeoutTest, EmptyReadCompletesWithNothingWhenItsTimeIsUp)
{
    const ReadTimeoutCase &c = GetParam();
    SetTimeouts(c.interval, c.multiplier, c.constant);
    uint64_t start = k.NowMs();
    khost::IrpRef read = k.Read(port, c.length);
    if (c.expectedMs < 0) {
        k.Settle();
    } else if (c.expectedMs == 0) {
        // Settling alone must not complete the read, which separates this case from the one that
        // completes at once; a single 100 ns tick then does.
        k.Settle();
        EXPECT_FALSE(read->done);
        k.AdvanceTicks(1);
    } else {
        k.Advance((uint64_t)c.expectedMs - 1);
        EXPECT_FALSE(read->done) << "completed after " << k.NowMs() - start << " ms";
        k.Advance(1);
    }
    ASSERT_TRUE(read->done);
    EXPECT_EQ(read->status, STATUS_SUCCESS);
    EXPECT_EQ(read->information, 0u);
    // An empty ring makes the read return pending even when its time is up at once; a read that
    // finds data returns STATUS_SUCCESS directly.
    EXPECT_EQ(read->returned, STATUS_PENDING);
}

// The total limit is length x multiplier + constant: 5 x 10 + 100 = 150, and 10 x 2 + 100 = 120. A
// multiplier of MAXULONG is not multiplied, so the constant 500 stands alone. The interval matters
// when the total is zero; in the last row the constant 30 decides, not the interval 50.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadTimeoutTest,
    ::testing::Values(ReadTimeoutCase{0, 0, 0, 10, -1},              // all zero: at once
                      ReadTimeoutCase{MAXULONG, 0, 0, 10, -1},       // the program's non-blocking read
                      ReadTimeoutCase{0, 10, 100, 5, 150},           // L x M + C
                      ReadTimeoutCase{MAXULONG, 2, 100, 10, 120},
                      ReadTimeoutCase{MAXULONG, MAXULONG, 500, 10, 500},
                      ReadTimeoutCase{25000, 0, 0, 10, 1000},        // long interval: one second
                      ReadTimeoutCase{50, 0, 0, 10, 0},              // interval only: 100 ns
                      ReadTimeoutCase{50, 0, 30, 10, 30}));

TEST_F(ReadWriteTest, ReadWithoutTimeLimitWaitsForDataAndEndsAtCleanup)
{
    // This combination sets no limit at all, so the read is still pending after a simulated
    // minute.
    SetTimeouts(MAXULONG, 0, MAXULONG);
    khost::IrpRef first = k.Read(port, 10);
    k.Advance(60000);
    EXPECT_FALSE(first->done);
    Receive("late");
    EXPECT_EQ(Text(first->data), "late");

    // A request still pending keeps the handle, so the close would never
    // come and every later open would be refused: cleanup ends them all.
    khost::IrpRef second = k.Read(port, 10);
    // One read is current and one is queued behind it, while the notification is held apart from
    // both; cleanup has to find all three.
    khost::IrpRef queued = k.Read(port, 10);
    khost::IrpRef notify = Ioctl(IOCTL_PORT_REMOVAL_NOTIFY, {}, sizeof(ULONG));
    uint64_t start = k.NowMs();
    EXPECT_EQ(k.Cleanup(port)->status, STATUS_SUCCESS);
    // Cleanup must end the requests itself: the simulated clock may not move while it runs.
    EXPECT_EQ(k.NowMs(), start);
    for (const khost::IrpRef &call : {second, queued, notify}) {
        ASSERT_TRUE(call->done);
        EXPECT_EQ(call->status, STATUS_CANCELLED);
        EXPECT_EQ(call->information, 0u);
    }
    EXPECT_TRUE(k.Outstanding().empty());
    EXPECT_EQ(k.Close(port)->status, STATUS_SUCCESS);
    opened = false;
    Open();
}

TEST_F(ReadWriteTest, CleanupEndsHeldWritesAndLaterRequestsOfTheHandleAreRefused)
{
    // A write the device does not take, with no write time-out, would keep
    // the handle as a read would: cleanup cancels it.
    SetTimeouts(MAXULONG, 0, MAXULONG);
    // Held bulk-out transfers stay pending in the device until they are completed or cancelled.
    usb->HoldOut(kBulkOut, true);
    khost::IrpRef held = k.Write(port, Bytes("AT\r"));
    k.Advance(60000);
    EXPECT_FALSE(held->done);
    EXPECT_EQ(k.Cleanup(port)->status, STATUS_SUCCESS);
    ASSERT_TRUE(held->done);
    EXPECT_EQ(held->status, STATUS_CANCELLED);
    EXPECT_EQ(held->information, 0u);

    // What the same handle still sends before its close is refused, not kept.
    usb->HoldOut(kBulkOut, false);
    // The requests are wrapped in lambdas so that each is sent inside the loop, after cleanup, and
    // checked before the next one goes out.
    struct Case {
        const char *what;
        std::function<khost::IrpRef()> send;
    } cases[] = {
        {"read", [&] { return k.Read(port, 10); }},
        {"write", [&] { return k.Write(port, Bytes("ATZ\r")); }},
        {"wait", [&] { return Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, sizeof(ULONG)); }},
    };
    // The device has sent data before the read is tried, so the refusal does not depend on there
    // being nothing to read.
    Receive("data");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        khost::IrpRef call = c.send();
        ASSERT_TRUE(call->done);
        EXPECT_EQ(call->status, STATUS_CANCELLED);
        EXPECT_EQ(call->information, 0u);
    }
    // The hold was lifted before the refused write, so an empty result means that its bytes never
    // reached the device.
    EXPECT_TRUE(usb->TakeOut(kBulkOut).empty());
    EXPECT_TRUE(k.Outstanding().empty());
    EXPECT_EQ(k.Close(port)->status, STATUS_SUCCESS);
    opened = false;

    // The next open serves them again.
    Open();
    khost::IrpRef write = k.Write(port, Bytes("ATZ\r"));
    k.Settle();
    ASSERT_TRUE(write->done);
    EXPECT_EQ(write->status, STATUS_SUCCESS);
    EXPECT_EQ(Text(usb->TakeOut(kBulkOut)), "ATZ\r");
}

// A read for 100 bytes completes with the first 4 that arrive; it neither waits to be filled nor
// runs to its 500 ms limit. SerialBulkInCompletion completes it right after storing the data in
// the ring.
TEST_F(ReadWriteTest, WaitingReadCompletesWithTheFirstData)
{
    SetTimeouts(MAXULONG, MAXULONG, 500);
    khost::IrpRef read = k.Read(port, 100);
    k.Advance(20);
    EXPECT_FALSE(read->done);
    Receive("OK\r\n");
    ASSERT_TRUE(read->done);
    EXPECT_EQ(Text(read->data), "OK\r\n");
    EXPECT_EQ(read->boost, SERIAL_IO_BOOST);
}

TEST_F(ReadWriteTest, ReadTakesWhatTheRingHoldsUpToItsLength)
{
    Receive("0123456789");
    khost::IrpRef all = k.Read(port, 100);
    EXPECT_EQ(all->returned, STATUS_SUCCESS);
    EXPECT_EQ(Text(all->data), "0123456789");

    Receive("abcdef");
    EXPECT_EQ(Text(k.Read(port, 4)->data), "abcd");
    // The ring holds two bytes by now, and a read asking for four takes those without waiting for
    // more.
    EXPECT_EQ(Text(k.Read(port, 4)->data), "ef");
}

// The cancelled read is taken from the middle of the queue, where a broken link would lose r4 or
// change the order.
TEST_F(ReadWriteTest, CancellingAQueuedReadKeepsTheOthersInOrder)
{
    SetTimeouts(0, 0, 60000);
    khost::IrpRef r1 = k.Read(port, 10);
    khost::IrpRef r2 = k.Read(port, 10);
    khost::IrpRef r3 = k.Read(port, 10);
    khost::IrpRef r4 = k.Read(port, 10);
    EXPECT_TRUE(k.Cancel(r3));
    EXPECT_EQ(r3->status, STATUS_CANCELLED);
    EXPECT_EQ(r3->information, 0u);

    // Each arrival completes one read, the current one, and the next read then becomes current.
    // With r3 gone, the third arrival belongs to r4.
    Receive("a");
    Receive("b");
    Receive("c");
    EXPECT_EQ(Text(r1->data), "a");
    EXPECT_EQ(Text(r2->data), "b");
    EXPECT_EQ(Text(r4->data), "c");
}

// A read's time starts when it becomes current, with the time-outs in force when it was sent. r1
// is cancelled at 100 ms, so r2 ends at 100 + 300 = 400 ms and r3 at 400 + 700 = 1100 ms.
TEST_F(ReadWriteTest, CancellingTheCurrentReadMakesTheNextCurrentWithItsOwnTimeout)
{
    SetTimeouts(0, 0, 300);
    khost::IrpRef r1 = k.Read(port, 10);
    khost::IrpRef r2 = k.Read(port, 10);
    // This change applies to r3; r2, already queued, keeps its 300 ms.
    SetTimeouts(0, 0, 700);
    khost::IrpRef r3 = k.Read(port, 10);
    k.Advance(100);
    EXPECT_TRUE(k.Cancel(r1));
    EXPECT_EQ(r1->status, STATUS_CANCELLED);

    k.Advance(299);
    EXPECT_FALSE(r2->done);
    k.Advance(1);
    EXPECT_TRUE(r2->done);
    EXPECT_EQ(r2->status, STATUS_SUCCESS);
    k.Advance(699);
    EXPECT_FALSE(r3->done);
    k.Advance(1);
    EXPECT_TRUE(r3->done);
}

TEST_F(ReadWriteTest, CleanupEndsAReadAndAWriteWithArmedTimersAtOnce)
{
    // The read gets 5000 ms and the write 300 ms, so both timers are running when cleanup comes
    // and neither may delay it.
    SetTimeouts(0, 0, 5000, 0, 300);
    usb->HoldOut(kBulkOut, true);
    khost::IrpRef read = k.Read(port, 10);
    khost::IrpRef write = k.Write(port, Bytes("AT\r"));
    uint64_t start = k.NowMs();
    khost::IrpRef cleanup = k.Cleanup(port);
    EXPECT_TRUE(cleanup->done);
    EXPECT_EQ(k.NowMs() - start, 0u);
    ASSERT_TRUE(read->done);
    EXPECT_EQ(read->status, STATUS_CANCELLED);
    ASSERT_TRUE(write->done);
    EXPECT_EQ(write->status, STATUS_CANCELLED);
    EXPECT_EQ(k.Close(port)->status, STATUS_SUCCESS);
    opened = false;
}

TEST_F(ReadWriteTest, FlowControlSettingsStayUntilClose)
{
    // A control request of the handle may still be on its way when cleanup
    // runs; it reads the settings until the close.
    EXPECT_EQ(k.Cleanup(port)->status, STATUS_SUCCESS);
    khost::IrpRef late = Ioctl(IOCTL_SERIAL_GET_HANDFLOW, {}, sizeof(SERIAL_HANDFLOW));
    EXPECT_EQ(late->status, STATUS_SUCCESS);
    EXPECT_EQ(late->information, sizeof(SERIAL_HANDFLOW));
    // The settings live in one pool block that outlasts cleanup and is freed by the close. Freeing
    // it earlier would leave a late control request reading freed memory.
    EXPECT_EQ(k.LivePoolBlocks(SERIAL_TAG_HANDFLOW), 1u);
    EXPECT_EQ(k.Close(port)->status, STATUS_SUCCESS);
    opened = false;
    EXPECT_EQ(k.LivePoolBlocks(SERIAL_TAG_HANDFLOW), 0u);
}

TEST_F(ReadWriteTest, WriteGoesOutAsOneTransfer)
{
    khost::IrpRef write = k.Write(port, Bytes("ATZ\r"));
    EXPECT_EQ(write->returned, STATUS_PENDING);
    k.Settle();
    ASSERT_TRUE(write->done);
    EXPECT_EQ(write->status, STATUS_SUCCESS);
    EXPECT_EQ(write->information, 4u);
    EXPECT_EQ(Text(usb->TakeOut(kBulkOut)), "ATZ\r");

    SERIALPERF_STATS stats{};
    khost::IrpRef call = Ioctl(IOCTL_SERIAL_GET_STATS, {}, sizeof(stats));
    memcpy(&stats, call->data.data(), sizeof(stats));
    // The modem port does not count sent bytes in these statistics, so the expected value depends
    // on the build.
    EXPECT_EQ(stats.TransmittedCount, kModemPort ? 0u : 4u);

    // An empty write is refused rather than sent as a transfer of no bytes.
    EXPECT_EQ(k.Write(port, {})->status, STATUS_UNSUCCESSFUL);
}

// All three transfers are with the device at once, but the time-out runs for the oldest write
// alone and starts afresh for the next. They therefore end at 100, 200 and 300 ms; a separate
// timer for each would end them all at 100.
TEST_F(ReadWriteTest, WriteTimeoutCancelsTheOldestWriteInTurn)
{
    SetTimeouts(0, 0, 0, 0, 100);
    usb->HoldOut(kBulkOut, true);
    khost::IrpRef w1 = k.Write(port, Bytes("one"));
    khost::IrpRef w2 = k.Write(port, Bytes("two"));
    khost::IrpRef w3 = k.Write(port, Bytes("three"));
    EXPECT_EQ(usb->WaitingTransfers(kBulkOut), 3u);

    k.Advance(99);
    EXPECT_FALSE(w1->done);
    k.Advance(1);
    EXPECT_TRUE(w1->done);
    EXPECT_EQ(w1->status, STATUS_CANCELLED);
    EXPECT_FALSE(w2->done);
    k.Advance(100);
    EXPECT_TRUE(w2->done);
    EXPECT_FALSE(w3->done);
    k.Advance(100);
    EXPECT_TRUE(w3->done);
    EXPECT_EQ(w3->information, 0u);
}

TEST_F(ReadWriteTest, WriteFinishingWhileItsTimeoutCancelsItCompletesOnce)
{
    SetTimeouts(0, 0, 0, 0, 100);
    usb->HoldOut(kBulkOut, true);
    khost::IrpRef write = k.Write(port, Bytes("race"));
    // The transfer finishes on another processor just as the time-out cancels it.
    k.BeforeCancel(write->irp, [&] { usb->CompleteOut(kBulkOut); });
    // The hook completes the transfer after the time-out has chosen this write but before the
    // cancel takes effect. The write must keep its real result of 4 bytes.
    k.Advance(100);
    ASSERT_TRUE(write->done);
    EXPECT_EQ(write->status, STATUS_SUCCESS);
    EXPECT_EQ(write->information, 4u);
    // One cancel call proves that the time-out did reach the write, so the race really took place.
    EXPECT_EQ(k.CancelCalls(), 1);
}

// The same race as with the time-out, reached through the purge, which must succeed although its
// cancel came too late.
TEST_F(ReadWriteTest, WriteFinishingWhilePurgeCancelsItCompletesOnce)
{
    usb->HoldOut(kBulkOut, true);
    khost::IrpRef write = k.Write(port, Bytes("race"));
    k.BeforeCancel(write->irp, [&] { usb->CompleteOut(kBulkOut); });
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_PURGE, Ulong(SERIAL_PURGE_TXABORT))->status, STATUS_SUCCESS);
    ASSERT_TRUE(write->done);
    EXPECT_EQ(write->status, STATUS_SUCCESS);
    EXPECT_EQ(write->information, 4u);
}

TEST_F(ReadWriteTest, PurgeEndsReadsAndWritesAndEmptiesTheRing)
{
    SetTimeouts(0, 0, 60000);
    usb->HoldOut(kBulkOut, true);
    khost::IrpRef r1 = k.Read(port, 10);
    khost::IrpRef r2 = k.Read(port, 10);
    khost::IrpRef w1 = k.Write(port, Bytes("one"));
    khost::IrpRef w2 = k.Write(port, Bytes("two"));

    khost::IrpRef purge = Ioctl(IOCTL_SERIAL_PURGE, Ulong(SERIAL_PURGE_RXABORT | SERIAL_PURGE_TXABORT), 4);
    EXPECT_EQ(purge->status, STATUS_SUCCESS);
    // Current and queued reads end alike, and so do both writes held by the device.
    for (const khost::IrpRef &call : {r1, r2, w1, w2}) {
        EXPECT_TRUE(call->done);
        EXPECT_EQ(call->status, STATUS_CANCELLED);
        EXPECT_EQ(call->information, 0u);
    }

    // No read is pending now, so these bytes stay in the ring until the purge discards them.
    Receive("stale");
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_PURGE, Ulong(SERIAL_PURGE_RXCLEAR))->status, STATUS_SUCCESS);
    // Makes the read non-blocking; under the 60000 ms limit set above, it would stay pending on
    // the empty ring.
    SetTimeouts(MAXULONG, 0, 0);
    EXPECT_EQ(k.Read(port, 10)->information, 0u);
}

TEST_F(ReadWriteTest, ReaderPausesNearlyFullAndResumesAfterARead)
{
    const size_t level = SERIAL_RING_PAUSE_LEVEL;
    std::string chunk(SERIAL_BULKIN_BUFFER_SIZE, 'x');
    for (size_t filled = 0; filled < level;) {
        // The last chunk is cut short so that the ring ends exactly at the pause level, the
        // highest fill at which SerialStartBulkIn still submits.
        size_t n = std::min(chunk.size(), level - filled);
        Receive(chunk.substr(0, n));
        filled += n;
    }
    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 1u) << "at the pause level the reader goes on";
    Receive("y");
    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 0u) << "one byte more and it pauses";
    // Opening the port resets the pipe too, so the resets are compared with this count rather than
    // with zero.
    int resets = usb->Resets(kBulkIn);

    k.Advance(500);
    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 0u);
    khost::IrpRef read = k.Read(port, 4096);
    EXPECT_EQ(read->information, 4096u);
    // The paused reader's work item looks at the ring every 100 ms, so the restart can lag behind
    // the read by that long. It resets the pipe once before submitting again.
    k.Advance(100);
    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 1u);
    EXPECT_EQ(usb->Resets(kBulkIn), resets + 1);
}

TEST_F(ReadWriteTest, FailingTransfersAreRetriedABoundedNumberOfTimes)
{
    int before = usb->Submissions(kBulkIn);
    // A lower driver that fails every transfer at once would recurse without a bound.
    usb->FailTransfers(kBulkIn, STATUS_UNSUCCESSFUL, USBD_STATUS_STALL_PID, true);
    // Fails the waiting transfer, and each resubmission then fails in turn. The first failure
    // brings resubmission 1, failure number SERIAL_MAX_TRANSFER_RETRIES brings the last one, and
    // the failure after that ends the reader. The submissions since the start thus equal the retry
    // limit.
    usb->FailIn(kBulkIn, STATUS_UNSUCCESSFUL, USBD_STATUS_STALL_PID);
    k.Advance(1000);
    EXPECT_EQ(usb->Submissions(kBulkIn) - before, SERIAL_MAX_TRANSFER_RETRIES);
    // SerialStopReaders waits for this event, so a reader that gives up without setting it would
    // hang the close.
    EXPECT_EQ(KeReadStateEvent(&Ext()->BulkInStoppedEvent), 1);

    // The next open starts the reader again.
    CloseHandle();
    // The failure has to be lifted before the open, or the new reader would use up its retries as
    // well. Closing first matters too, as a reader whose request still exists is not started
    // again.
    usb->ClearFailure(kBulkIn);
    Open();
    Receive("back");
    EXPECT_EQ(Text(k.Read(port, 10)->data), "back");
}

// A CRC error is not a stop status, so it costs one resubmission. The good transfer that follows
// sets the count of consecutive errors back to zero.
TEST_F(ReadWriteTest, AnErrorBetweenGoodTransfersIsRetried)
{
    int before = usb->Submissions(kBulkIn);
    usb->FailIn(kBulkIn, STATUS_UNSUCCESSFUL, USBD_STATUS_CRC);
    EXPECT_EQ(usb->Submissions(kBulkIn), before + 1);
    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 1u);
    Receive("fine");
    EXPECT_EQ(Text(k.Read(port, 10)->data), "fine");
}

// The request status and the request block's own status are given separately, because
// SerialIsTransferStopped looks at both.
struct StopCase {
    NTSTATUS status;
    USBD_STATUS urbStatus;
};

class StopStatusTest : public ReadWriteTest, public ::testing::WithParamInterface<StopCase> {};

// One such failure ends the reader with no retry, and the stopped event must be set for a later
// SerialStopReaders.
TEST_P(StopStatusTest, EndsTheReaderWithoutResubmitting)
{
    int before = usb->Submissions(kBulkIn);
    usb->FailIn(kBulkIn, GetParam().status, GetParam().urbStatus);
    k.Settle();
    EXPECT_EQ(usb->Submissions(kBulkIn), before);
    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 0u);
    EXPECT_EQ(KeReadStateEvent(&Ext()->BulkInStoppedEvent), 1);
}

// The rows follow the conditions of SerialIsTransferStopped, leaving out the one that needs the
// device in D3. In all but the last, one of the two values means stop and the other does not; the
// last needs both together.
INSTANTIATE_TEST_SUITE_P(
    Table, StopStatusTest,
    ::testing::Values(StopCase{STATUS_UNSUCCESSFUL, SERIAL_USBD_STATUS_STOPPED},
                      StopCase{STATUS_DEVICE_REMOVED, USBD_STATUS_SUCCESS},
                      StopCase{STATUS_DEVICE_NOT_CONNECTED, USBD_STATUS_SUCCESS},
                      StopCase{STATUS_UNSUCCESSFUL, USBD_STATUS_INVALID_PARAMETER},
                      StopCase{STATUS_UNSUCCESSFUL, USBD_STATUS_CANCELED},
                      StopCase{STATUS_CANCELLED, USBD_STATUS_SUCCESS},
                      StopCase{STATUS_UNSUCCESSFUL, USBD_STATUS_ENDPOINT_HALTED},
                      StopCase{STATUS_NO_SUCH_DEVICE, USBD_STATUS_DEVICE_GONE}));

TEST_F(ReadWriteTest, UnpluggingEndsBothReadersWithoutAStorm)
{
    CloseHandle();
    Remove();
    usb.reset();
    // The port is plugged in again with the modem configuration so that the interrupt reader runs
    // beside the bulk-in reader.
    usb = Plug(ModemConfiguration(), u"COM9");
    Start();
    Open();
    // Counted after the open, when both readers have submitted their first transfers; equal counts
    // after unplugging mean that neither tried again.
    int bulk = usb->Submissions(kBulkIn);
    int interrupt = usb->Submissions(kInterrupt);
    usb->Unplug();
    k.Advance(100);
    EXPECT_EQ(usb->Submissions(kBulkIn), bulk);
    EXPECT_EQ(usb->Submissions(kInterrupt), interrupt);
}

#if SERIAL_MODEM_PORT

// The filter's value before the write is part of the case, so that a write which clears it can be
// told from one which leaves it alone.
struct Ats7Case {
    const char *write;
    UCHAR before;
    UCHAR after;
};

class Ats7Test : public ReadWriteTest, public ::testing::WithParamInterface<Ats7Case> {};

TEST_P(Ats7Test, WritesBeginningAts7SetTheConnectFilter)
{
    Ext()->ConnectFilter = GetParam().before;
    k.Write(port, Bytes(GetParam().write));
    EXPECT_EQ(Ext()->ConnectFilter, GetParam().after);
}

// The filter goes on for exactly seven bytes with the digit 1. Any other write in the table that
// begins with "ATS7=" turns it off, including the eight bytes of "ATS7=10\r". "ATS7" without the
// equals sign changes nothing.
INSTANTIATE_TEST_SUITE_P(Table, Ats7Test,
                         ::testing::Values(Ats7Case{"ATS7=1\r", 0, 1},    // seven bytes, digit 1
                                           Ats7Case{"ATS7=1", 1, 0},      // six bytes
                                           Ats7Case{"ATS7=0\r", 1, 0},
                                           Ats7Case{"ATS7=10\r", 1, 0},
                                           Ats7Case{"ATS7=", 1, 0},
                                           Ats7Case{"ATZ\r", 1, 1},      // other writes leave it
                                           Ats7Case{"ATZ\r", 0, 0},
                                           Ats7Case{"ATS7", 1, 1}));

TEST_F(ReadWriteTest, ConnectFilterDropsOnlyTheConnectResult)
{
    k.Write(port, Bytes("ATS7=1\r"));
    ASSERT_EQ(Ext()->ConnectFilter, 1);

    // The result line goes together with its CR and LF, while the line end before it stays, so the
    // two pieces of data remain on separate lines.
    Receive("data before\r\nCONNECT 115200\r\ndata after");
    EXPECT_EQ(Text(k.Read(port, 100)->data), "data before\r\ndata after");

    // The start of a transfer counts as the start of a line, and dropping stops after the line
    // end, so "~}#" is kept.
    Receive("CONNECT\r\n~}#");
    EXPECT_EQ(Text(k.Read(port, 100)->data), "~}#");

    // Split over two transfers, or not at the start of a line: data, kept.
    Receive("xCONNEC");
    // SerialFilterConnect sees one transfer at a time, so it cannot join this byte to the "CONNEC"
    // before it. In "DISCONNECTED" the word follows an S, not a line end.
    Receive("T");
    Receive("DISCONNECTED");
    EXPECT_EQ(Text(k.Read(port, 100)->data), "xCONNECTDISCONNECTED");

    k.Write(port, Bytes("ATS7=0\r"));
    Receive("CONNECT 9600\r\n");
    EXPECT_EQ(Text(k.Read(port, 100)->data), "CONNECT 9600\r\n");
}

#endif

}  // namespace
}  // namespace serialtest
