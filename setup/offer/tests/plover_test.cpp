// plover, the post-installation page: its labels in this process, and the program
// itself under Wine and Xvfb.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "ploverdlg.h"
#include "resource.h"
#include "testkit.h"

using namespace setuptest;

namespace {

const wchar_t kCaption[] = L"Tavrix+ Install";

struct Look {
    std::wstring face;
    LONG height = 0;
    LONG weight = 0;
    bool underline = false;
    COLORREF text = 0;
    COLORREF back = 0;
    int mode = 0;
};

// What a label puts into a context when it is asked for its colours.
Look AskLabel(HWND page, int id)
{
    Look look;
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = (HBRUSH)SendMessageW(page, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)GetDlgItem(page, id));
    LOGFONTW font = {};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
    look.face = font.lfFaceName;
    look.height = font.lfHeight;
    look.weight = font.lfWeight;
    look.underline = font.lfUnderline != 0;
    look.text = GetTextColor(dc);
    look.mode = GetBkMode(dc);
    LOGBRUSH fill = {};
    if (brush && GetObjectW(brush, sizeof fill, &fill))
        look.back = fill.lbColor;
    DeleteDC(dc);
    return look;
}

bool IsIconGreen(COLORREF c) { return GetGValue(c) >= 0x60 && GetRValue(c) <= 0x50 && GetBValue(c) <= 0x60; }

std::wstring Text(HWND page, int id)
{
    wchar_t text[256] = {0};
    GetDlgItemTextW(page, id, text, 256);
    return text;
}

TEST(PloverPage, LabelsCarryTheirFontsAndColours)
{
    CPloverDlg dialog;
    HWND page = dialog.Create(GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(page, nullptr);

    LOGFONTW stock = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), face = GetSysColor(COLOR_BTNFACE);
    const COLORREF white = RGB(255, 255, 255), grey = 0x808080, blue = 0xFF0000;
    const struct {
        int id;
        const wchar_t *face;
        LONG height, weight;
        bool underline;
        COLORREF text, back;
    } rows[] = {
        {IDC_TITLE, L"Arial", 27, FW_BOLD, false, text, white},
        {IDC_CONFIGURED, L"Arial", 15, FW_NORMAL, false, grey, white},
        {IDC_OFFER_NAME, L"Arial", 15, FW_BOLD, false, blue, face},
        {IDC_PROMISE, L"arial black", 15, FW_BOLD, false, text, face},
        {IDC_INSTALL_NAME, L"arial", 15, FW_BOLD, false, blue, face},
        {IDC_INSTALL_BUTTON, L"arial", 15, FW_BOLD, true, text, face},
        {IDC_CONTINUE_BUTTON, L"arial", 15, FW_BOLD, true, text, face},
        {IDC_NOTE, L"arial", 11, stock.lfWeight, false, text, face},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        Look look = AskLabel(page, r.id);
        EXPECT_EQ(look.face, r.face);
        EXPECT_EQ(look.height, r.height);
        EXPECT_EQ(look.weight, r.weight);
        EXPECT_EQ(look.underline, r.underline);
        EXPECT_EQ(look.text, r.text);
        EXPECT_EQ(look.back, r.back);
        EXPECT_EQ(look.mode, TRANSPARENT);
    }

    wchar_t caption[64] = {0};
    GetWindowTextW(page, caption, 64);
    EXPECT_STREQ(caption, kCaption);
    EXPECT_EQ(Text(page, IDC_TITLE), L"  Congratulations!!!");
    // The bullets are the control character 7.
    EXPECT_EQ(Text(page, IDC_BULLET_INSTALL), L"\a To install");
    EXPECT_EQ(Text(page, IDC_BULLET_CONTINUE), L"\a To continue without installing tavrix+, press");
    EXPECT_EQ(Text(page, IDC_NOTE), L" Note: Tavrix+ doesn't work on road worrier (VPN)");

    // The About item closes the system menu.
    HMENU menu = GetSystemMenu(page, FALSE);
    int last = GetMenuItemCount(menu) - 1;
    EXPECT_EQ(GetMenuItemID(menu, last), (UINT)IDM_ABOUTBOX);
    wchar_t item[64] = {0};
    GetMenuStringW(menu, last, item, 64, MF_BYPOSITION);
    EXPECT_STREQ(item, L"&About plover...");
    EXPECT_EQ(GetMenuState(menu, last - 1, MF_BYPOSITION) & MF_SEPARATOR, (UINT)MF_SEPARATOR);

    DestroyWindow(page);
}

