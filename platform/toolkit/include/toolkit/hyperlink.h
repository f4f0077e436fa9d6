// CXTHyperLink: a static text that shows a web address as a link and opens it when clicked.
// Bind it to a dialog's static control with DDX_Control.
#pragma once

#include "afxwin.h"

class CXTHyperLink : public CWnd {
public:
    CXTHyperLink();
    ~CXTHyperLink() override;

    void SetURL(LPCTSTR lpszURL) { m_strURL = lpszURL; }
    CString GetURL() const { return m_strURL; }
    void SetUnderline(BOOL bUnderline);
    BOOL GetUnderline() const { return m_bUnderline; }
    /** @brief Opens the address with the shell ("open"); what a click does. */
    BOOL GotoURL();

    /** @brief How addresses are opened; tests put a recorder here. Default: ShellExecute "open". */
    typedef BOOL (*OpenUrlFn)(HWND hWndOwner, LPCTSTR lpszURL);
    static OpenUrlFn s_pfnOpen;

protected:
    afx_msg void OnPaint();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg BOOL OnSetCursor(CWnd *pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CString m_strURL;
    BOOL m_bUnderline = TRUE;
    HFONT m_hLinkFont = nullptr;
};
