// Card PIN answers: the card state, the messages and the next step of each answer.
#include <gtest/gtest.h>

#include "card_state.h"
#include "proto_answers.h"
#include "recording_sink.h"

namespace {

class PinAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        g_cardReady = 0;
        g_pinVerifyMode = 0;
        g_pinStatus.Set(PinStatus{0, 0, 0});
    }

    std::string Feed(const PacketBytes& p) {
        sink.log.clear();
        sink.packet = p.data();
        answers.Dispatch(p.data(), p.size());
        return sink.Joined();
    }
    static PacketBytes PinState(uint8_t lock, uint8_t pinLeft, uint8_t pukLeft, uint8_t problem) {
        return Answer(120, 9, {{5, lock}, {6, pinLeft}, {7, pukLeft}, {8, problem}});
    }
    static PacketBytes Reply(uint16_t code, uint8_t left, uint8_t status) {
        return Answer(code, 6, {{4, left}, {5, status}});
    }

    RecordingSink sink;
    CDeviceAnswers answers{sink};
};

}  // namespace

TEST_F(PinAnswers, PinStateAnswer) {
    EXPECT_EQ(Feed(PinState(0, 3, 10, 0)), "send 28673 pkt");
    EXPECT_EQ(g_cardReady, 1);
    PinStatus s = g_pinStatus.Get();
    EXPECT_EQ(s.lockState, 0);
    EXPECT_EQ(s.pinLeft, 3);
    EXPECT_EQ(s.pukLeft, 10);
    // The card was ready already: nothing more to report.
    EXPECT_EQ(Feed(PinState(0, 3, 10, 0)), "");
    // No PIN attempts left: the PUK prompt, whatever the card state; posted.
    EXPECT_EQ(Feed(PinState(0, 0, 10, 0)), "post 28675 0");
    // The card cannot be read.
    EXPECT_EQ(Feed(PinState(0, 3, 10, 1)), "send 28673 pkt");
    EXPECT_EQ(g_cardReady, 0);
}

// Each new handshake's card check reports, even when the card was left marked ready.
TEST_F(PinAnswers, NewCardCheckAlwaysReports) {
    g_cardReady = 1;
    answers.BeginCardCheck();
    EXPECT_EQ(Feed(PinState(1, 3, 10, 0)), "send 28673 pkt");
    EXPECT_EQ(Feed(PinState(1, 3, 10, 0)), "");
}

TEST_F(PinAnswers, PinLockReply) {
    EXPECT_EQ(Feed(Reply(122, 3, 0)), "queue 120");
    EXPECT_EQ(g_pinVerifyMode, 0);
    EXPECT_EQ(Feed(Reply(122, 2, 1)), "box Invalid PIN code; card page");
    EXPECT_EQ(g_pinStatus.Get().pinLeft, 2);
    EXPECT_EQ(Feed(Reply(122, 2, 4)),
              "box Fail to update a PIN-enable/disable.\n Left count(s) are 2.; card page");
    EXPECT_EQ(Feed(Reply(122, 0, 4)),
              "box Fail to update a PIN-enable/disable.\n Left count(s) are 0.; post 28674 1");
    // The card state counts the attempts, so that the prompt of event 28674 (1) is the PUK's.
    EXPECT_EQ(g_pinStatus.Get().pinLeft, 0);
}

TEST_F(PinAnswers, VerifySuccessInVerifyModeStartsTheTimerAndForgetsThePin) {
    g_pinVerifyMode = 1;
    answers.SetOldPin("1234");
    EXPECT_EQ(Feed(Reply(123, 3, 0)), "timer 4098 4000");
    EXPECT_EQ(g_pinVerifyMode, 0);
    EXPECT_STREQ(answers.OldPin(), "");
}

TEST_F(PinAnswers, VerifySuccessWithChangePendingQueuesTheChange) {
    answers.SetPinChangePending(true);
    answers.StorePins("1111", "2222");
    EXPECT_EQ(Feed(Reply(123, 3, 0)), "queue 124");
    ASSERT_EQ(sink.queued.size(), 1u);
    EXPECT_EQ(sink.queued[0], MakeChangePin("1111", "2222"));
    EXPECT_FALSE(answers.PinChangePending());
    EXPECT_STREQ(answers.OldPin(), "");
    EXPECT_STREQ(answers.NewPin(), "");
}

