// CWnd: geometry, styles, the control-bar layout protocol and the default handlers of the
// messages that frames, views and bars use.
#include "afxwin.h"

// Gives CWnd its geometry, style changes, walks through parents and children, and the protocol
// that lets bars share out a client area. A layout pass sends WM_SIZEPARENT to the bars one after
// another; they all work on one shared structure, and the window left over gets the rectangle that
// remains. Converting a rectangle treats it as two points, which is why the count is 2. The
// handlers at the end ignore their parameters and hand the current message to Default().
void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

namespace {

BOOL ModifyLong(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD old = static_cast<DWORD>(::GetWindowLongPtrA(hWnd, index));
    // Removal comes before adding, so a bit named in both masks ends up set: 0x5 with remove 0x1
    // and add 0x3 gives 0x7.
    DWORD now = (old & ~dwRemove) | dwAdd;
    // FALSE here means that nothing had to change; the window is then not touched, and nFlags has
    // no effect.
    if (now == old)
        return FALSE;
    ::SetWindowLongPtrA(hWnd, index, static_cast<LONG_PTR>(now));
    // Windows caches frame data, so a style that alters the frame shows only after SetWindowPos
    // with SWP_FRAMECHANGED; callers ask for that through nFlags.
    if (nFlags != 0)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

CFrameWnd *CWnd::GetParentFrame() const
{
    // The walk starts at the parent, so a frame never finds itself. Windows without a permanent
    // CWnd are passed over, not treated as the end.
    for (HWND h = ::GetParent(m_hWnd); h != nullptr; h = ::GetParent(h)) {
        CWnd *p = FromHandlePermanent(h);
        if (p != nullptr && p->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd *>(p);
    }
    return nullptr;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep)
{
    for (HWND h = ::GetTopWindow(m_hWnd); h != nullptr; h = ::GetNextWindow(h, GW_HWNDNEXT)) {
        ::SendMessageA(h, message, wParam, lParam);
        // A child gets the message before its own descendants do, and FromHandle is needed only
        // for children that have windows below them.
        if (bDeep && ::GetTopWindow(h) != nullptr)
            FromHandle(h)->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch)
{
    AFX_SIZEPARENTPARAMS layout = {};
    layout.bStretch = bStretch;
    if (lpRectClient != nullptr)
        layout.rect = *lpRectClient;
    else
        ::GetClientRect(m_hWnd, &layout.rect);
    const bool query = (nFlag & reposQuery) != 0;
    // A null hDWP marks a query: sizes are worked out, but no window is moved.
    layout.hDWP = query ? nullptr : ::BeginDeferWindowPos(8);

    // Every bar takes its share of what is left; only our own windows speak the protocol.
    HWND next = nullptr;
    for (HWND h = ::GetTopWindow(m_hWnd); h != nullptr; h = next) {
        next = ::GetNextWindow(h, GW_HWNDNEXT);
        UINT id = static_cast<UINT>(::GetDlgCtrlID(h));
        // An id of -1 becomes 0xFFFFFFFF here and so falls outside a range that ends at 0xFFFF.
        if (id != nIDLeftOver && id >= nIDFirst && id <= nIDLast && FromHandlePermanent(h) != nullptr)
            ::SendMessageA(h, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }

    if (query) {
        if (lpRectParam != nullptr) {
            // A stretched query reports the rectangle still free; otherwise the answer is the
            // total size of the bars, placed at the origin.
            if (bStretch)
                *lpRectParam = layout.rect;
            else
                ::SetRect(lpRectParam, 0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy);
        }
        return;
    }

    if (nIDLeftOver != 0) {
        HWND left = ::GetDlgItem(m_hWnd, static_cast<int>(nIDLeftOver));
        if (left != nullptr) {
            RECT rc = layout.rect;
            // With reposExtra, lpRectParam holds four border widths, not a rectangle: a remainder
            // of (0, 30, 640, 460) with borders of 2 becomes (2, 32, 638, 458).
            if ((nFlag & reposExtra) != 0 && lpRectParam != nullptr) {
                rc.left += lpRectParam->left;
                rc.top += lpRectParam->top;
                rc.right -= lpRectParam->right;
                rc.bottom -= lpRectParam->bottom;
            }
            if (layout.hDWP != nullptr)
                layout.hDWP = ::DeferWindowPos(layout.hDWP, left, nullptr, rc.left, rc.top,
                                               rc.right - rc.left, rc.bottom - rc.top,
                                               SWP_NOACTIVATE | SWP_NOZORDER);
        }
    }
    // The moves collected so far take effect together here, which saves repainting between them. A
    // failed deferral returns a null handle, and there is then nothing to end.
    if (layout.hDWP != nullptr)
        ::EndDeferWindowPos(layout.hDWP);
}

void CWnd::OnEnable(BOOL) { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO *) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