// The About item runs the About box modally over the page, with the page's icon; OK ends it.
TEST(PloverPage, AboutItemOpensTheAboutBox)
{
    CPloverDlg dialog;
    HWND page = dialog.Create(GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(page, nullptr);

    std::atomic<HWND> seen{nullptr};
    std::wstring version;
    HWND owner = nullptr;
    size_t green = 0;
    std::thread watcher([&] {
        HWND about = nullptr;
        for (int i = 0; i < 200 && !about; ++i) {
            Sleep(50);
            HWND found = FindWindowW(nullptr, L"About plover");
            DWORD process = 0;
            if (found)
                GetWindowThreadProcessId(found, &process);
            if (process == GetCurrentProcessId())
                about = found;
        }
        if (!about)
            return;
        seen = about;
        owner = GetWindow(about, GW_OWNER);
        // Found by its caption, the box may still be making its controls: its texts are read
        // once it has been shown and its thread is back in the box's message loop.
        for (int i = 0; i < 200 && !IsWindowVisible(about); ++i)
            Sleep(50);
        PlaceAndSettle(about, 900, 640);
        for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[64] = {0};
            GetWindowTextW(child, text, 64);
            if (wcsncmp(text, L"plover Version", 14) == 0)
                version = text;
        }
        // The page's icon (a green disc): more than the box's face colour.
        RECT r;
        GetWindowRect(about, &r);
        green = CountScreenPixels(r, IsIconGreen, 21);
        Screenshot(about, "plover_about_inprocess");
        PostMessageW(about, WM_COMMAND, IDOK, 0);
    });
    // Returns when the About box has ended.
    SendMessageW(page, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    watcher.join();

    ASSERT_NE(seen.load(), nullptr);
    EXPECT_FALSE(IsWindow(seen.load()));
    EXPECT_EQ(owner, page);
    EXPECT_EQ(version, L"plover Version 1.0");
    EXPECT_GT(green, 20u);
    DestroyWindow(page);
}

// The program under Wine, installed into one folder and started from another.
class PloverProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!CopyInto(LUMO_PLOVER_EXE, installed.Path()))
            GTEST_SKIP() << "no 32-bit build beside this one";
        ASSERT_TRUE(CopyInto(LUMO_TOUCHRUN_EXE, installed.Path(), L"Tavrix+.exe"));
        // A program of the same name in the current folder must not be the one started.
        ASSERT_TRUE(CopyInto(LUMO_TOUCHRUN_EXE, elsewhere.Path(), L"Tavrix+.exe"));
        SetWineAppDefaults(L"plover.exe", nullptr, false);
    }
    void TearDown() override { SetWineAppDefaults(L"plover.exe", nullptr, false); }

    std::wstring Command() { return L"\"" + (installed / L"plover.exe") + L"\""; }

    static void Press(HWND page, int id)
    {
        PostMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
    }

    TempDir installed{L"plover"};
    TempDir elsewhere{L"plover-cwd"};
};

TEST_F(PloverProgram, InstallStartsTheAcceleratorBesideThePage)
{
    Process plover(Command(), elsewhere.Path());
    if (!plover.Started())
        GTEST_SKIP() << "this Wine runs no 32-bit programs";
    HWND page = plover.WaitWindow(kCaption, 15000);
    ASSERT_NE(page, nullptr);
    PlaceAndSettle(page, 16, 470);   // below the place of the menu's screenshot, whole on the screen
    EXPECT_TRUE(Screenshot(page, "plover"));

    // What the screen shows: the name in blue and the text beside it not; the title on
    // its white band.
    // A label's rectangle, as far as the page's client area on the screen shows it.
    RECT client;
    GetClientRect(page, &client);
    MapWindowPoints(page, nullptr, (POINT *)&client, 2);
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&client, &client, &screen);
    auto shown = [&](int id) {
        RECT r;
        GetWindowRect(GetDlgItem(page, id), &r);
        IntersectRect(&r, &r, &client);
        return r;
    };
    auto count = [&](int id, bool (*matches)(COLORREF)) {
        RECT r = shown(id);
        size_t n = 0;
        for (COLORREF c : ScreenPixels(r))
            n += matches(c);
        return n;
    };
    auto blue = [](COLORREF c) { return GetBValue(c) >= 160 && GetRValue(c) <= 96 && GetGValue(c) <= 96; };
    auto white = [](COLORREF c) { return c == RGB(255, 255, 255); };
    EXPECT_GT(count(IDC_OFFER_NAME, blue), 10u);
    EXPECT_GT(count(IDC_INSTALL_NAME, blue), 10u);
    EXPECT_EQ(count(IDC_OFFER_SIZE, blue), 0u);
    RECT title = shown(IDC_TITLE);
    const size_t titleArea = (size_t)(title.right - title.left) * (title.bottom - title.top);
    EXPECT_GT(count(IDC_TITLE, white), titleArea / 2);
    EXPECT_LT(count(IDC_TITLE, white), titleArea);   // the title's letters are on it

    // The system menu's About item opens the About box.
    PostMessageW(page, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = plover.WaitWindow(L"About plover", 10000);
    ASSERT_NE(about, nullptr);
    PlaceAndSettle(about, 900, 640);
    EXPECT_TRUE(Screenshot(about, "plover_about"));
    {
        // The About box shows the page's icon (a green disc): more than its face colour.
        RECT r;
        GetWindowRect(about, &r);
        EXPECT_GT(CountScreenPixels(r, IsIconGreen, 21), 20u);
    }
    PostMessageW(about, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 100 && IsWindow(about); ++i)
        Sleep(50);
    EXPECT_FALSE(IsWindow(about));

    Press(page, IDC_INSTALL);
    DWORD exitCode = 99;
    EXPECT_TRUE(plover.WaitExit(10000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    bool started = false;
    for (int i = 0; i < 200 && !(started = FileExists(installed / L"Tavrix+.exe.ran")); ++i)
        Sleep(50);
    EXPECT_TRUE(started);
    EXPECT_FALSE(FileExists(elsewhere / L"Tavrix+.exe.ran"));
}

TEST_F(PloverProgram, FinishClosesWithoutStartingAnything)
{
    Process plover(Command(), elsewhere.Path());
    if (!plover.Started())
        GTEST_SKIP() << "this Wine runs no 32-bit programs";
    HWND page = plover.WaitWindow(kCaption, 15000);
    ASSERT_NE(page, nullptr);
    Press(page, IDC_FINISH);
    DWORD exitCode = 99;
    EXPECT_TRUE(plover.WaitExit(10000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    Sleep(300);
    EXPECT_FALSE(FileExists(installed / L"Tavrix+.exe.ran"));
    EXPECT_FALSE(FileExists(elsewhere / L"Tavrix+.exe.ran"));
}

} // namespace
