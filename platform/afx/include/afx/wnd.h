// Command targets, message maps and CWnd, the object that owns a window handle.
//
// A message map binds messages, commands and control notifications to member functions:
//
//     class CMyWnd : public CWnd {
//     protected:
//         afx_msg int OnCreate(LPCREATESTRUCT lpcs);
//         afx_msg void OnHelloCommand();
//         afx_msg LRESULT OnPrivate(WPARAM wParam, LPARAM lParam);
//         DECLARE_MESSAGE_MAP()
//     };
//     BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//         ON_WM_CREATE()
//         ON_COMMAND(ID_HELLO, OnHelloCommand)
//         ON_MESSAGE(WM_APP + 1, OnPrivate)
//     END_MESSAGE_MAP()
//
// Each entry holds a small function that calls the handler with typed arguments; a derived map
// is searched before its base map.
#pragma once

#include <windows.h>

#include "afxcore.h"

#define afx_msg

class CCmdTarget;
class CWnd;

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;              // window message; WM_COMMAND for commands and notifications
    UINT nCode;                 // notification code of a WM_COMMAND entry (0 for commands)
    UINT nID;                   // first command or control id of a WM_COMMAND entry
    UINT nLastID;               // last id of the range
    const UINT *pRegistered;    // the id of a registered message (nMessage is then 0)
    /** Calls the handler; returns FALSE when the handler wants default processing. */
    BOOL (*pfnHandler)(CCmdTarget *pTarget, UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP *(*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY *lpEntries;
};

#define DECLARE_MESSAGE_MAP()                                                              \
protected:                                                                                 \
    static const AFX_MSGMAP *GetThisMessageMap();                                          \
    AFX_NO_OVERRIDE_WARNING_BEGIN                                                          \
    virtual const AFX_MSGMAP *GetMessageMap() const;                                       \
    AFX_NO_OVERRIDE_WARNING_END

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                             \
    const AFX_MSGMAP *theClass::GetMessageMap() const { return GetThisMessageMap(); }      \
    const AFX_MSGMAP *theClass::GetThisMessageMap()                                        \
    {                                                                                      \
        using ThisClass [[maybe_unused]] = theClass;                                        \
        typedef baseClass TheBaseClass;                                                    \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                                  \
            {0, 0, 0, 0, nullptr, nullptr}};                                               \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, entries};  \
        return &messageMap;                                                                \
    }

// The handler thunk of one entry: `call` is a statement using T (the class), w and l.
#define AFX_MSG_THUNK(call)                                                                \
    [](CCmdTarget *pTarget, UINT, WPARAM w, LPARAM l, LRESULT *r) -> BOOL {                \
        ThisClass *T = static_cast<ThisClass *>(pTarget);                                  \
        (void)T; (void)w; (void)l; (void)r;                                                \
        call;                                                                              \
        return TRUE;                                                                       \
    }

#define ON_COMMAND(id, memberFxn)                                                          \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,                  \
     AFX_MSG_THUNK(T->memberFxn())},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                            \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,              \
     AFX_MSG_THUNK(T->memberFxn(static_cast<UINT>(LOWORD(w))))},
#define ON_CONTROL(code, id, memberFxn)                                                    \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),     \
     nullptr, AFX_MSG_THUNK(T->memberFxn())},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_MESSAGE(message, memberFxn)                                                     \
    {static_cast<UINT>(message), 0, 0, 0, nullptr, AFX_MSG_THUNK(*r = T->memberFxn(w, l))},
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                 \
    {0, 0, 0, 0, &(nMessageVariable), AFX_MSG_THUNK(*r = T->memberFxn(w, l))},

// Update handlers: `afx_msg void OnUpdateX(CCmdUI *pCmdUI)` enables, checks and relabels the
// menu items and command-bar buttons of command id (or of a range of ids).
#define CN_UPDATE_COMMAND_UI 0xFFFF
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id),         \
     nullptr, AFX_MSG_THUNK(T->memberFxn(reinterpret_cast<CCmdUI *>(l)))},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                  \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(idLast),     \
     nullptr, AFX_MSG_THUNK(T->memberFxn(reinterpret_cast<CCmdUI *>(l)))},

