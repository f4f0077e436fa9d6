// The message forms' host.
#include "sms_host.h"

#include <cstring>
#include <string>

#include "app_user.h"
#include "device_link.h"
#include "ioman.h"
#include "messaging_host.h"
#include "resource.h"

namespace {

// A zero-terminated text in a fixed field (the terminator may be missing when the field is full).
template <size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

class CAppSmsHost : public IMessagingHost {
public:
    bool QueueRequest(const std::vector<uint8_t> &packet) override { return g_ioman.QueueBuiltRequest(packet); }

    SmsReceptionSettings SmsSettings() override
    {
        const ::SmsSettings &s = g_userConfig.m_sms;
        SmsReceptionSettings r;
        r.option = s.Option;
        r.saveLocation = s.def_save_location;
        r.callCentre = FieldText(s.def_call_center_num);
        for (const auto &n : s.sapm_num)
            r.spamNumbers.push_back(FieldText(n));
        for (const auto &w : s.sapm_word)
            r.spamWords.push_back(FieldText(w));
        return r;
    }

    CString UserFolder() override { return g_userConfig.m_userFolder; }

    void ShowComposePage() override
    {
        if (CWnd *main = AfxGetMainWnd())
            main->PostMessage(WM_COMMAND, ID_VIEW_SMS, 0);
    }
};

} // namespace

void InstallSmsHost()
{
    static CAppSmsHost host;
    SetMessagingHost(&host);
}
