// Helpers for the setup tools' tests under Wine: temporary setup folders, running a
// program with its message boxes answered, registry images, screenshots.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace setuptest {

std::wstring Widen(const std::string &text);        // UTF-8 -> UTF-16
std::string Narrow(const std::wstring &text);       // UTF-16 -> UTF-8
std::string Ansi(const std::wstring &text);         // UTF-16 -> system code page

// A build file named by its Unix path ("/work/...") as Wine sees it ("Z:\work\...").
std::wstring WinPath(const char *unixPath);

// A fresh folder below the temporary folder, removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const wchar_t *tag);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::wstring &Path() const { return path_; }
    std::wstring operator/(const std::wstring &relative) const { return path_ + L"\\" + relative; }

private:
    std::wstring path_;
};

bool MakeDirs(const std::wstring &path);
void RemoveTree(const std::wstring &path);
bool WriteBytes(const std::wstring &path, const std::string &bytes);
std::string ReadBytes(const std::wstring &path);
bool FileExists(const std::wstring &path);
// Copies a build file into a folder, under its own name or newName.
bool CopyInto(const char *unixSource, const std::wstring &folder, const wchar_t *newName = nullptr);

// The twelve package files below setupFolder\Drivers\<os>\<width>\; skipInf leaves out
// the INF file of that row (0-3).
extern const wchar_t *const kPackageNames[4];
void WritePackages(const std::wstring &setupFolder, const wchar_t *os = L"XP_VISTA_7", const wchar_t *width = L"64bit",
                   int skipInf = -1);

// A message box a program showed, as read before the test answered it.
struct Box {
    std::wstring caption;
    std::wstring text;
};

struct RunResult {
    bool started = false;
    bool finished = false;
    DWORD exitCode = 0xFFFFFFFF;
    DWORD milliseconds = 0;
    std::vector<Box> boxes;
};

// Starts a program (commandLine includes the program) in folder cwd, answers each
// message box it shows with OK, and waits for it to end.
RunResult RunProgram(const std::wstring &commandLine, const std::wstring &cwd, DWORD timeoutMs = 60000);

// A started program the test drives itself.
class Process {
public:
    Process(const std::wstring &commandLine, const std::wstring &cwd);
    ~Process();   // ends the program if it still runs
    bool Started() const { return info_.hProcess != nullptr; }
    DWORD Id() const { return info_.dwProcessId; }
    bool WaitExit(DWORD timeoutMs, DWORD *exitCode = nullptr);
    // A visible top-level window of the program (with this title, when given).
    HWND WaitWindow(const wchar_t *title, DWORD timeoutMs) const;
    HWND FindWindowOf(const wchar_t *title) const;

private:
    PROCESS_INFORMATION info_{};
};

// Per-program Wine settings: the Windows version the program sees (nullptr: Wine's
// default) and whether difxapi.dll is taken from beside it.
void SetWineAppDefaults(const wchar_t *exeName, const wchar_t *version, bool nativeDifx);

// Registry, below HKEY_LOCAL_MACHINE unless said otherwise.
struct RegValue {
    DWORD type = REG_NONE;
    std::string data;
};
bool KeyExists(const std::wstring &path, HKEY root = HKEY_LOCAL_MACHINE);
bool ReadValue(const std::wstring &path, const wchar_t *name, RegValue *value, HKEY root = HKEY_LOCAL_MACHINE);
std::vector<std::wstring> SubKeyNames(const std::wstring &path, HKEY root = HKEY_LOCAL_MACHINE);
std::vector<std::wstring> ValueNames(const std::wstring &path, HKEY root = HKEY_LOCAL_MACHINE);
bool CreateKey(const std::wstring &path, HKEY root = HKEY_LOCAL_MACHINE);
void DeleteKeyTree(const std::wstring &path, HKEY root = HKEY_LOCAL_MACHINE);

// The bytes of a string as stored without a terminating NUL.
std::string Utf16Bytes(const std::wstring &text);
std::string DwordBytes(DWORD value);

// The installation record the driver-setup library keeps below HKEY_LOCAL_MACHINE.
extern const wchar_t kProductKey[];   // ...\NORVANE, removed with everything below it
extern const wchar_t kModeKey[];      // ...\Mobile USB Device Driver\MODE_00
std::wstring DriverRecordKey(int row);  // MODE_00\DRIVER_nn

// One call the DIFx stand-in recorded.
struct DifxCall {
    std::string op;   // "install" or "uninstall"
    unsigned flags = 0;
    unsigned result = 0;
    std::wstring infPath;
};
std::vector<DifxCall> ReadDifxLog(const std::wstring &logPath);

// Moves a window (of any process) to a place on the screen and waits until it has
// been painted there.
void PlaceAndSettle(HWND window, int x, int y);

// Saves the screen area of a window as <screenshot folder>/<name>.png; false when
// the capture failed.
bool Screenshot(HWND window, const char *name);

// The pixels the screen shows in a rectangle (screen coordinates), row by row: what a
// screenshot holds, for tests that check what a window drew.
std::vector<COLORREF> ScreenPixels(const RECT &area);
// How many of the screen's pixels in a rectangle match, once at least `least` do or when
// timeoutMs have passed: what a window painted reaches the X server a little later, and
// later still on a busy machine.
size_t CountScreenPixels(const RECT &area, bool (*matches)(COLORREF), size_t least, DWORD timeoutMs = 10000);
// The pixels of a rectangle of a bitmap file (a Unix path), row by row; empty when the file
// cannot be read.
std::vector<COLORREF> BitmapPixels(const char *unixPath, const RECT &area);

} // namespace setuptest