#define ON_WM_CREATE()                                                                     \
    {WM_CREATE, 0, 0, 0, nullptr,                                                          \
     AFX_MSG_THUNK(*r = T->OnCreate(reinterpret_cast<LPCREATESTRUCT>(l)))},
#define ON_WM_DESTROY()                                                                    \
    {WM_DESTROY, 0, 0, 0, nullptr, AFX_MSG_THUNK(T->OnDestroy())},
#define ON_WM_CLOSE()                                                                      \
    {WM_CLOSE, 0, 0, 0, nullptr, AFX_MSG_THUNK(T->OnClose())},
#define ON_WM_TIMER()                                                                      \
    {WM_TIMER, 0, 0, 0, nullptr, AFX_MSG_THUNK(T->OnTimer(static_cast<UINT_PTR>(w)))},
#define ON_WM_SIZE()                                                                       \
    {WM_SIZE, 0, 0, 0, nullptr,                                                            \
     AFX_MSG_THUNK(T->OnSize(static_cast<UINT>(w), LOWORD(l), HIWORD(l)))},
#define ON_WM_PAINT()                                                                      \
    {WM_PAINT, 0, 0, 0, nullptr, AFX_MSG_THUNK(T->OnPaint())},
#define ON_WM_LBUTTONUP()                                                                  \
    {WM_LBUTTONUP, 0, 0, 0, nullptr,                                                       \
     AFX_MSG_THUNK(T->OnLButtonUp(static_cast<UINT>(w),                                    \
                                  CPoint(static_cast<short>(LOWORD(l)),                    \
                                         static_cast<short>(HIWORD(l)))))},
#define ON_WM_LBUTTONDOWN()                                                                \
    {WM_LBUTTONDOWN, 0, 0, 0, nullptr,                                                     \
     AFX_MSG_THUNK(T->OnLButtonDown(static_cast<UINT>(w),                                  \
                                    CPoint(static_cast<short>(LOWORD(l)),                  \
                                           static_cast<short>(HIWORD(l)))))},
#define ON_WM_SETCURSOR()                                                                  \
    {WM_SETCURSOR, 0, 0, 0, nullptr,                                                       \
     AFX_MSG_THUNK(*r = T->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(w)),        \
                                       LOWORD(l), HIWORD(l));                              \
                   if (!*r) return FALSE)},
#define ON_WM_NCHITTEST()                                                                  \
    {WM_NCHITTEST, 0, 0, 0, nullptr,                                                       \
     AFX_MSG_THUNK(*r = T->OnNcHitTest(CPoint(static_cast<short>(LOWORD(l)),               \
                                              static_cast<short>(HIWORD(l)))))},

#define ON_WM_ENABLE()                                                                     \
    {WM_ENABLE, 0, 0, 0, nullptr, AFX_MSG_THUNK(T->OnEnable(static_cast<BOOL>(w)))},
#define ON_WM_ERASEBKGND()                                                                 \
    {WM_ERASEBKGND, 0, 0, 0, nullptr,                                                      \
     AFX_MSG_THUNK(*r = T->OnEraseBkgnd(reinterpret_cast<HDC>(w)))},
#define ON_WM_GETMINMAXINFO()                                                              \
    {WM_GETMINMAXINFO, 0, 0, 0, nullptr,                                                   \
     AFX_MSG_THUNK(T->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO *>(l)))},
#define ON_WM_LBUTTONDBLCLK()                                                              \
    {WM_LBUTTONDBLCLK, 0, 0, 0, nullptr,                                                   \
     AFX_MSG_THUNK(T->OnLButtonDblClk(static_cast<UINT>(w),                                \
                                      CPoint(static_cast<short>(LOWORD(l)),                \
                                             static_cast<short>(HIWORD(l)))))},
