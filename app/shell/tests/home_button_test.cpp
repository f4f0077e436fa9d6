// The toolbar's home-page control: made around a window, it opens the home page from the registry
// while the card is ready, and only when that is a web address; on the main window it hosts the
// animation and a real click on the animation opens the page. The shell is never really asked.
#include <string>
#include <vector>

#include "anim_custom_button.h"
#include "card_state.h"
#include "lumo_app.h"
#include "mainframe_fixture.h"
#include "shell_config.h"
#include "web_open.h"

using namespace mainframe_test;

namespace {

CLumoApp g_app;

const testsupport::TestWindows g_windows(g_app, testsupport::kTestCompany);

using testsupport::ShellCalls;

// The home page setting; null removes it (the built-in address applies).
void SetHomePage(const char *address) { g_app.WriteProfileString("Settings", "Customer_Site_URL", address); }

class HomeButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellCalls().clear();
        g_pfnShellOpen = &testsupport::RecordShellOpen;
        g_cardReady.store(0);
        SetHomePage(nullptr);
    }
    void TearDown() override
    {
        g_cardReady.store(0);
        SetHomePage(nullptr);
    }
};

}  // namespace

TEST_F(HomeButtonTest, MadeAroundAWindowItTakesItsHandleSizeAndId)
{
    CStatic host;
    RECT rc = {0, 0, 64, 40};
    ASSERT_TRUE(host.Create("", WS_POPUP, rc, nullptr, 0));
    ::SetWindowLongPtrA(host.m_hWnd, GWLP_ID, 1008);
    CAnimCustomButton *control = CAnimCustomButton::CreateForWindow(&host);
    ASSERT_NE(nullptr, control);
    EXPECT_TRUE(control->IsKindOf(RUNTIME_CLASS(CXTPControlCustom)));
    EXPECT_EQ(host.m_hWnd, control->GetControlHandle());
    EXPECT_EQ(64, control->GetControlSize().cx);
    EXPECT_EQ(40, control->GetControlSize().cy);
    EXPECT_EQ(1008, control->GetControlID());
    EXPECT_TRUE(control->IsHooked());
    delete control;
    host.DestroyWindow();

    // Around no window: an empty size, nothing hooked.
    CAnimCustomButton *none = CAnimCustomButton::CreateForWindow(nullptr);
    EXPECT_EQ(0, none->GetControlSize().cx);
    EXPECT_FALSE(none->IsHooked());
    delete none;

    // Creatable by its class name.
    CObject *made = CRuntimeClass::CreateObject("CAnimCustomButton");
    EXPECT_NE(nullptr, dynamic_cast<CAnimCustomButton *>(made));
    delete made;
}

TEST_F(HomeButtonTest, OpensOnlyAWebAddressAndOnlyWhileTheCardIsReady)
{
    const struct {
        const char *setting;   // null: none stored
        const char *opened;    // null: nothing is opened
    } cases[] = {
        {nullptr, LUMO_URL_MAKER_HOME},
        {"http://www.mero.example/home", "http://www.mero.example/home"},
        {"https://secure.mero.example/", "https://secure.mero.example/"},
        {"file:///C:/Windows/system32/calc.exe", nullptr},
        {"C:\\Windows\\system32\\calc.exe", nullptr},
        {"cmd.exe /c del /q C:\\data", nullptr},
        {"\"C:\\Program Files\\x.exe\" --silent", nullptr},
        {"\\\\server\\share\\setup.exe", nullptr},
        {"", nullptr},
    };
    CAnimCustomButton control;
    for (const auto &c : cases) {
        const std::string what = c.setting != nullptr ? c.setting : "(none)";
        SetHomePage(c.setting);

        g_cardReady.store(0);
        ShellCalls().clear();
        control.OnExecute();
        EXPECT_TRUE(ShellCalls().empty()) << what << ": card not ready";

        g_cardReady.store(1);
        control.OnExecute();
        if (c.opened == nullptr) {
            EXPECT_TRUE(ShellCalls().empty()) << what;
            continue;
        }
        ASSERT_EQ(1u, ShellCalls().size()) << what;
        EXPECT_EQ("open", ShellCalls()[0].verb);
        EXPECT_EQ(c.opened, ShellCalls()[0].file);
        EXPECT_FALSE(ShellCalls()[0].hasParameters);
        EXPECT_FALSE(ShellCalls()[0].hasDirectory);
        EXPECT_EQ(SW_SHOW, ShellCalls()[0].show);
    }
}

