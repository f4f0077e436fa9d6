// The main window's commands, the modem coming and going, power, and the end of the program, on a
// real window against a modem simulator of its own (simrun): each command asks its gate, shows
// its form at the extended height (or compacts the window) and sends what it sends; the update
// handlers set the menus and the toolbar at idle time; unplugging and plugging the modem 20 times
// brings the link back each time without leaking handles or memory; the exit asks its questions
// and powers the modem down.
#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "app_user.h"
#include "card_state.h"
#include "device_link.h"
#include "exit_dlg.h"
#include "form_internet.h"
#include "ioman.h"
#include "mainframe_fixture.h"
#include "menu_probe.h"
#include "my_status_bar.h"
#include "popup_layout.h"
#include "prompt_operator.h"
#include "resource.h"
#include "sim_fixtures.h"
#include "sound.h"
#include "voicecall_host.h"
#include "web_open.h"

using namespace mainframe_test;
using testsupport::DialFrameHex;

namespace {

CWinApp g_app("lumo_mainframe_commands_test");

struct AppSetUp {
    AppSetUp() { SetUpTestApp(g_app, "lumo_mainframe_commands_"); }
} g_appSetUp;

// What the shell was asked to open.
std::vector<std::string> &Opened()
{
    static std::vector<std::string> opened;
    return opened;
}
HINSTANCE RecordShellOpen(HWND, LPCSTR, LPCSTR file, LPCSTR, LPCSTR, INT)
{
    Opened().push_back(file != nullptr ? file : "");
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// The exit dialog's answer.
int g_exitAnswer = IDCANCEL;
BOOL g_exitPowerDown = TRUE;
int g_exitDialogs = 0;
int AnswerExitDialog(BOOL *pPowerDown)
{
    ++g_exitDialogs;
    *pPowerDown = g_exitPowerDown;
    return g_exitAnswer;
}



class MainFrameCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        ASSERT_TRUE(testsupport::ConnectSim(sim));
        g_ioman.SetWatchdogIntervals(2000, 1000);
        g_ioman.SetPortLookup(testsupport::SimPortLookup(sim));
        g_app.WriteProfileString("Settings", "WindowPos", nullptr);
        g_userConfig.m_lock.Option = 0;
        g_userConfig.m_skipLockPromptOnce = 0;
        g_userConfig.m_general.globalOption = 0;
        g_userConfig.m_general.userOption = 0;
        lstrcpynA(g_userConfig.m_lock.code, "5813", sizeof g_userConfig.m_lock.code);
        g_pfnShellOpen = &RecordShellOpen;
        Opened().clear();
        CMainFrame::s_pfnExitDialogHook = &AnswerExitDialog;
        g_exitAnswer = IDCANCEL;
        g_exitPowerDown = TRUE;
        g_exitDialogs = 0;
        InstallVoiceCallHost();   // as lumo.exe: the Voice Call form dials through the link
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        ASSERT_TRUE(frame->StartDeviceLink());
        ASSERT_TRUE(WaitForHandshake(sim));
        ASSERT_TRUE(SettleStartupChain(frame));
        frame->m_bFormsEnabled = 1;
        g_cardReady.store(1);
        Boxes().clear();
    }
    void TearDown() override
    {
        CMainFrame::s_pfnExitDialogHook = nullptr;
        g_pfnShellOpen = &::ShellExecuteA;
        g_ioman.Stop();
        Pump(50);
        if (frame != nullptr && IsWindow(hwnd()))
            DestroyMainFrame(frame);
        AfxGetApp()->m_pMainWnd = nullptr;
        g_cardReady.store(0);
        g_userConfig.m_lock.Option = 0;
        g_userConfig.m_general.globalOption = 0;
        g_userConfig.m_general.userOption = 0;
    }
    HWND hwnd() const { return frame != nullptr ? frameHwnd : nullptr; }
    LRESULT Command(UINT id) { return frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    void SetCall(BYTE phoneState, BYTE subState)
    {
        g_ioman.Protocol().StatusRecord().phoneState = phoneState;
        g_ioman.Protocol().StatusRecord().subState = subState;
    }
    // The toolbar control of the main window.
    HWND ToolBar()
    {
        CXTPCommandBars *bars = frame->GetCommandBars();
        return bars != nullptr && bars->GetCount() > 0 ? bars->GetAt(0)->GetToolBarCtrl() : nullptr;
    }

    Seams seams;
    SimClient sim;
    CMainFrame *frame = nullptr;
    HWND frameHwnd = nullptr;

    void RememberHwnd() { frameHwnd = frame->m_hWnd; }
};

// Emergency numbers as the modem reports them (request 17's answer).
void SetEmergencyNumbers(CMainFrame *frame, std::vector<const char *> numbers)
{
    std::memset(frame->m_szEmergency, 0, sizeof frame->m_szEmergency);
    for (size_t i = 0; i < numbers.size(); ++i)
        lstrcpynA(frame->m_szEmergency[i], numbers[i], sizeof frame->m_szEmergency[i]);
    frame->m_nEmergencyCount = static_cast<int>(numbers.size());
}

}  // namespace

