// The simulator's card, device, call and sending answers, asked with the program's own request
// builders and checked against the program's own answer handling.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "control.h"
#include "device_settings.h"
#include "modem.h"
#include "no_line.h"
#include "proto_answers.h"
#include "proto_requests.h"

namespace {

// Takes whatever the program's answer handling does and remembers only that it took the answer.
class NullSink : public IDeviceLinkSink {
public:
    // The void overrides drop their arguments, so a test learns nothing from this sink beyond what
    // Dispatch returns.
    void SendEvent(uint32_t, intptr_t) override {}
    void PostEvent(uint32_t, intptr_t) override {}
    void ShowMessage(const char*) override {}
    void StoreStatus(const DeviceStatusRecord&) override {}
    void StoreText(DeviceText, const char*) override {}
    void StoreReply4(uint16_t) override {}
    void StoreDeviceUser(const char*) override {}
    void ApplyOptionBit(OptionBlock, uint8_t, bool) override {}
    void StoreSmsSaveLocation(uint8_t) override {}
    void SetCardRejected(bool) override {}
    // The two calls that return a value answer true: a status poll counts as running, and a queued
    // request counts as accepted although it is dropped.
    bool IsStatusPollRunning() override { return true; }
    void OnPowerDownDone() override {}
    void OpenSettingsAtCardPage() override {}
    void StartTimer(unsigned, unsigned) override {}
    void Pause(unsigned) override {}
    bool QueueRequest(PacketBytes) override { return true; }
};

// Requests go straight to the registered handlers as unframed packets, and control commands go
// through ExecuteCommandLine. Both work on the same state, so a command's effect shows in the next
// answer and a request's effect in the next command.
class SimDeviceTest : public testing::Test {
protected:
    // Runs before each test. The tests count on these values, for example three PIN tries and ten
    // PUK tries. A command that fails here ends SetUp with a fatal failure, and gtest then skips
    // the test body.
    void SetUp() override {
        for (const char* line : {"set pin_lock 1", "set pin 1234", "set puk 12345678", "set pin_left 3",
                                 "set puk_left 10", "set card_present 1", "set card_rejected 0", "set send_status 0"})
            ASSERT_TRUE(Command(line)) << line;
        // Cleared after the commands, because some tests compare the whole flag word and not just
        // one bit. Phone state 2 is the idle one that a call returns to when it ends.
        state.eventFlags = 0;
        state.phoneState = 2;
    }
    // Looks the handler up by the request's packet code and calls it directly, with no framing,
    // timing or line faults in between. A code without a handler is a non-fatal failure and gives
    // an empty list, so callers must check before indexing. ASSERT cannot be used here, as it
    // needs a function returning void.
    std::vector<Bytes> Ask(const PacketBytes& request) {
        const HandlerRegistry::Entry* e = HandlerRegistry::Find(PacketCode(request.data(), request.size()));
        EXPECT_NE(e, nullptr);
        Answers out;
        if (e) e->handler(state, request.data(), request.size(), out);
        return out.packets;
    }
    // For requests with exactly one answer. A different count fails the test, but the first
    // answer, or an empty one, is still returned. A request that gives two packets, such as the
    // message body, must go through Ask.
    Bytes AskOne(const PacketBytes& request) {
        std::vector<Bytes> all = Ask(request);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? Bytes() : all[0];
    }
    // Attempts left and status of a PIN answer.
    std::pair<int, int> PinReply(const PacketBytes& request) {
        Bytes a = AskOne(request);
        // An answer too short to hold both bytes becomes (-1, -1), which equals no expected pair,
        // so the comparison fails without reading past the end.
        return a.size() >= 6 ? std::make_pair(int(a[4]), int(a[5])) : std::make_pair(-1, -1);
    }
    // A command succeeded when the last line of its reply is "ok". The lines before it are the
    // command's output and replace what the caller's vector held; on failure that vector is left
    // as it was.
    bool Command(const std::string& line, std::vector<std::string>* reply = nullptr) {
        SimContext ctx{state, modem, line_, 0};
        std::vector<std::string> r = ExecuteCommandLine(ctx, line);
        // A blank command line gives an empty reply, so emptiness is tested before back().
        const bool ok = !r.empty() && r.back() == "ok";
        if (ok && reply != nullptr) *reply = std::vector<std::string>(r.begin(), r.end() - 1);
        return ok;
    }

