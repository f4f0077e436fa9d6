// CLabel.
#include "label.h"

#include "web_open.h"

IMPLEMENT_DYNAMIC(CLabel, CStatic)

namespace {
const UINT_PTR kBlinkTimer = 1;
const UINT kBlinkMs = 500;
}  // namespace

BEGIN_MESSAGE_MAP(CLabel, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CLabel::CLabel() : m_crText(::GetSysColor(COLOR_WINDOWTEXT))
{
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof m_lf, &m_lf);
    m_hFont = ::CreateFontIndirectA(&m_lf);
}

CLabel::~CLabel()
{
    if (m_hFont != nullptr)
        ::DeleteObject(m_hFont);
}

void CLabel::Redraw()
{
    // Before the window exists a setter only stores its value, and the first paint picks it up.
    if (m_hWnd != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CLabel::ApplyFont()
{
    // The new font is made and given to the control before the old one is deleted, so the control
    // never refers to a deleted font.
    HFONT font = ::CreateFontIndirectA(&m_lf);
    if (font == nullptr)
        return;   // the old font stays
    // The control's own font too, so that anything measuring its text measures this one.
    if (m_hWnd != nullptr)
        SetFont(font, FALSE);
    if (m_hFont != nullptr)
        ::DeleteObject(m_hFont);
    m_hFont = font;
    Redraw();
}

CLabel &CLabel::SetFontBold(BOOL bBold)
{
    // The forms set their labels' looks at each status refresh: what is already so is not
    // made or drawn again.
    const LONG weight = bBold ? FW_BOLD : FW_NORMAL;
    if (m_lf.lfWeight == weight)
        return *this;
    m_lf.lfWeight = weight;
    ApplyFont();
    return *this;
}

CLabel &CLabel::SetFontHeight(int nHeight)
{
    // A negative lfHeight asks Windows for a character height, a positive one for a cell height:
    // 20 is stored as -20.
    if (m_lf.lfHeight == -nHeight)
        return *this;
    m_lf.lfHeight = -nHeight;
    ApplyFont();
    return *this;
}

CLabel &CLabel::SetTextColor(COLORREF crText)
{
    if (m_crText == crText)
        return *this;
    m_crText = crText;
    Redraw();
    return *this;
}

CLabel &CLabel::SetText(LPCTSTR lpszText)
{
    if (m_hWnd != nullptr) {
        // In the blank half of a blink the window stays empty, and the new text appears at the
        // next tick. Comparing first spares a redraw when nothing changes.
        const CString shown = m_bTimerRunning && m_nBlinkPhase == 1 ? "" : lpszText;
        CString current;
        GetWindowText(current);
        if (current != shown)
            SetWindowText(shown);
    }
    // Saved even when the label is not blinking, because FlashText puts this text back once
    // blinking was ever started. New texts must therefore come through SetText, or a later
    // FlashText call replaces them.
    m_strFlashText = lpszText;
    return *this;
}

CLabel &CLabel::FlashText(BOOL bActivate)
{
    if (m_hWnd == nullptr)
        return *this;
    // Putting the text back comes before the read below: restarted during the blank half, the
    // label would otherwise save the blank as its text.
    if (m_bBlinking) {
        SetWindowText(m_strFlashText);
        KillTimer(kBlinkTimer);
        m_bTimerRunning = FALSE;
    }
    if (bActivate) {
        GetWindowText(m_strFlashText);
        m_nBlinkPhase = 0;
        m_bBlinking = TRUE;
        // If no timer can be had, the label just keeps showing its text and IsFlashing answers
        // FALSE.
        m_bTimerRunning = SetTimer(kBlinkTimer, kBlinkMs) != 0;
    }
    return *this;
}

CLabel &CLabel::SetLink(BOOL bLink)
{
    // Turning the link off leaves SS_NOTIFY set; this flag alone then makes OnLButtonDown ignore
    // the click. Before the window exists only the flag is stored.
    m_bLink = bLink;
    // A static control lets clicks through to its parent unless it asks to be notified.
    if (m_hWnd != nullptr && bLink)
        ModifyStyle(0, SS_NOTIFY);
    return *this;
}

void CLabel::OnTimer(UINT_PTR nIDEvent)
{
    // KillTimer does not remove a WM_TIMER already in the queue; the flag keeps such a late tick
    // from blanking a label that has stopped blinking.
    if (nIDEvent == kBlinkTimer && m_bTimerRunning) {
        m_nBlinkPhase ^= 1;
        SetWindowText(m_nBlinkPhase == 1 ? "" : static_cast<LPCTSTR>(m_strFlashText));
    }
    Default();
}

void CLabel::OnLButtonDown(UINT, CPoint)
{
    if (m_bLink) {
        CString text;
        // This is the text on show, so a click during the blank half of a blink passes an empty
        // one.
        GetWindowText(text);
        OpenWebAddress(::GetAncestor(m_hWnd, GA_ROOT), text, SW_SHOWNORMAL);
    }
    Default();
}

// Reports the background as erased without touching it: OnPaint fills the whole client area
// itself, and a separate erase would make each blink flicker.
BOOL CLabel::OnEraseBkgnd(HDC) { return TRUE; }

void CLabel::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, ::GetSysColor(COLOR_BTNFACE));
    CString text;
    GetWindowText(text);
    HGDIOBJ old = dc.SelectObject(m_hFont != nullptr ? m_hFont : GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(IsWindowEnabled() ? m_crText : ::GetSysColor(COLOR_GRAYTEXT));
    // The alignment is one value of the style's type field, not a bit of its own, so it is masked
    // and compared whole. Other types are drawn to the left.
    const LONG_PTR style = GetStyle() & SS_TYPEMASK;
    UINT format = DT_WORDBREAK | DT_NOPREFIX;
    if (style == SS_CENTER)
        format |= DT_CENTER;
    else if (style == SS_RIGHT)
        format |= DT_RIGHT;
    dc.DrawText(text, text.GetLength(), &rc, format);
    // The label's font must not stay selected in the device context, because ApplyFont may delete
    // it later.
    if (old != nullptr)
        dc.SelectObject(old);
}
