// The Voice Call form on a real window over the real device link against the modem simulator
// (see simrun): the requests the simulator receives, byte for byte, for the dial pad, dialling,
// flash, key tones, volume, answering a ringing and a waiting call and the End key; the caller
// named from the phone book; the form's pictures idle, dialling and in a call.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afxwin.h"
#include "call_log.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "link_host_window.h"
#include "person.h"
#include "proto_codes.h"
#include "proto_requests.h"
#include "screen_shot.h"
#include "sim_fixtures.h"
#include "test_app.h"

namespace {

// The form's view of the program, over the link.
struct LinkVoiceHost : IVoiceCallHost {
    explicit LinkVoiceHost(CIOMan &io) : io(io) {}
    CIOMan &io;
    dialrules::DialContext context;
    std::vector<int> gatesAsked;
    bool gatesPass = true;
    std::vector<std::string> messages;
    bool waiting = false;
    int dialTextInUse = 0;
    BYTE showIdle = 1;
    CString lastCallTime;

    bool IsLinkUp() override { return io.IsLinkUp(); }
    DeviceStatusRecord LastStatus() override { return io.Protocol().StatusRecord(); }
    bool QueueRequest(const std::vector<uint8_t> &packet) override { return io.Protocol().QueueBuiltRequest(packet); }
    bool IsCardReady() override { return true; }
    dialrules::DialContext DialContext() override { return context; }
    bool CheckLockCode(int type) override
    {
        gatesAsked.push_back(type);
        return gatesPass;
    }
    int ShowMessageId(unsigned id, unsigned) override
    {
        messages.push_back(std::to_string(id));
        return IDOK;
    }
    int ShowMessageText(const char *text, unsigned) override
    {
        messages.push_back(text);
        return IDOK;
    }
    CString LastCallTime() override { return lastCallTime; }
    bool IdleDisplayAllowed() override { return showIdle != 0; }
    void AllowIdleDisplay(bool allowed) override { showIdle = allowed ? 1 : 0; }
    bool DialTextInUse() override { return dialTextInUse != 0; }
    void MarkDialTextInUse(bool inUse) override { dialTextInUse = inUse ? 1 : 0; }
    bool FormsEnabled() override { return true; }
    int IncomingCallCount() override { return 1; }
    bool CallWaiting() override { return waiting; }
    void ClearCallWaiting() override { waiting = false; }
    void StartDialKeyTimer() override {}
    void SetCompactSize() override {}
    void SaveToPhoneBook(const CString &) override {}
    bool PickFromPhoneBook(CString &) override { return false; }
    bool PickFromCallHistory(CString &) override { return false; }
};

std::string KeyFrame(int code)
{
    char hex[32];
    std::snprintf(hex, sizeof hex, "4B 00 21 00 %02X", code);
    return hex;
}

using testsupport::DialFrameHex;

const std::string kEnd = "4B 00 1F 00";
const std::string kAnswer = "4B 00 20 00";

class VoiceCallFormSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::ConnectSim(m_sim));
        ASSERT_TRUE(m_sim.Command("reset"));
        ASSERT_TRUE(m_sim.Command("set ring_polls 1"));
        ASSERT_TRUE(testsupport::LoadLanguageLibrary());

        m_io = std::make_unique<CIOMan>();
        m_window = std::make_unique<LinkHostWindow>(*m_io);
        ASSERT_TRUE(m_window->Create());
        m_io->Protocol().InstallProtocol();
        m_io->SetPortLookup(nullptr);
        m_io->SetComNumber(m_sim.ComNumber());
        m_host = std::make_unique<LinkVoiceHost>(*m_io);
        m_host->context.emergency = {"911", "112", ""};
        m_host->context.emergencyCount = 2;
        m_host->context.intlCallCode = "00";
        CFormVoiceCall::SetHost(m_host.get());

        // A frame of the main window's width for the form.
        m_frame = CreateWindowExA(0, "STATIC", "Voice Call", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 512,
                                  400, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_frame);
        m_form = new CFormVoiceCall;
        RECT r = {0, 0, 506, 370};
        ASSERT_TRUE(m_form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, CWnd::FromHandle(m_frame), 0x3000));
        m_form->OnInitialUpdate();

        // The main window's part: each status answer refreshes the form; every event goes to
        // the form's own event handling (the caller's number of answer 38 among them).
        m_window->SetHandler([this](const LinkHostWindow::Event &e) {
            if (e.code == kEvStatus) {
                const DeviceStatusRecord s = m_io->Protocol().StatusRecord();
                m_form->OnStatusRefresh(s, s.phoneState == 3 ? "Calling..." : "", m_prevPhone, m_prevSub);
                m_prevPhone = s.phoneState;
                m_prevSub = s.subState;
            }
            m_form->OnDeviceEvent(e.code, e.lParam);
        });
        m_io->Start(0);
        ASSERT_TRUE(m_io->IsLinkUp());
        ASSERT_TRUE(StatusRoundTrip());
        ASSERT_TRUE(m_sim.Command("call-frames clear"));
    }
    void TearDown() override
    {
        if (m_io) m_io->Stop();
        if (m_form != nullptr) m_form->DestroyWindow();
        if (m_frame != nullptr) DestroyWindow(m_frame);
        CFormVoiceCall::SetHost(nullptr);
        g_phoneBook.RemoveAll();
        theCallLogList.RemoveAll();
        m_window.reset();
        m_io.reset();
    }

    bool StatusRoundTrip()
    {
        const size_t before = m_window->Count(kEvStatus);
        m_io->RequestStatusPoll();
        return LinkHostWindow::PumpUntil([&] { return m_window->Count(kEvStatus) > before; }, 5000);
    }

    // Requests go one at a time, in order: once the answer of a request queued now is back,
    // every request queued before it has reached the simulator.
    bool Barrier()
    {
        const size_t before = m_window->Count(kEvServiceInfo);
        if (!m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqServiceInfo)))
            return false;
        return LinkHostWindow::PumpUntil([&] { return m_window->Count(kEvServiceInfo) > before; }, 5000);
    }

    // The requests 30-35 the simulator took since the last look: all that the form queued so far.
    std::vector<std::string> Frames()
    {
        std::vector<std::string> frames;
        EXPECT_TRUE(Barrier());
        m_sim.Command("call-frames", &frames);
        m_sim.Command("call-frames clear");
        return frames;
    }

    // A mouse click on a control of the form: press, release (its notifications and BN_CLICKED).
    void Click(int id)
    {
        HWND button = GetDlgItem(m_form->GetSafeHwnd(), id);
        ASSERT_NE(nullptr, button) << id;
        SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        LinkHostWindow::Pump(30);
    }

    // A key pressed and let go while the focus is on a control of the form.
    void Key(UINT vk)
    {
        HWND target = GetDlgItem(m_form->GetSafeHwnd(), 262);
        MSG msg = {target, WM_KEYDOWN, vk, 0, 0, {}};
        EXPECT_TRUE(m_form->PreTranslateMessage(&msg));
        msg.message = WM_KEYUP;
        EXPECT_TRUE(m_form->PreTranslateMessage(&msg));
    }

    std::string LabelText(int id)
    {
        char text[128] = {};
        GetWindowTextA(GetDlgItem(m_form->GetSafeHwnd(), id), text, sizeof text);
        return text;
    }

    void Shot(const char *name)
    {
        LinkHostWindow::Pump(300);
        EXPECT_TRUE(SaveWindowShot(m_frame, LUMO_SHOT_DIR, name));
    }

    SimClient m_sim;
    std::unique_ptr<CIOMan> m_io;
    std::unique_ptr<LinkHostWindow> m_window;
    std::unique_ptr<LinkVoiceHost> m_host;
    HWND m_frame = nullptr;
    CFormVoiceCall *m_form = nullptr;
    int m_prevPhone = 1, m_prevSub = 0;
};

