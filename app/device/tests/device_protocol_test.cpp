// The answer handling on Windows: which events are sent and which posted, what is handed over to
// the UI thread, the message boxes of the I/O thread, the settings command and the card timer.
// Answers are handled on a thread of their own, as the I/O thread does, while this thread plays
// the UI thread and answers the boxes.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "card_state.h"
#include "event_window.h"
#include "ioman.h"
#include "proto_answers.h"
#include "proto_config.h"
#include "../tests/recording_sink.h"

namespace {

class DeviceProtocolTest : public ::testing::Test {
protected:
    // The g_ variables outlive a test, so each test resets them and none inherits a verify mode or
    // PIN count from the one before.
    void SetUp() override {
        io.Protocol().InstallProtocol();
        io.SetMainWindow(win.Handle());
        g_cardReady = 0;
        g_pinVerifyMode = 0;
        g_pinStatus.Set(PinStatus{0, 0, 0});
    }
    // Members are destroyed in reverse order, win before io, so the link must let go of the window
    // handle while the window still exists.
    void TearDown() override { io.SetMainWindow(nullptr); }

    // Handles one answer on another thread; answers every message box on the way and returns
    // their texts joined by " | ".
    std::string Deliver(const PacketBytes& p) {
        std::atomic<bool> done{false};
        // Dispatch may send to the window or wait in a message box, and both need this thread to
        // keep pumping. Calling it directly here would leave nobody to answer the box. Capturing p
        // by reference holds because the worker is joined before Deliver returns.
        std::thread worker([&] {
            io.Protocol().Answers().Dispatch(p.data(), p.size());
            done = true;
        });
        std::string boxes;
        EventWindow::PumpUntil(
            [&] {
                std::string text = EventWindow::TakeBox();
                if (!text.empty()) boxes += (boxes.empty() ? "" : " | ") + text;
                return done.load();
            },
            10000);
        worker.join();
        // The condition is never true, so this pumps for about 20 ms and lets messages still
        // queued when the worker ended reach the window's records.
        EventWindow::PumpUntil([] { return false; }, 20);  // posted messages
        return boxes;
    }

    CIOMan io;
    EventWindow win;
};

}  // namespace

TEST_F(DeviceProtocolTest, SentAndPostedEvents) {
    struct Row {
        const char* name;
        PacketBytes packet;
        const char* events;
    };
    // Expected texts use the format of EventWindow::Joined: "send 8193 4" is code 8193 with lParam
    // 4. A code without a second number had an lParam outside 0 to 0xFFFF, as a pointer normally
    // is.
    const Row table[] = {
        {"status", Answer(1, 49, {{16, 2}}), "send 4096 0"},
        {"registration", Answer(5, 5), "post 16386 1"},
        {"device user", WithText(Answer(6, 18), 4, "MERO", 4), "post 16385 0"},
        {"handshake refused", Answer(7, 5, {{4, 1}}), "post 262 0"},
        {"reply 4", Answer(4, 7), "send 4353 8192"},
        {"volume", Answer(34, 6, {{4, 4}}), "send 8193 4"},
        {"book write", Answer(64, 9), "send 20738; send 4353 12288"},
        {"book delete", Answer(70, 8), "send 20741; send 4353 20480"},
        {"slot map", Answer(91, 31), "send 24577"},
        {"card rejected", Answer(126, 4), "post 28682 0"},
        {"card unreadable", Answer(120, 9, {{8, 1}}), "send 28673"},
        {"no PIN tries", Answer(120, 9, {{6, 0}, {7, 10}}), "post 28675 0"},
        {"ring index", Answer(200, 6, {{4, 3}}), "send 4355 3"},
        {"short status dropped", Answer(1, 48), ""},
    };
    for (const Row& r : table) {
        // Only the records are cleared between rows; the link keeps the state that earlier rows
        // left in it, so row order can matter.
        win.Clear();
        Deliver(r.packet);
        EXPECT_EQ(win.Joined(), r.events) << r.name;
    }
}

