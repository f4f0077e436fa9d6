// CXTHyperLink.
#include "toolkit/hyperlink.h"

namespace {

// Shows a window's text as a link and opens its address when the left button is released over it.
// OnLButtonUp calls GotoURL, which passes the control's root window and the address to the
// function in s_pfnOpen, at first ShellOpen. OnPaint derives the link font anew from the control's
// own font at each paint, so SetUnderline needs only to store the flag and ask for a repaint.
BOOL ShellOpen(HWND hWndOwner, LPCTSTR lpszURL)
{
    HINSTANCE h = ::ShellExecuteA(hWndOwner, "open", lpszURL, nullptr, nullptr, SW_SHOW);
    // ShellExecute reports success as a value above 32, so 2 (file not found) gives FALSE.
    return reinterpret_cast<INT_PTR>(h) > 32;
}

const COLORREF kLinkColor = RGB(0, 0, 238);

}  // namespace

CXTHyperLink::OpenUrlFn CXTHyperLink::s_pfnOpen = &ShellOpen;

BEGIN_MESSAGE_MAP(CXTHyperLink, CWnd)
    ON_WM_PAINT()
    ON_WM_NCHITTEST()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CXTHyperLink::CXTHyperLink() = default;

CXTHyperLink::~CXTHyperLink()
{
    if (m_hLinkFont != nullptr)
        ::DeleteObject(m_hLinkFont);
}

void CXTHyperLink::SetUnderline(BOOL bUnderline)
{
    m_bUnderline = bUnderline;
    if (m_hWnd != nullptr)
        Invalidate();
}

BOOL CXTHyperLink::GotoURL()
{
    if (m_strURL.IsEmpty() || s_pfnOpen == nullptr)
        return FALSE;
    return s_pfnOpen(::GetAncestor(m_hWnd, GA_ROOT), m_strURL);
}

void CXTHyperLink::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);

    // The control's own font, underlined when asked.
    HFONT base = GetFont();
    if (base == nullptr)
        base = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTA lf = {};
    ::GetObjectA(base, sizeof lf, &lf);
    lf.lfUnderline = m_bUnderline ? TRUE : FALSE;
    // The last paint's font was selected out of its DC, so it can go now; the new one lives until
    // the next paint or the destructor.
    if (m_hLinkFont != nullptr)
        ::DeleteObject(m_hLinkFont);
    m_hLinkFont = ::CreateFontIndirectA(&lf);

    // The parent picks the background, as it does for a static control; if it returns no brush,
    // the button face colour is used.
    HWND parent = ::GetParent(m_hWnd);
    HBRUSH bg = reinterpret_cast<HBRUSH>(
        ::SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hWnd)));
    ::FillRect(dc, &rc, bg != nullptr ? bg : ::GetSysColorBrush(COLOR_BTNFACE));

    CString text;
    GetWindowText(text);
    HGDIOBJ old = ::SelectObject(dc, m_hLinkFont);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kLinkColor);
    ::DrawTextA(dc, text, text.GetLength(), &rc, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    ::SelectObject(dc, old);
    ::EndPaint(m_hWnd, &ps);
}

// A static control lets clicks through to its parent; a link takes them.
LRESULT CXTHyperLink::OnNcHitTest(CPoint) { return HTCLIENT; }

BOOL CXTHyperLink::OnSetCursor(CWnd *, UINT, UINT)
{
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    // TRUE ends the handling here, so the default code doesn't put the class cursor back.
    return TRUE;
}

void CXTHyperLink::OnLButtonUp(UINT, CPoint) { GotoURL(); }