TEST_F(VoiceCallFormSim, DialFlashKeyToneVolumeAndEnd)
{
    // The recent calls: newest first, a stored name in brackets, the seconds left out.
    const struct {
        int type;
        const char *name, *number, *when;
    } calls[] = {{0, "", "5550100", "2026-12-15 09:10:11"},
                 {2, "Garage", "5551234", "2026-12-17 18:04:31"},
                 {1, "", "0123456789012", "2026-12-16 12:00:00"}};
    for (const auto &c : calls) {
        CCallLog record;
        record.m_nType = c.type;
        record.m_strName = c.name;
        record.m_strNumber = c.number;
        record.m_strDateTime = c.when;
        theCallLogList.AddTail(record);
    }
    m_form->UpdateCallDisplay();
    HWND list = GetDlgItem(m_form->GetSafeHwnd(), 1030);
    ASSERT_EQ(3, ListView_GetItemCount(list));
    char cell[64] = {};
    ListView_GetItemText(list, 0, 0, cell, sizeof cell);
    EXPECT_STREQ("2026-12-17 18:04", cell);
    ListView_GetItemText(list, 0, 1, cell, sizeof cell);
    EXPECT_STREQ("(Garage) 5551234", cell);
    EXPECT_EQ("3", LabelText(1093));
    Shot("voicecall_idle");
    // A click on a row takes its number.
    m_form->OnRecentClick(0);
    EXPECT_EQ("5551234", std::string(m_form->m_strDialText));
    m_form->m_strDialText.Empty();

    // Each key sends its code when pressed and 16 when let go; the Call key only the release,
    // then the dial request with the number typed.
    for (int id : {267, 267, 267, 263, 264, 265, 266})
        Click(id);
    EXPECT_EQ("5551234", std::string(m_form->m_strDialText));
    Click(275);
    std::vector<std::string> expected;
    for (int code : {5, 5, 5, 1, 2, 3, 4}) {
        expected.push_back(KeyFrame(code));
        expected.push_back(KeyFrame(16));
    }
    expected.push_back(KeyFrame(16));
    expected.push_back(DialFrameHex("5551234"));
    EXPECT_EQ(expected, Frames());
    EXPECT_EQ((std::vector<int>{0, 2}), m_host->gatesAsked);
    EXPECT_EQ("5551234", std::string(m_form->m_strCallNumber));

    // Ringing at the far end, then connected: the party and the call timer.
    ASSERT_TRUE(StatusRoundTrip());
    EXPECT_EQ(3, m_io->Protocol().StatusRecord().phoneState);
    EXPECT_EQ("Calling...", LabelText(1092));
    Shot("voicecall_dialling");
    ASSERT_TRUE(StatusRoundTrip());
    EXPECT_EQ(4, m_io->Protocol().StatusRecord().phoneState);
    EXPECT_EQ("5551234", LabelText(1080));
    EXPECT_EQ("Time 00:00:0", LabelText(1092).substr(0, 12));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(m_form->GetSafeHwnd(), 1054)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(m_form->GetSafeHwnd(), 1040)));
    Shot("voicecall_in_call");

    // Flash: the Call key with nothing typed during the call.
    Click(275);
    EXPECT_EQ((std::vector<std::string>{KeyFrame(16), KeyFrame(13), KeyFrame(16)}), Frames());

    // A key tone, and the volume slider.
    Click(271);
    EXPECT_EQ((std::vector<std::string>{KeyFrame(9), KeyFrame(16)}), Frames());
    m_form->m_strDialText.Empty();
    m_host->dialTextInUse = 0;
    m_form->m_sliderVolume.SendMessage(TBM_SETPOS, TRUE, 2);
    m_form->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 2),
                        reinterpret_cast<LPARAM>(m_form->m_sliderVolume.m_hWnd));
    EXPECT_EQ((std::vector<std::string>{"4B 00 23 00 02"}), Frames());

    // End: 14 pressed, 16 let go, then the end request.
    Click(276);
    EXPECT_EQ((std::vector<std::string>{KeyFrame(14), KeyFrame(16), kEnd}), Frames());
    ASSERT_TRUE(StatusRoundTrip());
    EXPECT_EQ(2, m_io->Protocol().StatusRecord().phoneState);
    EXPECT_EQ("", LabelText(1080));
}

