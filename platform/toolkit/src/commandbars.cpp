// Command bars over the system's menu and toolbar controls.
#include "toolkit/commandbars.h"

#include <string>
#include <vector>

#include "toolkit/painttheme.h"
#include "toolkit/pngimage.h"
#include "toolkit/skin.h"

// Gives a frame a menu bar and toolbars by keeping a list of control objects beside the native
// menu and toolbar that show them. A setter on a control calls its bar's OnControlsChanged, which
// copies the state to the native side. Clicks travel the other way and reach the frame as
// WM_COMMAND, while the idle pass asks the frame's update handlers for each plain button's state.
// Toolbars take their place through WM_SIZEPARENT, and a changed bar height makes the frame lay
// itself out again. The frame owns the command bars object, which owns the bars, which own their
// controls.
IMPLEMENT_DYNAMIC(CXTPControl, CObject)
IMPLEMENT_DYNAMIC(CXTPControlCustom, CXTPControl)
IMPLEMENT_DYNAMIC(CXTPCommandBar, CWnd)
IMPLEMENT_DYNAMIC(CXTPMenuBar, CXTPCommandBar)
IMPLEMENT_DYNAMIC(CXTPToolBar, CXTPCommandBar)
IMPLEMENT_DYNAMIC(CXTPCommandBars, CCmdTarget)
IMPLEMENT_DYNAMIC(CXTPMDIFrameWnd, CMDIFrameWnd)

