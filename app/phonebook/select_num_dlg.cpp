/**
 * @file select_num_dlg.cpp
 * @brief The field choice of a card contact's number.
 */
#include "select_num_dlg.h"

#include "resource.h"

// Asks which of three number fields to use, with mobile preselected, and turns the answer into 1,
// 2 or 3; ChooseNumberField gives 0 when the dialog is not confirmed.
CSelectNum::CSelectNum(CWnd* pParent) : CDialog(IDD, pParent) {}

BOOL CSelectNum::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetDlgItemTextA(m_hWnd, IDC_STATIC, m_message.GetString());
    ::CheckRadioButton(m_hWnd, IDC_PB_SELECT_MOBILE, IDC_PB_SELECT_OFFICE, IDC_PB_SELECT_MOBILE);
    return TRUE;
}

void CSelectNum::OnOK()
{
    // Mobile needs no test: with neither home nor office checked the result is 1.
    m_selected = ::IsDlgButtonChecked(m_hWnd, IDC_PB_SELECT_HOME) == BST_CHECKED     ? 2
                 : ::IsDlgButtonChecked(m_hWnd, IDC_PB_SELECT_OFFICE) == BST_CHECKED ? 3
                                                                                     : 1;
    CDialog::OnOK();
}

int ChooseNumberField(CWnd* parent, const CString& question)
{
    CSelectNum dlg(parent);
    dlg.m_message = question;
    return dlg.DoModal() == IDOK ? dlg.m_selected : 0;
}
