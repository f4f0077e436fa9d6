// Operations of the main window that the event handling already calls and whose work is still
// to come: the status display, popups and sounds and the device event flags.
// Each tells the form-call record that it ran.
#include "mainfrm.h"

#include <mmsystem.h>

#include "app_user.h"
#include "form_log.h"
#include "form_trace.h"

void CMainFrame::UpdateStatus() { TraceFormCall("CMainFrame::UpdateStatus"); }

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

void CMainFrame::ShowCallerOnVoiceCallForm(CFormVoiceCall *, LPCTSTR lpszNumber, BOOL bWaiting)
{
    TraceFormCall("CMainFrame::ShowCallerOnVoiceCallForm %s %d", lpszNumber != nullptr ? lpszNumber : "(none)",
                  bWaiting);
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