#define ON_WM_SYSCOMMAND()                                                                 \
    {WM_SYSCOMMAND, 0, 0, 0, nullptr,                                                      \
     AFX_MSG_THUNK(T->OnSysCommand(static_cast<UINT>(w), l))},
#define ON_WM_NCLBUTTONDBLCLK()                                                            \
    {WM_NCLBUTTONDBLCLK, 0, 0, 0, nullptr,                                                 \
     AFX_MSG_THUNK(T->OnNcLButtonDblClk(static_cast<UINT>(w),                              \
                                        CPoint(static_cast<short>(LOWORD(l)),              \
                                               static_cast<short>(HIWORD(l)))))},
#define ON_WM_DEVICECHANGE()                                                               \
    {WM_DEVICECHANGE, 0, 0, 0, nullptr,                                                    \
     AFX_MSG_THUNK(*r = T->OnDeviceChange(static_cast<UINT>(w), static_cast<DWORD_PTR>(l)))},
#define ON_WM_QUERYENDSESSION()                                                            \
    {WM_QUERYENDSESSION, 0, 0, 0, nullptr, AFX_MSG_THUNK(*r = T->OnQueryEndSession())},
// Messages of the frame layout protocol.
#define WM_SIZEPARENT 0x0361        // lParam: AFX_SIZEPARENTPARAMS*; a bar takes its space from it
#define WM_INITIALUPDATE 0x0364     // sent to every view once the frame has been created
#define WM_IDLEUPDATECMDUI 0x0363   // sent at idle time: bars and menus run their update handlers

// Ids of the frame's standard children.
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF

/** @brief What WM_SIZEPARENT carries: the rectangle left over so far, and where bars move. */
struct AFX_SIZEPARENTPARAMS {
    HDWP hDWP;          // null in a query: nothing moves
    RECT rect;          // the parent's client area not yet taken by a bar
    SIZE sizeTotal;     // the space the bars took
    BOOL bStretch;      // bars take the whole width (or height)
};

/** @brief A point, as the mouse handlers receive it. */
struct CPoint : public POINT {
    CPoint() { x = y = 0; }
    CPoint(int ix, int iy) { x = ix; y = iy; }
};

/**
 * @brief The state of one user-interface item of a command (a menu item, a bar's button), as its
 * update handler sets it. The base remembers what was asked; menus and bars derive their own.
 */
class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE) { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
    /** @brief 0 unchecked, 1 checked. */
    virtual void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }
    virtual void SetText(LPCTSTR lpszText) { m_strText = lpszText != nullptr ? lpszText : ""; }
    /** @brief Asks pTarget's update handler of m_nID; FALSE when there is none. */
    BOOL DoUpdate(class CCmdTarget *pTarget);

    UINT m_nID = 0;
    UINT m_nIndex = 0;                 // position of the item in its menu or bar
    HMENU m_hMenu = nullptr;           // the menu of a menu item, else null
    BOOL m_bEnabled = TRUE;
    BOOL m_bEnableChanged = FALSE;
    int m_nCheck = 0;
    CString m_strText;
};

/** @brief A menu item's CCmdUI: the item (by position) follows what the handler sets. */
class CMenuCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(LPCTSTR lpszText) override;
};

/** @brief Runs the update handlers of pTarget for every command item of a menu and its submenus. */
void AfxUpdateMenuItems(HMENU hMenu, class CCmdTarget *pTarget, BOOL bDeep);

/** @brief An object that receives commands through its message map. */
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    /** @brief Offers a command or notification (nCode) with its id to the message map; an update
     *  (CN_UPDATE_COMMAND_UI) carries its CCmdUI in pExtra. */
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra = nullptr);

    static const AFX_MSGMAP *GetThisMessageMap();
    virtual const AFX_MSGMAP *GetMessageMap() const;

