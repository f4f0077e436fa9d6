// Operations of the main window that the event handling already calls and whose work is still
// to come: the Voice Call form's caller display and form switching. Each tells the form-call
// record that it ran.
#include "mainfrm.h"

#include "app_user.h"
#include "form_trace.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "proto_requests.h"

void CMainFrame::ShowCallerOnVoiceCallForm(CFormVoiceCall *pForm, LPCTSTR lpszNumber, BOOL bWaiting)
{
    TraceFormCall("CMainFrame::ShowCallerOnVoiceCallForm %s %d", lpszNumber != nullptr ? lpszNumber : "(none)",
                  bWaiting);
    pForm->OnCaller(lpszNumber, bWaiting);
}

BOOL CMainFrame::ShowVoiceCallForm(BOOL bAskLock)
{
    // Answering a call may be locked; a refusal keeps the forms out of sight.
    if (bAskLock && !g_userConfig.CheckLockCode(CUserConfig::kLockAnswer, this)) {
        SetCompactSize();
        return FALSE;
    }
    TraceFormCall("CMainFrame::ShowVoiceCallForm %d", bAskLock);
    RCObject *node = m_framework.FindById(kFormVoiceCall);
    if (node == nullptr || node->m_pWnd == nullptr)
        return FALSE;
    m_framework.ActivateObject(node);
    m_nCurrentFormId = kFormVoiceCall;
    SetExtendedSize();
    // The slider shows the modem's volume (answer 34, event 8193).
    Link().QueueRequest(MakeHeaderOnly(kReqReadVolume));
    return TRUE;
}

void CMainFrame::OnViewVoiceCall() { TraceFormCall("CMainFrame::OnViewVoiceCall"); }

void CMainFrame::ShowInbox(int nBox)
{
    if (!g_userConfig.CheckLockCode(CUserConfig::kLockAll, this) ||
        !g_userConfig.CheckLockCode(CUserConfig::kLockMessages, this)) {
        SetCompactSize();
        return;
    }
    TraceFormCall("CMainFrame::ShowInbox %d", nBox);
}
