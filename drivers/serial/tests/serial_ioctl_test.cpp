// The serial control requests and the waiting for serial events.
#include "serial_fixture.hpp"

#include <cstring>

namespace serialtest {
namespace {

// Gives each test a port that has already been started and opened, so its first request meets the
// state the open leaves: DTR and RTS on (modem control 3), 0 baud, an empty wait mask and a DSR
// change not yet reported. Expected values in the tests count from there.
class IoctlTest : public SerialTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because Start and Open act on the port it plugs in.
        SerialTest::SetUp();
        Start();
        Open();
    }

    // Port on the modem function (interrupt endpoint for the serial state), in any build.
    void UseModemFunction()
    {
        // The old port must be closed and removed while its device still exists. Plug then makes
        // the new device's port the current one, so the later helpers address it.
        CloseHandle();
        Remove();
        usb.reset();
        usb = Plug(ModemConfiguration(), u"COM9");
        Start();
        Open();
    }

    void Notify(UCHAR code, UCHAR state)
    {
        // An eight-byte notification header (request type 0xA1, the code, value 0, index 0, length
        // 2 with the low byte first), then the two data bytes it announces. The state sits in the
        // low data byte: bit 0 is DCD and bit 1 is DSR.
        usb->SendIn(kInterrupt, {0xA1, code, 0, 0, 0, 0, 2, 0, state, 0});
    }

    // Reading has a side effect: the change bits are cleared by it, so two calls in a row can give
    // different values.
    ULONG ModemStatus()
    {
        khost::IrpRef call = Ioctl(IOCTL_SERIAL_GET_MODEMSTATUS, {}, sizeof(ULONG));
        EXPECT_EQ(call->status, STATUS_SUCCESS);
        return call->Ulong();
    }

    // Lists the line state values in the order they were sent, starting with the one from the
    // open. Bit 0 is DTR and bit 1 is RTS, so 3 means both are on.
    std::vector<uint16_t> LineStateValues() const
    {
        std::vector<uint16_t> values;
        for (const auto &request : ClassRequests(USB_CDC_SET_CONTROL_LINE_STATE)) {
            values.push_back(request.value);
        }
        return values;
    }
};

