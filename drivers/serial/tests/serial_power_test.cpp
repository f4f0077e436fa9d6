// Power: system requests become device requests, the device state is recorded,
// and a return to D0 restores the lines and reception.
#include "serial_fixture.hpp"

#include <algorithm>

namespace serialtest {
namespace {

class PowerTest : public SerialTest {
protected:
    void SetUp() override
    {
        SerialTest::SetUp();
        Start();
    }

    size_t IndexInLog(const std::string &entry) const
    {
        const auto &log = usb->Log();
        return (size_t)(std::find(log.begin(), log.end(), entry) - log.begin());
    }
};

TEST_F(PowerTest, SleepAsksForD3AndPassesTheSystemRequestAfterIt)
{
    Open();
    khost::IrpRef sleep = k.SetSystemPower(port, PowerSystemSleeping3);
    EXPECT_EQ(sleep->returned, STATUS_PENDING);
    k.Settle();
    ASSERT_TRUE(sleep->done);
    EXPECT_EQ(sleep->status, STATUS_SUCCESS);
    EXPECT_LT(IndexInLog("POWER D3"), IndexInLog("POWER S3"));
    EXPECT_LT(IndexInLog("POWER S3"), usb->Log().size());
    EXPECT_EQ(k.RecordedPowerState(port), PowerDeviceD3);
    EXPECT_EQ(Ext()->DevicePowerState, PowerDeviceD3);

    // The device failed the waiting transfer as it went down; the reader ended there.
    int submitted = usb->Submissions(kBulkIn);
    k.Advance(100);
    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 0u);
    EXPECT_EQ(usb->Submissions(kBulkIn), submitted);
}

TEST_F(PowerTest, WakingRestoresTheLinesAndReceivingGoesOn)
{
    Open();
    Ioctl(IOCTL_SERIAL_SET_BAUD_RATE, Ulong(115200));
    Ioctl(IOCTL_SERIAL_CLR_RTS);
    k.SetSystemPower(port, PowerSystemSleeping3);
    k.Settle();
    usb->ClearControlRequests();

    khost::IrpRef wake = k.SetSystemPower(port, PowerSystemWorking);
    k.Settle();
    EXPECT_EQ(wake->status, STATUS_SUCCESS);
    EXPECT_EQ(Ext()->DevicePowerState, PowerDeviceD0);
    if (kModemPort) {
        std::vector<khost::UsbControlRequest> coding = ClassRequests(USB_CDC_SET_LINE_CODING);
        ASSERT_EQ(coding.size(), 1u);
        EXPECT_EQ(coding[0].data, std::vector<uint8_t>({0x00, 0xC2, 0x01, 0x00, 0, 0, 7}));
        std::vector<khost::UsbControlRequest> lines = ClassRequests(USB_CDC_SET_CONTROL_LINE_STATE);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].value, 1);  // DTR on, RTS off, as stored
    } else {
        EXPECT_TRUE(usb->ControlRequests().empty());
    }

    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 1u);
    Receive("awake");
    EXPECT_EQ(Text(k.Read(port, 10)->data), "awake");
}

TEST_F(PowerTest, CleanupRightAfterWakingLeavesNoReaderRunning)
{
    // The power-up work restarts the readers that ended in D3; cleanup, sent
    // before that work has run, stops them and frees their requests.
    Open();
    k.SetSystemPower(port, PowerSystemSleeping3);
    k.Settle();
    k.SetSystemPower(port, PowerSystemWorking);
    khost::IrpRef cleanup = k.Cleanup(port);
    EXPECT_TRUE(cleanup->done);
    EXPECT_EQ(k.Close(port)->status, STATUS_SUCCESS);
    opened = false;
    k.Advance(10);
    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 0u);
    EXPECT_EQ(Ext()->BulkInIrp, nullptr);
    EXPECT_EQ(k.Faults(), std::vector<std::string>());
}

TEST_F(PowerTest, PowerUpWorkWhileCleanupFreesTheReadersRestartsNone)
{
    // Cleanup, closing the handle during sleep, has seen the bulk-in reader
    // ended and is about to free its request; just then the system wakes and
    // the power-up work runs on another processor. The work must not restart
    // a reader on the request being freed.
    Open();
    k.SetSystemPower(port, PowerSystemSleeping3);
    k.Settle();
    k.AfterReadEvent(&Ext()->BulkInStoppedEvent, [&] {
        k.SetSystemPower(port, PowerSystemWorking);
        LARGE_INTEGER delay;
        delay.QuadPart = -10 * 10000;
        KeDelayExecutionThread(KernelMode, FALSE, &delay);
    });
    khost::IrpRef cleanup = k.Cleanup(port);
    ASSERT_TRUE(cleanup->done);
    EXPECT_EQ(cleanup->status, STATUS_SUCCESS);
    EXPECT_EQ(k.Close(port)->status, STATUS_SUCCESS);
    opened = false;
    k.Advance(100);
    EXPECT_EQ(usb->WaitingTransfers(kBulkIn), 0u);
    EXPECT_EQ(usb->WaitingTransfers(kInterrupt), 0u);
    EXPECT_EQ(Ext()->BulkInIrp, nullptr);
    EXPECT_EQ(k.Faults(), std::vector<std::string>());
}

TEST_F(PowerTest, WakingWhileClosedStartsNoReader)
{
    k.SetSystemPower(port, PowerSystemHibernate);
    k.Settle();
    usb->ClearControlRequests();
    k.SetSystemPower(port, PowerSystemWorking);
    k.Settle();
    EXPECT_EQ(ClassRequests(USB_CDC_SET_LINE_CODING).size(), kModemPort ? 1u : 0u);
    EXPECT_EQ(usb->Submissions(kBulkIn), 0);
}

TEST_F(PowerTest, DeviceRequestForTheCurrentStateOnlyPassesDown)
{
    Open();
    usb->ClearControlRequests();
    khost::IrpRef same = k.SetDevicePower(port, PowerDeviceD0);
    EXPECT_EQ(same->status, STATUS_SUCCESS);
    k.Settle();
    EXPECT_EQ(usb->Log().back(), "POWER D0");
    EXPECT_TRUE(usb->ControlRequests().empty());
    EXPECT_EQ(k.LiveThreads(), 1);  // the event thread alone: no power-up work
}

TEST_F(PowerTest, SystemRequestGoesDownWhenNoDeviceRequestCanBeMade)
{
    k.FailPowerRequests();
    khost::IrpRef sleep = k.SetSystemPower(port, PowerSystemSleeping1);
    k.Settle();
    ASSERT_TRUE(sleep->done);
    EXPECT_EQ(sleep->status, STATUS_SUCCESS);
    EXPECT_EQ(usb->Log().back(), "POWER S1");
    EXPECT_EQ(Ext()->DevicePowerState, PowerDeviceD0);
}

TEST_F(PowerTest, OtherPowerRequestsPassDown)
{
    POWER_STATE state;
    state.SystemState = PowerSystemSleeping3;
    khost::IrpRef query = k.Power(port, IRP_MN_QUERY_POWER, SystemPowerState, state);
    EXPECT_EQ(query->status, STATUS_SUCCESS);
    EXPECT_EQ(usb->Log().back(), "POWER 0x03");
    EXPECT_GE(k.PoStartNextPowerIrpCalls(), 1);
}

}  // namespace
}  // namespace serialtest
