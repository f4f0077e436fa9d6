// The card check end to end over the link and the modem simulator: the handshake, the PIN state,
// wrong PINs with tries left, a blocked PIN and the PUK, a rejected card, and the request
// builders on a running link. This test plays the main window's part: it sends the handshake on
// link start, asks for the PIN state once accepted, and answers the PIN and PUK prompts from a
// script; the message boxes that the I/O thread shows are found, read and closed with OK.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "book_records.h"
#include "card_state.h"
#include "event_window.h"
#include "ioman.h"
#include "proto_answers.h"
#include "proto_codes.h"
#include "proto_config.h"
#include "proto_requests.h"
#include "sim_fixtures.h"

namespace {

class PinFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::ConnectSim(sim));
        // One simulator serves every case of this program: each starts from the same card.
        ASSERT_TRUE(testsupport::ResetCard(sim, false));
        g_cardReady = 0;
        g_pinVerifyMode = 0;
        g_pinStatus.Set(PinStatus{0, 0, 0});
        io = std::make_unique<CIOMan>();
        io->Protocol().InstallProtocol();
        io->SetPortLookup(nullptr);
        io->SetComNumber(sim.ComNumber());
        win.SetLink(io.get());
        win.SetHandler([this](UINT code, LPARAM lParam) { PlayMainWindow(code, lParam); });
        io->SetMainWindow(win.Handle());
    }

    void TearDown() override {
        if (io) io->Stop();
        io->SetMainWindow(nullptr);
        io.reset();
    }

    // The main window's part of the start-up chain and the PIN prompts.
    void PlayMainWindow(UINT code, LPARAM lParam) {
        switch (code) {
        case kEvLinkStarted:
            io->Protocol().SendHandshake();
            break;
        case kEvHandshakeAnswer:
            if (lParam == 1) io->Protocol().RequestPinStatus();
            break;
        case kEvCardCheck:
            if (g_pinVerifyMode && g_pinStatus.Get().lockState == 0 && g_cardReady)
                PostMessageA(win.Handle(), WM_LUMO_CMD, kEvPinPrompt, 0);
            break;
        case kEvPinPrompt:
            if (lParam == 0) {
                if (pins.empty()) return;
                io->Protocol().SetOldPin(pins.front().c_str());
                pins.pop_front();
            }
            io->Protocol().VerifyPin();
            break;
        case kEvPukPrompt:
            if (puks.empty()) return;
            io->Protocol().QueueBuiltRequest(MakeUnblockPin(puks.front().first.c_str(), puks.front().second.c_str()));
            puks.pop_front();
            break;
        default:
            break;
        }
    }

    // Runs the link until done() holds, closing every message box on the way; returns the texts
    // of the boxes joined by " | ".
    std::string RunUntil(const std::function<bool()>& done, DWORD ms = 15000) {
        std::string boxes;
        bool ok = EventWindow::PumpUntil(
            [&] {
                std::string text = EventWindow::TakeBox();
                if (!text.empty()) boxes += (boxes.empty() ? "" : " | ") + text;
                return done();
            },
            ms);
        EXPECT_TRUE(ok) << "timed out; events: " << win.Joined() << "; boxes: " << boxes;
        return boxes;
    }

    bool Has(const std::string& what) { return win.Joined().find(what) != std::string::npos; }

    // Pumps until done() or ms, closing any message box of the I/O thread.
    static bool PumpClosingBoxes(const std::function<bool()>& done, DWORD ms) {
        return EventWindow::PumpUntil(
            [&] {
                EventWindow::TakeBox();
                return done();
            },
            ms);
    }

    unsigned Unanswered() { return unsigned(std::strtoul(sim.Dump()["rx.unknown"].c_str(), nullptr, 10)); }

    // An answer of code pushed by the simulator, for a request it has no handler for.
    void PushAnswer(uint16_t code) {
        PacketBytes p = MakePacket(code, AnswerMinLength(code) ? AnswerMinLength(code) : 4);
        std::string hex;
        char buf[3];
        for (uint8_t b : p) {
            std::snprintf(buf, sizeof buf, "%02X", b);
            hex += buf;
        }
        ASSERT_TRUE(sim.Command("send " + hex));
    }

    std::string SimValue(const std::string& name) { return sim.Dump()["state." + name]; }

    // How many PIN prompts the window was asked for.
    unsigned Prompts() {
        unsigned n = 0;
        for (const EventWindow::Record& r : win.Records())
            if (r.code == kEvPinPrompt) ++n;
        return n;
    }

    // An answer packet pushed by the simulator as it stands.
    void SendHex(const PacketBytes& p) {
        std::string hex;
        char buf[3];
        for (uint8_t b : p) {
            std::snprintf(buf, sizeof buf, "%02X", b);
            hex += buf;
        }
        ASSERT_TRUE(sim.Command("send " + hex));
    }

    // Answer 120 with the PIN-lock state and the attempts left.
    static PacketBytes Answer120(uint8_t lock, uint8_t pinLeft, uint8_t pukLeft) {
        PacketBytes p = MakePacket(kReqPinStatus, AnswerMinLength(kReqPinStatus));
        p[5] = lock;
        p[6] = pinLeft;
        p[7] = pukLeft;
        return p;
    }

    SimClient sim;
    std::unique_ptr<CIOMan> io;
    EventWindow win;
    std::deque<std::string> pins;
    std::deque<std::pair<std::string, std::string>> puks;
};

}  // namespace

