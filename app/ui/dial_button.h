// CDialButton: a push button that tells its parent both when the mouse button goes down on it and
// when it comes up (WM_NOTIFY with the codes below), so that a dial pad can start and stop a tone.
// A press that loses the mouse before its release (another window takes it) is told as released
// then, so that no tone is left running.
#pragma once

#include "afxwin.h"

class CDialButton : public CButton {
    DECLARE_DYNCREATE(CDialButton)
public:
    /** @brief Notification codes: the key was pressed, the key was released. */
    enum { kNotifyPressed = -2, kNotifyReleased = -4 };

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
    /** @brief WM_NOTIFY to the parent: wParam the button's id, an NMHDR with this button and the code. */
    void NotifyParent(int nCode);

    BOOL m_bPressed = FALSE;   // told as pressed, not yet as released

    DECLARE_MESSAGE_MAP()
};
