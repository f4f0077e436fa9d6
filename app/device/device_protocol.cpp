// The device protocol on the link (see device_protocol.h).
#include "device_protocol.h"

#include <cstdio>

#include "card_state.h"
#include "ioman.h"
#include "message_window.h"
#include "proto_config.h"
#include "shell_text.h"

std::atomic<int> g_callWaiting{0};

namespace {

const wchar_t kHandoverClass[] = L"LumoLinkHandover";
const UINT kRunOnUiThread = WM_APP + 0x4C;  // lParam: std::function<void()>*

const char kProgramKey[] = "Software\\Norvane\\lumo";
const char kAppNameValue[] = "Application_name";
const char kDefaultAppName[] = "Tellaro";

// A string value of the program's registry section, or fallback.
std::string ProgramSetting(const char* section, const char* name, const char* fallback) {
    std::string path = std::string(kProgramKey) + "\\" + section;
    char buf[256];
    DWORD size = sizeof buf;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) == ERROR_SUCCESS)
        return buf;
    return fallback;
}

}  // namespace

// What the answer handling does outside itself, carried out on the link.
class CDeviceProtocol::Sink : public IDeviceLinkSink {
public:
    explicit Sink(CDeviceProtocol& p) : m_p(p) {}

    void SendEvent(uint32_t code, intptr_t lParam) override { m_p.m_io.SendEvent(code, lParam); }
    void PostEvent(uint32_t code, intptr_t lParam) override { m_p.m_io.PostEvent(code, lParam); }
    void ShowMessage(const char* text) override { m_p.Host().ShowMessage(text); }

    void StoreStatus(const DeviceStatusRecord& record) override {
        m_p.RunOnUiThread([&] { m_p.m_statusRecord = record; });
    }
    void StoreText(DeviceText which, const char* text) override {
        m_p.RunOnUiThread([&] {
            m_p.m_texts[int(which)] = text;
            if (which == DeviceText::A) m_p.UpdateTitle();
        });
    }
    void StoreReply4(uint16_t value) override {
        m_p.RunOnUiThread([&] { m_p.m_reply4 = value; });
    }
    void StoreDeviceUser(const char* name) override {
        m_p.RunOnUiThread([&] { m_p.Host().SetDeviceUserName(name); });
    }
    void ApplyOptionBit(OptionBlock block, uint8_t bit, bool set) override {
        m_p.RunOnUiThread([&] { m_p.Host().SetOptionBit(block, bit, set); });
    }
    void StoreSmsSaveLocation(uint8_t location) override {
        m_p.RunOnUiThread([&] { m_p.Host().SetSmsSaveLocation(location); });
    }
    void SetCardRejected(bool rejected) override {
        m_p.RunOnUiThread([&] { m_p.Host().SetCardRejected(rejected); });
    }

    bool IsStatusPollRunning() override { return m_p.Host().IsStatusPollRunning(); }
    void OnPowerDownDone() override {
        HWND wnd = m_p.m_io.GetMainWindow();
        // Posted: closing the window may stop the link, which waits for this thread.
        if (wnd && !m_p.Host().IsNotPoweringDown()) PostMessageW(wnd, WM_CLOSE, 0, 0);
    }
    void OpenSettingsAtCardPage() override {
        HWND wnd = m_p.m_io.GetMainWindow();
        if (!wnd) return;
        m_p.RunOnUiThread([&] { m_p.Host().SetOpenCardPage(true); });
        // The settings sheet is modal: posted, so that the link is not held while it is open.
        PostMessageW(wnd, WM_COMMAND, kCmdOpenSettings, 0);
    }
    void StartTimer(unsigned id, unsigned ms) override {
        HWND wnd = m_p.m_io.GetMainWindow();
        if (!wnd) return;
        // A timer belongs to the thread of its window.
        m_p.RunOnUiThread([&] { SetTimer(wnd, id, ms, nullptr); });
    }
    void Pause(unsigned ms) override { Sleep(ms); }
    bool QueueRequest(PacketBytes packet) override { return m_p.m_io.QueueRequest(packet); }

private:
    CDeviceProtocol& m_p;
};

CDeviceProtocol::CDeviceProtocol(CIOMan& io)
    : m_io(io), m_host(&m_defaultHost), m_sink(new Sink(*this)), m_answers(*m_sink) {}

CDeviceProtocol::~CDeviceProtocol() {
    if (m_handover) DestroyWindow(m_handover);
    delete m_sink;
}

void CDeviceProtocol::SetHost(IDeviceLinkHost* host) { m_host.store(host ? host : &m_defaultHost); }

