// What the phone-book form and its dialog ask of the rest of the program: the device link, the
// Voice Call and message forms, the forms that show caller names, and the message boxes.
#include "device_link.h"
#include "form_inbox.h"
#include "form_log.h"
#include "form_phonebook.h"
#include "form_sms.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "mainfrm.h"
#include "message_box.h"
#include "phonebook_add_dlg.h"

void SaveNumberToPhoneBook(const CString &number, const CString &name)
{
    CPhoneBookAddDlg dlg;
    dlg.m_storage = 0;
    dlg.m_mobile = number;
    dlg.m_name = name;
    if (dlg.DoModal() != IDOK)
        return;
    if (CMainFrame *frame = CMainFrame::Running())
        if (CFormPhoneBook *book = dynamic_cast<CFormPhoneBook *>(frame->GetForm(CFormPhoneBook::kFormId)))
            if (book->m_hWnd != nullptr)
                book->RefreshView();
}

void InstallPhoneBookHooks()
{
    // The link itself is handed over when the main window starts it (CMainFrame::StartDeviceLink).
    CFormPhoneBook::SetMessageBox([](LPCTSTR text, UINT flags) {
        return CMainFrame::HookedMessage(text, flags);
    });
    CFormPhoneBook::SetDataSessionCheck([] {
        const DeviceStatusRecord &status = g_ioman.Protocol().StatusRecord();
        return g_ioman.IsLinkUp() && IsDataSession(status);
    });
    CFormPhoneBook::SetContactsChangedHandler([] {
        CMainFrame *frame = CMainFrame::Running();
        if (frame == nullptr)
            return;
        if (CFormLog *log = dynamic_cast<CFormLog *>(frame->GetForm(CFormLog::kFormId)))
            log->RefreshList();
        if (CFormVoiceCall *voice = dynamic_cast<CFormVoiceCall *>(frame->GetForm(CFormVoiceCall::kFormId)))
            voice->UpdateCallDisplay();
        if (CFormInbox *inbox = dynamic_cast<CFormInbox *>(frame->GetForm(CMainFrame::kFormInbox))) {
            const int tab = inbox->GetCurrentTab();
            if (tab != 0)
                inbox->FillList(tab);
        }
    });
    // No recipients are handed over while the message form sends: its end would clear them.
    CFormPhoneBook::SetSendingCheck([] {
        CMainFrame *frame = CMainFrame::Running();
        CFormSMS *sms = frame != nullptr ? dynamic_cast<CFormSMS *>(frame->GetForm(CFormSMS::kFormId)) : nullptr;
        return sms != nullptr && sms->m_sending != FALSE;
    });
    // Group names go to the card too, while the link is up.
    CFormPhoneBook::SetGroupNameWriter([](int index, const CString &name) {
        CMainFrame *frame = CMainFrame::Running();
        return frame != nullptr && index >= 0 && index <= 0xFF && frame->Link().IsLinkUp() &&
               frame->Link().Protocol().WriteCardGroupName(static_cast<uint8_t>(index), name.GetString());
    });
    // The compose form shows and takes the recipient entries into its list.
    CFormPhoneBook::SetMessageHandler([](const std::vector<CString> &entries) {
        CMainFrame *frame = CMainFrame::Running();
        if (frame == nullptr)
            return;
        frame->OnViewSms();
        CFormSMS *sms = dynamic_cast<CFormSMS *>(frame->GetForm(CMainFrame::kFormSms));
        if (sms != nullptr && sms->m_hWnd != nullptr) {
            for (const CString &e : entries)
                sms->AddRecipientLine(e);
        }
    });
}
