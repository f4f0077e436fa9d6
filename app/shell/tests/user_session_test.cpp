// The user's session in the program: the application object, its main window and the device link
// against the modem simulator. The modem's report of its user logs the user in and registers it,
// the registration brings the start-up queries, the modem's answers land in the settings, the
// exit saves them, a change of user saves the old user's data first, and the exit after a user
// change keeps the settings as they were. Without a modem the login loads a user's data only when
// the user has connection profiles, and an exit without loaded data writes nothing.
//
// The profile lives under a scratch company key and the data in a temporary folder.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app_user.h"
#include "card_state.h"
#include "device_link.h"
#include "ioman.h"
#include "lumo_app.h"
#include "about_dlg.h"
#include "mainframe_fixture.h"
#include "resource.h"
#include "sim_fixtures.h"
#include "temp_folder.h"
#include "toolkit/skin.h"
#include "ui_watch.h"
#include "web_open.h"

using namespace mainframe_test;

namespace {

CLumoApp g_app;

const testsupport::TestWindows g_windows(g_app);

std::string TempFolder(const char *tag) { return ::TempFolder("lumo_session_", tag); }

void WriteBytes(const std::string &path, const std::string &bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

std::string ReadBytes(const std::string &path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes(1 << 16, '\0');
    DWORD n = 0;
    ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
    bytes.resize(n);
    return bytes;
}

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class UserSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        company_ = "LumoSessionTest" + std::to_string(GetCurrentProcessId());
        g_app.SetRegistryKey(company_.c_str());
        appKey_ = std::string("Software\\") + company_ + "\\" + g_app.m_pszProfileName;
        data_ = TempFolder("data");
        user_ = data_ + "\\MERO";
        g_userConfig.UseDataFolder(data_.c_str());
        g_userConfig.m_runKeyPath = ("Software\\" + company_ + "\\Run").c_str();
        InstallUserConfigHost();
    }
    void TearDown() override
    {
        if (g_ioman.IsLinkUp())
            g_ioman.Stop();
        Pump(50);
        DestroyMainFrame(frame);
        g_cardReady.store(0);
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        SetCurrentDirectoryA(tmp);
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + company_).c_str());
        RemoveTree(data_);
    }

    // The main window with the link up against the simulator.
    void StartWithModem()
    {
        ASSERT_TRUE(testsupport::ConnectSim(sim));
        g_ioman.SetPortLookup(testsupport::SimPortLookup(sim));
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        ASSERT_TRUE(frame->StartDeviceLink());
        ASSERT_TRUE(PumpUntil([&] { return g_ioman.IsLinkUp(); }, 10000));
    }

    // The main window with no modem: the link never starts.
    void StartWithoutModem()
    {
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        ASSERT_FALSE(g_ioman.IsLinkUp());
    }

    // The modem is asked for its user; it has none, takes the login and reports it, the user is
    // registered and the start-up queries end with request 4.
    void LogInWithModem()
    {
        const unsigned before = sim.Received(4);
        ASSERT_TRUE(g_ioman.Protocol().RequestDeviceUser());
        ASSERT_TRUE(PumpUntil([&] { return sim.Received(4) > before; }, 30000)) << "start-up queries";
        // The last answers are handled too.
        ASSERT_TRUE(PumpUntil([&] { return g_ioman.Protocol().Reply4Value() != 0; }, 10000));
        Pump(200);
    }

    std::string Section(const char *name) const { return appKey_ + "\\MERO\\Settings" + (*name ? "\\" : "") + name; }

    bool ReadNumber(const char *section, const char *value, DWORD *number) const
    {
        DWORD size = sizeof *number;
        return RegGetValueA(HKEY_CURRENT_USER, Section(section).c_str(), value, RRF_RT_REG_DWORD, nullptr, number,
                            &size) == ERROR_SUCCESS;
    }

    Seams seams;
    SimClient sim;
    CMainFrame *frame = nullptr;
    std::string company_;
    std::string appKey_;
    std::string data_;
    std::string user_;
};

}  // namespace

