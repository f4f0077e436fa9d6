/*
 * oscode.h - which Windows the driver-setup library runs on, and where its driver
 * packages lie for that Windows.
 *
 * Plain C++ with no Windows headers: uGetWindowsVersion gathers the facts from the
 * system and OsCodeFromFacts turns them into the library's OS code, so the table can
 * be checked on any machine.
 */
#pragma once

namespace qdr {

/* OS codes returned by uGetWindowsVersion. */
enum OsCode : unsigned {
    OS_UNKNOWN = 0,
    OS_WIN31 = 1,
    OS_WIN95 = 2,
    OS_WIN95_OSR2 = 3,
    OS_WIN98 = 4,
    OS_WIN98_SE = 5,
    OS_WINME = 6,
    OS_WINNT = 7,
    OS_WIN2000 = 8,
    OS_WINXP = 9,
    OS_WIN2003 = 10,
    OS_SERVER_LONGHORN = 11,
    OS_VISTA = 12,
    OS_WIN7_X32 = 13,
    OS_WINXP_X64 = 20,
    OS_VISTA_X64 = 23,
    OS_WIN7_X64 = 24,
};

/* Platform ids as the version query reports them. */
enum : unsigned { PLATFORM_WIN32S = 0, PLATFORM_WIN9X = 1, PLATFORM_NT = 2 };

struct OsVersionFacts {
    bool queried = false;       // the version query succeeded
    unsigned platformId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned spSecondChar = 0;  // second character of the service-pack text (0 when shorter)
    bool workstation = false;   // product type known and workstation
    bool serverR2 = false;      // GetSystemMetrics(SM_SERVERR2) is not zero
    bool amd64 = false;         // native processor architecture is AMD64
};

unsigned OsCodeFromFacts(const OsVersionFacts &facts);

/* The debugger text written for a code ("MS_WINDOWS7_X64 \n"), or nullptr for code 0. */
const char *OsCodeTrace(unsigned code);

/* The build a library was made for: its packages live under "64bit" or "32bit". */
enum class Build { Win64, Win32 };

/* The OS folder below "\Drivers\" for a code, or nullptr when the build has none. */
const char *OsFolderFor(unsigned code, Build build);

/* Folder names and joined paths are held in buffers of this many UTF-16 units
 * (the terminating NUL included). */
constexpr unsigned kPathUnits = 260;

/* True when a setup folder of folderChars characters, and the folder joined with a
 * package path of relativeChars characters, both fit such a buffer. */
bool JoinedPathFits(unsigned folderChars, unsigned relativeChars);

} // namespace qdr
