// The network.dat line format: lines as the earlier program wrote them, and the escape that keeps
// a comma or line break inside its field.
#include <gtest/gtest.h>

#include <algorithm>

#include "profile_file.h"

namespace {

// Values fill the profile from its first field and the remaining fields stay empty; pass no more
// than the twelve a profile holds, since the index is not checked.
ConnectionProfile Fields(std::initializer_list<const char*> values)
{
    ConnectionProfile p;
    size_t i = 0;
    for (const char* v : values) p[i++] = v;
    return p;
}

TEST(ProfileFile, LinesToProfilesAndBack)
{
    // A bare \n ends a line as \r\n does, a blank line still counts as an empty profile, and
    // fields past the twelfth are dropped.
    const struct {
        const char* file;
        std::vector<ConnectionProfile> profiles;
        // Each of the twelve fields is followed by a comma, so "Home,u,123" comes back with ten
        // commas after 123.
        const char* written;
    } cases[] = {
        {"Work,user1,#777,0,,0,,,0,,,pw,\r\n", {Fields({"Work", "user1", "#777", "0", "", "0", "", "", "0", "", "", "pw"})},
         "Work,user1,#777,0,,0,,,0,,,pw,\r\n"},
        {"Home,u,123", {Fields({"Home", "u", "123"})}, "Home,u,123,,,,,,,,,,\r\n"},
        {"\r\n", {ConnectionProfile{}}, ",,,,,,,,,,,,\r\n"},
        {"a\nb\r\n\r\nc,d", {Fields({"a"}), Fields({"b"}), ConnectionProfile{}, Fields({"c", "d"})},
         "a,,,,,,,,,,,,\r\nb,,,,,,,,,,,,\r\n,,,,,,,,,,,,\r\nc,d,,,,,,,,,,,\r\n"},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,\r\n", {Fields({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"})},
         "1,2,3,4,5,6,7,8,9,10,11,12,\r\n"},
        // Written before the escape: a backslash that escapes nothing stays.
        {"Office,DOMAIN\\user,555,", {Fields({"Office", "DOMAIN\\user", "555"})},
         "Office,DOMAIN\\\\user,555,,,,,,,,,,\r\n"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<ConnectionProfile> parsed = ParseProfiles(c.file);
        EXPECT_EQ(c.profiles, parsed);
        EXPECT_EQ(c.written, FormatProfiles(parsed));
        EXPECT_EQ(parsed, ParseProfiles(FormatProfiles(parsed)));
    }
}

TEST(ProfileFile, CommasAndLineBreaksStayInTheirField)
{
    // The last field ends in a backslash, which would swallow the separator after it if
    // backslashes were not escaped too.
    const ConnectionProfile tricky =
        Fields({"Net, the second", "user\r\nname", "1,2", "0", "", "0", "", "", "0", "", "", "p\\,w\\"});
    const std::vector<ConnectionProfile> profiles{tricky, Fields({"MERO", "x"})};
    const std::string text = FormatProfiles(profiles);
    // One line feed per profile: the break inside the user name must not be written raw.
    EXPECT_EQ(2, std::count(text.begin(), text.end(), '\n')) << text;
    EXPECT_EQ(profiles, ParseProfiles(text));
}

TEST(ProfileFile, DefaultProfileAndFlags)
{
    EXPECT_TRUE(HasDefaultProfile({Fields({"Work"}), Fields({"MERO"})}));
    // The name must match exactly, in case and without a trailing space.
    EXPECT_FALSE(HasDefaultProfile({Fields({"mero"}), Fields({"MERO "})}));
    EXPECT_FALSE(HasDefaultProfile({}));
    const struct {
        const char* text;
        // Leading digits count, after optional space and sign; text that starts otherwise gives 0.
        int value;
    } flags[] = {{"0", 0}, {"1", 1}, {"", 0}, {"x1", 0}, {"12abc", 12}, {" -3", -3}};
    for (const auto& f : flags) EXPECT_EQ(f.value, ProfileFlag(f.text)) << f.text;
}

}  // namespace
