// OS codes and package folders of the driver-setup library.
#include <gtest/gtest.h>

#include <string>

#include "oscode.h"

using namespace qdr;

namespace {

// One row of the version table: the facts fed in, then the code and trace text that must come out.
// A null trace means the code has no text.
struct CodeCase {
    const char *what;
    OsVersionFacts facts;
    unsigned code;
    const char *trace;
};

// The defaults describe an x86 workstation without a service pack, so a row spells out only what
// differs. The query always counts as successful here, which is why the failed-query row uses a
// default-constructed OsVersionFacts instead.
OsVersionFacts Facts(unsigned platform, unsigned major, unsigned minor, bool workstation = true, bool amd64 = false,
                     unsigned sp2 = 0, bool serverR2 = false)
{
    OsVersionFacts f;
    f.queried = true;
    f.platformId = platform;
    f.major = major;
    f.minor = minor;
    f.workstation = workstation;
    f.amd64 = amd64;
    f.spSecondChar = sp2;
    f.serverR2 = serverR2;
    return f;
}

// Neighbouring rows change one fact at a time to pin down what decides. Version 5.2 gives 20 only
// for an AMD64 workstation that is not R2; setting R2, dropping the workstation flag or dropping
// AMD64 each gives 10. Version 6.1 gives 24 for an AMD64 workstation, but 13 for a server even on
// AMD64. On the 9x platform the service pack character decides: 4.0 with 'C' is 2 and with 'B' is
// 3.
const CodeCase kCodes[] = {
    {"query failed", OsVersionFacts{}, 0, nullptr},
    {"win32s", Facts(PLATFORM_WIN32S, 3, 10), 1, "MS_WINDOWS31 \n"},
    {"95 with C", Facts(PLATFORM_WIN9X, 4, 0, false, false, 'C'), 2, "MS_WINDOWS95 \n"},
    {"95 otherwise", Facts(PLATFORM_WIN9X, 4, 0, false, false, 'B'), 3, "MS_WINDOWS95_OSR2 \n"},
    {"98", Facts(PLATFORM_WIN9X, 4, 10, false, false, ' '), 4, "MS_WINDOWS98 \n"},
    {"98 A", Facts(PLATFORM_WIN9X, 4, 10, false, false, 'A'), 5, "MS_WINDOWS98_SE \n"},
    {"98 B", Facts(PLATFORM_WIN9X, 4, 10, false, false, 'B'), 5, "MS_WINDOWS98_SE \n"},
    {"ME", Facts(PLATFORM_WIN9X, 4, 90, false), 6, "MS_WINDOWSME \n"},
    {"9x unknown", Facts(PLATFORM_WIN9X, 4, 3, false), 0, nullptr},
    {"NT 4", Facts(PLATFORM_NT, 4, 0), 7, "MS_WINDOWSNT \n"},
    {"NT 3", Facts(PLATFORM_NT, 3, 51), 7, "MS_WINDOWSNT \n"},
    {"2000", Facts(PLATFORM_NT, 5, 0), 8, "MS_WINDOWS2000 \n"},
    {"XP", Facts(PLATFORM_NT, 5, 1), 9, "MS_WINDOWSXP \n"},
    {"XP x64", Facts(PLATFORM_NT, 5, 2, true, true), 20, "MS_WINDOWSXP_X64 \n"},
    {"2003 R2 on AMD64", Facts(PLATFORM_NT, 5, 2, true, true, 0, true), 10, "MS_WINDOWS2003 \n"},
    {"2003 server", Facts(PLATFORM_NT, 5, 2, false, true), 10, "MS_WINDOWS2003 \n"},
    {"5.2 x86", Facts(PLATFORM_NT, 5, 2, true, false), 10, "MS_WINDOWS2003 \n"},
    {"Longhorn server", Facts(PLATFORM_NT, 6, 0, false, true), 11, "MS_WINDOWSSERVERLONGHORN \n"},
    {"Vista", Facts(PLATFORM_NT, 6, 0, true, false), 12, "MS_WINDOWSVISTA \n"},
    {"Vista x64", Facts(PLATFORM_NT, 6, 0, true, true), 23, "MS_WINDOWSVISTA_X64 \n"},
    {"7 x86", Facts(PLATFORM_NT, 6, 1, true, false), 13, "MS_WINDOWS7_X32 \n"},
    {"2008 R2 server", Facts(PLATFORM_NT, 6, 1, false, true), 13, "MS_WINDOWS7_X32 \n"},
    {"7 x64", Facts(PLATFORM_NT, 6, 1, true, true), 24, "MS_WINDOWS7_X64 \n"},
    {"8", Facts(PLATFORM_NT, 6, 2, true, true), 0, nullptr},
    {"10", Facts(PLATFORM_NT, 10, 0, true, true), 0, nullptr},
};

} // namespace

