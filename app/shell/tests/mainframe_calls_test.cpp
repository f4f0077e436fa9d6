// Calls and data sessions on a real main window with the program's wiring, against a modem
// simulator and the RAS stand-in: the far end hanging up, the idle display, the missed-calls tab
// of the call-history dialog, its deletes, and the data session's redials and usage log through
// the real event dispatcher. Checked at the simulator, in the windows and in the files.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_user.h"
#include "call_log.h"
#include "call_log_dlg.h"
#include "card_state.h"
#include "device_link.h"
#include "form_internet.h"
#include "form_log.h"
#include "form_voicecall.h"
#include "internet_host.h"
#include "ioman.h"
#include "mainframe_fixture.h"
#include "proto_requests.h"
#include "ras_control.h"
#include "resource.h"
#include "sim_fixtures.h"
#include "voicecall_host.h"

using namespace mainframe_test;

namespace {

CWinApp g_app("lumo_mainframe_calls_test");

struct AppSetUp {
    AppSetUp() { SetUpTestApp(g_app, "lumo_mainframe_calls_"); }
} g_appSetUp;

std::string ReadFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class MainFrameCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        ASSERT_TRUE(testsupport::ConnectSim(sim));
        ASSERT_TRUE(sim.Command("reset"));
        ASSERT_TRUE(RasControl::Available()) << "rasapi32.dll is not the stand-in";
        RasControl::Run("reset");
        InstallInternetHosts();
        InstallVoiceCallHost();
        InstallLogFormHooks();
        g_ioman.SetPortLookup(testsupport::SimPortLookup(sim));
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        ASSERT_TRUE(frame->StartDeviceLink());
        ASSERT_TRUE(SettleStartupChain(frame));
        frame->m_bFormsEnabled = 1;
        g_cardReady.store(1);
        voice = dynamic_cast<CFormVoiceCall *>(frame->GetForm(CMainFrame::kFormVoiceCall));
        log = dynamic_cast<CFormLog *>(frame->GetForm(CFormLog::kFormId));
        internet = dynamic_cast<CFormInternet *>(frame->GetForm(CMainFrame::kFormInternet));
        ASSERT_NE(nullptr, voice);
        ASSERT_NE(nullptr, log);
        ASSERT_NE(nullptr, internet);
        // A user folder of the test's own for the call log and the usage months.
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        folder = std::string(tmp) + "lumo_calls_user_" + std::to_string(GetCurrentProcessId()) + "_" +
                 std::to_string(GetTickCount());
        CreateDirectoryA(folder.c_str(), nullptr);
        log->LoadCallLog(folder.c_str());
        ASSERT_TRUE(Status());
        // The barrier's request is the one that asks for them.
        ASSERT_TRUE(WaitForEmergencyNumbers(frame)) << Describe();
        Boxes().clear();
    }
    void TearDown() override
    {
        if (internet != nullptr && IsWindow(frame->m_hWnd) && internet->HasRasConnection())
            internet->HangUp(FALSE);
        g_ioman.Stop();
        Pump(50);
        DestroyMainFrame(frame);
        g_cardReady.store(0);
        theCallLogList.Unload();
    }

    // One status answer, handled by the main window as the poll's would be.
    bool Status()
    {
        const unsigned before = sim.Received(kReqStatus);
        g_ioman.RequestStatusPoll();
        if (!PumpUntil([&] { return sim.Received(kReqStatus) > before; }, 8000))
            return false;
        return Barrier();
    }
    bool Barrier() { return LinkBarrier(sim); }
    // What a failed wait leaves the reader: the link, the last status, the card, the boxes.
    std::string Describe()
    {
        const DeviceStatusRecord st = g_ioman.Protocol().StatusRecord();
        std::string d = "link " + std::to_string(g_ioman.IsLinkUp()) + ", phone state " +
                        std::to_string(st.phoneState) + "/" + std::to_string(st.subState) + ", card ready " +
                        std::to_string(g_cardReady.load()) + ", connecting " + std::to_string(frame->m_bConnecting) +
                        ", requests 30/31/20: " + std::to_string(sim.Received(kReqDial)) + "/" +
                        std::to_string(sim.Received(kReqEndCall)) + "/" + std::to_string(sim.Received(kReqStatus)) +
                        ", boxes:";
        for (const std::string &b : Boxes())
            d += " [" + b + "]";
        return d;
    }
    bool Visible(CWnd *form, int id) { return ::IsWindowVisible(::GetDlgItem(form->m_hWnd, id)) != FALSE; }
    std::string Text(CWnd *form, int id)
    {
        char text[128] = {};
        ::GetWindowTextA(::GetDlgItem(form->m_hWnd, id), text, sizeof text);
        return text;
    }
    void Shot(const char *name)
    {
        Pump(100);
        EXPECT_TRUE(SaveScreenshot(frame->m_hWnd, LUMO_SHOT_DIR, name));
    }

    Seams seams;
    SimClient sim;
    CMainFrame *frame = nullptr;
    CFormVoiceCall *voice = nullptr;
    CFormLog *log = nullptr;
    CFormInternet *internet = nullptr;
    std::string folder;
};

}  // namespace

