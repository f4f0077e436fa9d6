// Operations of the main window that the event handling already calls and whose work is still
// to come: the status display, popups and sounds and the device event flags.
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