TEST_F(VoiceCallFormSim, IncomingCallNamedFromThePhoneBookAnsweredThenAWaitingCall)
{
    CPerson garage;
    garage.m_name = "Garage";
    garage.m_mobile = "5559876";
    g_phoneBook.AddTail(garage);

    ASSERT_TRUE(m_sim.Command("incoming 5559876"));
    ASSERT_TRUE(StatusRoundTrip());
    ASSERT_EQ(5, m_io->Protocol().StatusRecord().phoneState);
    m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqCallerText));
    ASSERT_TRUE(LinkHostWindow::PumpUntil([&] { return m_window->Count(kEvIncomingCall) > 0; }, 5000));
    EXPECT_EQ("Garage\n5559876", LabelText(1080));
    EXPECT_EQ("Incoming call...", LabelText(1092));

    // Enter answers (the gate of answering is asked); the dial pad is silent while it rings.
    m_host->gatesAsked.clear();
    Key(VK_RETURN);
    EXPECT_EQ((std::vector<std::string>{kAnswer}), Frames());
    EXPECT_EQ((std::vector<int>{4}), m_host->gatesAsked);
    ASSERT_TRUE(StatusRoundTrip());
    ASSERT_EQ(4, m_io->Protocol().StatusRecord().phoneState);
    EXPECT_EQ("Garage\n5559876", LabelText(1080));

    // A waiting caller: shown, then taken with the Call key as a second call.
    ASSERT_TRUE(m_sim.Command("waiting 7788"));
    m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqCallerText));
    ASSERT_TRUE(LinkHostWindow::PumpUntil([&] { return m_window->Count(kEvCallWaiting) > 0; }, 5000));
    EXPECT_EQ("7788", LabelText(1080));
    EXPECT_EQ("Call waiting...", LabelText(1092));
    EXPECT_EQ("7788", std::string(m_form->m_strSecondNumber));
    m_host->waiting = true;
    Click(275);
    EXPECT_EQ((std::vector<std::string>{KeyFrame(16), kAnswer}), Frames());
    EXPECT_EQ(1, m_form->m_nMultiCall);
    ASSERT_TRUE(StatusRoundTrip());
    EXPECT_EQ("Multi Call.. ", LabelText(1080));

    // Escape ends it: 14, the end request, then 16 when the key is let go.
    Key(VK_ESCAPE);
    EXPECT_EQ((std::vector<std::string>{KeyFrame(14), kEnd, KeyFrame(16)}), Frames());
    ASSERT_TRUE(StatusRoundTrip());
    EXPECT_EQ(2, m_io->Protocol().StatusRecord().phoneState);
}