// The far end hangs up: the status flag 0x40 brings back the Voice Call form's idle buttons
// without the End key, and the idle display then shows the last call's time.
TEST_F(MainFrameCalls, FarEndHangUpBringsBackTheIdleButtons)
{
    frame->OnViewVoiceCall();
    voice->Dial("5551234");
    ASSERT_TRUE(PumpUntil([&] { return sim.Received(kReqDial) == 1; }, 8000)) << Describe();
    ASSERT_TRUE(Status());
    ASSERT_TRUE(sim.Command("connect"));
    // The link takes the status record in before the window has handled it: what is waited
    // for is the form's answer to it, the volume shown.
    ASSERT_TRUE(PumpUntil([&] { return Status() && Visible(voice, 1054); }, 15000)) << Describe();
    EXPECT_EQ(4, g_ioman.Protocol().StatusRecord().phoneState);
    EXPECT_FALSE(Visible(voice, 1040));   // the call history
    Shot("mainframe_voicecall_in_call");

    ASSERT_TRUE(sim.Command("hangup"));
    EXPECT_TRUE(PumpUntil([&] { return Status() && Visible(voice, 1040); }, 15000)) << Describe();
    EXPECT_FALSE(Visible(voice, 1054));
    EXPECT_TRUE(Visible(voice, 1022));
    EXPECT_TRUE(Visible(voice, 1020));
    EXPECT_EQ(std::string(frame->m_lastCallTime), Text(voice, 1092));   // the last call's time
    // The call went to the modem's list 0 and from there into the call log, shown on the form.
    ASSERT_TRUE(PumpUntil([&] { return theCallLogList.GetCount() == 1; }, 10000));
    ASSERT_TRUE(Status());
    EXPECT_STREQ("5551234", theCallLogList.GetHead().m_strNumber);
    EXPECT_EQ(1, ListView_GetItemCount(::GetDlgItem(voice->m_hWnd, IDC_LIST)));
    Shot("mainframe_voicecall_idle");
}

// Missed calls counted by the modem: the idle display says so, and choosing the missed-calls
// tab of the call-history dialog while idle ends the notice with the End key's request.
TEST_F(MainFrameCalls, MissedCallsShownAndTheirTabEndsTheNotice)
{
    ASSERT_TRUE(sim.Command("set missed_calls 2"));
    EXPECT_TRUE(PumpUntil([&] { return Status() && Text(voice, 1092) == "Missed Call 02."; }, 8000))
        << Text(voice, 1092);

    CCallLogDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CALL_HISTORY, frame));
    dlg.ShowWindow(SW_SHOW);
    const unsigned before = sim.Received(kReqEndCall);
    HWND tabs = ::GetDlgItem(dlg.m_hWnd, IDC_TABS);
    TabCtrl_SetCurSel(tabs, 3);
    NMHDR nm = {tabs, IDC_TABS, static_cast<UINT>(TCN_SELCHANGE)};
    dlg.SendMessage(WM_NOTIFY, IDC_TABS, reinterpret_cast<LPARAM>(&nm));
    EXPECT_TRUE(PumpUntil([&] { return sim.Received(kReqEndCall) == before + 1; }, 8000));
    dlg.DestroyWindow();
}

