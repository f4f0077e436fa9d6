/*
 * qdrversion.cpp - uGetWindowsVersion: gathers what the OS-code table needs.
 */
#include "qdrsetup.h"
#include "qdrsetupp.h"

namespace {

WORD NativeArchitecture(void)
{
    // Looked up at run time, so the library still loads on a Windows whose kernel32 lacks the
    // export. A 32-bit process on 64-bit Windows gets x86 from GetSystemInfo but AMD64 from the
    // native call.
    typedef void(WINAPI * GetNativeSystemInfoFn)(LPSYSTEM_INFO);
    SYSTEM_INFO info;
    ZeroMemory(&info, sizeof info);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32");
    GetNativeSystemInfoFn native =
        kernel32 ? (GetNativeSystemInfoFn)(void *)GetProcAddress(kernel32, "GetNativeSystemInfo") : NULL;
    if (native)
        native(&info);
    else
        GetSystemInfo(&info);
    return info.wProcessorArchitecture;
}

} // namespace

extern "C" unsigned int uGetWindowsVersion(void)
{
    qdr::OsVersionFacts facts;
    OSVERSIONINFOEXW version;
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    bool extended = GetVersionExW((OSVERSIONINFOW *)&version) != FALSE;
    if (!extended) {
        /* The plain structure leaves the product type unknown. */
        ZeroMemory(&version, sizeof version);
        // The smaller size asks for the plain structure only. Its fields are the leading ones of
        // the extended structure, so the same buffer and the reads below serve both cases.
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        facts.queried = GetVersionExW((OSVERSIONINFOW *)&version) != FALSE;
    } else {
        facts.queried = true;
    }

    if (facts.queried) {
        facts.platformId = version.dwPlatformId;
        facts.major = version.dwMajorVersion;
        facts.minor = version.dwMinorVersion;
        // For a service pack string such as " C" this takes 'C'; the test on the first character
        // makes an empty string give 0.
        facts.spSecondChar = version.szCSDVersion[0] ? version.szCSDVersion[1] : 0;
        facts.workstation = extended && version.wProductType == VER_NT_WORKSTATION;
        facts.serverR2 = GetSystemMetrics(SM_SERVERR2) != 0;
        facts.amd64 = NativeArchitecture() == PROCESSOR_ARCHITECTURE_AMD64;
    }

    unsigned code = qdr::OsCodeFromFacts(facts);
    if (const char *trace = qdr::OsCodeTrace(code)) {
        // Room for 63 characters and the terminator; a longer trace is cut. Widening by cast is
        // right for plain ASCII text only.
        WCHAR text[64];
        int i = 0;
        for (; trace[i] && i < 63; ++i)
            text[i] = (WCHAR)trace[i];
        text[i] = 0;
        OutputDebugStringW(text);
    }
    return code;
}
