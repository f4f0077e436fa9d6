// The program's paint theme of the command bars (see rtheme.h).
#include "rtheme.h"

#include "resource.h"
#include "toolkit/commandbars.h"

namespace {

HBITMAP LoadLibraryBitmap(UINT id)
{
    return static_cast<HBITMAP>(
        ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// Draws a bitmap at its own size with its top-left corner at (x, y).
void Blit(HDC hdc, HBITMAP bitmap, int x, int y)
{
    BITMAP bm;
    if (bitmap == nullptr || ::GetObjectA(bitmap, sizeof bm, &bm) == 0)
        return;
    HDC mem = ::CreateCompatibleDC(hdc);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    ::BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

}  // namespace

RTheme::RTheme(DeviceModeFn deviceMode)
    : m_deviceMode(std::move(deviceMode)), m_hToolbar(LoadLibraryBitmap(IDB_TOOLBAR_BACK)),
      m_hLogo(LoadLibraryBitmap(IDB_TOOLBAR_LOGO))
{
}

RTheme::~RTheme()
{
    if (m_hToolbar != nullptr)
        ::DeleteObject(m_hToolbar);
    if (m_hLogo != nullptr)
        ::DeleteObject(m_hLogo);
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
    Blit(pDC->m_hDC, m_hToolbar, rc.left, rc.top);
    BITMAP bm;
    if (m_hLogo != nullptr && m_deviceMode && m_deviceMode() == 2 && ::GetObjectA(m_hLogo, sizeof bm, &bm) != 0)
        Blit(pDC->m_hDC, m_hLogo, rc.right - 8 - bm.bmWidth, rc.bottom - 6 - bm.bmHeight);
}
