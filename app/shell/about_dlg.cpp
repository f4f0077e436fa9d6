// The About box.
#include "about_dlg.h"

#include "lumo_app.h"
#include "resource.h"
#include "web_open.h"

// DoDataExchange binds the two link controls, OnInitDialog then gives them their addresses from
// the application, and a click reads the address back through GetURL when the mouse button is
// released.
BEGIN_MESSAGE_MAP(CWebLink, CXTHyperLink)
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CWebLink::OnLButtonUp(UINT, CPoint)
{
    // A file, a folder or a command line in the address is never started.
    OpenWebAddress(::GetAncestor(m_hWnd, GA_ROOT), GetURL(), SW_SHOW);
}

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

void CAboutDlg::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_TECH_LINK, m_techLink);
    DDX_Control(pDX, IDC_ABOUT_OPERATOR_LINK, m_operatorLink);
}

BOOL CAboutDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches both links to their controls; it comes
    // first because SetWindowText on m_operatorLink needs that window.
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