TEST_F(PinFlow, WrongPinWithTriesLeftThenTheRightOne) {
    ASSERT_TRUE(sim.Command("set pin_lock 1"));
    pins = {"1111", "1234"};
    io->Start(0);
    std::string boxes = RunUntil([&] { return Has("timer 4098"); });
    EXPECT_EQ(boxes, "Invalid PIN code. Left PIN count(s) is 2.");
    // The prompt comes again and the settings are asked to open at the card page, both posted.
    EXPECT_TRUE(Has("post 28674 0; command 1006"));
    EXPECT_TRUE(io->Protocol().DefaultHost().OpenCardPage());
    EXPECT_EQ(g_pinVerifyMode, 0);
    EXPECT_EQ(g_cardReady, 1);
    EXPECT_EQ(SimValue("pin_left"), "3");
    EXPECT_STREQ(io->Protocol().Answers().OldPin(), "");
}

// A PIN the modem does not answer is not sent again (a second try would spend a second
// attempt): the link gives it up and the user is told that the modem did not answer.
TEST_F(PinFlow, UnansweredPinIsReportedNotRepeated) {
    ASSERT_TRUE(sim.Command("set pin_lock 1"));
    ASSERT_TRUE(sim.Command("withhold 123 on"));
    io->SetWatchdogIntervals(300, 300);
    pins = {"1234"};
    io->Start(0);
    std::string boxes;
    ASSERT_TRUE(EventWindow::PumpUntil(
        [&] {
            boxes += EventWindow::TakeBox();
            return !boxes.empty();
        },
        15000));
    // The card is checked again, so the start-up chain goes on: the PIN prompt comes again.
    PumpClosingBoxes([&] { return Prompts() == 2; }, 5000);
    EXPECT_EQ(boxes, kModemDidNotAnswer);
    EXPECT_EQ(sim.Received(kReqVerifyPin), 1u);
    EXPECT_EQ(sim.Received(kReqPinStatus), 2u);
    EXPECT_EQ(Prompts(), 2u);
    EXPECT_EQ(g_pinVerifyMode, 1);
    EXPECT_EQ(SimValue("pin_left"), "3");
    ASSERT_TRUE(sim.Command("withhold 123 off"));
}

