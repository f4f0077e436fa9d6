// Status bar over the system's status bar control.
#include "toolkit/statusbar.h"

#include <vector>

#include "toolkit/painttheme.h"

// Lays out a row of panes on the system status bar control and can paint them in a themed look; a
// separate small window shows an icon centred in its area. The bar owns its pane objects, and each
// pane points back to the bar, so a change made through a pane ends up in the bar. UpdatePanes is
// the hub: it sends part edges and texts to the control, moves child windows and refreshes
// tooltips, after changes to the panes and after each resize. Without a window the values are just
// stored, and a later UpdatePanes sends them. Painting is left to the control unless the theme
// asks for the themed bar.
IMPLEMENT_DYNAMIC(CXTPStatusBarIconPane, CWnd)
IMPLEMENT_DYNAMIC(CXTPStatusBar, CWnd)

// ---------------------------------------------------------------------------------------------
// Icon pane

BEGIN_MESSAGE_MAP(CXTPStatusBarIconPane, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CXTPStatusBarIconPane::CXTPStatusBarIconPane() = default;

// The pane owns the icon given to SetIcon, so the caller must neither destroy that handle nor give
// it to a second pane.
CXTPStatusBarIconPane::~CXTPStatusBarIconPane()
{
    if (m_hIcon != nullptr)
        ::DestroyIcon(m_hIcon);
}

BOOL CXTPStatusBarIconPane::Create(LPCTSTR lpszText, CWnd *pParentWnd, UINT nID)
{
    // CS_DBLCLKS makes the window receive double-click messages. A system colour serves as class
    // brush when passed as its index plus one.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // Created without a size; as the child of a pane it gets one from the MoveWindow call in
    // UpdatePanes.
    return CreateEx(0, cls, lpszText, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                    pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

void CXTPStatusBarIconPane::SetIcon(HICON hIcon, int cx, int cy)
{
    // Setting the same handle again, say with another size, must not destroy the icon that is
    // about to be drawn.
    if (m_hIcon != nullptr && m_hIcon != hIcon)
        ::DestroyIcon(m_hIcon);
    m_hIcon = hIcon;
    m_cxIcon = cx;
    m_cyIcon = cy;
    // Before Create there is nothing to invalidate, and the first WM_PAINT draws the stored icon.
    if (m_hWnd != nullptr)
        Invalidate(TRUE);
}

void CXTPStatusBarIconPane::DrawContent(CDC *pDC, RECT &rc)
{
    if (m_hIcon == nullptr)
        return;
    // In a pane 40 pixels wide, a 16 pixel icon starts (40 - 16) / 2 = 12 pixels from the left
    // edge. An icon larger than the pane gets a negative offset and is clipped at both sides.
    const int x = rc.left + ((rc.right - rc.left) - m_cxIcon) / 2;
    const int y = rc.top + ((rc.bottom - rc.top) - m_cyIcon) / 2;
    if (IsWindowEnabled())
        pDC->DrawIcon(x, y, m_hIcon, m_cxIcon, m_cyIcon);
    else
        ::DrawStateA(pDC->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(m_hIcon), 0, x, y, m_cxIcon, m_cyIcon,
                     DST_ICON | DSS_DISABLED);
}

void CXTPStatusBarIconPane::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, ::GetSysColor(COLOR_BTNFACE));
    DrawContent(&dc, rc);
}

// OnPaint fills the whole client area, so erasing it first would just add flicker.
BOOL CXTPStatusBarIconPane::OnEraseBkgnd(HDC) { return TRUE; }

// ---------------------------------------------------------------------------------------------
// Panes

void CXTPStatusBarPane::SetWidth(int nWidth)
{
    // A new width also shifts the panes to the right of this one, so the whole row is laid out
    // again.
    m_nWidth = nWidth;
    if (m_pBar != nullptr)
        m_pBar->UpdatePanes();
}

void CXTPStatusBarPane::SetText(LPCTSTR lpszText)
{
    // m_strText must still hold the old text when SetPaneText compares the two. Writing it here
    // first would make the change look like none, and the control would not be told.
    if (m_pBar != nullptr)
        m_pBar->SetPaneText(m_nIndex, lpszText);
    else
        m_strText = lpszText;
}

void CXTPStatusBarPane::SetTooltip(LPCTSTR lpszTooltip)
{
    m_strTooltip = lpszTooltip != nullptr ? lpszTooltip : "";
    if (m_pBar != nullptr)
        m_pBar->UpdatePanes();
}

void CXTPStatusBarPane::SetChild(CWnd *pChild)
{
    // UpdatePanes and OnPaint read this pointer later, so the child object must stay alive until
    // it is replaced here.
    m_pChild = pChild;
    if (m_pBar != nullptr)
        m_pBar->UpdatePanes();
}

// ---------------------------------------------------------------------------------------------
// Bar

BEGIN_MESSAGE_MAP(CXTPStatusBar, CWnd)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CXTPStatusBar::CXTPStatusBar() = default;

// Pointers handed out by AddIndicator, GetPane and FindPane become invalid with the bar.
CXTPStatusBar::~CXTPStatusBar()
{
    for (int i = 0; i < GetPaneCount(); ++i)
        delete m_panes[i];
    m_panes.RemoveAll();
}

BOOL CXTPStatusBar::Create(CWnd *pParentWnd, DWORD dwStyle, UINT nID)
{
    // The bar starts at zero size. The frame's layout sets the real one through OnSizeParent, and
    // the WM_SIZE that follows runs UpdatePanes.
    return CreateEx(0, STATUSCLASSNAMEA, nullptr, dwStyle, 0, 0, 0, 0,
                    pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

CXTPStatusBarPane *CXTPStatusBar::AddIndicator(UINT nID)
{
    CXTPStatusBarPane *pane = new CXTPStatusBarPane;
    pane->m_pBar = this;
    pane->m_nID = nID;
    // The count before adding is the new pane's place, so the first pane gets 0. SetText relies on
    // this number, so code that inserts or removes panes in the middle would have to renumber the
    // rest.
    pane->m_nIndex = GetPaneCount();
    m_panes.Add(pane);
    // The new pane is now the last one and takes the rest of the bar, while the pane before it
    // falls back to its own width.
    UpdatePanes();
    return pane;
}

CXTPStatusBarPane *CXTPStatusBar::GetPane(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetPaneCount() ? m_panes[nIndex] : nullptr;
}

// With duplicate ids the pane added first is found; an unknown id gives null.
CXTPStatusBarPane *CXTPStatusBar::FindPane(UINT nID) const
{
    for (int i = 0; i < GetPaneCount(); ++i) {
        if (m_panes[i]->m_nID == nID)
            return m_panes[i];
    }
    return nullptr;
}

void CXTPStatusBar::SetPaneText(int nIndex, LPCTSTR lpszText)
{
    CXTPStatusBarPane *pane = GetPane(nIndex);
    if (pane == nullptr)
        return;
    const CString text = lpszText != nullptr ? lpszText : "";
    // The same text again changes nothing: no repaint (the status refresh sets every pane each
    // second).
    if (m_hWnd != nullptr && pane->m_strText == text)
        return;
    // Stored even without a window, for UpdatePanes to send later. The themed OnPaint draws from
    // this copy too.
    pane->m_strText = text;
    if (m_hWnd != nullptr)
        SendMessage(SB_SETTEXTA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(pane->m_strText)));
}

CString CXTPStatusBar::GetPaneText(int nIndex) const
{
    CXTPStatusBarPane *pane = GetPane(nIndex);
    return pane != nullptr ? pane->m_strText : CString();
}

BOOL CXTPStatusBar::GetPaneRect(int nIndex, RECT *pRect) const
{
    // A pane takes its whole width, side by side from the left edge (the system control would
    // leave gaps between its parts); the last one reaches to the end of the bar.
    if (m_hWnd == nullptr || GetPane(nIndex) == nullptr)
        return FALSE;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int left = client.left;
    for (int i = 0; i < nIndex; ++i)
        left += m_panes[i]->m_nWidth;
    // With widths 100, 50 and 80 in a bar 400 wide, pane 1 spans 100 to 150 and pane 2 spans 150
    // to 400; its own width of 80 does not count while it is last.
    const int right = nIndex == GetPaneCount() - 1 ? client.right : left + m_panes[nIndex]->m_nWidth;
    *pRect = {left, client.top, right, client.bottom};
    return TRUE;
}

void CXTPStatusBar::UpdatePanes()
{
    if (m_hWnd == nullptr || GetPaneCount() == 0)
        return;
    // Right edges; the last pane reaches to the end of the bar.
    std::vector<int> edges(static_cast<size_t>(GetPaneCount()));
    int x = 0;
    for (int i = 0; i < GetPaneCount(); ++i) {
        x += m_panes[i]->m_nWidth;
        // Widths 100, 50 and 80 give the edges 100, 150 and -1, where -1 tells the control to
        // extend the part to its right border.
        edges[static_cast<size_t>(i)] = i == GetPaneCount() - 1 ? -1 : x;
    }
    SendMessage(SB_SETPARTS, static_cast<WPARAM>(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
    for (int i = 0; i < GetPaneCount(); ++i) {
        CXTPStatusBarPane *pane = m_panes[i];
        SendMessage(SB_SETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(pane->m_strText)));
        if (pane->m_pChild != nullptr && pane->m_pChild->m_hWnd != nullptr) {
            RECT rc;
            // One pixel stays free above and below the child: in a bar 22 high it is placed at y =
            // 1 with height 20.
            if (GetPaneRect(i, &rc))
                pane->m_pChild->MoveWindow(rc.left, rc.top + 1, rc.right - rc.left, rc.bottom - rc.top - 2, TRUE);
        }
    }
    // Comes last because the tool rectangles follow from the pane widths.
    UpdateToolTips();
}

// One tool per pane with a tooltip: its window where it has one, its rectangle otherwise.
void CXTPStatusBar::UpdateToolTips()
{
    bool any = false;
    for (int i = 0; i < GetPaneCount(); ++i)
        any = any || !m_panes[i]->m_strTooltip.IsEmpty();
    if (!any)
        return;
    // The bar's window owns the tooltip window and takes it along when destroyed, so a stored
    // handle may be stale.
    if (m_hToolTip == nullptr || !::IsWindow(m_hToolTip)) {
        m_hToolTip = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                       0, 0, 0, 0, m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
        if (m_hToolTip == nullptr)
            return;
    }
    TTTOOLINFOA ti = {};
    ti.cbSize = sizeof ti;
    // Asks for tool 0 each time, as deleting it moves the next one into its place; the loop ends
    // when none is left.
    while (::SendMessageA(m_hToolTip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&ti)))
        ::SendMessageA(m_hToolTip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    for (int i = 0; i < GetPaneCount(); ++i) {
        CXTPStatusBarPane *pane = m_panes[i];
        if (pane->m_strTooltip.IsEmpty())
            continue;
        TTTOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        tool.hwnd = m_hWnd;
        tool.lpszText = const_cast<LPSTR>(static_cast<LPCSTR>(pane->m_strTooltip));
        if (pane->m_pChild != nullptr && pane->m_pChild->m_hWnd != nullptr) {
            // The child covers its pane and gets the mouse messages itself, so the tool is the
            // child window and needs no rectangle.
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.uId = reinterpret_cast<UINT_PTR>(pane->m_pChild->m_hWnd);
        } else {
            // TTF_SUBCLASS lets the tooltip watch the bar's mouse messages without relay code. The
            // rectangle is fixed when the tool is added, so a resize has to come back here.
            tool.uFlags = TTF_SUBCLASS;
            tool.uId = static_cast<UINT_PTR>(i) + 1;
            if (!GetPaneRect(i, &tool.rect))
                continue;
        }
        ::SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

SIZE CXTPStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    // Room for one line of the bar's font, and never less than the theme's least height.
    int height = XTPPaintManager()->m_nStatusBarMinHeight;
    if (m_hWnd != nullptr) {
        // A font 16 pixels high needs 16 + 8 = 24: a theme minimum of 20 is raised to 24, one of
        // 30 stays.
        HDC hdc = ::GetDC(m_hWnd);
        HGDIOBJ old = ::SelectObject(hdc, reinterpret_cast<HGDIOBJ>(GetFont()));
        TEXTMETRICA tm;
        if (::GetTextMetricsA(hdc, &tm) && tm.tmHeight + 8 > height)
            height = tm.tmHeight + 8;
        ::SelectObject(hdc, old);
        ::ReleaseDC(m_hWnd, hdc);
    }
    SIZE size = {32767, height};
    return size;
}

// Takes part in the frame's layout: p->rect is the space still free, and the bar cuts its strip
// off the bottom so that the next window gets what is left. A hidden bar takes nothing.
LRESULT CXTPStatusBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    AFX_SIZEPARENTPARAMS *p = reinterpret_cast<AFX_SIZEPARENTPARAMS *>(lParam);
    if ((GetStyle() & WS_VISIBLE) == 0)
        return 0;
    const int height = CalcFixedLayout(TRUE, TRUE).cy;
    const int width = p->rect.right - p->rect.left;
    // The handle is null when the frame just measures; the space is still deducted, but no window
    // moves.
    if (p->hDWP != nullptr)
        p->hDWP = ::DeferWindowPos(p->hDWP, m_hWnd, nullptr, p->rect.left, p->rect.bottom - height, width, height,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    p->rect.bottom -= height;
    p->sizeTotal.cy += height;
    return 0;
}

void CXTPStatusBar::OnSize(UINT, int, int)
{
    // The control handles its new size first, then the parts are set for it.
    Default();
    UpdatePanes();
}

BOOL CXTPStatusBar::OnEraseBkgnd(HDC)
{
    if (XTPPaintManager()->m_bThemedStatusBar)
        return TRUE;   // OnPaint fills the whole bar
    return static_cast<BOOL>(Default());
}

void CXTPStatusBar::OnPaint()
{
    CXTPPaintManager *theme = XTPPaintManager();
    if (!theme->m_bThemedStatusBar) {
        // No CPaintDC may be made before this: it would validate the area and leave the control
        // nothing to paint.
        Default();
        return;
    }
    CPaintDC dc(this);
    theme->FillStatusBar(&dc, this);
    HGDIOBJ oldFont = ::SelectObject(dc.m_hDC, reinterpret_cast<HGDIOBJ>(GetFont()));
    ::SetBkMode(dc.m_hDC, TRANSPARENT);
    ::SetTextColor(dc.m_hDC, ::GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < GetPaneCount(); ++i) {
        const CXTPStatusBarPane *pane = m_panes[i];
        RECT rc;
        if (pane->m_pChild != nullptr || !GetPaneRect(i, &rc))
            continue;   // an icon pane paints itself
        if (theme->m_bStatusPaneBorders)
            CXTPPaintManager::Draw3dRect(&dc, rc, theme->m_clrShadow, theme->m_clrHighlight);
        if (pane->m_strText.IsEmpty())
            continue;
        // No margins: the text starts at the pane's left edge.
        ::DrawTextA(dc.m_hDC, pane->m_strText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    ::SelectObject(dc.m_hDC, oldFont);
    // The fill has covered the control's own grip, so it is drawn again, on top of the last pane,
    // as a square as wide as a vertical scroll bar.
    if ((GetStyle() & SBARS_SIZEGRIP) != 0) {
        RECT client;
        GetClientRect(&client);
        const int size = ::GetSystemMetrics(SM_CXVSCROLL);
        RECT grip = {client.right - size, client.bottom - size, client.right, client.bottom};
        ::DrawFrameControl(dc.m_hDC, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
}