namespace {

// Resource type of toolbar layouts (see ParseToolBarResource).
const LPCSTR kToolBarType = MAKEINTRESOURCEA(241);
const UINT kToolBarCtrlId = 1;
const int kBarMargin = 2;        // room above and below the buttons
const int kMinButtonWidth = 64;  // buttons of one width, so the bar looks even

// The label of a command: the part of its string after '\n' (its short name), or all of it.
CString CommandLabel(UINT nID)
{
    // "Open a file\nOpen" has its newline at index 11, so the label is "Open". A command without a
    // string resource gets an empty label.
    CString text;
    if (!text.LoadString(nID))
        return CString();
    int nl = text.Find('\n');
    return nl >= 0 ? text.Mid(nl + 1) : text;
}

// A toolbar layout in either of its two encodings: 16-bit words (version 1, width, height, count,
// ids) or, as resource compilers of the GNU tools write it, 32-bit words (width, height, count,
// ids). False when the data is neither.
bool ParseToolBarResource(const BYTE *data, DWORD size, SIZE *pImage, std::vector<UINT> *pIds)
{
    // Both readers put the value together byte by byte, low byte first, so the data needs no
    // alignment.
    auto word = [&](DWORD i) { return static_cast<UINT>(data[2 * i] | (data[2 * i + 1] << 8)); };
    auto dword = [&](DWORD i) {
        return static_cast<UINT>(data[4 * i] | (data[4 * i + 1] << 8) | (data[4 * i + 2] << 16) |
                                 (static_cast<UINT>(data[4 * i + 3]) << 24));
    };
    pIds->clear();
    // The 32-bit form is tried first and must match its size exactly: three ids give 12 + 12 = 24
    // bytes. The 16-bit form below needs its version word and at least 8 + 2 * count bytes, 14 for
    // three ids, so padding at its end is accepted.
    if (size >= 12 && size == 12 + 4 * static_cast<DWORD>(dword(2))) {
        pImage->cx = static_cast<LONG>(dword(0));
        pImage->cy = static_cast<LONG>(dword(1));
        for (DWORD i = 0; i < dword(2); ++i)
            pIds->push_back(dword(3 + i));
    } else if (size >= 8 && word(0) == 1 && size >= 8 + 2 * static_cast<DWORD>(word(3))) {
        pImage->cx = static_cast<LONG>(word(1));
        pImage->cy = static_cast<LONG>(word(2));
        for (DWORD i = 0; i < word(3); ++i)
            pIds->push_back(word(4 + i));
    } else {
        return false;
    }
    // The outputs are already filled here, so a caller must not use them when an image side
    // outside 1 to 256 makes the result false.
    return pImage->cx > 0 && pImage->cy > 0 && pImage->cx <= 256 && pImage->cy <= 256;
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// Controls

CXTPControl::CXTPControl() = default;

CXTPControl::~CXTPControl() = default;

// Notifies the bar even when the text is the same; callers that run often compare first, as
// CControlCmdUI::SetText does.
void CXTPControl::SetCaption(LPCTSTR lpszCaption)
{
    m_strCaption = lpszCaption;
    if (m_pParent != nullptr)
        m_pParent->OnControlsChanged();
}

void CXTPControl::SetVisible(BOOL bVisible)
{
    // The flag is stored as hidden, so both sides are brought to "visible" as plain truth values
    // before they are compared.
    if ((!m_bHidden) == (bVisible != FALSE))
        return;
    m_bHidden = !bVisible;
    if (m_pParent != nullptr)
        m_pParent->OnControlsChanged();
}

void CXTPControl::SetEnabled(BOOL bEnabled)
{
    // The idle pass ends up here again and again. Without this early return each pass would push
    // all states to the toolbar and lay it out anew.
    if (m_bEnabled == (bEnabled != FALSE))
        return;
    m_bEnabled = bEnabled != FALSE;
    if (m_pParent != nullptr)
        m_pParent->OnControlsChanged();
}

void CXTPControl::SetChecked(BOOL bChecked)
{
    if (m_bChecked == (bChecked != FALSE))
        return;
    m_bChecked = bChecked != FALSE;
    if (m_pParent != nullptr)
        m_pParent->OnControlsChanged();
}

// Sends rather than posts, so the frame's handler has finished on return. A control with id 0, or
// one without a living frame, does nothing.
void CXTPControl::OnExecute()
{
    CFrameWnd *frame = m_pParent != nullptr ? m_pParent->GetSite() : nullptr;
    if (frame != nullptr && frame->m_hWnd != nullptr && m_nID != 0)
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(m_nID, 0), 0);
}

CXTPControlCustom::CXTPControlCustom() = default;

// The subclass holds a raw pointer to this object, so it must come off before the object goes.
CXTPControlCustom::~CXTPControlCustom() { Unhook(); }

// Ties this control to another window, or to none when pWnd is null. The old window is unhooked
// first, while its handle is still stored. The size is measured once, here.
void CXTPControlCustom::SetControl(CWnd *pWnd)
{
    Unhook();
    m_pControl = pWnd;
    m_hWndControl = pWnd != nullptr ? pWnd->m_hWnd : nullptr;
    m_szControl = {0, 0};
    m_nControlID = 0;
    if (m_hWndControl == nullptr || !::IsWindow(m_hWndControl))
        return;
    RECT rc;
    ::GetWindowRect(m_hWndControl, &rc);
    m_szControl = {rc.right - rc.left, rc.bottom - rc.top};
    m_nControlID = ::GetDlgCtrlID(m_hWndControl);
    // The procedure and the id together name a subclass, and Unhook must pass the same pair. With
    // the object's address as id, two controls on one window do not replace each other's hook.
    m_bHooked = ::SetWindowSubclass(m_hWndControl, &HookProc, reinterpret_cast<UINT_PTR>(this),
                                    reinterpret_cast<DWORD_PTR>(this));
}

// May be called repeatedly: the flag and the IsWindow test turn further calls into no-ops. The
// pending press is dropped too, since its release will no longer be seen.
void CXTPControlCustom::Unhook()
{
    if (m_bHooked && ::IsWindow(m_hWndControl))
        ::RemoveWindowSubclass(m_hWndControl, &HookProc, reinterpret_cast<UINT_PTR>(this));
    m_bHooked = FALSE;
    m_bPressed = FALSE;
}

LRESULT CALLBACK CXTPControlCustom::HookProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR dwRefData)
{
    CXTPControlCustom *self = reinterpret_cast<CXTPControlCustom *>(dwRefData);
    if (message == WM_NCDESTROY) {
        // The window goes first: the hook goes with it.
        self->Unhook();
        // Cleared only after Unhook, which still needs the handle to remove the subclass.
        self->m_hWndControl = nullptr;
        return ::DefSubclassProc(hWnd, message, wParam, lParam);
    }
    LRESULT result = 0;
    // A TRUE from the handler swallows the message and returns its result; otherwise the window's
    // own procedure runs afterwards.
    if (self->OnHookMessage(message, wParam, lParam, &result))
        return result;
    return ::DefSubclassProc(hWnd, message, wParam, lParam);
}