// Gives the bytes of a value as they lie in memory, to send as input or to compare with output.
// Padding is copied too, so a structure that has any must be zeroed first. It suits plain
// structures that may be copied with memcpy.
template <typename T> std::vector<uint8_t> Raw(const T &value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// One request sent to a freshly opened port, with the answer it must get.
struct IoctlCase {
    const char *name;
    ULONG code;
    std::vector<uint8_t> input;
    ULONG outputLength;
    NTSTATUS status;
    // Bytes returned for a request with output. Requests that only take input vary: SET_CHARS and
    // PURGE report the size they consumed, SET_QUEUE_SIZE reports 0. The failing rows all expect
    // 0.
    ULONG_PTR information;
    std::vector<uint8_t> output;  // checked when not empty
};

SERIAL_COMMPROP Properties()
{
    SERIAL_COMMPROP p;
    // The GetProperties row compares all 64 bytes, so the fields not set below and the padding at
    // the end must be zero rather than stack contents.
    memset(&p, 0, sizeof(p));
    p.PacketLength = 64;
    p.PacketVersion = 2;
    p.ServiceMask = 1;
    p.MaxTxQueue = 1500;
    p.MaxRxQueue = 1500;
    p.MaxBaud = 0x10000000;
    p.ProvSubType = 1;
    p.ProvCapabilities = 0xFF;
    p.SettableParams = 0x7F;
    p.SettableBaud = 0x1006FFFF;
    p.SettableData = 0x000F;
    p.SettableStopParity = 0x1F07;
    return p;
}

// The code differs by build: 0x222004 with SERIAL_MODEM_PORT set, 0x222000 without. The table
// expects it to be answered like an unknown code.
const ULONG kOtherNotify = SERIAL_MODEM_PORT ? 0x222004 : 0x222000;
// The status for the two private codes depends on the build as well: either an explicit refusal or
// the answer for unknown codes.
const NTSTATUS kPrivate = SERIAL_REFUSE_PRIVATE_CODES ? STATUS_NOT_SUPPORTED : STATUS_INVALID_PARAMETER;

// The rows don't depend on each other's order, because each runs on its own port. Adding a row is
// enough to add a test; its name must be unique and made of letters and digits, since it becomes
// part of the test name.
std::vector<IoctlCase> Cases()
{
    // The flow settings stored by the open, in member order: ControlHandShake, FlowReplace,
    // XonLimit, XoffLimit.
    SERIAL_HANDFLOW openFlow = {SERIAL_DTR_CONTROL | SERIAL_CTS_HANDSHAKE, SERIAL_RTS_CONTROL, 2048, 512};
    SERIAL_LINE_CONTROL eightNoneOne = {STOP_BIT_1, NO_PARITY, 8};
    SERIAL_STATUS empty;
    memset(&empty, 0, sizeof(empty));
    SERIALPERF_STATS zero;
    memset(&zero, 0, sizeof(zero));
    // Several requests appear twice to fix the exact size limit: GET_TIMEOUTS succeeds with 20
    // bytes of output and fails with 19, GET_HANDFLOW with 16 and 15, GET_PROPERTIES with 64 and
    // 63.
    return {
        {"SetQueueSize", IOCTL_SERIAL_SET_QUEUE_SIZE, std::vector<uint8_t>(8), 0, STATUS_SUCCESS, 0, {}},
        {"BreakOn", IOCTL_SERIAL_SET_BREAK_ON, {}, 0, STATUS_SUCCESS, 0, {}},
        {"BreakOff", IOCTL_SERIAL_SET_BREAK_OFF, {}, 0, STATUS_SUCCESS, 0, {}},
        {"ResetDevice", IOCTL_SERIAL_RESET_DEVICE, {}, 0, STATUS_SUCCESS, 0, {}},
        {"Xoff", IOCTL_SERIAL_SET_XOFF, {}, 0, STATUS_SUCCESS, 0, {}},
        {"Xon", IOCTL_SERIAL_SET_XON, {}, 0, STATUS_SUCCESS, 0, {}},
        {"XoffCounter", IOCTL_SERIAL_XOFF_COUNTER, std::vector<uint8_t>(8), 0, STATUS_SUCCESS, 0, {}},
        {"LsrMstInsert", IOCTL_SERIAL_LSRMST_INSERT, {0}, 0, STATUS_SUCCESS, 0, {}},
        {"FifoControl", IOCTL_SERIAL_SET_FIFO_CONTROL, Ulong(7), 0, STATUS_SUCCESS, 0, {}},
        {"GetTimeouts", IOCTL_SERIAL_GET_TIMEOUTS, {}, 20, STATUS_SUCCESS, 20, std::vector<uint8_t>(20)},
        {"GetTimeoutsShort", IOCTL_SERIAL_GET_TIMEOUTS, {}, 19, STATUS_BUFFER_TOO_SMALL, 0, {}},
        {"GetWaitMask", IOCTL_SERIAL_GET_WAIT_MASK, {}, 4, STATUS_SUCCESS, 4, Ulong(0)},
        {"GetBaudRate", IOCTL_SERIAL_GET_BAUD_RATE, {}, 4, STATUS_SUCCESS, 4, Ulong(0)},
        {"GetBaudRateShort", IOCTL_SERIAL_GET_BAUD_RATE, {}, 3, STATUS_BUFFER_TOO_SMALL, 0, {}},
        {"SetBaudRateShort", IOCTL_SERIAL_SET_BAUD_RATE, {1, 2, 3}, 0, STATUS_BUFFER_TOO_SMALL, 0, {}},
        {"GetLineControl", IOCTL_SERIAL_GET_LINE_CONTROL, {}, 3, STATUS_SUCCESS, 3, Raw(eightNoneOne)},
        {"SetLineControlShort", IOCTL_SERIAL_SET_LINE_CONTROL, {0, 0}, 0, STATUS_BUFFER_TOO_SMALL, 0, {}},
        {"GetChars", IOCTL_SERIAL_GET_CHARS, {}, 6, STATUS_SUCCESS, 6, std::vector<uint8_t>(6)},
        {"GetHandflow", IOCTL_SERIAL_GET_HANDFLOW, {}, 16, STATUS_SUCCESS, 16, Raw(openFlow)},
        {"GetHandflowShort", IOCTL_SERIAL_GET_HANDFLOW, {}, 15, STATUS_BUFFER_TOO_SMALL, 0, {}},
        {"GetCommStatus", IOCTL_SERIAL_GET_COMMSTATUS, {}, 20, STATUS_SUCCESS, 20, Raw(empty)},
        {"GetProperties", IOCTL_SERIAL_GET_PROPERTIES, {}, 64, STATUS_SUCCESS, 64, Raw(Properties())},
        {"GetPropertiesShort", IOCTL_SERIAL_GET_PROPERTIES, {}, 63, STATUS_BUFFER_TOO_SMALL, 0, {}},
        {"GetDtrRts", IOCTL_SERIAL_GET_DTRRTS, {}, 4, STATUS_SUCCESS, 4, Ulong(0xFFFFFFFF)},
        {"ConfigSize", IOCTL_SERIAL_CONFIG_SIZE, {}, 4, STATUS_SUCCESS, 4, Ulong(0)},
        {"GetStats", IOCTL_SERIAL_GET_STATS, {}, 24, STATUS_SUCCESS, 24, Raw(zero)},
        {"ClearStats", IOCTL_SERIAL_CLEAR_STATS, {}, 0, STATUS_SUCCESS, 0, {}},
        {"GetModemControl", IOCTL_SERIAL_GET_MODEM_CONTROL, {}, 4, STATUS_SUCCESS, 4, Ulong(3)},
        {"SetChars", IOCTL_SERIAL_SET_CHARS, std::vector<uint8_t>(6), 0, STATUS_SUCCESS, 6, {}},
        {"Purge", IOCTL_SERIAL_PURGE, Ulong(SERIAL_PURGE_TXCLEAR), 0, STATUS_SUCCESS, 4, {}},
        {"PurgeShort", IOCTL_SERIAL_PURGE, {}, 0, STATUS_BUFFER_TOO_SMALL, 0, {}},
        {"SetWaitMaskShort", IOCTL_SERIAL_SET_WAIT_MASK, {1}, 0, STATUS_BUFFER_TOO_SMALL, 0, {}},
        {"WaitOnMaskShort", IOCTL_SERIAL_WAIT_ON_MASK, {}, 2, STATUS_BUFFER_TOO_SMALL, 0, {}},
        {"NotifyShort", IOCTL_PORT_REMOVAL_NOTIFY, {}, 3, STATUS_BUFFER_TOO_SMALL, 0, {}},
        {"ImmediateCharTwoBytes", IOCTL_SERIAL_IMMEDIATE_CHAR, {'a', 'b'}, 0, STATUS_INVALID_PARAMETER, 0, {}},
        {"GetCommConfig", IOCTL_SERIAL_GET_COMMCONFIG, {}, 64, STATUS_INVALID_PARAMETER, 0, {}},
        {"SetCommConfig", IOCTL_SERIAL_SET_COMMCONFIG, std::vector<uint8_t>(64), 0, STATUS_INVALID_PARAMETER, 0, {}},
        {"Unknown", CTL_CODE(FILE_DEVICE_SERIAL_PORT, 40, METHOD_BUFFERED, FILE_ANY_ACCESS), {}, 4,
         STATUS_INVALID_PARAMETER, 0, {}},
        {"OtherBuildsNotify", kOtherNotify, {}, 4, STATUS_INVALID_PARAMETER, 0, {}},
        {"PrivateA", 0x1B3E80, {}, 4, kPrivate, 0, {}},
        {"PrivateB", 0x223414, {}, 4, kPrivate, 0, {}},
    };
}

// The fixture supplies the open port and the parameter interface the row. Googletest builds a new
// object for each row, so settings don't carry over.
class IoctlTableTest : public IoctlTest, public ::testing::WithParamInterface<IoctlCase> {};

TEST_P(IoctlTableTest, AnswersAsTabled)
{
    const IoctlCase &c = GetParam();
    khost::IrpRef call = Ioctl(c.code, c.input, c.outputLength);
    // Stops here if the request is still pending, as its status and data would mean nothing yet.
    ASSERT_TRUE(call->done);
    EXPECT_EQ(call->status, c.status);
    EXPECT_EQ(call->information, c.information);
    if (!c.output.empty()) {
        EXPECT_EQ(call->data, c.output);
    }
    // The same boost is expected for failed requests as for successful ones.
    EXPECT_EQ(call->boost, SERIAL_IO_BOOST);
}

INSTANTIATE_TEST_SUITE_P(Table, IoctlTableTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<IoctlCase> &info) { return std::string(info.param.name); });