TEST_F(DeviceProtocolTest, PointersAreValidWhileTheEventIsHandled) {
    std::string caller;
    BookEntryResult result{};
    // Text and structure are copied inside the handler because the checks run after Deliver has
    // returned. The code is tested before the cast, since other events carry plain numbers in
    // lParam: a book write also sends 4353 with 12288.
    win.SetHandler([&](UINT code, LPARAM lParam) {
        if (code == kEvIncomingCall) caller = reinterpret_cast<const char*>(lParam);
        if (code == kEvBookWriteMain) result = *reinterpret_cast<const BookEntryResult*>(lParam);
    });
    Deliver(WithText(Answer(38, 39, {{37, 1}}), 4, "5551234", 7));
    EXPECT_EQ(caller, "5551234");
    Deliver(Answer(64, 9, {{4, 1}, {5, 17}, {7, 1}, {8, 0}}));
    EXPECT_EQ(result.storage, 1);
    EXPECT_EQ(result.slot, 17);
    EXPECT_EQ(result.flag, 1);
}

TEST_F(DeviceProtocolTest, ValuesReachTheUiThread) {
    Deliver(Answer(1, 49, {{13, 4}, {16, 2}}));
    EXPECT_EQ(io.Protocol().StatusRecord().signal, 4);
    EXPECT_EQ(io.Protocol().StatusRecord().phoneState, 2);

    Deliver(WithText(Answer(8, 22), 4, "MERO 1.0", 8));
    EXPECT_EQ(io.Protocol().DeviceTextValue(DeviceText::A), "MERO 1.0");
    EXPECT_EQ(win.Title(), "Tellaro - [MERO 1.0:MERO]");
    // With byte 21 set to 1, the same kind of answer must leave the title alone.
    Deliver(WithText(Answer(8, 22, {{21, 1}}), 4, "other", 5));
    EXPECT_EQ(win.Title(), "Tellaro - [MERO 1.0:MERO]");
    // A modem that names itself with an empty text: the title has no device part, no stray colon.
    Deliver(Answer(8, 22));
    EXPECT_EQ(io.Protocol().DeviceTextValue(DeviceText::A), "");
    EXPECT_EQ(win.Title(), "Tellaro - [MERO]");

    Deliver(WithText(Answer(10, 38), 4, "5550100", 7));
    EXPECT_EQ(io.Protocol().DeviceTextValue(DeviceText::D), "5550100");
    // The value is low byte first: 0x2C + 0x01 * 256 = 44 + 256 = 300.
    Deliver(Answer(4, 7, {{4, 0x2C}, {5, 0x01}}));
    EXPECT_EQ(io.Protocol().Reply4Value(), 300);

    Deliver(WithText(Answer(6, 18), 4, "MERO", 4));
    EXPECT_EQ(io.Protocol().DefaultHost().DeviceUserName(), "MERO");
    // Byte 4 is the bit number and byte 5 switches it on: 1 << 3 = 0x08. The Lock block below
    // works alike, 1 << 6 = 0x40.
    Deliver(Answer(36, 7, {{4, 3}, {5, 1}}));
    EXPECT_EQ(io.Protocol().DefaultHost().OptionBits(OptionBlock::General), 0x08);
    Deliver(Answer(150, 7, {{4, 6}, {5, 1}}));
    EXPECT_EQ(io.Protocol().DefaultHost().OptionBits(OptionBlock::Lock), 0x40);
    // Byte 4 is no bit number here: 1 would give 0x02, but 0x08 is expected.
    Deliver(Answer(105, 7, {{4, 1}, {5, 0}}));
    EXPECT_EQ(io.Protocol().DefaultHost().SmsSaveLocation(), 0);
    EXPECT_EQ(io.Protocol().DefaultHost().OptionBits(OptionBlock::Sms), 0x08);
}

TEST_F(DeviceProtocolTest, PowerDownClosesOnlyWhenAsked) {
    Deliver(Answer(14, 4));
    EXPECT_EQ(win.Joined(), "");
    // The flag is negative: false means that a power-down is under way, and only then does the
    // same answer lead to a close.
    io.Protocol().DefaultHost().SetNotPoweringDown(false);
    Deliver(Answer(14, 4));
    EXPECT_EQ(win.Joined(), "close 0");
}

