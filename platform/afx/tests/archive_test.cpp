// The archive's byte rules: counts and string prefixes at every boundary, integral values,
// round trips, and damaged data.
#include "afxcore.h"
#include "test_util.h"

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

namespace {

// Checks the exact bytes CArchive writes and how it reads them back, including cut-off and damaged
// input. Store runs a writing function on an archive over a temporary file and returns the file's
// bytes; Load runs a reading function on given bytes and turns a CArchiveException into its cause.
// The parameterized tests take counts, string lengths and damaged strings from tables, and the
// single tests cover numeric types, long sequences, UTF-16, wrong direction and flushing.
Bytes Store(const std::function<void(CArchive &)> &write)
{
    TempFile tmp;
    {
        CFile f(tmp.path(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        write(ar);
        // The archive is closed before the file, so its buffered bytes still have an open file to
        // go to.
        ar.Close();
        f.Close();
    }
    return tmp.Read();
}

// Loads from the given bytes; returns the archive exception's cause, or -1 when none was raised.
int Load(const Bytes &data, const std::function<void(CArchive &)> &read)
{
    // The order of these declarations matters: the archive is destroyed first, then the file, then
    // the temporary file under it.
    TempFile tmp;
    tmp.Write(data);
    CFile f(tmp.path(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    try {
        read(ar);
    } catch (CArchiveException *e) {
        // Copied out first, because the exception must not be used after Delete.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

Bytes Prefix(const Bytes &all, size_t n) { return Bytes(all.begin(), all.begin() + static_cast<long>(n)); }

struct CountCase {
    DWORD_PTR count;
    Bytes encoded;
};

void PrintTo(const CountCase &c, std::ostream *os) { *os << c.count; }

class ArchiveCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ArchiveCount, EncodesAndReadsBack)
{
    const CountCase &c = GetParam();
    Bytes out = Store([&](CArchive &ar) { ar.WriteCount(c.count); });
    EXPECT_EQ(out, c.encoded);
    DWORD_PTR back = 0;
    EXPECT_EQ(Load(out, [&](CArchive &ar) { back = ar.ReadCount(); }), -1);
    EXPECT_EQ(back, c.count);
    // Every shorter piece of the encoding is an early end.
    for (size_t n = 0; n < out.size(); ++n)
        EXPECT_EQ(Load(Prefix(out, n), [](CArchive &ar) { ar.ReadCount(); }), CArchiveException::endOfFile) << n;
}

// A count below 0xFFFF takes two bytes. From there on 0xFFFF is a mark and four bytes follow, so
// 0x10000 becomes FF FF, 00 00 01 00. Four bytes of FF are a second mark, followed by eight bytes;
// those cases need a 64-bit DWORD_PTR.
INSTANTIATE_TEST_SUITE_P(Boundaries, ArchiveCount, ::testing::Values(
    CountCase{0, {0x00, 0x00}},
    CountCase{1, {0x01, 0x00}},
    CountCase{0xFFFE, {0xFE, 0xFF}},
    CountCase{0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
    CountCase{0x10000, {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    CountCase{0xFFFFFFFEu, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}}
#if !defined(_WIN32) || defined(_WIN64)
    , CountCase{static_cast<DWORD_PTR>(0xFFFFFFFFull),
                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
    CountCase{static_cast<DWORD_PTR>(0x123456789ull),
              {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x89, 0x67, 0x45, 0x23, 0x01, 0, 0, 0}}
#endif
    ),
    [](const ::testing::TestParamInfo<CountCase> &info) {
        // Test names may hold letters, digits and underscores and must be unique, so the count
        // itself serves as the name.
        return "count_" + std::to_string(static_cast<unsigned long long>(info.param.count));
    });

struct StringCase {
    int length;
    Bytes prefix;
};

void PrintTo(const StringCase &c, std::ostream *os) { *os << c.length; }

class ArchiveString : public ::testing::TestWithParam<StringCase> {};

TEST_P(ArchiveString, PrefixAndRoundTrip)
{
    const StringCase &c = GetParam();
    CString s;
    for (int i = 0; i < c.length; ++i)
        s += static_cast<char>('a' + i % 26);
    Bytes out = Store([&](CArchive &ar) { ar << s; });
    // Fatal on a mismatch, because the lines below index into out by these sizes.
    ASSERT_EQ(out.size(), c.prefix.size() + static_cast<size_t>(c.length));
    EXPECT_EQ(Prefix(out, c.prefix.size()), c.prefix);
    EXPECT_EQ(0, std::memcmp(out.data() + c.prefix.size(), s.GetString(), static_cast<size_t>(c.length)));

    // Starts with old text, so the length 0 case shows that loading replaces the content.
    CString back("stale");
    EXPECT_EQ(Load(out, [&](CArchive &ar) { ar >> back; }), -1);
    EXPECT_TRUE(back == s);
    if (!out.empty()) {
        // One missing byte must be noticed; for length 0 that byte is the prefix itself.
        EXPECT_EQ(Load(Prefix(out, out.size() - 1), [&](CArchive &ar) { ar >> back; }),
                  CArchiveException::endOfFile);
    }
}

// Lengths up to 254 take one byte. After FF comes a 16-bit length, so 300, or 0x12C, is FF 2C 01.
// That form stops at 0xFFFD, because 0xFFFE in this place marks UTF-16 and 0xFFFF announces a
// 32-bit length.
INSTANTIATE_TEST_SUITE_P(Boundaries, ArchiveString, ::testing::Values(
    StringCase{0, {0x00}},
    StringCase{1, {0x01}},
    StringCase{254, {0xFE}},
    StringCase{255, {0xFF, 0xFF, 0x00}},
    StringCase{256, {0xFF, 0x00, 0x01}},
    StringCase{300, {0xFF, 0x2C, 0x01}},
    StringCase{0xFFFD, {0xFF, 0xFD, 0xFF}},
    StringCase{0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    StringCase{0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
    StringCase{0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    StringCase{0x123456, {0xFF, 0xFF, 0xFF, 0x56, 0x34, 0x12, 0x00}}),
    [](const ::testing::TestParamInfo<StringCase> &info) {
        return "length_" + std::to_string(info.param.length);
    });

TEST(Archive, IntegralValuesAreLittleEndianAtTheirWidth)
{
    Bytes out = Store([](CArchive &ar) {
        ar << static_cast<BYTE>(0xAB) << 'z' << static_cast<WORD>(0x1234) << static_cast<short>(-2)
           << 0x01020304 << static_cast<UINT>(0xF0E0D0C0u) << static_cast<LONG>(-1)
           << static_cast<DWORD>(7) << static_cast<LONGLONG>(-3) << static_cast<ULONGLONG>(0x0102030405060708ull)
           << 1.5f << 2.5;
    });
    // The low byte comes first: 0x1234 is 34 12 and the short -2 is FE FF. The floats follow the
    // same rule, 1.5f being 0x3FC00000 and therefore 00 00 C0 3F.
    Bytes expected = {0xAB, 'z', 0x34, 0x12, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xC0, 0xD0, 0xE0, 0xF0,
                      0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                      0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0x04, 0x40};
    EXPECT_EQ(out, expected);

    BYTE by = 0; char ch = 0; WORD w = 0; short sh = 0; int i = 0; UINT u = 0; LONG l = 0; DWORD dw = 0;
    LONGLONG ll = 0; ULONGLONG ull = 0; float f = 0; double d = 0;
    // The bytes carry no type marks, so the values must be read in the order and types they were
    // written.
    EXPECT_EQ(Load(out, [&](CArchive &ar) { ar >> by >> ch >> w >> sh >> i >> u >> l >> dw >> ll >> ull >> f >> d; }), -1);
    EXPECT_EQ(by, 0xAB); EXPECT_EQ(ch, 'z'); EXPECT_EQ(w, 0x1234); EXPECT_EQ(sh, -2);
    EXPECT_EQ(i, 0x01020304); EXPECT_EQ(u, 0xF0E0D0C0u); EXPECT_EQ(l, -1); EXPECT_EQ(dw, 7u);
    EXPECT_EQ(ll, -3); EXPECT_EQ(ull, 0x0102030405060708ull); EXPECT_EQ(f, 1.5f); EXPECT_EQ(d, 2.5);
}

TEST(Archive, RecordSequenceRoundTripsAcrossBufferRefills)
{
    // Many records through a small buffer: every value crosses refills somewhere.
    const int kRecords = 500;
    Bytes out = Store([&](CArchive &ar) {
        ar.WriteCount(kRecords);
        for (int n = 0; n < kRecords; ++n) {
            // Lengths run from 0 to 299 and so use both the one-byte and the three-byte prefix.
            CString text(static_cast<char>('A' + n % 26), n % 300);
            ar << n << text << static_cast<BYTE>(n) << static_cast<WORD>(n * 3);
        }
    });
    EXPECT_EQ(Load(out, [&](CArchive &ar) {
        // A failed ASSERT leaves just this lambda. Load then still returns -1, but the failure is
        // recorded.
        ASSERT_EQ(ar.ReadCount(), static_cast<DWORD_PTR>(kRecords));
        for (int n = 0; n < kRecords; ++n) {
            int v; CString text; BYTE b; WORD w;
            ar >> v >> text >> b >> w;
            ASSERT_EQ(v, n);
            ASSERT_EQ(text.GetLength(), n % 300);
            ASSERT_TRUE(text == CString(static_cast<char>('A' + n % 26), n % 300));
            ASSERT_EQ(b, static_cast<BYTE>(n));
            ASSERT_EQ(w, static_cast<WORD>(n * 3));
        }
        BYTE extra;
        // At the end of the data Read returns 0 bytes, where the >> operators raise endOfFile.
        EXPECT_EQ(ar.Read(&extra, 1), 0u);
    }), -1);
}

TEST(Archive, Utf16StringIsReadAsAnsi)
{
    // 0xFF, 0xFFFE marks UTF-16; then a full prefix (3 characters) and the characters.
    Bytes data = {0xFF, 0xFE, 0xFF, 0x03, 'H', 0, 0xE9, 0, 0x34, 0x12, 0x02};
    CString s;
    EXPECT_EQ(Load(data, [&](CArchive &ar) { ar >> s; }), -1);
    // U+1234 has no ANSI counterpart and becomes a question mark. The last byte, 0x02, lies behind
    // the three characters and is not part of the string.
    EXPECT_TRUE(s == "H\xE9?");
    // The UTF-16 form with a long prefix.
    Bytes longer = {0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x01};
    // The prefix FF 01 01 counts characters, not bytes: 0x101 of them take 514 bytes.
    for (int i = 0; i < 0x101; ++i) {
        longer.push_back('x');
        longer.push_back(0);
    }
    EXPECT_EQ(Load(longer, [&](CArchive &ar) { ar >> s; }), -1);
    EXPECT_EQ(s.GetLength(), 0x101);
}

struct CorruptCase {
    const char *name;
    Bytes data;
    int cause;
};

void PrintTo(const CorruptCase &c, std::ostream *os) { *os << c.name; }

class ArchiveCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(ArchiveCorrupt, RaisesAClearError)
{
    const CorruptCase &c = GetParam();
    // Reads without the help of Load, which returns the cause alone, because the message text is
    // checked here as well.
    CString s;
    TempFile tmp;
    tmp.Write(c.data);
    CFile f(tmp.path(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    try {
        ar >> s;
        FAIL() << c.name << ": no exception";
    } catch (CArchiveException *e) {
        EXPECT_EQ(e->m_cause, c.cause) << c.name;
        char text[300];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_NE(std::strstr(text, "data.bin"), nullptr) << text;
        e->Delete();
    }
}

// The cause depends on whether the length itself is acceptable. 0x7FFFFFF0 still fits an int, so
// with three bytes present the data merely ends early; 0xFFFFFFFE and the 64-bit length do not fit
// and give badIndex, as does a second UTF-16 mark. In the last case two characters need four bytes
// and three are there.
INSTANTIATE_TEST_SUITE_P(Strings, ArchiveCorrupt, ::testing::Values(
    CorruptCase{"empty", {}, CArchiveException::endOfFile},
    CorruptCase{"lone_FF", {0xFF}, CArchiveException::endOfFile},
    CorruptCase{"half_a_word", {0xFF, 0x10}, CArchiveException::endOfFile},
    CorruptCase{"short_body", {0x05, 'a', 'b'}, CArchiveException::endOfFile},
    CorruptCase{"2GB_claimed_3_present", {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'},
                CArchiveException::endOfFile},
    CorruptCase{"4GB_claimed", {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'},
                CArchiveException::badIndex},
    CorruptCase{"length_64bit", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0x10, 'a'},
                CArchiveException::badIndex},
    CorruptCase{"utf16_mark_twice", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0}, CArchiveException::badIndex},
    CorruptCase{"utf16_odd_bytes", {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'}, CArchiveException::endOfFile}),
    [](const ::testing::TestParamInfo<CorruptCase> &info) { return std::string(info.param.name); });

TEST(Archive, WrongDirectionIsAnError)
{
    TempFile tmp;
    // The file itself allows both directions, so the refusals below come from the archive's mode.
    CFile f(tmp.path(), CFile::modeCreate | CFile::modeReadWrite);
    {
        CArchive ar(&f, CArchive::store);
        int i = 0;
        try {
            ar >> i;
            ADD_FAILURE();
        } catch (CArchiveException *e) {
            EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
            e->Delete();
        }
        // Ends the storing archive before a loading one is put on the same file.
        ar.Abort();
    }
    CArchive ar(&f, CArchive::load);
    try {
        ar << 1;
        ADD_FAILURE();
    } catch (CArchiveException *e) {
        EXPECT_EQ(e->m_cause, CArchiveException::readOnly);
        e->Delete();
    }
}

TEST(Archive, UnclosedStoringArchiveFlushesOnDestruction)
{
    TempFile tmp;
    {
        CFile f(tmp.path(), CFile::modeCreate | CFile::modeWrite);
        // Declared after the file, so it is destroyed first and can still write. The four bytes
        // fit easily in the 4096-byte buffer, which leaves the flush to the destructor.
        CArchive ar(&f, CArchive::store, 4096);
        ar << CString("abc");
    }
    EXPECT_EQ(tmp.Read(), (Bytes{3, 'a', 'b', 'c'}));
}

}  // namespace
