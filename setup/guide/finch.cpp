/*
 * finch - the install-guide menu of the installation medium.
 *
 * One copy at a time: a second start ends at once.
 */
#include <windows.h>
#include <commctrl.h>

#include "finchdlg.h"

namespace {

const wchar_t kSingleInstance[] = L"{39834270-5C94-4A89-A046-6F30DE51CB97}";

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    HANDLE mutex = CreateMutexW(NULL, FALSE, kSingleInstance);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex)
            CloseHandle(mutex);
        return 0;
    }

    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof controls;
    controls.dwICC = 0xFF;
    InitCommonControlsEx(&controls);

    CFinchDlg dialog;
    dialog.DoModal(instance);
    if (mutex)
        CloseHandle(mutex);
    return 0;
}
