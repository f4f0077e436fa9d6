// The program's settings object and its view of the device link and the main window.
#include "app_user.h"

#include "device_link.h"
#include "form_internet.h"
#include "form_inbox.h"
#include "form_log.h"
#include "form_phonebook.h"
#include "form_sms.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "proto_requests.h"
#include "mainfrm.h"
#include "message_box.h"
#include "resource.h"
#include "toolkit/skin.h"

CUserConfig g_userConfig;

bool CAppUserConfigHost::IsLinkUp() { return g_ioman.IsLinkUp(); }

void CAppUserConfigHost::QueueRequest(const std::vector<uint8_t> &packet)
{
    // Through the builders' path, so that a request that begins a long operation announces it.
    g_ioman.Protocol().QueueBuiltRequest(packet);
}

bool CAppUserConfigHost::HasMainWindow() { return CMainFrame::Running() != nullptr; }

void CAppUserConfigHost::SetTitle(const CString &title)
{
    if (CMainFrame *frame = CMainFrame::Running())
        frame->SetWindowText(title);
}

CString CAppUserConfigHost::DeviceTextA() { return CString(g_ioman.Protocol().DeviceTextValue(DeviceText::A).c_str()); }

void CAppUserConfigHost::LoadForms()
{
    // The contacts, groups and messages are loaded with the user; the forms show the lists as
    // they are when they fill themselves. The connection profiles live in the Internet form's
    // list: they are read into it, and written back at once so that the file holds the default.
    // The call log and the month's data usage are the Log form's to load.
    if (CMainFrame *frame = CMainFrame::Running()) {
        if (CFormInternet *form = dynamic_cast<CFormInternet *>(frame->GetForm(CMainFrame::kFormInternet))) {
            form->LoadProfiles();
            form->SaveProfiles();
        }
        if (CFormLog *log = dynamic_cast<CFormLog *>(frame->GetForm(CFormLog::kFormId))) {
            log->LoadCallLog(g_userConfig.m_userFolder);
            log->LoadInternetLog();
        }
        // The message list was read anew: the inbox forgets its slots and counts (its list
        // shows the new user's messages at its next fill).
        if (CFormInbox *inbox = dynamic_cast<CFormInbox *>(frame->GetForm(CFormInbox::kFormId)))
            inbox->ResetState();
        if (CFormPhoneBook *book = dynamic_cast<CFormPhoneBook *>(frame->GetForm(CFormPhoneBook::kFormId)))
            book->ResetForUser();
    }
}

void CAppUserConfigHost::SaveForms()
{
    // The connection profiles live only in the Internet form.
    if (CMainFrame *frame = CMainFrame::Running()) {
        if (CFormInternet *form = dynamic_cast<CFormInternet *>(frame->GetForm(CMainFrame::kFormInternet)))
            form->SaveProfiles();
    }
}

bool CAppUserConfigHost::FormsHoldUnloadedEntries()
{
    CMainFrame *frame = CMainFrame::Running();
    CFormInternet *form = frame != nullptr ? dynamic_cast<CFormInternet *>(frame->GetForm(CMainFrame::kFormInternet)) : nullptr;
    return form != nullptr && form->HoldsUnloadedProfiles();
}

void CAppUserConfigHost::SaveFormsUnloadedEntries()
{
    // The profiles join the user's network.dat, which then holds them (the form reports a failure).
    if (CMainFrame *frame = CMainFrame::Running()) {
        if (CFormInternet *form = dynamic_cast<CFormInternet *>(frame->GetForm(CMainFrame::kFormInternet))) {
            form->LoadProfiles();
            form->SaveProfiles();
        }
    }
}

void CAppUserConfigHost::SelectProfile(const CString &name)
{
    if (CMainFrame *frame = CMainFrame::Running()) {
        if (CFormInternet *form = dynamic_cast<CFormInternet *>(frame->GetForm(CMainFrame::kFormInternet)))
            form->SelectProfile(name);
    }
}

CString CAppUserConfigHost::DefaultGroupName()
{
    CString name;
    if (!name.LoadString(IDS_DEFAULT_GROUP))
        name = "Default";
    return name;
}

void CAppUserConfigHost::ApplySkinColor(int index)
{
    // One filter for the scheme (none for scheme 0 and unknown ones), then every window anew.
    CXTPSkinManager *skin = XTPSkinManager();
    skin->RemoveColorFilters();
    int red = 0, green = 0, blue = 0;
    if (CUserConfig::SkinColorShift(index, red, green, blue))
        skin->AddColorFilter(new CXTPSkinManagerColorFilterShiftRGB(red, green, blue));
    skin->RedrawAllControls();
}

void CAppUserConfigHost::ShowDataFileMessage(const CString &text) { ShowDataFileText(text); }

void ShowDataFileText(const CString &text)
{
    if (CMainFrame::s_pfnMessageHook != nullptr)
        CMainFrame::s_pfnMessageHook(text, MB_ICONWARNING);
    else
        ShowMessage(text, MB_ICONWARNING);
}

void InstallUserConfigHost()
{
    static CAppUserConfigHost host;
    g_userConfig.SetHost(&host);

    InstallLogFormHooks();
    InstallPhoneBookHooks();
}