TEST_F(IoctlTest, SettingsAreStoredAndReportedBack)
{
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_TIMEOUTS, Timeouts(1, 2, 3, 4, 5))->status, STATUS_SUCCESS);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_TIMEOUTS, {}, 20)->data, Timeouts(1, 2, 3, 4, 5));
    SERIAL_CHARS chars = {0x1A, 0, 0, 0x7E, 0x11, 0x13};
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_CHARS, Raw(chars))->status, STATUS_SUCCESS);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_CHARS, {}, 6)->data, Raw(chars));
    // The open left 3, so reading back 1 shows that the request replaces the whole value and
    // doesn't just add bits. Its information is the four bytes of input.
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_MODEM_CONTROL, Ulong(1))->information, 4u);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_MODEM_CONTROL, {}, 4)->Ulong(), 1u);
}

// Both builds run the same requests and give the client the same answers. They differ in what
// reaches the device: a line coding for each change on the modem port, no control request at all
// on the others.
TEST_F(IoctlTest, LineSettingsReachOnlyTheModemPortsDevice)
{
    // Drops what the open sent, so that the counts below cover this test's requests alone.
    usb->ClearControlRequests();
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_BAUD_RATE, Ulong(115200))->information, 4u);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_BAUD_RATE, {}, 4)->Ulong(), 115200u);
    Ioctl(IOCTL_SERIAL_SET_BAUD_RATE, Ulong(115200));  // unchanged: nothing sent

    SERIAL_LINE_CONTROL control = {STOP_BITS_2, EVEN_PARITY, 7};
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_LINE_CONTROL, Raw(control))->status, STATUS_SUCCESS);
    // The reported line control stays at 8 data bits, no parity and one stop bit even after 7
    // bits, even parity and two stop bits were set. The new setting shows up in the coding sent to
    // the device.
    SERIAL_LINE_CONTROL reported = {STOP_BIT_1, NO_PARITY, 8};
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_LINE_CONTROL, {}, 3)->data, Raw(reported));

    std::vector<khost::UsbControlRequest> codings = ClassRequests(USB_CDC_SET_LINE_CODING);
    if (!kModemPort) {
        EXPECT_TRUE(usb->ControlRequests().empty());
        return;
    }
    // Three set requests ran, but the repeated baud rate sends nothing, which leaves one coding
    // for the rate and one for the line control.
    ASSERT_EQ(codings.size(), 2u);
    // Open stores 0 baud, one stop bit, no parity, 7 data bits; the client then sets its own.
    EXPECT_EQ(codings[0].data, std::vector<uint8_t>({0x00, 0xC2, 0x01, 0x00, 0, 0, 7}));
    // The rate comes first, low byte first: 0x0001C200 is 115200. Two stop bits (2), even parity
    // (2) and 7 data bits follow. The rate is carried over from the earlier request, as each
    // coding holds all the settings.
    EXPECT_EQ(codings[1].data, std::vector<uint8_t>({0x00, 0xC2, 0x01, 0x00, 2, 2, 7}));
    EXPECT_EQ(codings[1].index, Ext()->InterfaceNumber);
    EXPECT_EQ(codings[1].flags, (ULONG)USBD_TRANSFER_DIRECTION_OUT);
}