TEST_F(UserSessionTest, TheModemsUserReportLogsInAndTheRegistrationStartsTheQueries)
{
    g_cardReady.store(1);
    StartWithModem();
    ASSERT_TRUE(sim.Command("set text_a LX100"));
    ASSERT_TRUE(g_app.DoLogin());
    EXPECT_FALSE(g_userConfig.IsUserDataLoaded()) << "with the link up the modem's report loads the user";
    ASSERT_TRUE(g_ioman.Protocol().RequestDeviceText8());
    ASSERT_TRUE(PumpUntil([&] { return g_ioman.Protocol().DeviceTextValue(DeviceText::A) == "LX100"; }, 10000));

    LogInWithModem();

    // No user at first: the login (9) and the question (6) again; then the registration (5)
    // with the operator's name, and the queries.
    const std::vector<unsigned> history = sim.History();
    auto at = [&](unsigned code) {
        for (size_t i = 0; i < history.size(); ++i)
            if (history[i] == code)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at(9), 0);
    ASSERT_GE(at(5), 0);
    EXPECT_LT(at(9), at(5));
    EXPECT_LT(at(5), at(36));
    EXPECT_EQ("MERO", sim.Dump()["state.user"]) << "registered under the operator's name";
    struct Row {
        uint16_t code;
        unsigned count;
    } rows[] = {{36, 5}, {105, 1}, {150, 6}, {72, 19}, {62, 1}, {63, 1}, {61, 1}, {92, 1}, {91, 3}, {93, 1}, {180, 3}, {17, 1}, {4, 1}};
    for (const Row &row : rows)
        EXPECT_GE(sim.Received(row.code), row.count) << "request " << row.code;

    EXPECT_TRUE(g_userConfig.IsUserDataLoaded());
    EXPECT_EQ(CString(user_.c_str()), g_userConfig.m_userFolder);
    EXPECT_TRUE(Exists(user_));
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(CString("Tellaro - [LX100:MERO]"), title);
    CString stored = g_app.GetProfileString("Settings", "Current_User");
    EXPECT_EQ(CString("MERO"), stored);
}

TEST_F(UserSessionTest, WhatTheModemReportsIsInTheRegistryAfterTheExit)
{
    StartWithModem();
    // Items 3 and 4 on, 0 to 2 off; lock items 0 and 2; messages kept on the modem.
    for (const char *line : {"set feature_options 24", "set lock_options 5", "set sms_option 0", "set sms_save_location 1"})
        ASSERT_TRUE(sim.Command(line)) << line;
    ASSERT_TRUE(g_app.DoLogin());
    LogInWithModem();
    EXPECT_EQ(0x47, g_userConfig.m_call.Option);
    EXPECT_EQ(0x0C, g_userConfig.m_general.userOption);
    EXPECT_EQ(0x05, g_userConfig.m_lock.Option);
    EXPECT_EQ(47 & ~0x08, g_userConfig.m_sms.Option);
    EXPECT_EQ(1, g_userConfig.m_sms.def_save_location);
    // The modem goes; what the user changes then is saved too.
    g_ioman.Stop();
    Pump(50);
    g_userConfig.m_call.ring_index = 7;
    DestroyMainFrame(frame);
    frame = nullptr;

    struct Row {
        const char *section;
        const char *value;
        DWORD expected;
    } rows[] = {
        {"Call", "Option", 0x47}, {"Call", "ring_index", 7},          {"General", "Option", 0x0C},
        {"Lock", "Option", 0x05}, {"SMS", "Option", 47 & ~0x08},       {"SMS", "def_save_location", 1},
    };
    for (const Row &row : rows) {
        DWORD number = 0;
        EXPECT_TRUE(ReadNumber(row.section, row.value, &number)) << row.section << " " << row.value;
        EXPECT_EQ(row.expected, number) << row.section << " " << row.value;
    }
    EXPECT_TRUE(Exists(user_ + "\\pbook.dat"));
    EXPECT_TRUE(Exists(user_ + "\\sms.dat"));
}

// The exit with the modem powered down: request 14 goes out, the window closes on the modem's
// answer, and the user's data is written on the way.
TEST_F(UserSessionTest, TheExitWithPowerDownWritesTheUsersDataOnceTheModemAnswers)
{
    StartWithModem();
    ASSERT_TRUE(g_app.DoLogin());
    LogInWithModem();
    DeleteFileA((user_ + "\\pbook.dat").c_str());
    DeleteFileA((user_ + "\\sms.dat").c_str());
    frame->m_bFormsEnabled = 1;
    CMainFrame::s_pfnExitDialogHook = [](BOOL *pPowerDown) {
        *pPowerDown = TRUE;
        return static_cast<int>(IDOK);
    };
    const HWND window = frame->m_hWnd;
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 10000)) << "closed on answer 14";
    CMainFrame::s_pfnExitDialogHook = nullptr;
    if (!IsWindow(window))
        frame = nullptr;
    EXPECT_GE(sim.Received(14), 1u) << "the power-down request";
    EXPECT_TRUE(Exists(user_ + "\\pbook.dat"));
    EXPECT_TRUE(Exists(user_ + "\\sms.dat"));
    BYTE *data = nullptr;
    UINT size = 0;
    EXPECT_TRUE(g_app.GetProfileBinary("Settings", "WindowPos", &data, &size));
    EXPECT_EQ(sizeof(WINDOWPLACEMENT), size);
    delete[] data;
}

