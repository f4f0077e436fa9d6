// The About box.
#include "about_dlg.h"

#include "lumo_app.h"
#include "resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

void CAboutDlg::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_TECH_LINK, m_techLink);
    DDX_Control(pDX, IDC_ABOUT_OPERATOR_LINK, m_operatorLink);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CLumoApp *pApp = GetLumoApp();
    SetDlgItemText(IDC_ABOUT_CUSTOMER_NAME,
                   pApp->GetProfileString("Settings", "Customer_Name", "Technical support : "));
    m_techLink.SetURL(pApp->GetCustomerSiteURL("nvx_tech"));
    m_techLink.SetUnderline(TRUE);
    m_operatorLink.SetWindowText("MERO Calvex teleservice");
    m_operatorLink.SetURL(pApp->GetCustomerSiteURL("mero"));
    m_operatorLink.SetUnderline(TRUE);
    return TRUE;
}
