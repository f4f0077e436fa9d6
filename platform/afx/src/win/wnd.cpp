// Command targets, message maps, the handle map and the window procedure of every CWnd.
#include "afxwin.h"

#include <map>
#include <memory>
#include <mutex>

// Delivers window messages and commands to C++ objects and keeps the link between window handles
// and CWnd objects. While CreateEx makes a window, a thread hook attaches the object and puts
// AfxWndProc in place; SubclassWindow does the same for an existing window. A message then goes
// through WindowProc and OnWndMsg into DispatchFromMap, and an unhandled one goes on to
// DefWindowProc. The permanent map is shared between threads under a lock, whereas temporary
// objects, the current message and the creation state belong to one thread. WM_NCDESTROY ends the
// link, and PostNcDestroy lets the object go.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

// ---------------------------------------------------------------------------------------------
// Message maps

const AFX_MSGMAP *CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    // The null pfnGetBaseMap marks the top of the chain and the entry with a null handler the end
    // of a table; DispatchFromMap relies on both to stop.
    static const AFX_MSGMAP messageMap = {nullptr, entries};
    return &messageMap;
}

const AFX_MSGMAP *CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches from the table GetMessageMap returns towards the base classes, and the first matching
// entry decides. If its handler returns false the search ends with FALSE; later entries and base
// classes are not tried.
BOOL CCmdTarget::DispatchFromMap(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    const bool command = nMsg == WM_COMMAND;
    // Menu (0) and accelerator (1) commands without a control are both plain commands.
    const UINT code = command ? (lParam == 0 ? 0u : HIWORD(wParam)) : 0u;
    // An accelerator for command 100 has MAKEWPARAM(100, 1) and lParam 0, which gives id 100 and
    // code 0. With a control's handle in lParam, the code would stay 1.
    const UINT id = command ? LOWORD(wParam) : 0u;
    for (const AFX_MSGMAP *map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY *e = map->lpEntries; e->pfnHandler != nullptr; ++e) {
            if (e->pRegistered != nullptr) {
                // A registered message gets its number at run time, so the entry points at a
                // variable. While that is 0 the entry must not match, or it would catch message 0.
                if (*e->pRegistered == 0 || *e->pRegistered != nMsg)
                    continue;
            } else if (e->nMessage != nMsg) {
                continue;
            } else if (command && (e->nCode != code || id < e->nID || id > e->nLastID)) {
                continue;
            }
            LRESULT result = 0;
            if (e->pfnHandler(this, nMsg, wParam, lParam, &result)) {
                if (pResult != nullptr)
                    *pResult = result;
                return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

// Packs the call into WM_COMMAND parameters, so one table search serves menus, notifications and
// updates. lParam has to be non-zero where nCode matters, because DispatchFromMap otherwise takes
// the code as 0.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void *pExtra)
{
    LRESULT ignored;
    // A command never comes with a control handle; a notification always names its code; an
    // update carries its CCmdUI.
    LPARAM l = nCode == 0 ? 0 : 1;
    if (pExtra != nullptr)
        l = reinterpret_cast<LPARAM>(pExtra);
    return DispatchFromMap(WM_COMMAND, MAKEWPARAM(nID, static_cast<WORD>(nCode)), l, &ignored);
}

// ---------------------------------------------------------------------------------------------
// Update handlers

BOOL CCmdUI::DoUpdate(CCmdTarget *pTarget)
{
    return pTarget != nullptr && m_nID != 0 && pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
}

void CMenuCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
}

void CMenuCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck != 0 ? MF_CHECKED : MF_UNCHECKED));
}

void CMenuCmdUI::SetText(LPCTSTR lpszText)
{
    CCmdUI::SetText(lpszText);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    // Points at m_strText as the base call left it, so that call has to come first. MIIM_STRING
    // limits the change to the text; the item's ID and state stay.
    info.dwTypeData = const_cast<LPSTR>(m_strText.GetString());
    ::SetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info);
}

void AfxUpdateMenuItems(HMENU hMenu, CCmdTarget *pTarget, BOOL bDeep)
{
    if (hMenu == nullptr || pTarget == nullptr)
        return;
    const int count = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = ::GetSubMenu(hMenu, i);
        if (sub != nullptr) {
            if (bDeep)
                AfxUpdateMenuItems(sub, pTarget, bDeep);
            // An item that opens a submenu has no command of its own; with bDeep the items inside
            // it are updated instead.
            continue;
        }
        const UINT id = ::GetMenuItemID(hMenu, i);
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;   // a separator
        CMenuCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_hMenu = hMenu;
        ui.DoUpdate(pTarget);
    }
}

// ---------------------------------------------------------------------------------------------
// Handle map: permanent objects (created through a CWnd) for every thread, temporary ones per
// thread (made by FromHandle for windows we do not own, freed at idle time).

