// CMainFrame: the commands of the menu bar, the toolbar and the tray menu, and their update
// handlers; the title-bar double click and the system commands.
//
// A form command asks its lock gate first (the lock-code prompt where the lock options want one);
// a refusal makes the window compact, so that no form is in sight until a command passes. A form
// that passes becomes the current one (m_nCurrentFormId), the window takes its extended height
// and the form's tab is selected. The update handlers run whenever a menu opens and, for the
// menu bar and the toolbar, at idle time.
#include <cstring>

#include "app_user.h"
#include "card_state.h"
#include "csv_commands.h"
#include "form_inbox.h"
#include "form_internet.h"
#include "form_phonebook.h"
#include "form_sms.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "mainfrm.h"
#include "proto_requests.h"
#include "resource.h"
#include "web_open.h"

namespace {

const char kHelpFileMissing[] = "Help file not found.";
const char kEmptyEmergency[] = "Empty";
// The lock option bits of the gates.
const BYTE kLockBitLocked = 0x01;
const BYTE kUserOptionCloseHides = 0x04;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Common steps

BOOL CMainFrame::IsUsable() const
{
    return m_bFormsEnabled && g_cardReady.load() && !m_bActivationNeeded;
}

BOOL CMainFrame::InVoiceCall()
{
    const DeviceStatusRecord &s = Link().Protocol().StatusRecord();
    return Link().IsLinkUp() && IsVoiceCall(s);
}

BOOL CMainFrame::InDataCall()
{
    const DeviceStatusRecord &s = Link().Protocol().StatusRecord();
    return Link().IsLinkUp() && IsDataSession(s);
}

BOOL CMainFrame::FormGate(int nLockType)
{
    if (g_userConfig.CheckLockCode(nLockType, this))
        return TRUE;
    SetCompactSize();
    return FALSE;
}

void CMainFrame::ShowFromTrayForForm()
{
    if (!IsWindowVisible())
        OnRestore();
}

void CMainFrame::ActivateForm(int nFormId)
{
    RCObject *node = m_framework.FindById(nFormId);
    // A form whose window could not be made is never selected.
    if (node != nullptr && node->m_pWnd != nullptr)
        m_framework.ActivateObject(node);
}

// ---------------------------------------------------------------------------------------------
// Form commands

void CMainFrame::OnViewInternet()
{
    if (!FormGate(CUserConfig::kLockAll))
        return;
    ShowFromTrayForForm();
    m_nCurrentFormId = kFormInternet;
    SetExtendedSize();
    ActivateForm(kFormInternet);
    CFormInternet *form = InternetForm();
    if (form != nullptr && form->m_hWnd != nullptr) {
        if (HWND connect = ::GetDlgItem(form->m_hWnd, IDC_CONNECT))
            ::EnableWindow(connect, TRUE);
    }
}

void CMainFrame::OnViewVoiceCall()
{
    if (!FormGate(CUserConfig::kLockAll))
        return;
    ShowVoiceCallForm(FALSE);
}

BOOL CMainFrame::ShowVoiceCallForm(BOOL bAskLock)
{
    // Answering a call may be locked; a refusal keeps the forms out of sight.
    if (bAskLock && !FormGate(CUserConfig::kLockAnswer))
        return FALSE;
    ShowFromTrayForForm();
    m_nCurrentFormId = kFormVoiceCall;
    SetExtendedSize();
    // The form's slider follows the modem's volume (answer 34); nothing goes out without a link.
    if (Link().IsLinkUp())
        Link().Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqReadVolume));
    ActivateForm(kFormVoiceCall);
    return TRUE;
}

void CMainFrame::OnViewSms()
{
    // The message forms themselves switch freely; otherwise the general lock, or else the
    // messages lock, is asked.
    if (m_nCurrentFormId != kFormSms && m_nCurrentFormId != kFormInbox) {
        const int type = (g_userConfig.m_lock.Option & kLockBitLocked) != 0 ? CUserConfig::kLockAll
                                                                             : CUserConfig::kLockMessages;
        if (!FormGate(type))
            return;
    }
    ShowFromTrayForForm();
    // The tab the message form was left on: its compose page or a box of the inbox.
    int tab = 0;
    CFormSMS *sms = SmsForm();
    if (sms != nullptr && sms->m_hWnd != nullptr) {
        SmsShowOwnNumber(sms, Link().Protocol().DeviceTextValue(DeviceText::D).c_str());
        tab = sms->CurrentTab();
    }
    ShowMessageTab(tab);
}

void CMainFrame::ShowInbox(int nBox)
{
    if (!FormGate(CUserConfig::kLockAll) || !FormGate(CUserConfig::kLockMessages))
        return;
    ShowFromTrayForForm();
    ShowMessageTab(nBox);
}

