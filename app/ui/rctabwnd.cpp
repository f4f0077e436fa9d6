// The tab window, its tabs and the tab forms' base class.
#include "rctabwnd.h"

// Shows one child window at a time out of a list of tabs. AddView and AddWindow create the child
// and hand it to AddItem, which hides all but the first; SetActiveView then swaps children by
// disabling and hiding one and showing the other. RecalcLayout keeps the children at the size of
// the tab window, with m_bInLayout holding back the layout requests it causes itself. The form
// base class passes its enabled state down to its controls, so the controls of a form switched
// away from are disabled with it.
IMPLEMENT_DYNCREATE(RCTabWnd, CWnd)
IMPLEMENT_DYNAMIC(RCFormView, CFormView)

// ---------------------------------------------------------------------------------------------
// RCTabItem

RCTabItem::RCTabItem() = default;

// Only the label belongs to the item; the view is left alone.
RCTabItem::~RCTabItem() { delete m_pLabel; }

// ---------------------------------------------------------------------------------------------
// RCTabWnd

BEGIN_MESSAGE_MAP(RCTabWnd, CWnd)
    ON_WM_SIZE()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONUP()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

RCTabWnd::RCTabWnd() = default;

RCTabWnd::~RCTabWnd()
{
    // OnDestroy has already emptied the list if the window was destroyed; this covers an object
    // deleted with items left.
    while (!m_tabs.IsEmpty())
        delete m_tabs.RemoveHead();
}

BOOL RCTabWnd::Create(LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd,
                      UINT nID, CCreateContext *pContext)
{
    // The border is taken off because OnPaint draws the edge itself; AddView, for one, passes
    // WS_BORDER. Clipping the children keeps that painting off the views.
    if (!CreateEx(0, nullptr, lpszWindowName, (dwStyle & ~WS_BORDER) | WS_CLIPCHILDREN, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top,
                  pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext))
        return FALSE;
    CFrameWnd *frame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
    if (frame != nullptr) {
        // The tab window paints its own sunken edge, so the frame's is removed. SWP_FRAMECHANGED
        // makes the system work out the client area anew, and the frame is then laid out to match.
        frame->ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
        frame->RecalcLayout(TRUE);
    }
    RecalcLayout(-1, -1);
    return TRUE;
}

RCTabItem *RCTabWnd::GetItem(int nIndex) const
{
    // Callers may pass -1 for no tab and get null.
    if (nIndex < 0 || nIndex >= GetCount())
        return nullptr;
    POSITION pos = m_tabs.GetHeadPosition();
    for (int i = 0; i < nIndex; ++i)
        m_tabs.GetNext(pos);
    return m_tabs.GetAt(pos);
}

int RCTabWnd::IndexOfView(const CWnd *pView) const
{
    int i = 0;
    for (POSITION pos = m_tabs.GetHeadPosition(); pos != nullptr; ++i) {
        if (m_tabs.GetNext(pos)->m_pView == pView)
            return i;
    }
    // GetItem and SetActiveView both refuse this value, so callers can pass it on unchecked.
    return -1;
}

CWnd *RCTabWnd::GetView(int nIndex) const
{
    RCTabItem *item = GetItem(nIndex);
    if (item == nullptr || item->m_pView == nullptr || item->m_pView->m_hWnd == nullptr ||
        !::IsWindow(item->m_pView->m_hWnd))
        return nullptr;
    return item->m_pView;
}

RCTabItem *RCTabWnd::AddItem(CWnd *pView, LPCTSTR lpszCaption)
{
    RCTabItem *item = new RCTabItem;
    item->m_pView = pView;
    item->m_pLabel = new CStatic;
    RECT empty = {0, 0, 0, 0};
    // The label holds the caption but takes up no room while its rectangle is empty.
    item->m_pLabel->Create(lpszCaption, WS_CHILD | WS_VISIBLE | SS_CENTER, empty, this, 0xFFFF);
    m_tabs.AddTail(item);
    // The count includes the new item, so the first tab stays visible and later ones wait for
    // SetActiveView. The current index is not set here.
    if (GetCount() > 1) {
        pView->EnableWindow(FALSE);
        pView->ShowWindow(SW_HIDE);
    }
    return item;
}

