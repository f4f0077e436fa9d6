// The notification-area icon.
#include "toolkit/trayicon.h"

// Keeps one icon in the notification area, with a tooltip, optional frame animation and a context
// menu, and can hide a window to the tray and bring it back. A hidden popup window receives the
// shell's callbacks and the animation timer, and commands go on to the parent window. Changes to
// icon, tooltip or frame are stored first, then Notify builds the full shell record from the
// members. m_bHidden tells whether the shell has the icon: while it is set, changes are just
// stored, and ShowIcon sends them with its add.
IMPLEMENT_DYNAMIC(CXTTrayIcon, CWnd)

namespace {

const UINT kTrayCallback = WM_APP + 0x3A1;
const UINT_PTR kAnimationTimer = 1;

BOOL SystemNotifyIcon(DWORD dwMessage, NOTIFYICONDATAA *pData) { return ::Shell_NotifyIconA(dwMessage, pData); }

// Follows the user's system setting for minimise and restore animation; a failed query counts as
// off.
bool AnimationsOn()
{
    ANIMATIONINFO ai = {};
    ai.cbSize = sizeof ai;
    return ::SystemParametersInfoA(SPI_GETANIMATION, sizeof ai, &ai, 0) && ai.iMinAnimate != 0;
}

}  // namespace

// Notify makes its shell calls through this pointer, so replacing it redirects them for every
// instance at once.
CXTTrayIcon::NotifyIconFn CXTTrayIcon::s_pfnNotifyIcon = &SystemNotifyIcon;

BEGIN_MESSAGE_MAP(CXTTrayIcon, CWnd)
    ON_MESSAGE(kTrayCallback, OnTrayNotify)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CXTTrayIcon::CXTTrayIcon() = default;

