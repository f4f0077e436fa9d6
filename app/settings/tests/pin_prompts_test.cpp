// The card's PIN and PUK prompts under Wine. First the prompts on their own, as one table of
// card states and answers typed; then end to end: the device link against the modem simulator,
// with this test playing the main window (it runs the prompts for events 28674 and 28675) and a
// test user on another thread typing into the prompts and closing every message box.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device_packet.h"
#include "card_state.h"
#include "event_window.h"
#include "ioman.h"
#include "lock_dialogs.h"
#include "prompt_operator.h"
#include "proto_codes.h"
#include "resource.h"
#include "scripted_sheet.h"
#include "sim_fixtures.h"
#include "test_app.h"
#include "user_config.h"
#include "windowless_host.h"

// Checks how CUserConfig turns card states and typed codes into prompts, message boxes and
// requests. The table test sets the global card state by hand and calls the prompt methods
// directly, with a host that merely records. The flow tests let CIOMan talk to the simulator: its
// events reach an EventWindow, whose handler answers them and opens the prompts while the test
// pumps messages. Requests then pass through the same host to the link, so a test can compare what
// was shown, what was sent and what the modem holds at the end. Answers are queued before the link
// starts.
CWinApp g_app("lumo_pin_test");

namespace {

// Compared with the whole text of the box, so a change of wording in the program has to be made
// here too.
const char kRejected[] = "RUIM Card has been rejected.";
const char kBlocked[] =
    "RUIM Card Blocked. Check and try to enter an PUK code if you want to unblock.\n Or contact the service centers.";
const char kRepeatDiffers[] = "The new PIN code and its repetition differ. Enter the new PIN code again.";

// "123 1234", "125 12345678 4321", "126": a PIN request as its code and the codes it carries.
std::string Describe(const std::vector<uint8_t> &p)
{
    const unsigned code = PacketCode(p.data(), p.size());
    std::string out = std::to_string(code);
    // A code takes eight bytes followed by its length byte. A length above 8 is cut to 8, so a bad
    // packet cannot make the text run into the next field.
    auto field = [&](size_t at) {
        const size_t n = p[at + 8] <= 8 ? p[at + 8] : 8;
        return " " + std::string(reinterpret_cast<const char *>(&p[at]), n);
    };
    // Digits at 4 to 11 and the length at 12 need 13 bytes. A shorter packet is described by its
    // code alone.
    if (code == kReqVerifyPin && p.size() >= 13)
        out += field(4);
    // The PUK fills bytes 4 to 12 and the new PIN bytes 13 to 21, hence at least 22.
    if (code == kReqUnblockPin && p.size() >= 22)
        out += field(4) + field(13);
    return out;
}

std::string Join(const std::vector<std::string> &parts)
{
    std::string out;
    for (const std::string &s : parts)
        out += (out.empty() ? "" : " | ") + s;
    return out;
}

class Host : public WindowlessHost {
public:
    // Without a link the host reports it as up, which is what the table test runs with.
    bool IsLinkUp() override { return link != nullptr ? link->IsLinkUp() : true; }
    void QueueRequest(const std::vector<uint8_t> &packet) override
    {
        // Noted before it is passed on, so the list has the order in which the prompts queued
        // their requests.
        sent.push_back(Describe(packet));
        if (link != nullptr)
            link->Protocol().QueueBuiltRequest(packet);
    }

    // Not owned. Null in the table test; the flow fixture points it at its CIOMan.
    CIOMan *link = nullptr;
    std::vector<std::string> sent;
};

using testsupport::LoadLanguageLibrary;

PromptAnswer Pin(const char *pin) { return Type(IDC_VERIFY_PIN, pin); }

PromptAnswer Puk(const char *puk, const char *pin, const char *repeat)
{
    return PromptAnswer{{{IDC_UNBLOCK_PUK, puk}, {IDC_UNBLOCK_NEW_PIN, pin}, {IDC_UNBLOCK_REPEAT, repeat}}, IDOK, {}};
}

}  // namespace

// ---- The prompts on their own --------------------------------------------------------------------