RCTabItem *RCTabWnd::AddView(LPCTSTR lpszCaption, CRuntimeClass *pViewClass, CCreateContext *pContext)
{
    if (pViewClass == nullptr)
        return nullptr;
    CObject *object = pViewClass->CreateObject();
    // Null for a failed creation as well as for an object that is no window; deleting null does
    // nothing.
    CWnd *wnd = dynamic_cast<CWnd *>(object);
    if (wnd == nullptr) {
        delete object;
        return nullptr;
    }

    RECT client;
    GetClientRect(&client);
    RECT rc = {0, 2, client.right, client.bottom};
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    if (GetParent() != nullptr && GetParent()->IsKindOf(RUNTIME_CLASS(CSplitterWnd)))
        style = WS_CHILD | WS_VISIBLE;
    // Ids follow the position: the third tab gets kFirstViewId + 2.
    const UINT id = kFirstViewId + static_cast<UINT>(GetCount());

    BOOL created = FALSE;
    CView *view = DYNAMIC_DOWNCAST(CView, wnd);
    RCTabWnd *tab = view == nullptr ? DYNAMIC_DOWNCAST(RCTabWnd, wnd) : nullptr;
    // Other window classes are turned away while the object has no window yet, so it can simply be
    // deleted.
    if (view == nullptr && tab == nullptr) {
        delete wnd;
        return nullptr;
    }
    // The watch brackets Create so that the outcome is known without reading the object, which may
    // be gone by then.
    AfxBeginCreateWatch(wnd);
    if (view != nullptr)
        created = view->Create(nullptr, nullptr, style, rc, this, id, pContext);
    else
        created = tab->Create(nullptr, nullptr, style, rc, this, id, pContext);
    const BOOL hadWindow = AfxEndCreateWatch(wnd);
    if (!created) {
        // A view that had a window went with it and deleted itself; one that never got a window
        // is ours to delete. Either way nothing of it is read again. (A tab window that had a
        // window is no view and does not delete itself.)
        if (!hadWindow || tab != nullptr)
            delete wnd;
        return nullptr;
    }
    return AddItem(wnd, lpszCaption);
}

RCTabItem *RCTabWnd::AddWindow(LPCTSTR lpszCaption, int nRows, int nCols, CSplitterWnd *pSplitter, UINT nID)
{
    // On failure the splitter still belongs to the caller, and CreateNode deletes it.
    if (pSplitter == nullptr || !pSplitter->CreateStatic(this, nRows, nCols, WS_CHILD | WS_VISIBLE, nID))
        return nullptr;
    return AddItem(pSplitter, lpszCaption);
}

CView *RCTabWnd::ActivatableView(CWnd *pWnd)
{
    // Finds the view the frame can make active inside a tab's window, going down through nested
    // tab windows and splitters until it meets one.
    if (pWnd == nullptr)
        return nullptr;
    if (CView *view = DYNAMIC_DOWNCAST(CView, pWnd))
        return view;
    // If the inner tab window has no current tab, GetView gives null and so does this call.
    if (RCTabWnd *tab = DYNAMIC_DOWNCAST(RCTabWnd, pWnd))
        return ActivatableView(tab->GetView(tab->m_nCurrent));
    if (CSplitterWnd *splitter = DYNAMIC_DOWNCAST(CSplitterWnd, pWnd)) {
        // The splitter's active pane comes first, then the first enabled pane, row by row, that
        // leads to a view.
        if (CView *active = ActivatableView(splitter->GetActivePane()))
            return active;
        for (int r = 0; r < splitter->GetRowCount(); ++r) {
            for (int c = 0; c < splitter->GetColumnCount(); ++c) {
                CWnd *pane = splitter->GetPane(r, c);
                if (pane != nullptr && pane->IsWindowEnabled()) {
                    if (CView *view = ActivatableView(pane))
                        return view;
                }
            }
        }
        // Last resort: the top left pane, even if it is disabled.
        return ActivatableView(splitter->GetPane(0, 0));
    }
    return nullptr;
}

