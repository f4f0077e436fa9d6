// The progress dialog of the busy state (see progress_dlg.h).
#include "progress_dlg.h"

#include "mainfrm.h"
#include "resource.h"

// Runs a modeless window whose bar moves on one-second timer ticks and whose Cancel reaches the
// main window as a posted message. The constructor only stores values; Create makes the window,
// fills in the text and starts the timer. The bar merely shows elapsed time: reaching the end of
// its range triggers nothing here, so ending the wait is left to the dialog's owner.
BEGIN_MESSAGE_MAP(CTranProgressDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CTranProgressDlg::CTranProgressDlg(const CString &strText, BOOL bCancellable, CMainFrame *pMainFrame, int nTimeoutMs)
    : CDialog(IDD_PROGRESS, pMainFrame),
      m_strText(strText),
      m_bCancellable(bCancellable ? 1 : 0),
      m_pMainFrame(pMainFrame),
      m_nTimeoutMs(nTimeoutMs)
{
}

BOOL CTranProgressDlg::Create()
{
    if (!CDialog::Create(IDD_PROGRESS, m_pMainFrame))
        return FALSE;
    if (m_pMainFrame != nullptr && m_pMainFrame->m_hWnd != nullptr)
        CenterWindow(m_pMainFrame);
    SetDlgItemText(IDC_PROGRESS_TEXT, m_strText);
    SetTimer(kTickTimer, 1000);
    // Whole seconds, the remainder dropped: 45000 ms gives 0 to 45, and 1500 ms gives 0 to 1. The
    // bar is attached by now, because creating the dialog runs OnInitDialog, whose base call runs
    // DoDataExchange.
    m_progress.SetRange32(0, m_nTimeoutMs / 1000);
    m_progress.SetPos(0);
    m_nElapsed = 0;
    if (m_bCancellable) {
        if (CWnd *cancel = GetDlgItem(IDCANCEL))
            cancel->ShowWindow(SW_SHOW);
    }
    return TRUE;
}

void CTranProgressDlg::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS_BAR, m_progress);
}

BOOL CTranProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CTranProgressDlg::OnOK() {}

void CTranProgressDlg::OnCancel()
{
    if (!m_bCancellable)
        return;
    // The main window cancels once this handler has returned (cancelling releases this dialog),
    // and only the operation this dialog shows.
    const HWND frame = m_pMainFrame != nullptr ? m_pMainFrame->m_hWnd : nullptr;
    // Copied before EndDialog, so that the post below needs nothing from the dialog.
    const unsigned operation = m_nOperation;
    EndDialog(IDCANCEL);
    if (frame != nullptr && ::IsWindow(frame))
        ::PostMessageA(frame, CMainFrame::kWmCancelBusy, static_cast<WPARAM>(operation), 0);
}

void CTranProgressDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kTickTimer) {
        ++m_nElapsed;
        // The count goes on without a bar; past the range, the control stays at its upper end.
        if (m_progress.m_hWnd != nullptr)
            m_progress.SetPos(m_nElapsed);
    }
}

void CTranProgressDlg::OnDestroy()
{
    Default();
    KillTimer(kTickTimer);
}
