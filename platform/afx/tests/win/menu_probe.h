// Test support: what an open popup menu shows. A test opens a menu the way the program does
// (its tracking runs a modal loop on the test's thread) and looks at it from a timer of that
// thread while it is open.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "screen_shot.h"

/** @brief The popup menu window now shown on the calling thread's desktop, or null. */
inline HWND OpenMenuWindow()
{
    HWND w = ::FindWindowA("#32768", nullptr);
    return w != nullptr && ::IsWindowVisible(w) ? w : nullptr;
}

/** @brief The menu an open popup menu window shows. */
inline HMENU MenuOfWindow(HWND menuWindow)
{
    return reinterpret_cast<HMENU>(::SendMessageA(menuWindow, 0x01E1 /* MN_GETHMENU */, 0, 0));
}

/** @brief The pixels of a device context's area, top row first, as 0x00RRGGBB. */
inline std::vector<uint32_t> AreaPixels(HDC dc, int x, int y, int w, int h)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    HDC mem = ::CreateCompatibleDC(dc);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib != nullptr) {
        HGDIOBJ old = ::SelectObject(mem, dib);
        ::BitBlt(mem, 0, 0, w, h, dc, x, y, SRCCOPY);
        ::GdiFlush();
        const uint32_t *p = static_cast<const uint32_t *>(bits);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = p[i] & 0xFFFFFF;
        ::SelectObject(mem, old);
        ::DeleteObject(dib);
    }
    ::DeleteDC(mem);
    return pixels;
}

/** @brief A bitmap's pixels (see AreaPixels) and its size; empty for no bitmap. */
inline std::vector<uint32_t> BitmapPixels(HBITMAP bmp, SIZE *size)
{
    BITMAP info = {};
    if (bmp == nullptr || ::GetObjectA(bmp, sizeof info, &info) == 0)
        return {};
    *size = {info.bmWidth, info.bmHeight};
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, bmp);
    std::vector<uint32_t> pixels = AreaPixels(dc, 0, 0, info.bmWidth, info.bmHeight);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

/** @brief The bitmap at the size given, scaled as the system scales pictures (halftone). */
inline HBITMAP ScaledPicture(HBITMAP picture, SIZE size)
{
    HDC screen = ::GetDC(nullptr);
    HDC src = ::CreateCompatibleDC(screen), dst = ::CreateCompatibleDC(screen);
    HBITMAP out = ::CreateCompatibleBitmap(screen, size.cx, size.cy);
    BITMAP info = {};
    ::GetObjectA(picture, sizeof info, &info);
    HGDIOBJ oldSrc = ::SelectObject(src, picture), oldDst = ::SelectObject(dst, out);
    ::SetStretchBltMode(dst, HALFTONE);
    ::StretchBlt(dst, 0, 0, size.cx, size.cy, src, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(src, oldSrc);
    ::SelectObject(dst, oldDst);
    ::DeleteDC(src);
    ::DeleteDC(dst);
    ::ReleaseDC(nullptr, screen);
    return out;
}

/**
 * @brief Whether a picture an item holds looks like the library's: the same, or the same scaled
 *        to the held picture's size, each colour within a small distance.
 */
inline bool LooksLike(HBITMAP held, HBITMAP library)
{
    SIZE size = {}, scaledSize = {};
    const std::vector<uint32_t> have = BitmapPixels(held, &size);
    if (have.empty())
        return false;
    HBITMAP scaled = ScaledPicture(library, size);
    const std::vector<uint32_t> like = BitmapPixels(scaled, &scaledSize);
    ::DeleteObject(scaled);
    if (like.size() != have.size())
        return false;
    for (size_t i = 0; i < have.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((have[i] >> shift) & 0xFF) - static_cast<int>((like[i] >> shift) & 0xFF)) > 24)
                return false;
    return true;
}

/**
 * @brief Whether the item at the position of the open menu window shows the library's picture:
 *        the item holds a picture that looks like it (the same, or the same scaled to the
 *        check mark's place, each colour within a small distance) and the window shows that
 *        picture whole, pixel for pixel, inside the item's rectangle.
 */
inline bool ItemShowsPicture(HWND menuWindow, UINT position, HBITMAP library)
{
    HMENU menu = MenuOfWindow(menuWindow);
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_CHECKMARKS;
    if (!::GetMenuItemInfoA(menu, position, TRUE, &mii) || mii.hbmpUnchecked == nullptr)
        return false;
    if (!LooksLike(mii.hbmpUnchecked, library))
        return false;
    SIZE size = {};
    const std::vector<uint32_t> want = BitmapPixels(mii.hbmpUnchecked, &size);
    RECT item = {};
    if (!::GetMenuItemRect(menuWindow, menu, position, &item))
        return false;
    RECT window = {};
    ::GetWindowRect(menuWindow, &window);
    const int w = item.right - item.left, h = item.bottom - item.top;
    ::UpdateWindow(menuWindow);   // drawn before it is read
    HDC dc = ::GetWindowDC(menuWindow);
    const std::vector<uint32_t> shown = AreaPixels(dc, item.left - window.left, item.top - window.top, w, h);
    ::ReleaseDC(menuWindow, dc);
    for (int y = 0; y + size.cy <= h; ++y) {
        for (int x = 0; x + size.cx <= w; ++x) {
            bool same = true;
            for (int by = 0; same && by < size.cy; ++by)
                for (int bx = 0; same && bx < size.cx; ++bx)
                    same = shown[static_cast<size_t>(y + by) * w + x + bx] == want[static_cast<size_t>(by) * size.cx + bx];
            if (same)
                return true;
        }
    }
    return false;
}