void CDeviceProtocol::InstallProtocol() {
    if (m_installed) return;
    m_installed = true;

    m_handover = CreateMessageWindow(kHandoverClass, &CDeviceProtocol::HandoverProc, L"", this);
    if (m_handover) m_handoverThread = GetCurrentThreadId();

    // Every answer code with handling goes through the one dispatch.
    for (uint16_t code = 1; code <= kMaxAnswerCode; ++code) {
        if (AnswerMinLength(code) == 0) continue;
        m_io.SetAnswerHandler(code, [this](const uint8_t* packet, size_t length) {
            if (!m_answers.Dispatch(packet, length)) {
                char text[80];
                std::snprintf(text, sizeof text, "lumo: answer %u of %u bytes dropped\n",
                              unsigned(PacketCode(packet, length)), unsigned(length));
                OutputDebugStringA(text);
            }
        });
    }

    // A request the link gave up unanswered (one that is never repeated): the user hears that
    // the modem did not answer, and a long operation it began is over.
    m_io.SetUnansweredHandler([this](uint16_t code) {
        m_sink->ShowMessage(kModemDidNotAnswer);
        if (uint32_t busy = RequestBusyKind(code, Host().IsStatusPollRunning())) m_io.SendEvent(kEvEndBusy, busy);
        // After a PIN request nobody knows what the card did with it: the card check runs
        // again (request 120 may be repeated), so that the start-up chain goes on.
        if (code >= kReqSetPinLock && code <= kReqUnblockPin) {
            m_answers.BeginCardCheck();
            m_io.QueueRequest(MakeHeaderOnly(kReqPinStatus));
        }
    });
}

LRESULT CALLBACK CDeviceProtocol::HandoverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kRunOnUiThread) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CDeviceProtocol::RunOnUiThread(const std::function<void()>& fn) {
    if (m_handover && m_io.GetMainWindow() && GetCurrentThreadId() != m_handoverThread)
        SendMessageW(m_handover, kRunOnUiThread, 0, reinterpret_cast<LPARAM>(&fn));
    else
        fn();
}

void CDeviceProtocol::UpdateTitle() {
    HWND wnd = m_io.GetMainWindow();
    if (!wnd) return;
    std::string app = ProgramSetting("Settings", kAppNameValue, kDefaultAppName);
    const CString title = FormatMainTitle(CString(app.c_str()), CString(m_texts[int(DeviceText::A)].c_str()),
                                          CString(Host().CurrentUserName().c_str()), false);
    SetWindowTextA(wnd, title.GetString());
}

std::string CDeviceProtocol::DeviceAccessText() {
    return ProgramSetting(kDeviceAccessSection, kDeviceAccessValue, kDefaultDeviceAccessText);
}

bool CDeviceProtocol::Submit(const PacketBytes& packet, uint32_t busy) {
    if (!m_io.QueueRequest(packet)) return false;
    if (busy) m_io.SendEvent(kEvBeginBusy, busy);
    return true;
}

bool CDeviceProtocol::QueueBuiltRequest(const PacketBytes& packet) {
    uint16_t code = PacketCode(packet.data(), packet.size());
    return Submit(packet, RequestBusyKind(code, Host().IsStatusPollRunning()));
}

bool CDeviceProtocol::WriteCardGroupName(uint8_t index, const char* name) {
    return Submit(MakeWriteCardGroupName(index, name), 0);
}

bool CDeviceProtocol::Dial(const char* number) { return Submit(MakeDial(number), 0); }

bool CDeviceProtocol::RequestDeviceUser() { return SubmitHeaderOnly(kReqDeviceUser); }
bool CDeviceProtocol::RequestDeviceText8() { return SubmitHeaderOnly(kReqDeviceText8); }
bool CDeviceProtocol::RequestActivationState() { return SubmitHeaderOnly(kReqActivationState); }
bool CDeviceProtocol::RequestServiceInfo() { return SubmitHeaderOnly(kReqServiceInfo); }
bool CDeviceProtocol::RequestDeviceBookMap() { return SubmitHeaderOnly(kReqDeviceBookMap); }
bool CDeviceProtocol::RequestCardBookCapacity() { return SubmitHeaderOnly(kReqCardBookCapacity); }
bool CDeviceProtocol::RequestCardBookMap() { return SubmitHeaderOnly(kReqCardBookMap); }
bool CDeviceProtocol::EndCall() { return SubmitHeaderOnly(kReqEndCall); }
bool CDeviceProtocol::AnswerCall() { return SubmitHeaderOnly(kReqAnswerCall); }

bool CDeviceProtocol::RequestStartupInfo() {
    bool all = true;
    for (uint16_t code : {kReqDeviceUser, kReqDeviceText2, kReqDeviceText3, kReqStartup12, kReqDeviceText8,
                          kReqDeviceText10, kReqEndCall})
        all = SubmitHeaderOnly(code) && all;
    return all;
}

bool CDeviceProtocol::SendHandshake() {
    if (!Submit(MakeHandshake(DeviceAccessText().c_str()), 0)) return false;
    m_io.SendEvent(kEvHandshakeSent, 0);
    return true;
}

bool CDeviceProtocol::RequestPowerDown() {
    // Cleared first, so that the answer closes the window even when it comes at once; set
    // again when the request could not go out, so that exit keeps asking its questions.
    Host().SetNotPoweringDown(false);
    if (Submit(MakePowerDown(), 0)) return true;
    Host().SetNotPoweringDown(true);
    return false;
}

bool CDeviceProtocol::RequestPinStatus() {
    Host().SetCardRejected(false);
    m_answers.BeginCardCheck();
    // The short watchdog of the start-up queries ends here, before this request goes out: in
    // the link and in the settings.
    m_io.SetFastWatchdog(false);
    Host().ClearFastWatchdog();
    if (!SubmitHeaderOnly(kReqPinStatus)) return false;
    // Verify mode: the start-up PIN check is under way (the link clears it when it goes down).
    // Its answer reaches the window only after this returns.
    g_pinVerifyMode = 1;
    return true;
}

bool CDeviceProtocol::VerifyPin() { return Submit(m_answers.BuildVerifyPin(), 0); }