TEST_F(PinAnswers, VerifyFailures) {
    g_pinVerifyMode = 1;
    g_pinStatus.Set(PinStatus{0, 3, 10});
    answers.SetOldPin("9999");
    EXPECT_EQ(Feed(Reply(123, 2, 1)),
              "box Invalid PIN code. Left PIN count(s) is 2.; post 28674 0; card page");
    EXPECT_EQ(g_pinStatus.Get().pinLeft, 2);
    EXPECT_EQ(g_pinStatus.Get().pukLeft, 10);
    EXPECT_STREQ(answers.OldPin(), "");
    EXPECT_EQ(g_pinVerifyMode, 1);

    EXPECT_EQ(Feed(Reply(123, 0, 3)), "box RUIM Card is Blocked.Please enter PUK code; post 28675 0");

    // Outside the start-up check: no new prompt, the attempts stay as the card reported them;
    // a pending change is dropped with its PINs.
    g_pinVerifyMode = 0;
    answers.SetPinChangePending(true);
    answers.StorePins("1111", "2222");
    EXPECT_EQ(Feed(Reply(123, 1, 2)), "box Invalid PIN code. Left PIN count(s) is 1.; card page");
    EXPECT_EQ(g_pinStatus.Get().pinLeft, 2);
    EXPECT_FALSE(answers.PinChangePending());
    EXPECT_STREQ(answers.NewPin(), "");
}

TEST_F(PinAnswers, ChangeReply) {
    EXPECT_EQ(Feed(Reply(124, 3, 0)), "box Success to change PIN code.");
    EXPECT_EQ(Feed(Reply(124, 2, 1)), "box Fail to change PIN code. Left PIN count(s) is 2.; card page");
}

TEST_F(PinAnswers, UnblockCountsDownToRejection) {
    g_pinVerifyMode = 1;
    g_cardReady = 1;
    EXPECT_EQ(Feed(Reply(125, 5, 1)),
              "box Fail to unblock PIN. Left PUK-count(s) is(are) 5.; post 28675 0");
    EXPECT_FALSE(answers.PukLastChance());
    EXPECT_EQ(Feed(Reply(125, 1, 1)),
              "box Fail to unblock PIN. Left PUK-count(s) is(are) 1.; post 28675 0");
    EXPECT_TRUE(answers.PukLastChance());
    EXPECT_EQ(Feed(Reply(125, 1, 1)), "box RUIM Card has been rejected.; rejected; queue 126");
    EXPECT_EQ(g_cardReady, 0);
    EXPECT_EQ(g_pinVerifyMode, 0);
    EXPECT_FALSE(answers.PukLastChance());
}

TEST_F(PinAnswers, UnblockSuccessGoesOnAndClearsTheLastChance) {
    g_pinVerifyMode = 1;
    EXPECT_EQ(Feed(Reply(125, 1, 1)),
              "box Fail to unblock PIN. Left PUK-count(s) is(are) 1.; post 28675 0");
    EXPECT_EQ(Feed(Reply(125, 10, 0)), "box Success to unblock PIN.; send 28679 0");
    EXPECT_EQ(g_pinVerifyMode, 0);
    EXPECT_FALSE(answers.PukLastChance());
    // A later unblock in the same run gets its full count of tries.
    EXPECT_EQ(Feed(Reply(125, 4, 1)),
              "box Fail to unblock PIN. Left PUK-count(s) is(are) 4.; post 28675 0");
}

TEST_F(PinAnswers, UnblockBlockedOrNoTriesRejects) {
    g_pinVerifyMode = 1;
    EXPECT_EQ(Feed(Reply(125, 3, 3)), "box RUIM Card has been rejected.; rejected; queue 126");
    // Outside the start-up check only the message.
    EXPECT_EQ(Feed(Reply(125, 0, 1)), "box RUIM Card has been rejected.");
}

TEST_F(PinAnswers, PinFieldsAreCutToEight) {
    answers.SetOldPin("123456789");
    EXPECT_STREQ(answers.OldPin(), "12345678");
    EXPECT_EQ(answers.BuildVerifyPin(), MakeVerifyPin("12345678"));
    answers.ClearPins();
    EXPECT_EQ(answers.BuildVerifyPin(), MakeVerifyPin(""));
}