// Turns a press and release over the hosted window into OnExecute. It returns FALSE throughout, so
// the window still gets its mouse messages.
BOOL CXTPControlCustom::OnHookMessage(UINT message, WPARAM, LPARAM lParam, LRESULT *)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        m_bPressed = TRUE;
        break;
    case WM_LBUTTONUP: {
        // Read and cleared before OnExecute runs, so a nested message loop in the command's
        // handler does not find a press still pending.
        const BOOL pressed = m_bPressed;
        m_bPressed = FALSE;
        RECT rc;
        ::GetClientRect(m_hWndControl, &rc);
        // Client coordinates are negative when a captured mouse is left of or above the window: a
        // low word of 0xFFFB has to become -5, not 65531, for the hit test to work.
        const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (pressed && GetEnabled() && IsVisible() && ::PtInRect(&rc, pt))
            OnExecute();
        break;
    }
    // Losing the capture gives up the click, so a later release does not run the command.
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        m_bPressed = FALSE;
        break;
    default:
        break;
    }
    return FALSE;
}

CXTPControls::~CXTPControls() { RemoveAll(); }

// An index outside the list gives null instead of an assertion.
CXTPControl *CXTPControls::GetAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_items[nIndex] : nullptr;
}

// Returns the first match in list order. Toolbar separators have no control object, so they are
// not found here.
CXTPControl *CXTPControls::FindControl(int nID) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_items[i]->GetID() == nID)
            return m_items[i];
    }
    return nullptr;
}

// Deletes the controls as well as the entries, so pointers obtained from GetAt or FindControl are
// dead afterwards.
void CXTPControls::RemoveAll()
{
    for (int i = 0; i < GetCount(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Bars

CXTPCommandBar::CXTPCommandBar() = default;

CXTPCommandBar::~CXTPCommandBar() = default;

CFrameWnd *CXTPCommandBar::GetSite() const
{
    return m_pCommandBars != nullptr ? m_pCommandBars->GetSite() : nullptr;
}

void CXTPCommandBar::OnControlsChanged() {}

CXTPMenuBar::~CXTPMenuBar()
{
    // Entries that are hidden are not in the window's menu, so the window does not free them.
    for (int i = 0; i < m_controls.GetCount(); ++i) {
        CXTPControl *c = m_controls.GetAt(i);
        if (!c->IsVisible() && c->m_hPopup != nullptr && ::IsMenu(c->m_hPopup))
            ::DestroyMenu(c->m_hPopup);
    }
}

// Replaces the frame's menu and builds one control for each top-level entry. Needs m_pCommandBars
// to be set, because the frame is found through it. When the resource is missing, the old menu and
// controls stay as they were.
BOOL CXTPMenuBar::LoadMenuBar(UINT nID)
{
    CFrameWnd *frame = GetSite();
    if (frame == nullptr || frame->m_hWnd == nullptr)
        return FALSE;
    HMENU hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nID));
    if (hMenu == nullptr)
        return FALSE;
    // SetMenu does not free the menu it replaces, so the old one is destroyed by hand, and only
    // once the new one is attached.
    HMENU old = ::GetMenu(frame->m_hWnd);
    ::SetMenu(frame->m_hWnd, hMenu);
    if (old != nullptr && old != hMenu)
        ::DestroyMenu(old);
    m_hMenu = hMenu;

    m_controls.RemoveAll();
    const int count = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        mii.dwTypeData = text;
        // Leaves room for the terminator: captions are cut at 255 characters at most.
        mii.cch = sizeof text - 1;
        if (!::GetMenuItemInfoA(hMenu, static_cast<UINT>(i), TRUE, &mii))
            continue;
        CXTPControl *c = new CXTPControl;
        // The fields are set directly. Going through the setters would rebuild the menu for each
        // entry while the list is still incomplete.
        c->m_nID = static_cast<int>(mii.wID);
        c->m_strCaption = text;
        c->m_hPopup = mii.hSubMenu;
        c->m_pParent = this;
        m_controls.Add(c);
    }
    ::DrawMenuBar(frame->m_hWnd);
    return TRUE;
}

