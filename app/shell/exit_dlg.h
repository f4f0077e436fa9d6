// CExitDlg: the exit dialog (template IDD_EXIT of the language library). Its check box, ticked
// when it opens, also powers the modem down.
#pragma once

#include "afxwin.h"

class CExitDlg : public CDialog {
public:
    explicit CExitDlg(CWnd *pParent = nullptr);
    ~CExitDlg() override;

    int m_bPowerDown = 1;   // box IDC_EXIT_POWER_DOWN

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnInitDialog() override;
};