    // Must stay declared before modem, which is constructed from a reference to it; members are
    // initialised in the order of declaration.
    ModemState state;
    Modem modem{state};
    NoLine line_;
};

}  // namespace

TEST_F(SimDeviceTest, PinTriesBlockAndThePukUnblocks) {
    Bytes s = AskOne(MakeHeaderOnly(120));
    EXPECT_EQ(s[5], 0);  // the PIN must be entered
    EXPECT_EQ(s[6], 3);
    EXPECT_EQ(s[7], 10);
    // The pair is tries left, then status: 0 for accepted, 1 for wrong, 3 for blocked. One wrong
    // PIN takes the count from 3 to 2.
    EXPECT_EQ(PinReply(MakeVerifyPin("1111")), std::make_pair(2, 1));
    EXPECT_EQ(PinReply(MakeVerifyPin("1234")), std::make_pair(3, 0));  // a right PIN restores the tries
    EXPECT_EQ(PinReply(MakeVerifyPin("1")), std::make_pair(2, 1));
    EXPECT_EQ(PinReply(MakeVerifyPin("2")), std::make_pair(1, 1));
    EXPECT_EQ(PinReply(MakeVerifyPin("3")), std::make_pair(0, 3));     // blocked
    EXPECT_EQ(PinReply(MakeVerifyPin("1234")), std::make_pair(0, 3));  // even the right one now
    EXPECT_EQ(AskOne(MakeHeaderOnly(120))[6], 0);
    // The PUK has its own count, so a wrong one goes from 10 to 9 while the PIN stays blocked. The
    // right one restores 10 and makes 4321 the PIN, which the last check proves with all three
    // tries back.
    EXPECT_EQ(PinReply(MakeUnblockPin("99999999", "4321")), std::make_pair(9, 1));
    EXPECT_EQ(PinReply(MakeUnblockPin("12345678", "4321")), std::make_pair(10, 0));
    EXPECT_EQ(PinReply(MakeVerifyPin("4321")), std::make_pair(3, 0));
}

// Starts one step from the end: no PIN tries and a single PUK try. The wrong PUK uses it up, and
// after that the right PUK gets the same refusal.
TEST_F(SimDeviceTest, LastPukTryBlocksTheCardForGood) {
    ASSERT_TRUE(Command("set pin_left 0"));
    ASSERT_TRUE(Command("set puk_left 1"));
    EXPECT_EQ(PinReply(MakeUnblockPin("00000000", "1111")), std::make_pair(0, 3));
    EXPECT_EQ(PinReply(MakeUnblockPin("12345678", "1111")), std::make_pair(0, 3));
    // Four bytes is the bare packet header, so this answer carries no data for a rejected card.
    EXPECT_EQ(AskOne(MakeHeaderOnly(126)).size(), 4u);
    EXPECT_EQ(Device(state).card.rejected, true);
}

TEST_F(SimDeviceTest, LockSwitchAndPinChange) {
    EXPECT_EQ(PinReply(MakeSetPinLock(1, "1234")), std::make_pair(3, 0));
    EXPECT_EQ(AskOne(MakeHeaderOnly(120))[5], 1);  // no PIN needed now
    // A wrong PIN costs a try in the lock request as well, 3 to 2. The PIN change that follows
    // gives the right old PIN and so brings the count back to 3.
    EXPECT_EQ(PinReply(MakeSetPinLock(0, "0000")), std::make_pair(2, 1));
    EXPECT_EQ(PinReply(MakeChangePin("1234", "5555")), std::make_pair(3, 0));
    EXPECT_EQ(PinReply(MakeVerifyPin("5555")), std::make_pair(3, 0));
    ASSERT_TRUE(Command("set card_present 0"));
    EXPECT_EQ(AskOne(MakeHeaderOnly(120))[8], 1);
}

