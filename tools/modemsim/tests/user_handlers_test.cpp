// The simulator's user, option, lock and activation answers, driven through its handler
// registry with the program's own request builders and changed through its control commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control.h"
#include "modem.h"
#include "no_line.h"
#include "proto_requests.h"

namespace {

// Each case sends a request straight to its registered handler and checks the bytes of the answer,
// with no line or process between. AskOne and Command work on the same state object, so a value
// set by a control command shows in the next answer.
class SimUserTest : public testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running on leftovers of an earlier case.
    void SetUp() override
    {
        // The handlers keep their state for the process: start each case from the defaults.
        for (const char* line : {"set user -", "set user_mode 0", "set registration_status 0",
                                 "set lock_options 0", "set activation_state 0", "set lock_count 3"})
            ASSERT_TRUE(Command(line)) << line;
    }
    // Expects exactly one answer packet, even for a login or an option write. With no handler or
    // no answer the test is marked failed and the result is empty, so callers check the size
    // before indexing where the layout matters.
    Bytes AskOne(const std::vector<uint8_t>& request)
    {
        const uint16_t code = PacketCode(request.data(), request.size());
        const HandlerRegistry::Entry* e = HandlerRegistry::Find(code);
        EXPECT_NE(e, nullptr) << "no handler for " << code;
        Answers out;
        if (e != nullptr) e->handler(state, request.data(), request.size(), out);
        EXPECT_EQ(out.packets.size(), 1u);
        return out.packets.empty() ? Bytes() : out.packets[0];
    }
    // True only when the last reply line is "ok"; an empty reply counts as failure.
    bool Command(const std::string& line)
    {
        SimContext ctx{state, modem, line_, 0};
        std::vector<std::string> r = ExecuteCommandLine(ctx, line);
        return !r.empty() && r.back() == "ok";
    }
    // Byte 4 holds the name's length and the text follows: for "MERO" a[4] is 4 and bytes 5 to 8
    // are taken.
    std::string UserOf(const Bytes& a) { return std::string(a.begin() + 5, a.begin() + 5 + a[4]); }

    // Declared before modem, which is built from it: members are initialised in this order.
    ModemState state;
    Modem modem{state};
    NoLine line_;
};

}  // namespace

TEST_F(SimUserTest, UserLoginAndRegistration)
{
    Bytes a = AskOne(MakeHeaderOnly(6));
    ASSERT_EQ(a.size(), 18u);
    EXPECT_EQ(a[4], 0);
    EXPECT_EQ(a[17], 0);

    AskOne(MakeUserLogin("MERO", ""));
    a = AskOne(MakeHeaderOnly(6));
    EXPECT_EQ(UserOf(a), "MERO");

    a = AskOne(MakeUserRegistration("MERO", ""));
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[4], 0);

    // A modem that never has a user: answer 6 carries its error byte, a login changes nothing.
    ASSERT_TRUE(Command("set user_mode 1"));
    AskOne(MakeUserLogin("MERO", ""));
    a = AskOne(MakeHeaderOnly(6));
    EXPECT_EQ(a[17], 1);

    // user_mode is still 1 here; the status set comes back as byte 4 of the registration answer.
    ASSERT_TRUE(Command("set registration_status 1"));
    EXPECT_EQ(AskOne(MakeUserRegistration("MERO", ""))[4], 1);
}

TEST_F(SimUserTest, OptionAndLockItemsFollowTheirWrites)
{
    // Only items 0 and 5 are written, so the loop also shows that a write leaves its neighbours at
    // 0.
    AskOne(MakeSetLockOption(0, 1));
    AskOne(MakeSetLockOption(5, 1));
    for (uint8_t item = 0; item <= 6; ++item) {
        Bytes a = AskOne(MakeLockOptionQuery(item));
        ASSERT_EQ(a.size(), 7u);
        EXPECT_EQ(a[4], item);
        EXPECT_EQ(a[5], (item == 0 || item == 5) ? 1 : 0) << int(item);
        EXPECT_EQ(a[6], 0);
    }
    // Item 7 is the first past the range: byte 6, 0 for items 0 to 6, turns 1.
    EXPECT_EQ(AskOne(MakeLockOptionQuery(7))[6], 1);

    // SetUp resets no feature options, so both values are written here instead of trusting a
    // default.
    AskOne(MakeSetFeatureOption(4, 1));
    EXPECT_EQ(AskOne(MakeFeatureOptionQuery(4))[5], 1);
    AskOne(MakeSetFeatureOption(4, 0));
    EXPECT_EQ(AskOne(MakeFeatureOptionQuery(4))[5], 0);
}

TEST_F(SimUserTest, LockedCardAndLockedModem)
{
    struct Case {
        const char* state;
        const char* count;
        uint8_t stateByte;
        uint8_t countByte;
    } cases[] = {{"0", "3", 0, 3}, {"2", "2", 2, 2}, {"2", "0", 2, 0}, {"3", "0", 3, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Command(std::string("set activation_state ") + c.state));
        ASSERT_TRUE(Command(std::string("set lock_count ") + c.count));
        Bytes a = AskOne(MakeHeaderOnly(16));
        ASSERT_EQ(a.size(), 13u);
        EXPECT_EQ(a[4], c.stateByte);
        EXPECT_EQ(a[8], c.countByte);
        EXPECT_EQ(a[12], 0);
    }
    // The last row's state 3 and count 0 still hold when this request is answered.
    Bytes v = AskOne(MakeHeaderOnly(4));
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(v[6], 0);
}
