// CFrameWnd and the multiple-document frames.
#include "afxwin.h"

// Builds frame windows with their menu, title, accelerators and client area, and passes commands
// on. LoadFrame gathers the resources and creates the window; during that call OnCreate asks
// OnCreateClient for the content, a view in a plain frame or the MDI client window in a
// multiple-document frame, and then lays it out. Commands from menus, accelerators and controls
// end in OnCmdMsg, which tries the frame's handlers before the application's. Closing destroys the
// window, and the frame object deletes itself with it.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_COMMAND_RANGE(ID_HELP_FINDER, ID_HELP_FINDER, OnHelpCommand)
    ON_COMMAND_RANGE(ID_CONTEXT_HELP, ID_CONTEXT_HELP, OnHelpCommand)
    ON_COMMAND_RANGE(ID_DEFAULT_HELP, ID_DEFAULT_HELP, OnHelpCommand)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT &cs)
{
    // A class chosen by a derived frame is left alone. The default one takes its icon from
    // m_nIDResource, which LoadFrame therefore sets before CreateEx.
    if (cs.lpszClass == nullptr) {
        HICON hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDResource));
        // Window classes accept a system colour index plus one as the brush, so that index 0 is
        // not mistaken for no brush.
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), hIcon);
    }
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd *pParentWnd, CCreateContext *pContext)
{
    m_nIDResource = nIDResource;
    m_dwFrameStyle = dwDefaultStyle & FWS_ADDTOTITLE;
    // This bit is meant for the framework alone, so it is kept in m_dwFrameStyle and removed
    // before Windows would read it as a window style.
    dwDefaultStyle &= ~static_cast<DWORD>(FWS_ADDTOTITLE);

    CString title;
    if (title.LoadString(nIDResource)) {
        // Only the part before the first newline is the window title: "Editor\nText" gives
        // "Editor". A missing string gives the application name.
        int nl = title.Find('\n');
        if (nl >= 0)
            title = title.Left(nl);
    } else {
        title = AfxGetAppName();
    }
    HMENU hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
    m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
    if (!CreateEx(0, nullptr, title, dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, hMenu, pContext)) {
        // A window that was created and then destroyed during the failed call took its menu with
        // it, so IsMenu is asked first. Only locals are used from here on, since PostNcDestroy may
        // already have deleted the frame.
        if (hMenu != nullptr && ::IsMenu(hMenu))
            ::DestroyMenu(hMenu);
        return FALSE;
    }
    // Views made without a context get their first update now that everything exists.
    if (pContext == nullptr)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // This is the pointer LoadFrame gave to CreateEx, and it may be null. Returning -1 below makes
    // Windows destroy the new window and the creation fail.
    CCreateContext *pContext = static_cast<CCreateContext *>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    // Comes after OnCreateClient because the client window is created with an empty rectangle and
    // gets its size here.
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext *pContext)
{
    // A frame without a context or view class is valid and simply starts without a view.
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd *CFrameWnd::CreateView(CCreateContext *pContext, UINT nID)
{
    // This check is what makes the static_cast below valid, since CreateObject returns a plain
    // CObject pointer.
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr ||
        !pContext->m_pNewViewClass->IsDerivedFrom(RUNTIME_CLASS(CView)))
        return nullptr;
    CView *pView = static_cast<CView *>(pContext->m_pNewViewClass->CreateObject());
    if (pView == nullptr)
        return nullptr;
    RECT rc = {0, 0, 0, 0};
    // Started before Create, because afterwards the view may be gone and its members can't tell
    // whether it ever had a window.
    AfxBeginCreateWatch(pView);
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, this, nID, pContext)) {
        // A view that got a window went with it (and deleted itself); one that never got one is
        // ours to delete. Either way it is not read again.
        if (!AfxEndCreateWatch(pView))
            delete pView;
        return nullptr;
    }
    AfxEndCreateWatch(pView);
    return pView;
}

void CFrameWnd::SetActiveView(CView *pViewNew, BOOL bNotify)
{
    CView *pViewOld = m_pViewActive;
    if (pViewNew == pViewOld)
        return;
    // Stored before the notifications, so a handler that asks for the same view again returns
    // early instead of recursing. The old view hears of the change before the new one.
    m_pViewActive = pViewNew;
    if (!bNotify)
        return;
    if (pViewOld != nullptr && pViewOld->m_hWnd != nullptr)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    if (pViewNew != nullptr && pViewNew->m_hWnd != nullptr)
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // Moving child windows can lead back here, for example through OnSize, so a nested request
    // returns at once while the outer pass finishes.
    if (m_bInRecalcLayout || m_hWnd == nullptr)
        return;
    m_bInRecalcLayout = TRUE;
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::OnSize(UINT nType, int, int)
{
    Default();
    // A minimized frame has no useful client area, so the layout is kept until it is restored.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void *pExtra)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    CWinApp *pApp = AfxGetApp();
    return pApp != nullptr && pApp->OnCmdMsg(nID, nCode, pExtra);
}

LRESULT CFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM)
{
    // Runs just before the popup appears, so its items show the current state.
    AfxUpdateMenuItems(reinterpret_cast<HMENU>(wParam), this, FALSE);
    return Default();
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam)
{
    // The menu bar's own items are refreshed here, since WM_INITMENUPOPUP covers only the popup
    // being opened.
    AfxUpdateMenuItems(::GetMenu(m_hWnd), this, TRUE);
    // The bars are the frame's own children; the controls further down hold no update handlers.
    // Walking every descendant costs the system two trips per window (under Wine), several
    // times a second.
    SendMessageToDescendants(WM_IDLEUPDATECMDUI, wParam, lParam, FALSE);
    return 0;
}

void CFrameWnd::OnHelpCommand(UINT nID)
{
    if (CWinApp *pApp = AfxGetApp())
        pApp->WinHelp(0, nID == ID_CONTEXT_HELP ? HELP_CONTEXT : HELP_FINDER);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    // An accelerator arrives with 1 in the high word and a menu item with 0. Both are turned into
    // code 0, so one handler serves the menu item and its shortcut. A control keeps its own code,
    // which tells a click from other notifications.
    int nCode = lParam == 0 ? 0 : HIWORD(wParam);
    if (lParam != 0) {
        // A control's notification goes to its own map first.
        if (CWnd::OnCommand(wParam, lParam))
            return TRUE;
    }
    return OnCmdMsg(nID, nCode);
}

BOOL CFrameWnd::PreTranslateMessage(MSG *pMsg)
{
    if (m_hAccelTable != nullptr && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
        return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg);
    return FALSE;
}

void CFrameWnd::OnClose() { DestroyWindow(); }

// Frames are created with new and go with their window.
void CFrameWnd::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------------------------------------
// Multiple-document frames

CMDIFrameWnd::CMDIFrameWnd() = default;

// Ignores the context, so no view is created directly in the main frame. The client window gets
// the same id as a plain frame's view, which lets RecalcLayout size either one.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext *)
{
    CLIENTCREATESTRUCT ccs = {};
    // Windows numbers the MDI child windows upwards from this id, so no command or control of the
    // frame may use ids from here on.
    ccs.idFirstChild = 0xFF00;
    m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL,
                                        0, 0, 0, 0, m_hWnd,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
                                        AfxGetInstanceHandle(), &ccs);
    return m_hWndMDIClient != nullptr;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // An MDI frame must use DefFrameProc for unhandled messages, or child window activation and
    // the window menu commands stop working.
    return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

CMDIChildWnd::CMDIChildWnd() = default;
