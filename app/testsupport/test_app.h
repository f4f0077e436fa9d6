// What a test program of the program's windows sets up once: the application object, the common
// controls and the language library, and the message loop it turns while it waits.
#pragma once

#include "afxwin.h"

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The company key (HKCU\Software\<key>) of the test programs that keep the program's profile.
constexpr char kTestCompany[] = "NorvaneTest";

// An application object whose message boxes are recorded, text by text, and answered with OK.
class RecordingApp : public CWinApp {
public:
    explicit RecordingApp(LPCTSTR name) : CWinApp(name) {}
    int DoMessageBox(LPCTSTR text, UINT type, UINT helpId) override;

    std::vector<std::string> boxes;
};

// Starts the framework for this module with `app` as its application object and registers the
// common controls (ICC_WIN95_CLASSES and `moreClasses`); with a `registryKey`, the application's
// profile lives under HKCU\Software\<registryKey>. Made as a static object after the application
// object, so that both are there before the first case.
struct TestWindows {
    explicit TestWindows(CWinApp &app, const char *registryKey = nullptr, DWORD moreClasses = 0);
};

// The program's language library (templates, texts, pictures) from the build's program folder,
// loaded once and made the resource handle; false when it cannot be loaded.
bool LoadLanguageLibrary();

// What the shell was asked to open through the program's seam for it (`g_pfnShellOpen` of
// app/ui/web_open.h): set that to RecordShellOpen, read ShellCalls. The shell is never asked.
struct ShellCall {
    std::string verb, file;
    bool hasParameters, hasDirectory;
    int show;
};
std::vector<ShellCall> &ShellCalls();
HINSTANCE RecordShellOpen(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

// Handles the thread's waiting messages; with `ms`, goes on doing so for that long.
void Pump(DWORD ms = 0);

// Handles messages until the condition holds or the time is up; returns the condition.
bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs, DWORD stepMs = 10);

}  // namespace testsupport
