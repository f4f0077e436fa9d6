// CLumoApp: the program's application object: start-up (single instance, language library,
// skin, main window, device link, login), the About box and help, saving at exit.
#pragma once

#include <string>

#include "afxwin.h"

/** @brief The single-instance section: 32 bytes, the running main window's handle first. */
extern const char kInstanceSectionName[];
const DWORD kInstanceSectionSize = 32;
/** @brief The single-instance mutex (a fixed GUID). */
extern const char kInstanceMutexName[];

/** @brief Whether the splash window is shown (the command line's show-splash result). */
extern bool g_splashEnabled;

class CLumoApp : public CWinApp {
public:
    CLumoApp();
    ~CLumoApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    // The first key or mouse press while the splash is shown only hides it.
    BOOL PreTranslateMessage(MSG *pMsg) override;
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;

    /** @brief Logs the user in; FALSE ends the program. */
    BOOL DoLogin();
    /** @brief Installs the paint theme and loads the skin from the program folder; always 1. */
    int LoadSkin();
    /** @brief Saves the user's data (called when the main window goes). */
    void SaveAllData();

    /** @brief The application's name from the profile ("Settings"/"Application_name"). */
    static CString GetApplicationName();
    /** @brief The web address of a site key ("nvx_home", "nvx_tech", "mero"...). */
    CString GetCustomerSiteURL(const CString &key);
    /** @brief The user guide: "userguide.pdf" in the program folder. */
    CString GetHelpFilePath();
    /** @brief Sets the main window's title from the application name, device and user. */
    void UpdateMainTitle();
    /**
     * @brief The one place that titles the main window: the application name, the device's
     * text A (empty until the modem reports it), the current user, and the lock mark.
     */
    static void SetMainTitle(CWnd &wnd, const std::string &deviceTextA, bool locked);

    HINSTANCE m_hResLibrary = nullptr;   // the language library in use
    HANDLE m_hInstanceMutex = nullptr;   // held from InitInstance to ExitInstance

protected:
    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()

private:
    /** @brief When another instance runs: brings it forward and returns true. */
    bool ActivateRunningInstance();
    void CloseInstanceMutex();
    /** @brief Starts the link to the modem; false when the port could not be opened. */
    bool StartDeviceLink();
};

/** @brief The application object. */
CLumoApp *GetLumoApp();