TEST(OsCode, TableOfVersions)
{
    for (const CodeCase &c : kCodes) {
        SCOPED_TRACE(c.what);
        unsigned code = OsCodeFromFacts(c.facts);
        EXPECT_EQ(code, c.code);
        const char *trace = OsCodeTrace(code);
        // The null case needs its own check because uGetWindowsVersion writes to the debugger
        // whenever the pointer is not null.
        if (c.trace)
            EXPECT_STREQ(trace, c.trace);
        else
            EXPECT_EQ(trace, nullptr);
    }
}

TEST(OsCode, PackageFolderPerBuild)
{
    // A null folder means that build has no packages for the code. No row has a folder in both
    // columns: the x86 codes belong to the 32-bit build, the x64 codes and Windows 2000 to the
    // 64-bit one.
    struct {
        unsigned code;
        const char *win64;
        const char *win32;
    } rows[] = {
        {OS_WIN2000, "Win2k", nullptr},         {OS_WINXP, nullptr, "XP_VISTA_7"},
        {OS_VISTA, nullptr, "XP_VISTA_7"},      {OS_WIN7_X32, nullptr, "XP_VISTA_7"},
        {OS_WINXP_X64, "XP_VISTA_7", nullptr},  {OS_VISTA_X64, "XP_VISTA_7", nullptr},
        {OS_WIN7_X64, "XP_VISTA_7", nullptr},   {OS_UNKNOWN, nullptr, nullptr},
        {OS_WIN2003, nullptr, nullptr},         {OS_SERVER_LONGHORN, nullptr, nullptr},
        {OS_WIN98, nullptr, nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.code);
        const char *f64 = OsFolderFor(r.code, Build::Win64);
        const char *f32 = OsFolderFor(r.code, Build::Win32);
        // A std::string must not be built from a null pointer, so "-" stands for no folder on both
        // sides; no expected folder has that name.
        EXPECT_EQ(std::string(f64 ? f64 : "-"), std::string(r.win64 ? r.win64 : "-"));
        EXPECT_EQ(std::string(f32 ? f32 : "-"), std::string(r.win32 ? r.win32 : "-"));
    }
}

TEST(OsCode, PathLimits)
{
    // "\Drivers\XP_VISTA_7\64bit\vrd2_prt.inf" is 38 characters: folders up to 221 fit.
    EXPECT_TRUE(JoinedPathFits(221, 38));
    // 221 + 38 = 259 characters, which with the terminator fills 260 units; one more character in
    // the folder leaves no room for the terminator.
    EXPECT_FALSE(JoinedPathFits(222, 38));
    EXPECT_TRUE(JoinedPathFits(259, 0));
    EXPECT_FALSE(JoinedPathFits(260, 0));
    // The folder alone is past the limit here. A check that worked out the remaining room as 259 -
    // 300 in unsigned arithmetic would get a huge number and accept it.
    EXPECT_FALSE(JoinedPathFits(300, 0));
    EXPECT_FALSE(JoinedPathFits(10, 4000000000u));   // no wrap-around
}