// ---- Commands: gate asked -> form shown (or compact) -> what is sent ----
TEST_F(MainFrameCommands, EveryCommandAsksItsGateShowsItsFormAndSendsWhatItSends)
{
    RememberHwnd();
    SetEmergencyNumbers(frame, {"911", "112"});
    struct Row {
        const char *what;
        UINT id;
        BYTE lock;                           // lock options before the command
        int startForm;                       // current form before the command
        std::vector<const char *> entries;   // typed into the lock prompts; null: Cancel
        int prompts;
        int form;                            // current form after
        int extended;                        // 1 extended, 0 compact, -1 unchanged
        unsigned volumeRequests;             // requests 34 sent
        const char *dialled;                 // the number request 30 carried (or null: none sent)
        const char *opened;                  // what the shell opened (or null)
    } rows[] = {
        {"Internet (toolbar)", ID_TB_INTERNET, 0, 0x6000, {}, 0, 0x2000, 1, 0, nullptr, nullptr},
        {"Internet (menu)", ID_VIEW_INTERNET, 0, 0x6000, {}, 0, 0x2000, 1, 0, nullptr, nullptr},
        {"Voice Call reads the volume", ID_TB_VOICECALL, 0, 0x2000, {}, 0, 0x3000, 1, 1, nullptr, nullptr},
        {"Voice Call (menu), locked, right code", ID_VIEW_VOICECALL, 0x01, 0x2000, {"5813"}, 1, 0x3000, 1, 1, nullptr,
         nullptr},
        {"SMS, no lock", ID_TB_SMS, 0, 0x2000, {}, 0, 0x4000, 1, 0, nullptr, nullptr},
        {"SMS, messages lock asks", ID_VIEW_SMS, 0x20, 0x2000, {"5813"}, 1, 0x4000, 1, 0, nullptr, nullptr},
        {"SMS, messages lock, cancelled", ID_VIEW_SMS, 0x20, 0x2000, {nullptr}, 1, 0x2000, 0, 0, nullptr, nullptr},
        {"SMS while SMS is current never asks", ID_VIEW_SMS, 0x21, 0x4000, {}, 0, 0x4000, 1, 0, nullptr, nullptr},
        {"SMS while the Inbox is current never asks", ID_TB_SMS, 0x21, 0xB000, {}, 0, 0x4000, 1, 0, nullptr, nullptr},
        {"Phone Book, locked, cancelled", ID_TB_PHONEBOOK, 0x01, 0x2000, {nullptr}, 1, 0x2000, 0, 0, nullptr, nullptr},
        {"Phone Book, locked, right code", ID_VIEW_PHONEBOOK, 0x01, 0x2000, {"5813"}, 1, 0x5000, 1, 0, nullptr,
         nullptr},
        {"Log", ID_TB_LOG, 0, 0x2000, {}, 0, 0x6000, 1, 0, nullptr, nullptr},
        {"Log (menu), locked, cancelled", ID_VIEW_LOG, 0x01, 0x2000, {nullptr}, 1, 0x2000, 0, 0, nullptr, nullptr},
        {"web page", ID_VIEW_WEB, 0, 0x2000, {}, 0, 0x9000, -1, 0, nullptr, "http://www.mero.example/"},
        {"web page (tray)", ID_MENU_WEB, 0x01, 0x2000, {nullptr}, 1, 0x2000, -1, 0, nullptr, nullptr},
        {"mail", ID_VIEW_MAIL, 0, 0x2000, {}, 0, 0xA000, -1, 0, nullptr, "mailto:"},
        {"import", ID_MENU_IMPORT_CONTACTS, 0, 0x2000, {}, 0, 0x2000, -1, 0, nullptr, nullptr},
        {"export, locked, cancelled", ID_MENU_EXPORT_CONTACTS, 0x01, 0x2000, {nullptr}, 1, 0x2000, -1, 0, nullptr,
         nullptr},
        {"emergency 2 without a prompt", ID_EMERGENCY_2, 0x01, 0x2000, {}, 0, 0x3000, 1, 1, "112", nullptr},
        {"emergency 3 is not there", ID_EMERGENCY_3, 0, 0x2000, {}, 0, 0x2000, -1, 0, nullptr, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        g_userConfig.m_lock.Option = row.lock;
        frame->m_nCurrentFormId = row.startForm;
        frame->SetCompactSize();
        frame->SetExtendedSize();
        frame->m_nCurrentFormId = row.startForm;
        const int extendedBefore = frame->m_bExtendedSize;
        const unsigned volumeBefore = sim.Received(34);
        Opened().clear();
        ASSERT_TRUE(sim.Command("call-frames clear"));
        // The compose form's call-back number, stale until the SMS command shows the modem's own.
        CWnd *sms = frame->GetForm(0x4000);
        ASSERT_NE(nullptr, sms);
        sms->SetDlgItemText(1020, "stale");
        {
            PromptOperator user;
            for (const char *entry : row.entries)
                user.Answer("Lock code", entry == nullptr ? Press(IDCANCEL) : Type(IDC_LOCK_CODE, entry));
            user.Answer("Open", Press(IDCANCEL));
            Command(row.id);
            EXPECT_EQ(row.prompts, user.Prompts("Lock code"));
            // Import asks for the file to read.
            EXPECT_EQ(row.id == ID_MENU_IMPORT_CONTACTS ? 1 : 0, user.Prompts("Open"));
        }
        CString callback;
        sms->GetDlgItemText(1020, callback);
        if ((row.id == ID_TB_SMS || row.id == ID_VIEW_SMS) && row.form == 0x4000) {
            EXPECT_EQ(g_ioman.Protocol().DeviceTextValue(DeviceText::D), std::string(callback)) << "the own number";
        }
        EXPECT_EQ(row.form, frame->m_nCurrentFormId);
        EXPECT_EQ(row.extended < 0 ? extendedBefore : row.extended, frame->m_bExtendedSize);
        if (row.volumeRequests > 0) {
            EXPECT_TRUE(PumpUntil([&] { return sim.Received(34) >= volumeBefore + row.volumeRequests; }, 5000));
        } else {
            EXPECT_EQ(volumeBefore, sim.Received(34));
        }
        // What the modem was asked to dial: exactly the number of the command.
        std::vector<std::string> frames;
        if (row.dialled != nullptr) {
            PumpUntil([&] {
                frames.clear();
                sim.Command("call-frames", &frames);
                return std::find(frames.begin(), frames.end(), DialFrameHex(row.dialled)) != frames.end();
            }, 5000);
        } else {
            sim.Command("call-frames", &frames);
        }
        std::vector<std::string> dials;
        for (const std::string &f : frames)
            if (f.compare(0, 11, "4B 00 1E 00") == 0)
                dials.push_back(f);
        EXPECT_EQ(row.dialled != nullptr ? std::vector<std::string>{DialFrameHex(row.dialled)} : std::vector<std::string>{},
                  dials);
        if (row.opened != nullptr) {
            EXPECT_EQ(std::vector<std::string>{row.opened}, Opened());
        } else {
            EXPECT_TRUE(Opened().empty());
        }
        if (row.form >= 0x2000 && row.form <= 0x6000 && row.extended == 1) {
            // The form's tab is the one shown.
            CWnd *form = frame->GetForm(row.form);
            if (form != nullptr) {
                EXPECT_TRUE(form->IsWindowVisible()) << std::hex << row.form;
            }
        }
    }

    // After the Lock page's OK the next form command is refused without a prompt; the one after
    // it prompts again.
    g_userConfig.m_lock.Option = 0x01;
    g_userConfig.m_skipLockPromptOnce = 1;
    frame->m_nCurrentFormId = 0x2000;
    frame->SetExtendedSize();
    {
        PromptOperator user;
        user.Answer("Lock code", Type(IDC_LOCK_CODE, "5813"));
        Command(ID_TB_LOG);
        EXPECT_EQ(0, user.Prompts("Lock code"));
        EXPECT_EQ(0x2000, frame->m_nCurrentFormId);
        EXPECT_EQ(0, frame->m_bExtendedSize);
        Command(ID_TB_LOG);
        EXPECT_EQ(1, user.Prompts("Lock code"));
        EXPECT_EQ(0x6000, frame->m_nCurrentFormId);
    }

    // Help: a missing guide is said; the help key's accelerator does nothing.
    g_userConfig.m_programFolder = "C:\\no-such-folder";
    Boxes().clear();
    Command(IDM_HELP_GUIDE);
    EXPECT_EQ(std::vector<std::string>{"Help file not found."}, Boxes());
    Boxes().clear();
    frame->SendMessage(WM_COMMAND, 0x0001E146, 0);
    EXPECT_TRUE(Boxes().empty());
}

// ---- Settings: the sheet behind the gate; its OK shows the current form again ----
TEST_F(MainFrameCommands, TheSettingsCommandRunsTheSheetAndShowsTheCurrentFormAgain)
{
    // The sound player's commands, as the MCI layer receives them.
    static std::vector<std::string> mci;
    mci.clear();
    SoundApi::s_pfnSendString = [](LPCSTR command, LPSTR, UINT, HWND) -> MCIERROR {
        mci.push_back(command);
        return 0;
    };
    struct PutBack {
        ~PutBack() { SoundApi::s_pfnSendString = ::mciSendStringA; }
    } putBack;
    const auto closed = [] { return std::count(mci.begin(), mci.end(), std::string("close MidiDemo")); };
    frame->m_nCurrentFormId = 0x6000;
    frame->SetExtendedSize();
    {
        // Cancel: nothing else happens.
        PromptOperator user(LUMO_SHOT_DIR);
        user.Answer("Settings", Press(IDCANCEL));
        Command(ID_TB_SETTINGS);
        EXPECT_EQ(1, user.Prompts("Settings"));
    }
    EXPECT_EQ(0, closed()) << "the sounds are not reset";
    EXPECT_EQ(1, frame->m_bExtendedSize);
    {
        // OK: compact, the sounds reset, the Log command again (which extends the window).
        PromptOperator user(LUMO_SHOT_DIR);
        user.Answer("Settings", PromptAnswer{{}, IDOK, "command_settings"});
        Command(ID_VIEW_SETTINGS);
        EXPECT_EQ(1, user.Prompts("Settings"));
        EXPECT_TRUE(user.FailedShots().empty());
    }
    EXPECT_EQ(1, closed()) << "the sounds are reset";
    EXPECT_EQ(0x6000, frame->m_nCurrentFormId);
    EXPECT_EQ(1, frame->m_bExtendedSize);
    {
        // Locked, refused: no sheet, and the window keeps its height.
        g_userConfig.m_lock.Option = 0x01;
        PromptOperator user;
        user.Answer("Lock code", Press(IDCANCEL));
        Command(ID_TB_SETTINGS);
        EXPECT_EQ(1, user.Prompts("Lock code"));
        EXPECT_EQ(0, user.Prompts("Settings"));
    }
    EXPECT_EQ(1, frame->m_bExtendedSize);
}

// ---- Update handlers: enabled, checked, relabelled at idle time and when a menu opens ----
TEST_F(MainFrameCommands, UpdateHandlersFollowTheStateInMenusToolbarAndTrayMenu)
{
    HWND toolbar = ToolBar();
    ASSERT_NE(nullptr, toolbar);
    HMENU menu = GetMenu(frame->m_hWnd);
    ASSERT_NE(nullptr, menu);
    auto menuEnabled = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0; };
    auto menuChecked = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
    auto menuText = [&](UINT id) {
        char text[64] = {};
        GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
        return std::string(text);
    };
    auto buttonEnabled = [&](UINT id) { return SendMessageA(toolbar, TB_ISBUTTONENABLED, id, 0) != 0; };
    auto buttonChecked = [&](UINT id) { return SendMessageA(toolbar, TB_ISBUTTONCHECKED, id, 0) != 0; };

    struct Row {
        const char *what;
        int formsEnabled, cardReady, activation;
        BYTE phone, sub;
        int current;
        bool internet, voice, others, connect;   // enabled
    } rows[] = {
        {"ready, idle", 1, 1, 0, 2, 0, 0x2000, true, true, true, true},
        {"in a voice call", 1, 1, 0, 4, 1, 0x3000, false, true, true, false},
        {"in a data call", 1, 1, 0, 4, 3, 0x2000, true, false, true, true},
        {"activation needed", 1, 1, 1, 2, 0, 0x3000, false, true, false, true},
        {"forms disabled", 0, 1, 0, 2, 0, 0x5000, false, false, false, false},
        {"card not ready", 1, 0, 0, 2, 0, 0x6000, false, false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        frame->m_bFormsEnabled = row.formsEnabled;
        g_cardReady.store(row.cardReady);
        frame->m_bActivationNeeded = row.activation;
        SetCall(row.phone, row.sub);
        frame->m_nCurrentFormId = row.current;
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        EXPECT_EQ(row.internet, menuEnabled(ID_VIEW_INTERNET));
        EXPECT_EQ(row.internet, buttonEnabled(ID_TB_INTERNET));
        EXPECT_EQ(row.voice, menuEnabled(ID_VIEW_VOICECALL));
        EXPECT_EQ(row.voice, buttonEnabled(ID_TB_VOICECALL));
        for (UINT id : {ID_VIEW_SMS, ID_VIEW_PHONEBOOK, ID_VIEW_LOG, ID_VIEW_SETTINGS, ID_VIEW_WEB, ID_VIEW_MAIL,
                        ID_MENU_IMPORT_CONTACTS, ID_MENU_EXPORT_CONTACTS})
            EXPECT_EQ(row.others, menuEnabled(id)) << id;
        for (UINT id : {ID_TB_SMS, ID_TB_PHONEBOOK, ID_TB_LOG, ID_TB_SETTINGS})
            EXPECT_EQ(row.others, buttonEnabled(id)) << id;
        EXPECT_EQ(row.connect, menuEnabled(ID_MENU_CONNECT));
        EXPECT_EQ("&Connect", menuText(ID_MENU_CONNECT));
        // The current form's commands are checked, the others not.
        const struct {
            UINT menuId, buttonId;
            int form;
        } checks[] = {{ID_VIEW_INTERNET, ID_TB_INTERNET, 0x2000}, {ID_VIEW_VOICECALL, ID_TB_VOICECALL, 0x3000},
                      {ID_VIEW_PHONEBOOK, ID_TB_PHONEBOOK, 0x5000}, {ID_VIEW_LOG, ID_TB_LOG, 0x6000}};
        for (const auto &c : checks) {
            EXPECT_EQ(c.form == row.current, menuChecked(c.menuId)) << c.menuId;
            EXPECT_EQ(c.form == row.current, buttonChecked(c.buttonId)) << c.buttonId;
        }
    }
    SetCall(2, 0);

    // Emergency entries: the numbers the modem reported, "Empty" and disabled for the rest.
    frame->m_bFormsEnabled = 1;
    g_cardReady.store(1);
    frame->m_bActivationNeeded = 0;
    SetEmergencyNumbers(frame, {"911", ""});
    frame->ShowMenuEntries(TRUE, TRUE, TRUE);   // the emergency entry shows while the card is locked
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ("911", menuText(ID_EMERGENCY_1));
    EXPECT_TRUE(menuEnabled(ID_EMERGENCY_1));
    EXPECT_EQ("Empty", menuText(ID_EMERGENCY_2));
    EXPECT_FALSE(menuEnabled(ID_EMERGENCY_2));
    EXPECT_EQ("Empty", menuText(ID_EMERGENCY_3));
    EXPECT_FALSE(menuEnabled(ID_EMERGENCY_3));

    // The tray menu is set up when it opens (WM_INITMENUPOPUP to the main window).
    HMENU tray = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_TRAY_MENU));
    ASSERT_NE(nullptr, tray);
    HMENU popup = GetSubMenu(tray, 0);
    frame->m_bFormsEnabled = 0;
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    EXPECT_NE(0u, GetMenuState(popup, ID_VIEW_LOG, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_NE(0u, GetMenuState(popup, ID_MENU_WEB, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(0u, GetMenuState(popup, ID_RESTORE_WINDOW, MF_BYCOMMAND) & MF_GRAYED) << "always enabled";
    EXPECT_EQ(0u, GetMenuState(popup, IDM_EXIT, MF_BYCOMMAND) & MF_GRAYED);
    frame->m_bFormsEnabled = 1;
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    EXPECT_EQ(0u, GetMenuState(popup, ID_VIEW_LOG, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(tray);

    // The framework runs them by itself once the queue is empty.
    frame->m_bFormsEnabled = 0;
    AfxGetApp()->OnIdle(0);
    EXPECT_FALSE(buttonEnabled(ID_TB_LOG));
    frame->m_bFormsEnabled = 1;
    AfxGetApp()->OnIdle(0);
    EXPECT_TRUE(buttonEnabled(ID_TB_LOG));
}

// ---- Title bar and system commands ----
TEST_F(MainFrameCommands, TheTitleAndSystemCommandsToggleTheHeightAndNeverMaximise)
{
    RememberHwnd();
    frame->m_nCurrentFormId = 0x2000;
    frame->SetCompactSize();
    RECT before;
    GetWindowRect(frame->m_hWnd, &before);
    frame->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_EQ(1, frame->m_bExtendedSize);
    frame->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_EQ(0, frame->m_bExtendedSize);
    frame->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(1, frame->m_bExtendedSize);
    EXPECT_FALSE(IsZoomed(frame->m_hWnd));
    RECT after;
    GetWindowRect(frame->m_hWnd, &after);
    EXPECT_EQ(before.right - before.left, after.right - after.left) << "always 512 wide";

    // Busy or not ready: only a beep.
    frame->m_nBusyCount = 1;
    frame->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    frame->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(1, frame->m_bExtendedSize);
    frame->m_nBusyCount = 0;
    g_cardReady.store(0);
    frame->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_EQ(1, frame->m_bExtendedSize);
    g_cardReady.store(1);

    // With the lock on, the gate decides.
    g_userConfig.m_lock.Option = 0x01;
    {
        PromptOperator user;
        user.Answer("Lock code", Press(IDCANCEL));
        frame->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
        EXPECT_EQ(1, user.Prompts("Lock code"));
    }
    EXPECT_EQ(1, frame->m_bExtendedSize);
    g_userConfig.m_lock.Option = 0;

    // The close box: exit, or with the user option 0x04 into the notification area.
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(1, g_exitDialogs) << "the exit dialog (answered Cancel)";
    EXPECT_TRUE(IsWindow(hwnd()));
    g_userConfig.m_general.userOption = 0x04;
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(1, g_exitDialogs) << "no exit";
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(static_cast<UINT>(IDI_DEVICE_READY), frame->GetTrayIconId());

    // A form command brings it back.
    Command(ID_TB_LOG);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(0x6000, frame->m_nCurrentFormId);
}

// ---- Screenshots of the forms the commands show, and of the exit dialog ----
TEST_F(MainFrameCommands, ScreenshotsOfTheFormsTheCommandsShow)
{
    frame->SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    frame->SetWindowText("Tellaro - [MERO]");
    const struct {
        UINT id;
        const char *name;
    } shots[] = {{ID_TB_INTERNET, "command_internet"}, {ID_TB_VOICECALL, "command_voicecall"},
                 {ID_TB_SMS, "command_sms"},           {ID_TB_PHONEBOOK, "command_phonebook"},
                 {ID_TB_LOG, "command_log"}};
    for (const auto &shot : shots) {
        Command(shot.id);
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        Pump(200);
        EXPECT_TRUE(SaveScreenshot(frame->m_hWnd, LUMO_SHOT_DIR, shot.name)) << shot.name;
    }
    CExitDlg dlg(frame);
    dlg.m_bPowerDown = 0;   // untick answered the last time: offered ticked all the same
    ASSERT_TRUE(dlg.Create(IDD_EXIT, frame));
    dlg.ShowWindow(SW_SHOW);
    Pump(200);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg.m_hWnd, IDC_EXIT_POWER_DOWN)) << "offered ticked";
    EXPECT_TRUE(SaveScreenshot(dlg.m_hWnd, LUMO_SHOT_DIR, "exit_dialog"));
    dlg.DestroyWindow();
}

// ---- Menus: the menu bar's menus open whole; the Internet form's profile menu shows its pictures ----
TEST_F(MainFrameCommands, MenusOpenWholeAndTheProfileMenuShowsItsItemsPictures)
{
    frame->SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Command(ID_TB_INTERNET);
    Pump(200);

    // The Internet form's menu over its selected profile.
    CFormInternet *internet = dynamic_cast<CFormInternet *>(frame->GetForm(CFormInternet::kFormId));
    ASSERT_NE(nullptr, internet);
    internet->LoadProfiles();   // no user yet: the edition's profile
    const HWND list = ::GetDlgItem(internet->m_hWnd, IDC_LIST);
    ASSERT_GT(ListView_GetItemCount(list), 0);
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const POINT at = ListRowScreenPoint(list, 0);
    const MenuSeen profile = LookAtOpenMenu(
        [&] { internet->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(at.x, at.y)); },
        AfxGetResourceHandle(),
        {{IDC_PROFILE_ADD, IDB_MENU_SAVE_NUMBER}, {IDC_PROFILE_EDIT, IDB_MENU_EDIT},
         {IDC_PROFILE_DELETE, IDB_MENU_DELETE}, {IDC_CONNECT, IDB_MENU_CONNECT}},
        LUMO_SHOT_DIR, "internet_profile_menu");
    ASSERT_TRUE(profile.opened);
    EXPECT_TRUE(profile.shot);
    EXPECT_EQ((std::vector<UINT>{IDC_PROFILE_ADD, IDC_PROFILE_EDIT, IDC_PROFILE_DELETE, IDC_CONNECT}),
              profile.pictured)
        << "each item shows its picture";

    // The menu bar's menus, every entry shown: the third (the emergency numbers) shows while
    // calls are locked.
    SetEmergencyNumbers(frame, {"911", "112"});
    frame->ShowMenuEntries(TRUE, TRUE, TRUE);
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HMENU bar = ::GetMenu(frame->m_hWnd);
    ASSERT_NE(nullptr, bar);
    const struct {
        char key;
        const char *name;
    } tops[] = {{'v', "menu_view"}, {'t', "menu_tools"}, {'e', "menu_emergency"}, {'h', "menu_help"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(tops[i].name);
        Pump(200);   // the last menu's loop has ended
        const MenuSeen seen = LookAtOpenMenu([&] { frame->SendMessage(WM_SYSCOMMAND, SC_KEYMENU, tops[i].key); },
                                             nullptr, {}, LUMO_SHOT_DIR, tops[i].name);
        ASSERT_TRUE(seen.opened);
        EXPECT_TRUE(seen.shot);
        EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(bar, i)), static_cast<int>(seen.items.size()));
        RECT inside = {};
        ::IntersectRect(&inside, &seen.rect, &screen);
        EXPECT_TRUE(::EqualRect(&inside, &seen.rect)) << "the menu lies on the screen whole";
    }
}

// ---- Removal, arrival and power ----
namespace {

// A device-interface broadcast for the modem's USB interface.
struct InterfaceBroadcast {
    DEV_BROADCAST_DEVICEINTERFACE_A header;
    char rest[160];
};
InterfaceBroadcast ModemInterface(const char *hardwareId)
{
    InterfaceBroadcast b = {};
    const std::string name = std::string("\\\\?\\USB#") + hardwareId + "#6&1a2b3c&0&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    b.header.dbcc_size = static_cast<DWORD>(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + name.size() + 1);
    b.header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(b.header.dbcc_name, name.c_str(), name.size() + 1);
    return b;
}

struct PortBroadcast {
    DEV_BROADCAST_PORT_A header;
    char rest[16];
};
PortBroadcast PortOf(const std::string &name)
{
    PortBroadcast b = {};
    b.header.dbcp_size = static_cast<DWORD>(sizeof(DEV_BROADCAST_PORT_A) + name.size());
    b.header.dbcp_devicetype = DBT_DEVTYP_PORT;
    std::memcpy(b.header.dbcp_name, name.c_str(), name.size() + 1);
    return b;
}

// Bytes in use on every heap of the process (the runtime's allocations among them).
SIZE_T HeapBytesInUse()
{
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    SIZE_T used = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
                used += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return used;
}

// Open handles of the process, counted by asking for each possible handle value.
DWORD HandleCount()
{
    DWORD n = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++n;
    }
    return n;
}

}  // namespace

