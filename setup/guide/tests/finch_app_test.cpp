// CFinchApp in this process: one copy at a time, the menu run with the wizard's registry key,
// the help command mapped to the framework's help. Built without UNICODE, as the application
// object is.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "finchapp.h"
#include "finchdlg.h"
#include "resource.h"

namespace {

class TestApp : public CFinchApp {
public:
    void WinHelp(DWORD_PTR, UINT nCmd) override { helpCommand = nCmd; }
    UINT helpCommand = 0;
};

bool MutexExists()
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, CFinchApp::kSingleInstance);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

TEST(FinchApp, OneCopyRunsTheMenuWithTheWizardsRegistryKey)
{
    // The menu shows only while the program is not installed.
    for (bool windows64 : {true, false})
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, CFinchDlg::AppPathsKey(windows64));

    const struct {
        bool otherCopy;   // another copy holds the mutex
        bool shown;
    } cases[] = {{true, false}, {false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.otherCopy ? "second copy" : "first copy");
        HANDLE other = c.otherCopy ? CreateMutexW(nullptr, FALSE, CFinchApp::kSingleInstance) : nullptr;

        TestApp app;
        app.m_hInstance = GetModuleHandleA(nullptr);
        std::atomic<bool> stop{false}, shown{false}, mutexWhileShown{false};
        std::thread closer([&] {
            while (!stop) {
                HWND menu = FindWindowA(nullptr, "RVK-4470 Install guide");
                DWORD process = 0;
                if (menu)
                    GetWindowThreadProcessId(menu, &process);
                if (process == GetCurrentProcessId() && IsWindowVisible(menu)) {
                    shown = true;
                    mutexWhileShown = MutexExists();
                    PostMessageA(menu, WM_COMMAND, MAKEWPARAM(IDC_EXIT, BN_CLICKED), (LPARAM)GetDlgItem(menu, IDC_EXIT));
                    return;
                }
                Sleep(50);
            }
        });
        EXPECT_FALSE(app.InitInstance());
        stop = true;
        closer.join();

        EXPECT_EQ(shown, c.shown);
        if (c.shown) {
            EXPECT_TRUE(mutexWhileShown);
            EXPECT_FALSE(MutexExists());   // closed with the menu
            ASSERT_NE(app.m_pszRegistryKey, nullptr);
            EXPECT_STREQ(app.m_pszRegistryKey, "Local AppWizard-Generated Applications");
        } else {
            EXPECT_EQ(app.m_pszRegistryKey, nullptr);   // ended before anything else
        }
        EXPECT_TRUE(app.OnCmdMsg(ID_HELP, 0));
        EXPECT_EQ(app.helpCommand, (UINT)HELP_CONTEXT);
        if (other)
            CloseHandle(other);
    }
}

} // namespace
