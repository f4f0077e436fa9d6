// The message forms' host.
#include "sms_host.h"

#include <cstring>
#include <string>

#include "app_user.h"
#include "device_link.h"
#include "form_sms.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "mainfrm.h"
#include "message_box.h"
#include "messaging_host.h"
#include "resource.h"

namespace {

// A zero-terminated text in a fixed field (the terminator may be missing when the field is full).
template <size_t N>
std::string FieldText(const char (&field)[N])
{
    // The bound keeps the read inside the field: a 4-character array holding "1234" without a
    // terminator gives all 4 characters.
    return std::string(field, strnlen(field, N));
}

// Connects the message forms to the running program, turning each interface call into one on the
// device link, the user's settings or the main window. It keeps no data of its own: the window and
// the compose form are looked up at each call, so the calls also work before the window exists or
// after it has gone, and then do nothing or return false.
class CAppSmsHost : public IMessagingHost {
public:
    bool QueueRequest(const std::vector<uint8_t> &packet) override
    {
        return g_ioman.Protocol().QueueBuiltRequest(packet);
    }

    SmsReceptionSettings SmsSettings() override
    {
        // The leading :: is needed, because inside this class the plain name SmsSettings means the
        // method. The result is a copy, so later changes to the settings do not reach a caller
        // that holds it.
        const ::SmsSettings &s = g_userConfig.m_sms;
        SmsReceptionSettings r;
        r.option = s.Option;
        r.saveLocation = s.def_save_location;
        r.callCentre = FieldText(s.def_call_center_num);
        // Unused entries are added too, as empty strings, so positions in both lists match the
        // stored arrays and a reader must expect empty texts.
        for (const auto &n : s.sapm_num)
            r.spamNumbers.push_back(FieldText(n));
        for (const auto &w : s.sapm_word)
            r.spamWords.push_back(FieldText(w));
        return r;
    }

    CString UserFolder() override { return g_userConfig.m_userFolder; }

    bool IsLinkUp() override { return g_ioman.IsLinkUp(); }
    bool InDataCall() override
    {
        // The record is judged only while the link is up, so a status left from an earlier
        // connection does not count as a call.
        const DeviceStatusRecord &status = g_ioman.Protocol().StatusRecord();
        return g_ioman.IsLinkUp() && IsDataSession(status);
    }
    bool FillCompose(const std::vector<CString> &recipients, const CString &body, bool focusBody) override
    {
        // The page is filled before it is shown, and focus is set last, so that showing the page
        // cannot move it afterwards. False means nothing was filled.
        CFormSMS *form = ComposeForm();
        if (form == nullptr)
            return false;
        form->FillPage(recipients, body);
        ShowComposeForm();
        if (focusBody)
            form->FocusBodyEnd();
        return true;
    }
    void SendCompose() override
    {
        // There is no result here; FillCompose's return value is what tells a caller whether a
        // form exists.
        if (CFormSMS *form = ComposeForm())
            form->OnSend();
    }
    void ShowComposeForm() override
    {
        if (CMainFrame *frame = CMainFrame::Running())
            frame->OnViewSms();
    }
    // The phone book's add dialog for a new contact on the PC; the phone-book form shows it.
    void SaveNumber(const CString &number) override
    {
        SaveNumberToPhoneBook(number);
    }
    int Message(LPCTSTR text, UINT flags) override { return CMainFrame::HookedMessage(text, flags); }

private:
    // The compose form with its window, or null.
    static CFormSMS *ComposeForm()
    {
        // The cast gives null for a missing form as well as for one of another class, so one test
        // below covers both.
        CMainFrame *frame = CMainFrame::Running();
        CFormSMS *form = frame != nullptr ? dynamic_cast<CFormSMS *>(frame->GetForm(CFormSMS::kFormId)) : nullptr;
        return form != nullptr && form->m_hWnd != nullptr ? form : nullptr;
    }

public:
    // The main window's popups of new messages and voice mail.
    void NewMessageFiled() override
    {
        // A filed message closes the popup; NewMessagesCounted is the call that reports new
        // counts.
        if (CMainFrame *frame = CMainFrame::Running())
            frame->CloseNewMessagePopup();
    }
    void NewMessagesCounted(int total, int normal, int interactive, int urgent, int emergency, int page) override
    {
        if (CMainFrame *frame = CMainFrame::Running())
            frame->OnSmsReceived(total, normal, interactive, urgent, emergency, page);
    }
    void VoiceMailArrived(int count) override
    {
        if (CMainFrame *frame = CMainFrame::Running())
            frame->OnVoiceMailReceived(count);
    }
};

} // namespace

void InstallSmsHost()
{
    // Static, so the pointer handed over stays valid after this function returns, and a repeated
    // call installs the same object.
    static CAppSmsHost host;
    SetMessagingHost(&host);
}
