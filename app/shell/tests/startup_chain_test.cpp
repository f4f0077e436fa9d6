// The device start-up chain end to end: a real main window, the device link on a simulated modem
// over a pseudo-terminal, and the requests the modem saw. From the link coming up to the
// one-second status poll, and every side exit the modem can cause.
#include <algorithm>
#include <string>
#include <vector>

#include "card_state.h"
#include "form_voicecall.h"
#include "device_link.h"
#include "ioman.h"
#include "mainframe_fixture.h"
#include "progress_dlg.h"
#include "proto_config.h"
#include "sim_fixtures.h"
#include "app_user.h"
#include "user_config.h"

using namespace mainframe_test;

namespace {

CWinApp g_app("lumo_startup_chain_test");

const testsupport::TestWindows g_windows(g_app, testsupport::kTestCompany, ICC_PROGRESS_CLASS);

const char kReplug[] = "Please plug out and plug in your modem again";
const char kModemLocked[] = "Modem Locked. Please contact service center.";

// True when the codes of seq appear in hist in this order (others may come between).
bool InOrder(const std::vector<unsigned> &hist, const std::vector<unsigned> &seq)
{
    size_t at = 0;
    for (unsigned code : hist)
        if (at < seq.size() && code == seq[at])
            ++at;
    return at == seq.size();
}

// The requests after the first one with this code, status requests left out.
std::vector<unsigned> After(const std::vector<unsigned> &hist, unsigned code)
{
    std::vector<unsigned> out;
    auto it = std::find(hist.begin(), hist.end(), code);
    if (it == hist.end())
        return out;
    for (++it; it != hist.end(); ++it)
        if (*it != 1)
            out.push_back(*it);
    return out;
}

std::string Join(const std::vector<unsigned> &codes)
{
    std::string s;
    for (unsigned c : codes)
        s += (s.empty() ? "" : " ") + std::to_string(c);
    return s;
}

class StartupChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        ASSERT_TRUE(testsupport::ConnectSim(sim));
        g_ioman.SetWatchdogIntervals(2000, 1000);
        g_ioman.SetPortLookup(testsupport::SimPortLookup(sim));
        g_cardReady.store(0);
    }
    void TearDown() override { Close(); }

    // A modem in a given state: the rest of its state as it comes from the factory.
    void Modem(const std::vector<std::string> &settings)
    {
        const std::vector<std::string> base = {"silence off",          "set activation_state 0",
                                               "set lock_count 3",     "set card_present 1",
                                               "set pin_lock 0",       "set phone_state 2",
                                               std::string("set access_text ") + kDefaultDeviceAccessText};
        for (const std::string &line : base)
            ASSERT_TRUE(sim.Command(line)) << line;
        for (const std::string &line : settings)
            ASSERT_TRUE(sim.Command(line)) << line;
        ASSERT_TRUE(sim.Command("reset"));
        for (const std::string &line : settings) {
            if (line == "silence on") {
                ASSERT_TRUE(sim.Command(line));
            }
        }
    }
    // A new main window whose link comes up.
    void Open()
    {
        Boxes().clear();
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        ASSERT_TRUE(frame->StartDeviceLink());
    }
    void Close()
    {
        g_ioman.Stop();
        Pump(50);
        DestroyMainFrame(frame);
        frame = nullptr;
        g_cardReady.store(0);
    }
    bool Boxed(const std::string &text)
    {
        return std::find(Boxes().begin(), Boxes().end(), text) != Boxes().end();
    }

    Seams seams;
    SimClient sim;
    CMainFrame *frame = nullptr;
};

}  // namespace

