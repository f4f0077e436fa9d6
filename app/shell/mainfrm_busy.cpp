// CMainFrame: the busy state of long device operations. The rules live in CBusyState; this file
// is the window's side of them: timer 4608, the progress dialog, the forms and the status poll.
#include <new>

#include "form_internet.h"
#include "mainfrm.h"
#include "progress_dlg.h"
#include "resource.h"

UINT CMainFrame::s_nBusyTimeDivisor = 1;

namespace {

// The forms that a busy state disables, in this order.
const int kBusyForms[] = {0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x8000, 0xB000};

}  // namespace

void CMainFrame::BeginBusy(UINT nKind, BOOL bBegin)
{
    if (bBegin)
        m_busy.Begin(static_cast<int>(nKind));
    else
        m_busy.End();
    SyncBusyFields();
}

void CMainFrame::EnableForms(BOOL bEnable)
{
    m_bFormsEnabled = bEnable ? 1 : 0;
    for (int id : kBusyForms) {
        CWnd *form = GetForm(id);
        if (form != nullptr && form->m_hWnd != nullptr && ::IsWindow(form->m_hWnd))
            form->EnableWindow(bEnable);
    }
}

void CMainFrame::OnBusyTimeout()
{
    const int kind = m_busy.Kind();
    m_busy.OnTimeout();
    SyncBusyFields();
    // The start-up connection timed out after its connecting state: the answer that would end
    // it may never come, and the program must not stay without its status poll.
    if (kind == kBusyConnect && !m_bConnecting && m_statusPollRunning.load() == 0)
        StartStatusPoll();
}

void CMainFrame::CancelBusy()
{
    // The user stops waiting; the requests queued to the modem stay queued and still go out.
    m_busy.Cancel();
    SyncBusyFields();
}

LRESULT CMainFrame::OnCancelBusyMsg(WPARAM wParam, LPARAM)
{
    // Posted by a dialog's Cancel with the number of its operation: one that ended meanwhile
    // (and perhaps another that began) is not touched.
    m_busy.CancelOperation(static_cast<unsigned>(wParam));
    SyncBusyFields();
    return 0;
}

void CMainFrame::SyncBusyFields()
{
    m_nBusyKind = m_busy.Kind();
    m_nBusyCount = m_busy.Count();
}

void CMainFrame::ResetBusy()
{
    m_busy.Reset();
    SyncBusyFields();
}

void CMainFrame::ForgetBusyCount()
{
    m_busy.ForgetCount();
    SyncBusyFields();
}

// ---------------------------------------------------------------------------------------------
// The window side of the busy state

void CMainFrame::BusyWindow::ArmBusyTimer(unsigned ms)
{
    const UINT divisor = s_nBusyTimeDivisor > 0 ? s_nBusyTimeDivisor : 1;
    const UINT elapse = ms / divisor > 0 ? ms / divisor : 1;
    m_frame.SetTimer(kTimerBusy, elapse);
}

void CMainFrame::BusyWindow::KillBusyTimer() { m_frame.KillTimer(kTimerBusy); }

bool CMainFrame::BusyWindow::OpenProgress(unsigned textId, bool cancellable, unsigned timeoutMs)
{
    // The kind's own text when the language library has it, else the general one.
    CString text;
    if (!text.LoadString(kBusyDefaultTextId))
        text.Empty();
    CString own;
    if (own.LoadString(textId))
        text = own;

    // Without a dialog the busy state still counts, disables the forms and times out.
    CTranProgressDlg *dlg = new (std::nothrow) CTranProgressDlg(text, cancellable, &m_frame, static_cast<int>(timeoutMs));
    if (dlg == nullptr)
        return false;
    if (!dlg->Create()) {
        delete dlg;
        return false;
    }
    dlg->SetOperation(m_frame.m_busy.Operation());
    m_frame.m_pProgressDlg = dlg;
    // Painted at once: the window may be kept busy for a while right after this.
    dlg->ShowWindow(SW_SHOW);
    dlg->UpdateWindow();
    dlg->SetFocus();
    return true;
}

bool CMainFrame::BusyWindow::HasProgress() { return m_frame.m_pProgressDlg != nullptr; }

void CMainFrame::BusyWindow::CloseProgress()
{
    CTranProgressDlg *dlg = m_frame.m_pProgressDlg;
    if (dlg == nullptr)
        return;
    m_frame.m_pProgressDlg = nullptr;
    if (dlg->m_hWnd != nullptr)
        dlg->EndDialog(IDOK);
    delete dlg;
}

void CMainFrame::BusyWindow::EnableForms(bool enable) { m_frame.EnableForms(enable ? TRUE : FALSE); }

void CMainFrame::BusyWindow::StartStatusPoll() { m_frame.StartStatusPoll(); }

bool CMainFrame::BusyWindow::IsStatusPollRunning() { return m_frame.m_statusPollRunning.load() != 0; }

void CMainFrame::BusyWindow::ShowTimeoutMessage(unsigned messageId) { m_frame.Message(messageId, MB_OK); }

void CMainFrame::BusyWindow::HangUpDataConnection()
{
    if (CFormInternet *form = m_frame.InternetForm()) {
        form->CancelAutoConnect();   // a cancelled dial never dials again
        form->HangUp(TRUE);
    }
}
