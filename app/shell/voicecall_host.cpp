// The Voice Call form's host.
#include "voicecall_host.h"

#include <cstring>

#include "app_user.h"
#include "call_log_dlg.h"
#include "card_state.h"
#include "device_link.h"
#include "device_protocol.h"
#include "form_phonebook.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "mainfrm.h"
#include "message_box.h"
#include "search_dlg.h"

namespace {

// The main window's timer that forgets a number typed while idle (handled in mainfrm_startup.cpp).
constexpr UINT_PTR kTimerDialKeys = 5376;
// Ten seconds, in the milliseconds SetTimer takes.
constexpr UINT kDialKeysMs = 10000;

// Keeps no state of its own: each call reads the globals or asks CMainFrame::Running() again, so
// no window pointer is held between calls. Where that gives null, setters do nothing and getters
// return a fixed answer.
class CAppVoiceCallHost : public IVoiceCallHost {
public:
    bool IsLinkUp() override { return g_ioman.IsLinkUp(); }
    // Returned by value, so the caller holds a copy that does not follow later status changes.
    DeviceStatusRecord LastStatus() override { return g_ioman.Protocol().StatusRecord(); }
    bool QueueRequest(const std::vector<uint8_t> &packet) override
    {
        return g_ioman.Protocol().QueueBuiltRequest(packet);
    }
    bool IsCardReady() override { return g_cardReady.load() != 0; }
    // Builds a fresh snapshot on each call; a change to the settings or the main window shows only
    // in the next one.
    dialrules::DialContext DialContext() override
    {
        dialrules::DialContext c;
        // With no main window the activation and emergency fields keep the defaults of
        // DialContext.
        if (CMainFrame *frame = CMainFrame::Running()) {
            c.activationNeeded = frame->m_bActivationNeeded != 0;
            c.emergencyCount = frame->m_nEmergencyCount;
            // The slot must be taken by reference: a plain auto would decay to a pointer and
            // sizeof would no longer give the array's length. strnlen stops at that length if a
            // slot has no terminator. Empty slots are added too, so positions match the frame's
            // array.
            for (const auto &slot : frame->m_szEmergency)
                c.emergency.emplace_back(slot, strnlen(slot, sizeof slot));
        }
        // Bit 6 alone decides: 0x47 & 0x40 is 0x40, so true, while 0x3F gives false.
        c.keepPlus = (g_userConfig.m_call.Option & 0x40) != 0;
        c.intlCallCode.assign(g_userConfig.m_call.intcall_code,
                              strnlen(g_userConfig.m_call.intcall_code, sizeof g_userConfig.m_call.intcall_code));
        // Bit 0 alone counts: 0x05 gives true, 0x04 false.
        c.programLocked = (g_userConfig.m_lock.Option & 0x01) != 0;
        return c;
    }
    bool CheckLockCode(int type) override { return g_userConfig.CheckLockCode(type, CMainFrame::Running()); }
    int ShowMessageId(unsigned id, unsigned flags) override { return CMainFrame::HookedMessage(UINT(id), flags); }
    int ShowMessageText(const char *text, unsigned flags) override { return CMainFrame::HookedMessage(text, flags); }
    CString LastCallTime() override
    {
        CMainFrame *frame = CMainFrame::Running();
        return frame != nullptr ? frame->LastCallTime() : CString();
    }
    bool IdleDisplayAllowed() override
    {
        CMainFrame *frame = CMainFrame::Running();
        // Without a main window the answer is yes, unlike DialTextInUse and FormsEnabled, which
        // then say no.
        return frame == nullptr || frame->IdleDisplayAllowed();
    }
    void AllowIdleDisplay(bool allowed) override
    {
        if (CMainFrame *frame = CMainFrame::Running())
            frame->AllowIdleDisplay(allowed);
    }
    bool DialTextInUse() override
    {
        CMainFrame *frame = CMainFrame::Running();
        return frame != nullptr && frame->DialTextInUse();
    }
    void MarkDialTextInUse(bool inUse) override
    {
        if (CMainFrame *frame = CMainFrame::Running())
            frame->MarkDialTextInUse(inUse);
    }
    bool FormsEnabled() override
    {
        CMainFrame *frame = CMainFrame::Running();
        return frame != nullptr && frame->m_bFormsEnabled != 0;
    }
    // The count of incoming calls is kept with the device event flags.
    int IncomingCallCount() override { return g_incomingCallCount; }
    // Reading leaves the flag set; it takes ClearCallWaiting to reset it.
    bool CallWaiting() override { return g_callWaiting.load() != 0; }
    void ClearCallWaiting() override { g_callWaiting.store(0); }
    void StartDialKeyTimer() override
    {
        // Calling this again while the timer runs restarts the ten seconds, since the window and
        // id are the same. With no callback the tick arrives as WM_TIMER at the main window.
        if (CMainFrame *frame = CMainFrame::Running())
            frame->SetTimer(kTimerDialKeys, kDialKeysMs, nullptr);
    }
    void SetCompactSize() override
    {
        if (CMainFrame *frame = CMainFrame::Running())
            frame->SetCompactSize();
    }
    // The phone book's add dialog, on the PC with the number filled in.
    void SaveToPhoneBook(const CString &number) override
    {
        SaveNumberToPhoneBook(number);
    }
    bool PickFromPhoneBook(CString &number) override { return SearchNumberToCall(CMainFrame::Running(), number); }
    bool PickFromCallHistory(CString &result) override
    {
        CCallLogDlg dlg;
        // On cancel the caller's string is left untouched.
        if (dlg.DoModal() != IDOK)
            return false;
        result = dlg.m_strResult;
        return true;
    }
};

}  // namespace

void InstallVoiceCallHost()
{
    // Static because the form is handed only a pointer: the object must outlive this call. Calling
    // again sets the same object.
    static CAppVoiceCallHost host;
    CFormVoiceCall::SetHost(&host);
}
