// CMainFrame: the device events ("LUMO CMD MSG"). Each event goes to the forms, whose subsystems
// read their own answers (messages, sending, phone book, call history, the call side), and to the
// main window's own handling. A record that comes with an event is the received answer packet,
// read during the call only, through its named view (answer_records.h). Where the minimum length that makes those reads safe is checked: the link
// drops every answer shorter than AnswerMinLength of its code (CDeviceAnswers::Dispatch) before
// it sends the event, and each view's offsets are checked against that same length when it is
// compiled. Counts and indexes the modem reports are bounded before they index anything.
#include <algorithm>
#include <cstring>

#include "answer_records.h"
#include "app_user.h"
#include "card_state.h"
#include "device_protocol.h"
#include "form_inbox.h"
#include "form_internet.h"
#include "form_log.h"
#include "form_phonebook.h"
#include "form_sms.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "lumo_app.h"
#include "mainfrm.h"
#include "message_box.h"
#include "resource.h"
#include "settings_sheet.h"
#include "shell_text.h"
#include "sms_list.h"

namespace {

// A modem text of at most n bytes, ended early by a zero byte.
CString ModemText(const BYTE *p, size_t n)
{
    size_t len = 0;
    while (len < n && p[len] != 0)
        ++len;
    return CString(reinterpret_cast<const char *>(p), static_cast<int>(len));
}

}  // namespace

LRESULT CMainFrame::OnLumoCmdMsg(WPARAM wParam, LPARAM lParam)
{
    const UINT event = static_cast<UINT>(wParam);
    // The answer packet of an event that carries a record; such events do nothing without one.
    const BYTE *rec = reinterpret_cast<const BYTE *>(lParam);

    // The answers a subsystem reads go to it (the compose form before the inbox: a save the
    // compose form began hears of its answer first); the main window keeps its own events.
    const bool taken = RouteToForms(event, lParam);

    switch (event) {
    // ---- Link, start-up and program --------------------------------------------------------
    case kEvUserNameChanged:
        OnUserNameChanged();
        return 1;
    case kEvLinkStarted:
        ForgetBusyCount();
        Link().Protocol().SendHandshake();
        return 1;
    case kEvLinkUp:
        OnLinkUp();
        return 1;
    case kEvLinkDown:
        OnLinkDown();
        return 1;
    case kEvDialUpConnected:
        BeginBusy(kBusyDial, FALSE);
        if (CFormInternet *form = InternetForm()) {
            form->OnRasConnected();
            if (form->m_hWnd != nullptr) {
                if (CWnd *button = form->GetDlgItem(IDC_AUTO_CONNECT))
                    button->EnableWindow(FALSE);
            }
        }
        return 1;
    case kEvDialUpEnded:
        if (lParam != 0) {
            if (CFormInternet *form = InternetForm()) {
                // A RAS error with the link up lets auto-connect dial again; without the link
                // no dial can go out.
                if (!Link().IsLinkUp())
                    form->ClearDataCallMarks();
                form->HangUp(TRUE);
            }
        }
        return 1;
    case kEvHandshakeAnswer:
        OnHandshakeAnswer(lParam != 0);
        return 1;
    case kEvPortArrived:
        return 1;
    case kEvDeviceRemoved:
        m_bFormsEnabled = 0;
        CloseAppDialogs();
        Link().SetComNumber(0);
        return 1;
    case kEvPortsMissing:
        CloseAppDialogs();
        ShowMenuEntries(FALSE, FALSE, FALSE);
        return 1;
    case kEvHandshakeSent:
        SetTimer(kTimerHandshake, 3000);
        return 1;
    case kEvDriversMissing:
        OnDriversMissing();
        return 1;
    case kEvStatus:
        OnStatusAnswer();
        return 1;
    case kEvBeginBusy:
        BeginBusy(static_cast<UINT>(lParam), TRUE);
        return 1;
    case kEvEndBusy:
        BeginBusy(static_cast<UINT>(lParam), FALSE);
        if (CFormVoiceCall *form = VoiceCallForm())
            form->UpdateCallDisplay();
        if (CFormLog *form = LogForm())
            form->RefreshList();
        return 1;
    case kEvBringForward:
        OnBringForward(lParam);
        return 1;
    case kEvRingIndex:
        OnRingIndex(static_cast<int>(static_cast<BYTE>(lParam)));
        return 1;
    case kEvTrayIcon:
        OnTrayIconRequest(lParam);
        return 1;
    case kEvDeviceUser:
        OnDeviceUserReported();
        return 1;
    case kEvUserRegistration:
        OnUserRegistered(lParam != 0);
        return 1;

    // ---- Calls, status and logs ---------------------------------------------------------------
    case kEvIncomingCall:
    case kEvCallWaiting:
        OnIncomingCall(reinterpret_cast<LPCTSTR>(lParam));
        return 1;

    // ---- Card, PIN and activation --------------------------------------------------------------
    case kEvCardCheck:
        if (rec != nullptr)
            OnCardCheck(answer::PinState(rec));
        return 1;
    case kEvPinPrompt:
        CloseAppDialogs();
        // 1: the lock switch was refused with no PIN attempt left (the link kept no PIN to
        // send again): the prompt the card state calls for, which is then the PUK's.
        if (lParam != 0 && g_pinStatus.Get().pinLeft == 0)
            VerifyRuimPuk();
        else
            VerifyRuimPin();
        return 1;
    case kEvPukPrompt:
        CloseAppDialogs();
        VerifyRuimPuk();
        return 1;
    case kEvConnecting:
        OnConnectingOrReducedStart();
        return 1;
    case kEvActivationState:
        if (rec != nullptr)
            OnActivationStateAnswer(answer::ActivationState(rec));
        return 1;
    case kEvCardReady:
        Link().Protocol().RequestActivationState();
        return 1;
    case kEvServiceInfo:
        if (rec != nullptr)
            OnEmergencyNumbers(answer::ServiceInfo(rec));
        return 1;
    case kEvActivationResult:
        if (rec != nullptr)
            OnActivationResult(answer::ActivationResult(rec));
        return 1;
    case kEvCardRejected:
        OnCardRejected();
        return 1;
    // The phone book's refusals, told in the main window's box while the form is there.
    case kEvCardGroupNameWritten:
        if (rec != nullptr && !answer::CardGroupNameWritten(rec).Ok() && PhoneBookForm() != nullptr)
            Message(IDS_CARD_GROUP_FAILED, MB_OK);
        return 1;
    case kEvBookNotice73:
    case kEvBookNotice74:
        if (PhoneBookForm() != nullptr)
            Message(IDS_PB_DEVICE_NOTICE, MB_OK);
        return 1;
    default:
        return taken ? 1 : 0;
    }
}

