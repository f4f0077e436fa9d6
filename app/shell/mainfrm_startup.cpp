// CMainFrame: the device start-up chain and the main window's timers.
//
// Each time the link comes up the modem is walked through: the device-access handshake (timer
// 5120 guards it), the card's PIN state and the card display, the PIN prompts, the activation
// state (timer 4098 asks for it), then either the connecting state (busy kind 0x2000, timer 4097)
// or, with an unusable, rejected or locked card, a reduced start with the status poll at once.
// The connecting state ends at the first status answer with a known phone state (see
// OnStatusAnswer); the end of the busy state starts the one-second poll, timer 4096. The other
// timers of the main window act here too (OnChainTimer), but for 4608 (busy) and 4864 (watchdog).
#include <cstdio>

#include "app_user.h"
#include "card_state.h"
#include "form_internet.h"
#include "form_phonebook.h"
#include "form_sms.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "mainfrm.h"
#include "message_box.h"
#include "resource.h"
#include "sms_list.h"

namespace {

const char kCardNotUsable[] = " RUIM Card is not correct or present.\n Please check your UIM card.";
const char kModemLocked[] = "Modem Locked. Please contact service center.";
const char kCardRejectedTitle[] = "RUIM Card has been rejected.";
const char kReplugModem[] = "Please plug out and plug in your modem again";
const char kDialActivation[] = "Please dial *228 to activate the Modem";

// Timers that other parts start on the main window: the tray alert's end (30 s after a
// notification) and the Voice Call form's typed number going stale (10 s after the last key).
const UINT_PTR kTimerTrayAlert = 4352;
const UINT_PTR kTimerDialKeys = 5376;

const UINT kHandshakeMs = 3000;
const UINT kCardReadyMs = 2000;
const UINT kPollMs = 1000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Timers

void CMainFrame::StartStatusPoll()
{
    SetTimer(kTimerStatusPoll, kPollMs);
    m_statusPollRunning.store(1);
}

void CMainFrame::StopChainTimers()
{
    // A timer of the last run must not act on the next one (a replug message after the unplug,
    // an activation request or a connecting poll for a link that is gone).
    KillTimer(kTimerHandshake);
    KillTimer(kTimerCardReady);
    KillTimer(kTimerConnecting);
}

void CMainFrame::OnChainTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case kTimerStatusPoll:
        OnStatusPollTimer();
        break;
    case kTimerConnecting:
        if (Link().IsLinkUp())
            Link().RequestStatusPoll();
        break;
    case kTimerCardReady:
        KillTimer(nIDEvent);
        SendMessage(g_wmLumoCmd, kEvCardReady, 0);
        break;
    case kTimerHandshake:
        KillTimer(nIDEvent);
        Message(kReplugModem, MB_OK);
        break;
    case kTimerArrival:
        Link().Start(FALSE);
        break;
    case kTimerNoUserRetry:
        OnNoUserRetryTimer();
        break;
    case kTimerTrayAlert:
        KillTimer(nIDEvent);
        UpdateTrayIcon();
        break;
    case kTimerDialKeys:
        KillTimer(nIDEvent);
        if (IsIdle(Link().Protocol().StatusRecord())) {
            if (CFormVoiceCall *form = VoiceCallForm()) {
                form->m_strDialText.Empty();
                form->RefreshDisplay();
            }
        }
        break;
    default:
        break;
    }
}

void CMainFrame::OnStatusPollTimer()
{
    if (Link().IsLinkUp())
        Link().RequestStatusPoll();

    // The first deferred message goes to the compose form (not in a second the modem's clock
    // reads 0); the modem applies its deferral.
    const DeviceStatusRecord &status = Link().Protocol().StatusRecord();
    if (status.second == 0 || g_smsList.m_pendingCount <= 0)
        return;
    const POSITION due = g_smsList.FirstPending();
    if (CFormSMS *form = SmsForm(); due != nullptr && form != nullptr)
        form->SendPending(due);
}

// ---------------------------------------------------------------------------------------------
// Handshake and card

void CMainFrame::OnHandshakeAnswer(BOOL bAccepted)
{
    KillTimer(kTimerHandshake);
    if (!bAccepted) {
        Message(IDS_HANDSHAKE_REFUSED, MB_OK | MB_ICONSTOP);
        return;
    }
    Link().Protocol().RequestPinStatus();
    if (CFormPhoneBook *form = PhoneBookForm())
        form->AddDeviceTab();
    m_bNotPoweringDown.store(1);
    m_dataAnimShown = 0;
}

