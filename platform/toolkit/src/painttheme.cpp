// The command bars' paint theme.
#include "toolkit/painttheme.h"

#include <memory>

#include "toolkit/commandbars.h"
#include "toolkit/skin.h"

namespace {

std::unique_ptr<CXTPPaintManager> &Current()
{
    static std::unique_ptr<CXTPPaintManager> theme;
    return theme;
}

COLORREF Mix(COLORREF a, COLORREF b, int num, int den)
{
    return RGB(GetRValue(a) + (GetRValue(b) - GetRValue(a)) * num / den,
               GetGValue(a) + (GetGValue(b) - GetGValue(a)) * num / den,
               GetBValue(a) + (GetBValue(b) - GetBValue(a)) * num / den);
}

}  // namespace

CXTPPaintManager::~CXTPPaintManager() = default;

CXTPPaintManager *CXTPPaintManager::Get()
{
    if (!Current())
        Current().reset(new XTPPaintThemes::CXTPDefaultTheme);
    return Current().get();
}

void CXTPPaintManager::SetCustomTheme(CXTPPaintManager *pTheme) { Current().reset(pTheme); }

void CXTPPaintManager::FillCommandBar(CDC *pDC, CXTPCommandBar *pBar)
{
    // A soft vertical blend from a light tint down to the face colour, with a line at the bottom.
    RECT rc;
    pBar->GetClientRect(&rc);
    const COLORREF face = XTPSkinManager()->GetColor(xtpSkinFace);
    const COLORREF top = Mix(face, RGB(255, 255, 255), 3, 4);
    const int h = rc.bottom > 1 ? rc.bottom : 1;
    for (int y = 0; y < rc.bottom; ++y)
        pDC->FillSolidRect(0, y, rc.right, 1, Mix(top, face, y, h));
    pDC->FillSolidRect(0, rc.bottom - 1, rc.right, 1, ::GetSysColor(COLOR_BTNSHADOW));
}
