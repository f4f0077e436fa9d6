// The command bars' paint theme.
#include "toolkit/painttheme.h"

#include <memory>

#include "toolkit/commandbars.h"
#include "toolkit/skin.h"
#include "toolkit/statusbar.h"

namespace {

// Owns the one paint theme in use and supplies the default drawing for command bars, their entries
// and the status bar. Drawing code asks CXTPPaintManager::Get for the theme, which is created on
// first use and then kept here. SetCustomTheme replaces it and takes ownership of the new one.
std::unique_ptr<CXTPPaintManager> &Current()
{
    static std::unique_ptr<CXTPPaintManager> theme;
    return theme;
}

// Moves each channel num/den of the way from a to b; den must not be 0. Channels are ints here, so
// going down works as well: from 251 to 240 at 10/20 gives 246.
COLORREF Mix(COLORREF a, COLORREF b, int num, int den)
{
    return RGB(GetRValue(a) + (GetRValue(b) - GetRValue(a)) * num / den,
               GetGValue(a) + (GetGValue(b) - GetGValue(a)) * num / den,
               GetBValue(a) + (GetBValue(b) - GetBValue(a)) * num / den);
}

}  // namespace

CXTPPaintManager::CXTPPaintManager()
    : m_clrFill(::GetSysColor(COLOR_HIGHLIGHT)), m_clrShadow(::GetSysColor(COLOR_BTNSHADOW)),
      m_clrHighlight(::GetSysColor(COLOR_BTNHIGHLIGHT))
{
}

CXTPPaintManager::~CXTPPaintManager() = default;

CXTPPaintManager *CXTPPaintManager::Get()
{
    // Also runs after SetCustomTheme(nullptr), which thereby brings the default theme back.
    if (!Current())
        Current().reset(new XTPPaintThemes::CXTPDefaultTheme);
    return Current().get();
}

// The previous theme is deleted at once, so a pointer obtained earlier from Get must not be used
// afterwards.
void CXTPPaintManager::SetCustomTheme(CXTPPaintManager *pTheme) { Current().reset(pTheme); }

void CXTPPaintManager::FillCommandBar(CDC *pDC, CXTPCommandBar *pBar)
{
    // A soft vertical blend from a light tint down to the face colour, with a line at the bottom.
    RECT rc;
    pBar->GetClientRect(&rc);
    const COLORREF face = XTPSkinManager()->GetColor(xtpSkinFace);
    // Three quarters of the way to white: a face channel of 240 becomes 251.
    const COLORREF top = Mix(face, RGB(255, 255, 255), 3, 4);
    const int h = rc.bottom > 1 ? rc.bottom : 1;
    for (int y = 0; y < rc.bottom; ++y)
        pDC->FillSolidRect(0, y, rc.right, 1, Mix(top, face, y, h));
    pDC->FillSolidRect(0, rc.bottom - 1, rc.right, 1, ::GetSysColor(COLOR_BTNSHADOW));
}

void CXTPPaintManager::Draw3dRect(CDC *pDC, const RECT &rc, COLORREF tl, COLORREF br)
{
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0)
        return;
    // The top and left lines stop one pixel short, leaving the top right and bottom left corners
    // to br. Since right and bottom are exclusive, the last column and row lie at right - 1 and
    // bottom - 1.
    pDC->FillSolidRect(rc.left, rc.top, w - 1, 1, tl);
    pDC->FillSolidRect(rc.left, rc.top, 1, h - 1, tl);
    pDC->FillSolidRect(rc.right - 1, rc.top, 1, h, br);
    pDC->FillSolidRect(rc.left, rc.bottom - 1, w, 1, br);
}

void CXTPPaintManager::DrawRectangle(CDC *pDC, RECT rc, int nSelected, int nPressed, BOOL bEnabled, BOOL bChecked,
                                     BOOL bPopuped, int barType)
{
    // Popup entries: a filled highlight; bar controls: raised under the mouse, sunken when held
    // down, checked or open.
    if (barType == xtpBarTypePopup) {
        if (bEnabled && nSelected != 0)
            pDC->FillSolidRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_clrFill);
        return;
    }
    if (!bEnabled)
        return;
    // Sunken is tested first, so a checked or open control stays sunken while the mouse is over
    // it.
    if (bChecked || bPopuped || nPressed != 0)
        Draw3dRect(pDC, rc, m_clrShadow, m_clrHighlight);
    else if (nSelected != 0)
        Draw3dRect(pDC, rc, m_clrHighlight, m_clrShadow);
}

void CXTPPaintManager::FillStatusBar(CDC *pDC, CXTPStatusBar *pBar)
{
    RECT rc;
    pBar->GetClientRect(&rc);
    pDC->FillSolidRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, ::GetSysColor(COLOR_BTNFACE));
}