void CMainFrame::ShowMessageTab(int nTab)
{
    // Both message forms carry the same tabs; the one shown and its tab strip agree.
    CFormSMS *sms = SmsForm();
    CFormInbox *inbox = InboxForm();
    const bool box = nTab >= 1 && nTab <= 5;
    if (sms != nullptr && sms->m_hWnd != nullptr)
        sms->ShowTab(box ? nTab : 0);
    if (box && inbox != nullptr && inbox->m_hWnd != nullptr)
        inbox->ShowBox(nTab);
    m_nCurrentFormId = box ? kFormInbox : kFormSms;
    ActivateForm(m_nCurrentFormId);
    SetExtendedSize();
}

void CMainFrame::DialNumber(const CString &number)
{
    // Whatever the command did (its lock prompt may have refused), the form's own dial runs: its
    // gates and checks decide.
    OnViewVoiceCall();
    CFormVoiceCall *form = VoiceCallForm();
    if (form != nullptr && form->m_hWnd != nullptr)
        form->Dial(number);
}

void CMainFrame::OnViewPhoneBook()
{
    if (!FormGate(CUserConfig::kLockAll))
        return;
    ShowFromTrayForForm();
    m_nCurrentFormId = kFormPhoneBook;
    SetExtendedSize();
    ActivateForm(kFormPhoneBook);
}

void CMainFrame::OnViewLog()
{
    if (!FormGate(CUserConfig::kLockAll))
        return;
    ShowFromTrayForForm();
    m_nCurrentFormId = kFormLog;
    SetExtendedSize();
    ActivateForm(kFormLog);
}

// ---------------------------------------------------------------------------------------------
// Other commands

void CMainFrame::OnViewWeb()
{
    if (!g_userConfig.CheckLockCode(CUserConfig::kLockAll, this))
        return;
    m_nCurrentFormId = kFormWeb;
    CString address("mero");
    if (g_userConfig.GetCustomerSiteURL(address))
        OpenWebAddress(m_hWnd, address, SW_SHOWNORMAL);
}

void CMainFrame::OnViewMail()
{
    if (!g_userConfig.CheckLockCode(CUserConfig::kLockAll, this))
        return;
    m_nCurrentFormId = kFormMail;
    // A fixed address: the default mail program with an empty message.
    if (g_pfnShellOpen != nullptr)
        g_pfnShellOpen(m_hWnd, "open", "mailto:", nullptr, nullptr, SW_SHOWNORMAL);
}

void CMainFrame::OnImportContacts()
{
    if (!g_userConfig.CheckLockCode(CUserConfig::kLockAll, this))
        return;
    CFormPhoneBook *form = PhoneBookForm();
    if (form != nullptr && form->m_hWnd != nullptr)
        PhoneBookImportCsv(form);
}

void CMainFrame::OnExportContacts()
{
    if (!g_userConfig.CheckLockCode(CUserConfig::kLockAll, this))
        return;
    CFormPhoneBook *form = PhoneBookForm();
    if (form != nullptr && form->m_hWnd != nullptr)
        ExportPhoneBookCsvCommand(this);
}

void CMainFrame::OnConnectCommand()
{
    if (!g_userConfig.CheckLockCode(CUserConfig::kLockAll, this))
        return;
    CFormInternet *form = InternetForm();
    if (form != nullptr && form->m_hWnd != nullptr)
        form->OnConnect();
}

void CMainFrame::OnDialEmergency(UINT nID)
{
    const int k = static_cast<int>(nID) - ID_EMERGENCY_1;
    // Only a number the modem reported is dialled (the menu entry of a missing one is disabled,
    // but the command may come from elsewhere).
    if (k < 0 || k >= m_nEmergencyCount || k >= static_cast<int>(answer::ServiceInfo::kNumbers))
        return;
    char number[answer::ServiceInfo::kNumberSize + 1] = {};
    std::memcpy(number, m_szEmergency[k], answer::ServiceInfo::kNumberSize);
    if (number[0] == '\0')
        return;
    CFormVoiceCall *form = VoiceCallForm();
    if (form == nullptr || form->m_hWnd == nullptr)
        return;
    // No lock prompt: an emergency number is always dialled.
    form->OnEndCall();
    ShowVoiceCallForm(FALSE);
    form->SetCardReady(FALSE);
    VoiceCallDial(form, number);
}