// The main window's toolbar: the animation is the home-page control, and a click of the real mouse
// on it opens the page.
TEST_F(HomeButtonTest, TheMainWindowsAnimationIsTheHomePageButton)
{
    ASSERT_TRUE(LoadLanguageLibrary()) << "DEFRES.KVX in " LUMO_BIN;
    Seams seams;
    g_app.WriteProfileString("Settings", "WindowPos", nullptr);
    CMainFrame *frame = CreateMainFrame();
    ASSERT_NE(nullptr, frame);
    // The mouse is real: the window must be where nothing else is, which the test's own screen
    // (its own display and desktop) makes sure of.
    frame->SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump(50);

    CXTPToolBar *toolbar = frame->GetCommandBars()->GetAt(0);
    ASSERT_NE(nullptr, toolbar);
    CAnimCustomButton *button = DYNAMIC_DOWNCAST(CAnimCustomButton, toolbar->GetControls()->FindControl(1008));
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(frame->GetAnimation().m_hWnd, button->GetControlHandle());
    EXPECT_EQ(1008, button->GetControlID());
    EXPECT_TRUE(button->IsHooked());
    EXPECT_TRUE(button->HostsWindow());
    const RECT &b = button->GetBorders();
    EXPECT_EQ(20, b.left);
    EXPECT_EQ(0, b.top);
    EXPECT_EQ(0, b.right);
    EXPECT_EQ(11, b.bottom);

    // The user clicks the part of the animation that shows: the bar clips what passes its end.
    RECT anim, bar, shown;
    GetWindowRect(frame->GetAnimation().m_hWnd, &anim);
    GetClientRect(toolbar->m_hWnd, &bar);
    MapWindowPoints(toolbar->m_hWnd, nullptr, reinterpret_cast<POINT *>(&bar), 2);
    ASSERT_TRUE(IntersectRect(&shown, &anim, &bar)) << "the animation is off the toolbar";
    const int x = (shown.left + shown.right) / 2, y = (shown.top + shown.bottom) / 2;
    auto click = [&] {
        SetCursorPos(x, y);
        Pump(50);
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_MOUSE;
        in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, in, sizeof(INPUT));
    };

    SetHomePage("https://www.mero.example/start");
    click();
    Pump(300);
    EXPECT_TRUE(ShellCalls().empty()) << "card not ready";

    g_cardReady.store(1);
    click();
    ASSERT_TRUE(PumpUntil([] { return !ShellCalls().empty(); }, 3000));
    EXPECT_EQ("https://www.mero.example/start", ShellCalls()[0].file);

    // A press that ends away from the animation, or a release that did not start on it, is no click.
    auto mouse = [](DWORD flags) {
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        SendInput(1, &in, sizeof(INPUT));
        Pump(100);
    };
    ShellCalls().clear();
    SetCursorPos(x, y);
    mouse(MOUSEEVENTF_LEFTDOWN);
    SetCursorPos(x, anim.bottom + 200);
    mouse(MOUSEEVENTF_LEFTUP);
    mouse(MOUSEEVENTF_LEFTDOWN);
    SetCursorPos(x, y);
    mouse(MOUSEEVENTF_LEFTUP);
    Pump(200);
    EXPECT_TRUE(ShellCalls().empty());

    // A command line in the setting is never run.
    ShellCalls().clear();
    SetHomePage("cmd.exe /c echo owned");
    click();
    Pump(300);
    EXPECT_TRUE(ShellCalls().empty());

    // The compact window as the user sees it: menu bar and toolbar with the animation at its end.
    // Without a window manager nobody draws the caption: the picture starts at the menu bar.
    frame->GetAnimation().Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1));
    RECT area, client;
    GetWindowRect(frame->m_hWnd, &area);
    GetClientRect(frame->m_hWnd, &client);
    MapWindowPoints(frame->m_hWnd, nullptr, reinterpret_cast<POINT *>(&client), 2);
    area.top = client.top - GetSystemMetrics(SM_CYMENU);
    EXPECT_TRUE(SaveScreenshot(frame->m_hWnd, LUMO_SHOT_DIR, "home_button_toolbar", &area));

    DestroyMainFrame(frame);
}