TEST_F(VoiceCallFormSim, EmergencyNumbersAndNumbersThatAreNotSent)
{
    // An emergency number goes without any lock prompt, and the form enters emergency mode.
    m_host->context.programLocked = true;
    m_form->Dial("911");
    EXPECT_EQ((std::vector<std::string>{DialFrameHex("911")}), Frames());
    EXPECT_TRUE(m_host->gatesAsked.empty());
    EXPECT_EQ(1, m_form->m_nEmergencyMode);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(m_form->GetSafeHwnd(), 1202)));
    m_form->OnEndCall();
    EXPECT_EQ((std::vector<std::string>{kEnd}), Frames());
    EXPECT_EQ(0, m_form->m_nEmergencyMode);
    m_host->context.programLocked = false;

    // "+" with the international code, and the modem told how many characters stand for it.
    m_form->Dial("+4471234");
    EXPECT_EQ((std::vector<std::string>{DialFrameHex("004471234+2")}), Frames());
    EXPECT_EQ((std::vector<int>{0, 3}), m_host->gatesAsked);
    m_form->OnEndCall();
    Frames();

    // Nothing is sent, and the user is told why: no emergency numbers known; too long once the
    // "+" is replaced.
    m_host->context.emergencyCount = 0;
    m_form->Dial("5551234");
    m_host->context.emergencyCount = 2;
    m_form->Dial(("+" + std::string(30, '4')).c_str());
    EXPECT_TRUE(Frames().empty());
    ASSERT_EQ(2u, m_host->messages.size());
    EXPECT_NE(std::string::npos, m_host->messages[0].find("emergency numbers"));
    EXPECT_EQ("122", m_host->messages[1]);
}

}  // namespace

