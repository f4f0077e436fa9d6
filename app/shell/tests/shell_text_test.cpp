// The main window's title and the dial-string check.
#include "shell_text.h"

#include <gtest/gtest.h>

namespace {

// Digits, '+', '*' and '#' pass; one other character, even a space or a leading minus, fails the
// whole string. Empty and null text pass, so a caller that needs a number must check for that
// itself.
TEST(IsDialDigits, Table)
{
    struct {
        const char *text;
        bool want;
    } cases[] = {
        {"+82*#123", true}, {"0123456789", true}, {"", true}, {nullptr, true},
        {"12a", false},     {"12 34", false},     {"-1", false}, {"(02)", false},
        {"\xB0\xA1", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(IsDialDigits(c.text), c.want) << (c.text != nullptr ? c.text : "(null)");
}

TEST(FormatMainTitle, Variants)
{
    // An empty second argument takes its colon with it, leaving only the third in the brackets.
    EXPECT_STREQ(FormatMainTitle("Tellaro", "", "MERO", false), "Tellaro - [MERO]");
    EXPECT_STREQ(FormatMainTitle("Tellaro", "TKR-5521", "MERO", false), "Tellaro - [TKR-5521:MERO]");
    // With the last argument true, the notice replaces the whole title, program name included.
    EXPECT_STREQ(FormatMainTitle("Tellaro", "TKR-5521", "MERO", true),
                 "Modem Locked. Please contact service center.");
    // Percent signs in the names are text, not formats.
    EXPECT_STREQ(FormatMainTitle("A%sB", "%d", "%n", false), "A%sB - [%d:%n]");
}

}  // namespace

// The expected result is the upper-cased part between the first and second '#'. The length check
// comes first: "a#b#" has four characters and gives nothing, while "ab#cd" has five and gives
// "CD".
TEST(DeviceInterfaceHardwareId, Table)
{
    struct {
        const char *name;
        const char *want;
    } cases[] = {
        {"\\\\?\\USB#VID_F3A7&PID_5521#6&2b0e&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", "VID_F3A7&PID_5521"},
        {"\\\\?\\usb#vid_f3a7&pid_5521#6&2b0e", "VID_F3A7&PID_5521"},   // lower case matches
        {"\\\\?\\USB#VID_F3A7&PID_5521", "VID_F3A7&PID_5521"},          // no second '#'
        {"VID_F3A7&PID_5521", "VID_F3A7&PID_5521"},                     // no '#' at all
        {"a#b#", ""},                                                    // under 5 characters: nothing
        {"ab#cd", "CD"},
        {"abcd", ""},
        {"", ""},
        {nullptr, ""},
    };
    // EXPECT_STREQ tells null from "", so a null name must still give an empty string.
    for (auto &c : cases)
        EXPECT_STREQ(DeviceInterfaceHardwareId(c.name), c.want) << (c.name != nullptr ? c.name : "(null)");
}