// A native menu has no hidden state for an entry, so any change rebuilds the whole top level from
// the controls.
void CXTPMenuBar::OnControlsChanged()
{
    // The handle may already be dead, since a window destroys its menu along with itself.
    if (m_hMenu == nullptr || !::IsMenu(m_hMenu))
        return;
    // Take every entry out (keeping the submenus) and put the visible ones back in order.
    while (::GetMenuItemCount(m_hMenu) > 0)
        ::RemoveMenu(m_hMenu, 0, MF_BYPOSITION);
    for (int i = 0; i < m_controls.GetCount(); ++i) {
        CXTPControl *c = m_controls.GetAt(i);
        if (!c->IsVisible())
            continue;
        UINT flags = MF_STRING | (c->GetEnabled() ? 0u : static_cast<UINT>(MF_GRAYED));
        if (c->m_hPopup != nullptr)
            ::AppendMenuA(m_hMenu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(c->m_hPopup), c->m_strCaption);
        else
            ::AppendMenuA(m_hMenu, flags, static_cast<UINT_PTR>(c->m_nID), c->m_strCaption);
    }
    CFrameWnd *frame = GetSite();
    if (frame != nullptr && frame->m_hWnd != nullptr)
        ::DrawMenuBar(frame->m_hWnd);
}

// ---------------------------------------------------------------------------------------------
// Toolbar

BEGIN_MESSAGE_MAP(CXTPToolBar, CXTPCommandBar)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_NOTIFY, OnNotifyMsg)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CXTPToolBar::CXTPToolBar() = default;

// The windows go before the image lists, because the native toolbar uses the lists but does not
// free them.
CXTPToolBar::~CXTPToolBar()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
    for (HIMAGELIST &h : m_images) {
        if (h != nullptr)
            ::ImageList_Destroy(h);
        h = nullptr;
    }
}

// Makes two windows: the bar, a child of the frame, and the native toolbar inside it. The bar is
// thus the parent that receives the toolbar's WM_COMMAND and WM_NOTIFY. When the second window
// fails, the first is left for the destructor to destroy.
BOOL CXTPToolBar::CreateBar(CFrameWnd *pFrame)
{
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    if (!CreateEx(0, cls, m_strTitle, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, pFrame->m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_TOOLBAR))))
        return FALSE;
    // The CCS styles stop the control from sizing and docking itself, so Layout alone decides its
    // place. It starts out empty with no size.
    m_hToolBar = ::CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                                   WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS |
                                       CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                                   0, 0, 0, 0, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kToolBarCtrlId)),
                                   AfxGetInstanceHandle(), nullptr);
    if (m_hToolBar == nullptr)
        return FALSE;
    ::SendMessageA(m_hToolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    ::SendMessageA(m_hToolBar, TB_SETBUTTONWIDTH, 0, MAKELPARAM(kMinButtonWidth, kMinButtonWidth + 24));
    // Gives the bar its first height. This can already reach the frame's layout, so m_pCommandBars
    // is set before CreateBar is called.
    Layout();
    return TRUE;
}

// Fills the bar from a layout resource. The image size read here is what SetImageStrip cuts its
// strips by, so the layout has to be loaded before the strips.
BOOL CXTPToolBar::LoadToolBar(UINT nID)
{
    if (m_hToolBar == nullptr)
        return FALSE;
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCEA(nID), kToolBarType);
    if (hRes == nullptr)
        return FALSE;
    HGLOBAL hData = ::LoadResource(hInst, hRes);
    const BYTE *data = hData != nullptr ? static_cast<const BYTE *>(::LockResource(hData)) : nullptr;
    std::vector<UINT> ids;
    if (data == nullptr || !ParseToolBarResource(data, ::SizeofResource(hInst, hRes), &m_sizeImage, &ids))
        return FALSE;
    ::SendMessageA(m_hToolBar, TB_SETBITMAPSIZE, 0, MAKELPARAM(m_sizeImage.cx, m_sizeImage.cy));

    CFrameWnd *frame = GetSite();
    int image = 0;
    for (const UINT id : ids) {
        TBBUTTON button = {};
        // Id 0 stands for a separator, which uses up no image.
        if (id == 0) {
            button.fsStyle = BTNS_SEP;
            ::SendMessageA(m_hToolBar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&button));
            continue;
        }
        // Counted for hosted controls too, so later buttons keep their place in the strip. For ids
        // 101, 0, 102, 103 the images are 0, none, 1 and 2, even when 102 turns out to be a hosted
        // window.
        const int thisImage = image++;
        XTPCreateControlInfo info = {id, this, nullptr};
        // The frame may supply its own control for this id by answering 1 and filling pControl.
        // The bar then owns that control and sets its id and parent.
        if (frame != nullptr && frame->SendMessage(XTP_WM_CREATECONTROL, 0, reinterpret_cast<LPARAM>(&info)) == 1 &&
            info.pControl != nullptr) {
            info.pControl->m_nID = static_cast<int>(id);
            info.pControl->m_pParent = this;
            m_controls.Add(info.pControl);
            if (CXTPControlCustom *custom = DYNAMIC_DOWNCAST(CXTPControlCustom, info.pControl)) {
                // The window becomes the bar's child because Layout positions it in the bar's
                // client coordinates.
                if (custom->HostsWindow() && custom->GetControl() != nullptr)
                    ::SetParent(custom->GetControl()->m_hWnd, m_hWnd);
            }
            continue;
        }
        CXTPControl *c = new CXTPControl;
        c->m_nID = static_cast<int>(id);
        c->m_strCaption = CommandLabel(id);
        c->m_pParent = this;
        m_controls.Add(c);

        // The label as a double-zero-ended list of one string.
        CString label = c->m_strCaption;
        // TB_ADDSTRING reads strings until it meets an empty one, so a single terminator would let
        // it run on past the label.
        std::string buf(static_cast<LPCTSTR>(label));
        buf.push_back('\0');
        buf.push_back('\0');
        button.iBitmap = thisImage;
        button.idCommand = static_cast<int>(id);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;   // each as wide as its label needs
        // The message returns the index of the added string in the toolbar's own pool, and the
        // button refers to its label by that index.
        button.iString = ::SendMessageA(m_hToolBar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(buf.data()));
        ::SendMessageA(m_hToolBar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&button));
    }
    // One layout after all buttons are in, rather than one for each.
    Layout();
    return TRUE;
}

