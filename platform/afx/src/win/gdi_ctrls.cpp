// Device contexts and control wrappers.
#include "afxwin.h"

// Wraps raw window handles and device contexts in C++ objects. The drawing helpers all end in one
// fill by background colour, and the two DC classes take their handle in the constructor and give
// it back in the destructor, so a DC is valid only while its object lives. The control classes
// turn a corner-based rectangle, a parent and an id into a CreateEx call for a system window
// class.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CAnimateCtrl, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

namespace {

// A child control of a system class.
BOOL CreateChild(CWnd *pWnd, LPCSTR cls, LPCTSTR text, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID)
{
    // For a child window the menu argument of window creation carries the control id, hence the
    // cast of nID to HMENU.
    return pWnd->CreateEx(0, cls, text, dwStyle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                          pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

}  // namespace

void CListBox::GetText(int nIndex, CString &rString) const
{
    // Emptied first, so a bad index leaves an empty string instead of the caller's old text.
    rString.Empty();
    const LRESULT n = ::SendMessageA(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(nIndex), 0);
    if (n == LB_ERR)
        return;
    // LB_GETTEXTLEN leaves out the terminating null, which LB_GETTEXT does write, hence the extra
    // character.
    char *p = rString.GetBuffer(static_cast<int>(n) + 1);
    ::SendMessageA(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(p));
    rString.ReleaseBuffer();
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    RECT rc = {x, y, x + cx, y + cy};
    FillSolidRect(rc, clr);
}

void CDC::FillSolidRect(const RECT &rc, COLORREF clr)
{
    // An opaque text call with no characters just fills rc with the background colour, so no brush
    // is needed; the old colour is put back for the caller's later text.
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    // The light lines stop one pixel short, so the top right and bottom left corners take
    // clrBottomRight. With cx = 10 the top line covers x to x + 8 and the right edge sits at x +
    // 9.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

CPaintDC::CPaintDC(CWnd *pWnd) : m_hWnd(pWnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

// A null pWnd gives a null window handle, for which GetDC returns the DC of the whole screen; the
// destructor releases it with the same null handle.
CClientDC::CClientDC(CWnd *pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr)
{
    m_hDC = ::GetDC(m_hWnd);
}

CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, m_hDC); }

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID)
{
    return CreateEx(0, "STATIC", lpszText, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CAnimateCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID)
{
    return CreateEx(0, ANIMATE_CLASSA, nullptr, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CAnimateCtrl::Open(UINT nID)
{
    return static_cast<BOOL>(SendMessage(ACM_OPENA, reinterpret_cast<WPARAM>(AfxGetResourceHandle()),
                                         reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(nID))));
}

BOOL CEdit::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID)
{
    return CreateChild(this, "EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID)
{
    return CreateChild(this, "BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID)
{
    return CreateChild(this, TRACKBAR_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
