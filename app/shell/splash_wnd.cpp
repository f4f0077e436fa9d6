// The splash window.
#include "splash_wnd.h"

#include "resource.h"

// Shows a bitmap as a borderless popup with rounded corners until a timer fires or the user
// presses a key or mouse button. ShowSplashScreen stores the bitmap's size before creating the
// window, because OnCreate centres the window with it during that call. Hiding and message
// filtering act on the splash that g_splashWnd names. The object deletes itself with its window,
// so it must come from new.
CSplashWnd *g_splashWnd = nullptr;
// Read when the window is created; a later change affects only the next splash.
UINT CSplashWnd::s_nShowMs = 2000;

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CSplashWnd::CSplashWnd() = default;

CSplashWnd::~CSplashWnd()
{
    if (m_hBitmap != nullptr)
        ::DeleteObject(m_hBitmap);
    // Another splash may be registered by now, and its pointer must stay.
    if (g_splashWnd == this)
        g_splashWnd = nullptr;
}

BOOL CSplashWnd::ShowSplashScreen(CWnd *pParent)
{
    m_hBitmap = static_cast<HBITMAP>(
        ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_SPLASH), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP bm;
    if (m_hBitmap == nullptr || ::GetObjectA(m_hBitmap, sizeof bm, &bm) == 0)
        return FALSE;
    m_size = {bm.bmWidth, bm.bmHeight};
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    if (!CreateEx(0, cls, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, m_size.cx, m_size.cy,
                  pParent != nullptr ? pParent->m_hWnd : nullptr, nullptr))
        return FALSE;
    ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, m_size.cx, m_size.cy, 12, 12), TRUE);
    return TRUE;
}

int CSplashWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    // Over the owner when it is visible, else in the middle of the work area.
    RECT area;
    // For a popup, the parent given to CreateEx becomes the owner.
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner))
        ::GetWindowRect(owner, &area);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // A 400-pixel bitmap in an area from 0 to 1920 gets x = (1920 - 400) / 2 = 760. Adding the
    // left edge keeps this right for an owner that does not start at 0.
    const int x = area.left + ((area.right - area.left) - m_size.cx) / 2;
    const int y = area.top + ((area.bottom - area.top) - m_size.cy) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // One tick is enough: hiding destroys the window, and its timer goes with it.
    SetTimer(kTimerHide, s_nShowMs);
    return 0;
}

void CSplashWnd::OnPaint()
{
    CPaintDC dc(this);
    HDC mem = ::CreateCompatibleDC(dc.m_hDC);
    HGDIOBJ old = ::SelectObject(mem, m_hBitmap);
    ::BitBlt(dc.m_hDC, 0, 0, m_size.cx, m_size.cy, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

void CSplashWnd::OnTimer(UINT_PTR) { HideSplashScreen(); }

void CSplashWnd::HideSplashScreen()
{
    if (g_splashWnd == nullptr)
        return;
    if (g_splashWnd->m_hWnd != nullptr)
        g_splashWnd->DestroyWindow();   // the object goes with its window
    else
        delete g_splashWnd;
    // Repaints the uncovered main window at once. When called from OnTimer, the splash object may
    // already be deleted here, so no member may be used.
    if (CWnd *main = AfxGetMainWnd())
        main->UpdateWindow();
}

BOOL CSplashWnd::PreTranslateAppMessage(const MSG *pMsg)
{
    // Without a splash on screen, input passes through untouched.
    if (g_splashWnd == nullptr || g_splashWnd->m_hWnd == nullptr)
        return FALSE;
    switch (pMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // TRUE reports the message as handled, so the click or key that closes the splash is not
        // meant to act on the window beneath. The target window is not compared, so input for
        // other windows closes it too.
        HideSplashScreen();
        return TRUE;
    default:
        return FALSE;
    }
}

void CSplashWnd::PostNcDestroy() { delete this; }