// Every answer these handlers give is one the program takes: the right code and long enough for
// what its handling reads.
TEST_F(SimDeviceTest, AnswersFitTheProgramsLayouts) {
    uint8_t block[161] = {};
    // The requests run in this order against one state. The card requests use the right PIN and
    // PUK, and the PIN is changed to itself, so none of them uses up the tries that later ones
    // need.
    const PacketBytes requests[] = {
        MakeHeaderOnly(2), MakeHeaderOnly(3), MakeHeaderOnly(8), MakeHeaderOnly(10), MakeHeaderOnly(11),
        MakeHeaderOnly(12), MakePowerDown(), MakeDataCallState(1), MakeHeaderOnly(17), MakeDial("5551234"),
        MakeHeaderOnly(31), MakeHeaderOnly(32), MakeDtmf('1'), MakeHeaderOnly(34), MakeSetVolume(2),
        MakeHeaderOnly(38), MakeCallListCount(0), MakeCallListMap(1), MakeCallListEntry(0, 2),
        MakeCallListTaken(0, 0), MakeHeaderOnly(200), MakeHeaderOnly(120), MakeSetPinLock(0, "1234"),
        MakeVerifyPin("1234"), MakeChangePin("1234", "1234"), MakeUnblockPin("12345678", "1234"),
        MakeHeaderOnly(126), MakeSendSmsHeader(1, 1, 7, 0, 0, 0, block), MakeSendSmsBody(1, 1, 7, block),
        MakeHeaderOnly(103),
    };
    NullSink sink;
    CDeviceAnswers program(sink);
    for (const PacketBytes& r : requests) {
        uint16_t code = PacketCode(r.data(), r.size());
        // One request may give several packets. The first must carry the request's own code; the
        // others, such as 97 after a message body, only have to be accepted by Dispatch.
        std::vector<Bytes> answers = Ask(r);
        ASSERT_FALSE(answers.empty()) << code;
        EXPECT_EQ(PacketCode(answers[0].data(), answers[0].size()), code);
        for (const Bytes& a : answers)
            EXPECT_TRUE(program.Dispatch(a.data(), a.size())) << "answer " << PacketCode(a.data(), a.size());
    }
}

TEST_F(SimDeviceTest, SendingAnswersTheBodyWithItsOutcome) {
    uint8_t block[161] = {};
    // The body gets two packets: 96 takes the request, 97 reports the outcome. Both repeat the
    // message number at byte 4, and its four different bytes would show up a wrong byte order.
    std::vector<Bytes> out = Ask(MakeSendSmsBody(1, 2, 0x01020304, block));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(PacketCode(out[0].data(), out[0].size()), 96);
    EXPECT_EQ(GetU32(&out[0][4]), 0x01020304u);
    EXPECT_EQ(PacketCode(out[1].data(), out[1].size()), 97);
    EXPECT_EQ(GetU32(&out[1][4]), 0x01020304u);
    EXPECT_EQ(out[1][11], 0);
    ASSERT_TRUE(Command("set send_status 5"));
    // Byte 11 of the second packet is the send_status setting, 0 from SetUp and 5 after the
    // command.
    EXPECT_EQ(Ask(MakeSendSmsBody(1, 2, 9, block))[1][11], 5);
}

TEST_F(SimDeviceTest, CallsRaiseTheirFlags) {
    ASSERT_TRUE(Command("incoming 5551234"));
    EXPECT_EQ(state.eventFlags, 0x01u);
    EXPECT_EQ(state.phoneState, 5);
    Bytes caller = AskOne(MakeHeaderOnly(38));
    // The text's length is at byte 4 and its field of up to 32 characters starts at byte 5, so
    // byte 37 is the first one after the field.
    EXPECT_EQ(ReadText(caller.data(), caller.size(), 4, 5, 32), "5551234");
    EXPECT_EQ(caller[37], 1);
    // Hanging up before the call is answered makes it a missed one. The word is exactly 0x40 here,
    // so the 0x01 of the incoming call is gone too.
    ASSERT_TRUE(Command("hangup"));
    EXPECT_EQ(state.eventFlags, 0x40u);
    EXPECT_EQ(state.missedCalls, 1);
    // A call that only rang is a missed call (list 2), an ordinary entry.
    Bytes count = AskOne(MakeCallListCount(2));
    EXPECT_EQ(GetU16(&count[5]), 1);
    EXPECT_EQ(GetU16(&AskOne(MakeCallListCount(0))[5]), 0);
    // Only the two count requests came in between, so asking for counts is what takes 0x40 down.
    EXPECT_EQ(state.eventFlags, 0u);
    Bytes entry = AskOne(MakeCallListEntry(0, 2));
    EXPECT_EQ(entry[52], 0);
    // In a history entry the length comes after the text: characters from byte 15 to 46, length at
    // byte 47.
    EXPECT_EQ(ReadText(entry.data(), entry.size(), 47, 15, 32), "5551234");

    // Byte 4 of the dial answer is 0 for an accepted number and 3 for a refused one. The
    // characters # and * are accepted along with digits.
    EXPECT_EQ(AskOne(MakeDial("12#34*"))[4], 0);
    EXPECT_EQ(state.phoneState, 3);   // ringing at the far end
    AskOne(MakeHeaderOnly(31));
    // Refused are a letter, a "+" with nothing after it, and more than one "+". A single "+"
    // inside the number with a digit after it passes below.
    EXPECT_EQ(AskOne(MakeDial("12a"))[4], 3);
    EXPECT_EQ(AskOne(MakeDial("1+"))[4], 3);
    EXPECT_EQ(AskOne(MakeDial("1+2+1"))[4], 3);
    EXPECT_EQ(AskOne(MakeDial("+1+2"))[4], 3);
    EXPECT_EQ(AskOne(MakeDial("+"))[4], 3);
    EXPECT_EQ(AskOne(MakeDial("004471234+2"))[4], 0);   // a "+" replaced by the program
    AskOne(MakeHeaderOnly(31));

    ASSERT_TRUE(Command("activation-result Successful"));
    // Masked, since the calls above may have left other flags set. Reading the result with request
    // 11 takes 0x04 down again.
    EXPECT_EQ(state.eventFlags & 0x04u, 0x04u);
    Bytes act = AskOne(MakeHeaderOnly(11));
    EXPECT_EQ(act[4], 1);
    // The length of "Successful", ten letters.
    EXPECT_EQ(act[133], 10);
    EXPECT_EQ(state.eventFlags & 0x04u, 0u);
}

