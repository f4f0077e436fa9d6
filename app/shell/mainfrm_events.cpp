// CMainFrame: the device events ("LUMO CMD MSG"). Each event code goes to the form that owns it,
// found by its form id, or to the main window's own handling. A record that comes with an event
// lies in the received packet (offsets count from its first byte) and is read during the call
// only. Counts and indexes the modem reports are bounded before they index anything.
#include <algorithm>
#include <cstring>

#include "app_user.h"
#include "card_state.h"
#include "device_protocol.h"
#include "form_inbox.h"
#include "form_internet.h"
#include "form_log.h"
#include "form_phonebook.h"
#include "form_sms.h"
#include "form_trace.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "lumo_app.h"
#include "mainfrm.h"
#include "message_box.h"
#include "resource.h"
#include "shell_text.h"
#include "sms_list.h"

namespace {

// Bounds of what the modem reports.
const int kMaxNewMessageSlots = 80;    // slot list of answer 107
const int kMaxGroupNameLength = 32;    // answer 72
const int kMaxActivationPieces = 4;    // answer 11: four 32-byte pieces
const int kActivationPieceSize = 32;
const int kMaxEmergencyNumbers = 3;
const int kMaxVoiceMailNumber = 32;    // answer 108: the number field

uint16_t U16(const BYTE *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const BYTE *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A modem text of at most n bytes, ended early by a zero byte.
CString ModemText(const BYTE *p, int n)
{
    int len = 0;
    while (len < n && p[len] != 0)
        ++len;
    return CString(reinterpret_cast<const char *>(p), len);
}

}  // namespace

LRESULT CMainFrame::OnLumoCmdMsg(WPARAM wParam, LPARAM lParam)
{
    const UINT event = static_cast<UINT>(wParam);
    const BYTE *rec = reinterpret_cast<const BYTE *>(lParam);
    // Events that carry a record do nothing without one.
    auto needRecord = [&]() { return rec != nullptr; };

    switch (event) {
    // ---- Link, start-up and program --------------------------------------------------------
    case 16:
        OnUserNameChanged();
        return 1;
    case 256:
        ForgetBusyCount();
        Link().SendHandshake();
        return 1;
    case 258:
        OnLinkUp();
        return 1;
    case 259:
        OnLinkDown();
        return 1;
    case 260:
        BeginBusy(0x7000, FALSE);
        if (CFormInternet *form = InternetForm()) {
            if (form->m_hWnd != nullptr) {
                if (CWnd *button = form->GetDlgItem(IDC_AUTO_CONNECT))
                    button->EnableWindow(FALSE);
            }
        }
        return 1;
    case 261:
        if (lParam != 0) {
            if (CFormInternet *form = InternetForm()) {
                form->ClearDataCallMarks();
                form->HangUp(TRUE);
            }
        }
        return 1;
    case 262:
        OnHandshakeAnswer(lParam != 0);
        return 1;
    case 263:
        return 1;
    case 264:
        m_bFormsEnabled = 0;
        CloseAppDialogs();
        Link().SetComNumber(0);
        return 1;
    case 265:
        CloseAppDialogs();
        ShowMenuEntries(FALSE, FALSE, FALSE);
        return 1;
    case 272:
        StartChainTimer(kTimerHandshake, 3000);
        return 1;
    case 273:
        OnDriversMissing();
        return 1;
    case 4096:
        OnStatusAnswer();
        return 1;
    case 4352:
        BeginBusy(static_cast<UINT>(lParam), TRUE);
        return 1;
    case 4353:
        BeginBusy(static_cast<UINT>(lParam), FALSE);
        if (CFormVoiceCall *form = VoiceCallForm())
            form->UpdateCallDisplay();
        if (CFormLog *form = LogForm())
            form->RefreshList();
        return 1;
    case 4354:
        OnBringForward(lParam);
        return 1;
    case 4355:
        OnRingIndex(static_cast<int>(static_cast<BYTE>(lParam)));
        return 1;
    case 4356:
        OnTrayIconRequest(lParam);
        return 1;
    case 16385:
        OnDeviceUserReported();
        return 1;
    case 16386:
        OnUserRegistered(lParam != 0);
        return 1;

    // ---- Calls, status and logs ---------------------------------------------------------------
    case 8192:
    case 8195:
        OnCallerEvent(reinterpret_cast<LPCTSTR>(lParam), event == 8195);
        return 1;
    case 8193:
        if (CFormVoiceCall *form = VoiceCallForm())
            form->SyncVolumeSlider(static_cast<int>(lParam));
        return 1;
    case 12289:
        if (needRecord() && rec[10] == 0) {
            if (CFormLog *form = LogForm())
                form->OnCallLogSlots(rec[4], rec + 5);
        }
        return 1;
    case 12290:
        if (needRecord() && (rec[52] == 0 || rec[52] == 5 || rec[52] == 6)) {
            if (CFormLog *form = LogForm())
                form->OnCallLogEntry(U16(rec + 5), rec[4], rec);
        }
        return 1;
    case 12291:
        if (needRecord() && rec[7] == 0) {
            if (CFormLog *form = LogForm())
                form->OnCallLogCount(rec[4], U16(rec + 5));
        }
        return 1;
    case 12292:
        return 1;

    // ---- Phone book ----------------------------------------------------------------------------
    case 20481:
        if (needRecord() && rec[29] == 0) {
            if (CFormPhoneBook *form = PhoneBookForm())
                form->OnBookSlotMap(0, rec + 4);
        }
        return 1;
    case 20737:
        if (needRecord() && rec[36] == 0) {
            if (CFormPhoneBook *form = PhoneBookForm())
                form->OnBookSlotMap(1, rec + 4);
        }
        return 1;
    case 20482:
    case 20483:
    case 20484: {
        const BookEntryRef *ref = reinterpret_cast<const BookEntryRef *>(lParam);
        CFormPhoneBook *form = PhoneBookForm();
        if (ref == nullptr || ref->status != 0 || form == nullptr)
            return 1;
        if (event == 20482)
            form->OnBookEntryMain(ref->storage, ref->slot, ref->body, ref->bodyLength);
        else if (event == 20483)
            form->OnBookEntryNumbers(ref->storage, ref->slot, ref->body, ref->bodyLength);
        else
            form->OnBookEntryMemo(ref->storage, ref->slot, ref->body, ref->bodyLength);
        return 1;
    }
    case 20496:
        if (needRecord() && rec[38] == 0) {
            if (CFormPhoneBook *form = PhoneBookForm()) {
                const int length = std::min<int>(rec[37], kMaxGroupNameLength);
                form->OnGroupName(rec[4], CString(reinterpret_cast<const char *>(rec + 5), length));
            }
        }
        return 1;
    case 20738:
    case 20739:
    case 20740:
    case 20741: {
        const BookEntryResult *result = reinterpret_cast<const BookEntryResult *>(lParam);
        CFormPhoneBook *form = PhoneBookForm();
        if (result == nullptr || form == nullptr)
            return 1;
        if (event == 20738)
            form->OnBookWriteResult(result->storage, result->slot, result->flag, result->status);
        else if (event == 20741)
            form->OnBookDeleteResult(result->storage, result->slot, result->flag, result->status);
        else
            form->OnBookPartWriteResult(result->storage, result->slot, result->flag, result->status);
        return 1;
    }
    case 20742:
        if (needRecord() && rec[5] != 0 && PhoneBookForm() != nullptr)
            Message(IDS_CARD_GROUP_FAILED, MB_OK);
        return 1;
    case 20744:
    case 20745:
        if (PhoneBookForm() != nullptr)
            Message(IDS_PB_DEVICE_NOTICE, MB_OK);
        return 1;
    case 20746:
        if (needRecord() && rec[6] == 0 && U16(rec + 4) != 0) {
            if (CFormPhoneBook *form = PhoneBookForm())
                form->m_cardCapacity = std::min<int>(U16(rec + 4), CFormPhoneBook::kMaxCardCapacity);
        }
        return 1;

    // ---- Messages ------------------------------------------------------------------------------
    case 24577:
        if (needRecord() && rec[30] == 0) {
            if (CFormInbox *form = InboxForm())
                form->OnDeviceSlotMap(rec[4], rec + 5);
        }
        return 1;
    case 28676:
        if (needRecord() && rec[15] == 0) {
            if (CFormInbox *form = InboxForm())
                form->OnCardSlotMap(rec[4], rec + 5);
        }
        return 1;
    case 24579:
        if (needRecord() && rec[8] == 0) {
            if (CFormInbox *form = InboxForm())
                form->OnBoxCount(rec[4], rec[5], U16(rec + 6));
        }
        return 1;
    case 24580:
        if (needRecord() && g_cardReady.load())
            OnNewMessageHeader(rec);
        return 1;
    case 24581:
        if (needRecord() && rec[169] == 0) {
            if (CFormInbox *form = InboxForm())
                form->OnMessageBody(rec[4], rec[5], U16(rec + 6), rec + 8);
        }
        return 1;
    case 24582:
        if (needRecord()) {
            if (CFormSMS *form = SmsForm())
                form->OnSendResult(U32(rec + 4), rec[8], rec[9], rec[10], rec[11] == 0);
        }
        return 1;
    case 24584:
        if (needRecord() && rec[85] == 0) {
            if (CFormInbox *form = InboxForm()) {
                const int count = std::min<int>(rec[84], kMaxNewMessageSlots);
                form->m_unreadTotal = count;
                form->m_unreadNormal = form->m_unreadInteractive = form->m_unreadUrgent = 0;
                form->m_unreadEmergency = form->m_unreadPage = 0;
                form->OnNewMessageList(rec + 4, count);
            }
        }
        return 1;
    case 24585:
        if (CFormSMS *form = SmsForm())
            form->OnCancelResult();
        return 1;
    case 24586:
        if (needRecord() && rec[207] == 0) {
            if (CFormInbox *form = InboxForm()) {
                OnVoiceMailReceived(rec[4]);
                form->OnVoiceMailNotice(rec[4], rec + 5, rec + 13, std::min<int>(rec[45], kMaxVoiceMailNumber),
                                        rec + 46);
            }
        }
        return 1;
    case 24592:
    case 24593:
        if (needRecord()) {
            if (CFormSMS *form = SmsForm())
                form->OnSendAck(U32(rec + 4), rec[8]);
        }
        return 1;
    case 24594:
    case 24597:
        return 1;
    case 24595:
        if (needRecord()) {
            if (CFormInbox *form = InboxForm())
                form->OnSaveResult(rec);
        }
        return 1;
    case 24596:
        if (needRecord()) {
            if (CFormInbox *form = InboxForm())
                form->OnDeleteResult(rec);
        }
        return 1;
    case 24598:
        if (needRecord() && rec[4] != 0 && SmsForm() != nullptr) {
            // The library's text with the notice's number in place of its "%d" (no other format
            // is taken from the library).
            CString text;
            if (!text.LoadString(IDS_SMS_NOTICE))
                text = "Message notice %d";
            const int at = text.Find("%d");
            if (at >= 0) {
                CString number;
                number.Format("%d", static_cast<int>(rec[4]));
                text = text.Left(at) + number + text.Mid(at + 2);
            }
            Message(text, MB_ICONSTOP);
        }
        return 1;
    case 24600:
        if (needRecord() && rec[7] == 0 && U16(rec + 5) != 0 && rec[4] < CFormInbox::kCardBoxes) {
            if (CFormInbox *form = InboxForm())
                form->m_boxCapacity[rec[4]] = U16(rec + 5);
        }
        return 1;

    // ---- Card, PIN and activation --------------------------------------------------------------
    case 28673:
        if (needRecord())
            OnCardCheck(rec);
        return 1;
    case 28674:
        if (lParam == 0) {
            CloseAppDialogs();
            VerifyRuimPin();
        } else {
            Link().VerifyPin();
        }
        return 1;
    case 28675:
        CloseAppDialogs();
        VerifyRuimPuk();
        return 1;
    case 28677:
        OnConnectingOrReducedStart();
        return 1;
    case 28678:
        if (needRecord())
            OnActivationStateAnswer(rec);
        return 1;
    case 28679:
        Link().RequestActivationState();
        return 1;
    case 28680:
        if (needRecord())
            OnEmergencyNumbers(rec);
        return 1;
    case 28681:
        if (needRecord())
            OnActivationResult(rec);
        return 1;
    case 28682:
        OnCardRejected();
        return 1;
    default:
        return 0;
    }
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

    // 3. Title without the device.
    CString appName = "Tellaro";
    if (CLumoApp *pApp = dynamic_cast<CLumoApp *>(AfxGetApp()))
        appName = pApp->GetApplicationName();
    const CString deviceText(Link().DeviceTextValue(DeviceText::A).c_str());
    const CString user(m_linkHost.CurrentUserName().c_str());
    SetWindowText(FormatMainTitle(appName, deviceText, user, false));

    // 4. The data connection goes with the link.
    if (CFormInternet *form = InternetForm()) {
        form->ClearDataCallMarks();
        form->HangUp(TRUE);
    }

    // 5. A long operation that was running is over (also one whose dialog could not be made);
    // the start-up chain's timers stop with the link.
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
    PostMessage(g_wmLumoCmd, 4356, 1);
}

void CMainFrame::OnDriversMissing()
{
    if (::MessageBoxA(m_hWnd, "Modem drivers is not installed!\nKindly re-install again", "LUMO",
                      MB_OK | MB_ICONINFORMATION) == IDOK)
        PostMessage(WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
}

void CMainFrame::OnStatusAnswer()
{
    const DeviceStatusRecord &status = Link().StatusRecord();
    const bool dataSession = status.phoneState == 4 && status.subState >= 2 && status.subState <= 4;

    // 1. A data session that the Internet form did not start itself.
    if (Link().IsLinkUp() && dataSession) {
        CFormInternet *form = InternetForm();
        if (form != nullptr && !form->IsOnline())
            form->OnDataSessionStarted();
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
    } else if (status.phoneState != 0) {
        // 3. The first meaningful answer ends the connecting state.
        KillTimer(kTimerConnecting);
        m_bConnecting = 0;
        Link().RequestStartupInfo();
        // The start-up connection already timed out: nothing is left to start the poll later.
        if (m_busy.Kind() != kBusyConnect && m_statusPollRunning.load() == 0)
            StartStatusPoll();
    }
}

void CMainFrame::OnCallerEvent(LPCTSTR lpszNumber, BOOL bWaiting)
{
    if (CFormVoiceCall *form = VoiceCallForm())
        ShowCallerOnVoiceCallForm(form, lpszNumber, bWaiting);
    OnIncomingCall(lpszNumber);
}

void CMainFrame::OnBringForward(LPARAM nSource)
{
    ::SetActiveWindow(m_hWnd);
    SetForegroundWindow();
    if (nSource == 1) {
        if (ShowVoiceCallForm(TRUE)) {
            if (Link().StatusRecord().phoneState == 4 && g_callWaiting.load()) {
                if (CFormVoiceCall *form = VoiceCallForm()) {
                    form->m_strDialText.Empty();
                    form->m_nMultiCall = 1;
                }
                g_callWaiting.store(0);
            }
            Link().AnswerCall();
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
    TraceFormCall("CMainFrame::OnRingIndex %d", nIndex);
    HWND sheet = ::FindWindowA("#32770", "Settings");
    if (sheet == nullptr)
        return;
    // The Call page's list of the modem's rings, wherever the sheet holds it.
    struct Find {
        HWND found;
    } find = {nullptr};
    ::EnumChildWindows(
        sheet,
        [](HWND h, LPARAM lp) -> BOOL {
            if (::GetDlgCtrlID(h) == 1118) {
                reinterpret_cast<Find *>(lp)->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    if (find.found != nullptr)
        ::SendMessageA(find.found, CB_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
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
// Messages

void CMainFrame::OnNewMessageHeader(const BYTE *rec)
{
    CFormInbox *form = InboxForm();
    if (form == nullptr || rec[106] != 0)
        return;
    form->OnMessageHeader(rec[4], rec[5], U16(rec + 6), rec[8], rec + 9);
    if (rec[4] != 2 || rec[5] != 3)
        return;
    // A new message kept on the PC: the inbox's first box, and the popup once all are counted.
    form->FillList(1);
    CloseNewMessagePopup();
    const int sum = form->m_unreadNormal + form->m_unreadInteractive + form->m_unreadUrgent +
                    form->m_unreadEmergency + form->m_unreadPage;
    if (form->m_unreadTotal > 0 && form->m_unreadTotal == sum) {
        OnSmsReceived(form->m_unreadTotal, form->m_unreadNormal, form->m_unreadInteractive, form->m_unreadUrgent,
                      form->m_unreadEmergency, form->m_unreadPage);
        form->m_unreadTotal = form->m_unreadNormal = form->m_unreadInteractive = 0;
        form->m_unreadUrgent = form->m_unreadEmergency = form->m_unreadPage = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Card and activation

void CMainFrame::OnEmergencyNumbers(const BYTE *rec)
{
    if (rec[38] != 0)
        return;
    const int count = static_cast<int>(U32(rec + 34));
    m_nEmergencyCount = std::max(0, std::min(count, kMaxEmergencyNumbers));
    std::memcpy(m_szEmergency, rec + 4, sizeof m_szEmergency);
}

void CMainFrame::OnActivationResult(const BYTE *rec)
{
    if (rec[188] != 0)
        return;
    // 1. The text: its pieces joined, at most four of at most 32 characters each.
    CString text;
    const int pieces = std::min<int>(rec[4], kMaxActivationPieces);
    for (int i = 0; i < pieces; ++i) {
        const int length = std::min<int>(rec[133 + i], kActivationPieceSize);
        text += ModemText(rec + 5 + i * kActivationPieceSize, length);
    }

    // 2. The Voice Call form's labels keep this text for now.
    m_bDialTextInUse = 1;

    CFormVoiceCall *form = VoiceCallForm();
    const bool inCall = Link().StatusRecord().phoneState == 4;
    if (form != nullptr && form->m_hWnd != nullptr && form->m_lblStatus.m_hWnd != nullptr && !inCall) {
        // 3. On the form, steady; the programming result is also told in a box.
        form->m_lblStatus.FlashText(FALSE);
        form->m_lblStatus.SetFontBold(TRUE).SetTextColor(RGB(255, 0, 0)).SetText(text);
        if (text == "Successful" || text == "Unsuccessful")
            Message(CString("Programming ") + text + "..", MB_OK);
        return;
    }

    // 4. Otherwise blinking on the form (when it has its labels) and in the status bar.
    if (form != nullptr) {
        if (form->m_lblStatus.m_hWnd != nullptr) {
            form->m_lblStatus.FlashText(FALSE);
            form->m_lblStatus.SetFontBold(TRUE).SetTextColor(RGB(255, 0, 0)).SetText(text);
            form->m_lblStatus.FlashText(TRUE);
        }
        if (form->m_lblCaller.m_hWnd != nullptr)
            form->m_lblCaller.SetText("");
        form->m_nMultiCall = 0;
    }
    m_wndStatusBar.SetPaneText(1, text);
    m_bDialTextInUse = 0;
}