BOOL RCTabWnd::SetActiveView(int nIndex, BOOL bNotifyFrame)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    // Success without any effect: neither the focus nor the frame's active view is touched.
    if (nIndex == m_nCurrent)
        return TRUE;
    RCTabItem *item = GetItem(nIndex);
    if (!item->m_bShown || !item->m_bSelectable)
        return FALSE;
    RCTabItem *oldItem = m_nCurrent >= 0 ? GetItem(m_nCurrent) : nullptr;
    CWnd *oldView = oldItem != nullptr ? oldItem->m_pView : nullptr;
    CWnd *newView = item->m_pView;
    // Derived classes can refuse here, before anything has changed.
    if (!CanChangeView(oldView, newView))
        return FALSE;

    // The old child goes before the new one appears, so the two do not overlap on the screen.
    if (oldView != nullptr && oldView->m_hWnd != nullptr) {
        oldView->EnableWindow(FALSE);
        oldView->ShowWindow(SW_HIDE);
    }
    if (newView != nullptr && newView->m_hWnd != nullptr) {
        // A tab can be shown and still stay disabled, depending on its item.
        newView->EnableWindow(item->m_bEnabledWhenShown ? TRUE : FALSE);
        newView->ShowWindow(SW_SHOW);
        newView->SetFocus();
    }
    // Set before OnViewChanged, so an override already sees the new index; CanChangeView still saw
    // the old one.
    m_nCurrent = nIndex;
    OnViewChanged(oldView, newView);

    if (bNotifyFrame) {
        CFrameWnd *frame = GetParentFrame();
        if (frame != nullptr) {
            // If no view is found inside, the frame keeps the active view it had.
            if (CView *view = ActivatableView(newView))
                frame->SetActiveView(view, TRUE);
        }
    }
    return TRUE;
}

BOOL RCTabWnd::CanChangeView(CWnd *, CWnd *) { return TRUE; }

void RCTabWnd::OnViewChanged(CWnd *, CWnd *) {}

int RCTabWnd::HitTestPoint(POINT pt) { return HitTest(pt.x, pt.y); }

int RCTabWnd::HitTest(int x, int y)
{
    RECT client;
    GetClientRect(&client);
    const int line = m_nStyle == 0 ? -4 : client.bottom + 4;
    if (y != line)
        return -1;
    int i = 0;
    for (POSITION pos = m_tabs.GetHeadPosition(); pos != nullptr; ++i) {
        RCTabItem *item = m_tabs.GetNext(pos);
        // Skipped tabs still advance the index, so the result fits SetActiveView.
        if (!item->m_bShown || !item->m_bSelectable)
            continue;
        // Both edges count, so where two tabs share a pixel column the earlier one wins.
        if (item->m_nLeft <= x && x <= item->m_nRight)
            return i;
    }
    return -1;
}

void RCTabWnd::RecalcLayout(int cx, int cy)
{
    if (m_hWnd == nullptr)
        return;
    CWnd *parent = GetParent();
    RECT rc = {0, 0, 0, 0};
    if (parent != nullptr) {
        parent->GetClientRect(&rc);
        CSplitterWnd *splitter = DYNAMIC_DOWNCAST(CSplitterWnd, parent);
        if (splitter != nullptr && !m_bInLayout) {
            // Under a splitter the size is the splitter's to decide, so it is asked to lay out its
            // panes.
            for (int r = 0; r < splitter->GetRowCount(); ++r) {
                for (int c = 0; c < splitter->GetColumnCount(); ++c) {
                    if (splitter->GetPane(r, c) == this)
                        splitter->RecalcLayout();
                }
            }
        }
        if (parent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
            // RepositionBars sends WM_SIZEPARENT to the frame's children, this window included;
            // the flag makes OnSizeParent ignore it. The query moves nothing and only leaves in rc
            // the area not taken by bars.
            m_bInLayout = 1;
            parent->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &rc);
            MoveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
            m_bInLayout = 0;
        }
    }

    int width, height;
    // The pair -1, -1 asks for the size measured from the parent above.
    if (cx == -1 && cy == -1) {
        width = rc.right - rc.left;
        height = rc.bottom - rc.top;
    } else {
        // The size of our own client area, as WM_SIZE reports it.
        width = cx;
        height = cy;
    }
    m_bInLayout = 1;
    // Hidden views are sized too, so a tab switch needs no layout.
    for (POSITION pos = m_tabs.GetHeadPosition(); pos != nullptr;) {
        CWnd *view = m_tabs.GetNext(pos)->m_pView;
        if (view == nullptr || view->m_hWnd == nullptr)
            continue;
        // Leaves room for the painted edge. In a 200 by 100 area, style 0 gives the view 198 by 98
        // at (1, 1); the other style gives 198 by 100 at (1, 0).
        if (m_nStyle == 0)
            view->MoveWindow(1, 1, width - 2, height - 2, TRUE);
        else
            view->MoveWindow(1, 0, width - 2, height, TRUE);
    }
    m_bInLayout = 0;
}