TEST_F(SimDeviceTest, UnsolicitedAnswers) {
    ASSERT_TRUE(Command("box-count 0 1 17"));
    ASSERT_TRUE(Command("sms-notice 3"));
    ASSERT_TRUE(Command("book-notice 74"));
    // The refused notice must queue nothing, which is why three packets are due below and not
    // four.
    EXPECT_FALSE(Command("book-notice 75"));
    std::vector<Bytes> due = modem.TakeDue(1000);
    ASSERT_EQ(due.size(), 3u);  // framed, in order
}

TEST_F(SimDeviceTest, StateFile) {
    const std::string path = testing::TempDir() + "modemsim_state_test.txt";
    {
        // The inner block closes the stream, so the text is on disk before LoadStateFile opens it.
        // The comment and the empty line must be skipped, and a value runs to the end of its line
        // with its inner spaces kept.
        std::ofstream f(path);
        f << "# a modem with a long name\n"
             "text_a   MERO CDMA 2.0 beta\n"
             "\n"
             "pin 0000\n"
             "emergency 911,112,999\n";
    }
    std::string error;
    ASSERT_TRUE(LoadStateFile(state, path, error)) << error;
    EXPECT_EQ(Device(state).textA, "MERO CDMA 2.0 beta");
    Bytes a = AskOne(MakeHeaderOnly(8));
    // The setting keeps all 18 characters, while the answer gives the first 16, cutting "beta" to
    // "be".
    EXPECT_EQ(ReadText(a.data(), a.size(), 4, 5, 16), "MERO CDMA 2.0 be");
    EXPECT_EQ(PinReply(MakeVerifyPin("0000")), std::make_pair(3, 0));
    Bytes svc = AskOne(MakeHeaderOnly(17));
    // The count of emergency numbers, three from the comma-separated list.
    EXPECT_EQ(GetU32(&svc[34]), 3u);
    {
        std::ofstream f(path);
        f << "no_such_setting 1\n";
    }
    EXPECT_FALSE(LoadStateFile(state, path, error));
    EXPECT_NE(error.find(":1:"), std::string::npos);
    std::remove(path.c_str());
    // A space separates the words of a command, so one inside a value is written %20. An escape
    // cut short is refused.
    EXPECT_TRUE(Command("set text_b Model%20Z"));
    EXPECT_EQ(Device(state).textB, "Model Z");
    EXPECT_FALSE(Command("set text_b bad%2"));
}

