// The card's PIN and PUK prompts that the main window runs for events 28674 and 28675. What
// follows a request (success, another prompt, the settings at the card page) is decided by the
// modem's answers, which the device link handles.
#include "user_config.h"

#include "lock_dialogs.h"
#include "pin_dialogs.h"
#include "proto_codes.h"
#include "proto_requests.h"

namespace {

const char kCardRejected[] = "RUIM Card has been rejected.";
const char kCardBlocked[] =
    "RUIM Card Blocked. Check and try to enter an PUK code if you want to unblock.\n Or contact the service centers.";

// Prompts open on the UI thread (they are modal, but a device event may nest one in another).
int s_promptDepth = 0;
HHOOK s_messageHook = nullptr;

// The window that asked for the settings at the card page while a prompt was open.
HWND s_deferredCardPage = nullptr;

// While a prompt is open, the link's request to open the settings at the card page would put a
// second modal window over it and hold the card check; the request waits until the last prompt
// has closed and is posted again then. Only the link posts this command then: the main window
// is disabled.
LRESULT CALLBACK DeferCardPageCommand(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HC_ACTION && wParam == PM_REMOVE) {
        MSG *msg = reinterpret_cast<MSG *>(lParam);
        if (msg->message == WM_COMMAND && LOWORD(msg->wParam) == kCmdOpenSettings && msg->lParam == 0) {
            s_deferredCardPage = msg->hwnd;
            msg->message = WM_NULL;
        }
    }
    return ::CallNextHookEx(s_messageHook, nCode, wParam, lParam);
}

// Marks a prompt open for its lifetime.
class CardPromptScope {
public:
    CardPromptScope()
    {
        if (s_promptDepth++ == 0)
            s_messageHook = ::SetWindowsHookExA(WH_GETMESSAGE, &DeferCardPageCommand, nullptr, ::GetCurrentThreadId());
    }
    ~CardPromptScope()
    {
        if (--s_promptDepth == 0 && s_messageHook != nullptr) {
            ::UnhookWindowsHookEx(s_messageHook);
            s_messageHook = nullptr;
            if (s_deferredCardPage != nullptr)
                ::PostMessageA(s_deferredCardPage, WM_COMMAND, kCmdOpenSettings, 0);
            s_deferredCardPage = nullptr;
        }
    }
    CardPromptScope(const CardPromptScope &) = delete;
    CardPromptScope &operator=(const CardPromptScope &) = delete;
};

}  // namespace

bool CUserConfig::IsCardPromptOpen() { return s_promptDepth > 0; }

void CUserConfig::VerifyRuimPin()
{
    if (!g_pinVerifyMode)
        return;
    const PinStatus status = g_pinStatus.Get();
    if (status.lockState == 0 && status.pinLeft > 0) {
        CardPromptScope open;
        CVerifyPIN dlg;
        if (dlg.DoModal() == IDOK) {
            if (m_host)
                m_host->QueueRequest(MakeVerifyPin(dlg.m_pin));
        } else {
            g_cardReady = 0;
            if (m_host)
                m_host->QueueRequest(MakeHeaderOnly(kReqRejectCard));
        }
        return;
    }
    if (status.pinLeft == 0 && status.pukLeft == 0) {
        // No try of either code is left: the card is rejected, and no longer counts as ready.
        PromptMessage(kCardRejected);
        m_cardRejected = 1;
        g_cardReady = 0;
        if (m_host)
            m_host->QueueRequest(MakeHeaderOnly(kReqRejectCard));
    }
    // Otherwise the PIN lock is off, or only the PUK can help (event 28675).
}

void CUserConfig::VerifyRuimPuk()
{
    if (g_pinStatus.Get().pukLeft > 0) {
        {
            CardPromptScope open;
            CUnblockPIN dlg(m_host);
            if (dlg.DoModal() == IDOK)
                return;   // the dialog sent the unblock request
        }
        PromptMessage(kCardBlocked);
    } else {
        PromptMessage(kCardRejected);
        m_cardRejected = 1;
    }
    g_cardReady = 0;
    if (m_host)
        m_host->QueueRequest(MakeHeaderOnly(kReqRejectCard));
}
