// The Internet form over the real device link against the modem simulator (see simrun) and the
// RAS stand-in: the modem hears of the data call, goes online, its byte counters become the
// connection's statistics, the form shows them and logs them when it hangs up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afxwin.h"
#include "form_internet.h"
#include "ioman.h"
#include "link_host_window.h"
#include "proto_codes.h"
#include "ras_control.h"
#include "sim_fixtures.h"
#include "test_app.h"

namespace {

// The form's view of the program, over the link.
struct LinkFormHost : IInternetFormHost {
    explicit LinkFormHost(CIOMan& io) : io(io) {}
    CIOMan& io;
    HWND main = nullptr;
    std::string lastProfile;
    std::vector<std::string> logs, messages;

    bool IsLinkUp() override { return io.IsLinkUp(); }
    DeviceStatusRecord LastStatus() override { return io.Protocol().StatusRecord(); }
    void SetByteCounters(int64_t r, int64_t s) override
    {
        io.Protocol().StatusRecord().receivedBytes = r;
        io.Protocol().StatusRecord().sentBytes = s;
    }
    bool IsCardReady() override { return true; }
    bool IsCardRejected() override { return false; }
    bool CheckDataLock() override { return true; }
    void BeginBusy(unsigned, bool) override {}
    int ShowMessageId(unsigned id, unsigned) override
    {
        messages.push_back(std::to_string(id));
        return IDOK;
    }
    int ShowMessageText(const char* text, unsigned) override
    {
        messages.push_back(text);
        return IDOK;
    }
    void QueueRequest(const std::vector<uint8_t>& packet) override { io.Protocol().QueueBuiltRequest(packet); }
    HWND MainWindow() override { return main; }
    int WindowsVersionCode() override { return 6; }
    bool AddInternetLog(uint64_t r, uint64_t s, time_t, uint32_t seconds, const std::string& profile) override
    {
        logs.push_back(std::to_string(r) + " " + std::to_string(s) + " " + std::to_string(seconds) + " " + profile);
        return true;
    }
    std::string LastConnProfile() override { return lastProfile; }
    void SetLastConnProfile(const std::string& name) override { lastProfile = name; }
    CString UserFolder() override { return CString(); }
};

class TestForm : public CFormInternet {
public:
    // The online period's clock stands still but for AgeSession, so lengths are exact however
    // slow the machine is.
    void AgeSession(int64_t seconds) { m_clock += ULONGLONG(seconds) * 1000; }
    ULONGLONG Ticks() const override { return m_clock; }
    ULONGLONG m_clock = 1000000;
};

class InternetFormSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::ConnectSim(m_sim));
        ASSERT_TRUE(RasControl::Available()) << "rasapi32.dll is not the stand-in";
        ASSERT_TRUE(m_sim.Command("reset"));
        RasControl::Run("reset");
        RasControl::Run("script 0,1,2,5,14,0x2000 5");
        // The simulator (a Linux program) and the stand-in share one counter file.
        m_folder = "/tmp/lumo-ras-" + std::to_string(GetCurrentProcessId());
        const std::string winFolder = "Z:\\tmp\\lumo-ras-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(winFolder.c_str(), nullptr);
        ASSERT_TRUE(m_sim.Command("set counters_file " + m_folder + "/counters"));
        RasControl::Run("counters " + winFolder + "\\counters");

        ASSERT_TRUE(testsupport::LoadLanguageLibrary());

        m_io = std::make_unique<CIOMan>();
        m_window = std::make_unique<LinkHostWindow>(*m_io);
        ASSERT_TRUE(m_window->Create());
        m_io->Protocol().InstallProtocol();
        m_io->SetPortLookup(nullptr);
        m_io->SetComNumber(m_sim.ComNumber());
        m_host = std::make_unique<LinkFormHost>(*m_io);
        m_host->main = m_window->Handle();
        CFormInternet::SetHost(m_host.get());
        RasLayHost ras;
        ras.mainWindow = [this] { return m_window->Handle(); };
        ras.showText = [this](const char* text, UINT) {
            m_host->messages.push_back(text);
            return IDOK;
        };
        ras.showId = [this](UINT id, UINT) {
            m_host->messages.push_back(std::to_string(id));
            return IDOK;
        };
        ras.queueRequest = [this](const std::vector<uint8_t>& p) { return m_io->Protocol().QueueBuiltRequest(p); };
        SetRasLayHost(ras);

        m_form = new TestForm;
        RECT r = {0, 0, 480, 360};
        ASSERT_TRUE(m_form->Create(nullptr, nullptr, WS_CHILD, r, CWnd::FromHandle(m_window->Handle()), 0x2000));
        m_form->OnInitialUpdate();
        m_form->LoadProfiles();
        // The main window's part: a RAS error hangs up with retry; status answers start and end
        // sessions the modem reports and refresh the connect time.
        m_window->SetHandler([this](const LinkHostWindow::Event& e) {
            if (e.code == 261 && e.lParam != 0) m_form->HangUp(TRUE);
            if (e.code == 260) ++m_connected;
        });

        m_io->Start(0);
        ASSERT_TRUE(m_io->IsLinkUp());
    }
    void TearDown() override
    {
        if (m_form != nullptr) {
            if (m_form->HasRasConnection()) m_form->HangUp(FALSE);
            m_form->DestroyWindow();
        }
        if (m_io) m_io->Stop();
        CFormInternet::SetHost(nullptr);
        m_window.reset();
        m_io.reset();
        RasControl::Run("counters -");
        DeleteFileA(("Z:\\tmp\\lumo-ras-" + std::to_string(GetCurrentProcessId()) + "\\counters").c_str());
        RemoveDirectoryA(("Z:\\tmp\\lumo-ras-" + std::to_string(GetCurrentProcessId())).c_str());
    }

    // One status round trip: the modem's record (and the counter file) are fresh afterwards.
    bool StatusRoundTrip()
    {
        const size_t before = m_window->Count(kEvStatus);
        m_io->RequestStatusPoll();
        return LinkHostWindow::PumpUntil([&] { return m_window->Count(kEvStatus) > before; }, 5000);
    }

    // Waits until the simulator has received count requests of code (requests wait behind polls).
    bool WaitForRequests(uint16_t code, unsigned count)
    {
        return LinkHostWindow::PumpUntil([&] { return m_sim.Received(code) >= count; }, 5000);
    }

    SimClient m_sim;
    std::string m_folder;
    std::unique_ptr<CIOMan> m_io;
    std::unique_ptr<LinkHostWindow> m_window;
    std::unique_ptr<LinkFormHost> m_host;
    TestForm* m_form = nullptr;
    int m_connected = 0;
};