// The normal start: handshake, card, activation state, the connecting state that waits out
// status answers with phone state 0, the start-up burst at the first known phone state, and the
// one-second poll once the connection's busy state ends.
TEST_F(StartupChainTest, FromLinkUpToTheOneSecondPoll)
{
    Modem({"set phone_state 0"});
    Open();

    // Connecting: the start-up busy state with its dialog, the forms disabled, timer 4097 polls.
    ASSERT_TRUE(PumpUntil([&] { return frame->m_bConnecting == 1; }, 10000));
    EXPECT_EQ(0x2000, frame->m_nBusyKind);
    EXPECT_EQ(1, frame->m_nBusyCount);
    ASSERT_NE(nullptr, frame->GetProgressDlg());
    EXPECT_TRUE(frame->GetProgressDlg()->IsWindowVisible());
    EXPECT_EQ(0, frame->m_bFormsEnabled);
    EXPECT_EQ(0, frame->m_statusPollRunning.load());
    // The status display as the connecting state left it: the phone state it last showed, the clock.
    const int shownState = frame->m_prevPhoneState;
    const std::string shownClock(frame->GetStatusBar().GetPaneText(11));
    EXPECT_TRUE(frame->IsMenuEntryVisible(0));
    EXPECT_TRUE(frame->IsMenuEntryVisible(1));
    EXPECT_FALSE(frame->IsMenuEntryVisible(2));

    // Status answers with phone state 0 change nothing.
    ASSERT_TRUE(PumpUntil([&] { return sim.Received(1) >= 2; }, 6000));
    Pump(300);
    EXPECT_EQ(1, frame->m_bConnecting);
    EXPECT_EQ(0u, sim.Received(2));
    EXPECT_EQ(shownState, frame->m_prevPhoneState) << "no refresh of the display";
    EXPECT_EQ(shownClock, std::string(frame->GetStatusBar().GetPaneText(11)));

    // The next one with phone state 2 ends the connecting state and sends the burst.
    ASSERT_TRUE(sim.Command("set phone_state 2"));
    ASSERT_TRUE(PumpUntil([&] { return frame->m_bConnecting == 0 && sim.Received(31) >= 1; }, 6000));
    std::vector<unsigned> hist = sim.History();
    EXPECT_TRUE(InOrder(hist, {7, 120, 16, 1, 6, 2, 3, 12, 8, 10, 31})) << Join(hist);
    EXPECT_EQ(1u, sim.Received(7));
    EXPECT_EQ(1u, sim.Received(16));
    EXPECT_EQ(1, frame->m_nBusyCount) << "the connection is still busy until answer 4";

    // Answer 4 ends the start-up busy state: the dialog goes, the forms come back, the poll runs.
    ASSERT_TRUE(sim.Command("send 4b000400020100"));
    ASSERT_TRUE(PumpUntil([&] { return frame->m_statusPollRunning.load() != 0; }, 6000));
    EXPECT_EQ(nullptr, frame->GetProgressDlg());
    EXPECT_EQ(0, frame->m_nBusyCount);
    EXPECT_EQ(0, frame->m_nBusyKind);
    EXPECT_EQ(1, frame->m_bFormsEnabled);
    const unsigned polls = sim.Received(1);
    Pump(2600);
    EXPECT_GE(sim.Received(1), polls + 2) << "one status request a second";
    EXPECT_EQ(2, frame->m_prevPhoneState) << "the display shows the polled phone state";
    // No replug message came: the handshake's timer went with its answer.
    EXPECT_FALSE(Boxed(kReplug));
}

// The short watchdog runs from the start-up queries to the next card check: when a new handshake
// asks for the PIN state, the settings' flag and the link's go off together.
TEST_F(StartupChainTest, TheShortWatchdogEndsAtTheNextCardCheck)
{
    Modem({});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return sim.Received(31) >= 1; }, 15000)) << Join(sim.History());
    // The modem took the user's registration (answer 5): the start-up queries go out.
    frame->SendMessage(WM_LUMO_CMD, 16386, 1);
    EXPECT_TRUE(g_ioman.IsFastWatchdog());
    EXPECT_EQ(1, g_userConfig.m_fastWatchdog);
    const unsigned checks = sim.Received(120);
    g_ioman.Start(1);  // resumed: a new handshake and card check
    ASSERT_TRUE(PumpUntil([&] { return sim.Received(120) > checks; }, 10000));
    EXPECT_FALSE(g_ioman.IsFastWatchdog());
    EXPECT_EQ(0, g_userConfig.m_fastWatchdog);
}