// A call list read from the modem: the Voice Call form shows all calls again (tab 0, without the
// tab's own change) with the new entry; a dialled or received list empties the caller and the
// number typed, a missed call shows its number; an entry read while the call timer stood still
// gives the last call's time. The log is saved.
TEST_F(MainFrameCalls, ACallListReadFromTheModemShowsAllCallsOnTheVoiceCallForm)
{
    frame->OnViewVoiceCall();
    HWND tabs = ::GetDlgItem(voice->m_hWnd, IDC_TABS);
    HWND recent = ::GetDlgItem(voice->m_hWnd, IDC_LIST);
    auto chooseTab = [&](int tab) {
        TabCtrl_SetCurSel(tabs, tab);
        NMHDR nm = {tabs, IDC_TABS, static_cast<UINT>(TCN_SELCHANGE)};
        voice->SendMessage(WM_NOTIFY, IDC_TABS, reinterpret_cast<LPARAM>(&nm));
    };
    chooseTab(2);   // received calls
    voice->SetNumber("5559999");
    frame->m_callTimerStopped = 1;   // the status refresh saw the call timer stand still
    ASSERT_TRUE(sim.Command("call-entry 0 0 5557001 2026-12-03 10:00:00 0:01:02"));
    ASSERT_TRUE(PumpUntil([&] { return Status() && theCallLogList.GetCount() == 1; }, 10000));
    ASSERT_TRUE(Barrier());
    EXPECT_EQ(0, TabCtrl_GetCurSel(tabs));
    EXPECT_EQ(1, ListView_GetItemCount(recent));
    EXPECT_TRUE(voice->m_strDialText.IsEmpty());
    EXPECT_EQ("", Text(voice, IDC_CALLER_LABEL));
    EXPECT_STREQ("00:01:02", frame->m_lastCallTime);
    EXPECT_EQ(0, frame->m_callTimerStopped);
    EXPECT_NE(std::string::npos, ReadFileBytes(folder + "\\calllog.dat").find("5557001,2026-12-03 10:00:00,00:01:02"))
        << ReadFileBytes(folder + "\\calllog.dat");

    // A missed call, read while the timer runs: its number on the caller label, the time kept.
    chooseTab(1);
    ASSERT_TRUE(sim.Command("call-entry 2 0 5557002 2026-12-03 11:00:00 0:00:00"));
    ASSERT_TRUE(PumpUntil([&] { return Status() && theCallLogList.GetCount() == 2; }, 10000));
    ASSERT_TRUE(Barrier());
    EXPECT_EQ(0, TabCtrl_GetCurSel(tabs));
    EXPECT_EQ(2, ListView_GetItemCount(recent));
    EXPECT_EQ("5557002", Text(voice, IDC_CALLER_LABEL));
    EXPECT_STREQ("00:01:02", frame->m_lastCallTime);
    Shot("mainframe_voicecall_missed_call_read");
}

