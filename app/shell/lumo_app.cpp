// The application object: start-up, exit, About box, help and saving the user's data.
#include "lumo_app.h"

#include "about_dlg.h"
#include "app_user.h"
#include "internet_host.h"
#include "sms_host.h"
#include "voicecall_host.h"
#include "device_link.h"
#include "form_log.h"
#include "ioman.h"
#include "mainfrm.h"
#include "message_box.h"
#include "res_library.h"
#include "shell_config.h"
#include "shell_text.h"
#include "rtheme.h"
#include "splash_wnd.h"
#include "toolkit/skin.h"

const char kInstanceSectionName[] = "LUMOTellaro";
const char kInstanceMutexName[] = "{6B1F3C2A-8E4D-4F7B-9A51-2C7D0E8F4B13}";
bool g_splashEnabled = false;   // the command line decides (InitInstance)

namespace {
// Message of the string table in the program itself, shown when no language library loads.
const UINT IDS_NO_RESOURCE_LIBRARY = 60;
// The framework's standard About command.
const UINT ID_APP_ABOUT = 57664;
// How long a second start waits for the first to publish its window.
const int kWaitForFirstWindowMs = 5000;
// Shown when the modem's port is listed but its number cannot be used.
const char kBadPortNumber[] =
    "The modem's port number cannot be read.\nPlease install the modem drivers again.";
}  // namespace

BEGIN_MESSAGE_MAP(CLumoApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CLumoApp *GetLumoApp() { return static_cast<CLumoApp *>(AfxGetApp()); }

CLumoApp::CLumoApp() = default;

CLumoApp::~CLumoApp()
{
    if (m_hResLibrary != nullptr) {
        AfxSetResourceHandle(nullptr);
        ::FreeLibrary(m_hResLibrary);
        m_hResLibrary = nullptr;
    }
    CloseInstanceMutex();
}

void CLumoApp::CloseInstanceMutex()
{
    if (m_hInstanceMutex != nullptr) {
        ::CloseHandle(m_hInstanceMutex);
        m_hInstanceMutex = nullptr;
    }
}

bool CLumoApp::ActivateRunningInstance()
{
    HANDLE hSection = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           kInstanceSectionSize, kInstanceSectionName);
    m_hInstanceMutex = ::CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    const bool running = m_hInstanceMutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (hSection != nullptr)
        ::CloseHandle(hSection);
    if (!running)
        return false;

    // The first instance writes its window's handle once that window exists; a start in the
    // moment before waits for it rather than posting to nobody.
    HWND hRunning = nullptr;
    for (int waited = 0; hRunning == nullptr && waited <= kWaitForFirstWindowMs; waited += 100) {
        HANDLE hView = ::OpenFileMappingA(FILE_MAP_READ, FALSE, kInstanceSectionName);
        if (hView != nullptr) {
            const DWORD *p = static_cast<const DWORD *>(::MapViewOfFile(hView, FILE_MAP_READ, 0, 0, sizeof(DWORD)));
            if (p != nullptr) {
                HWND h = reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<LONG>(*p)));
                if (h != nullptr && ::IsWindow(h))
                    hRunning = h;
                ::UnmapViewOfFile(p);
            }
            ::CloseHandle(hView);
        }
        if (hRunning == nullptr)
            ::Sleep(100);
    }
    if (hRunning != nullptr) {
        ::ShowWindow(hRunning, SW_SHOW);
        ::PostMessageA(hRunning, WM_COMMAND, ID_RESTORE_WINDOW, 0);
        ::SetForegroundWindow(hRunning);
    }
    // The mutex stays the first instance's.
    CloseInstanceMutex();
    return true;
}

BOOL CLumoApp::InitInstance()
{
    // 1. One instance per session.
    if (ActivateRunningInstance())
        return FALSE;

    // 2. Command line.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    g_splashEnabled = cmdInfo.m_bShowSplash != FALSE;

    // 3. Language library.
    if (!LoadResourceLibrary(&m_hResLibrary)) {
        ShowMessage(IDS_NO_RESOURCE_LIBRARY, MB_ICONERROR);
        CloseInstanceMutex();
        return FALSE;
    }

    // 4. Common controls, the framework, the profile's key.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    CWinApp::InitInstance();
    SetRegistryKey(LUMO_COMPANY_KEY);

    // 5. Look.
    if (!LoadSkin()) {
        CloseInstanceMutex();
        return FALSE;
    }

    // 6. Main window.
    CMainFrame *pFrame = new CMainFrame;
    m_pMainWnd = pFrame;
    if (!pFrame->LoadFrame(128, 0x00CF8000)) {
        // A frame whose window could not be made has deleted itself with it.
        m_pMainWnd = nullptr;
        CloseInstanceMutex();
        return FALSE;
    }

    // 7. Device link; the settings reach it and the window from here on.
    InstallUserConfigHost();
    InstallInternetHosts();
    InstallSmsHost();
    InstallVoiceCallHost();
    bool portOpen = StartDeviceLink();

    // 8. Compact size, shown.
    pFrame->SetCompactSize();
    pFrame->ShowWindow(m_nCmdShow);
    pFrame->UpdateWindow();

    // 9. Link down from the start.
    if (!portOpen)
        pFrame->SendMessage(g_wmLumoCmd, kEvLinkDown, 0);

    // 10. Let what start-up queued run before the login.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }

    // 11. Login.
    if (!DoLogin()) {
        CloseInstanceMutex();
        return FALSE;
    }

    // 12. Title.
    UpdateMainTitle();
    return TRUE;
}

