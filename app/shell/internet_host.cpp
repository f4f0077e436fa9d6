// The Internet form's and the dial-up layer's hosts.
#include "internet_host.h"

#include <cstring>

#include "app_user.h"
#include "card_state.h"
#include "device_link.h"
#include "form_log.h"
#include "ioman.h"
#include "mainfrm.h"
#include "message_box.h"

namespace {

// Answers the Internet form's questions from the program's shared state: the device link, the user
// settings and the running main window. It keeps no data of its own, so each call sees the current
// values, and the main window is looked up anew because it may not exist. The dial-up layer gets
// its own set of callbacks, which end in the same message boxes and request queue.
class CAppInternetHost : public IInternetFormHost {
public:
    bool IsLinkUp() override { return g_ioman.IsLinkUp(); }
    DeviceStatusRecord LastStatus() override { return g_ioman.Protocol().StatusRecord(); }
    // LastStatus returns a copy, so the counters are written into the link's own record; later
    // LastStatus calls then include them.
    void SetByteCounters(int64_t received, int64_t sent) override
    {
        g_ioman.Protocol().StatusRecord().receivedBytes = received;
        g_ioman.Protocol().StatusRecord().sentBytes = sent;
    }
    bool IsCardReady() override { return g_cardReady.load() != 0; }
    bool IsCardRejected() override { return g_userConfig.m_cardRejected != 0; }
    bool CheckDataLock() override
    {
        // The one-time refusal: this press only uses it up.
        if (g_userConfig.m_skipLockPromptOnce) {
            // Cleared before returning, so the next press goes on to CheckLockCode.
            g_userConfig.m_skipLockPromptOnce = 0;
            return false;
        }
        return g_userConfig.CheckLockCode(CUserConfig::kLockData, CMainFrame::Running());
    }
    void BeginBusy(unsigned kind, bool end) override
    {
        // The flag is turned round here: end = true becomes FALSE for the frame. With no main
        // window the call is dropped.
        if (CMainFrame *frame = CMainFrame::Running())
            frame->BeginBusy(kind, end ? FALSE : TRUE);
    }
    int ShowMessageId(unsigned id, unsigned flags) override { return CMainFrame::HookedMessage(UINT(id), flags); }
    int ShowMessageText(const char *text, unsigned flags) override { return CMainFrame::HookedMessage(text, flags); }
    void QueueRequest(const std::vector<uint8_t> &packet) override { g_ioman.Protocol().QueueBuiltRequest(packet); }
    HWND MainWindow() override
    {
        CMainFrame *frame = CMainFrame::Running();
        return frame != nullptr ? frame->m_hWnd : nullptr;
    }
    int WindowsVersionCode() override
    {
        CMainFrame *frame = CMainFrame::Running();
        return frame != nullptr ? frame->m_nOsClass : 0;
    }
    bool AddInternetLog(uint64_t received, uint64_t sent, time_t since, uint32_t seconds,
                        const std::string &profile) override
    {
        return AddInternetUsage(received, sent, since, seconds, profile);
    }
    std::string LastConnProfile() override { return g_userConfig.m_general.LastConnProfile; }
    // The copy limit is the field's own size, terminator included, so the field has to stay an
    // array: sizeof a pointer would cut names to a few characters.
    void SetLastConnProfile(const std::string &name) override
    {
        // The setting holds 259 characters; a longer name cannot be dialled anyway.
        lstrcpynA(g_userConfig.m_general.LastConnProfile, name.c_str(),
                  int(sizeof g_userConfig.m_general.LastConnProfile));
    }
    CString UserFolder() override { return g_userConfig.m_userFolder; }
};

}  // namespace

// A duration above the int range is capped, not wrapped: 3000000000 seconds is logged as
// 2147483647 instead of a negative number.
bool AddInternetUsage(uint64_t received, uint64_t sent, time_t since, uint32_t seconds, const std::string &profile)
{
    CMainFrame *frame = CMainFrame::Running();
    // The cast yields null both for a missing form and for one of another type, so either case
    // returns false.
    CFormLog *log = frame != nullptr ? dynamic_cast<CFormLog *>(frame->GetForm(CFormLog::kFormId)) : nullptr;
    if (log == nullptr)
        return false;
    // The log keeps durations of 0 to 2^31-1 seconds.
    const int duration = seconds > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(seconds);
    log->AddInternetLog(received, sent, static_cast<__int64>(since), duration, profile.c_str());
    return true;
}

void InstallInternetHosts()
{
    // Static because the form is given its address, which has to stay valid after this function
    // returns.
    static CAppInternetHost host;
    CFormInternet::SetHost(&host);
    RasLayHost ras;
    // These lambdas capture nothing, so they stay usable once the local ras is gone.
    ras.mainWindow = [] {
        CWnd *main = AfxGetMainWnd();
        return main != nullptr ? main->m_hWnd : HWND(nullptr);
    };
    ras.showText = [](const char *text, UINT flags) { return CMainFrame::HookedMessage(text, flags); };
    ras.showId = [](UINT id, UINT flags) { return CMainFrame::HookedMessage(id, flags); };
    ras.queueRequest = [](const std::vector<uint8_t> &packet) { return g_ioman.Protocol().QueueBuiltRequest(packet); };
    SetRasLayHost(ras);
}