// Modem control goes from 3 to 2, 0, 1 and back to 3 as the four requests each change one bit and
// keep the other.
TEST_F(IoctlTest, DtrAndRtsFollowTheRequests)
{
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_CLR_DTR)->status, STATUS_SUCCESS);
    // DTR has just been cleared, yet this request still answers with all bits set. The actual
    // state is read through GET_MODEM_CONTROL.
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_DTRRTS, {}, 4)->Ulong(), 0xFFFFFFFFu);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_CLR_RTS)->status, STATUS_SUCCESS);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_DTR)->status, STATUS_SUCCESS);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_MODEM_CONTROL, {}, 4)->Ulong(), 1u);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_RTS)->status, STATUS_SUCCESS);
    // The handle is closed before the check because cleanup sends the last line state, 0.
    CloseHandle();

    if (kModemPort) {
        // open, CLR_DTR, CLR_RTS, SET_DTR, SET_RTS, cleanup
        EXPECT_EQ(LineStateValues(), std::vector<uint16_t>({3, 2, 0, 1, 3, 0}));
        EXPECT_EQ(ClassRequests(USB_CDC_SET_CONTROL_LINE_STATE).back().index, Ext()->InterfaceNumber);
    } else {
        EXPECT_TRUE(usb->ControlRequests().empty());
    }
}