TEST_F(MainFrameCommands, TwentyUnplugAndReplugCyclesBringTheLinkBackWithoutLeaks)
{
    const std::string lower = "vid_f3a7&pid_5521";   // the name's case does not matter
    InterfaceBroadcast iface = ModemInterface(CMainFrame::ModemHardwareId());
    InterfaceBroadcast ifaceLower = ModemInterface(lower.c_str());
    InterfaceBroadcast other = ModemInterface("VID_F3A7&PID_0001");

    // Another device's interface and another port change nothing.
    frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&other));
    PortBroadcast otherPort = PortOf("COM250");
    frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&otherPort));
    EXPECT_TRUE(g_ioman.IsLinkUp());
    EXPECT_TRUE(frame->IsWindowVisible()) << "not hidden as after a removal";

    DWORD handles[21] = {};
    SIZE_T memory[21] = {};
    for (int cycle = 1; cycle <= 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // The clock and the byte counters survive the removal; the rest of the status is cleared.
        g_ioman.Protocol().StatusRecord().year = 2026;
        g_ioman.Protocol().StatusRecord().sentBytes = 1234;
        g_ioman.Protocol().StatusRecord().signal = 90;
        const unsigned handshakes = sim.Received(7);
        const unsigned cardChecks = sim.Received(120);

        ASSERT_TRUE(sim.Command("unplug"));
        frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
                           reinterpret_cast<LPARAM>(cycle % 2 == 0 ? &ifaceLower : &iface));
        EXPECT_FALSE(g_ioman.IsLinkUp());
        EXPECT_EQ(2026, g_ioman.Protocol().StatusRecord().year);
        EXPECT_EQ(1234, g_ioman.Protocol().StatusRecord().sentBytes);
        EXPECT_EQ(0, g_ioman.Protocol().StatusRecord().signal);
        ASSERT_TRUE(PumpUntil([&] { return !frame->IsWindowVisible(); }, 5000)) << "hidden in the notification area";
        Pump(50);
        EXPECT_EQ(0, frame->m_bFormsEnabled) << "event 264";

        // Plugged in: the window comes back, the link is tried every second until it is up, and
        // the handshake goes out again.
        ASSERT_TRUE(sim.Command("plug"));
        frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&iface));
        EXPECT_TRUE(frame->IsWindowVisible());
        ASSERT_TRUE(PumpUntil([&] { return g_ioman.IsLinkUp() && sim.Received(7) > handshakes; }, 10000));
        ASSERT_TRUE(WaitForHandshake(sim, cardChecks));
        Pump(200);
        handles[cycle] = HandleCount();
        memory[cycle] = HeapBytesInUse();
    }
    // Measured from the third cycle on (the first ones create what lives on: windows, classes,
    // thread pools). Reported, and held to a small margin.
    std::printf("handles: cycle 3 %lu, cycle 20 %lu; heap bytes in use: cycle 3 %lu, cycle 20 %lu\n",
                static_cast<unsigned long>(handles[3]), static_cast<unsigned long>(handles[20]),
                static_cast<unsigned long>(memory[3]), static_cast<unsigned long>(memory[20]));
    EXPECT_LE(handles[20], handles[3] + 4) << "handles grow with the cycles";
    EXPECT_GT(handles[3], 0u) << "the count works";
    EXPECT_GT(memory[3], 0u) << "the count works";
    EXPECT_LE(memory[20], memory[3] + 64 * 1024) << "memory grows with the cycles";

    // The modem's port arriving starts the link at once.
    ASSERT_TRUE(sim.Command("unplug"));
    frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&iface));
    ASSERT_FALSE(g_ioman.IsLinkUp());
    frame->KillTimer(CMainFrame::kTimerArrival);
    ASSERT_TRUE(sim.Command("plug"));
    // A broadcast whose name does not end within its own size is not read: nothing starts.
    PortBroadcast cut = PortOf(sim.ComName());
    cut.header.dbcp_size = static_cast<DWORD>(offsetof(DEV_BROADCAST_PORT_A, dbcp_name) + sim.ComName().size());
    frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&cut));
    EXPECT_FALSE(g_ioman.IsLinkUp());
    PortBroadcast port = PortOf(sim.ComName());
    frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&port));
    EXPECT_TRUE(g_ioman.IsLinkUp());
}