BOOL CMainFrame::IsCardRejected() { return g_userConfig.m_cardRejected != 0 ? TRUE : FALSE; }

void CMainFrame::SetCardState(BOOL bOk)
{
    if (bOk) {
        ShowMenuEntries(TRUE, TRUE, FALSE);
    } else {
        ShowMenuEntries(FALSE, FALSE, TRUE);
        if (!IsCardRejected())
            Message(kCardNotUsable, MB_OK);
    }
    CFormVoiceCall *form = VoiceCallForm();
    if (form != nullptr && form->m_hWnd != nullptr)
        form->SetCardReady(bOk);
}

void CMainFrame::OnCardCheck(const answer::PinState &state)
{
    const BOOL usable = state.Ok();
    SetCardState(usable);
    if (!usable) {
        // No card to work with: the poll at once, and only the device's own texts.
        g_pinStatus.Set(PinStatus{0, 0, 0});
        m_bConnecting = 0;
        StartStatusPoll();
        Link().Protocol().RequestDeviceUser();
        Link().Protocol().RequestDeviceText8();
        Link().Protocol().RequestServiceInfo();
        return;
    }
    if (g_pinVerifyMode.load() == 0)
        return;
    if (CFormPhoneBook *form = PhoneBookForm())
        form->UpdateCardTab();
    if (g_pinStatus.Get().lockState == 0)
        PostMessage(g_wmLumoCmd, kEvPinPrompt, 0);
    else
        SetTimer(kTimerCardReady, kCardReadyMs);
}

void CMainFrame::OnCardRejected()
{
    SetCardState(FALSE);
    m_bConnecting = 0;
    StartStatusPoll();
    if (!IsCardRejected()) {
        Link().Protocol().RequestDeviceUser();
        Link().Protocol().RequestDeviceText8();
    } else {
        SetWindowText(kCardRejectedTitle);
    }
    Link().Protocol().RequestServiceInfo();
}

// ---------------------------------------------------------------------------------------------
// Activation and lock state

void CMainFrame::OnActivationStateAnswer(const answer::ActivationState &answer)
{
    const int state = static_cast<int>(answer.State());
    const UINT count = answer.Attempts();
    switch (state) {
    case 1: {
        m_bActivationNeeded = 1;
        CloseAppDialogs();
        OnActivationState(1, count);
        Message(kDialActivation, MB_OK);
        if (CFormVoiceCall *form = VoiceCallForm())
            form->SetNumber("*228");
        OnViewVoiceCall();
        break;
    }
    case 2:
    case 3:
        m_bActivationNeeded = 0;
        CloseAppDialogs();
        g_cardReady.store(0);
        OnActivationState(state, count);
        break;
    default:
        m_nActivationState = 0;
        m_bActivationNeeded = 0;
        break;
    }
    PostMessage(g_wmLumoCmd, kEvConnecting, 0);
}

void CMainFrame::OnActivationState(int nState, UINT nCount)
{
    if (nState >= 1 && nState <= 3)
        ShowMenuEntries(FALSE, FALSE, TRUE);
    if (nState == 2 && nCount > 0) {
        CString text;
        text.Format("Invalid Card.\n\nLeft Lock Count : %d", static_cast<int>(nCount));
        Message(text, MB_OK);
    } else if (nState == 2 || nState == 3) {
        // A locked card without attempts left is a locked modem.
        Message(kModemLocked, MB_OK);
        SetWindowText(kModemLocked);
        nState = 3;
    }
    m_nActivationState = nState;
    CFormVoiceCall *form = VoiceCallForm();
    if (form != nullptr && form->m_hWnd != nullptr)
        form->SetCardReady(FALSE);
}

void CMainFrame::OnConnectingOrReducedStart()
{
    if (m_nActivationState == 2 || m_nActivationState == 3 || IsCardRejected()) {
        // Reduced start: the poll at once, no busy state, fewer requests.
        m_bConnecting = 0;
        StartStatusPoll();
        if (m_nActivationState == 2) {
            Link().Protocol().RequestDeviceUser();
            Link().Protocol().RequestDeviceText8();
        } else if (IsCardRejected()) {
            SetWindowText(kCardRejectedTitle);
        }
        Link().Protocol().RequestServiceInfo();
    } else {
        BeginBusy(kBusyConnect, TRUE);
        SetTimer(kTimerConnecting, kPollMs);
        m_bConnecting = 1;
    }
    // Any data connection left over from before goes.
    if (CFormInternet *form = InternetForm())
        form->HangUp(FALSE);
}
