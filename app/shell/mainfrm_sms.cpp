// The compose form's host: the device link, the modem's clock, the settings and the inbox form.
#include "mainfrm_sms.h"

#include <cstdio>
#include <memory>

#include "app_user.h"
#include "call_log_dlg.h"
#include "form_inbox.h"
#include "form_sms.h"
#include "ioman.h"
#include "mainfrm.h"
#include "picker_dlgs.h"
#include "search_dlg.h"

// A friend of the main window: it reaches the inbox form.
class SmsFormHost : public ISmsFormHost {
public:
    CMainFrame* m_frame = nullptr;

    bool IsLinkUp() override { return m_frame != nullptr && m_frame->Link().IsLinkUp(); }
    bool QueueRequest(const std::vector<uint8_t>& packet) override
    {
        return m_frame != nullptr && m_frame->Link().Protocol().QueueBuiltRequest(packet);
    }
    CString ModemClockText() override
    {
        if (m_frame == nullptr)
            return CString();
        const DeviceStatusRecord& s = m_frame->Link().Protocol().StatusRecord();
        CString text;
        text.Format("%04d-%02d-%02d %02d:%02d:%02d", s.year, s.month, s.day, s.hour, s.minute, s.second);
        return text;
    }
    BYTE SaveLocation() override { return g_userConfig.m_sms.def_save_location; }
    bool ModemTakesPlus() override { return (g_userConfig.m_call.Option & 0x40) != 0; }
    CString IntlPrefix() override
    {
        char prefix[sizeof g_userConfig.m_call.intcall_code + 1] = {};
        std::snprintf(prefix, sizeof prefix, "%s", g_userConfig.m_call.intcall_code);
        return CString(prefix);
    }
    void RefillInbox(int nTab) override
    {
        CFormInbox* inbox = m_frame != nullptr ? m_frame->InboxForm() : nullptr;
        if (inbox != nullptr && inbox->GetCurrentTab() == nTab)
            inbox->FillList(nTab);
    }
    void RefileSentCopy(POSITION pos) override
    {
        if (CFormInbox* inbox = m_frame != nullptr ? m_frame->InboxForm() : nullptr)
            inbox->FileSentCopy(pos);
    }
    int Message(LPCTSTR lpszText, UINT nFlags) override
    {
        return m_frame != nullptr ? m_frame->Message(lpszText, nFlags) : IDOK;
    }
};

namespace {
SmsFormHost g_smsHost;

// The compose form's phone-book search: the chosen recipients go straight into its list.
BOOL RunRecipientSearch(CFormSMS* pForm, const CString& strSearch)
{
    return SearchRecipients(pForm, strSearch, [pForm](const CString& line) { pForm->AddRecipientLine(line); }) ? TRUE
                                                                                                              : FALSE;
}
// The compose form's call history: the call-history dialog, modal and without a parent.
BOOL RunCallHistory(CString& strNumber)
{
    CCallLogDlg dlg;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strNumber = dlg.m_strResult;
    return TRUE;
}
// The compose form's pickers: made hidden on first use; the form shows, keeps and ends them.
CDialog* MakePicker(int nKind, CFormSMS* pOwner)
{
    std::unique_ptr<CPickerDlg> picker;
    switch (nKind) {
    case CFormSMS::kTemplates:
        picker.reset(new CTemplatesDlg(pOwner));
        break;
    case CFormSMS::kSpecialChars:
        picker.reset(new CSpecialCharDlg(pOwner));
        break;
    case CFormSMS::kEmoticons:
        picker.reset(new CEmoticonDlg(pOwner));
        break;
    default:
        return nullptr;
    }
    if (!picker->Create())
        return nullptr;
    return picker.release();
}
} // namespace

void InstallSmsFormHost(CMainFrame* pFrame)
{
    g_smsHost.m_frame = pFrame;
    CFormSMS::SetHost(&g_smsHost);
    CFormSMS::s_searchRunner = &RunRecipientSearch;
    CFormSMS::s_callHistoryRunner = &RunCallHistory;
    CFormSMS::s_pickerFactory = &MakePicker;
}

void RemoveSmsFormHost(CMainFrame* pFrame)
{
    if (g_smsHost.m_frame != pFrame)
        return;
    g_smsHost.m_frame = nullptr;
    CFormSMS::SetHost(nullptr);
}
