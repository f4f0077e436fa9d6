// Test support: a picture of a window as it is on the screen, saved as a PNG file.
//
// Every test program runs on an X display and a Wine desktop of its own (tools/wine/winerun.in),
// so what is on its screen is its own: a picture of a window's rectangle shows that window and
// whatever of the same test is over it, never another test's windows.
//
// ImageMagick's import, a Unix program, reads the X screen that Wine draws on. Wine cannot wait
// for a Unix process, so the picture is written under another name and moved into place when
// complete: the file appearing is the sign that it is done. The caller's messages keep flowing
// while it waits, so windows of the calling thread go on painting.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

/** @brief Dispatches the calling thread's messages for about ms milliseconds. */
inline void PumpScreenMessages(DWORD ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        const DWORD spent = GetTickCount() - start;
        if (spent >= ms)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(ms - spent, 50), QS_ALLINPUT);
    }
}

/** @brief Saves the screen area as <folder>/<name>.png (a Unix folder); true once it is there. */
inline bool SaveScreenArea(const RECT &r, const std::string &folder, const std::string &name)
{
    const std::string out = folder + "/" + name + ".png";
    std::string winOut = "Z:" + out;
    for (char &c : winOut)
        if (c == '/')
            c = '\\';
    DeleteFileA(winOut.c_str());
    char geometry[64];
    std::snprintf(geometry, sizeof geometry, "%ldx%ld+%ld+%ld", r.right - r.left, r.bottom - r.top, r.left, r.top);
    const std::string script = "exec </dev/null >/dev/null 2>&1; mkdir -p '" + folder +
                               "' && /usr/bin/import -window root -crop " + geometry + " +repage png:'" + out +
                               ".part' && mv '" + out + ".part' '" + out + "'";
    std::string line = "Z:\\bin\\sh -c \"" + script + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    for (int waited = 0; waited < 20000; waited += 50) {
        if (GetFileAttributesA(winOut.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        PumpScreenMessages(50);
    }
    return false;
}

/**
 * @brief Saves a window as <folder>/<name>.png: its rectangle on the screen, or the given part of
 *        the screen (area, in screen coordinates), cut to the screen. A top-level window is
 *        brought above the test's other top-level windows first (without activating it); its
 *        own popups stay above it, as the user sees them. The window is painted again and the
 *        calling thread's messages flow for settleMs so that what it painted reaches the X
 *        server. True once the file is there.
 */
inline bool SaveWindowShot(HWND window, const std::string &folder, const std::string &name,
                           const RECT *area = nullptr, DWORD settleMs = 500)
{
    if (!IsWindow(window))
        return false;
    if (GetAncestor(window, GA_ROOT) == window)
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpScreenMessages(settleMs);
    RECT r;
    if (area != nullptr)
        r = *area;
    else if (!GetWindowRect(window, &r))
        return false;
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!IntersectRect(&r, &r, &screen))
        return false;
    return SaveScreenArea(r, folder, name);
}