/** @brief The pictures a menu's item holds as its check marks (checked, unchecked). */
inline std::pair<HBITMAP, HBITMAP> ItemPictures(HMENU menu, UINT command)
{
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_CHECKMARKS;
    if (!::GetMenuItemInfoA(menu, command, FALSE, &mii))
        return {nullptr, nullptr};
    return {mii.hbmpChecked, mii.hbmpUnchecked};
}

/** @brief A point of the screen on a list view row's label, where a right click opens the row's menu. */
inline POINT ListRowScreenPoint(HWND list, int row)
{
    RECT r = {};
    r.left = LVIR_LABEL;
    ::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    POINT pt = {r.left + 8, (r.top + r.bottom) / 2};
    ::ClientToScreen(list, &pt);
    return pt;
}

/** @brief What an open menu showed. */
struct MenuSeen {
    bool opened = false;
    std::vector<UINT> items;      ///< each item's command, 0 for a separator, -1 for a sub-menu
    std::vector<UINT> pictured;   ///< the commands that showed the picture the test expects of them
    RECT rect = {};               ///< the menu window's place on the screen
    bool shot = false;            ///< its picture was saved
};

/** @brief A command and the library's bitmap the test expects beside it. */
struct ExpectedPicture {
    UINT command;
    UINT bitmap;
};

namespace menu_probe_detail {
struct Probe {
    HINSTANCE library;
    std::vector<ExpectedPicture> expected;
    std::string folder, name;
    MenuSeen seen;
};
inline Probe *&Current()
{
    static Probe *probe = nullptr;
    return probe;
}
inline void CALLBACK Look(HWND, UINT, UINT_PTR id, DWORD)
{
    Probe *probe = Current();
    HWND window = OpenMenuWindow();
    if (probe == nullptr || window == nullptr)
        return;
    ::KillTimer(nullptr, id);
    MenuSeen &seen = probe->seen;
    seen.opened = true;
    HMENU menu = MenuOfWindow(window);
    auto expected = [&](UINT command) -> HBITMAP {
        for (const ExpectedPicture &e : probe->expected)
            if (e.command == command)
                return ::LoadBitmapA(probe->library, MAKEINTRESOURCEA(e.bitmap));
        return nullptr;
    };
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        const UINT command = ::GetMenuItemID(menu, i);
        seen.items.push_back(command);
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            // A sub-menu is not drawn until it is opened: its items' pictures as the menu holds
            // them, at most the size of the check mark's place (the system draws no more).
            for (int k = 0; k < ::GetMenuItemCount(sub); ++k) {
                const UINT subCommand = ::GetMenuItemID(sub, k);
                if (HBITMAP want = expected(subCommand)) {
                    const std::pair<HBITMAP, HBITMAP> held = ItemPictures(sub, subCommand);
                    BITMAP info = {};
                    const bool fits = ::GetObjectA(held.second, sizeof info, &info) != 0 &&
                                      info.bmWidth <= ::GetSystemMetrics(SM_CXMENUCHECK) &&
                                      info.bmHeight <= ::GetSystemMetrics(SM_CYMENUCHECK);
                    if (held.first == held.second && fits && LooksLike(held.second, want))
                        seen.pictured.push_back(subCommand);
                    ::DeleteObject(want);
                }
            }
            continue;
        }
        if (HBITMAP want = expected(command)) {
            if (ItemShowsPicture(window, static_cast<UINT>(i), want))
                seen.pictured.push_back(command);
            ::DeleteObject(want);
        }
    }
    ::GetWindowRect(window, &seen.rect);
    seen.shot = probe->name.empty() || SaveScreenArea(seen.rect, probe->folder, probe->name);
    ::EndMenu();
}
}  // namespace menu_probe_detail

/**
 * @brief Runs open, which opens a popup menu on the calling thread, and looks at the menu while
 *        it is open: its items, which of them show the bitmap of the library the test expects,
 *        and a picture of the menu's window saved as <folder>/<name>.png (none when name is
 *        empty). The menu is then closed without a choice.
 */
inline MenuSeen LookAtOpenMenu(const std::function<void()> &open, HINSTANCE library,
                               std::vector<ExpectedPicture> expected, const std::string &folder,
                               const std::string &name)
{
    menu_probe_detail::Probe probe{library, std::move(expected), folder, name, {}};
    menu_probe_detail::Current() = &probe;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 200, &menu_probe_detail::Look);
    open();
    ::KillTimer(nullptr, timer);
    menu_probe_detail::Current() = nullptr;
    return probe.seen;
}
