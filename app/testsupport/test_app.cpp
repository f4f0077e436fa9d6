// The test programs' application object and window set-up (see test_app.h).
#include "test_app.h"

#include <commctrl.h>

namespace testsupport {

int RecordingApp::DoMessageBox(LPCTSTR text, UINT, UINT)
{
    // Recording without showing a box keeps a test from waiting for a click. A null text is
    // recorded as an empty one, so the count of boxes stays right.
    boxes.push_back(text != nullptr ? text : "");
    return IDOK;
}

TestWindows::TestWindows(CWinApp &app, const char *registryKey, DWORD moreClasses)
{
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOW);
    if (registryKey != nullptr)
        app.SetRegistryKey(registryKey);
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | moreClasses};
    InitCommonControlsEx(&icc);
}

bool LoadLanguageLibrary()
{
    // The static is set on the first call only, so a failed load is remembered too and later calls
    // return false without another try.
    static HINSTANCE lib = LoadLibraryA(LUMO_BIN "\\DEFRES.KVX");
    if (lib != nullptr)
        AfxSetResourceHandle(lib);
    return lib != nullptr;
}

std::vector<ShellCall> &ShellCalls()
{
    // Built on first use, so it can be called during the set-up of other static objects.
    static std::vector<ShellCall> calls;
    return calls;
}

HINSTANCE RecordShellOpen(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show)
{
    ShellCalls().push_back({verb != nullptr ? verb : "", file != nullptr ? file : "", parameters != nullptr,
                            directory != nullptr, show});
    // Above 32: the shell's success.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

void Pump(DWORD ms)
{
    // The signed difference below stays right when the tick count wraps: with end at 5 and the
    // clock at 0xFFFFFFFB, 10 ms remain. With ms 0 the loop body runs once and empties the queue.
    const DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (ms > 0)
            Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// The condition is tested before the clock, so one that came true during the last step still
// counts, and one that already holds returns without handling messages.
bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs, DWORD stepMs)
{
    const DWORD end = GetTickCount() + timeoutMs;
    while (!done()) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0)
            return false;
        Pump(stepMs);
    }
    return true;
}

}  // namespace testsupport
