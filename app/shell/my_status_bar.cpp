// The main window's status bar and its icon panes.
#include "my_status_bar.h"

#include "card_state.h"
#include "mainfrm.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CMyStatusBar, CXTPStatusBar)
IMPLEMENT_DYNAMIC(CMyStatusPane, CXTPStatusBarIconPane)

BEGIN_MESSAGE_MAP(CMyStatusBar, CXTPStatusBar)
    ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
    ON_WM_PAINT()
    ON_WM_SIZE()
END_MESSAGE_MAP()

SIZE CMyStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    const SIZE own = CXTPStatusBar::CalcFixedLayout(bStretch, bHorz);
    SIZE size = {32767, own.cy > kHeight ? own.cy : kHeight};
    return size;
}

LRESULT CMyStatusBar::OnNcCalcSize(WPARAM, LPARAM)
{
    // The bar has no borders of its own: the whole window is client area.
    return 0;
}

void CMyStatusBar::OnSize(UINT nType, int cx, int cy)
{
    CXTPStatusBar::OnSize(nType, cx, cy);
    PlaceIconPanes();
}

void CMyStatusBar::PlaceIconPanes()
{
    RECT client;
    GetClientRect(&client);
    for (int i = 0; i < GetPaneCount(); ++i) {
        CWnd *child = GetPane(i)->GetChild();
        RECT rc;
        if (child == nullptr || child->m_hWnd == nullptr || !GetPaneRect(i, &rc))
            continue;
        child->MoveWindow(rc.left, client.top + 2, rc.right - rc.left, client.bottom - client.top - 3, TRUE);
    }
}

void CMyStatusBar::OnPaint()
{
    // The icon panes are drawn again where the bar painted over them: the clock's pane changes
    // each second, and the panes beside it need not be drawn with it.
    RECT update = {};
    const bool any = ::GetUpdateRect(m_hWnd, &update, FALSE) != FALSE;
    CXTPStatusBar::OnPaint();
    if (!any)
        return;
    for (int i = 0; i < GetPaneCount(); ++i) {
        CWnd *child = GetPane(i)->GetChild();
        RECT rc, overlap;
        if (child == nullptr || child->m_hWnd == nullptr)
            continue;
        child->GetWindowRect(&rc);
        ScreenToClient(&rc);
        if (::IntersectRect(&overlap, &rc, &update))
            ::RedrawWindow(child->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

BEGIN_MESSAGE_MAP(CMyStatusPane, CXTPStatusBarIconPane)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(kWmSkinHitTest, OnSkinHitTest)
END_MESSAGE_MAP()

void CMyStatusPane::SetIcon(UINT nIconId, int, int)
{
    // The status refresh sets the icons each second; one already shown stays as it is.
    if (nIconId != 0 && nIconId == m_nLoadedIconId)
        return;
    HICON icon = static_cast<HICON>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIconId), IMAGE_ICON, 16,
                                                 16, 0));
    CXTPStatusBarIconPane::SetIcon(icon, 16, 16);
    m_nLoadedIconId = icon != nullptr ? nIconId : 0;
    // The pane fills no background: the bar repaints under it, or the old icon's pixels stay
    // where the new one is transparent.
    CWnd *bar = GetParent();
    if (m_hWnd != nullptr && bar != nullptr) {
        RECT rc;
        GetWindowRect(&rc);
        ::MapWindowPoints(nullptr, bar->m_hWnd, reinterpret_cast<POINT *>(&rc), 2);
        bar->RedrawWindow(&rc, nullptr, RDW_INVALIDATE | RDW_ERASE);
    }
}

void CMyStatusPane::DrawContent(CDC *pDC, RECT &rc)
{
    rc.top += 2;
    if (m_hIcon == nullptr)
        return;
    const int x = ((rc.right - rc.left) - 16) / 2;
    const int y = ((rc.bottom - rc.top) - 16) / 2 - 1;
    if (IsWindowEnabled())
        pDC->DrawIcon(x, y, m_hIcon, 16, 16);
    else
        ::DrawStateA(pDC->m_hDC, ::GetSysColorBrush(COLOR_GRAYTEXT), nullptr, reinterpret_cast<LPARAM>(m_hIcon), 0, x,
                     y, 16, 16, DST_ICON | DSS_MONO);
}

void CMyStatusPane::OnPaint()
{
    // Straight onto the window, nothing filled: the status bar shows through around the icon.
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    DrawContent(&dc, rc);
}

BOOL CMyStatusPane::OnEraseBkgnd(HDC) { return TRUE; }

void CMyStatusPane::OnLButtonDblClk(UINT, CPoint)
{
    CMainFrame *frame = dynamic_cast<CMainFrame *>(AfxGetMainWnd());
    if (frame != nullptr && frame->m_bFormsEnabled && g_cardReady.load()) {
        if (m_nIconId == IDI_UNREAD_SMS)
            frame->ShowInbox(1);
        else if (m_nIconId == IDI_MISSED_CALLS)
            frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_LOG, 0), 0);
    }
    Default();
}

LRESULT CMyStatusPane::OnSkinHitTest(WPARAM, LPARAM) { return 1; }