// The ways the modem ends the chain early or changes it: the message the user sees, the window
// title, the requests that follow, and whether the poll started at once without a busy state.
TEST_F(StartupChainTest, SideExits)
{
    struct Row {
        const char *what;
        std::vector<std::string> modem;
        const char *box;                  // the message box expected
        const char *title;                // the window title expected, or null
        unsigned after;                   // the request after which ...
        std::vector<unsigned> next;       // ... exactly these follow (status requests left out)
        bool pollAtOnce;                  // reduced start: timer 4096 without a busy state
        bool busy;                        // the connecting state follows
    } rows[] = {
        {"card locked, 2 attempts left", {"set activation_state 2", "set lock_count 2"},
         "Invalid Card.\n\nLeft Lock Count : 2", nullptr, 16, {6, 8, 17}, true, false},
        {"card locked, no attempt left", {"set activation_state 2", "set lock_count 0"}, kModemLocked, kModemLocked,
         16, {17}, true, false},
        {"modem locked", {"set activation_state 3"}, kModemLocked, kModemLocked, 16, {17}, true, false},
        {"no usable card", {"set card_present 0"},
         " RUIM Card is not correct or present.\n Please check your UIM card.", nullptr, 120, {6, 8, 17}, true,
         false},
        {"activation needed", {"set activation_state 1"}, "Please dial *228 to activate the Modem", nullptr, 16, {},
         false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Modem(row.modem);
        Open();
        ASSERT_TRUE(PumpUntil([&] { return Boxed(row.box); }, 10000));
        if (row.pollAtOnce) {
            ASSERT_TRUE(PumpUntil([&] { return sim.Received(17) >= 1; }, 6000));
            Pump(1500);   // anything else would have gone out by now
            const std::vector<unsigned> hist = sim.History();
            EXPECT_EQ(Join(row.next), Join(After(hist, row.after))) << Join(hist);
            EXPECT_EQ(1, frame->m_statusPollRunning.load());
            EXPECT_GE(sim.Received(1), 1u) << "the poll runs";
            EXPECT_EQ(0, frame->m_nBusyKind);
            EXPECT_EQ(0, frame->m_nBusyCount);
            EXPECT_EQ(nullptr, frame->GetProgressDlg());
            EXPECT_EQ(0, frame->m_bConnecting);
            // Only the entry of what still works is shown.
            EXPECT_FALSE(frame->IsMenuEntryVisible(0));
            EXPECT_FALSE(frame->IsMenuEntryVisible(1));
            EXPECT_TRUE(frame->IsMenuEntryVisible(2));
        }
        if (row.busy) {
            ASSERT_TRUE(PumpUntil([&] { return frame->m_bConnecting == 1; }, 6000));
            EXPECT_EQ(0x2000, frame->m_nBusyKind);
            EXPECT_NE(nullptr, frame->GetProgressDlg());
            // The Voice Call form is shown with the activation number to dial.
            CFormVoiceCall *voice = dynamic_cast<CFormVoiceCall *>(frame->GetForm(CMainFrame::kFormVoiceCall));
            ASSERT_NE(nullptr, voice);
            EXPECT_EQ("*228", std::string(voice->m_strDialText));
            EXPECT_EQ(CMainFrame::kFormVoiceCall, frame->m_nCurrentFormId);
            EXPECT_EQ(1, frame->m_bActivationNeeded);
        }
        if (row.title != nullptr) {
            CString title;
            frame->GetWindowText(title);
            EXPECT_EQ(std::string(row.title), std::string(title));
        }
        EXPECT_EQ(1, static_cast<int>(std::count(Boxes().begin(), Boxes().end(), std::string(row.box))));
        Close();
    }
}

// A modem that never answers the handshake: one message after 3 seconds, then nothing; a modem
// that refuses it: its message, then nothing.
TEST_F(StartupChainTest, HandshakeUnansweredOrRefused)
{
    Modem({"silence on"});
    Open();
    const DWORD start = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, 8000));
    EXPECT_GE(GetTickCount() - start, 2500u);
    EXPECT_EQ(std::vector<std::string>{kReplug}, Boxes());
    Pump(3000);
    EXPECT_EQ(1u, Boxes().size());
    for (unsigned code : sim.History())
        EXPECT_EQ(7u, code) << "only the handshake (and the watchdog's resends of it)";
    EXPECT_EQ(0, frame->m_statusPollRunning.load());
    Close();

    Modem({"set access_text OTHER1"});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, 8000));
    Pump(3500);   // past the handshake's time-out: that timer was stopped by the answer
    ASSERT_EQ(1u, Boxes().size());
    CString refused;
    ASSERT_TRUE(refused.LoadString(163));
    EXPECT_EQ(std::string(refused), Boxes()[0]);
    EXPECT_EQ(std::vector<unsigned>{7}, sim.History());
}