TEST(PinPrompts, CardStatesAndAnswersGiveThePromptsMessagesAndRequests)
{
    ASSERT_TRUE(LoadLanguageLibrary());
    g_pfnPromptMessage = nullptr;   // real message boxes, closed by the test user
    const char *const kPin = "Verify PIN Code";
    const char *const kPuk = "PUK Code";
    // In these rows the PIN prompt needs the verify mode on, lock byte 0 and PIN tries left. The
    // PUK prompt opens whenever PUK tries are left, even with the mode off and lock byte 1. An
    // incomplete entry gives a box and the prompt again, without a request.
    struct Row {
        const char *what;
        bool pukEvent;               // event 28675, else 28674
        PinStatus status;            // lock byte (0 = PIN needed), PIN tries, PUK tries
        int verifyMode;
        std::vector<std::pair<const char *, PromptAnswer>> answers;
        std::string seen;            // prompts and boxes, in order
        std::string sent;            // requests queued
        // Each row starts with the card ready, so a 0 here shows that the call took that state
        // away.
        int cardReadyAfter;
        // Set when no tries of either code are left. A cancelled prompt also sends 126 but leaves
        // this at 0.
        int rejectedAfter;
    } rows[] = {
        {"PIN needed", false, {0, 3, 10}, 1, {{kPin, Pin("1234")}}, "Verify PIN Code", "123 1234", 1, 0},
        {"PIN lock off", false, {1, 3, 10}, 1, {}, "", "", 1, 0},
        {"not checking the card", false, {0, 3, 10}, 0, {}, "", "", 1, 0},
        {"PIN blocked: left to the PUK prompt", false, {0, 0, 10}, 1, {}, "", "", 1, 0},
        {"no tries of either code", false, {0, 0, 0}, 1, {}, std::string("box: ") + kRejected, "126", 0, 1},
        {"empty PIN, then cancel", false, {0, 2, 10}, 1, {{kPin, Pin("")}, {kPin, Press(IDCANCEL)}},
         "Verify PIN Code | box: Enter current PIN code | Verify PIN Code", "126", 0, 0},
        {"PUK prompt checks PUK, new PIN, repetition", true, {0, 0, 10}, 1,
         {{kPuk, Puk("", "4321", "4321")},
          {kPuk, Puk("12345678", "", "")},
          {kPuk, Puk("12345678", "4321", "4312")},
          {kPuk, Puk("12345678", "4321", "4321")}},
         std::string("PUK Code | box: Enter PUK-code. | PUK Code | box: Enter new PIN code. | PUK Code | box: ") +
             kRepeatDiffers + " | PUK Code",
         "125 12345678 4321", 1, 0},
        {"PUK prompt outside the card check", true, {1, 0, 4}, 0, {{kPuk, Puk("87654321", "1111", "1111")}},
         "PUK Code", "125 87654321 1111", 1, 0},
        {"PUK prompt cancelled", true, {0, 0, 10}, 1, {{kPuk, Press(IDCANCEL)}},
         std::string("PUK Code | box: ") + kBlocked, "126", 0, 0},
        {"no PUK tries", true, {0, 0, 0}, 1, {}, std::string("box: ") + kRejected, "126", 0, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Host host;
        CUserConfig cfg;
        cfg.SetHost(&host);
        // The card state is global, so every row has to set it again before the call.
        g_pinStatus.Set(row.status);
        g_pinVerifyMode = row.verifyMode;
        g_cardReady = 1;
        {
            // Takes no counter, because the boxes here are real windows that the operator finds
            // and closes.
            PromptOperator user;
            for (const auto &answer : row.answers)
                user.Answer(answer.first, answer.second);
            if (row.pukEvent)
                cfg.VerifyRuimPuk();
            else
                cfg.VerifyRuimPin();
            Sleep(100);
            EXPECT_EQ(row.seen, Join(user.Seen()));
            EXPECT_EQ(0u, user.Left());
        }
        EXPECT_EQ(row.sent, Join(host.sent));
        EXPECT_EQ(row.cardReadyAfter, g_cardReady.load());
        EXPECT_EQ(row.rejectedAfter, cfg.m_cardRejected);
        // The open mark has to fall on every way out, including the rows where no prompt came up.
        EXPECT_FALSE(CUserConfig::IsCardPromptOpen());
    }
}

// ---- End to end against the modem simulator -------------------------------------------------------

namespace {

class PinPromptFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        g_pfnPromptMessage = nullptr;
        ASSERT_TRUE(testsupport::ConnectSim(sim));
        ASSERT_TRUE(testsupport::ResetCard(sim, true));
        // These globals outlive a test. They start as unknown, so the values checked later come
        // from the link and not from the test before.
        g_cardReady = 0;
        g_pinVerifyMode = 0;
        g_pinStatus.Set(PinStatus{0, 0, 0});
        io = std::make_unique<CIOMan>();
        io->Protocol().InstallProtocol();
        io->SetPortLookup(nullptr);
        io->SetComNumber(sim.ComNumber());
        host.link = io.get();
        cfg.SetHost(&host);
        win.SetLink(io.get());
        // The handler is in place before the link learns the window, so no event arrives without
        // being played.
        win.SetHandler([this](UINT code, LPARAM lParam) { PlayMainWindow(code, lParam); });
        io->SetMainWindow(win.Handle());
    }
    void TearDown() override
    {
        // Null when SetUp stopped at a failed assertion before creating the link.
        if (io) {
            // The link is stopped first, then parted from the window, and freed last, so that it
            // posts nothing to a window about to go.
            io->Stop();
            io->SetMainWindow(nullptr);
        }
        io.reset();
    }

    // The main window's part: the start-up chain up to the card check, and the card prompts.
    void PlayMainWindow(UINT code, LPARAM lParam)
    {
        // Each answer leads to the next event: link started, handshake, PIN status, card check,
        // prompt. Leaving out a step stops the chain and the test runs into its time limit.
        switch (code) {
        case kEvLinkStarted:
            io->Protocol().SendHandshake();
            break;
        case kEvHandshakeAnswer:
            if (lParam == 1)
                io->Protocol().RequestPinStatus();
            break;
        case kEvCardCheck:
            // Posted and not called, so the modal prompt runs from a message of its own after this
            // handler has returned.
            if (g_pinVerifyMode && g_pinStatus.Get().lockState == 0 && g_cardReady)
                PostMessageA(win.Handle(), WM_LUMO_CMD, kEvPinPrompt, 0);
            break;
        case kEvPinPrompt:
            if (lParam == 0)
                cfg.VerifyRuimPin();
            break;
        case kEvPukPrompt:
            cfg.VerifyRuimPuk();
            break;
        default:
            break;
        }
    }

    bool Has(const std::string &what) { return win.Joined().find(what) != std::string::npos; }
    // Shows that an event came exactly once, which Has cannot tell.
    size_t Count(const std::string &what)
    {
        const std::string all = win.Joined();
        size_t n = 0;
        for (size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1))
            ++n;
        return n;
    }
    // Asks the modem for its own state, so a check does not rest on the program's copy of it.
    std::string SimValue(const std::string &name) { return sim.Dump()["state." + name]; }
    void Run(const std::function<bool()> &done)
    {
        // The prompts open inside this pumping, on the test thread, while the operator answers
        // from its own. After 30 seconds the test fails with the events and prompts so far, but
        // goes on to its other checks.
        EXPECT_TRUE(EventWindow::PumpUntil(done, 30000)) << "events: " << win.Joined() << "; seen: " << Join(user.Seen());
    }

    SimClient sim;
    std::unique_ptr<CIOMan> io;
    EventWindow win;
    Host host;
    CUserConfig cfg;
    // Declared last and so destroyed first: its thread has ended before the other members go.
    PromptOperator user{LUMO_SHOT_DIR};
};

}  // namespace

