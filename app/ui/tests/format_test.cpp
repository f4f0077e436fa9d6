// Character filters and the web-address check, natively.
#include <gtest/gtest.h>

#include <string>

#include "format.h"
#include "web_address.h"

namespace {

// Each row pairs a character with the answer expected from each filter, so both are checked
// against one list.
struct CharCase {
    char ch;
    bool phone;    // allowed by the dial-string filter
    bool digits;   // allowed by the digit filter
};

TEST(Format, FiltersAllowExactlyTheirCharacters)
{
    PhoneNumFormat phone;
    EditNumFormat digits;
    // The count is given by hand because SetAllowedChars goes by length and not by a terminator.
    // It leaves the closing zero byte out, so '\0' must be refused.
    ASSERT_TRUE(phone.SetAllowedChars(kPhoneNumChars, 13));
    ASSERT_TRUE(digits.SetAllowedChars(kEditNumChars, 10));
    const CharCase cases[] = {
        {'0', true, true}, {'5', true, true}, {'9', true, true}, {'#', true, false},
        {'*', true, false}, {'+', true, false}, {'a', false, false}, {'-', false, false},
        {' ', false, false}, {'(', false, false}, {'\1', false, false}, {'\0', false, false},
        {'\x80', false, false}, {'\xff', false, false}, {'\b', false, false},
    };
    for (const CharCase &c : cases) {
        // The cast through unsigned char prints '\x80' as 128; a signed char would print it as
        // -128.
        EXPECT_EQ(c.phone, phone.IsValid(c.ch)) << "char " << int(static_cast<unsigned char>(c.ch));
        EXPECT_EQ(c.digits, digits.IsValid(c.ch)) << "char " << int(static_cast<unsigned char>(c.ch));
    }
}

TEST(Format, SettingTheCharactersAgainKeepsOnlyTheSecondSet)
{
    BaseFormat f;
    ASSERT_TRUE(f.SetAllowedChars("abc", 3));
    EXPECT_TRUE(f.IsValid('a'));
    ASSERT_TRUE(f.SetAllowedChars("xyzz", 4));   // duplicates are harmless
    // 'a' came from the first fill, so a fill that merely added characters would fail here.
    EXPECT_FALSE(f.IsValid('a'));
    EXPECT_TRUE(f.IsValid('x'));
    EXPECT_TRUE(f.IsValid('z'));

    // Only the given length counts: a zero byte inside it is a character like any other.
    ASSERT_TRUE(f.SetAllowedChars("1\0002", 2));
    // \000 is an octal escape, so the literal holds '1', a zero byte and '2'. A length of 2 takes
    // the first two and leaves '2' out.
    EXPECT_TRUE(f.IsValid('1'));
    EXPECT_TRUE(f.IsValid('\0'));
    EXPECT_FALSE(f.IsValid('2'));

    // A refused fill leaves nothing allowed.
    EXPECT_FALSE(f.SetAllowedChars(nullptr, 3));
    // '1' was allowed until the refused call, which shows that the old set is dropped even though
    // no new one is taken.
    EXPECT_FALSE(f.IsValid('1'));
    EXPECT_FALSE(f.SetAllowedChars("abc", -1));
    EXPECT_FALSE(f.IsValid('a'));
    // A null pointer is accepted with length 0, where there is nothing to read; with length 3 it
    // is refused.
    EXPECT_TRUE(f.SetAllowedChars(nullptr, 0));
}

// IsTextAllowed is looser than IsValid: '\b' fails IsValid with this same set, yet the text "\b"
// passes, as do line breaks. A tab gets no such exception.
TEST(Format, PastedTextPassesWhenEveryByteDoes)
{
    PhoneNumFormat phone;
    ASSERT_TRUE(phone.SetAllowedChars(kPhoneNumChars, 13));
    const struct {
        const char *text;
        bool allowed;
    } cases[] = {
        {"12#", true},          {"+4930", true},   {"+49 30", false}, {"12\r\n34", true},
        {"", true},             {"\b", true},      {"12a", false},    {"(030)", false},
        {"0049-30", false},     {"\t1", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.allowed, IsTextAllowed(&phone, c.text, 1000)) << c.text;

    // Without a filter everything passes; only the bytes up to the limit are looked at.
    EXPECT_TRUE(IsTextAllowed(nullptr, "letters", 100));
    // With a limit of 2 only "12" is read; a limit of 3 reaches the 'a' at index 2.
    EXPECT_TRUE(IsTextAllowed(&phone, "12abc", 2));
    EXPECT_FALSE(IsTextAllowed(&phone, "12abc", 3));
}

TEST(WebAddress, OnlyPlainHttpAndHttpsAddressesAreOpened)
{
    const struct {
        const char *text;
        bool web;
    } cases[] = {
        {"http://www.example.com", true},
        {"https://example.com/path?x=1&y=%20#top", true},
        {"HTTP://EXAMPLE.COM", true},
        {"hTtPs://example.com:8080/", true},
        {"http://user@example.com/", true},
        {"file:///C:/Windows/system32/calc.exe", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"calc.exe", false},
        {"cmd /c del *.*", false},
        {"\"C:\\Program Files\\x.exe\" /s", false},
        {"ftp://example.com", false},
        {"javascript:alert(1)", false},
        {"mailto:a@example.com", false},
        {"\\\\server\\share\\x.exe", false},
        {"http://", false},
        {"http:///etc/passwd", false},
        {"http:example.com", false},
        {"https://example.com/a b", false},
        {"http://example.com/\" --flag", false},
        {"http://example.com/\r\nx", false},
        {"http://example.com/\xc3\xa4", false},
        {"http://example.com/a|b", false},
        {" http://example.com", false},
        {"", false},
        {"http", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.web, IsWebAddress(c.text)) << c.text;
    EXPECT_FALSE(IsWebAddress(nullptr));

    const std::string longest = "http://example.com/" + std::string(kMaxWebAddressLength - 19, 'a');
    EXPECT_TRUE(IsWebAddress(longest.c_str()));
    EXPECT_FALSE(IsWebAddress((longest + "a").c_str()));
}

}  // namespace
