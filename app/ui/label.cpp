// CLabel.
#include "label.h"

IMPLEMENT_DYNAMIC(CLabel, CStatic)

namespace {
const UINT_PTR kBlinkTimer = 1;
const UINT kBlinkMs = 500;
}  // namespace

BEGIN_MESSAGE_MAP(CLabel, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CLabel::CLabel() : m_crText(::GetSysColor(COLOR_BTNTEXT)) {}

CLabel::~CLabel()
{
    if (m_hFont != nullptr)
        ::DeleteObject(m_hFont);
}

void CLabel::ApplyFont()
{
    if (m_hWnd == nullptr)
        return;
    LOGFONTA lf = {};
    HFONT base = GetFont();
    if (base == nullptr)
        base = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    ::GetObjectA(base, sizeof lf, &lf);
    lf.lfWeight = m_bBold ? FW_BOLD : FW_NORMAL;
    HFONT font = ::CreateFontIndirectA(&lf);
    if (m_hFont != nullptr)
        ::DeleteObject(m_hFont);
    m_hFont = font;
    Invalidate(TRUE);
}

CLabel &CLabel::SetFontBold(BOOL bBold)
{
    m_bBold = bBold;
    ApplyFont();
    return *this;
}

CLabel &CLabel::SetTextColor(COLORREF crText)
{
    m_crText = crText;
    if (m_hWnd != nullptr)
        Invalidate(TRUE);
    return *this;
}

CLabel &CLabel::SetText(LPCTSTR lpszText)
{
    m_strFlashText = lpszText;
    if (m_hWnd != nullptr)
        SetWindowText(m_bFlashing && m_bBlankPhase ? "" : lpszText);
    return *this;
}

CLabel &CLabel::FlashText(BOOL bActivate)
{
    if (m_hWnd == nullptr)
        return *this;
    if (bActivate) {
        if (!m_bFlashing)
            GetWindowText(m_strFlashText);
        m_bFlashing = TRUE;
        m_bBlankPhase = FALSE;
        SetTimer(kBlinkTimer, kBlinkMs);
    } else {
        KillTimer(kBlinkTimer);
        if (m_bFlashing)
            SetWindowText(m_strFlashText);
        m_bFlashing = FALSE;
        m_bBlankPhase = FALSE;
    }
    return *this;
}

void CLabel::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kBlinkTimer || !m_bFlashing) {
        Default();
        return;
    }
    m_bBlankPhase = !m_bBlankPhase;
    SetWindowText(m_bBlankPhase ? "" : static_cast<LPCTSTR>(m_strFlashText));
}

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
    const LONG_PTR style = GetStyle() & SS_TYPEMASK;
    UINT format = DT_WORDBREAK | DT_NOPREFIX;
    if (style == SS_CENTER)
        format |= DT_CENTER;
    else if (style == SS_RIGHT)
        format |= DT_RIGHT;
    dc.DrawText(text, text.GetLength(), &rc, format);
    if (old != nullptr)
        dc.SelectObject(old);
}