TEST_F(IoctlTest, LineStateWithoutMemoryFailsTheRequest)
{
    if (!kModemPort) {
        GTEST_SKIP() << "the diagnostic ports send no line state";
    }
    // Without memory for the URB the line state can't be sent, and the client's request has to
    // report that.
    k.FailAllocations(SERIAL_TAG_LINE_STATE_URB);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_CLR_DTR)->status, STATUS_UNSUCCESSFUL);
    // The stored value has already gone from 3 to 2: the bit is changed even though sending
    // failed.
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_MODEM_CONTROL, {}, 4)->Ulong(), 2u);
}

TEST_F(IoctlTest, HandflowChecksItsMasksAndTurnsLinesOn)
{
    SERIAL_HANDFLOW rtsHandshakeBit = {0x80, 0, 0, 0};  // not a valid ControlHandShake bit
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_HANDFLOW, Raw(rtsHandshakeBit))->status, STATUS_INVALID_PARAMETER);
    SERIAL_HANDFLOW badFlow = {0, 0x20, 0, 0};
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_HANDFLOW, Raw(badFlow))->status, STATUS_INVALID_PARAMETER);
    // No input at all and too little input are told apart: an empty buffer is an invalid
    // parameter, 8 of the 16 bytes a buffer that is too small.
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_HANDFLOW, {})->status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_HANDFLOW, std::vector<uint8_t>(8))->status, STATUS_BUFFER_TOO_SMALL);

    // Both lines are turned off first, since the open left them on and turning them on could not
    // be seen otherwise.
    Ioctl(IOCTL_SERIAL_CLR_RTS);
    Ioctl(IOCTL_SERIAL_CLR_DTR);
    // RTS handshaking (0x80) is not RTS control: the line stays off.
    SERIAL_HANDFLOW handshake = {SERIAL_CTS_HANDSHAKE, SERIAL_RTS_HANDSHAKE, 100, 200};
    khost::IrpRef set = Ioctl(IOCTL_SERIAL_SET_HANDFLOW, Raw(handshake));
    EXPECT_EQ(set->status, STATUS_SUCCESS);
    EXPECT_EQ(set->information, 16u);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_HANDFLOW, {}, 16)->data, Raw(handshake));
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_MODEM_CONTROL, {}, 4)->Ulong(), 0u);

    // DTR handshaking turns DTR on just as DTR control does, unlike RTS, where handshaking leaves
    // the line off. Modem control therefore goes from 0 to 3.
    SERIAL_HANDFLOW control = {SERIAL_DTR_HANDSHAKE, SERIAL_RTS_CONTROL, 100, 200};
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_HANDFLOW, Raw(control))->status, STATUS_SUCCESS);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_MODEM_CONTROL, {}, 4)->Ulong(), 3u);
    if (kModemPort) {
        // 3 is the open, 1 and 0 are the two clear requests. The last SET_HANDFLOW sends 2 and
        // then 3, RTS before DTR. The refused requests and the one with RTS handshaking sent
        // nothing.
        EXPECT_EQ(LineStateValues(), std::vector<uint16_t>({3, 1, 0, 2, 3}));
    }
}

TEST_F(IoctlTest, WaitMaskAddsUpAndZeroClearsIt)
{
    Ioctl(IOCTL_SERIAL_SET_WAIT_MASK, Ulong(SERIAL_EV_RXCHAR));
    Ioctl(IOCTL_SERIAL_SET_WAIT_MASK, Ulong(SERIAL_EV_CTS));
    // RXCHAR (0x1) and CTS (0x8) together: the second request was added to the first mask instead
    // of replacing it.
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_WAIT_MASK, {}, 4)->Ulong(), 0x9u);

    khost::IrpRef wait = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    EXPECT_EQ(wait->returned, STATUS_PENDING);
    k.Advance(10);
    EXPECT_FALSE(wait->done);
    // A zero mask also ends a wait that is pending. It succeeds with an event value of 0, which a
    // client must take as "no event".
    Ioctl(IOCTL_SERIAL_SET_WAIT_MASK, Ulong(0));
    ASSERT_TRUE(wait->done);
    EXPECT_EQ(wait->status, STATUS_SUCCESS);
    EXPECT_EQ(wait->information, 4u);
    EXPECT_EQ(wait->Ulong(), 0u);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_WAIT_MASK, {}, 4)->Ulong(), 0u);
}