// A voice call as the status record tells it: dialled, ringing for ring_polls status answers,
// connected with its timer running, ended; a refused number; an incoming call answered, a
// waiting call taken; every request 30-35 kept as received.
TEST_F(SimDeviceTest, VoiceCallsMoveThroughThePhoneStates) {
    // Gives phone state and kind of call: 0 none, 1 voice, 2 data. Asking is not neutral, because
    // status answers are what move a ringing call on, so the number of calls to this matters.
    auto status = [&] {
        Bytes p = AskOne(MakeHeaderOnly(1));
        return std::make_pair(int(p[16]), int(p[15]));
    };
    ASSERT_TRUE(Command("set ring_polls 2"));
    ASSERT_TRUE(Command("call-frames clear"));
    EXPECT_EQ(AskOne(MakeDial("5551234"))[4], 0);
    EXPECT_EQ(status(), std::make_pair(3, 0));
    EXPECT_EQ(status(), std::make_pair(3, 0));
    // With ring_polls 2, two status answers still say ringing (3) and the third says connected
    // (4).
    EXPECT_EQ(status(), std::make_pair(4, 1));
    EXPECT_EQ(AskOne(MakeDial("777"))[4], 0);    // a second number during the call
    EXPECT_EQ(status(), std::make_pair(4, 1));
    AskOne(MakeDtmf(5));
    AskOne(MakeSetVolume(1));
    AskOne(MakeHeaderOnly(31));
    EXPECT_EQ(status(), std::make_pair(2, 0));
    EXPECT_EQ(state.eventFlags & 0x40u, 0x40u);
    // Gives back the volume set by MakeSetVolume(1) above.
    EXPECT_EQ(AskOne(MakeHeaderOnly(34))[4], 1);

    ASSERT_TRUE(Command("set refuse_number 5550000"));
    EXPECT_EQ(AskOne(MakeDial("5550000"))[4], 3);
    EXPECT_EQ(status(), std::make_pair(2, 0));
    ASSERT_TRUE(Command("set refuse_number %00"));

    // With 0 the call does not connect by itself, however often it is polled here; the connect
    // command does it, and fails once the call is connected.
    ASSERT_TRUE(Command("set ring_polls 0"));
    EXPECT_EQ(AskOne(MakeDial("5551234"))[4], 0);
    EXPECT_EQ(status(), std::make_pair(3, 0));
    EXPECT_EQ(status(), std::make_pair(3, 0));
    ASSERT_TRUE(Command("connect"));
    EXPECT_EQ(status(), std::make_pair(4, 1));
    EXPECT_FALSE(Command("connect"));
    ASSERT_TRUE(Command("waiting 7788"));
    EXPECT_EQ(state.eventFlags & 0x80u, 0x80u);
    Bytes caller = AskOne(MakeHeaderOnly(38));
    EXPECT_EQ(ReadText(caller.data(), caller.size(), 4, 5, 32), "7788");
    // This byte was 1 for the ordinary incoming call in CallsRaiseTheirFlags and is 0 for a
    // waiting one.
    EXPECT_EQ(caller[37], 0);
    AskOne(MakeHeaderOnly(32));
    EXPECT_EQ(state.eventFlags & 0x80u, 0u);
    EXPECT_EQ(status(), std::make_pair(4, 1));
    ASSERT_TRUE(Command("hangup"));

    ASSERT_TRUE(Command("incoming 5559876"));
    EXPECT_EQ(status(), std::make_pair(5, 0));
    AskOne(MakeHeaderOnly(32));
    EXPECT_EQ(status(), std::make_pair(4, 1));
    AskOne(MakeHeaderOnly(31));
    EXPECT_EQ(status(), std::make_pair(2, 0));

    std::vector<std::string> frames;
    ASSERT_TRUE(Command("call-frames", &frames));
    // Later calls add frames too, so only the first six are fixed. Fatal, because they are indexed
    // next.
    ASSERT_GE(frames.size(), 6u);
    // 1E is code 30, dialling; 07 is the length of 5551234, and each 35 is the character 5. The
    // other frames are 33 for the tone, 35 for the volume, 31 for the end and 34 for the volume
    // query.
    EXPECT_EQ(frames[0].substr(0, 20), "4B 00 1E 00 07 35 35");
    EXPECT_EQ(frames[2], "4B 00 21 00 05");
    EXPECT_EQ(frames[3], "4B 00 23 00 01");
    EXPECT_EQ(frames[4], "4B 00 1F 00");
    EXPECT_EQ(frames[5], "4B 00 22 00");
}