TEST_F(InternetFormSim, DialConnectThroughputAndHangUp)
{
    ASSERT_TRUE(StatusRoundTrip());
    m_form->OnConnect();
    ASSERT_TRUE(m_form->HasRasConnection()) << (m_host->messages.empty() ? "" : m_host->messages.back());
    ASSERT_TRUE(LinkHostWindow::PumpUntil([&] { return m_connected > 0; }, 5000));
    ASSERT_TRUE(WaitForRequests(15, 1));

    // The modem heard of the data call and is online; its counters move with each status answer.
    ASSERT_TRUE(StatusRoundTrip());
    ASSERT_TRUE(StatusRoundTrip());
    std::map<std::string, std::string> dump = m_sim.Dump();
    EXPECT_EQ("4", dump["state.phone_state"]);
    EXPECT_EQ("1", dump["rx.code.15"]);
    const int64_t modemReceived = m_io->Protocol().StatusRecord().receivedBytes;
    EXPECT_GT(modemReceived, 0);

    // RAS's statistics are those counters.
    m_form->AgeSession(10);
    CString span;
    ASSERT_TRUE(m_form->UpdateConnectTime(span));
    EXPECT_STREQ("00:00:10", span.GetString());
    char label[128] = {};
    GetDlgItemTextA(m_form->GetSafeHwnd(), 1218, label, sizeof label);
    EXPECT_EQ("Connect Time : 00:00:10    /    Rx Packets : " + std::to_string(modemReceived) + " bytes",
              std::string(label));

    // Disconnect: the modem hears of it and goes idle; the session is logged with its bytes.
    m_form->OnConnect();
    EXPECT_FALSE(m_form->HasRasConnection());
    ASSERT_TRUE(WaitForRequests(15, 2));
    ASSERT_TRUE(StatusRoundTrip());
    dump = m_sim.Dump();
    EXPECT_EQ("2", dump["rx.code.15"]);
    EXPECT_EQ("2", dump["state.phone_state"]);
    ASSERT_EQ(1u, m_host->logs.size());
    EXPECT_EQ(std::to_string(modemReceived) + " " + std::to_string(modemReceived / 8) + " 10 MERO", m_host->logs[0]);
}

TEST_F(InternetFormSim, RefusedDialLeavesTheModemIdle)
{
    ASSERT_TRUE(StatusRoundTrip());
    RasControl::Run("refuse 633");
    m_form->OnConnect();
    EXPECT_FALSE(m_form->HasRasConnection());
    EXPECT_EQ((std::vector<std::string>{"100"}), m_host->messages);
    ASSERT_TRUE(WaitForRequests(15, 2)) << "dial, then its end";
    ASSERT_TRUE(StatusRoundTrip());
    std::map<std::string, std::string> dump = m_sim.Dump();
    EXPECT_EQ("2", dump["rx.code.15"]);
    EXPECT_EQ("2", dump["state.phone_state"]);
}

}  // namespace