// Deleting in the call-history dialog saves the call log and empties the Voice Call form's
// number text.
TEST_F(MainFrameCalls, CallHistoryDialogDeleteEmptiesTheVoiceCallNumber)
{
    CCallLog a, b;
    a.m_nType = 0;
    a.m_strNumber = "5550001";
    a.m_strDateTime = "2026-12-01 10:00:00";
    b = a;
    b.m_nType = 1;
    b.m_strNumber = "5550002";
    b.m_strDateTime = "2026-12-02 10:00:00";
    theCallLogList.AddTail(a);
    theCallLogList.AddTail(b);
    voice->SetNumber("5559999");
    CCallLogDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CALL_HISTORY, frame));
    dlg.ShowWindow(SW_SHOW);
    Pump(50);
    RECT r;
    ::GetWindowRect(dlg.m_hWnd, &r);
    EXPECT_TRUE(SaveScreenshot(dlg.m_hWnd, LUMO_SHOT_DIR, "mainframe_call_history_dialog"));
    HWND list = ::GetDlgItem(dlg.m_hWnd, IDC_LIST);
    ListView_SetCheckState(list, 0, TRUE);   // newest first: 5550002
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LOG_DELETE_ONE, BN_CLICKED), 0);
    EXPECT_EQ(std::vector<std::string>{LoadText(IDS_CONFIRM_DELETE)}, Boxes());
    EXPECT_EQ("0,,5550001,2026-12-01 10:00:00,\r\n", ReadFileBytes(folder + "\\calllog.dat"));
    EXPECT_TRUE(voice->m_strDialText.IsEmpty());
    EXPECT_EQ("", Text(voice, IDC_CALLER_LABEL));
    EXPECT_EQ(1, ListView_GetItemCount(::GetDlgItem(voice->m_hWnd, IDC_LIST)));
    dlg.DestroyWindow();
}

// Auto-connect through the real dispatcher: RAS errors while the link is up dial again, row 0
// three times and row 1 three times, then message 143; the link going down ends it instead.
TEST_F(MainFrameCalls, RasErrorsRedialWhileTheLinkIsUpAndTheLinkDownEndsAutoConnect)
{
    frame->OnViewInternet();
    internet->LoadProfiles();
    RasControl::Run("fail 678 5");
    internet->OnAutoConnect();
    ASSERT_TRUE(PumpUntil([&] { return !internet->IsAutoConnecting() && !internet->HasRasConnection(); }, 20000))
        << RasControl::Run("counts");
    ASSERT_EQ("6", RasControl::Run("counts").substr(0, 1)) << Describe();
    // Each failed dial told the user its error; the last one message 143.
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(LoadText(IDS_DISCONNECTED), Boxes().back());
    EXPECT_EQ(6, std::count_if(Boxes().begin(), Boxes().end(),
                               [](const std::string &b) { return b.find("Error : 678") == 0; }));

    // A dial under way when the modem goes: hung up, no dial follows.
    RasControl::Run("reset");
    RasControl::Run("script 0,1,2,3,4,5,14,0x2000 2000");
    Boxes().clear();
    internet->OnAutoConnect();
    ASSERT_TRUE(internet->HasRasConnection());
    ASSERT_TRUE(sim.Command("unplug"));
    ASSERT_TRUE(PumpUntil([&] { return !g_ioman.IsLinkUp() && !internet->HasRasConnection(); }, 10000));
    EXPECT_EQ("1", RasControl::Run("counts").substr(0, 1));
    EXPECT_FALSE(internet->IsAutoConnecting());
}

// A session RAS reported connected is logged when the network drops it: the month of its start
// (the modem's clock), the start as the modem gave it, the profile.
TEST_F(MainFrameCalls, ConnectedSessionIsLoggedWhenTheNetworkDropsIt)
{
    ASSERT_TRUE(sim.Command("clock 2026-03-31 23:59:50"));
    ASSERT_TRUE(Status());
    frame->OnViewInternet();
    internet->LoadProfiles();
    // Connected after about a second, dropped by the network some seven seconds later.
    RasControl::Run("script 0,1,2,3,4,5,14,0x2000,0x2001 900");
    RasControl::Run("fail 629 0x2001");
    internet->OnConnect();
    ASSERT_TRUE(internet->HasRasConnection());
    const std::string file = folder + "\\log202603.dat";
    ASSERT_TRUE(PumpUntil([&] { return !ReadFileBytes(file).empty(); }, 20000))
        << RasControl::Run("counts") << " online " << internet->IsOnline() << " boxes "
        << (Boxes().empty() ? std::string() : Boxes().front() + " | " + Boxes().back());
    const std::string line = ReadFileBytes(file);
    EXPECT_EQ(0u, line.find("2026-03-31 23:59:50,")) << line;
    EXPECT_NE(std::string::npos, line.find(",")) << line;
    EXPECT_EQ("\r\n", line.substr(line.size() - 2));
    EXPECT_FALSE(internet->IsOnline());
}