TEST_F(MainFrameCommands, SuspendStopsTheLinkAndResumeStartsItAgain)
{
    RememberHwnd();
    const unsigned handshakes = sim.Received(7);
    EXPECT_EQ(TRUE, frame->SendMessage(WM_POWERBROADCAST, 0 /* query suspend */, 0));
    EXPECT_FALSE(g_ioman.IsLinkUp());
    EXPECT_TRUE(IsWindow(hwnd()));
    EXPECT_EQ(TRUE, frame->SendMessage(WM_POWERBROADCAST, 7 /* resume */, 0));
    EXPECT_TRUE(g_ioman.IsLinkUp());
    EXPECT_TRUE(PumpUntil([&] { return sim.Received(7) > handshakes; }, 10000)) << "the start-up chain runs again";

    // A resume while the link is down starts it too.
    g_ioman.Stop();
    Pump(50);
    frame->SendMessage(WM_POWERBROADCAST, 8 /* resume from standby */, 0);
    EXPECT_TRUE(g_ioman.IsLinkUp());

    // With the option to exit without the question, the suspend also closes the program. The
    // forms are in use, so without the option the close would ask.
    ASSERT_EQ(1, frame->m_bFormsEnabled);
    g_userConfig.m_general.globalOption = 0x01;
    frame->SendMessage(WM_POWERBROADCAST, 1 /* query standby */, 0);
    EXPECT_FALSE(IsWindow(hwnd()));
    EXPECT_TRUE(Boxes().empty()) << "no question";
    frame = nullptr;
}