bool CMainFrame::RouteToForms(UINT event, LPARAM lParam)
{
    const BYTE *rec = reinterpret_cast<const BYTE *>(lParam);
    bool taken = false;
    if (CFormVoiceCall *form = VoiceCallForm())
        taken |= form->OnDeviceEvent(event, lParam);
    if (CFormLog *form = LogForm())
        taken |= form->OnDeviceEvent(event, rec);
    if (CFormPhoneBook *form = PhoneBookForm())
        taken |= form->OnDeviceEvent(event, lParam);
    if (CFormSMS *form = SmsForm())
        taken |= form->OnDeviceEvent(event, rec);
    if (CFormInbox *form = InboxForm())
        taken |= form->OnDeviceEvent(event, rec);
    return taken;
}

// ---------------------------------------------------------------------------------------------
// Link and program events

void CMainFrame::OnUserNameChanged()
{
    Message(IDS_USER_CHANGED, MB_OK);
    // The exit saves none of the old user's settings over the new name's. The exit can still be
    // cancelled (a running call, the exit question): then the flag goes again, so that what the
    // user changes later is saved.
    g_userConfig.m_skipSaveOnExit = 1;
    PostMessage(kWmExitAfterUserChange);
}

LRESULT CMainFrame::OnExitAfterUserChange(WPARAM, LPARAM)
{
    HWND self = m_hWnd;
    SendMessage(WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
    // A window that still exists means that the exit was cancelled.
    if (::IsWindow(self) && CWnd::FromHandlePermanent(self) == this)
        g_userConfig.m_skipSaveOnExit = 0;
    return 0;
}

void CMainFrame::OnLinkUp()
{
    if (m_animation.m_hWnd != nullptr)
        m_animation.Play(0, 0xFFFF, static_cast<UINT>(-1));
    KillTimer(kTimerArrival);
    SetTrayIcon(IDI_DEVICE_READY);
    // A new link may run the login cycle with the modem afresh.
    g_userConfig.OnLinkStarted();
}

void CMainFrame::OnLinkDown()
{
    // 1. Menu entries, the status poll.
    ShowMenuEntries(FALSE, FALSE, FALSE);
    KillTimer(kTimerStatusPoll);
    m_statusPollRunning.store(0);

    // 2. Animation, tray icon, connecting state.
    if (m_animation.m_hWnd != nullptr) {
        m_animation.Stop();
        if (CWnd *parent = m_animation.GetParent())
            parent->Invalidate(TRUE);
    }
    SetTrayIcon(IDI_NO_DEVICE);
    m_bConnecting = 0;

    // 3. Title without the lock mark.
    CLumoApp::SetMainTitle(*this, Link().Protocol().DeviceTextValue(DeviceText::A), false);

    // 4. The data connection goes with the link.
    if (CFormInternet *form = InternetForm()) {
        form->ClearDataCallMarks();
        form->HangUp(TRUE);
    }

    // 5. A long operation that was running is over (also one whose dialog could not be made);
    // only one whose dialog was shown gives the forms back. The start-up chain's timers stop
    // with the link.
    ResetBusy();
    StopChainTimers();

    // 6. Sounds.
    if (g_cardReady.load())
        StopAlertSounds();

    // 7. The modem's and the card's contacts and messages are gone; the inbox forgets their
    // slots with them, so that none refers to a message that no longer exists.
    if (CFormPhoneBook *form = PhoneBookForm())
        form->RemoveDeviceTabs();
    // The card went with the modem, whatever the phone-book form shows.
    g_cardReady.store(0);
    if (CFormSMS *form = SmsForm())
        form->OnLinkDown();
    g_smsList.PurgeDeviceMessages();
    if (CFormInbox *form = InboxForm()) {
        form->ResetSlots();
        const int tab = form->GetCurrentTab();
        if (tab != 0)
            form->FillList(tab);
    }

    // 8. Compact, into the notification area.
    SetCompactSize();
    SetTrayIcon(IDI_NO_DEVICE);
    m_trayIcon.MinimizeToTray(this);
    PostMessage(g_wmLumoCmd, kEvTrayIcon, 1);
}

void CMainFrame::OnDriversMissing()
{
    if (::MessageBoxA(m_hWnd, "Modem drivers is not installed!\nKindly re-install again", "LUMO",
                      MB_OK | MB_ICONINFORMATION) == IDOK)
        PostMessage(WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
}

void CMainFrame::OnStatusAnswer()
{
    const DeviceStatusRecord &status = Link().Protocol().StatusRecord();
    const bool dataSession = IsDataSession(status);

    // 1. A data session that the Internet form did not start itself.
    if (Link().IsLinkUp() && dataSession) {
        CFormInternet *form = InternetForm();
        if (form != nullptr && !form->IsOnline())
            form->OnDataSessionStarted();
    }
    // ... and its end, and the connect time and throughput of the form while it is online.
    if (CFormInternet *form = InternetForm()) {
        if (Link().IsLinkUp() && !dataSession && status.phoneState != kPhoneNoState)
            form->OnDataSessionEnded();
        CString connectTime;
        if (form->IsOnline())
            form->UpdateConnectTime(connectTime);
    }

    if (!m_bConnecting) {
        // 2. The display, the event flags, the lock entry of the menu.
        UpdateStatus();
        OnDeviceFlags(status.eventFlags, status.phoneState);
        if (g_userConfig.m_lockChanged) {
            const BOOL third =
                !g_cardReady.load() || (g_userConfig.m_lock.Option & (0x01 | 0x04)) != 0 || m_bActivationNeeded;
            if (CXTPMenuBar *menu = GetCommandBars() != nullptr ? GetCommandBars()->GetMenuBar() : nullptr) {
                if (CXTPControl *c = menu->GetControls()->GetAt(2))
                    c->SetVisible(third);
            }
            g_userConfig.m_lockChanged = 0;
        }
    } else if (status.phoneState != kPhoneNoState) {
        // 3. The first meaningful answer ends the connecting state.
        KillTimer(kTimerConnecting);
        m_bConnecting = 0;
        Link().Protocol().RequestStartupInfo();
        // The start-up connection already timed out: nothing is left to start the poll later.
        if (m_busy.Kind() != kBusyConnect && m_statusPollRunning.load() == 0)
            StartStatusPoll();
    }
}

void CMainFrame::OnBringForward(LPARAM nSource)
{
    ::SetActiveWindow(m_hWnd);
    SetForegroundWindow();
    if (nSource == 1) {
        if (ShowVoiceCallForm(TRUE)) {
            if (IsConnected(Link().Protocol().StatusRecord()) && g_callWaiting.load()) {
                if (CFormVoiceCall *form = VoiceCallForm()) {
                    form->m_strDialText.Empty();
                    form->m_nMultiCall = 1;
                }
                g_callWaiting.store(0);
            }
            Link().Protocol().AnswerCall();
            PlayAlert(TRUE);
        }
    } else if (nSource == 2) {
        CFormSMS *sms = SmsForm();
        if (sms == nullptr || !sms->m_sending)
            ShowInbox(1);
    } else if (nSource == 3) {
        ShowInbox(5);
    }
    UpdateWindow();
    UpdateTrayIcon();
}

void CMainFrame::OnRingIndex(int nIndex)
{
    // Only this program's own open sheet keeps the modem's ring selection.
    CSettings::OnDeviceRingIndex(nIndex);
}

void CMainFrame::OnTrayIconRequest(LPARAM lParam)
{
    const BOOL done = lParam != 0 ? m_trayIcon.ShowIcon() : m_trayIcon.HideIcon();
    if (done) {
        m_nTrayRetries = 0;
        KillTimer(kTimerTrayRetry);
        return;
    }
    // The shell refused (it may not be up yet): try again a little later, a bounded number of
    // times, instead of asking again at once and for ever.
    if (m_nTrayRetries < kMaxTrayRetries) {
        ++m_nTrayRetries;
        m_nTrayRetryParam = lParam;
        SetTimer(kTimerTrayRetry, s_nTrayRetryMs);
    } else {
        m_nTrayRetries = 0;
        KillTimer(kTimerTrayRetry);
    }
}

// ---------------------------------------------------------------------------------------------
// Card and activation

void CMainFrame::OnEmergencyNumbers(const answer::ServiceInfo &info)
{
    if (!info.Ok())
        return;
    const int count = static_cast<int>(info.Count());
    m_nEmergencyCount = std::max(0, std::min(count, static_cast<int>(answer::ServiceInfo::kNumbers)));
    static_assert(sizeof m_szEmergency == answer::ServiceInfo::kNumbers * answer::ServiceInfo::kNumberSize,
                  "the emergency numbers are kept as the modem sends them");
    std::memcpy(m_szEmergency, info.Numbers(), sizeof m_szEmergency);
}

void CMainFrame::OnActivationResult(const answer::ActivationResult &result)
{
    if (!result.Ok())
        return;
    // 1. The text: its pieces joined, at most four of at most 32 characters each.
    CString text;
    const size_t pieces = std::min<size_t>(result.PieceCount(), answer::ActivationResult::kPieces);
    for (size_t i = 0; i < pieces; ++i) {
        const size_t length = std::min<size_t>(result.PieceLength(i), answer::ActivationResult::kPieceSize);
        text += ModemText(result.PieceText(i), length);
    }

    // 2. The Voice Call form's labels keep this text for now.
    m_bDialTextInUse = 1;

    // 3. Steady on the form while no call is up; the programming result is also told in a box.
    CFormVoiceCall *form = VoiceCallForm();
    if (form != nullptr && form->ShowActivationText(text, IsConnected(Link().Protocol().StatusRecord()))) {
        if (text == "Successful" || text == "Unsuccessful")
            Message(CString("Programming ") + text + "..", MB_OK);
        return;
    }

    // 4. Otherwise blinking on the form and in the status bar.
    m_wndStatusBar.SetPaneText(1, text);
    m_bDialTextInUse = 0;
}
