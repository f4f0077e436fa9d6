// Opening web addresses.
#include "web_open.h"

#include "web_address.h"

ShellOpenFn g_pfnShellOpen = &::ShellExecuteA;

BOOL OpenWebAddress(HWND hWndOwner, LPCTSTR lpszAddress, int nShowCmd)
{
    if (!IsWebAddress(lpszAddress) || g_pfnShellOpen == nullptr)
        return FALSE;
    HINSTANCE h = g_pfnShellOpen(hWndOwner, "open", lpszAddress, nullptr, nullptr, nShowCmd);
    // ShellExecute returns a handle in name only: a value above 32 means success, 32 or less is an
    // error code.
    return reinterpret_cast<INT_PTR>(h) > 32;
}