namespace {

// A mouse click on a column's header, as the user makes it.
void ClickHeader(HWND list, int col)
{
    HWND header = ListView_GetHeader(list);
    RECT r = {};
    SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(header, WM_LBUTTONUP, 0, at);
    LinkHostWindow::Pump(30);
}

// The header's sort arrow of each column: 'u' up, 'd' down, '-' none.
std::string Arrows(HWND list)
{
    HWND header = ListView_GetHeader(list);
    std::string out;
    for (int i = 0; i < 2; ++i) {
        HDITEMA h = {};
        h.mask = HDI_FORMAT;
        SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&h));
        out += (h.fmt & HDF_SORTUP) != 0 ? 'u' : (h.fmt & HDF_SORTDOWN) != 0 ? 'd' : '-';
    }
    return out;
}

std::vector<std::string> Column(HWND list, int col)
{
    std::vector<std::string> out;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
        char cell[64] = {};
        ListView_GetItemText(list, i, col, cell, sizeof cell);
        out.push_back(cell);
    }
    return out;
}

int RowImage(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

} // namespace

TEST_F(VoiceCallFormSim, RecentCallsNewestFirstWithTheirKindsWhateverTheHeaderClicks)
{
    const struct {
        int type;
        const char *name, *number, *when;
    } calls[] = {{0, "", "5550100", "2026-12-15 09:10:11"},
                 {2, "Garage", "5551234", "2026-12-17 18:04:31"},
                 {1, "", "0123456789012", "2026-12-16 12:00:00"},
                 {7, "", "5550999", "2026-12-14 08:00:00"}};
    for (const auto &c : calls) {
        CCallLog record;
        record.m_nType = c.type;
        record.m_strName = c.name;
        record.m_strNumber = c.number;
        record.m_strDateTime = c.when;
        theCallLogList.AddTail(record);
    }
    m_form->UpdateCallDisplay();
    HWND list = GetDlgItem(m_form->GetSafeHwnd(), 1030);
    ASSERT_NE(nullptr, reinterpret_cast<HIMAGELIST>(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0)));
    const std::vector<std::string> newestFirst = {"(Garage) 5551234", "0123456789012", "5550100", "5550999"};
    EXPECT_EQ(newestFirst, Column(list, 1));
    EXPECT_EQ("d-", Arrows(list));
    // Each row the image of its kind (an unknown kind none), whatever the order.
    auto images = [&] {
        std::vector<int> out;
        for (const std::string &party : Column(list, 1))
            out.push_back(party == "(Garage) 5551234" ? 3 : party == "0123456789012" ? 2 : party == "5550100" ? 1 : I_IMAGENONE);
        return out;
    };
    auto shown = [&] {
        std::vector<int> out;
        for (int i = 0; i < ListView_GetItemCount(list); ++i)
            out.push_back(RowImage(list, i) < 0 ? I_IMAGENONE : RowImage(list, i));  // any "none"
        return out;
    };
    EXPECT_EQ(images(), shown());

    // The header only shows the order: a click on either column leaves the rows as they are.
    for (int column : {0, 1, 1, 0}) {
        SCOPED_TRACE(column);
        ClickHeader(list, column);
        EXPECT_EQ(newestFirst, Column(list, 1));
        EXPECT_EQ("d-", Arrows(list));
    }
    Shot("voicecall_recent");

    // A refill shows the newest first again.
    m_form->UpdateCallDisplay();
    EXPECT_EQ(newestFirst, Column(list, 1));
    EXPECT_EQ("d-", Arrows(list));
    // Tab "M": the missed calls only.
    TabCtrl_SetCurSel(GetDlgItem(m_form->GetSafeHwnd(), 1035), 3);
    m_form->OnRecentTabChange();
    EXPECT_EQ((std::vector<std::string>{"(Garage) 5551234"}), Column(list, 1));
    EXPECT_EQ((std::vector<int>{3}), shown());
}
