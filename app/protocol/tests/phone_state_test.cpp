// The phone-state tests on a status record: every phone state and sub-state pair.
#include <gtest/gtest.h>

#include "proto_answers.h"

namespace {

// The rows fill this by position, so the order of the five flags matters. The states are ints so
// that the trace prints them as numbers, not as characters.
struct Case {
    int phone, sub;
    bool idle, connected, ringing, voice, data;
};

TEST(PhoneState, TestsOnTheStatusRecord)
{
    // Idle, connected and ringing follow the phone state alone: 2, 4 and 5. Voice and data also
    // need state 4, with sub-state 1 for voice and 2 to 4 for data; sub-states 5 and 6 are
    // neither.
    const Case cases[] = {
        // phone, sub: idle, connected, ringing, voice call, data session
        {0, 0, false, false, false, false, false},
        {1, 0, false, false, false, false, false},
        {2, 0, true, false, false, false, false},
        {2, 1, true, false, false, false, false},   // the sub-state counts only while connected
        {2, 3, true, false, false, false, false},
        {3, 0, false, false, false, false, false},
        {4, 0, false, true, false, false, false},
        {4, 1, false, true, false, true, false},
        {4, 2, false, true, false, false, true},
        {4, 3, false, true, false, false, true},
        {4, 4, false, true, false, false, true},
        {4, 5, false, true, false, false, false},
        {4, 6, false, true, false, false, false},
        {5, 1, false, false, true, false, false},
        {5, 2, false, false, true, false, false},
        {7, 0, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        // Zeroed first, so only the two fields set below can decide the results.
        DeviceStatusRecord s{};
        s.phoneState = static_cast<uint8_t>(c.phone);
        s.subState = static_cast<uint8_t>(c.sub);
        SCOPED_TRACE(testing::Message() << "phone state " << c.phone << ", sub-state " << c.sub);
        EXPECT_EQ(IsIdle(s), c.idle);
        EXPECT_EQ(IsConnected(s), c.connected);
        EXPECT_EQ(IsRinging(s), c.ringing);
        EXPECT_EQ(IsVoiceCall(s), c.voice);
        EXPECT_EQ(IsDataSession(s), c.data);
    }
}

TEST(PhoneState, InCallButtonsBelongToBothVoiceSubStates)
{
    // Sub-state 6 shows the controls although IsVoiceCall is false for it, so the two tests are
    // not interchangeable.
    for (int sub = 0; sub <= 7; ++sub)
        EXPECT_EQ(ShowsCallControls(sub), sub == 1 || sub == 6) << "sub-state " << sub;
}

}  // namespace
