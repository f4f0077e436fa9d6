// CSerial on a real COM port: a pseudo-terminal played by the modem simulator (see simrun).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame_codec.h"
#include "serial.h"
#include "sim_fixtures.h"

namespace {

class SerialPort : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::ConnectSim(m_sim));
        m_device = "\\\\.\\" + m_sim.ComName();
    }

    SimClient m_sim;
    std::string m_device;
};

// Writes the status request and collects the answer's bytes until its closing flag.
std::vector<uint8_t> StatusRoundTrip(CSerial& port)
{
    const uint8_t frame[] = {0x4B, 0x00, 0x01, 0x00, 0xA4, 0x33, 0x7E};
    DWORD written = 0;
    EXPECT_EQ(port.Write(frame, sizeof frame, &written, nullptr, 2000), 0);
    EXPECT_EQ(written, sizeof frame);
    std::vector<uint8_t> answer;
    for (int i = 0; i < 50 && (answer.empty() || answer.back() != kFrameFlag); ++i) {
        if (port.WaitEvent(nullptr, 2000) != 0)
            break;
        uint8_t buf[256];
        DWORD n = 0;
        EXPECT_EQ(port.Read(buf, sizeof buf, &n, nullptr, 2000), 0);
        answer.insert(answer.end(), buf, buf + n);
    }
    return answer;
}

TEST_F(SerialPort, ErrorConvention)
{
    CSerial port;
    // Closed port.
    EXPECT_EQ(port.Close(), 0);
    EXPECT_EQ(port.GetBaudrate(), 0xFFFFFFFFu);
    EXPECT_EQ(port.GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(port.GetEventMask(), 0u);
    EXPECT_EQ(port.GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(port.Read(nullptr, 0), ERROR_INVALID_HANDLE);
    EXPECT_NE(port.Open("\\\\.\\COM255"), 0);
    EXPECT_FALSE(port.IsOpen());

    // A second open of an open port fails and leaves the first one working.
    ASSERT_EQ(port.Open(m_device.c_str()), 0);
    EXPECT_EQ(port.GetEventMask(), DWORD(EV_RXCHAR | EV_BREAK | EV_ERR));
    EXPECT_EQ(port.Open(m_device.c_str()), ERROR_ALREADY_INITIALIZED);
    EXPECT_EQ(port.GetLastError(), ERROR_ALREADY_INITIALIZED);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_NE(port.GetBaudrate(), 0xFFFFFFFFu);
    EXPECT_EQ(port.GetLastError(), 0);

    // Kinds that do not exist change nothing.
    ASSERT_EQ(port.Setup(115200, 8, NOPARITY, ONESTOPBIT), 0);
    ASSERT_EQ(port.SetupHandshaking(CSerial::kHandshakeSoftware), 0);
    EXPECT_EQ(port.SetupHandshaking(3), CSerial::kInvalidArgument);
    EXPECT_EQ(port.SetupReadTimeouts(2), CSerial::kInvalidArgument);
    EXPECT_EQ(port.GetHandshaking(), DWORD(CSerial::kHandshakeSoftware));
    EXPECT_EQ(port.GetBaudrate(), 115200u);

    EXPECT_EQ(port.Close(), 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Close(), 0);
}

TEST_F(SerialPort, SettingsReadBack)
{
    CSerial port;
    ASSERT_EQ(port.Open(m_device.c_str()), 0);
    ASSERT_EQ(port.Setup(115200, 8, NOPARITY, ONESTOPBIT), 0);
    EXPECT_EQ(port.GetBaudrate(), 115200u);
    EXPECT_EQ(port.GetDataBits(), 8u);
    EXPECT_EQ(port.GetParity(), DWORD(NOPARITY));
    EXPECT_EQ(port.GetStopBits(), DWORD(ONESTOPBIT));
    // A pseudo-terminal keeps the speed and the stop bits (not other data bits, parity or the
    // event character), so only those are read back after a change.
    ASSERT_EQ(port.Setup(9600, 8, NOPARITY, TWOSTOPBITS), 0);
    EXPECT_EQ(port.GetBaudrate(), 9600u);
    EXPECT_EQ(port.GetStopBits(), DWORD(TWOSTOPBITS));
    ASSERT_EQ(port.SetupHandshaking(CSerial::kHandshakeOff), 0);
    EXPECT_EQ(port.GetHandshaking(), DWORD(CSerial::kHandshakeOff));
    ASSERT_EQ(port.SetEventChar('\n', true), 0);
    EXPECT_EQ(port.GetEventMask(), DWORD(EV_RXCHAR | EV_BREAK | EV_ERR | EV_RXFLAG));
}

TEST_F(SerialPort, BlockingPortRefusesWaitStructuresAndTimeouts)
{
    CSerial port;
    ASSERT_EQ(port.Open(m_device.c_str(), 0, 0, false), 0);
    uint8_t buf[8];
    DWORD n = 123;
    EXPECT_EQ(port.Read(buf, sizeof buf, &n, nullptr, 1000), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(n, 0u);
    OVERLAPPED ov = {};
    EXPECT_EQ(port.WaitEvent(&ov), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(port.Write(buf, 1, nullptr, nullptr, 5), ERROR_INVALID_FUNCTION);
    // Without either, the call goes to the system: a non-blocking read returns what is there.
    EXPECT_EQ(port.Read(buf, sizeof buf, &n), 0);
    EXPECT_EQ(n, 0u);
}

TEST_F(SerialPort, BoundedWaitTimesOutAndPortStaysUsable)
{
    CSerial port;
    ASSERT_EQ(port.Open(m_device.c_str()), 0);
    ASSERT_EQ(port.SetupReadTimeouts(CSerial::kReadBlocking), 0);
    uint8_t buf[16];
    DWORD n = 99;
    const DWORD start = GetTickCount();
    EXPECT_EQ(port.Read(buf, sizeof buf, &n, nullptr, 300), ERROR_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, 250u);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(port.WaitEvent(nullptr, 200), ERROR_TIMEOUT);

    ASSERT_EQ(port.SetupReadTimeouts(CSerial::kReadNonblocking), 0);
    const std::vector<uint8_t> answer = StatusRoundTrip(port);
    ASSERT_GE(answer.size(), 49u + 3u);
    EXPECT_EQ(answer[0], 0x4B);
    EXPECT_EQ(answer[2], 0x01);
    EXPECT_EQ(m_sim.Received(1), 1u);
}

TEST_F(SerialPort, PendingCallerStructureIsCancelled)
{
    CSerial port;
    ASSERT_EQ(port.Open(m_device.c_str()), 0);
    OVERLAPPED ov = {};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(port.WaitEvent(&ov), 0);  // pending: nothing arrives
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 100), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(port.WaitEvent(&ov), ERROR_TIMEOUT);
    // The cancelled wait ends.
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 2000), DWORD(WAIT_OBJECT_0));
    CloseHandle(ov.hEvent);
}

// An event mask that cannot be set means a port that would never report data: Open fails.
TEST_F(SerialPort, OpenFailsWhenTheEventMaskFails)
{
    class MaskRefused : public CSerial {
    public:
        LONG SetMask(DWORD) override { return Fail(ERROR_NOT_SUPPORTED); }
    };
    MaskRefused port;
    EXPECT_EQ(port.Open(m_device.c_str()), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(port.GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(port.IsOpen());
    // The port was closed again: a normal open succeeds.
    CSerial again;
    EXPECT_EQ(again.Open(m_device.c_str()), 0);
}

}  // namespace