// ---- Shut-down ----
TEST_F(MainFrameCommands, ExitDuringACallAsksThenEndsTheCall)
{
    RememberHwnd();
    CMainFrame::s_pfnMessageHook = &CancelBox;
    SetCall(4, 1);
    const unsigned endCalls = sim.Received(31);
    Command(IDM_EXIT);
    EXPECT_EQ(std::vector<std::string>{LoadText(IDS_END_CALL_ASK)}, Boxes()) << "message 208";
    EXPECT_EQ(0, g_exitDialogs) << "Cancel abandons the exit";
    EXPECT_TRUE(IsWindow(hwnd()));

    CMainFrame::s_pfnMessageHook = &AnswerBox;
    Boxes().clear();
    Command(IDM_EXIT);
    EXPECT_TRUE(PumpUntil([&] { return sim.Received(31) > endCalls; }, 5000)) << "request 31";
    EXPECT_EQ(1, g_exitDialogs);
    EXPECT_TRUE(IsWindow(hwnd())) << "the exit dialog was cancelled";
    SetCall(2, 0);

    // The close request asks the exit question unless the exit was confirmed.
    Boxes().clear();
    CMainFrame::s_pfnMessageHook = &CancelBox;
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(std::vector<std::string>{LoadText(IDS_EXIT_ASK)}, Boxes()) << "message 158";
    EXPECT_TRUE(IsWindow(hwnd()));
    g_userConfig.m_general.globalOption = 0x01;
    Boxes().clear();
    frame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(IsWindow(hwnd()));
    frame = nullptr;
}

