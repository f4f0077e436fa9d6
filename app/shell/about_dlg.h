// CAboutDlg: the About box (template IDD_ABOUTBOX of the language library).
#pragma once

#include "afxwin.h"
#include "toolkit/hyperlink.h"

/** @brief A link of the About box: a click opens its address only when it is a web address,
 *  through the same check as the toolbar's home-page button (OpenWebAddress). */
class CWebLink : public CXTHyperLink {
protected:
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

    CWebLink m_techLink;       // technical support
    CWebLink m_operatorLink;   // the operator's service

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnInitDialog() override;
};