// TB_AUTOSIZE makes the control recompute its buttons first, because Layout reads their
// rectangles.
void CXTPToolBar::SetButtonWidth(int nMin, int nMax)
{
    if (m_hToolBar == nullptr)
        return;
    ::SendMessageA(m_hToolBar, TB_SETBUTTONWIDTH, 0, MAKELPARAM(nMin, nMax));
    ::SendMessageA(m_hToolBar, TB_AUTOSIZE, 0, 0);
    Layout();
}

// Loads the strip for one button state. A failed load returns before anything is changed, so the
// strip in use stays.
BOOL CXTPToolBar::SetImageStrip(ImageState state, UINT nID)
{
    if (m_hToolBar == nullptr || state < 0 || state >= imageStateCount)
        return FALSE;
    HIMAGELIST himl = XTPLoadPngImageList(AfxGetResourceHandle(), nID, m_sizeImage.cx);
    if (himl == nullptr)
        return FALSE;
    // Indexed by the state, so the order of these messages has to follow the ImageState values.
    static const UINT kMessages[imageStateCount] = {TB_SETIMAGELIST, TB_SETHOTIMAGELIST,
                                                     TB_SETDISABLEDIMAGELIST, TB_SETPRESSEDIMAGELIST};
    ::SendMessageA(m_hToolBar, kMessages[state], 0, reinterpret_cast<LPARAM>(himl));
    // Freed only after the control has been given the new list, so the control does not hold a
    // destroyed one in between.
    if (m_images[state] != nullptr)
        ::ImageList_Destroy(m_images[state]);
    m_images[state] = himl;
    Layout();
    return TRUE;
}

// Pushes the state of the whole list, not just of the control that changed. Buttons are addressed
// by command id. For hosted controls only the visibility is passed on, to their window.
void CXTPToolBar::OnControlsChanged()
{
    if (m_hToolBar == nullptr)
        return;
    for (int i = 0; i < m_controls.GetCount(); ++i) {
        CXTPControl *c = m_controls.GetAt(i);
        if (CXTPControlCustom *custom = DYNAMIC_DOWNCAST(CXTPControlCustom, c)) {
            // SW_SHOWNA shows the window without activating it, so the focus stays where the user
            // is working.
            if (custom->GetControl() != nullptr && custom->GetControl()->m_hWnd != nullptr)
                custom->GetControl()->ShowWindow(c->IsVisible() ? SW_SHOWNA : SW_HIDE);
            continue;
        }
        ::SendMessageA(m_hToolBar, TB_HIDEBUTTON, static_cast<WPARAM>(c->GetID()), MAKELPARAM(!c->IsVisible(), 0));
        ::SendMessageA(m_hToolBar, TB_ENABLEBUTTON, static_cast<WPARAM>(c->GetID()), MAKELPARAM(c->GetEnabled(), 0));
        ::SendMessageA(m_hToolBar, TB_CHECKBUTTON, static_cast<WPARAM>(c->GetID()), MAKELPARAM(c->GetChecked(), 0));
    }
    Layout();
}

