// finch, the install-guide menu: its window shape and picture-button frames in this
// process, and the program itself under Wine and Xvfb.
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include <functional>
#include <memory>

#include "bitmapregion.h"
#include "finchdlg.h"
#include "hoverbutton.h"
#include "resource.h"
#include "testkit.h"

using namespace setuptest;

namespace {

const COLORREF kMagenta = RGB(255, 0, 255);
const wchar_t kTitle[] = L"RVK-4470 Install guide";

// A 24-bit bottom-up picture, as the menu loads its background.
HBITMAP MakePicture(int width, int height, const std::function<COLORREF(int, int)> &color)
{
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, (BITMAPINFO *)&header, DIB_RGB_COLORS, &bits, nullptr, 0);
    const int rowBytes = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE *pixel = (BYTE *)bits + (height - 1 - y) * rowBytes + x * 3;
            COLORREF c = color(x, y);
            pixel[0] = GetBValue(c);
            pixel[1] = GetGValue(c);
            pixel[2] = GetRValue(c);
        }
    return bitmap;
}

// Every pixel is inside the region exactly when it is not magenta.
void ExpectRegionMatches(HRGN region, int width, int height, const std::function<COLORREF(int, int)> &color)
{
    ASSERT_NE(region, nullptr);
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((PtInRegion(region, x, y) != FALSE) != (color(x, y) != kMagenta) && ++mismatches < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(mismatches, 0);
}

TEST(BitmapRegion, CutsOutExactlyMagenta)
{
    struct {
        const char *what;
        int width, height;
        std::function<COLORREF(int, int)> color;
    } pictures[] = {
        // Asymmetric, so a picture read upside down or mirrored shows.
        {"corner and bottom run", 7, 5,
         [](int x, int y) { return (x == 0 && y == 0) || (y == 4 && x >= 2 && x <= 4) ? RGB(10, 20, 30) : kMagenta; }},
        {"nearly magenta stays", 3, 2,
         [](int x, int y) { return x == 1 ? RGB(255, 0, 254) : (x == 2 ? RGB(254, 0, 255) : kMagenta); }},
        {"solid", 4, 3, [](int, int) { return RGB(0, 0, 0); }},
        // 51 runs a row, 60 rows: more than 2000 rectangles, built in parts.
        {"many runs", 101, 60, [](int x, int y) { return (x + y) % 2 ? kMagenta : RGB(0, 128, 0); }},
    };
    for (const auto &p : pictures) {
        SCOPED_TRACE(p.what);
        HBITMAP bitmap = MakePicture(p.width, p.height, p.color);
        HRGN region = CreateBitmapRegion(bitmap);
        ExpectRegionMatches(region, p.width, p.height, p.color);
        DeleteObject(region);
        DeleteObject(bitmap);
    }
}

TEST(BitmapRegion, AllMagentaIsEmptyAndNoBitmapIsNull)
{
    HBITMAP bitmap = MakePicture(5, 4, [](int, int) { return kMagenta; });
    HRGN region = CreateBitmapRegion(bitmap);
    ASSERT_NE(region, nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    DeleteObject(region);
    DeleteObject(bitmap);
    EXPECT_EQ(CreateBitmapRegion(nullptr), nullptr);
}

TEST(HoverButton, FrameForState)
{
    struct {
        UINT state;
        bool hovered;
        int frames;
        int frame;
    } cases[] = {
        {0, false, 3, 0},
        {0, true, 3, 1},
        {ODS_SELECTED, false, 3, 2},
        {ODS_SELECTED, true, 3, 2},
        {ODS_FOCUS, false, 3, 0},
        {ODS_DISABLED, false, 4, 3},
        {ODS_DISABLED, true, 4, 3},
        {ODS_DISABLED, false, 3, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CHoverButton::FrameFor(c.state, c.hovered, c.frames), c.frame)
            << "state " << c.state << " hovered " << c.hovered << " frames " << c.frames;
}

// The program (a 32-bit file) under Wine, started from a temporary installation medium. In
// the win64 tree it sees 64-bit Windows (WoW64), in the win32 tree's prefix 32-bit Windows;
// this test has the program's width, so it asks the same question the program does.
class FinchMenu : public testing::Test {
protected:
    void SetUp() override
    {
        ClearKeys();
        if (!CopyInto(LUMO_FINCH_EXE, media.Path()))
            GTEST_SKIP() << "no 32-bit build beside this one";
        for (const wchar_t *folder : {L"installation", L"AcrobatReader"})
            ASSERT_TRUE(MakeDirs(media / folder));
        ASSERT_TRUE(CopyInto(LUMO_TOUCHRUN_EXE, media / L"installation", L"setupX64.exe"));
        ASSERT_TRUE(CopyInto(LUMO_TOUCHRUN_EXE, media / L"installation", L"setup.exe"));
        ASSERT_TRUE(CopyInto(LUMO_TOUCHRUN_EXE, media / L"AcrobatReader", L"AdbeRdr812_en_US.exe"));
    }
    void TearDown() override { ClearKeys(); }

    static void ClearKeys()
    {
        DeleteKeyTree(CFinchDlg::AppPathsKey(true));
        DeleteKeyTree(CFinchDlg::AppPathsKey(false));
    }

    std::wstring Command() { return L"\"" + (media / L"finch.exe") + L"\""; }

    // The program started; the test is skipped where Wine runs no 32-bit programs.
    std::unique_ptr<Process> Start()
    {
        auto finch = std::make_unique<Process>(Command(), media.Path());
        if (!finch->Started())
            finch.reset();
        return finch;
    }

    const bool windows64 = CFinchDlg::Is64BitWindows();
    const wchar_t *installer = windows64 ? L"installation\\setupX64.exe" : L"installation\\setup.exe";
    const wchar_t *otherInstaller = windows64 ? L"installation\\setup.exe" : L"installation\\setupX64.exe";

    static bool WaitFile(const std::wstring &path, DWORD timeoutMs)
    {
        for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
            if (FileExists(path))
                return true;
            Sleep(50);
        }
        return FileExists(path);
    }

    static void PressButton(HWND menu, int id)
    {
        PostMessageW(menu, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(menu, id));
    }

    TempDir media{L"finch"};
};

TEST_F(FinchMenu, InstalledProgramKeepsTheMenuClosed)
{
    // On 64-bit Windows the 32-bit program's key lies below Wow6432Node; on 32-bit Windows
    // it is the plain key, and a Wow6432Node key is just another key that must not count.
    // (On 64-bit Windows both names reach one key: App Paths is shared by the two views.)
    const struct {
        bool ownKey;
        bool shown;
    } cases[] = {{true, false}, {false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ownKey ? "key of this Windows" : "key of the other width");
        if (!c.ownKey && windows64)
            continue;
        ClearKeys();
        ASSERT_TRUE(CreateKey(CFinchDlg::AppPathsKey(c.ownKey ? windows64 : !windows64)));
        std::unique_ptr<Process> finch = Start();
        if (!finch)
            GTEST_SKIP() << "this Wine runs no 32-bit programs";
        if (c.shown) {
            EXPECT_NE(finch->WaitWindow(kTitle, 15000), nullptr);
            continue;   // ended with the process
        }
        DWORD exitCode = 99;
        bool shown = false;
        for (int i = 0; i < 200 && !finch->WaitExit(50, &exitCode); ++i)
            shown = shown || finch->FindWindowOf(nullptr);
        EXPECT_EQ(exitCode, 0u);
        EXPECT_FALSE(shown);
    }
}

TEST_F(FinchMenu, ShowsTheShapedMenuAndStartsFromTheMedium)
{
    std::unique_ptr<Process> started = Start();
    if (!started)
        GTEST_SKIP() << "this Wine runs no 32-bit programs";
    Process &finch = *started;
    HWND menu = finch.WaitWindow(kTitle, 15000);
    ASSERT_NE(menu, nullptr);

    RECT frame;
    GetWindowRect(menu, &frame);
    EXPECT_EQ(frame.right - frame.left, 610);
    EXPECT_EQ(frame.bottom - frame.top, 420);

    // Shaped like the picture: the rounded corners are outside.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(menu, shape), ERROR);
    EXPECT_FALSE(PtInRegion(shape, 0, 0));
    EXPECT_FALSE(PtInRegion(shape, 609, 419));
    EXPECT_TRUE(PtInRegion(shape, 24, 0));
    EXPECT_TRUE(PtInRegion(shape, 305, 210));
    DeleteObject(shape);

    const struct {
        int id, x, y, width, height;
    } buttons[] = {
        {IDC_INSTALL, 19, 132, 400, 44},  {IDC_USER_MANUAL, 19, 176, 400, 44}, {IDC_QUICK_GUIDE, 19, 220, 400, 44},
        {IDC_EXPLORER, 19, 264, 400, 44}, {IDC_EXIT, 578, 12, 19, 19},
    };
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.id);
        RECT r;
        ASSERT_TRUE(GetWindowRect(GetDlgItem(menu, b.id), &r));
        EXPECT_EQ(r.left - frame.left, b.x);
        EXPECT_EQ(r.top - frame.top, b.y);
        EXPECT_EQ(r.right - r.left, b.width);
        EXPECT_EQ(r.bottom - r.top, b.height);
    }

    // The pointer over Install shows its hovered frame in the picture.
    SetCursorPos(16 + 200, 16 + 150);
    PlaceAndSettle(menu, 16, 16);
    EXPECT_TRUE(Screenshot(menu, "finch"));

    // What the screen shows is the pictures: the background where no button lies (the
    // modem at the right), and the second frame (hovered) of Install's strip.
    GetWindowRect(menu, &frame);
    const std::string art = LUMO_FINCH_PICTURES;
    const struct {
        const char *what;
        const char *file;
        RECT inFile;
        POINT onMenu;
    } parts[] = {
        {"background", "/background.bmp", {430, 130, 600, 310}, {430, 130}},
        {"hovered Install", "/install.bmp", {400, 0, 800, 44}, {19, 132}},
    };
    for (const auto &part : parts) {
        SCOPED_TRACE(part.what);
        std::vector<COLORREF> expected = BitmapPixels((art + part.file).c_str(), part.inFile);
        ASSERT_FALSE(expected.empty());
        RECT onScreen = {frame.left + part.onMenu.x, frame.top + part.onMenu.y, 0, 0};
        onScreen.right = onScreen.left + (part.inFile.right - part.inFile.left);
        onScreen.bottom = onScreen.top + (part.inFile.bottom - part.inFile.top);
        std::vector<COLORREF> shown = ScreenPixels(onScreen);
        ASSERT_EQ(shown.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            differing += shown[i] != expected[i];
        EXPECT_EQ(differing, 0u);
    }

    // A second copy ends at once without a window.
    {
        Process second(Command(), media.Path());
        DWORD code = 99;
        EXPECT_TRUE(second.WaitExit(10000, &code));
        EXPECT_EQ(code, 0u);
    }

    // Esc and the close command leave the menu open.
    SendMessageW(menu, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(menu, WM_SYSCOMMAND, SC_CLOSE, 0);
    Sleep(500);
    EXPECT_TRUE(IsWindowVisible(menu));
    EXPECT_FALSE(finch.WaitExit(0));

    // A double-click on Install notifies twice (a click, then a double-click); only the
    // click starts the installer.
    PostMessageW(menu, WM_COMMAND, MAKEWPARAM(IDC_INSTALL, BN_DOUBLECLICKED), (LPARAM)GetDlgItem(menu, IDC_INSTALL));
    EXPECT_FALSE(WaitFile(media / (std::wstring(installer) + L".ran"), 1500));
    PressButton(menu, IDC_INSTALL);
    EXPECT_TRUE(WaitFile(media / (std::wstring(installer) + L".ran"), 15000));
    EXPECT_FALSE(FileExists(media / (std::wstring(otherInstaller) + L".ran")));
    PressButton(menu, IDC_EXPLORER);
    EXPECT_TRUE(WaitFile(media / L"AcrobatReader\\AdbeRdr812_en_US.exe.ran", 15000));

    PressButton(menu, IDC_EXIT);
    DWORD exitCode = 99;
    EXPECT_TRUE(finch.WaitExit(10000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
}

TEST_F(FinchMenu, RemovalOfAVolumeClosesTheMenu)
{
    std::unique_ptr<Process> started = Start();
    if (!started)
        GTEST_SKIP() << "this Wine runs no 32-bit programs";
    Process &finch = *started;
    HWND menu = finch.WaitWindow(kTitle, 15000);
    ASSERT_NE(menu, nullptr);
    DWORD_PTR result = 0;

    // Another kind of device going away changes nothing.
    DEV_BROADCAST_HDR port = {};
    port.dbch_size = sizeof port;
    port.dbch_devicetype = DBT_DEVTYP_PORT;
    SendMessageTimeoutW(menu, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, (LPARAM)&port, SMTO_NORMAL, 5000, &result);
    EXPECT_FALSE(finch.WaitExit(300));

    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1 << 4;   // E:
    SendMessageTimeoutW(menu, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, (LPARAM)&volume, SMTO_NORMAL, 5000, &result);
    DWORD exitCode = 99;
    EXPECT_TRUE(finch.WaitExit(10000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
}

} // namespace