bool CLumoApp::StartDeviceLink()
{
    CMainFrame *pFrame = dynamic_cast<CMainFrame *>(m_pMainWnd);
    return pFrame != nullptr && pFrame->StartDeviceLink();
}

BOOL CLumoApp::DoLogin()
{
    // A port listed in the device map with a number that cannot be used: the program cannot
    // reach the modem, and says so rather than ending without a word.
    if (g_ioman.GetComNumber() < 0) {
        ShowMessage(kBadPortNumber, MB_ICONERROR);
        return FALSE;
    }
    // With the link down the user's data is loaded now when it has connection profiles; with
    // the link up the modem's report of its user loads it.
    if (!g_userConfig.Login())
        return FALSE;
    g_userConfig.ApplySkinColor(g_userConfig.m_general.Color_idx);
    // From here on message boxes carry the product's name.
    SetAppName("LUMO");
    return TRUE;
}

int CLumoApp::LoadSkin()
{
    // The command bars' theme: toolbar and status-bar backgrounds, the logo of device mode 2.
    CXTPPaintManager::SetCustomTheme(
        new RTheme([] { return static_cast<int>(g_ioman.Protocol().StatusRecord().deviceMode); }));
    // A skin that cannot be read leaves the default look; start-up goes on either way.
    CXTPSkinManager *pSkin = XTPSkinManager();
    pSkin->SetApplyOptions(6);
    pSkin->LoadSkin(GetProgramFolder() + "\\vista.sst");
    return 1;
}

CString CLumoApp::GetApplicationName()
{
    CString name;
    g_userConfig.GetApplicationName(name);
    return name;
}

CString CLumoApp::GetCustomerSiteURL(const CString &key)
{
    if (key == "nvx_home")
        return GetProfileString("Settings", "Customer_Site_URL", LUMO_URL_MAKER_HOME);
    if (key == "nvx_tech")
        return GetProfileString("Settings", "Customer_Site_URL", LUMO_URL_MAKER_SERVICE);
    if (key == "mero")
        return LUMO_URL_MERO;
    if (key == "dorn")
        return LUMO_URL_DORN;
    if (key == "selvo")
        return LUMO_URL_SELVO;
    if (key == "quorinet")
        return LUMO_URL_QUORINET;
    return key;
}

CString CLumoApp::GetHelpFilePath() { return GetProgramFolder() + "\\userguide.pdf"; }

void CLumoApp::UpdateMainTitle()
{
    if (m_pMainWnd == nullptr || m_pMainWnd->m_hWnd == nullptr)
        return;
    // The device's text A arrives with the link's answers; until then the title has no device part.
    const CMainFrame *pFrame = dynamic_cast<const CMainFrame *>(m_pMainWnd);
    const bool locked = pFrame != nullptr && pFrame->m_nActivationState == 3;
    SetMainTitle(*m_pMainWnd, g_ioman.Protocol().DeviceTextValue(DeviceText::A), locked);
}

void CLumoApp::SetMainTitle(CWnd &wnd, const std::string &deviceTextA, bool locked)
{
    CString user = g_userConfig.m_userName;
    if (user.IsEmpty())
        g_userConfig.GetCurrentUserName(user);
    wnd.SetWindowText(FormatMainTitle(GetApplicationName(), CString(deviceTextA.c_str()), user, locked));
}

BOOL CLumoApp::PreTranslateMessage(MSG *pMsg)
{
    // The first key or mouse press while the splash is shown only hides it.
    if (CSplashWnd::PreTranslateAppMessage(pMsg))
        return TRUE;
    return CWinApp::PreTranslateMessage(pMsg);
}

int CLumoApp::ExitInstance()
{
    CloseInstanceMutex();
    return CWinApp::ExitInstance();
}

void CLumoApp::WinHelp(DWORD_PTR, UINT)
{
    // The main window's help command: the same check, the same message.
    if (CMainFrame *pFrame = dynamic_cast<CMainFrame *>(m_pMainWnd)) {
        pFrame->OnHelp();
        return;
    }
    CString path = GetHelpFilePath();
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        ShowMessage("Help file not found.", MB_OK);
        return;
    }
    ::ShellExecuteA(m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr, "open", path, nullptr,
                    nullptr, SW_SHOWNORMAL);
}

void CLumoApp::SaveAllData()
{
    // Nothing before the user's data was loaded, so that empty lists and zero settings never
    // replace what is stored; the settings stay unsaved after a change of user. A file that
    // could not be written keeps its old content and is reported.
    CString errors = g_userConfig.SaveAtExit();
    // Call and usage logs whose save failed get one more try.
    CMainFrame *frame = dynamic_cast<CMainFrame *>(m_pMainWnd);
    if (CFormLog *log = frame != nullptr ? dynamic_cast<CFormLog *>(frame->GetForm(CFormLog::kFormId)) : nullptr) {
        const CString logs = log->SaveUnsavedLogs();
        if (!logs.IsEmpty() && !errors.IsEmpty())
            errors += "\r\n\r\n";
        errors += logs;
    }
    if (!errors.IsEmpty())
        ShowDataFileText(errors + "\r\n\r\nThe files named here keep what they held before.");
}

void CLumoApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}