// The About box's links open web addresses only, through the same check as the home-page button.
TEST_F(UserSessionTest, TheAboutLinksOpenOnlyWebAddresses)
{
    static std::vector<std::string> opened;
    opened.clear();
    g_pfnShellOpen = [](HWND, LPCSTR, LPCSTR file, LPCSTR, LPCSTR, INT) {
        opened.push_back(file != nullptr ? file : "");
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    };
    CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_ABOUTBOX, nullptr));
    dlg.m_operatorLink.SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(std::vector<std::string>{"http://www.mero.example/"}, opened);
    for (const char *address : {"C:\\Windows\\notepad.exe", "file:///C:/Windows/notepad.exe", "cmd /c calc"}) {
        opened.clear();
        dlg.m_techLink.SetURL(address);
        dlg.m_techLink.SendMessage(WM_LBUTTONUP, 0, 0);
        EXPECT_TRUE(opened.empty()) << address;
    }
    dlg.DestroyWindow();
    g_pfnShellOpen = &::ShellExecuteA;
}

TEST_F(UserSessionTest, AChangeOfUserSavesTheOldUsersDataFirst)
{
    StartWithModem();
    ASSERT_TRUE(g_app.DoLogin());
    LogInWithModem();

    // Changed in the session; the modem reports its user again.
    g_userConfig.m_call.ring_index = 9;
    strcpy(g_userConfig.m_general.LastConnProfile, "Office");
    const unsigned registrations = sim.Received(5);
    ASSERT_TRUE(g_ioman.Protocol().RequestDeviceUser());
    ASSERT_TRUE(PumpUntil([&] { return sim.Received(5) > registrations; }, 15000));

    // Saved, then loaded again: the values survived the reload.
    DWORD number = 0;
    ASSERT_TRUE(ReadNumber("Call", "ring_index", &number));
    EXPECT_EQ(9u, number);
    EXPECT_EQ(9, g_userConfig.m_call.ring_index);
    EXPECT_STREQ("Office", g_userConfig.m_general.LastConnProfile);
    EXPECT_TRUE(Exists(user_ + "\\pbook.dat"));
}

TEST_F(UserSessionTest, TheExitAfterAUserChangeLeavesTheSettingsAlone)
{
    StartWithModem();
    ASSERT_TRUE(g_app.DoLogin());
    LogInWithModem();
    // No further report of the modem's user saves anything from here on.
    g_ioman.Stop();
    Pump(50);
    DWORD stored = 0;
    const bool wasStored = ReadNumber("Call", "ring_index", &stored);
    g_userConfig.m_call.ring_index = 9;
    g_userConfig.m_lock.Option = 0x3F;

    // The user name changed: the message, then the program ends.
    HWND hwnd = frame->m_hWnd;
    frame->PostMessage(g_wmLumoCmd, 16, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }, 5000));
    frame = nullptr;
    EXPECT_EQ(1, g_userConfig.m_skipSaveOnExit);

    DWORD number = 0;
    EXPECT_EQ(wasStored, ReadNumber("Call", "ring_index", &number));
    EXPECT_NE(9u, number) << "the settings are not saved";
    EXPECT_FALSE(ReadNumber("Lock", "Option", &number) && number == 0x3F);
    // The user's lists are the user's own and are kept.
    EXPECT_TRUE(Exists(user_ + "\\pbook.dat"));
    EXPECT_TRUE(Exists(user_ + "\\sms.dat"));
}

TEST_F(UserSessionTest, WithoutAModemOnlyAUserWithProfilesIsLoaded)
{
    // No profiles: the user's folder is made, nothing is loaded, and the exit leaves the stored
    // files and values as they were.
    CreateDirectoryA(user_.c_str(), nullptr);
    const std::string book = std::string("\x05\x00\x00\x00", 4) + "not read";
    WriteBytes(user_ + "\\pbook.dat", book);
    WriteBytes(user_ + "\\sms.dat", "kept");
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, Section("Call").c_str(), 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr));
    const DWORD ring = 3;
    RegSetValueExA(key, "ring_index", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&ring), sizeof ring);
    RegCloseKey(key);

    StartWithoutModem();
    ASSERT_TRUE(g_app.DoLogin());
    EXPECT_FALSE(g_userConfig.IsUserDataLoaded());
    EXPECT_EQ(CString(user_.c_str()), g_userConfig.m_userFolder);
    EXPECT_EQ(0, g_userConfig.m_call.Option) << "settings stay zero until loaded";
    HWND hwnd = frame->m_hWnd;
    frame->DestroyWindow();
    frame = nullptr;
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(book, ReadBytes(user_ + "\\pbook.dat"));
    EXPECT_EQ("kept", ReadBytes(user_ + "\\sms.dat"));
    DWORD number = 0;
    ASSERT_TRUE(ReadNumber("Call", "ring_index", &number));
    EXPECT_EQ(3u, number);
    EXPECT_FALSE(ReadNumber("Call", "Option", &number)) << "no block written";
}