CXTTrayIcon::~CXTTrayIcon()
{
    // The shell finds the icon by window handle and id, so it is removed while the window still
    // exists.
    if (!m_bHidden)
        Notify(NIM_DELETE);
    if (m_hIcon != nullptr)
        ::DestroyIcon(m_hIcon);
    DestroyAnimationIcons();
    if (m_hHelper != nullptr && ::IsWindow(m_hHelper))
        ::DestroyWindow(m_hHelper);
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

// Frees the frames and the array and resets the count to 0, which makes Notify fall back to
// m_hIcon. Calling it with no frames does no harm.
void CXTTrayIcon::DestroyAnimationIcons()
{
    for (int i = 0; i < m_nAnimIcons; ++i) {
        if (m_phAnimIcons[i] != nullptr)
            ::DestroyIcon(m_phAnimIcons[i]);
    }
    delete[] m_phAnimIcons;
    m_phAnimIcons = nullptr;
    m_nAnimIcons = 0;
}

BOOL CXTTrayIcon::Notify(DWORD dwMessage)
{
    NOTIFYICONDATAA nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = m_hWnd;
    nid.uID = m_uID;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = kTrayCallback;
    HICON shown = m_hIcon;
    // The frame counter just grows and wraps here: with 4 frames, count 5 shows frame 1. Taking
    // the remainder at this point also keeps the index valid after the frames are replaced by a
    // shorter set.
    if (m_bAnimating && m_nAnimIcons > 0)
        shown = m_phAnimIcons[m_nAnimFrame % m_nAnimIcons];
    nid.hIcon = shown;
    // Copies at most the buffer size less one and always ends the text with a zero, so a long tip
    // is cut.
    lstrcpynA(nid.szTip, m_strTooltip, sizeof nid.szTip);
    return s_pfnNotifyIcon(dwMessage, &nid);
}

BOOL CXTTrayIcon::Create(LPCTSTR lpszTooltip, CWnd *pParentWnd, HICON hIcon, UINT nMenuID, UINT nDefaultCommand,
                         UINT uID)
{
    m_pParent = pParentWnd;
    m_uID = uID;
    m_nMenuID = nMenuID;
    m_nDefaultCommand = nDefaultCommand;
    m_strTooltip = lpszTooltip != nullptr ? lpszTooltip : "";
    // The icon belongs to this object from here on; SetIcon or the destructor frees it.
    m_hIcon = hIcon;
    LPCTSTR cls = AfxRegisterWndClass(0);
    if (!CreateEx(0, cls, "TrayIconCallback", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr))
        return FALSE;
    // A refused add does not fail Create: the icon counts as hidden, and ShowIcon can try again
    // later.
    m_bHidden = Notify(NIM_ADD) ? FALSE : TRUE;
    return TRUE;
}

BOOL CXTTrayIcon::SetIcon(HICON hIcon)
{
    if (m_hIcon != nullptr && m_hIcon != hIcon)
        ::DestroyIcon(m_hIcon);
    m_hIcon = hIcon;
    // While animating, the shell shows a frame, not this icon; StopAnimation sends it afterwards.
    // A hidden icon gets it from ShowIcon.
    if (m_bHidden || m_bAnimating)
        return TRUE;
    return Notify(NIM_MODIFY);
}

BOOL CXTTrayIcon::SetTooltipText(LPCTSTR lpszTooltip)
{
    CString tip = lpszTooltip != nullptr ? lpszTooltip : "";
    // The shell keeps at most the tip's capacity.
    if (tip.GetLength() > 127)
        tip = tip.Left(127);
    // The same tip again asks nothing of the shell (the status refresh sets it each second).
    if (tip == m_strTooltip && !m_bHidden)
        return TRUE;
    m_strTooltip = tip;
    return m_bHidden ? TRUE : Notify(NIM_MODIFY);
}

// Replaces the frames. The array is copied and stays with the caller, but the icons in it now
// belong to this object. A null array or a count of 0 just clears the old set.
void CXTTrayIcon::SetAnimationIcons(const HICON *phIcons, int nCount)
{
    DestroyAnimationIcons();
    if (phIcons == nullptr || nCount <= 0)
        return;
    m_phAnimIcons = new HICON[static_cast<size_t>(nCount)];
    for (int i = 0; i < nCount; ++i)
        m_phAnimIcons[i] = phIcons[i];
    m_nAnimIcons = nCount;
}

BOOL CXTTrayIcon::StartAnimation(UINT nElapseMs)
{
    if (m_hWnd == nullptr || m_nAnimIcons == 0)
        return FALSE;
    m_bAnimating = TRUE;
    m_nAnimFrame = 0;
    // Starting again with the same timer id replaces the running timer, so a second call restarts
    // at frame 0 with the new interval.
    SetTimer(kAnimationTimer, nElapseMs);
    if (!m_bHidden)
        Notify(NIM_MODIFY);
    return TRUE;
}

void CXTTrayIcon::StopAnimation()
{
    if (m_hWnd != nullptr)
        KillTimer(kAnimationTimer);
    if (!m_bAnimating)
        return;
    // Must be cleared before Notify, which would otherwise send an animation frame again.
    m_bAnimating = FALSE;
    if (!m_bHidden)
        Notify(NIM_MODIFY);
}

void CXTTrayIcon::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kAnimationTimer) {
        Default();
        return;
    }
    // Frames advance while the icon is hidden too; the shell is just not told.
    ++m_nAnimFrame;
    if (!m_bHidden)
        Notify(NIM_MODIFY);
}

BOOL CXTTrayIcon::HideIcon()
{
    if (m_bHidden)
        return TRUE;
    // If the shell refuses, m_bHidden stays as it was, so a later call tries again.
    if (!Notify(NIM_DELETE))
        return FALSE;
    m_bHidden = TRUE;
    return TRUE;
}

BOOL CXTTrayIcon::ShowIcon()
{
    if (!m_bHidden)
        return TRUE;
    if (!Notify(NIM_ADD))
        return FALSE;
    m_bHidden = FALSE;
    return TRUE;
}