TEST_F(IoctlTest, UnreadDataIsReportedToEveryWait)
{
    // Every event from RXCHAR (0x1) to 0x100 except RXFLAG (0x2) and TXEMPTY (0x4).
    Ioctl(IOCTL_SERIAL_SET_WAIT_MASK, Ulong(0x1F9));
    // The open turned DSR on: the first wait reports that change.
    khost::IrpRef first = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    k.Advance(1);
    ASSERT_TRUE(first->done);
    EXPECT_EQ(first->Ulong(), (ULONG)SERIAL_EV_DSR);

    khost::IrpRef second = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    k.Advance(5);
    EXPECT_FALSE(second->done);
    // Time isn't advanced after this: the arriving data itself must complete the pending wait.
    Receive("+CSQ");
    ASSERT_TRUE(second->done);
    EXPECT_EQ(second->Ulong(), (ULONG)SERIAL_EV_RXCHAR);

    // The four bytes are still unread, so a new wait reports them again. RXCHAR stands for data
    // being there, not for its arrival.
    khost::IrpRef third = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    k.Advance(1);
    ASSERT_TRUE(third->done);
    EXPECT_EQ(third->Ulong(), (ULONG)SERIAL_EV_RXCHAR);

    // Takes all four bytes, after which RXCHAR no longer holds and the next wait stays pending.
    k.Read(port, 10);
    khost::IrpRef fourth = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    k.Advance(50);
    EXPECT_FALSE(fourth->done);
    k.Cancel(fourth);
    EXPECT_EQ(fourth->status, STATUS_CANCELLED);
}

TEST_F(IoctlTest, WaitCancelledWhileTheEvaluationTakesItEndsOnce)
{
    Ioctl(IOCTL_SERIAL_SET_WAIT_MASK, Ulong(SERIAL_EV_RXCHAR));
    khost::IrpRef wait = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    k.Advance(5);
    // The wait must be in the queue before the hook is set, so that the lock releases counted
    // below are those of the evaluation.
    ASSERT_FALSE(wait->done);

    // The evaluation looks at the wait queue once to see a wait is there and
    // once to take it. The application cancels the wait on another processor
    // just as the queue's lock is let go the second time.
    k.AfterRelease(&Ext()->WaitQueue.Lock, 2, [&] { k.Cancel(wait); });
    Receive("RING");
    k.Settle();
    ASSERT_TRUE(wait->done);
    // Either side may win the race, so both results are accepted. What matters is that the wait
    // ends and the host records no fault, such as completing a request twice.
    if (wait->status == STATUS_SUCCESS) {
        EXPECT_EQ(wait->Ulong(), (ULONG)SERIAL_EV_RXCHAR);
    } else {
        EXPECT_EQ(wait->status, STATUS_CANCELLED);
    }
    EXPECT_EQ(k.Faults(), std::vector<std::string>());
}

TEST_F(IoctlTest, WaitCancelledJustAsItIsQueuedEnds)
{
    // The application cancels the wait on another processor right after the
    // driver made it cancelable, before the wait is in the queue: the cancel
    // routine must still find it once queueing is done.
    Ioctl(IOCTL_SERIAL_SET_WAIT_MASK, Ulong(SERIAL_EV_RXCHAR));
    k.AfterSetCancelRoutine(IRP_MJ_DEVICE_CONTROL, IOCTL_SERIAL_WAIT_ON_MASK, [](PIRP irp) { IoCancelIrp(irp); });
    khost::IrpRef wait = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    // The dispatch routine must still return pending, although the cancel came before it had
    // finished queueing.
    EXPECT_EQ(wait->returned, STATUS_PENDING);
    k.Settle();
    ASSERT_TRUE(wait->done);
    EXPECT_EQ(wait->status, STATUS_CANCELLED);

    // The port goes on: a later wait is served.
    khost::IrpRef next = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    Receive("RING");
    k.Advance(1);
    ASSERT_TRUE(next->done);
    EXPECT_EQ(next->Ulong(), (ULONG)SERIAL_EV_RXCHAR);
    EXPECT_EQ(k.Faults(), std::vector<std::string>());
}