protected:
    /** @brief Calls the first matching entry; FALSE when none handled the message. */
    BOOL DispatchFromMap(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
};

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    /** @brief Destroys a window that is still alive. */
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    /** @brief The object attached to the handle, or a temporary one (valid until idle time). */
    static CWnd *FromHandle(HWND hWnd);
    /** @brief The object attached to the handle, or null. */
    static CWnd *FromHandlePermanent(HWND hWnd);

    BOOL Attach(HWND hWndNew);
    HWND Detach();
    /** @brief Attaches to an existing window and routes its messages through this object. */
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd *pParent);
    HWND UnsubclassWindow();

    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                          DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                          HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();

    // Message processing
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG *pMsg);
    virtual BOOL PreCreateWindow(CREATESTRUCT &cs);
    /** @brief Called after the last message (WM_NCDESTROY); the object may delete itself here. */
    virtual void PostNcDestroy();
    virtual void DoDataExchange(class CDataExchange *pDX);
    /** @brief Sends the current message on to the window's default procedure. */
    LRESULT Default();

    // Thin wrappers over the window functions
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    void SetWindowText(LPCTSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
    void GetWindowText(CString &rString) const;
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd *GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }
    int GetDlgItemText(int nID, CString &rString) const;
    CWnd *GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL SetWindowPos(const CWnd *pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr)
    {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    void SetFont(HFONT hFont, BOOL bRedraw = TRUE)
    {
        ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), bRedraw);
    }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }
    LONG_PTR GetStyle() const { return ::GetWindowLongPtrA(m_hWnd, GWL_STYLE); }
    void CenterWindow(CWnd *pAlternateOwner = nullptr);
    /** @brief Runs data exchange with the controls (TRUE: controls to members); FALSE on a refusal. */
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Geometry, styles and hierarchy
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    void ScreenToClient(LPRECT lpRect) const;
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    CWnd *SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    LONG_PTR GetExStyle() const { return ::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE); }
    /** @brief Changes style bits; with nFlags, also SetWindowPos(nFlags) so the frame is redrawn. */
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
    }
    /** @brief The first frame window among the parents, or null. */
    class CFrameWnd *GetParentFrame() const;
    /** @brief Sends a message to every child (and with bDeep, to their children too). */
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);

    enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
    /** @brief Lays out the control bars with ids nIDFirst..nIDLast (WM_SIZEPARENT), then gives the
     *  rest of the client area to the child nIDLeftOver. With reposQuery nothing moves and the
     *  rest is returned in lpRectParam. */
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                        LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr,
                        BOOL bStretch = TRUE);

    // Default handlers that derived classes call as their base
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg BOOL OnEraseBkgnd(HDC hDC);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO *lpMMI);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);

protected:
    /** @brief WM_COMMAND: offers the command to the target chain; FALSE when nobody took it. */
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    /** @brief Dispatches a message through the message maps; FALSE when nothing handled it. */
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);

    WNDPROC m_pfnSuper = nullptr;   // the window's procedure before it was routed through us

    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK AfxCbtHookProc(int, WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()
};

/** @brief The procedure of every window attached to a CWnd. */
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
/** @brief Attaches the next window created on this thread to pWnd (undone by the unhook). */
void AfxHookWindowCreate(CWnd *pWnd);
/** @brief Ends the creation hook; FALSE when no window was attached. */
BOOL AfxUnhookWindowCreate();
/** @brief Watches whether a window gets attached to pWnd while it is being created on this
 *  thread. After a failed creation, AfxEndCreateWatch tells the caller whether the object had a
 *  window (and so went with it: a view or frame deleted itself) without reading the object. */
void AfxBeginCreateWatch(CWnd *pWnd);
/** @brief Ends the watch; TRUE when a window was attached to pWnd meanwhile. */
BOOL AfxEndCreateWatch(CWnd *pWnd);
/** @brief Registers a window class for CWnd objects and returns its name. */
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                            HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
/** @brief Frees the temporary objects that FromHandle made on this thread. */
void AfxDeleteTempMap();