void InstallLogFormHooks()
{
    // The Log form's requests go to the device link; a changed call log redraws the recent calls
    // and the Log form's list.
    CFormLog::SetRequestQueue(
        [](const std::vector<uint8_t> &packet) { return g_ioman.Protocol().QueueBuiltRequest(packet); });
    CFormLog::SetCallLogChanged([] {
        CMainFrame *frame = CMainFrame::Running();
        if (frame == nullptr)
            return;
        if (CFormVoiceCall *form = dynamic_cast<CFormVoiceCall *>(frame->GetForm(CFormVoiceCall::kFormId)))
            form->UpdateCallDisplay();
        if (CFormLog *form = dynamic_cast<CFormLog *>(frame->GetForm(CFormLog::kFormId)))
            form->RefreshList();
    });
    // Deleted entries: the recent calls and the Log form's list are redrawn, and the Voice Call
    // form's number text is emptied.
    CFormLog::SetCallLogEdited([] {
        CMainFrame *frame = CMainFrame::Running();
        if (frame == nullptr)
            return;
        if (CFormVoiceCall *form = dynamic_cast<CFormVoiceCall *>(frame->GetForm(CFormVoiceCall::kFormId))) {
            form->UpdateCallDisplay();
            form->SetNumber("");
        }
        if (CFormLog *form = dynamic_cast<CFormLog *>(frame->GetForm(CFormLog::kFormId)))
            form->RefreshList();
    });
    // An entry read while the call timer stood still gives the last call's time.
    CFormLog::SetCallTimeRead([](const CString &callTime) {
        CMainFrame *frame = CMainFrame::Running();
        if (frame == nullptr || frame->m_callTimerStopped == 0)
            return;
        frame->m_callTimerStopped = 0;
        frame->m_lastCallTime = callTime;
    });
    CFormLog::SetMessageBox([](LPCTSTR text, UINT flags) { return CMainFrame::HookedMessage(text, flags); });
    // A list read from the modem shows all calls on the Voice Call form; a missed call shows its
    // number there while no call is up; the other lists clear the caller and the number typed.
    CFormLog::SetCallListRead([](int list, const CString &number) {
        CMainFrame *frame = CMainFrame::Running();
        CFormVoiceCall *form =
            frame != nullptr ? dynamic_cast<CFormVoiceCall *>(frame->GetForm(CFormVoiceCall::kFormId)) : nullptr;
        if (form == nullptr || form->m_lblCaller.m_hWnd == nullptr)
            return;
        form->ShowAllCalls();
        if (list == 2) {
            if (!IsConnected(g_ioman.Protocol().StatusRecord())) {
                form->m_lblCaller.SetFontHeight(26);
                form->m_lblCaller.SetWindowText(number);
            }
        } else {
            form->m_lblCaller.SetWindowText("");
            form->m_strDialText.Empty();
        }
    });
    // Save opens the phone book's add dialog; Send message fills the compose form's recipients.
    CFormLog::SetSaveNumber(
        [](const CString &number, const CString &name) { SaveNumberToPhoneBook(number, name); });
    CFormLog::ComposeTarget compose;
    compose.isSending = [] {
        CMainFrame *frame = CMainFrame::Running();
        CFormSMS *sms = frame != nullptr ? dynamic_cast<CFormSMS *>(frame->GetForm(CFormSMS::kFormId)) : nullptr;
        return sms != nullptr && sms->m_sending != FALSE;
    };
    compose.addRecipient = [](const CString &line) {
        CMainFrame *frame = CMainFrame::Running();
        if (CFormSMS *sms = frame != nullptr ? dynamic_cast<CFormSMS *>(frame->GetForm(CFormSMS::kFormId)) : nullptr)
            if (sms->m_recipientList.m_hWnd != nullptr)
                sms->AddRecipientLine(line);
    };
    compose.show = [] {
        CMainFrame *frame = CMainFrame::Running();
        if (frame == nullptr)
            return;
        // The form first (its lock may refuse), then its compose page.
        frame->OnViewSms();
        if (frame->m_nCurrentFormId == CFormSMS::kFormId)
            if (CFormSMS *sms = dynamic_cast<CFormSMS *>(frame->GetForm(CFormSMS::kFormId)))
                if (sms->m_hWnd != nullptr)
                    sms->SelectBox(0);
    };
    CFormLog::SetComposeTarget(std::move(compose));
    // Looking at the missed calls while the phone is idle ends the modem's missed-call notice:
    // the Voice Call form's End key (the end-call request).
    CFormLog::SetMissedTabShown([] {
        const DeviceStatusRecord &status = g_ioman.Protocol().StatusRecord();
        if (status.missedCalls == 0 || !g_ioman.IsLinkUp() || !IsIdle(status))
            return;
        CMainFrame *frame = CMainFrame::Running();
        if (CFormVoiceCall *form =
                frame != nullptr ? dynamic_cast<CFormVoiceCall *>(frame->GetForm(CFormVoiceCall::kFormId)) : nullptr)
            form->OnEndCall();
    });
}