TEST_F(IoctlTest, EventsOfAWaitCancelledWhileEvaluatedGoToTheNextWait)
{
    // The evaluation has seen a wait and found its events; the application
    // cancels that wait on another processor before the evaluation takes it.
    // The events were not reported, so the next wait gets them.
    SERIAL_CHARS chars = {0, 0, 0, '\n', 0, 0};
    Ioctl(IOCTL_SERIAL_SET_CHARS, Raw(chars));
    // RXCHAR is left out, so the unread data can't complete a wait by itself. Only the DSR change
    // from the open and the event character can.
    Ioctl(IOCTL_SERIAL_SET_WAIT_MASK, Ulong(SERIAL_EV_DSR | SERIAL_EV_RXFLAG));
    Receive("line\n");
    khost::IrpRef wait = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    // Set after the wait was queued, so the first release is the evaluation's look at the queue.
    // The cancel falls between finding the events and taking the wait.
    k.AfterRelease(&Ext()->WaitQueue.Lock, 1, [&] { k.Cancel(wait); });
    k.Advance(1);
    ASSERT_TRUE(wait->done);
    EXPECT_EQ(wait->status, STATUS_CANCELLED);

    khost::IrpRef next = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    k.Advance(1);
    ASSERT_TRUE(next->done);
    // Both events must still be there. They may be cleared only once a wait has really carried
    // them to the client.
    EXPECT_EQ(next->Ulong(), (ULONG)(SERIAL_EV_DSR | SERIAL_EV_RXFLAG));
    EXPECT_EQ(k.Faults(), std::vector<std::string>());
}

TEST_F(IoctlTest, FlowAndLineControlAsTheyAppearInMemory)
{
    // Open: ControlHandShake 0x09 (DTR control, CTS handshake), FlowReplace
    // 0x40 (RTS control), XonLimit 2048, XoffLimit 512; one stop bit is 0.
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_HANDFLOW, {}, 16)->data,
              std::vector<uint8_t>({0x09, 0, 0, 0, 0x40, 0, 0, 0, 0x00, 0x08, 0, 0, 0x00, 0x02, 0, 0}));
    // The structure is three bytes: stop bits, parity, word length.
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_LINE_CONTROL, {}, 3)->data, std::vector<uint8_t>({0x00, 0x00, 0x08}));

    // 0x40 turns RTS on; 0x80 is RTS handshaking and leaves it off.
    struct Case {
        uint8_t flowReplace;
        bool rtsOn;
    } cases[] = {{0x40, true}, {0x80, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flowReplace);
        // RTS is cleared in each round, or the second would start with the line the first one
        // turned on.
        Ioctl(IOCTL_SERIAL_CLR_RTS);
        // Bytes 0 and 4 begin ControlHandShake and FlowReplace. The limits at bytes 8 and 12 are
        // both 0x100, 256.
        std::vector<uint8_t> flow = {0, 0, 0, 0, c.flowReplace, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0};
        EXPECT_EQ(Ioctl(IOCTL_SERIAL_SET_HANDFLOW, flow)->status, STATUS_SUCCESS);
        EXPECT_EQ((Ext()->ModemControl & USB_CDC_CONTROL_LINE_RTS) != 0, c.rtsOn);
        EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_HANDFLOW, {}, 16)->data, flow);
    }
}

TEST_F(IoctlTest, EventCharacterIsReportedOnce)
{
    SERIAL_CHARS chars = {0, 0, 0, '\n', 0, 0};
    Ioctl(IOCTL_SERIAL_SET_CHARS, Raw(chars));
    Ioctl(IOCTL_SERIAL_SET_WAIT_MASK, Ulong(SERIAL_EV_RXFLAG));
    khost::IrpRef wait = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    Receive("no event");
    k.Advance(5);
    EXPECT_FALSE(wait->done);
    Receive("line\n");
    k.Advance(1);
    ASSERT_TRUE(wait->done);
    EXPECT_EQ(wait->Ulong(), (ULONG)SERIAL_EV_RXFLAG);
    // The text is still unread, but the event character is not reported a second time, whereas
    // RXCHAR would be.
    khost::IrpRef again = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    k.Advance(5);
    EXPECT_FALSE(again->done);
}