// A data call: state 1 takes an idle modem online (its counters move at every status answer),
// state 2 ends it; "data-call-states" lists the states received.
TEST_F(SimDeviceTest, DataCallStatesAreKeptAsReceived) {
    auto status = [&] {
        Bytes p = AskOne(MakeHeaderOnly(1));
        return std::make_pair(int(p[16]), int(p[15]));
    };
    ASSERT_TRUE(Command("data-call-states clear"));
    AskOne(MakeDataCallState(1));
    EXPECT_EQ(status(), std::make_pair(4, 2));
    // Must come after the status request, as it is the status answer that raises the counter.
    EXPECT_GT(state.receivedBytes, 0);
    AskOne(MakeDataCallState(2));
    EXPECT_EQ(status(), std::make_pair(2, 0));
    std::vector<std::string> states;
    ASSERT_TRUE(Command("data-call-states", &states));
    EXPECT_EQ(states, (std::vector<std::string>{"1", "2"}));
    ASSERT_TRUE(Command("data-call-states clear"));
    ASSERT_TRUE(Command("data-call-states", &states));
    // Command replaced the two old lines with an empty list, so this shows that clearing worked.
    EXPECT_TRUE(states.empty());
}

// The call history: entries put into slots are counted, mapped and served with their stamps
// until the program confirms them (184); a dialled and an answered call go to lists 0 and 1.
TEST_F(SimDeviceTest, CallHistoryIsServedUntilEachEntryIsTaken) {
    ASSERT_TRUE(Command("call-entry 1 0 5551234 2009-11-05 18:04:31 1:02:03"));
    ASSERT_TRUE(Command("call-entry 1 39 777 2009-11-06 08:00:00 0:00:09 6"));
    // List 3 and slot 40 are just past the end: the lists are 0 to 2 and the slots 0 to 39.
    EXPECT_FALSE(Command("call-entry 3 0 1 2009-11-05 18:04:31 1:02:03"));
    EXPECT_FALSE(Command("call-entry 1 40 1 2009-11-05 18:04:31 1:02:03"));
    EXPECT_EQ(state.eventFlags, 0x40u);
    EXPECT_EQ(GetU16(&AskOne(MakeCallListCount(1))[5]), 2);
    Bytes map = AskOne(MakeCallListMap(1));
    // Five bytes hold one bit for each of the 40 slots, lowest bit first. Slot 0 is bit 0 of the
    // first byte, 0x01; slot 39 is byte 39 / 8 = 4, bit 39 % 8 = 7, 0x80.
    EXPECT_EQ(Bytes(map.begin() + 5, map.begin() + 10), (Bytes{0x01, 0, 0, 0, 0x80}));
    Bytes e = AskOne(MakeCallListEntry(0, 1));
    EXPECT_EQ(GetU16(&e[7]), 2009);
    EXPECT_EQ((Bytes{e[9], e[10], e[11], e[12], e[13]}), (Bytes{11, 5, 18, 4, 31}));
    // The duration 1:02:03 is stored as 16-bit hours at byte 48, then minutes and seconds. Byte 52
    // is the command's last argument, 0 when left out and 6 for slot 39.
    EXPECT_EQ(GetU16(&e[48]), 1);
    EXPECT_EQ((Bytes{e[50], e[51], e[52]}), (Bytes{2, 3, 0}));
    EXPECT_EQ(AskOne(MakeCallListEntry(39, 1))[52], 6);
    // Takes list, then slot, while MakeCallListEntry takes slot, then list. Slot 0 of list 1 is
    // freed and slot 39 stays, so the count falls to 1.
    AskOne(MakeCallListTaken(1, 0));
    EXPECT_EQ(GetU16(&AskOne(MakeCallListCount(1))[5]), 1);
    EXPECT_EQ(AskOne(MakeCallListMap(1))[5], 0);

    EXPECT_EQ(AskOne(MakeDial("5550001"))[4], 0);
    AskOne(MakeHeaderOnly(31));
    ASSERT_TRUE(Command("incoming 5550002"));
    AskOne(MakeHeaderOnly(32));
    ASSERT_TRUE(Command("hangup"));
    // The answer is a temporary that lives to the end of this expression, so its size is written
    // out: 53 bytes, the last being byte 52.
    EXPECT_EQ(ReadText(AskOne(MakeCallListEntry(0, 0)).data(), 53, 47, 15, 32), "5550001");
    EXPECT_EQ(ReadText(AskOne(MakeCallListEntry(0, 1)).data(), 53, 47, 15, 32), "5550002");
}