void RCTabWnd::OnSize(UINT, int cx, int cy)
{
    Default();
    RecalcLayout(cx, cy);
}

LRESULT RCTabWnd::OnSizeParent(WPARAM, LPARAM)
{
    // Answering a request that comes from our own layout would start it again.
    if (!m_bInLayout)
        RecalcLayout(-1, -1);
    return 0;
}

BOOL RCTabWnd::OnEraseBkgnd(HDC hDC)
{
    if (m_nStyle == 1) {
        RECT client;
        GetClientRect(&client);
        CDC dc(hDC);
        dc.FillSolidRect(0, client.bottom - 3, client.right, 3, ::GetSysColor(COLOR_BTNFACE));
    }
    // Reports the background as done, so the system does not erase it and the views flicker less.
    return TRUE;
}

void RCTabWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    const int r = client.right, b = client.bottom;
    const bool underFrame = GetParent() != nullptr && GetParent()->IsKindOf(RUNTIME_CLASS(CFrameWnd));
    if (m_nStyle == 0) {
        if (underFrame) {
            RECT edge = {0, 0, r, 2};
            dc.DrawEdge(&edge, EDGE_ETCHED, BF_TOP);
        }
        // Two nested rectangles, dark at the top left and light at the bottom right, make the
        // sunken edge.
        dc.Draw3dRect(0, 0, r, b, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        dc.Draw3dRect(1, 1, r - 2, b - 2, RGB(0, 0, 0), ::GetSysColor(COLOR_3DLIGHT));
    } else {
        if (underFrame) {
            RECT edge = {0, b - 2, r, b};
            dc.DrawEdge(&edge, EDGE_ETCHED, BF_BOTTOM);
        }
        // One row taller than the client area: with b = 100 the outer bottom line falls on row
        // 100, out of sight, and the inner one on row 99.
        dc.Draw3dRect(0, 0, r, b + 1, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        dc.Draw3dRect(1, 1, r - 2, b - 1, RGB(0, 0, 0), ::GetSysColor(COLOR_3DLIGHT));
    }
}

void RCTabWnd::OnLButtonUp(UINT, CPoint point)
{
    // A point on no tab gives -1, which SetActiveView refuses, so the selection stays.
    SetActiveView(HitTest(point.x, point.y), TRUE);
    Default();
}

void RCTabWnd::OnDestroy()
{
    Default();
    // Frees the items and their labels; the views are not the items' to delete.
    while (!m_tabs.IsEmpty())
        delete m_tabs.RemoveHead();
}

// ---------------------------------------------------------------------------------------------
// RCFormView

BEGIN_MESSAGE_MAP(RCFormView, CFormView)
    ON_WM_ENABLE()
END_MESSAGE_MAP()

RCFormView::RCFormView(UINT nIDTemplate) : CFormView(nIDTemplate) {}

void RCFormView::OnEnable(BOOL bEnable)
{
    // Windows sends WM_ENABLE to the form alone, so its controls have to be switched one by one,
    // nested ones included.
    Default();
    ::EnumChildWindows(m_hWnd, &EnableChildProc, static_cast<LPARAM>(bEnable));
    // The pass above also enables controls that were disabled on their own account, so their
    // states must be applied after it, not before.
    if (bEnable)
        ReapplyControlStates();
}

BOOL CALLBACK EnableChildProc(HWND hWnd, LPARAM lParam)
{
    ::EnableWindow(hWnd, lParam != 0 ? TRUE : FALSE);
    // FALSE would end the enumeration after the first control.
    return TRUE;
}