// The link goes down in the middle of the chain: no replug message, no connecting poll, no
// activation request from the last run, and the busy state is gone.
TEST_F(StartupChainTest, LinkLostDuringTheChainStopsItsTimers)
{
    Modem({"set phone_state 0"});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return frame->m_bConnecting == 1; }, 10000));
    ASSERT_NE(nullptr, frame->GetProgressDlg());
    g_ioman.Stop();
    ASSERT_TRUE(PumpUntil([&] { return !g_ioman.IsLinkUp() && frame->GetProgressDlg() == nullptr; }, 8000));
    EXPECT_EQ(0, frame->m_nBusyCount);
    EXPECT_EQ(1, frame->m_bFormsEnabled);
    Pump(3500);
    EXPECT_TRUE(Boxes().empty()) << "no replug message";
    EXPECT_EQ(0, frame->m_bConnecting);
}

// The start-up connection times out: the user gets the forms back with the kind's message, and
// the program still ends up with its status poll, whether the answer that ends the connection
// comes late or never.
TEST_F(StartupChainTest, ATimedOutStartStillEndsWithThePoll)
{
    CString timedOut;
    ASSERT_TRUE(timedOut.LoadString(156));

    // Still connecting when the time-out comes (122 s become 1.22 s); answer 4 arrives late.
    CMainFrame::s_nBusyTimeDivisor = 100;
    Modem({"set phone_state 0"});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Boxed(std::string(timedOut)); }, 12000));
    CMainFrame::s_nBusyTimeDivisor = 1;
    EXPECT_EQ(nullptr, frame->GetProgressDlg());
    EXPECT_EQ(1, frame->m_bFormsEnabled);
    EXPECT_EQ(0, frame->m_statusPollRunning.load());
    ASSERT_TRUE(sim.Command("send 4b000400020100"));
    ASSERT_TRUE(PumpUntil([&] { return frame->m_statusPollRunning.load() != 0; }, 6000));
    unsigned polls = sim.Received(1);
    Pump(2600);
    EXPECT_GE(sim.Received(1), polls + 2);
    Close();

    // The connecting state is over but the modem never answers request 4 (6 s time-out).
    CMainFrame::s_nBusyTimeDivisor = 20;
    Modem({"withhold 4 on"});
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Boxed(std::string(timedOut)); }, 15000));
    CMainFrame::s_nBusyTimeDivisor = 1;
    EXPECT_EQ(0, frame->m_bConnecting);
    // (The link itself waits on the unanswered request; the window's poll is what must run.)
    ASSERT_TRUE(PumpUntil([&] { return frame->m_statusPollRunning.load() != 0; }, 3000));
}

// The Voice Call form's typed number goes 10 s after the last key, but only while the phone is
// idle; a call keeps it.
TEST_F(StartupChainTest, TheDialKeysTimerClearsTheNumberOnlyWhileIdle)
{
    Open();
    CFormVoiceCall *form = dynamic_cast<CFormVoiceCall *>(frame->GetForm(0x3000));
    ASSERT_NE(nullptr, form);
    g_ioman.Stop();
    Pump(100);
    // The display: what it shows of no number and of the typed one.
    auto shown = [&] {
        char text[64] = {};
        GetDlgItemTextA(form->m_hWnd, CFormVoiceCall::kCallerLabelId, text, sizeof text);
        return std::string(text);
    };
    form->SetNumber("");
    const std::string emptyShown = shown();
    form->SetNumber("0123");
    const std::string numberShown = shown();
    ASSERT_NE(emptyShown, numberShown);
    const struct {
        BYTE phoneState;
        const char *left;
    } rows[] = {{4, "0123"}, {2, ""}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.phoneState);
        g_ioman.Protocol().StatusRecord().phoneState = row.phoneState;
        form->SetNumber("0123");
        frame->SetTimer(5376, 20);
        Pump(300);
        EXPECT_EQ(std::string(row.left), std::string(form->m_strDialText));
        EXPECT_EQ(row.left[0] == 0 ? emptyShown : numberShown, shown());
    }
    g_ioman.Protocol().StatusRecord().phoneState = 0;
}