LRESULT CXTTrayIcon::OnTrayNotify(WPARAM, LPARAM lParam)
{
    // The shell passes the mouse message in lParam.
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONDBLCLK:
        // Posted, not sent, so the callback returns before the parent runs the command. A default
        // command of 0 means that a double click does nothing.
        if (m_pParent != nullptr && m_pParent->m_hWnd != nullptr && m_nDefaultCommand != 0)
            m_pParent->PostMessage(WM_COMMAND, MAKEWPARAM(m_nDefaultCommand, 0), 0);
        break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
        ShowContextMenu();
        break;
    default:
        break;
    }
    return 0;
}

void CXTTrayIcon::ShowContextMenu()
{
    if (m_pParent == nullptr || m_pParent->m_hWnd == nullptr || m_nMenuID == 0)
        return;
    HMENU hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nMenuID));
    if (hMenu == nullptr)
        return;
    // A menu resource loads as a menu bar, and its first submenu is what can pop up. It is part of
    // hMenu and is destroyed with it.
    HMENU hPopup = ::GetSubMenu(hMenu, 0);
    if (hPopup != nullptr) {
        // FALSE means that the item is named by command id, not by position.
        if (m_nDefaultCommand != 0)
            ::SetMenuDefaultItem(hPopup, m_nDefaultCommand, FALSE);
        POINT pt;
        ::GetCursorPos(&pt);
        // The owner must be in front, or the menu does not close when the user clicks elsewhere.
        ::SetForegroundWindow(m_pParent->m_hWnd);
        ::TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_pParent->m_hWnd, nullptr);
        // The empty message makes the parent's queue turn over once after the menu, without which
        // the next menu may close at once.
        m_pParent->PostMessage(WM_NULL);
    }
    ::DestroyMenu(hMenu);
}

RECT CXTTrayIcon::TrayRect() const
{
    RECT rc;
    HWND tray = ::FindWindowA("Shell_TrayWnd", nullptr);
    HWND notify = tray != nullptr ? ::FindWindowExA(tray, nullptr, "TrayNotifyWnd", nullptr) : nullptr;
    if (notify != nullptr && ::GetWindowRect(notify, &rc))
        return rc;
    // No taskbar: the bottom-right corner of the work area.
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rc, 0);
    // A work area ending at 1920, 1040 gives the square from 1888, 1008 to that corner.
    rc.left = rc.right - 32;
    rc.top = rc.bottom - 32;
    return rc;
}

void CXTTrayIcon::MinimizeToTray(CWnd *pWnd)
{
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr)
        return;
    if (AnimationsOn()) {
        RECT from, to = TrayRect();
        ::GetWindowRect(pWnd->m_hWnd, &from);
        ::DrawAnimatedRects(pWnd->m_hWnd, IDANI_CAPTION, &from, &to);
    }
    // The helper stays hidden and serves just as owner; it is made on first use and reused by
    // later calls.
    if (m_hHelper == nullptr || !::IsWindow(m_hHelper)) {
        m_hHelper = ::CreateWindowExA(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                      nullptr, AfxGetInstanceHandle(), nullptr);
    }
    if (m_hHelper != nullptr)
        ::SetWindowLongPtrA(pWnd->m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(m_hHelper));
    ::ShowWindow(pWnd->m_hWnd, SW_HIDE);
}

// Undoes MinimizeToTray in reverse: the rectangles run from the tray to the window, and the owner
// is removed before the window is shown. A window that was iconic is restored, any other is shown
// as it was.
void CXTTrayIcon::MaximizeFromTray(CWnd *pWnd)
{
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr)
        return;
    if (AnimationsOn()) {
        RECT from = TrayRect(), to;
        ::GetWindowRect(pWnd->m_hWnd, &to);
        ::DrawAnimatedRects(pWnd->m_hWnd, IDANI_CAPTION, &from, &to);
    }
    ::SetWindowLongPtrA(pWnd->m_hWnd, GWLP_HWNDPARENT, 0);
    ::ShowWindow(pWnd->m_hWnd, ::IsIconic(pWnd->m_hWnd) ? SW_RESTORE : SW_SHOW);
    ::RedrawWindow(pWnd->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ::SetActiveWindow(pWnd->m_hWnd);
    ::SetForegroundWindow(pWnd->m_hWnd);
}