namespace {

// A toolbar control's CCmdUI: the control follows what the update handler sets.
class CControlCmdUI : public CCmdUI {
public:
    // Holds the control only for the length of one update call and does not own it.
    explicit CControlCmdUI(CXTPControl *pControl) : m_pControl(pControl) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_pControl->SetEnabled(bOn);
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        // Any nonzero value counts as checked, including 2, which MFC uses for the indeterminate
        // state.
        m_pControl->SetChecked(nCheck != 0);
    }
    void SetText(LPCTSTR lpszText) override
    {
        CCmdUI::SetText(lpszText);
        // SetCaption notifies without comparing, so this test keeps an unchanged text from causing
        // a layout on each idle pass.
        if (m_pControl->GetCaption() != m_strText)
            m_pControl->SetCaption(m_strText);
    }

private:
    CXTPControl *m_pControl;
};

}  // namespace

// Lets the frame's update handlers set enabled, checked and text for the plain buttons. Hosted
// controls are left out, as are controls with id 0, which have no command to ask about.
LRESULT CXTPToolBar::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    CFrameWnd *frame = GetSite();
    if (frame == nullptr)
        return 0;
    for (int i = 0; i < m_controls.GetCount(); ++i) {
        CXTPControl *c = m_controls.GetAt(i);
        if (c == nullptr || c->GetID() == 0 || DYNAMIC_DOWNCAST(CXTPControlCustom, c) != nullptr)
            continue;
        CControlCmdUI ui(c);
        ui.m_nID = static_cast<UINT>(c->GetID());
        ui.m_nIndex = static_cast<UINT>(i);
        ui.DoUpdate(frame);
    }
    return 0;
}