TEST_F(MainFrameCommands, ExitWithPowerDownWaitsForTheModemThenSavesThePlacement)
{
    RememberHwnd();
    g_exitAnswer = IDOK;
    g_exitPowerDown = TRUE;
    frame->SetWindowPos(nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The modem does not answer the power-down at first: the window stays and says so.
    ASSERT_TRUE(sim.Command("withhold 14 on"));
    const unsigned before = sim.Received(14);
    Command(IDM_EXIT);
    EXPECT_TRUE(PumpUntil([&] { return sim.Received(14) > before; }, 5000)) << "request 14";
    Pump(300);
    EXPECT_TRUE(IsWindow(hwnd()));
    EXPECT_EQ(0, frame->m_bNotPoweringDown.load());
    EXPECT_TRUE(Boxes().empty()) << "no question while powering down";

    // Asked again, it skips the questions; this time the modem answers and the window closes.
    ASSERT_TRUE(sim.Command("withhold 14 off"));
    SetCall(4, 1);
    Command(IDM_EXIT);
    EXPECT_TRUE(Boxes().empty()) << "no question while powering down";
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd()); }, 10000));
    frame = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return sim.Received(31) >= 1; }, 5000)) << "the end of any call is sent";

    BYTE *data = nullptr;
    UINT size = 0;
    ASSERT_TRUE(g_app.GetProfileBinary("Settings", "WindowPos", &data, &size));
    ASSERT_EQ(sizeof(WINDOWPLACEMENT), size);
    WINDOWPLACEMENT wp;
    std::memcpy(&wp, data, sizeof wp);
    delete[] data;
    EXPECT_EQ(static_cast<UINT>(SW_HIDE), wp.showCmd);
    EXPECT_EQ(60, wp.rcNormalPosition.left);
    EXPECT_EQ(wp.rcNormalPosition.top + 90, wp.rcNormalPosition.bottom);
}

