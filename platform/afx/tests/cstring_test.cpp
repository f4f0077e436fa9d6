// CString: clamping of parts, search, changes, trimming, formatting and the buffer protocol.
#include "afxcore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Exercises CString against plain C strings, one group of operations per test. The string
// comparisons rely on its conversion to a C string pointer. Many checks run in sequence on one
// object, so later counts and positions depend on the edits before them. Positions count from 0, a
// failed search gives -1, and parts that reach outside the text shrink to what it holds.
TEST(CString, PartsClampToTheText)
{
    CString s("Hello, world");
    // A negative start counts as 0 without shortening the length, so Mid(-2, 3) gives three
    // characters; a negative length gives an empty string.
    struct { CString got; const char *want; } cases[] = {
        {s.Mid(7), "world"},        {s.Mid(7, 3), "wor"},     {s.Mid(-2, 3), "Hel"},
        {s.Mid(10, 99), "ld"},      {s.Mid(99), ""},          {s.Mid(3, -1), ""},
        {s.Left(5), "Hello"},       {s.Left(99), "Hello, world"}, {s.Left(-1), ""},
        {s.Right(5), "world"},      {s.Right(99), "Hello, world"}, {s.Right(0), ""},
        {s.SpanIncluding("lHe"), "Hell"}, {s.SpanExcluding(",!"), "Hello"},
    };
    for (auto &c : cases)
        EXPECT_STREQ(c.got, c.want);
}

TEST(CString, SearchReturnsPositionsOrMinusOne)
{
    CString s("a,b,,c");
    EXPECT_EQ(s.Find(','), 1);
    // Starting at 2 skips the comma at 1 and finds the one at 3; a start past the end finds
    // nothing.
    EXPECT_EQ(s.Find(',', 2), 3);
    EXPECT_EQ(s.Find(',', 99), -1);
    EXPECT_EQ(s.Find(",,"), 3);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.ReverseFind(','), 4);
    // The earliest match in the text wins, not the first character of the set: b stands at 2, c at
    // 5.
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.FindOneOf("xyz"), -1);

    // pos carries the state between calls and has to start at 0. Adjacent commas yield no empty
    // token; when the text is used up, the result is empty and pos becomes -1.
    int pos = 0;
    CString t1 = s.Tokenize(",", pos), t2 = s.Tokenize(",", pos), t3 = s.Tokenize(",", pos);
    EXPECT_STREQ(t1, "a");
    EXPECT_STREQ(t2, "b");
    EXPECT_STREQ(t3, "c");
    EXPECT_TRUE(s.Tokenize(",", pos).IsEmpty());
    EXPECT_EQ(pos, -1);
}

TEST(CString, ChangesCountWhatTheyChanged)
{
    CString s("one two one");
    EXPECT_EQ(s.Replace("one", "three"), 2);
    EXPECT_STREQ(s, "three two three");
    EXPECT_EQ(s.Replace("", "x"), 0);
    // The count is of matches, two in each "three", not of characters left.
    EXPECT_EQ(s.Replace("e", ""), 4);
    EXPECT_STREQ(s, "thr two thr");
    EXPECT_EQ(s.Replace('t', 'T'), 3);
    EXPECT_EQ(s.Remove(' '), 2);
    EXPECT_STREQ(s, "ThrTwoThr");
    // Insert and Delete return the new length: 9 + 1 = 10, then 11, then 11 - 4 = 7. An index past
    // the end appends.
    EXPECT_EQ(s.Insert(3, "-"), 10);
    EXPECT_EQ(s.Insert(99, '!'), 11);
    EXPECT_EQ(s.Delete(0, 4), 7);
    EXPECT_STREQ(s, "TwoThr!");
    EXPECT_STREQ(s.MakeUpper(), "TWOTHR!");
    EXPECT_STREQ(s.MakeLower(), "twothr!");
    EXPECT_STREQ(s.MakeReverse(), "!rhtowt");
}

TEST(CString, Trimming)
{
    EXPECT_STREQ(CString(" \t x y \r\n").Trim(), "x y");
    EXPECT_STREQ(CString("  x ").TrimLeft(), "x ");
    EXPECT_STREQ(CString("  x ").TrimRight(), "  x");
    EXPECT_STREQ(CString("xxaxx").Trim('x'), "a");
    // Only the leading run goes; the zeros at the end stay.
    EXPECT_STREQ(CString("0012300").TrimLeft("0"), "12300");
    EXPECT_STREQ(CString("ab,;").TrimRight(";,"), "ab");
    EXPECT_STREQ(CString("   ").Trim(), "");
}

TEST(CString, ComparisonAndConcatenation)
{
    CString a("abc"), b("ABD");
    EXPECT_EQ(a.Compare("abc"), 0);
    EXPECT_LT(a.Compare("abd"), 0);
    EXPECT_EQ(a.CompareNoCase("ABC"), 0);
    EXPECT_LT(a.CompareNoCase(b), 0);
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE("abc" == a);
    EXPECT_TRUE(a != b);
    // With case respected, 'A' (65) sorts before 'a' (97), so b comes first here although
    // CompareNoCase puts it last.
    EXPECT_TRUE(b < a);
    CString c = a + "-" + b + '!' + CString("?");
    EXPECT_STREQ(c, "abc-ABD!?");
    EXPECT_STREQ('>' + a, ">abc");
    CString d;
    d += a;
    d += "x";
    d += 'y';
    EXPECT_STREQ(d, "abcxy");
    EXPECT_EQ(CString('z', 3).GetLength(), 3);
    EXPECT_EQ(CString("abcdef", 2).GetLength(), 2);
    EXPECT_STREQ(CString(static_cast<LPCSTR>(nullptr)), "");
}

TEST(CString, FormatAndAppendFormat)
{
    CString s;
    s.Format("%s - [%s:%s]", "Tellaro", "TKR", "MERO");
    EXPECT_STREQ(s, "Tellaro - [TKR:MERO]");
    s.Format("%02d-%02d-%04d %3.1f", 3, 7, 2024, 0.5);
    EXPECT_STREQ(s, "03-07-2024 0.5");
    s.AppendFormat(" [%d]", 42);
    EXPECT_STREQ(s, "03-07-2024 0.5 [42]");
    CString big;
    big.Format("%s", std::string(5000, 'q').c_str());
    EXPECT_EQ(big.GetLength(), 5000);
    s.Format("%s", "");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, BufferProtocol)
{
    CString s("keep");
    // The buffer has room for 20 characters and still holds the old text. ReleaseBuffer must
    // follow a direct write, so that the length is measured again from the terminator.
    char *p = s.GetBuffer(20);
    EXPECT_EQ(std::strncmp(p, "keep", 4), 0);
    std::strcpy(p, "written by C");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "written by C");
    EXPECT_EQ(s.GetLength(), 12);

    p = s.GetBuffer(0);
    p[3] = '\0';
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "wri");

    // Only five characters without a terminator are copied in, so the length is given on release;
    // 4 drops the last one.
    p = s.GetBufferSetLength(5);
    std::memcpy(p, "12345", 5);
    s.ReleaseBuffer(4);
    EXPECT_STREQ(s, "1234");

    EXPECT_EQ(s.GetAt(1), '2');
    EXPECT_EQ(s[3], '4');
    // Index 9 is past the four characters and reads as the terminator.
    EXPECT_EQ(s.GetAt(9), '\0');
    s.SetAt(0, 'X');
    EXPECT_STREQ(s, "X234");
}

}  // namespace