void CMainFrame::OnHelp()
{
    CString path;
    g_userConfig.GetHelpFilePath(path);
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        Message(kHelpFileMissing, MB_OK);
        return;
    }
    if (g_pfnShellOpen != nullptr)
        g_pfnShellOpen(m_hWnd, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

// ---------------------------------------------------------------------------------------------
// Settings

void CMainFrame::OnSettingsAccepted()
{
    SetCompactSize();
    m_sound.Reset();
    // The form that was current is shown again through its own command.
    switch (m_nCurrentFormId) {
    case kFormInternet:
        OnViewInternet();
        break;
    case kFormVoiceCall:
        OnViewVoiceCall();
        break;
    case kFormSms:
    case kFormInbox:
        m_nCurrentFormId = kFormInternet;
        OnViewSms();
        break;
    case kFormPhoneBook:
        OnViewPhoneBook();
        break;
    case kFormLog:
        OnViewLog();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Title bar and system commands

void CMainFrame::OnNcLButtonDblClk(UINT nHitTest, CPoint point)
{
    if (nHitTest != HTCAPTION) {
        CXTPMDIFrameWnd::OnNcLButtonDblClk(nHitTest, point);
        return;
    }
    // The caption toggles the height; it never maximises.
    if (m_nBusyCount > 0 || !m_bFormsEnabled || !g_cardReady.load()) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (!g_userConfig.CheckLockCode(CUserConfig::kLockAll, this))
        return;
    ToggleSize();
}

void CMainFrame::OnSysCommand(UINT nID, LPARAM lParam)
{
    if (m_nBusyCount > 0) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    const UINT readyIcon = (m_bFormsEnabled && g_cardReady.load()) ? IDI_DEVICE_READY : IDI_NO_DEVICE;
    switch (nID & 0xFFF0) {
    case SC_CLOSE:
        if ((g_userConfig.m_general.userOption & kUserOptionCloseHides) == 0) {
            OnAppExit();
            return;
        }
        // The close box hides the window into the notification area.
        SetTrayIcon(readyIcon);
        m_trayIcon.MinimizeToTray(this);
        PostMessage(g_wmLumoCmd, kEvTrayIcon, 1);
        return;
    case SC_MINIMIZE:
        SetTrayIcon(readyIcon);
        CXTPMDIFrameWnd::OnSysCommand(nID, lParam);
        return;
    case SC_MAXIMIZE:
        if (!m_bFormsEnabled || !g_cardReady.load()) {
            ::MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
        if (g_userConfig.CheckLockCode(CUserConfig::kLockAll, this))
            ToggleSize();
        return;
    default:
        CXTPMDIFrameWnd::OnSysCommand(nID, lParam);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Update handlers

void CMainFrame::OnUpdateViewInternet(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(m_nCurrentFormId == kFormInternet);
    pCmdUI->Enable(IsUsable() && !InVoiceCall());
}

void CMainFrame::OnUpdateViewVoiceCall(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(m_nCurrentFormId == kFormVoiceCall);
    pCmdUI->Enable(m_bFormsEnabled && g_cardReady.load() && !InDataCall());
}

void CMainFrame::OnUpdateViewSms(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(m_nCurrentFormId == kFormSms || m_nCurrentFormId == kFormInbox);
    pCmdUI->Enable(IsUsable());
}

void CMainFrame::OnUpdateViewPhoneBook(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(m_nCurrentFormId == kFormPhoneBook);
    pCmdUI->Enable(IsUsable());
}

void CMainFrame::OnUpdateViewLog(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(m_nCurrentFormId == kFormLog);
    pCmdUI->Enable(IsUsable());
}

void CMainFrame::OnUpdateSettings(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(m_nCurrentFormId == kFormSettings);
    pCmdUI->Enable(IsUsable());
}

void CMainFrame::OnUpdateViewWeb(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(m_nCurrentFormId == kFormWeb);
    pCmdUI->Enable(IsUsable());
}

void CMainFrame::OnUpdateViewMail(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(m_nCurrentFormId == kFormMail);
    pCmdUI->Enable(IsUsable());
}

void CMainFrame::OnUpdateContacts(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(0);
    pCmdUI->Enable(IsUsable());
}

void CMainFrame::OnUpdateRestore(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(0);
    pCmdUI->Enable(TRUE);
}

void CMainFrame::OnUpdateConnect(CCmdUI *pCmdUI)
{
    pCmdUI->SetCheck(0);
    pCmdUI->Enable(m_bFormsEnabled && g_cardReady.load() && !InVoiceCall());
    CFormInternet *form = InternetForm();
    const bool connected = form != nullptr && form->HasRasConnection();
    CString text;
    if (!text.LoadString(connected ? IDS_MENU_DISCONNECT : IDS_MENU_CONNECT))
        text = connected ? "&Disconnect" : "&Connect";
    pCmdUI->SetText(text);
}

void CMainFrame::OnUpdateEmergency(CCmdUI *pCmdUI)
{
    const int k = static_cast<int>(pCmdUI->m_nID) - ID_EMERGENCY_1;
    pCmdUI->SetCheck(0);
    char number[answer::ServiceInfo::kNumberSize + 1] = {};
    if (k >= 0 && k < static_cast<int>(answer::ServiceInfo::kNumbers))
        std::memcpy(number, m_szEmergency[k], answer::ServiceInfo::kNumberSize);
    if (k < m_nEmergencyCount && number[0] != '\0') {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetText(number);
    } else {
        pCmdUI->Enable(FALSE);
        pCmdUI->SetText(kEmptyEmergency);
    }
}