// Events that the link posted and the window has not handled yet when the link goes down are
// dropped: no prompt for a card that is gone, no handshake answer of a link that is down. The
// answers come while this thread handles nothing; the link stops before it does.
TEST_F(PinFlow, PostedEventsOfALinkThatWentDownAreDropped) {
    win.SetHandler(nullptr);
    io->SetWatchdogIntervals(60000, 60000);
    io->Start(0);
    ASSERT_TRUE(EventWindow::PumpUntil([&] { return Has("send 258"); }, 5000));
    struct Row {
        const char* name;
        PacketBytes answer;
        UINT event;
    };
    const Row table[] = {
        {"handshake answer", MakePacket(kReqHandshake, AnswerMinLength(kReqHandshake)), kEvHandshakeAnswer},
        {"PUK prompt", Answer120(0, 0, 10), kEvPukPrompt},
        {"card rejected", MakePacket(kReqRejectCard, 4), kEvCardRejected},
    };
    for (const Row& r : table) {
        if (!io->IsLinkUp()) {
            io->Start(0);
            ASSERT_TRUE(io->IsLinkUp()) << r.name;
        }
        win.Clear();
        const uint32_t before = io->GetCounters().answers;
        SendHex(r.answer);
        const DWORD until = GetTickCount() + 5000;
        while (io->GetCounters().answers == before && GetTickCount() < until) Sleep(10);
        ASSERT_GT(io->GetCounters().answers, before) << r.name;
        Sleep(50);  // the answer's handling posts its event
        io->Stop();
        EventWindow::PumpUntil([] { return false; }, 300);
        EXPECT_FALSE(Has(std::to_string(r.event))) << r.name << ": " << win.Joined();
        EXPECT_TRUE(Has("send 259")) << r.name;
    }
    // The same answers on a link that stays up are handled.
    io->Start(0);
    win.Clear();
    SendHex(MakePacket(kReqRejectCard, 4));
    EXPECT_TRUE(EventWindow::PumpUntil([&] { return Has("post 28682 0"); }, 5000)) << win.Joined();
}

// Verify mode lasts from the start-up card check until the check is done or the link goes down.
TEST_F(PinFlow, LinkDownEndsVerifyMode) {
    ASSERT_TRUE(sim.Command("set pin_lock 1"));
    io->Start(0);
    RunUntil([&] { return Has("28674"); });
    EXPECT_EQ(g_pinVerifyMode, 1);
    io->Stop();
    EXPECT_EQ(g_pinVerifyMode, 0);
}

TEST_F(PinFlow, BlockedPinAndThePuk) {
    ASSERT_TRUE(sim.Command("set pin_lock 1"));
    pins = {"1111", "2222", "3333"};
    puks = {{"12345678", "4321"}};
    io->Start(0);
    std::string boxes = RunUntil([&] { return Has("send 28679"); });
    EXPECT_EQ(boxes,
              "Invalid PIN code. Left PIN count(s) is 2. | Invalid PIN code. Left PIN count(s) is 1. | "
              "RUIM Card is Blocked.Please enter PUK code | Success to unblock PIN.");
    EXPECT_TRUE(Has("post 28675 0"));
    EXPECT_EQ(g_pinVerifyMode, 0);
    EXPECT_EQ(SimValue("pin"), "4321");
    EXPECT_EQ(SimValue("puk_left"), "10");
}

TEST_F(PinFlow, UnblockAfterAWrongPuk) {
    ASSERT_TRUE(sim.Command("set pin_left 0"));
    puks = {{"00000000", "5678"}, {"12345678", "5678"}};
    io->Start(0);
    std::string boxes = RunUntil([&] { return Has("send 28679"); });
    EXPECT_EQ(boxes, "Fail to unblock PIN. Left PUK-count(s) is(are) 9. | Success to unblock PIN.");
    // No PIN tries left at the card check: straight to the PUK prompt.
    EXPECT_TRUE(Has("post 28675 0"));
    EXPECT_FALSE(Has("28674"));
    EXPECT_FALSE(io->Protocol().Answers().PukLastChance());
}

TEST_F(PinFlow, LastPukTriesRejectTheCard) {
    ASSERT_TRUE(sim.Command("set pin_left 0"));
    ASSERT_TRUE(sim.Command("set puk_left 2"));
    puks = {{"00000000", "5678"}, {"11111111", "5678"}};
    io->Start(0);
    std::string boxes = RunUntil([&] { return Has("post 28682"); });
    EXPECT_EQ(boxes, "Fail to unblock PIN. Left PUK-count(s) is(are) 1. | RUIM Card has been rejected.");
    EXPECT_EQ(g_cardReady, 0);
    EXPECT_EQ(g_pinVerifyMode, 0);
    EXPECT_TRUE(io->Protocol().DefaultHost().CardRejected());
    EXPECT_EQ(SimValue("card_rejected"), "1");
}