namespace {

std::mutex g_mapLock;
// Built on first use, so it is ready even for a window made while static objects are being
// constructed. Callers must hold g_mapLock.
std::map<HWND, CWnd *> &PermanentMap()
{
    static std::map<HWND, CWnd *> map;
    return map;
}

thread_local std::map<HWND, std::unique_ptr<CWnd>> t_tempMap;

// The message being handled on this thread, for CWnd::Default.
struct CurrentMessage {
    HWND hWnd;
    UINT nMsg;
    WPARAM wParam;
    LPARAM lParam;
};
thread_local CurrentMessage t_current = {nullptr, 0, 0, 0};

// Window creation hook.
thread_local HHOOK t_createHook = nullptr;
thread_local CWnd *t_pWndInit = nullptr;

// The object a creation watch is on, and whether a window was attached to it meanwhile.
thread_local CWnd *t_pWatched = nullptr;
thread_local bool t_watchedAttached = false;

void MapAdd(HWND h, CWnd *p)
{
    std::lock_guard<std::mutex> lock(g_mapLock);
    PermanentMap()[h] = p;
}

void MapRemove(HWND h)
{
    std::lock_guard<std::mutex> lock(g_mapLock);
    PermanentMap().erase(h);
}

}  // namespace

CWnd *CWnd::FromHandlePermanent(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mapLock);
    auto it = PermanentMap().find(hWnd);
    return it != PermanentMap().end() ? it->second : nullptr;
}

// Prefers the permanent object and otherwise makes a temporary one, owned by this thread's map. A
// temporary pointer dies at the next AfxDeleteTempMap, so it must not be stored.
CWnd *CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    if (CWnd *p = FromHandlePermanent(hWnd))
        return p;
    auto &slot = t_tempMap[hWnd];
    if (!slot) {
        slot.reset(new CWnd);
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

void AfxDeleteTempMap()
{
    // These windows belong to others; with the handles cleared first, ~CWnd has no window to
    // destroy.
    for (auto &entry : t_tempMap)
        entry.second->m_hWnd = nullptr;
    t_tempMap.clear();
}

// ---------------------------------------------------------------------------------------------
// The window procedure

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CWnd *pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == nullptr)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);

    // A handler can send messages that re-enter this procedure on the same thread. Restoring the
    // outer message afterwards lets Default still forward the right one.
    CurrentMessage saved = t_current;
    t_current = {hWnd, nMsg, wParam, lParam};
    LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
    t_current = saved;

    if (nMsg == WM_NCDESTROY) {
        // The window is gone: detach, give back the old procedure, let the object go.
        if (pWnd->m_pfnSuper != nullptr)
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pWnd->m_pfnSuper));
        pWnd->m_pfnSuper = nullptr;
        pWnd->Detach();
        CWinApp *pApp = AfxGetApp();
        // Losing the main window ends the program, because WM_QUIT makes CWinApp::Run leave its
        // loop.
        if (pApp != nullptr && pApp->m_pMainWnd == pWnd) {
            pApp->m_pMainWnd = nullptr;
            ::PostQuitMessage(0);
        }
        // Comes last because an override may delete the object; pWnd must not be used after this
        // call.
        pWnd->PostNcDestroy();
    }
    return result;
}

// The creation hook attaches the window to its object before the window gets its first message,
// whatever its class, and routes its messages through AfxWndProc.
LRESULT CALLBACK AfxCbtHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_CREATEWND && t_pWndInit != nullptr) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        CWnd *pWnd = t_pWndInit;
        // Cleared at once, so that child windows made while this one handles WM_CREATE are not
        // taken for the same object's window.
        t_pWndInit = nullptr;
        if (pWnd == t_pWatched)
            t_watchedAttached = true;
        pWnd->Attach(hWnd);
        WNDPROC old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        // If AfxWndProc were stored as its own predecessor, DefWindowProc would call back into it
        // without end.
        if (old != &AfxWndProc)
            pWnd->m_pfnSuper = old;
    }
    return ::CallNextHookEx(t_createHook, nCode, wParam, lParam);
}

void AfxHookWindowCreate(CWnd *pWnd)
{
    if (t_createHook == nullptr)
        t_createHook = ::SetWindowsHookExA(WH_CBT, &AfxCbtHookProc, nullptr, ::GetCurrentThreadId());
    t_pWndInit = pWnd;
}

// FALSE means the waiting object was not picked up, so no window reached the hook. A nested
// CreateEx may already have removed the hook, in which case the outer call finds a null handle and
// skips that step.
BOOL AfxUnhookWindowCreate()
{
    if (t_createHook != nullptr) {
        ::UnhookWindowsHookEx(t_createHook);
        t_createHook = nullptr;
    }
    if (t_pWndInit != nullptr) {
        t_pWndInit = nullptr;
        return FALSE;
    }
    return TRUE;
}

void AfxBeginCreateWatch(CWnd *pWnd)
{
    t_pWatched = pWnd;
    t_watchedAttached = false;
}

// Tells a creation that failed before the hook from one whose window was attached and then
// destroyed. It compares addresses without touching the object, which may have deleted itself by
// then.
BOOL AfxEndCreateWatch(CWnd *pWnd)
{
    const bool attached = t_pWatched == pWnd && t_watchedAttached;
    t_pWatched = nullptr;
    t_watchedAttached = false;
    return attached ? TRUE : FALSE;
}

