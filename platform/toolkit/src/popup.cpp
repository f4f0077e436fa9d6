// Popup notification windows.
#include "toolkit/popup.h"

// Shows a notification window made of items that hold text, icons and colours, and fades or slides
// it in and out. Show creates the window once and starts the opening; timer steps then move
// m_nStep up to kAnimateSteps, wait for the show delay and run it back down to Close, which hides
// the window but keeps it for the next Show. SetState reports each change of state to the owner
// window by a sent message, so the owner's code runs in the middle of these methods. The mouse
// handlers find the item under the cursor and turn presses into clicks or a drag of the whole
// popup.
IMPLEMENT_DYNAMIC(CXTPPopupItem, CObject)
IMPLEMENT_DYNAMIC(CXTPPopupControl, CWnd)

BOOL CXTPPopupControl::s_bLayeredWindows = TRUE;

namespace {

// Stands for "no colour". RGB leaves the top byte 0, so it can't produce this value.
const COLORREF kNone = static_cast<COLORREF>(-1);

// A negative height asks for 11 pixels of character height without the internal leading. The
// caller deletes the font.
HFONT PopupFont(BOOL bold)
{
    return ::CreateFontA(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                         "Tahoma");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Items

CXTPPopupItem::CXTPPopupItem(LPCRECT rc, LPCTSTR lpszText, COLORREF clrBack, COLORREF clrBorder)
    : m_rc(rc != nullptr ? *rc : RECT{0, 0, 0, 0}), m_strCaption(lpszText != nullptr ? lpszText : ""),
      m_clrBack(clrBack), m_clrBorder(clrBorder)
{
}

CXTPPopupItem::~CXTPPopupItem()
{
    if (m_hIcons != nullptr)
        ::DeleteObject(m_hIcons);
}

// The item takes over the bitmap and frees the one before. Setting the same handle again must not
// delete it, hence the comparison.
void CXTPPopupItem::SetIcons(HBITMAP hBitmap)
{
    if (m_hIcons != nullptr && m_hIcons != hBitmap)
        ::DeleteObject(m_hIcons);
    m_hIcons = hBitmap;
}

// Fits the bottom of the rectangle to the caption at its present width; the top stays. With top 10
// and a measured height of 26, bottom becomes 36. An empty caption leaves the rectangle alone.
void CXTPPopupItem::CalculateHeight()
{
    if (m_strCaption.IsEmpty())
        return;
    HDC hdc = ::CreateCompatibleDC(nullptr);
    // The same font that DrawItem uses, as otherwise the measured height would not fit the drawn
    // text.
    HFONT font = PopupFont(m_bBold);
    HGDIOBJ old = ::SelectObject(hdc, font);
    RECT rc = {0, 0, m_rc.right - m_rc.left, 0};
    ::DrawTextA(hdc, m_strCaption, -1, &rc, (m_nFormat & ~DT_VCENTER) | DT_CALCRECT);
    ::SelectObject(hdc, old);
    ::DeleteObject(font);
    ::DeleteDC(hdc);
    m_rc.bottom = m_rc.top + (rc.bottom - rc.top);
}

// ---------------------------------------------------------------------------------------------
// Theme

void CXTPPopupThemeOffice2000::DrawItem(CDC *pDC, CXTPPopupItem *pItem, int nButtonState)
{
    // Background, border, icons and text are painted in this order, so the caption lies over the
    // icons.
    RECT rc = pItem->GetRect();
    HDC hdc = pDC->m_hDC;
    if (pItem->GetBackgroundColor() != kNone)
        pDC->FillSolidRect(rc, pItem->GetBackgroundColor());
    if (pItem->GetBorderColor() != kNone) {
        HBRUSH border = ::CreateSolidBrush(pItem->GetBorderColor());
        ::FrameRect(hdc, &rc, border);
        ::DeleteObject(border);
    }
    if (HBITMAP icons = pItem->GetIcons()) {
        // Three images side by side: normal, hot, pressed.
        BITMAP bm;
        ::GetObjectA(icons, sizeof bm, &bm);
        // A strip 48 wide holds images 16 wide, and state 2 is copied from x = 32.
        const int w = bm.bmWidth / 3;
        HDC mem = ::CreateCompatibleDC(hdc);
        HGDIOBJ old = ::SelectObject(mem, icons);
        ::BitBlt(hdc, rc.left, rc.top, w, bm.bmHeight, mem, w * nButtonState, 0, SRCCOPY);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
    }
    if (!pItem->GetCaption().IsEmpty()) {
        HFONT font = PopupFont(pItem->IsBold());
        HGDIOBJ old = ::SelectObject(hdc, font);
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, pItem->GetTextColor());
        ::DrawTextA(hdc, pItem->GetCaption(), -1, &rc, pItem->GetTextAlignment());
        ::SelectObject(hdc, old);
        ::DeleteObject(font);
    }
}

// ---------------------------------------------------------------------------------------------
// Popup

BEGIN_MESSAGE_MAP(CXTPPopupControl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
END_MESSAGE_MAP()

CXTPPopupControl::CXTPPopupControl() : m_pTheme(new CXTPPopupThemeOffice2000) {}

CXTPPopupControl::~CXTPPopupControl()
{
    // The window goes before the items, since its paint and mouse handlers still reach into
    // m_items.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        // Gone with the object: the owner hears nothing more of it.
        m_hOwner = nullptr;
        DestroyWindow();
    }
    for (int i = 0; i < GetItemCount(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
    delete m_pTheme;
}

// The popup owns its theme and deletes the old one. Null is ignored because OnPaint calls the
// theme without a check, and passing the current theme again must not delete it.
void CXTPPopupControl::SetTheme(CXTPPopupThemeOffice2000 *pTheme)
{
    if (pTheme == nullptr || pTheme == m_pTheme)
        return;
    delete m_pTheme;
    m_pTheme = pTheme;
}

// The popup takes ownership and deletes the item in its destructor, so each item must come from
// new and be added only once.
CXTPPopupItem *CXTPPopupControl::AddItem(CXTPPopupItem *pItem)
{
    pItem->m_pPopup = this;
    m_items.Add(pItem);
    return pItem;
}

CXTPPopupItem *CXTPPopupControl::GetItem(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetItemCount() ? m_items[nIndex] : nullptr;
}

// The anchor is the popup's bottom right corner. Until one is set, it is the corner of the work
// area, clear of the taskbar.
POINT CXTPPopupControl::GetPopupPos() const
{
    if (m_bAnchorSet)
        return m_ptAnchor;
    RECT work;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return POINT{work.right, work.bottom};
}

// With the anchor at 1920, 1040 and a size of 200 by 100, the rectangle runs from 1720, 940 to
// 1920, 1040.
RECT CXTPPopupControl::GetPopupRect() const
{
    const POINT p = GetPopupPos();
    return RECT{p.x - m_size.cx, p.y - m_size.cy, p.x, p.y};
}

BOOL CXTPPopupControl::Show(CWnd *pParent)
{
    // A popup that is open or still animating is left as it is and counts as shown.
    if (m_state != xtpPopupStateClosed)
        return TRUE;
    m_hOwner = pParent != nullptr ? pParent->m_hWnd : nullptr;
    if (m_hWnd == nullptr) {
        LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
        const RECT rc = GetPopupRect();
        DWORD ex = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
        if (s_bLayeredWindows)
            ex |= WS_EX_LAYERED;
        else
            m_animation = xtpPopupAnimationSlide;
        // The window's name is what its items say, a line each, as screen readers and
        // window lists read a notification.
        CString name;
        for (int i = 0; i < GetItemCount(); ++i) {
            const CString &caption = GetItem(i)->GetCaption();
            if (caption.IsEmpty())
                continue;
            if (!name.IsEmpty())
                name += "\n";
            name += caption;
        }
        if (!CreateEx(ex, cls, name, WS_POPUP, rc.left, rc.top, m_size.cx, m_size.cy, m_hOwner, nullptr))
            return FALSE;
        if (!s_bLayeredWindows && m_animation == xtpPopupAnimationFade)
            m_animation = xtpPopupAnimationSlide;
    }
    RunOpeningAnimation();
    return TRUE;
}

void CXTPPopupControl::RunOpeningAnimation()
{
    m_nStep = 0;
    SetState(xtpPopupStateExpanding);
    // The window is brought to step 0 before it is shown; otherwise it would flash up at full size
    // or full strength. SW_SHOWNOACTIVATE leaves the focus where the user is working.
    ApplyStep();
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    if (m_animation == xtpPopupAnimationNone) {
        m_nStep = kAnimateSteps;
        ApplyStep();
        SetState(xtpPopupStateShow);
        SetTimer(kTimerShow, m_nShowDelay);
    } else {
        // Spreads the whole delay over the steps. A delay shorter than the number of steps would
        // divide to 0, so at least 1 ms is used.
        SetTimer(kTimerAnimate, m_nAnimateDelay / kAnimateSteps > 0 ? m_nAnimateDelay / kAnimateSteps : 1);
    }
}

// Places the window for the current step: faded to step/steps of its transparency, or slid up
// step/steps of its height out of the anchor's edge.
void CXTPPopupControl::ApplyStep()
{
    if (m_hWnd == nullptr)
        return;
    const RECT rc = GetPopupRect();
    if (m_animation == xtpPopupAnimationSlide) {
        // The bottom edge stays on the anchor while the top moves: a height of 100 at half the
        // steps shows 50 pixels from rc.bottom - 50. Step 0 would give no height at all, so one
        // pixel is kept.
        const int shown = m_size.cy * static_cast<int>(m_nStep) / static_cast<int>(kAnimateSteps);
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, rc.left, rc.bottom - shown, m_size.cx, shown > 0 ? shown : 1,
                       SWP_NOACTIVATE);
    } else {
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, rc.left, rc.top, m_size.cx, m_size.cy, SWP_NOACTIVATE);
    }
    if ((GetExStyle() & WS_EX_LAYERED) != 0) {
        // Multiplied before the division to keep the fraction: m_nAlpha 200 at half the steps
        // gives 100. A popup that doesn't fade has its full alpha from the start.
        const UINT alpha = m_animation == xtpPopupAnimationFade ? m_nAlpha * m_nStep / kAnimateSteps : m_nAlpha;
        ::SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
    }
}

// Starts the closing animation, or closes at once if there is none. Calls on a closed or
// collapsing popup do nothing, so a second Hide doesn't restart the way out.
void CXTPPopupControl::Hide()
{
    if (m_hWnd == nullptr || m_state == xtpPopupStateClosed || m_state == xtpPopupStateCollapsing)
        return;
    KillTimer(kTimerShow);
    if (m_animation == xtpPopupAnimationNone) {
        Close();
        return;
    }
    // A popup hidden while still opening turns back from the step it has reached rather than
    // jumping to fully open first.
    if (m_state != xtpPopupStateExpanding)
        m_nStep = kAnimateSteps;
    SetState(xtpPopupStateCollapsing);
    // Setting a timer with an id already in use replaces it, so an opening that is cut short
    // doesn't leave a second timer behind.
    SetTimer(kTimerAnimate, m_nAnimateDelay / kAnimateSteps > 0 ? m_nAnimateDelay / kAnimateSteps : 1);
}

// Ends in the closed state without animation, from whatever state the popup is in. The timers stop
// first, so no late tick acts on the hidden window.
void CXTPPopupControl::Close()
{
    if (m_state == xtpPopupStateClosed)
        return;
    if (m_hWnd != nullptr) {
        KillTimer(kTimerAnimate);
        KillTimer(kTimerShow);
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    SetState(xtpPopupStateClosed);
}

// The state is stored before the owner hears of it, so an owner that asks or calls back sees the
// new one. The call returns only when the owner has handled the message, and m_state may have
// changed again by then.
void CXTPPopupControl::SetState(XTPPopupState state)
{
    m_state = state;
    Notify(xtpPopupStateChanged, reinterpret_cast<LPARAM>(this));
}

void CXTPPopupControl::Notify(UINT code, LPARAM lParam)
{
    if (m_hOwner != nullptr && ::IsWindow(m_hOwner))
        ::SendMessageA(m_hOwner, XTP_WM_POPUPNOTIFY, code, lParam);
}

void CXTPPopupControl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kTimerShow) {
        // Not while the mouse rests on it.
        POINT pt;
        ::GetCursorPos(&pt);
        RECT rc;
        GetWindowRect(&rc);
        // The timer is left running, so the test comes round again after another show delay until
        // the mouse has left and no drag is on.
        if (::PtInRect(&rc, pt) || m_bDragging)
            return;
        Hide();
        return;
    }
    if (nIDEvent != kTimerAnimate)
        return;
    if (m_state == xtpPopupStateExpanding) {
        if (m_nStep < kAnimateSteps)
            ++m_nStep;
        ApplyStep();
        if (m_nStep >= kAnimateSteps) {
            KillTimer(kTimerAnimate);
            SetState(xtpPopupStateShow);
            // The owner may have hidden or closed the popup while handling the notification; the
            // show timer must not start then.
            if (m_state == xtpPopupStateShow)
                SetTimer(kTimerShow, m_nShowDelay);
        }
    } else if (m_state == xtpPopupStateCollapsing) {
        if (m_nStep > 0)
            --m_nStep;
        ApplyStep();
        if (m_nStep == 0)
            Close();
    } else {
        // Neither opening nor closing, so a leftover tick only stops its timer.
        KillTimer(kTimerAnimate);
    }
}