TEST_F(IoctlTest, CarrierNotificationCompletesTheWaitAndSetsTheModemStatus)
{
    // The notification needs an interrupt endpoint, so the test switches to a device that has one
    // whatever the build.
    UseModemFunction();
    EXPECT_EQ(ModemStatus(), 0x32u);  // DSR on and changed at open, CTS always
    Ioctl(IOCTL_SERIAL_SET_WAIT_MASK, Ulong(SERIAL_EV_RLSD));
    khost::IrpRef wait = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    k.Advance(5);
    EXPECT_FALSE(wait->done);

    // State 3 is DCD and DSR. DSR was on already, so the carrier is the one change.
    Notify(USB_CDC_NOTIFY_SERIAL_STATE, 3);
    k.Advance(1);
    ASSERT_TRUE(wait->done);
    EXPECT_EQ(wait->Ulong(), (ULONG)SERIAL_EV_RLSD);
    // DCD (0x80), DSR (0x20) and CTS (0x10). The DCD change bit 0x08 is missing because the
    // completed wait has already reported it; in NotificationTest, where no wait runs, it is still
    // set.
    EXPECT_EQ(ModemStatus(), 0xB0u);
    // The driver must have put its interrupt transfer back, or the next notification would be
    // lost.
    EXPECT_EQ(usb->WaitingTransfers(kInterrupt), 1u);
}

struct NotificationCase {
    UCHAR code;
    UCHAR state;
    ULONG status;  // modem status read right after (change bits included)
};

class NotificationTest : public IoctlTest, public ::testing::WithParamInterface<NotificationCase> {};

// Sends one notification and reads the status straight away, without advancing time, so the state
// has to be applied when the transfer completes.
TEST_P(NotificationTest, SerialStateSetsDcdAndDsr)
{
    UseModemFunction();
    ModemStatus();  // clears the change bits of the open
    Notify(GetParam().code, GetParam().state);
    EXPECT_EQ(ModemStatus(), GetParam().status);
}

// DSR starts on and DCD off. State 1 therefore changes both: CTS 0x10, DCD 0x80 and its change bit
// 0x08, and the DSR change bit 0x02 give 0x9A. A state equal to the old one sets no change bit,
// and other notification codes are ignored.
INSTANTIATE_TEST_SUITE_P(Table, NotificationTest,
                         ::testing::Values(NotificationCase{0x20, 0, 0x10 | 0x02},        // DSR went off
                                           NotificationCase{0x20, 1, 0x10 | 0x80 | 0x08 | 0x02},
                                           NotificationCase{0x20, 2, 0x10 | 0x20},        // as it was
                                           NotificationCase{0x20, 3, 0x10 | 0x20 | 0x80 | 0x08},
                                           NotificationCase{0x2A, 3, 0x10 | 0x20}));      // not serial state

TEST_F(IoctlTest, WithoutAnInterruptPipeTheOpenStatusStays)
{
    CloseHandle();
    Remove();
    usb.reset();
    // A configuration without an interrupt endpoint can't report line changes, so the status from
    // the open is all a client gets: CTS, DSR and the DSR change.
    usb = Plug(DiagnosticConfiguration(), u"COM9");
    Start();
    Open();
    EXPECT_FALSE(Ext()->HasInterruptPipe);
    EXPECT_EQ(Ext()->InterruptIrp, nullptr);
    EXPECT_EQ(ModemStatus(), 0x32u);
}

TEST_F(IoctlTest, ImmediateCharacterGoesOutAlone)
{
    khost::IrpRef call = Ioctl(IOCTL_SERIAL_IMMEDIATE_CHAR, {0x13});
    EXPECT_EQ(call->status, STATUS_SUCCESS);
    EXPECT_EQ(call->information, 1u);
    // Exactly one byte must go out, with nothing added before or after it.
    EXPECT_EQ(usb->TakeOut(kBulkOut), std::vector<uint8_t>({0x13}));
}

TEST_F(IoctlTest, CommStatusCountsUnreadBytesAndStatsCountReceived)
{
    Receive("12345");
    SERIAL_STATUS status{};
    // The request returned by Ioctl is a temporary that lives until the end of this statement, so
    // its data has to be copied out here.
    memcpy(&status, Ioctl(IOCTL_SERIAL_GET_COMMSTATUS, {}, sizeof(status))->data.data(), sizeof(status));
    EXPECT_EQ(status.AmountInInQueue, 5u);
    SERIALPERF_STATS stats{};
    memcpy(&stats, Ioctl(IOCTL_SERIAL_GET_STATS, {}, sizeof(stats))->data.data(), sizeof(stats));
    EXPECT_EQ(stats.ReceivedCount, 5u);
    // Resets the counters; the second read shows that the 5 has gone back to 0.
    Ioctl(IOCTL_SERIAL_CLEAR_STATS);
    memcpy(&stats, Ioctl(IOCTL_SERIAL_GET_STATS, {}, sizeof(stats))->data.data(), sizeof(stats));
    EXPECT_EQ(stats.ReceivedCount, 0u);
}

}  // namespace
}  // namespace serialtest
