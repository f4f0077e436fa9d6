// CMainFrame: the device event flags of every status answer (follow-up requests, the ring and
// the message chime, the end of a call indication) and the alert sounds. The flags' rules are in
// device_flags.*; the sounds go through cSound and SoundApi (sound.*).
#include "app_user.h"
#include "card_state.h"
#include "device_protocol.h"
#include "form_inbox.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "mainfrm.h"
#include "resource.h"
#include "sms_list.h"

#include <digitalv.h>

// Turns each device status answer into user-visible and audible effects. OnDeviceFlags passes the
// remembered state and the new flags to StepDeviceFlags, which decides, and then carries out the
// returned steps in order. One of those steps starts the ring through PlayAlert, which silences
// whatever is playing before it picks a tune, a wave file or an MP3. The MP3 device id is shared:
// PlayMp3 sets it, PlayAlert plays on it and StopAlertSounds closes it. OnMciNotify restarts the
// MIDI alert when it has played to its end.
BYTE g_incomingCallCount = 0;

void CMainFrame::OnDeviceFlags(DWORD dwFlags, BYTE nPhoneState)
{
    // The remembered values are scattered over members and globals, so they are gathered here for
    // the step function and copied back after it.
    m_flagsState.prevFlags = m_prevEventFlags;
    m_flagsState.prevPhoneState = m_prevFlagsPhoneState;
    m_flagsState.incomingCallCount = g_incomingCallCount;
    m_flagsState.callWaiting = g_callWaiting.load();
    const std::vector<FlagAction> steps = StepDeviceFlags(m_flagsState, dwFlags, nPhoneState, g_cardReady.load() != 0,
                                                          (g_userConfig.m_sms.Option & 0x04) != 0);
    // Written back before any step runs, so code reached from a step already sees the new state.
    m_prevEventFlags = m_flagsState.prevFlags;
    m_prevFlagsPhoneState = m_flagsState.prevPhoneState;
    g_incomingCallCount = static_cast<BYTE>(m_flagsState.incomingCallCount);
    g_callWaiting.store(m_flagsState.callWaiting);

    for (const FlagAction &a : steps) {
        switch (a.step) {
        case FlagStep::StopSounds:
            StopAlertSounds();
            break;
        case FlagStep::CloseShownPopup:
            if (m_currentPopup != nullptr && m_currentPopup->GetPopupState() == xtpPopupStateShow)
                m_currentPopup->Hide();
            break;
        case FlagStep::EndCallIndication:
            KillTimer(kTimerTrayAlert);
            UpdateTrayIcon();
            if (CXTPPopupControl *popup = FirstCallPopup())
                popup->Close();
            break;
        // The step carries a ready-built packet; it is only queued here, and no answer is waited
        // for.
        case FlagStep::Queue:
            Link().Protocol().QueueBuiltRequest(a.packet);
            break;
        case FlagStep::PlayCallAlert:
            PlayAlert(FALSE);
            break;
        case FlagStep::CallWaitingEnded:
            if (CFormVoiceCall *form = VoiceCallForm()) {
                form->m_strDialText.Empty();
                form->m_nMultiCall = 1;
            }
            break;
        case FlagStep::PlayMessageTune:
            m_sound.PlayMidiResource(cSound::kMessageTune, 1, 0);
            break;
        case FlagStep::StoreNotice:
            // The free percentage comes from the inbox form, so without that form no notice is
            // shown.
            if (CFormInbox *inbox = InboxForm())
                PostMessageBox(LibraryFormat(IDS_STORE_NOTICE, inbox->GetDeviceInboxFreePercent()), MB_ICONEXCLAMATION);
            break;
        case FlagStep::CallEnded:
            // The call is over, whoever ended it: the Voice Call form's idle buttons come back.
            if (CFormVoiceCall *form = VoiceCallForm(); form != nullptr && form->m_hWnd != nullptr)
                form->ShowCallControls(FALSE);
            m_bShowIdleCallText = 1;
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Sounds

void CMainFrame::StopAlertSounds()
{
    // Wave sounds, the MIDI tune, wave sounds again (a tune's end may start one), an MP3 ring.
    SoundApi::s_pfnPlaySound(nullptr, nullptr, SND_PURGE);
    SoundApi::s_pfnSendString("stop MidiDemo", nullptr, 0, nullptr);
    SoundApi::s_pfnPlaySound(nullptr, nullptr, SND_PURGE);
    if (m_nMp3DeviceId != 0) {
        SoundApi::s_pfnSendCommand(m_nMp3DeviceId, MCI_CLOSE, MCI_WAIT, 0);
        // Cleared so that a second stop does not close the same device again.
        m_nMp3DeviceId = 0;
    }
}

void CMainFrame::PlayAlert(BOOL bStopOnly)
{
    // This test precedes the stop: while the card is not ready, even a stop-only call leaves the
    // sounds as they are.
    if (!g_cardReady.load())
        return;
    StopAlertSounds();
    const CallSettings &call = g_userConfig.m_call;
    if (bStopOnly || (call.Option & 0x04) == 0)
        return;
    // Indexes 1 to 10 are built-in tunes: 1 gives kFirstRingTune and 10 gives kFirstRingTune + 9.
    if (call.ring_index >= 1 && call.ring_index <= 10) {
        m_sound.PlayMidiResource(cSound::kFirstRingTune + call.ring_index - 1, 0, 1);
        return;
    }
    // Only index 0 means a ring file; any other index left here stays silent.
    if (call.ring_index != 0)
        return;
    // The length is bounded by the field's size, so a path that fills it without a terminator is
    // not read past its end.
    CString path(call.ring_path, static_cast<int>(strnlen(call.ring_path, sizeof call.ring_path)));
    path.MakeUpper();
    // The path is upper-cased first, so "ring.wav" matches too. Find accepts the text anywhere in
    // the path, and .WAV is tested before .MP3.
    if (path.Find(".WAV") >= 0) {
        SoundApi::s_pfnPlaySound(path, nullptr, SND_ASYNC | SND_LOOP);
    } else if (path.Find(".MP3") >= 0) {
        // PlayMp3 only opens and checks the file; playback starts with the MCI_PLAY below, which
        // repeats until the device is closed.
        if (PlayMp3(path)) {
            MCI_DGV_PLAY_PARMS play = {};
            play.dwCallback = reinterpret_cast<DWORD_PTR>(m_hWnd);
            SoundApi::s_pfnSendCommand(m_nMp3DeviceId, MCI_PLAY, MCI_NOTIFY | MCI_DGV_PLAY_REPEAT,
                                       reinterpret_cast<DWORD_PTR>(&play));
        } else {
            m_sound.PlayMidiResource(cSound::kFirstRingTune, 0, 1);
            PostMessageBox("File not found or format is invalid", MB_OK | MB_ICONINFORMATION);
        }
    } else {
        m_sound.Play(path, 1);
    }
}

// Returns TRUE when the file opens and its length can be read. If only the length query fails, the
// device id stays set, and the next StopAlertSounds closes the device.
BOOL CMainFrame::PlayMp3(LPCTSTR lpszPath)
{
    MCI_OPEN_PARMSA open = {};
    open.lpstrDeviceType = "MPEGVideo";
    open.lpstrElementName = lpszPath;
    const MCIERROR opened = SoundApi::s_pfnSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                                                       reinterpret_cast<DWORD_PTR>(&open));
    // A failed open may still leave a device id in the block: only a real one is kept.
    m_nMp3DeviceId = opened == 0 ? open.wDeviceID : 0;
    if (m_nMp3DeviceId == 0)
        return FALSE;
    MCI_STATUS_PARMS status = {};
    status.dwItem = MCI_STATUS_LENGTH;
    return SoundApi::s_pfnSendCommand(m_nMp3DeviceId, MCI_STATUS, MCI_STATUS_ITEM,
                                      reinterpret_cast<DWORD_PTR>(&status)) == 0
               ? TRUE
               : FALSE;
}

LRESULT CMainFrame::OnMciNotify(WPARAM wParam, LPARAM)
{
    // A MIDI alert played with notification loops.
    if (wParam == MCI_NOTIFY_SUCCESSFUL)
        SoundApi::s_pfnSendString("play MidiDemo from 0 notify", nullptr, 0, m_hWnd);
    return 0;
}
