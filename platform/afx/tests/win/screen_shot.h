// Test support: a picture of part of the screen, saved as a PNG file.
//
// ImageMagick's import, a Unix program, reads the X screen that Wine draws on. Wine cannot wait
// for a Unix process, so the picture is written under another name and moved into place when
// complete: the file appearing is the sign that it is done. The caller's messages keep flowing
// while it waits, so windows of the calling thread go on painting.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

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
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
}