TEST_F(PinFlow, PinLockOffNeedsNoPrompt) {
    io->Start(0);
    RunUntil([&] { return Has("send 28673"); });
    PumpClosingBoxes([] { return false; }, 300);
    EXPECT_EQ(g_cardReady, 1);
    EXPECT_NE(g_pinStatus.Get().lockState, 0);
    EXPECT_FALSE(Has("28674"));
}

TEST_F(PinFlow, UnreadableCard) {
    ASSERT_TRUE(sim.Command("set card_present 0"));
    io->Start(0);
    RunUntil([&] { return Has("send 28673"); });
    EXPECT_EQ(g_cardReady, 0);
    EXPECT_FALSE(Has("28674"));
}

TEST_F(PinFlow, HandshakeUsesTheAccessTextSetting) {
    const char* key = "Software\\Norvane\\lumo\\Settings";
    RegSetKeyValueA(HKEY_CURRENT_USER, key, kDeviceAccessValue, REG_SZ, "QQ1234", 7);
    io->Start(0);
    RunUntil([&] { return Has("post 262"); });
    EXPECT_TRUE(Has("post 262 0"));
    io->Stop();
    win.Clear();

    ASSERT_TRUE(sim.Command("set access_text QQ1234"));
    io->Start(0);
    RunUntil([&] { return Has("post 262"); });
    EXPECT_TRUE(Has("post 262 1"));
    RegDeleteKeyValueA(HKEY_CURRENT_USER, key, kDeviceAccessValue);
}