TEST_F(PinPromptFlow, WrongPinWithTriesLeftThenTheRightOne)
{
    PromptAnswer first = Pin("1111");
    first.shot = "verify_pin_at_start";
    user.Answer("Verify PIN Code", first);
    user.Answer("Verify PIN Code", Pin("1234"));
    io->Start(0);
    Run([&] { return Has("timer 4098"); });
    // The first wrong PIN takes the count from 3 to 2, and the prompt comes back by itself.
    EXPECT_EQ("Verify PIN Code | box: Invalid PIN code. Left PIN count(s) is 2. | Verify PIN Code", Join(user.Seen()));
    // The link also asked for the settings at the card page while the prompt was open: the
    // request waited for the prompt and came once, after it.
    EXPECT_TRUE(io->Protocol().DefaultHost().OpenCardPage());
    Run([&] { return Has("command 1006"); });
    EXPECT_EQ(1u, Count("command 1006"));
    EXPECT_FALSE(CUserConfig::IsCardPromptOpen());
    EXPECT_EQ("123 1111 | 123 1234", Join(host.sent));
    // The accepted PIN ends the card check, so a later status does not ask again.
    EXPECT_EQ(0, g_pinVerifyMode.load());
    EXPECT_EQ(1, g_cardReady.load());
    // The right PIN restores the count on the modem: 3, then 2, then 3.
    EXPECT_EQ("3", SimValue("pin_left"));
    EXPECT_TRUE(user.FailedShots().empty());
}

