// CPloverApp and CAboutDlg. Built without UNICODE: the framework's text is ANSI.
#include "ploverapp.h"

#include "aboutbox.h"
#include "ploverdlg.h"

// Shows the page only where the reported platform is above VER_PLATFORM_WIN32_WINDOWS, which is 1;
// NT reports 2.
BOOL CPloverApp::InitInstance()
{
    StartFramework();

    OSVERSIONINFOEXW version;
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    // A system that rejects the larger structure is asked again with the basic size. If that fails
    // too, the platform stays 0 and the message box appears.
    if (!GetVersionExW((OSVERSIONINFOW *)&version)) {
        ZeroMemory(&version, sizeof version);
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        GetVersionExW((OSVERSIONINFOW *)&version);
    }

    if (version.dwPlatformId > VER_PLATFORM_WIN32_WINDOWS) {
        CPloverDlg page;
        page.DoModal(m_hInstance);
    } else {
        MessageBoxW(NULL, L"Can't support this OS version", L"plover", MB_OK);
    }
    return FALSE;
}

void RunAboutBox(HWND owner)
{
    CAboutDlg about(CWnd::FromHandle(owner));
    about.DoModal();
}
