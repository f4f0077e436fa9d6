// The program's paint theme of the command bars and its bitmap toolbar (see rtheme.h).
#include "rtheme.h"

#include "resource.h"
#include "toolkit/statusbar.h"

namespace {

// Paints toolbars and the status bar from bitmaps and chooses control frames from their state.
// RTheme loads its bitmaps once, in the constructor, so the resource handle must already name the
// library that holds them; it owns them until it is destroyed. The fill methods paint through
// Draw, which leaves out a null bitmap, while DrawRectangle takes its decision from FrameFor,
// which draws nothing itself. RToolbar paints through the same helper but owns a bitmap handed to
// it.
HBITMAP LoadLibraryBitmap(UINT id)
{
    return static_cast<HBITMAP>(
        ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

bool BitmapSize(HBITMAP bitmap, SIZE *size)
{
    BITMAP bm;
    // On failure *size stays unset, so callers may read it only after a true result.
    if (bitmap == nullptr || ::GetObjectA(bitmap, sizeof bm, &bm) == 0)
        return false;
    *size = {bm.bmWidth, bm.bmHeight};
    return true;
}

// Draws a bitmap into a rectangle: at its own size from the top-left corner (cx, cy 0), or
// stretched over cx by cy.
void Draw(HDC hdc, HBITMAP bitmap, int x, int y, int cx = 0, int cy = 0)
{
    SIZE size;
    if (!BitmapSize(bitmap, &size))
        return;
    HDC mem = ::CreateCompatibleDC(hdc);
    // The previous object is kept and selected back before the DC is deleted; a bitmap still
    // selected into a DC could not be deleted later by its owner.
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    if (cx == 0 && cy == 0) {
        ::BitBlt(hdc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
    } else {
        // COLORONCOLOR drops surplus pixels instead of combining them. The old mode is restored
        // because the DC belongs to the caller.
        const int oldMode = ::SetStretchBltMode(hdc, COLORONCOLOR);
        ::StretchBlt(hdc, x, y, cx, cy, mem, 0, 0, size.cx, size.cy, SRCCOPY);
        ::SetStretchBltMode(hdc, oldMode);
    }
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

}  // namespace

RTheme::RTheme(DeviceModeFn deviceMode)
    : m_deviceMode(std::move(deviceMode)), m_hToolbar(LoadLibraryBitmap(IDB_TOOLBAR_BACK)),
      m_hLogo(LoadLibraryBitmap(IDB_TOOLBAR_LOGO)), m_hStatusBar(LoadLibraryBitmap(IDB_STATUSBAR_BACK))
{
    m_bEmbossedDisabledText = FALSE;
    m_bThemedStatusBar = TRUE;
    m_bStatusPaneBorders = FALSE;
    m_nStatusBarMinHeight = 18;
}

RTheme::~RTheme()
{
    for (HBITMAP bitmap : {m_hToolbar, m_hLogo, m_hStatusBar}) {
        if (bitmap != nullptr)
            ::DeleteObject(bitmap);
    }
}

void RTheme::FillCommandBar(CDC *pDC, CXTPCommandBar *pBar)
{
    if (pBar->GetType() != xtpBarTypeNormal) {
        CXTPDefaultTheme::FillCommandBar(pDC, pBar);
        return;
    }
    RECT rc = {0, 0, 0, 0};
    if (pBar->m_hWnd != nullptr)
        pBar->GetClientRect(&rc);
    Draw(pDC->m_hDC, m_hToolbar, rc.left, rc.top);
    SIZE logo;
    // Drawn after the background so that it lies on top. A 100 by 20 logo in a 600 by 60 bar goes
    // to x = 600 - 8 - 100 = 492, y = 60 - 6 - 20 = 34. The mode is asked at each paint, so a
    // change shows only after a repaint.
    if (m_deviceMode && m_deviceMode() == 2 && BitmapSize(m_hLogo, &logo))
        Draw(pDC->m_hDC, m_hLogo, rc.right - 8 - logo.cx, rc.bottom - 6 - logo.cy);
}

// The tests run in order and the first match decides, so moving one changes the result for the
// states below it.
RTheme::Frame RTheme::FrameFor(int a, int b, BOOL c, BOOL d, BOOL e, int f)
{
    if (f == xtpBarTypePopup && !d)
        return (a != 0 || b != 0) ? Frame::Fill : Frame::None;
    if (!c)
        return (a == 2 || a == 3) ? Frame::Sunken : Frame::None;
    if (d && a == 0 && b == 0)
        return Frame::None;
    // From here on only enabled menu-bar controls remain; an enabled control on a normal toolbar
    // gets no frame in any state.
    if (f != xtpBarTypeMenuBar)
        return Frame::None;
    if (d || e || b == 2 || b == 3)
        return Frame::Sunken;
    // With nothing checked or dropped down, a = 1, b = 0 is raised, a = 1, b = 1 sunken, and a =
    // 0, b = 1 raised.
    if (a != 0)
        return b == 0 ? Frame::Raised : Frame::Sunken;
    return b != 0 ? Frame::Raised : Frame::None;
}

void RTheme::DrawRectangle(CDC *pDC, RECT rc, int nSelected, int nPressed, BOOL bEnabled, BOOL bChecked,
                           BOOL bPopuped, int barType)
{
    switch (FrameFor(nSelected, nPressed, bEnabled, bChecked, bPopuped, barType)) {
    case Frame::Fill:
        pDC->FillSolidRect(rc, m_clrFill);
        break;
    case Frame::Sunken:
        // The two colours trade places between this case and the next, which turns the edge from
        // lowered to raised.
        Draw3dRect(pDC, rc, m_clrShadow, m_clrHighlight);
        break;
    case Frame::Raised:
        Draw3dRect(pDC, rc, m_clrHighlight, m_clrShadow);
        break;
    case Frame::None:
        break;
    }
}

void RTheme::FillStatusBar(CDC *pDC, CXTPStatusBar *pBar)
{
    // Draw takes a zero width and height as a wish for the bitmap's own size, so an empty client
    // area is kept from it below.
    RECT rc = {0, 0, 0, 0};
    if (pBar->m_hWnd != nullptr)
        pBar->GetClientRect(&rc);
    // A language library without the bitmap: the default theme's plain face.
    if (m_hStatusBar == nullptr)
        CXTPDefaultTheme::FillStatusBar(pDC, pBar);
    else if (rc.right > rc.left && rc.bottom > rc.top)
        Draw(pDC->m_hDC, m_hStatusBar, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

// ---------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(RToolbar, CXTPToolBar)

BEGIN_MESSAGE_MAP(RToolbar, CXTPToolBar)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

RToolbar::~RToolbar()
{
    if (m_hBitmap != nullptr)
        ::DeleteObject(m_hBitmap);
}

void RToolbar::SetBitmap(HBITMAP hBitmap)
{
    // Setting the same handle again must not delete it, or the bar would keep a dead bitmap.
    if (m_hBitmap != nullptr && m_hBitmap != hBitmap)
        ::DeleteObject(m_hBitmap);
    m_hBitmap = hBitmap;
    if (m_hWnd != nullptr)
        Invalidate(TRUE);
}

BOOL RToolbar::OnEraseBkgnd(HDC hDC)
{
    if (m_hBitmap == nullptr)
        return CXTPToolBar::OnEraseBkgnd(hDC);
    RECT rc;
    GetClientRect(&rc);
    Draw(hDC, m_hBitmap, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    // TRUE tells Windows that the background is done.
    return TRUE;
}