TEST_F(UserSessionTest, WithoutAModemAUserWithProfilesIsLoadedAtOnce)
{
    CreateDirectoryA(user_.c_str(), nullptr);
    WriteBytes(user_ + "\\network.dat", "");
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, Section("Call").c_str(), 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr));
    const DWORD ring = 3;
    RegSetValueExA(key, "ring_index", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&ring), sizeof ring);
    RegCloseKey(key);

    StartWithoutModem();
    ASSERT_TRUE(g_app.DoLogin());
    EXPECT_TRUE(g_userConfig.IsUserDataLoaded());
    EXPECT_EQ(3, g_userConfig.m_call.ring_index);
    EXPECT_EQ(127, g_userConfig.m_call.Option) << "the rest from the defaults";
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(CString("Tellaro - [MERO]"), title) << "no device text yet";

    // Changed in the session, kept at the exit.
    g_userConfig.m_lock.Option = 0x21;
    frame->DestroyWindow();
    frame = nullptr;
    DWORD number = 0;
    ASSERT_TRUE(ReadNumber("Lock", "Option", &number));
    EXPECT_EQ(0x21u, number);
    ASSERT_TRUE(ReadNumber("Call", "ring_index", &number));
    EXPECT_EQ(3u, number);
}

TEST_F(UserSessionTest, APortNumberThatCannotBeUsedIsReportedAndEndsTheLogin)
{
    StartWithoutModem();
    // The device map names the port with a number no COM port has.
    g_ioman.SetComNumber(-1);
    BoxWatcher watcher(IDOK);
    EXPECT_FALSE(g_app.DoLogin());
    const SeenBox &box = watcher.Seen();
    ASSERT_NE(nullptr, box.hwnd) << "a message, not a silent end";
    EXPECT_NE(std::string::npos, box.text.find("port")) << box.text;
    EXPECT_TRUE(g_userConfig.m_userName.IsEmpty()) << "no login";
    g_ioman.SetComNumber(0);
}

// The colour scheme: the stored one with the user's data, a changed one from the General settings;
// schemes 0 and unknown ones leave the skin's own colours.
TEST_F(UserSessionTest, TheColourSchemeTintsTheSkin)
{
    CreateDirectoryA(user_.c_str(), nullptr);
    WriteBytes(user_ + "\\network.dat", "");
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, Section("General").c_str(), 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr));
    const DWORD scheme = 1;
    RegSetValueExA(key, "Color_idx", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&scheme), sizeof scheme);
    RegCloseKey(key);
    // A face colour every shift moves in every channel.
    ASSERT_TRUE(XTPSkinManager()->LoadSkinText("LUMO SKIN 1\nFace=100,120,140\n"));

    StartWithoutModem();
    ASSERT_TRUE(g_app.DoLogin());
    EXPECT_EQ(RGB(153, 131, 116), XTPSkinManager()->GetColor(xtpSkinFace)) << "scheme 1 from the profile";
    frame->SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT area;
    frame->GetWindowRect(&area);
    EXPECT_TRUE(SaveScreenshot(frame->m_hWnd, LUMO_SHOT_DIR, "colour-scheme-1", &area));

    struct Row {
        int scheme;
        COLORREF face;
    } rows[] = {{2, RGB(86, 160, 116)}, {0, RGB(100, 120, 140)}, {4, RGB(94, 119, 184)}, {5, RGB(100, 120, 140)},
                {3, RGB(86, 96, 116)}};
    for (const Row &row : rows) {
        GeneralSettings general = g_userConfig.m_general;
        general.Color_idx = static_cast<BYTE>(row.scheme);
        g_userConfig.ApplyGeneralOptions(general);
        EXPECT_EQ(row.face, XTPSkinManager()->GetColor(xtpSkinFace)) << "scheme " << row.scheme;
        EXPECT_LE(XTPSkinManager()->GetColorFilterCount(), 1);
    }
    XTPSkinManager()->RemoveColorFilters();
    XTPSkinManager()->ResetSkin();
}