TEST_F(PinPromptFlow, BlockedPinThenThePukWithANewPinTypedTwice)
{
    // Uses up all three tries, after which the blocked message leads to the PUK prompt.
    for (const char *pin : {"1111", "2222", "3333"})
        user.Answer("Verify PIN Code", Pin(pin));
    // The differing repetition is caught in the prompt. It costs no PUK try, so the wrong PUK that
    // follows takes the count from 10 to 9.
    user.Answer("PUK Code", Puk("12345678", "4321", "4312"));
    user.Answer("PUK Code", Puk("00000000", "4321", "4321"));
    PromptAnswer last = Puk("12345678", "4321", "4321");
    last.shot = "unblock_pin_at_start";
    user.Answer("PUK Code", last);
    io->Start(0);
    Run([&] { return Has("send 28679"); });
    EXPECT_EQ(std::string("Invalid PIN code. Left PIN count(s) is 2. | Invalid PIN code. Left PIN count(s) is 1. | "
                          "RUIM Card is Blocked.Please enter PUK code | ") +
                  kRepeatDiffers + " | Fail to unblock PIN. Left PUK-count(s) is(are) 9. | Success to unblock PIN.",
              user.Boxes());
    EXPECT_EQ(3, user.Prompts("PUK Code"));
    // Three PUK prompts but two 125 requests, as the first entry never left the program.
    EXPECT_EQ("123 1111 | 123 2222 | 123 3333 | 125 00000000 4321 | 125 12345678 4321", Join(host.sent));
    EXPECT_EQ("4321", SimValue("pin"));
    EXPECT_EQ(0, g_pinVerifyMode.load());
    EXPECT_EQ(1, g_cardReady.load());
}

TEST_F(PinPromptFlow, CancelledPinPromptRejectsTheCard)
{
    user.Answer("Verify PIN Code", Press(IDCANCEL));
    io->Start(0);
    Run([&] { return Has("28682"); });
    EXPECT_EQ("126", Join(host.sent));
    EXPECT_EQ("1", SimValue("card_rejected"));
    EXPECT_EQ(0, g_cardReady.load());
    // Unlike a cancelled PUK prompt, a cancelled PIN prompt rejects the card without a message.
    EXPECT_EQ("", user.Boxes());
}

TEST_F(PinPromptFlow, NoTriesLeftRejectsTheCardWithoutAPrompt)
{
    // Set before the link starts, so the first PIN status already reports no tries.
    ASSERT_TRUE(sim.Command("set pin_left 0"));
    ASSERT_TRUE(sim.Command("set puk_left 0"));
    io->Start(0);
    Run([&] { return Has("28682"); });
    EXPECT_EQ(kRejected, user.Boxes());
    EXPECT_EQ(0, user.Prompts("Verify PIN Code") + user.Prompts("PUK Code"));
    EXPECT_EQ("126", Join(host.sent));
    EXPECT_EQ("1", SimValue("card_rejected"));
    EXPECT_EQ(0, g_cardReady.load());
    EXPECT_EQ(1, cfg.m_cardRejected);
}