// Returns the topmost item under a client point, or null. Items with the id -1 are passed over, so
// a decoration lying on top doesn't hide the item below it from the mouse.
CXTPPopupItem *CXTPPopupControl::ItemAt(POINT pt) const
{
    // The last item added lies on top.
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        CXTPPopupItem *item = m_items[i];
        if (item->GetID() != -1 && ::PtInRect(&item->m_rc, pt))
            return item;
    }
    return nullptr;
}

void CXTPPopupControl::OnPaint()
{
    CPaintDC dc(this);
    // Off screen, then at once: no flicker while fading.
    RECT client;
    GetClientRect(&client);
    // While sliding, the client area is shorter than the picture. With 50 of 100 pixels showing,
    // the offset is -50, which keeps the picture's bottom on the window's bottom edge.
    const int offset = m_animation == xtpPopupAnimationSlide ? (client.bottom - m_size.cy) : 0;
    HDC mem = ::CreateCompatibleDC(dc.m_hDC);
    HBITMAP bmp = ::CreateCompatibleBitmap(dc.m_hDC, m_size.cx, m_size.cy);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    CDC memDC(mem);
    RECT all = {0, 0, m_size.cx, m_size.cy};
    memDC.FillSolidRect(all, ::GetSysColor(COLOR_WINDOW));
    for (int i = 0; i < GetItemCount(); ++i) {
        CXTPPopupItem *item = m_items[i];
        int state = 0;
        // Pressed shows only while the mouse is still on the pressed item; dragged off, it looks
        // normal again, as letting go there is no click.
        if (item->GetIcons() != nullptr)
            state = item == m_pPressed && item == m_pHot ? 2 : (item == m_pHot ? 1 : 0);
        m_pTheme->DrawItem(&memDC, item, state);
    }
    ::BitBlt(dc.m_hDC, 0, offset, m_size.cx, m_size.cy, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
}

// OnPaint covers the whole picture, and erasing before it would bring back the flicker.
BOOL CXTPPopupControl::OnEraseBkgnd(HDC) { return TRUE; }

void CXTPPopupControl::OnLButtonDown(UINT, CPoint point)
{
    m_pPressed = ItemAt(point);
    m_bMoved = FALSE;
    // Only an item with the id 0 serves as a handle for moving the popup, and only if moving is
    // allowed. The capture keeps mouse messages coming when the cursor leaves the window.
    m_bDragging = m_bAllowMove && m_pPressed != nullptr && m_pPressed->GetID() == 0;
    ::GetCursorPos(&m_ptDrag);
    ::SetCapture(m_hWnd);
    Invalidate(FALSE);
}

void CXTPPopupControl::OnLButtonUp(UINT, CPoint point)
{
    // Copied and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window
    // before it returns.
    CXTPPopupItem *pressed = m_pPressed;
    const BOOL moved = m_bMoved;
    m_pPressed = nullptr;
    m_bDragging = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // A press that moved the popup is reported as a move and never also as a click.
    if (moved) {
        Notify(xtpPopupMoved, reinterpret_cast<LPARAM>(this));
        return;
    }
    // A click needs press and release on the same item. The notification comes last, after the
    // redraw has been asked for and the press state cleared.
    if (pressed != nullptr && pressed == ItemAt(point)) {
        Invalidate(FALSE);
        Notify(xtpPopupItemClick, reinterpret_cast<LPARAM>(pressed));
    }
}

LRESULT CXTPPopupControl::OnMouseMove(WPARAM, LPARAM lParam)
{
    // With the mouse captured, the cursor can be left of or above the window, so the words must be
    // read as signed: 0xFFF6 is -10.
    const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (m_bDragging) {
        // Screen coordinates, since client ones shift along with the window being dragged. Each
        // move adds the distance since the last: an anchor at 1000, 700 and a move of 5, -3 give
        // 1005, 697.
        POINT now;
        ::GetCursorPos(&now);
        if (now.x != m_ptDrag.x || now.y != m_ptDrag.y) {
            const POINT anchor = GetPopupPos();
            SetPopupPos(POINT{anchor.x + now.x - m_ptDrag.x, anchor.y + now.y - m_ptDrag.y});
            m_ptDrag = now;
            m_bMoved = TRUE;
            const RECT rc = GetPopupRect();
            ::SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    CXTPPopupItem *hot = ItemAt(pt);
    if (hot != m_pHot) {
        m_pHot = hot;
        Invalidate(FALSE);
    }
    return 0;
}

LRESULT CXTPPopupControl::OnCaptureChanged(WPARAM, LPARAM)
{
    // If another window takes the capture, the button release may not arrive here, and the popup
    // would go on following the mouse.
    m_bDragging = FALSE;
    return Default();
}
