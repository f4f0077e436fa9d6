// CSMSProgressDlg and CSmsDefDlg.
#include "sms_dialogs.h"

#include "form_sms.h"
#include "resource.h"

// ---------------------------------------------------------------------------------------------
// CSMSProgressDlg

IMPLEMENT_DYNAMIC(CSMSProgressDlg, CDialog)

BEGIN_MESSAGE_MAP(CSMSProgressDlg, CDialog)
    ON_BN_CLICKED(IDCANCEL, OnCancelButton)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CSMSProgressDlg::CSMSProgressDlg(CFormSMS* pForm) : CDialog(IDD_SMS_PROGRESS, pForm), m_form(pForm)
{
    // The form is disabled only if it was enabled, and the flag records that, so EnableParent
    // never enables a form that something else had disabled.
    if (pForm != nullptr && pForm->GetSafeHwnd() != nullptr && pForm->IsWindowEnabled()) {
        pForm->EnableWindow(FALSE);
        m_parentDisabled = 1;
    }
}

BOOL CSMSProgressDlg::Create()
{
    if (!CDialog::Create(IDD_SMS_PROGRESS, m_form))
        return FALSE;
    CenterWindow(m_form);
    return TRUE;
}

void CSMSProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kProgressId, m_progress);
}

void CSMSProgressDlg::ShowCancel()
{
    // Cancel gets the focus before OK is hidden, so the focus is not left on an invisible button.
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) {
        cancel->ShowWindow(SW_SHOW);
        GotoDlgCtrl(cancel);
    }
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->ShowWindow(SW_HIDE);
}

// Setting a timer with the same id replaces the running one, so each step gets its full time from
// tick 0.
void CSMSProgressDlg::StartStep(const CString& strText)
{
    SetDlgItemText(kStatusId, strText);
    m_ticks = 0;
    SetTimer(kTimerId, kTickMs);
}

// Call after Create, which attaches m_progress through DoDataExchange. Three steps give a range of
// 0 to 1050.
void CSMSProgressDlg::SetSteps(int nTotal)
{
    m_progress.SetRange32(0, nTotal * kStepUnits);
}

// The base counts bar units, not steps: the third step starts at 700.
void CSMSProgressDlg::SetBase(int nBase)
{
    m_base = nBase;
    m_progress.SetPos(nBase);
}

void CSMSProgressDlg::EndTransfer(BOOL bSent)
{
    // Without this the ticks would run on after the outcome and end in the form's time-out call.
    KillTimer(kTimerId);
    CString text;
    text.LoadString(bSent ? IDS_SMS_SENT : IDS_SMS_NOT_SENT);
    SetDlgItemText(kStatusId, text);
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->ShowWindow(SW_HIDE);
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->ShowWindow(SW_SHOW);
        GotoDlgCtrl(ok);
    }
}

void CSMSProgressDlg::EnableParent()
{
    if (m_parentDisabled == 1 && m_form != nullptr && m_form->GetSafeHwnd() != nullptr)
        m_form->EnableWindow(TRUE);
    // Cleared so that a later call, such as the one from PostNcDestroy, changes nothing.
    m_parentDisabled = 0;
}

void CSMSProgressDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kTimerId)
        return;
    ++m_ticks;
    m_progress.SetPos(m_base + m_ticks);
    // Ticks 1 to 350 only move the bar (base 350 and tick 10 give 360); tick 351 is the time-out.
    if (m_ticks > kStepUnits) {
        KillTimer(kTimerId);
        // The form is enabled before the dialog hides, because Windows does not activate a
        // disabled window and could bring another program to the front.
        EnableParent();
        ShowWindow(SW_HIDE);
        if (m_form != nullptr)
            m_form->OnProgressTimeOut();
    }
}

void CSMSProgressDlg::OnCancelButton()
{
    KillTimer(kTimerId);
    EnableParent();
    ShowWindow(SW_HIDE);
    if (m_form != nullptr)
        m_form->OnProgressCancel();
}

// Escape, or the dialog closed from outside (a change of language closes it by its caption):
// a running send is cancelled as by the button, and the dialog only hides, since the form
// keeps it.
void CSMSProgressDlg::OnCancel()
{
    OnCancelButton();
}

// CDialog::OnOK is not called, since it ends a modal dialog and this one is only hidden for the
// next send.
void CSMSProgressDlg::OnOK()
{
    KillTimer(kTimerId);
    EnableParent();
    ShowWindow(SW_HIDE);
    if (m_form != nullptr)
        m_form->OnProgressDone();
}

// The object deletes itself with its window, so it must come from new, and the form must still
// exist for EnableParent.
void CSMSProgressDlg::PostNcDestroy()
{
    EnableParent();
    delete this;
}

// ---------------------------------------------------------------------------------------------
// CSmsDefDlg

IMPLEMENT_DYNAMIC(CSmsDefDlg, CDialog)

CSmsDefDlg::CSmsDefDlg(CWnd* pParent) : CDialog(IDD_SMS_DEFER, pParent) {}

BOOL CSmsDefDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Reset on each opening, so Cancel leaves -1 even after an earlier OK.
    m_choice = -1;
    ::CheckRadioButton(m_hWnd, kFirstRadio, kLastRadio, kFirstRadio);
    return TRUE;
}

void CSmsDefDlg::OnOK()
{
    for (UINT id = kFirstRadio; id <= kLastRadio; ++id) {
        // The choice is the distance from the first button: 1238 gives 2.
        if (::IsDlgButtonChecked(m_hWnd, static_cast<int>(id)) == BST_CHECKED)
            m_choice = static_cast<int>(id - kFirstRadio);
    }
    CDialog::OnOK();
}
