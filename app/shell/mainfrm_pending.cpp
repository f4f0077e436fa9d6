// Operations of the main window that the event handling already calls and whose work is still
// to come: the status display, popups and sounds, the device event flags and form switching.
// Each tells the form-call record that it ran.
#include "mainfrm.h"

#include <mmsystem.h>

#include "app_user.h"
#include "form_log.h"
#include "form_trace.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "proto_requests.h"

void CMainFrame::UpdateStatus()
{
    TraceFormCall("CMainFrame::UpdateStatus");
    // The Voice Call form's share of the refresh: its state text, call timer and idle display.
    const DeviceStatusRecord status = Link().StatusRecord();
    if (status.phoneState == 4) {
        m_lastCallTime.Format("%02d:%02d:%02d", status.connHours, status.connMinutes, status.connSeconds);
        if (status.subState == 5) {
            Link().StatusRecord().phoneState = 2;
        }
    }
    if (status.phoneState == 2)
        m_bShowIdleCallText = 1;
    else if (status.phoneState == 3 || status.phoneState == 5 || status.phoneState == 7)
        m_bShowIdleCallText = 0;
    CString stateText;
    const UINT stateIds[8] = {0, 0, 0, 52, 0, 53, 0, 54};
    if (status.phoneState < 8 && stateIds[status.phoneState] != 0 && !stateText.LoadString(stateIds[status.phoneState]))
        stateText = status.phoneState == 3 ? "Calling..." : status.phoneState == 5 ? "Incoming call" : "";
    const DeviceStatusRecord shown = Link().StatusRecord();
    if (CFormVoiceCall *form = VoiceCallForm())
        form->OnStatusRefresh(shown, stateText, m_prevPhoneState, m_prevSubState);
    m_prevPhoneState = shown.phoneState;
    m_prevSubState = shown.subState;
}

void CMainFrame::OnDeviceFlags(DWORD dwFlags, BYTE nPhoneState)
{
    TraceFormCall("CMainFrame::OnDeviceFlags %#lx %u", static_cast<unsigned long>(dwFlags), nPhoneState);

    // ---- Call history: the modem's call lists changed ----
    if ((dwFlags & 0x40) != 0) {
        if (CFormLog *form = LogForm())
            form->ReadDeviceCallHistory();
    }
}

void CMainFrame::OnIncomingCall(LPCTSTR lpszNumber)
{
    TraceFormCall("CMainFrame::OnIncomingCall %s", lpszNumber != nullptr ? lpszNumber : "(none)");
}

void CMainFrame::ShowCallerOnVoiceCallForm(CFormVoiceCall *pForm, LPCTSTR lpszNumber, BOOL bWaiting)
{
    TraceFormCall("CMainFrame::ShowCallerOnVoiceCallForm %s %d", lpszNumber != nullptr ? lpszNumber : "(none)",
                  bWaiting);
    pForm->OnCaller(lpszNumber, bWaiting);
}

void CMainFrame::OnSmsReceived(int nTotal, int nNormal, int nInteractive, int nUrgent, int nEmergency, int nPage)
{
    TraceFormCall("CMainFrame::OnSmsReceived %d %d %d %d %d %d", nTotal, nNormal, nInteractive, nUrgent, nEmergency,
                  nPage);
}

void CMainFrame::OnVoiceMailReceived(int nCount) { TraceFormCall("CMainFrame::OnVoiceMailReceived %d", nCount); }

void CMainFrame::CloseNewMessagePopup() { TraceFormCall("CMainFrame::CloseNewMessagePopup"); }

void CMainFrame::PlayAlert(BOOL bStopOnly) { TraceFormCall("CMainFrame::PlayAlert %d", bStopOnly); }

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

void CMainFrame::StopAlertSounds()
{
    // Wave sounds, the MIDI tune, wave sounds again (a tune's end may start one), an MP3 ring.
    ::PlaySoundA(nullptr, nullptr, SND_PURGE);
    ::mciSendStringA("stop MidiDemo", nullptr, 0, nullptr);
    ::PlaySoundA(nullptr, nullptr, SND_PURGE);
    if (m_nMp3DeviceId != 0) {
        ::mciSendCommandA(m_nMp3DeviceId, MCI_CLOSE, MCI_WAIT, 0);
        m_nMp3DeviceId = 0;
    }
    TraceFormCall("CMainFrame::StopAlertSounds");
}