// ---- The Card page against the simulator ------------------------------------------------------------

namespace {

// The settings sheet's view of the device link.
class SheetLink : public ISettingsHost {
public:
    explicit SheetLink(CIOMan &io) : m_io(io) {}
    void QueueRequest(const std::vector<uint8_t> &packet) override { m_io.Protocol().QueueBuiltRequest(packet); }
    void StorePinChange(const char *currentPin, const char *newPin) override
    {
        // Both PINs are kept in the protocol before the change is marked as pending, so the mark
        // never stands without them.
        m_io.Protocol().StorePins(currentPin, newPin);
        m_io.Protocol().SetPinChangePending(true);
    }
    // The Card page steps need no device information or sounds, so these members answer with
    // neutral values.
    SettingsInfo GetInfo() override { return {}; }
    void OnUserChanged() override {}
    void StopSounds(bool) override {}
    int PlayTune(UINT) override { return 0; }
    bool PlayWave(const CString &) override { return true; }
    bool PlayMp3(const CString &) override { return true; }
    int PlayFile(const CString &) override { return 0; }

private:
    CIOMan &m_io;
};

}  // namespace

TEST_F(PinPromptFlow, CardPageChangesThePinAndSwitchesTheLockOnTheModem)
{
    // Without this the operator would take the open sheet for a prompt with no answer and cancel
    // it.
    user.Ignore("Settings");
    user.Answer("Verify PIN Code", Pin("1234"));
    io->Start(0);
    Run([&] { return Has("timer 4098"); });
    ASSERT_EQ(1, g_cardReady.load());
    SheetLink link(*io);

    // The sheet at the Card page: the steps typed, then OK.
    auto cardPage = [&](const std::function<void(ScriptedSheet &)> &type) {
        ScriptedSheet sheet("Settings", nullptr, cfg, link, true);
        // The steps hold references to locals, which is sound because DoModal returns before they
        // go out of scope.
        sheet.steps = {[&] { type(sheet); }, [&] { sheet.Press(PSBTN_OK); }};
        EXPECT_EQ(IDOK, sheet.DoModal());
    };
    auto changePin = [&](const char *current) {
        return [current](ScriptedSheet &sheet) {
            // 1234 is a control id here, not the PIN of the same digits. Field 1048 takes the
            // current PIN, 1049 and 1050 the new one and its repetition.
            sheet.Click(kCard, 1234);
            sheet.Type(kCard, 1049, "4321");
            sheet.Type(kCard, 1050, "4321");
            sheet.Type(kCard, 1048, current);
        };
    };

    // A wrong current PIN: the modem refuses, a try is gone, and the link asks for the card page.
    cardPage(changePin("9999"));
    Run([&] { return Has("command 1006"); });
    // The refused check costs one try, from 3 to 2, and the PIN stays as it was.
    EXPECT_EQ("2", SimValue("pin_left"));
    EXPECT_EQ("1234", SimValue("pin"));

    // The right one: the check, then the change with both PINs.
    cardPage(changePin("1234"));
    Run([&] { return SimValue("pin") == "4321"; });
    // Awaited apart from the new PIN, because the modem can hold it before the program shows its
    // message.
    Run([&] { return user.Boxes().find("Success to change PIN code.") != std::string::npos; });

    // The PIN lock off with the new PIN.
    cardPage([](ScriptedSheet &sheet) {
        sheet.Click(kCard, 1032);
        sheet.Type(kCard, 1048, "4321");
    });
    Run([&] { return SimValue("pin_lock") == "0"; });
    // The accepted PINs have brought the count back from 2 to 3.
    EXPECT_EQ("3", SimValue("pin_left"));
}
