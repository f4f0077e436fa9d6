// CPloverApp in this process: it runs the page on this (NT-family) Windows, keeps its profile
// under the wizard's registry key, and maps the help command to the framework's help. Built
// without UNICODE, as the application object is.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ploverapp.h"
#include "resource.h"

namespace {

class TestApp : public CPloverApp {
public:
    void WinHelp(DWORD_PTR, UINT nCmd) override { helpCommand = nCmd; }
    UINT helpCommand = 0;
};

// A top-level window of this process with that caption, or null.
HWND OwnWindow(const char *caption)
{
    HWND window = FindWindowA(nullptr, caption);
    DWORD process = 0;
    if (window)
        GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId() ? window : nullptr;
}

TEST(PloverApp, RunsThePageWithTheWizardsRegistryKey)
{
    TestApp app;
    app.m_hInstance = GetModuleHandleA(nullptr);

    EXPECT_TRUE(app.OnCmdMsg(ID_HELP, 0));
    EXPECT_EQ(app.helpCommand, (UINT)HELP_CONTEXT);

    // The page is shown; Finish closes it and ends the application.
    std::atomic<bool> shown{false};
    std::thread finisher([&] {
        for (int i = 0; i < 200; ++i) {
            if (HWND page = OwnWindow("Tavrix+ Install")) {
                shown = true;
                PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_FINISH, BN_CLICKED), (LPARAM)GetDlgItem(page, IDC_FINISH));
                return;
            }
            Sleep(50);
        }
    });
    EXPECT_FALSE(app.InitInstance());
    finisher.join();
    EXPECT_TRUE(shown);
    ASSERT_NE(app.m_pszRegistryKey, nullptr);
    EXPECT_STREQ(app.m_pszRegistryKey, "Local AppWizard-Generated Applications");
}

} // namespace
