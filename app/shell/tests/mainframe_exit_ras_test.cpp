// The end of the program with a data connection up, on a real main window against a modem
// simulator and the RAS stand-in: the exit and the end of the Windows session ask before the
// connection is hung up; Cancel keeps it (and the program, for the exit).
#include <string>
#include <vector>

#include "app_user.h"
#include "card_state.h"
#include "device_link.h"
#include "form_internet.h"
#include "internet_host.h"
#include "ioman.h"
#include "mainframe_fixture.h"
#include "ras_control.h"
#include "resource.h"
#include "sim_fixtures.h"

using namespace mainframe_test;

namespace {

CWinApp g_app("lumo_mainframe_exit_ras_test");

// Must stay below g_app: objects in one source file are constructed in order of definition, and
// this constructor uses g_app before main runs.
struct AppSetUp {
    AppSetUp() { SetUpTestApp(g_app, "lumo_mainframe_exit_ras_"); }
} g_appSetUp;

int g_exitDialogs = 0;
int CancelExitDialog(BOOL *pPowerDown)
{
    ++g_exitDialogs;
    *pPowerDown = FALSE;
    return IDCANCEL;
}



class MainFrameExitRas : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        ASSERT_TRUE(testsupport::ConnectSim(sim));
        ASSERT_TRUE(RasControl::Available()) << "rasapi32.dll is not the stand-in";
        RasControl::Run("reset");
        InstallInternetHosts();
        // Has to precede StartDeviceLink, so that the link finds the simulator's port.
        g_ioman.SetPortLookup(testsupport::SimPortLookup(sim));
        CMainFrame::s_pfnExitDialogHook = &CancelExitDialog;
        g_exitDialogs = 0;
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        ASSERT_TRUE(frame->StartDeviceLink());
        ASSERT_TRUE(SettleStartupChain(frame));
        // Set only after SettleStartupChain, which ends the status poll; a later status answer
        // could otherwise overwrite the phone state.
        frame->m_bFormsEnabled = 1;
        g_cardReady.store(1);
        g_ioman.Protocol().StatusRecord().phoneState = 2;
        form = dynamic_cast<CFormInternet *>(frame->GetForm(CMainFrame::kFormInternet));
        ASSERT_NE(nullptr, form);
        form->LoadProfiles();
        Boxes().clear();
    }
    void TearDown() override
    {
        CMainFrame::s_pfnExitDialogHook = nullptr;
        // The form is touched only while its window exists. A test that failed midway may leave
        // the connection up, so it is dropped before the link stops.
        if (form != nullptr && IsWindow(window) && form->HasRasConnection())
            form->HangUp(FALSE);
        g_ioman.Stop();
        Pump(50);
        if (IsWindow(window))
            DestroyMainFrame(frame);
        AfxGetApp()->m_pMainWnd = nullptr;
        g_cardReady.store(0);
    }
    bool Connect()
    {
        form->OnConnect();
        return form->HasRasConnection() != FALSE;
    }

    Seams seams;
    SimClient sim;
    CMainFrame *frame = nullptr;
    CFormInternet *form = nullptr;
    // Each test fills this in first; TearDown can then check for the window without dereferencing
    // frame.
    HWND window = nullptr;
};

}  // namespace

TEST_F(MainFrameExitRas, TheExitAsksBeforeTheConnectionIsHungUp)
{
    window = frame->m_hWnd;
    ASSERT_TRUE(Connect());

    // Cancel at message 44: nothing changes.
    CMainFrame::s_pfnMessageHook = &CancelBox;
    // SendMessage returns only after the handler has finished, so the results can be checked at
    // once.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
    EXPECT_EQ(std::vector<std::string>{LoadText(IDS_HANGUP_ASK)}, Boxes());
    EXPECT_TRUE(form->HasRasConnection());
    EXPECT_EQ(0, g_exitDialogs);
    EXPECT_TRUE(IsWindow(window));

    // OK: hung up for good (no retry dials again), then the exit dialog.
    CMainFrame::s_pfnMessageHook = &AnswerBox;
    Boxes().clear();
    // Dials, hang-ups, then open connections: "1 0 1" also proves that the cancelled exit hung
    // nothing up, and "1 1 0" below shows one hang-up and no second dial.
    ASSERT_EQ("1 0 1", RasControl::Run("counts"));
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
    EXPECT_EQ(std::vector<std::string>{LoadText(IDS_HANGUP_ASK)}, Boxes());
    EXPECT_EQ("1 1 0", RasControl::Run("counts")) << "hung up once, not dialled again";
    EXPECT_FALSE(form->HasRasConnection());
    EXPECT_EQ(1, g_exitDialogs);
}

TEST_F(MainFrameExitRas, TheSessionEndsWhateverTheAnswer)
{
    window = frame->m_hWnd;
    ASSERT_TRUE(Connect());
    CMainFrame::s_pfnMessageHook = &CancelBox;
    // TRUE lets Windows go on ending the session; the answer decides only whether the connection
    // is dropped.
    EXPECT_EQ(TRUE, frame->SendMessage(WM_QUERYENDSESSION, 0, 0));
    EXPECT_EQ(std::vector<std::string>{LoadText(IDS_HANGUP_ASK)}, Boxes());
    EXPECT_TRUE(form->HasRasConnection()) << "cancelled: the connection stays";
    CMainFrame::s_pfnMessageHook = &AnswerBox;
    EXPECT_EQ(TRUE, frame->SendMessage(WM_QUERYENDSESSION, 0, 0));
    EXPECT_FALSE(form->HasRasConnection());
}
