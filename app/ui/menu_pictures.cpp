// CMenuPictures.
#include "menu_pictures.h"

#include "afxwin.h"

namespace {

// The picture at the size of the check mark's place, which is all the system draws of an
// item's picture: a larger one is scaled down (halftone) rather than cut. Null when it fits.
HBITMAP FitToCheckMark(HBITMAP picture)
{
    // Zero means the handle is no bitmap; the caller then keeps the picture as it came.
    BITMAP info = {};
    if (::GetObjectA(picture, sizeof info, &info) == 0)
        return nullptr;
    const int width = ::GetSystemMetrics(SM_CXMENUCHECK), height = ::GetSystemMetrics(SM_CYMENUCHECK);
    // Both sides must fit. With a place of 15 by 15, a 16 by 12 picture is scaled to 15 by 15, so
    // its proportions are not kept.
    if ((info.bmWidth <= width && info.bmHeight <= height) || width <= 0 || height <= 0)
        return nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC src = ::CreateCompatibleDC(screen), dst = ::CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context holds a monochrome bitmap and
    // would give a monochrome copy.
    HBITMAP fitted = ::CreateCompatibleBitmap(screen, width, height);
    if (src != nullptr && dst != nullptr && fitted != nullptr) {
        // The old objects go back before the contexts are deleted: a bitmap still selected into a
        // context cannot be deleted, and the caller deletes the original straight after this call.
        HGDIOBJ oldSrc = ::SelectObject(src, picture), oldDst = ::SelectObject(dst, fitted);
        ::SetStretchBltMode(dst, HALFTONE);
        ::SetBrushOrgEx(dst, 0, 0, nullptr);
        ::StretchBlt(dst, 0, 0, width, height, src, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        ::SelectObject(src, oldSrc);
        ::SelectObject(dst, oldDst);
    }
    if (src != nullptr)
        ::DeleteDC(src);
    if (dst != nullptr)
        ::DeleteDC(dst);
    ::ReleaseDC(nullptr, screen);
    return fitted;
}

} // namespace

CMenuPictures::~CMenuPictures()
{
    // Windows does not free check-mark bitmaps along with the menu.
    for (HBITMAP bmp : m_bitmaps)
        ::DeleteObject(bmp);
}

void CMenuPictures::Set(HMENU menu, const Item *items, size_t count)
{
    if (menu == nullptr)
        return;
    for (size_t i = 0; i < count; ++i) {
        // The lookup by command searches sub-menus too. An absent command is passed over before
        // its bitmap is loaded.
        if (::GetMenuState(menu, items[i].command, MF_BYCOMMAND) == static_cast<UINT>(-1))
            continue;
        HBITMAP bmp = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(items[i].bitmap));
        if (bmp == nullptr)
            continue;
        if (HBITMAP fitted = FitToCheckMark(bmp)) {
            ::DeleteObject(bmp);
            // From here on only the scaled copy is kept, so each item leaves one bitmap to delete.
            bmp = fitted;
        }
        ::SetMenuItemBitmaps(menu, items[i].command, MF_BYCOMMAND, bmp, bmp);
        m_bitmaps.push_back(bmp);
    }
}
