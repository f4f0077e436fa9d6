// CDialButton.
#include "dial_button.h"

IMPLEMENT_DYNCREATE(CDialButton, CButton)

BEGIN_MESSAGE_MAP(CDialButton, CButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
END_MESSAGE_MAP()

void CDialButton::NotifyParent(int nCode)
{
    HWND parent = ::GetParent(m_hWnd);
    if (parent == nullptr)
        return;
    NMHDR nmhdr = {};
    nmhdr.hwndFrom = m_hWnd;
    nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nmhdr.code = static_cast<UINT>(nCode);
    ::SendMessageA(parent, WM_NOTIFY, nmhdr.idFrom, reinterpret_cast<LPARAM>(&nmhdr));
}

void CDialButton::OnLButtonDown(UINT, CPoint)
{
    m_bPressed = TRUE;
    NotifyParent(kNotifyPressed);
    Default();
}

// A second press soon after the first comes as a double click: it is a key press all the same
// (two quick presses of 5 dial 55).
void CDialButton::OnLButtonDblClk(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }

void CDialButton::OnLButtonUp(UINT, CPoint)
{
    m_bPressed = FALSE;
    NotifyParent(kNotifyReleased);
    Default();
}

LRESULT CDialButton::OnCaptureChanged(WPARAM, LPARAM)
{
    if (m_bPressed) {
        m_bPressed = FALSE;
        NotifyParent(kNotifyReleased);
    }
    return Default();
}
