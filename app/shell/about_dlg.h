// CAboutDlg: the About box (template IDD_ABOUTBOX of the language library).
#pragma once

#include "afxwin.h"
#include "toolkit/hyperlink.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

    CXTHyperLink m_techLink;       // technical support
    CXTHyperLink m_operatorLink;   // the operator's service

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnInitDialog() override;
};
