// Tests' access to the RAS stand-in's control function (README.md): found in the rasapi32.dll
// the process has loaded, so a test can tell whether it runs with the stand-in at all.
#pragma once

#include <windows.h>

#include <string>

namespace RasControl {

using ControlFn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);

inline ControlFn Function()
{
    HMODULE ras = GetModuleHandleA("rasapi32.dll");
    if (ras == nullptr) ras = LoadLibraryA("rasapi32.dll");
    return ras != nullptr ? reinterpret_cast<ControlFn>(reinterpret_cast<void*>(GetProcAddress(ras, "LumoRasControl")))
                          : nullptr;
}

inline bool Available() { return Function() != nullptr; }

// Runs one command; returns its reply ("error" when the command was not understood).
inline std::string Run(const std::string& command)
{
    ControlFn fn = Function();
    if (fn == nullptr) return "error";
    char reply[1024] = {};
    return fn(command.c_str(), reply, sizeof reply) == 0 ? std::string(reply) : std::string("error");
}

}  // namespace RasControl
