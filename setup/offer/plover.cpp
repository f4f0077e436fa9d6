/*
 * plover - the page shown at the end of the product installation, offering the
 * internet accelerator Tavrix+.
 */
#include <windows.h>
#include <commctrl.h>

#include "ploverdlg.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof controls;
    controls.dwICC = 0xFF;
    InitCommonControlsEx(&controls);

    OSVERSIONINFOEXW version;
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW((OSVERSIONINFOW *)&version)) {
        ZeroMemory(&version, sizeof version);
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        GetVersionExW((OSVERSIONINFOW *)&version);
    }

    if (version.dwPlatformId > VER_PLATFORM_WIN32_WINDOWS) {
        CPloverDlg page;
        page.DoModal(instance);
    } else {
        MessageBoxW(NULL, L"Can't support this OS version", L"plover", MB_OK);
    }
    return 0;
}