// Windows asks before it ends the session: no exit question (whose Cancel would keep the window
// and refuse), and the window stays until the session really ends.
TEST_F(MainFrameCommands, QueryEndSessionAlwaysLetsTheSessionEnd)
{
    RememberHwnd();
    ASSERT_EQ(1, frame->m_bFormsEnabled);
    CMainFrame::s_pfnMessageHook = &CancelBox;
    EXPECT_EQ(TRUE, frame->SendMessage(WM_QUERYENDSESSION, 0, 0));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(IsWindow(hwnd()));
    EXPECT_EQ(0, frame->m_bExitConfirmed);
}

// A click on the incoming-call popup answers the call only after the lock code for answering.
TEST_F(MainFrameCommands, TheCallPopupAnswersOnlyBehindTheAnsweringLock)
{
    g_userConfig.m_lock.Option = 0x10;
    frame->m_nCurrentFormId = CMainFrame::kFormInternet;
    const unsigned answers = sim.Received(32);
    {
        PromptOperator user;
        user.Answer("Lock code", Press(IDCANCEL));
        frame->SendMessage(g_wmLumoCmd, kEvBringForward, 1);
        EXPECT_EQ(1, user.Prompts("Lock code"));
    }
    Pump(300);
    EXPECT_EQ(answers, sim.Received(32)) << "refused: the call is not answered";
    EXPECT_EQ(CMainFrame::kFormInternet, frame->m_nCurrentFormId);
    {
        PromptOperator user;
        user.Answer("Lock code", Type(IDC_LOCK_CODE, "5813"));
        frame->SendMessage(g_wmLumoCmd, kEvBringForward, 1);
        EXPECT_EQ(1, user.Prompts("Lock code"));
    }
    EXPECT_TRUE(PumpUntil([&] { return sim.Received(32) > answers; }, 5000)) << "request 32";
    EXPECT_EQ(CMainFrame::kFormVoiceCall, frame->m_nCurrentFormId);
}