// The returned name lives in a buffer of the calling thread that the next call there overwrites.
// Equal attributes give an equal name, so an existing class is found and used again.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // One class per combination of attributes, named after them.
    static thread_local char name[96];
    wsprintfA(name, "LumoAfx:%x:%p:%p:%p", nClassStyle, static_cast<void *>(hCursor),
              static_cast<void *>(hbrBackground), static_cast<void *>(hIcon));
    HINSTANCE hInst = AfxGetInstanceHandle();
    WNDCLASSA wc;
    if (!::GetClassInfoA(hInst, name, &wc)) {
        wc = WNDCLASSA();
        wc.style = nClassStyle;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = hInst;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = name;
        ::RegisterClassA(&wc);
    }
    return name;
}

// ---------------------------------------------------------------------------------------------
// CWnd

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // A temporary object is not in the permanent map and leaves its window alone. The derived part
    // is already gone here, so virtual calls made during DestroyWindow reach CWnd's own versions.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        // The window outlives its object otherwise; end it now.
        HWND h = m_hWnd;
        ::DestroyWindow(h);
        // Still set if the window was not destroyed; detaching keeps AfxWndProc from finding a
        // dead object in the map.
        if (m_hWnd != nullptr)
            Detach();
    }
}

// An object holds one window at a time, so a second Attach is refused. This fills in the map
// alone; messages arrive once AfxWndProc is also the window's procedure.
BOOL CWnd::Attach(HWND hWndNew)
{
    if (hWndNew == nullptr || m_hWnd != nullptr)
        return FALSE;
    m_hWnd = hWndNew;
    MapAdd(hWndNew, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h != nullptr) {
        MapRemove(h);
        m_hWnd = nullptr;
    }
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // The map entry has to exist before the procedure is swapped, since AfxWndProc looks the
    // object up by its handle.
    if (!Attach(hWnd))
        return FALSE;
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd *pParent)
{
    HWND hCtl = ::GetDlgItem(pParent->GetSafeHwnd(), static_cast<int>(nID));
    return hCtl != nullptr && SubclassWindow(hCtl);
}

HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper != nullptr)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT &) { return TRUE; }

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam)
{
    CREATESTRUCTA cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // PreCreateWindow may change cs or refuse the creation. The default class is chosen after it,
    // so an override can name its own.
    if (!PreCreateWindow(cs))
        return FALSE;
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));

    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style),
                                  cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance,
                                  cs.lpCreateParams);
    AfxUnhookWindowCreate();
    // A creation that failed after the hook attached us (WM_CREATE refused) destroyed the window
    // again: its WM_NCDESTROY detached this object, which may have deleted itself there (frames
    // and views do), so it is not touched any more.
    return hWnd != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    // WM_NCDESTROY arrives inside this call and PostNcDestroy may delete the object, so callers
    // should not count on it afterwards.
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 0;
            return TRUE;
        }
        return FALSE;
    }
    return DispatchFromMap(message, wParam, lParam, pResult);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    LRESULT ignored;
    return DispatchFromMap(WM_COMMAND, wParam, lParam, &ignored);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Forwards the message as it arrived, so changes a handler made to its own arguments have no
// effect. It belongs inside a handler, because the parameters come from t_current.
LRESULT CWnd::Default()
{
    const CurrentMessage &m = t_current;
    return DefWindowProc(m.nMsg, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG *) { return FALSE; }

void CWnd::PostNcDestroy() {}

void CWnd::DoDataExchange(CDataExchange *) {}

void CWnd::GetWindowText(CString &rString) const
{
    int n = ::GetWindowTextLengthA(m_hWnd);
    char *p = rString.GetBuffer(n + 1);
    ::GetWindowTextA(m_hWnd, p, n + 1);
    // Measures the text again, since GetWindowTextLengthA may report more than the real length.
    rString.ReleaseBuffer();
}

CWnd *CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

int CWnd::GetDlgItemText(int nID, CString &rString) const
{
    rString.Empty();
    HWND h = ::GetDlgItem(m_hWnd, nID);
    if (h != nullptr)
        FromHandle(h)->GetWindowText(rString);
    return rString.GetLength();
}

BOOL CWnd::SetWindowPos(const CWnd *pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, pWndInsertAfter != nullptr ? pWndInsertAfter->m_hWnd : nullptr, x,
                          y, cx, cy, nFlags);
}

void CWnd::CenterWindow(CWnd *pAlternateOwner)
{
    RECT rc, area;
    ::GetWindowRect(m_hWnd, &rc);
    HWND owner = pAlternateOwner != nullptr ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner))
        ::GetWindowRect(owner, &area);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // An owner reaching from 100 to 900 and a window 400 wide give 100 + (800 - 400) / 2 = 300.
    int x = area.left + ((area.right - area.left) - w) / 2;
    int y = area.top + ((area.bottom - area.top) - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The result goes back to the system, where -1 makes the creation fail.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
// The system's default procedure validates the update region. An override that neither calls this
// nor uses BeginPaint and EndPaint would keep receiving WM_PAINT.
void CWnd::OnPaint() { Default(); }
