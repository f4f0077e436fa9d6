// The exit dialog.
#include "exit_dlg.h"

#include "resource.h"

CExitDlg::CExitDlg(CWnd *pParent) : CDialog(IDD_EXIT, pParent) {}

CExitDlg::~CExitDlg() = default;

void CExitDlg::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_EXIT_POWER_DOWN, m_bPowerDown);
}

BOOL CExitDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Powering down is offered ticked, every time.
    m_bPowerDown = 1;
    ::CheckDlgButton(m_hWnd, IDC_EXIT_POWER_DOWN, BST_CHECKED);
    return TRUE;
}