// A message popup clicked behind the messages lock: its show time may run out while the lock
// prompt is open; the popup lives on until the prompt is answered, the answer still decides
// whether the Inbox opens (which asks once more, as the Inbox does), and the popup is gone
// afterwards. A click that reaches a popup already closed (its delete still queued) does nothing.
TEST_F(MainFrameCommands, AMessagePopupClosedUnderItsLockPromptOutlivesThePrompt)
{
    g_userConfig.m_lock.Option = 0x20;
    g_userConfig.m_sms.Option = 0x02;
    SetCursorPos(0, 0);   // not resting on the popup, which would keep it open
    struct Row {
        const char *what;
        bool closedBefore;   // closed before the click reaches it
        bool allow;
        int prompts;
        int form;
    };
    const Row rows[] = {
        {"closed under the prompt, code entered", false, true, 2, CMainFrame::kFormInbox},
        {"closed under the prompt, refused", false, false, 1, CMainFrame::kFormInternet},
        {"closed before the click", true, true, 0, CMainFrame::kFormInternet},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        frame->m_nCurrentFormId = CMainFrame::kFormInternet;
        frame->OnSmsReceived(1, 1, 0, 0, 0, 0);
        CXTPPopupControl *popup = frame->GetCurrentPopup();
        ASSERT_NE(nullptr, popup);
        ASSERT_TRUE(PumpUntil([&] { return popup->GetPopupState() == xtpPopupStateShow; }, 3000));
        const HWND wnd = popup->m_hWnd;
        CXTPPopupItem *text = nullptr;
        for (int i = 0; i < popup->GetItemCount(); ++i)
            if (popup->GetItem(i)->GetID() == popup_ids::kSmsTotal)
                text = popup->GetItem(i);
        ASSERT_NE(nullptr, text);
        const RECT &rc = text->GetRect();
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        std::atomic<bool> first{true}, hidden{false}, aliveWhenAnswered{false};
        PromptOperator user;
        for (int i = 0; i < 2; ++i)
            user.Answer("Lock code", row.allow ? Type(IDC_LOCK_CODE, "5813") : Press(IDCANCEL));
        user.Before("Lock code", [&](HWND) {
            if (!first.exchange(false))
                return;
            // The show time runs out; the popup slides away and closes.
            ::PostMessageA(wnd, WM_TIMER, CXTPPopupControl::kTimerShow, 0);
            const DWORD end = GetTickCount() + 3000;
            while (::IsWindowVisible(wnd) && static_cast<LONG>(end - GetTickCount()) > 0)
                Sleep(10);
            hidden = !::IsWindowVisible(wnd);
            // Long enough for a delete queued behind the close to run in the prompt's loop.
            const DWORD settle = GetTickCount() + 500;
            while (::IsWindow(wnd) && static_cast<LONG>(settle - GetTickCount()) > 0)
                Sleep(10);
            aliveWhenAnswered = ::IsWindow(wnd) != FALSE;
        });
        if (row.closedBefore)
            popup->Close();
        ::SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageA(wnd, WM_LBUTTONUP, 0, at);
        if (row.prompts > 0) {
            EXPECT_TRUE(hidden);
            EXPECT_TRUE(aliveWhenAnswered) << "the popup was deleted under its click's prompt";
        }
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(wnd); }, 2000)) << "the closed popup is deleted";
        EXPECT_TRUE(frame->GetPopupList().IsEmpty());
        PumpUntil([&] { return frame->m_nCurrentFormId == row.form && user.Prompts("Lock code") >= row.prompts; }, 3000);
        Pump(100);
        EXPECT_EQ(row.form, frame->m_nCurrentFormId);
        EXPECT_EQ(row.prompts, user.Prompts("Lock code"));
    }
}

// A double click on the unread-messages pane opens the Inbox, on the missed-calls pane the Log:
// only while the forms are in use and the card is ready, and behind the commands' lock prompts.
TEST_F(MainFrameCommands, StatusPaneDoubleClicksOpenTheInboxAndTheLog)
{
    auto pane = [&](int icon) -> HWND {
        for (int i = 0; i < 8; ++i) {
            CMyStatusPane *p = frame->GetIconPane(i);
            if (p != nullptr && p->m_nIconId == icon)
                return p->m_hWnd;
        }
        return nullptr;
    };
    ASSERT_NE(nullptr, pane(IDI_UNREAD_SMS));
    ASSERT_NE(nullptr, pane(IDI_MISSED_CALLS));
    struct Row {
        const char *what;
        int icon;
        int formsEnabled, cardReady;
        BYTE lock;
        int prompts;   // each refused
        int form;
    };
    const Row rows[] = {
        {"unread messages", IDI_UNREAD_SMS, 1, 1, 0, 0, CMainFrame::kFormInbox},
        {"missed calls", IDI_MISSED_CALLS, 1, 1, 0, 0, CMainFrame::kFormLog},
        {"forms out of use", IDI_UNREAD_SMS, 0, 1, 0, 0, CMainFrame::kFormInternet},
        {"no card", IDI_MISSED_CALLS, 1, 0, 0, 0, CMainFrame::kFormInternet},
        {"messages locked, refused", IDI_UNREAD_SMS, 1, 1, 0x20, 1, CMainFrame::kFormInternet},
        {"all locked, refused", IDI_MISSED_CALLS, 1, 1, 0x01, 1, CMainFrame::kFormInternet},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        frame->m_nCurrentFormId = CMainFrame::kFormInternet;
        frame->m_bFormsEnabled = row.formsEnabled;
        g_cardReady.store(row.cardReady);
        g_userConfig.m_lock.Option = row.lock;
        {
            PromptOperator user;
            user.Answer("Lock code", Press(IDCANCEL));
            ::SendMessageA(pane(row.icon), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
            EXPECT_EQ(row.prompts, user.Prompts("Lock code"));
        }
        EXPECT_EQ(row.form, frame->m_nCurrentFormId);
    }
    frame->m_bFormsEnabled = 1;
    g_cardReady.store(1);
}