TEST_F(DeviceProtocolTest, SendResultWaitsTwoSeconds) {
    DWORD start = GetTickCount();
    Deliver(Answer(97, 12));
    // The margin of 100 ms below two seconds absorbs the coarse steps of GetTickCount. The
    // unsigned difference stays right when the counter wraps.
    EXPECT_GE(GetTickCount() - start, 1900u);
    EXPECT_EQ(win.Joined(), "send 24582");
}

TEST_F(DeviceProtocolTest, DialRefusalIsABoxOfTheIoThread) {
    EXPECT_EQ(Deliver(Answer(30, 5, {{4, 3}})), "Invalid number format");
    EXPECT_EQ(Deliver(Answer(30, 5, {{4, 0}})), "");
}

TEST_F(DeviceProtocolTest, WrongPinAtStartUp) {
    g_pinVerifyMode = 1;
    io.Protocol().SetOldPin("9999");
    // Byte 4 is the number of tries left, shown in the box and stored in g_pinStatus; a nonzero
    // byte 5 means the PIN was refused.
    EXPECT_EQ(Deliver(Answer(123, 6, {{4, 2}, {5, 1}})), "Invalid PIN code. Left PIN count(s) is 2.");
    EXPECT_EQ(win.Joined(), "post 28674 0; command 1006");
    EXPECT_TRUE(io.Protocol().DefaultHost().OpenCardPage());
    EXPECT_EQ(g_pinStatus.Get().pinLeft, 2);
}

TEST_F(DeviceProtocolTest, RightPinStartsTheCardTimer) {
    g_pinVerifyMode = 1;
    io.Protocol().SetOldPin("1234");
    EXPECT_EQ(Deliver(Answer(123, 6, {{4, 3}, {5, 0}})), "");
    // Deliver stops pumping soon after the worker ends, so the timer needs its own wait. The
    // window kills a timer when it first fires, which leaves one record.
    EXPECT_TRUE(EventWindow::PumpUntil([&] { return !win.Records().empty(); }, 6000));
    EXPECT_EQ(win.Joined(), "timer 4098");
    EXPECT_EQ(g_pinVerifyMode, 0);
}

TEST_F(DeviceProtocolTest, LockSwitchFailureOpensTheCardPage) {
    // Verify mode is 0 here, and the box gives no count although byte 4 is 2.
    EXPECT_EQ(Deliver(Answer(122, 6, {{4, 2}, {5, 1}})), "Invalid PIN code");
    EXPECT_EQ(win.Joined(), "command 1006");
}

TEST_F(DeviceProtocolTest, BuildersRefuseWhileTheLinkIsDown) {
    EXPECT_FALSE(io.Protocol().Dial("5551234"));
    EXPECT_FALSE(io.Protocol().QueueBuiltRequest(MakeDeleteBookEntry(0, 1)));
    EXPECT_FALSE(io.Protocol().SendHandshake());
    // Set to true first, so that finding it still true afterwards shows that the refused request
    // did not change it.
    io.Protocol().DefaultHost().SetNotPoweringDown(true);
    EXPECT_FALSE(io.Protocol().RequestPowerDown());
    EXPECT_TRUE(io.Protocol().DefaultHost().IsNotPoweringDown());
    // Verify mode begins only with a card check that went out.
    EXPECT_FALSE(io.Protocol().RequestPinStatus());
    EXPECT_EQ(g_pinVerifyMode, 0);
    EventWindow::PumpUntil([] { return false; }, 20);
    EXPECT_EQ(win.Joined(), "");
}

TEST_F(DeviceProtocolTest, AccessTextIsASettingWithTheBuiltInDefault) {
    const char* key = "Software\\Norvane\\lumo\\Settings";
    // Removing any stored value first makes the built-in default apply; a missing value is no
    // problem, as the result is ignored.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, key, kDeviceAccessValue);
    EXPECT_EQ(CDeviceProtocol::DeviceAccessText(), kDefaultDeviceAccessText);
    // The size counts bytes including the terminating zero: 6 + 1 = 7.
    RegSetKeyValueA(HKEY_CURRENT_USER, key, kDeviceAccessValue, REG_SZ, "ABC123", 7);
    EXPECT_EQ(CDeviceProtocol::DeviceAccessText(), "ABC123");
    // EXPECT failures do not end the test, so this cleanup runs even after a mismatch.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, key, kDeviceAccessValue);
}
