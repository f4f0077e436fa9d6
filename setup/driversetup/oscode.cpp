/*
 * oscode.cpp - OS codes and the OS folder of the driver packages.
 */
#include "oscode.h"

namespace qdr {

// Turns version facts into an OS code, and that code with the library's build into the name of a
// driver package folder. FillDriverTable builds its paths from that name, and JoinedPathFits later
// guards the joining of a setup folder with them. The functions keep no state, so their results
// depend on the arguments alone.
unsigned OsCodeFromFacts(const OsVersionFacts &f)
{
    // Facts left at their defaults have platformId 0, which would otherwise pass for
    // PLATFORM_WIN32S and give OS_WIN31.
    if (!f.queried)
        return OS_UNKNOWN;

    switch (f.platformId) {
    case PLATFORM_WIN32S:
        return OS_WIN31;

    case PLATFORM_WIN9X:
        if (f.major == 4 && f.minor == 0)
            return f.spSecondChar == 'C' ? OS_WIN95 : OS_WIN95_OSR2;
        if (f.major == 4 && f.minor == 10)
            return (f.spSecondChar == 'A' || f.spSecondChar == 'B') ? OS_WIN98_SE : OS_WIN98;
        if (f.major == 4 && f.minor == 90)
            return OS_WINME;
        return OS_UNKNOWN;

    case PLATFORM_NT:
        if (f.major <= 4)
            return OS_WINNT;
        if (f.major == 5 && f.minor == 0)
            return OS_WIN2000;
        if (f.major == 5 && f.minor == 1)
            return OS_WINXP;
        // Version 5.2 is shared by two codes: only an AMD64 workstation without R2 is
        // OS_WINXP_X64, and an unknown product type falls to OS_WIN2003.
        if (f.major == 5 && f.minor == 2)
            return (!f.serverR2 && f.workstation && f.amd64) ? OS_WINXP_X64 : OS_WIN2003;
        if (f.major == 6 && f.minor == 0) {
            if (!f.workstation)
                return OS_SERVER_LONGHORN;
            return f.amd64 ? OS_VISTA_X64 : OS_VISTA;
        }
        if (f.major == 6 && f.minor == 1)
            return (f.workstation && f.amd64) ? OS_WIN7_X64 : OS_WIN7_X32;
        return OS_UNKNOWN;

    default:
        return OS_UNKNOWN;
    }
}

const char *OsCodeTrace(unsigned code)
{
    switch (code) {
    case OS_WIN31: return "MS_WINDOWS31 \n";
    case OS_WIN95: return "MS_WINDOWS95 \n";
    case OS_WIN95_OSR2: return "MS_WINDOWS95_OSR2 \n";
    case OS_WIN98: return "MS_WINDOWS98 \n";
    case OS_WIN98_SE: return "MS_WINDOWS98_SE \n";
    case OS_WINME: return "MS_WINDOWSME \n";
    case OS_WINNT: return "MS_WINDOWSNT \n";
    case OS_WIN2000: return "MS_WINDOWS2000 \n";
    case OS_WINXP: return "MS_WINDOWSXP \n";
    case OS_WIN2003: return "MS_WINDOWS2003 \n";
    case OS_WINXP_X64: return "MS_WINDOWSXP_X64 \n";
    case OS_SERVER_LONGHORN: return "MS_WINDOWSSERVERLONGHORN \n";
    case OS_VISTA: return "MS_WINDOWSVISTA \n";
    case OS_VISTA_X64: return "MS_WINDOWSVISTA_X64 \n";
    case OS_WIN7_X32: return "MS_WINDOWS7_X32 \n";
    case OS_WIN7_X64: return "MS_WINDOWS7_X64 \n";
    default: return nullptr;
    }
}

const char *OsFolderFor(unsigned code, Build build)
{
    if (build == Build::Win64) {
        switch (code) {
        case OS_WIN2000: return "Win2k";
        case OS_WINXP_X64:
        case OS_VISTA_X64:
        case OS_WIN7_X64: return "XP_VISTA_7";
        default: return nullptr;
        }
    }
    // The 32-bit build has no folder for the X64 codes: OS_WIN7_X64 gives nullptr, and
    // FillDriverTable then leaves the table empty.
    switch (code) {
    case OS_WINXP:
    case OS_VISTA:
    case OS_WIN7_X32: return "XP_VISTA_7";
    default: return nullptr;
    }
}

bool JoinedPathFits(unsigned folderChars, unsigned relativeChars)
{
    // Testing the folder first keeps the unsigned subtraction from wrapping. The strict comparison
    // leaves a unit for the NUL: after 200 folder characters, 59 more fit and 60 do not.
    return folderChars < kPathUnits && relativeChars < kPathUnits - folderChars;
}

} // namespace qdr