// Every builder, and QueueBuiltRequest for the requests the forms build, on a running link: the
// request reaches the modem, and a busy state is announced
// (event 4352) for exactly the requests that begin one.
TEST_F(PinFlow, BuildersOnARunningLink) {
    win.SetHandler(nullptr);
    io->SetWatchdogIntervals(500, 500);  // requests the simulator leaves unanswered do not hold the line
    io->Start(0);
    ASSERT_TRUE(EventWindow::PumpUntil([&] { return Has("send 258"); }, 5000));
    uint8_t block[161] = {};
    struct Row {
        const char* name;
        std::function<bool()> build;
        uint16_t code;
        int busy;  // -1: none
    };
    const Row table[] = {
        {"DeleteBookEntry", [&] { return io->Protocol().QueueBuiltRequest(MakeDeleteBookEntry(0, 3)); }, 70, 0x5000},
        {"WriteCardGroupName", [&] { return io->Protocol().WriteCardGroupName(2, "Work"); }, 71, -1},
        {"SendSmsHeader", [&] { return io->Protocol().QueueBuiltRequest(MakeSendSmsHeader(1, 1, 9, 0, 0, 0, block)); }, 95, -1},
        {"SendSmsBody", [&] { return io->Protocol().QueueBuiltRequest(MakeSendSmsBody(1, 1, 9, block)); }, 96, -1},
        {"SaveSmsHeader", [&] { return io->Protocol().QueueBuiltRequest(MakeSaveSmsHeader(9, 0, 2, 1, block)); }, 98, 0x4000},
        {"SaveSmsBody", [&] { return io->Protocol().QueueBuiltRequest(MakeSaveSmsBody(9, 0, 2, 1, block)); }, 99, -1},
        {"ReadSmsSlot", [&] { return io->Protocol().QueueBuiltRequest(MakeSmsSlotRequest(kReqReadSmsBody, 0, 0, 0)); }, 101, 0x2000},
        {"DeleteSmsSlot", [&] { return io->Protocol().QueueBuiltRequest(MakeSmsSlotRequest(kReqDeleteSms, 0, 0, 0)); }, 102, 0x6000},
        {"SetSmsReadStatus", [&] { return io->Protocol().QueueBuiltRequest(MakeSetSmsReadStatus(0, 0, 0, 1)); }, 104, -1},
        {"Dial", [&] { return io->Protocol().Dial("5551234"); }, 30, -1},
        {"SendDtmf", [&] { return io->Protocol().QueueBuiltRequest(MakeDtmf('1')); }, 33, -1},
        {"SendUserRegistration", [&] { return io->Protocol().QueueBuiltRequest(MakeUserRegistration("MERO", "")); }, 5, -1},
        {"SendUserLogin", [&] { return io->Protocol().QueueBuiltRequest(MakeUserLogin("MERO", "")); }, 9, -1},
        {"RequestSmsSlotMap", [&] { return io->Protocol().QueueBuiltRequest(MakeBoxRequest(kReqSmsSlotMap, 1)); }, 91, -1},
        {"RequestSmsCapacity", [&] { return io->Protocol().QueueBuiltRequest(MakeBoxRequest(kReqSmsCapacity, 0)); }, 92, -1},
        {"RequestCardSmsMap", [&] { return io->Protocol().QueueBuiltRequest(MakeBoxRequest(kReqCardSmsMap, 0)); }, 93, -1},
        {"RequestDeviceUser", [&] { return io->Protocol().RequestDeviceUser(); }, 6, -1},
        {"RequestDeviceText8", [&] { return io->Protocol().RequestDeviceText8(); }, 8, -1},
        {"RequestActivationState", [&] { return io->Protocol().RequestActivationState(); }, 16, -1},
        {"RequestServiceInfo", [&] { return io->Protocol().RequestServiceInfo(); }, 17, -1},
        {"RequestDeviceBookMap", [&] { return io->Protocol().RequestDeviceBookMap(); }, 61, -1},
        {"RequestCardBookCapacity", [&] { return io->Protocol().RequestCardBookCapacity(); }, 62, -1},
        {"RequestCardBookMap", [&] { return io->Protocol().RequestCardBookMap(); }, 63, -1},
        {"RequestNewSmsList", [&] { return io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqNewSmsList)); }, 107, -1},
        {"EndCall", [&] { return io->Protocol().EndCall(); }, 31, -1},
        {"AnswerCall", [&] { return io->Protocol().AnswerCall(); }, 32, -1},
        {"RejectCard", [&] { return io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqRejectCard)); }, 126, -1},
        {"RequestPowerDown", [&] { return io->Protocol().RequestPowerDown(); }, 14, -1},
        {"SetPinLock", [&] { return io->Protocol().QueueBuiltRequest(MakeSetPinLock(0, "1234")); }, 122, -1},
        {"VerifyPin", [&] { return io->Protocol().VerifyPin(); }, 123, -1},
        {"ChangePin", [&] { return io->Protocol().QueueBuiltRequest(MakeChangePin("1234", "5678")); }, 124, -1},
        {"UnblockPin", [&] { return io->Protocol().QueueBuiltRequest(MakeUnblockPin("12345678", "1234")); }, 125, -1},
        {"QueueBuiltRequest 64", [&] { return io->Protocol().QueueBuiltRequest(book::BuildWriteMain({0, 1, 0}, book::BookEntryMainRecord())); }, 64, 0x3000},
        {"QueueBuiltRequest 67", [&] { return io->Protocol().QueueBuiltRequest(book::BuildSlotRequest(kReqBookReadMain, {0, 1})); }, 67, 0x2000},
    };
    for (const Row& r : table) {
        win.Clear();
        unsigned before = sim.Received(r.code);
        unsigned unanswered = Unanswered();
        EXPECT_TRUE(r.build()) << r.name;
        std::string busy = r.busy < 0 ? "" : "send 4352 " + std::to_string(r.busy);
        PumpClosingBoxes([&] { return sim.Received(r.code) > before; }, 5000);
        EXPECT_GT(sim.Received(r.code), before) << r.name;
        if (Unanswered() > unanswered) PushAnswer(r.code);
        std::string events = win.Joined();
        if (r.busy < 0)
            EXPECT_EQ(events.find("4352"), std::string::npos) << r.name << ": " << events;
        else
            EXPECT_EQ(events.rfind(busy, 0), 0u) << r.name << ": " << events;
    }

    // The start-up burst, in its order.
    PumpClosingBoxes([] { return false; }, 300);
    ASSERT_TRUE(io->Protocol().RequestStartupInfo());
    ASSERT_TRUE(PumpClosingBoxes([&] {
        std::vector<unsigned> h = sim.History();
        return h.size() >= 7 && h.back() == kReqEndCall;
    }, 8000));
    std::vector<unsigned> h = sim.History();
    EXPECT_EQ(std::vector<unsigned>(h.end() - 7, h.end()), (std::vector<unsigned>{6, 2, 3, 12, 8, 10, 31}));
}