// Sizes the native toolbar to its buttons, puts the hosted windows after them and derives the
// bar's height. Whatever changes buttons, images or visibility has to end here.
void CXTPToolBar::Layout()
{
    if (m_hWnd == nullptr || m_hToolBar == nullptr)
        return;
    DWORD buttonSize = static_cast<DWORD>(::SendMessageA(m_hToolBar, TB_GETBUTTONSIZE, 0, 0));
    int buttonHeight = HIWORD(buttonSize);
    int right = 0;
    const int n = static_cast<int>(::SendMessageA(m_hToolBar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        RECT rc;
        // The message fails for hidden buttons, so rc is read only on success and hidden buttons
        // add no width.
        if (::SendMessageA(m_hToolBar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc)) &&
            rc.right > right)
            right = rc.right;
    }
    ::MoveWindow(m_hToolBar, kBarMargin, kBarMargin, right, buttonHeight, TRUE);

    // Hosted windows follow the buttons, each inside its borders.
    int x = kBarMargin + right;
    int height = buttonHeight;
    for (int i = 0; i < m_controls.GetCount(); ++i) {
        CXTPControlCustom *custom = DYNAMIC_DOWNCAST(CXTPControlCustom, m_controls.GetAt(i));
        if (custom == nullptr || !custom->HostsWindow() || custom->GetControl() == nullptr ||
            custom->GetControl()->m_hWnd == nullptr || !custom->IsVisible())
            continue;
        RECT wr;
        ::GetWindowRect(custom->GetControl()->m_hWnd, &wr);
        const RECT &b = custom->GetBorders();
        const int w = wr.right - wr.left, h = wr.bottom - wr.top;
        // With the buttons ending at 200, x starts at 202. A window 50 wide with borders of 4 on
        // each side goes to 206, and the next one starts from 260.
        x += b.left;
        ::MoveWindow(custom->GetControl()->m_hWnd, x, kBarMargin + b.top, w, h, TRUE);
        x += w + b.right;
        if (h + b.top + b.bottom > height)
            height = h + b.top + b.bottom;
    }
    // Buttons 30 high beside a window of 40 with borders 2 and 3 give 45, plus both margins 49.
    const int newHeight = height + 2 * kBarMargin;
    // The frame is asked only when the height differs, since its layout takes nothing else from
    // the bar. The new height is stored first because OnSizeParent reads it during that call.
    if (newHeight != m_nHeight) {
        m_nHeight = newHeight;
        if (m_pCommandBars != nullptr)
            m_pCommandBars->RecalcFrameLayout();
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Claims a strip at the top of the rectangle the frame is sharing out and shrinks that rectangle
// for whoever comes next. With a height of 34 and top 0, the next bar starts at 34.
LRESULT CXTPToolBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    AFX_SIZEPARENTPARAMS *p = reinterpret_cast<AFX_SIZEPARENTPARAMS *>(lParam);
    // Looks at the bar's own style instead of IsWindowVisible, which would also be false while the
    // frame itself is not shown yet. A hidden bar takes no room.
    if ((GetStyle() & WS_VISIBLE) == 0)
        return 0;
    const int width = p->rect.right - p->rect.left;
    // A null handle means the frame only wants the sizes: nothing is moved, but the room is still
    // counted.
    if (p->hDWP != nullptr)
        p->hDWP = ::DeferWindowPos(p->hDWP, m_hWnd, nullptr, p->rect.left, p->rect.top, width, m_nHeight,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    p->rect.top += m_nHeight;
    p->sizeTotal.cy += m_nHeight;
    if (width > p->sizeTotal.cx)
        p->sizeTotal.cx = width;
    return 0;
}

void CXTPToolBar::OnSize(UINT, int, int)
{
    Default();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Returning TRUE tells Windows that the background is done. The toolbar control is transparent, so
// this fill also shows behind its buttons.
BOOL CXTPToolBar::OnEraseBkgnd(HDC hDC)
{
    CDC dc(hDC);
    XTPPaintManager()->FillCommandBar(&dc, this);
    return TRUE;
}

// Lets the theme paint the button frames through custom draw. Notifications from other windows or
// with other codes get the default handling.
LRESULT CXTPToolBar::OnNotifyMsg(WPARAM, LPARAM lParam)
{
    const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
    if (hdr == nullptr || hdr->hwndFrom != m_hToolBar || hdr->code != NM_CUSTOMDRAW)
        return Default();
    NMTBCUSTOMDRAW *cd = reinterpret_cast<NMTBCUSTOMDRAW *>(lParam);
    // Without this answer the control would not send the per-button stage handled below.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (cd->nmcd.dwDrawStage != CDDS_ITEMPREPAINT)
        return CDRF_DODEFAULT;
    const UINT state = cd->nmcd.uItemState;
    // Bit 1 is hot and bit 2 is marked, so a button that is both gives 3. Pressed is 0 when not
    // held down, 1 when held and 2 when held while marked: a hot button being clicked yields
    // selected 1 and pressed 1.
    const int selected = ((state & CDIS_HOT) != 0 ? 1 : 0) | ((state & CDIS_MARKED) != 0 ? 2 : 0);
    const int pressed = (state & CDIS_SELECTED) == 0 ? 0 : (state & CDIS_MARKED) != 0 ? 2 : 1;
    CXTPPaintManager *theme = XTPPaintManager();
    CDC dc(cd->nmcd.hdc);
    theme->DrawRectangle(&dc, cd->nmcd.rc, selected, pressed, (state & CDIS_DISABLED) == 0,
                         (state & CDIS_CHECKED) != 0, FALSE, GetType());
    // The theme drew the frame; the control draws the image and the label over it.
    LRESULT result = TBCDRF_NOEDGES | TBCDRF_NOBACKGROUND;
    if (!theme->m_bEmbossedDisabledText)
        result |= TBCDRF_NOETCHEDEFFECT;
    return result;
}

// Compares in screen coordinates, because GetWindowRect reports those. Hidden or disabled controls
// are passed over, and the first match in list order wins.
CXTPControlCustom *CXTPToolBar::HostedControlAt(POINT ptClient) const
{
    POINT pt = ptClient;
    ::ClientToScreen(m_hWnd, &pt);
    for (int i = 0; i < m_controls.GetCount(); ++i) {
        CXTPControlCustom *custom = DYNAMIC_DOWNCAST(CXTPControlCustom, m_controls.GetAt(i));
        if (custom == nullptr || !custom->HostsWindow() || !custom->IsVisible() || !custom->GetEnabled())
            continue;
        HWND hosted = custom->GetControlHandle();
        RECT rc;
        if (hosted != nullptr && ::IsWindowVisible(hosted) && ::GetWindowRect(hosted, &rc) && ::PtInRect(&rc, pt))
            return custom;
    }
    return nullptr;
}

// A hosted window that lets the mouse through (an animation does) is clicked through the bar.
void CXTPToolBar::OnLButtonDown(UINT, CPoint point)
{
    // Remembered until the release; null when the press hit no hosted control, and then no capture
    // is taken.
    m_pPressed = HostedControlAt(point);
    if (m_pPressed != nullptr)
        ::SetCapture(m_hWnd);   // the release counts only when it comes back here
    Default();
}

void CXTPToolBar::OnLButtonUp(UINT, CPoint point)
{
    // Copied before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once, and
    // OnCaptureChanged clears the member.
    CXTPControlCustom *pressed = m_pPressed;
    m_pPressed = nullptr;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    Default();
    // The release must be over the same control, which must still be visible and enabled. The
    // command runs last, after capture and default handling are finished.
    if (pressed != nullptr && pressed == HostedControlAt(point))
        pressed->OnExecute();
}

// When another window takes the capture, the release may not arrive here, so the press is
// forgotten.
LRESULT CXTPToolBar::OnCaptureChanged(WPARAM, LPARAM)
{
    m_pPressed = nullptr;
    return Default();
}

BOOL CXTPToolBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A button pressed: the frame gets the command as if it came from a menu.
    if (reinterpret_cast<HWND>(lParam) == m_hToolBar) {
        CFrameWnd *frame = GetSite();
        if (frame != nullptr && frame->m_hWnd != nullptr)
            frame->SendMessage(WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0), 0);
        return TRUE;
    }
    return CXTPCommandBar::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// The frame's command bars

CXTPCommandBars::CXTPCommandBars(CFrameWnd *pFrame) : m_pFrame(pFrame) {}

// Deleting a toolbar also destroys its windows and controls.
CXTPCommandBars::~CXTPCommandBars()
{
    for (int i = 0; i < GetCount(); ++i)
        delete m_toolBars[i];
    m_toolBars.RemoveAll();
    delete m_pMenuBar;
}

// Works once: with a menu bar in place, further calls return null and change nothing. After a
// failed load it can be tried again.
CXTPMenuBar *CXTPCommandBars::SetMenu(LPCTSTR lpszName, UINT nID)
{
    if (m_pMenuBar != nullptr)
        return nullptr;
    CXTPMenuBar *bar = new CXTPMenuBar;
    // Set before loading, because LoadMenuBar finds the frame through it.
    bar->m_pCommandBars = this;
    bar->SetTitle(lpszName);
    if (!bar->LoadMenuBar(nID)) {
        delete bar;
        return nullptr;
    }
    m_pMenuBar = bar;
    return bar;
}

// Needs the frame's window to exist. A runtime class lets the caller have a derived toolbar made;
// an object that is not a CXTPToolBar is deleted and null returned.
CXTPToolBar *CXTPCommandBars::Add(LPCTSTR lpszName, XTPBarPosition, CRuntimeClass *pToolBarClass)
{
    if (m_pFrame == nullptr || m_pFrame->m_hWnd == nullptr)
        return nullptr;
    CXTPToolBar *bar = nullptr;
    if (pToolBarClass == nullptr) {
        bar = new CXTPToolBar;
    } else {
        CObject *made = pToolBarClass->CreateObject();
        bar = DYNAMIC_DOWNCAST(CXTPToolBar, made);
        if (bar == nullptr) {
            delete made;
            return nullptr;
        }
    }
    bar->m_pCommandBars = this;
    bar->SetTitle(lpszName);
    if (!bar->CreateBar(m_pFrame)) {
        delete bar;
        return nullptr;
    }
    m_toolBars.Add(bar);
    // Once more with the bar fully set up, so the frame's remaining area fits below it.
    RecalcFrameLayout();
    return bar;
}

CXTPToolBar *CXTPCommandBars::GetAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_toolBars[nIndex] : nullptr;
}

// Leads back to each bar's OnSizeParent. It is skipped while the frame has no window.
void CXTPCommandBars::RecalcFrameLayout()
{
    if (m_pFrame != nullptr && m_pFrame->m_hWnd != nullptr)
        m_pFrame->RecalcLayout();
}

// ---------------------------------------------------------------------------------------------
// Frame

CXTPMDIFrameWnd::CXTPMDIFrameWnd() = default;

CXTPMDIFrameWnd::~CXTPMDIFrameWnd() { delete m_pCommandBars; }

// The frame's window need not exist yet, though SetMenu and Add do need it. A second call returns
// FALSE and keeps the first object.
BOOL CXTPMDIFrameWnd::InitCommandBars()
{
    if (m_pCommandBars != nullptr)
        return FALSE;
    m_pCommandBars = new CXTPCommandBars(this);
    return TRUE;
}
