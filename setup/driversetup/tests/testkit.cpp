// Helpers for the setup tools' tests under Wine.
#include "testkit.h"

#include <shlwapi.h>

#include <set>

#include "screen_shot.h"

#ifndef LUMO_SHOT_DIR
#error LUMO_SHOT_DIR (the Unix folder for screenshots) must be defined by the build
#endif

namespace setuptest {

// Sets up, runs and inspects Windows programs for tests. A test builds a scratch folder with
// TempDir, fills it through the file helpers, and then either hands a command line to RunProgram,
// which answers message boxes by itself, or keeps a Process object and works with its windows.
// Afterwards it reads back registry values, the call log or screen pixels and compares them.
// Failures come back as false, null or empty results rather than exceptions. Text is UTF-16
// inside, and the converters below translate at the edges.
std::wstring Widen(const std::string &text)
{
    if (text.empty())
        return std::wstring();
    // The explicit length means no terminating NUL is counted, so n is exactly the size of the
    // result. The two bytes of "é" in UTF-8, for example, give n = 1.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n);
    return out;
}

static std::string ToCodePage(const std::wstring &text, UINT codePage)
{
    // The API rejects a source length of zero, so empty text is answered before the call.
    if (text.empty())
        return std::string();
    // The last two arguments must be null for CP_UTF8. For other code pages, null means that a
    // character the page lacks becomes the system's default character, without an error.
    int n = WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), &out[0], n, nullptr, nullptr);
    return out;
}

std::string Narrow(const std::wstring &text) { return ToCodePage(text, CP_UTF8); }
std::string Ansi(const std::wstring &text) { return ToCodePage(text, CP_ACP); }

std::wstring WinPath(const char *unixPath)
{
    std::wstring path = L"Z:" + Widen(unixPath);
    for (wchar_t &c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// The process id separates test programs running at the same time, and the counter separates
// folders within one program, even across threads. Windows reuses process ids, so a folder left by
// an earlier run may carry the same name; it is removed first so that the test starts with an
// empty one.
TempDir::TempDir(const wchar_t *tag)
{
    static LONG counter;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t name[MAX_PATH];
    // GetTempPathW ends its result with a backslash, so none is added between the folder and the
    // name.
    swprintf(name, MAX_PATH, L"%lslumo-%ls-%lu-%ld", temp, tag, GetCurrentProcessId(),
             InterlockedIncrement(&counter));
    path_ = name;
    RemoveTree(path_);
    MakeDirs(path_);
}

TempDir::~TempDir() { RemoveTree(path_); }

// Creates each missing level from the top down. The result comes from looking at the final path
// rather than from CreateDirectoryW, because that call also fails for a folder that already
// exists, which counts as success here.
bool MakeDirs(const std::wstring &path)
{
    // Starting at 3 steps over the drive root, so path needs the form "X:\...". With "Z:\a\b", i =
    // 4 creates "Z:\a" and i = 6, the end of the string, creates "Z:\a\b".
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == L'\\')
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Empties the folder depth first, since RemoveDirectoryW only removes an empty one. A path that
// does not exist passes through without effect.
void RemoveTree(const std::wstring &path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Following "." or ".." would recurse into the folder itself or climb into its parent.
            if (name == L"." || name == L"..")
                continue;
            std::wstring child = path + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // DeleteFileW refuses read-only files, so the attribute is cleared first.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &found));
        // The search handle keeps the folder in use, so it has to be closed before the folder is
        // removed.
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

// Replaces an existing file completely. A write that stores fewer bytes than given also counts as
// failure.
bool WriteBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// A missing file and an empty one both give an empty string; use FileExists to tell them apart.
std::string ReadBytes(const std::wstring &path)
{
    std::string bytes;
    // Sharing write access lets a file be read while another program still has it open for
    // writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// True for folders as well as files.
bool FileExists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool CopyInto(const char *unixSource, const std::wstring &folder, const wchar_t *newName)
{
    std::wstring source = WinPath(unixSource);
    // Without newName, the part after the last backslash is kept: "/work/out/a.dll" becomes
    // "Z:\work\out\a.dll" and then "a.dll".
    std::wstring name = newName ? std::wstring(newName) : source.substr(source.find_last_of(L'\\') + 1);
    // FALSE lets the copy overwrite a file of the same name.
    return CopyFileW(source.c_str(), (folder + L"\\" + name).c_str(), FALSE) != FALSE;
}

const wchar_t *const kPackageNames[4] = {L"vrdh_bus", L"vrdh_mdm", L"vrdh_prt", L"vrd2_prt"};

void WritePackages(const std::wstring &setupFolder, const wchar_t *os, const wchar_t *width, int skipInf)
{
    // Matched to kPackageNames by index, so both arrays must keep the same order and length.
    static const char *const kClasses[4] = {"USB", "Modem", "Ports", "Ports"};
    std::wstring folder = setupFolder + L"\\Drivers\\" + os + L"\\" + width;
    MakeDirs(folder);
    for (int row = 0; row < 4; ++row) {
        std::string base = Narrow(kPackageNames[row]);
        std::string inf = "; test package " + base + "\r\n[Version]\r\nSignature=\"$WINDOWS NT$\"\r\nClass=" +
                          kClasses[row] + "\r\nCatalogFile=" + base + ".cat\r\n";
        // The default of -1 equals no row, so every INF is written. The catalog and driver of a
        // skipped row are still written.
        if (row != skipInf)
            WriteBytes(folder + L"\\" + kPackageNames[row] + L".inf", inf);
        WriteBytes(folder + L"\\" + kPackageNames[row] + L".cat", "catalog of " + base);
        WriteBytes(folder + L"\\" + kPackageNames[row] + L".sys", std::string("MZ driver ") + base);
    }
}

namespace {

// Carries RunProgram's state through EnumWindows. The pointers refer to that function's locals, so
// seen persists from one polling pass to the next.
struct BoxSearch {
    DWORD processId;
    std::set<HWND> *seen;
    std::vector<Box> *boxes;
};

// Joins the texts of all static controls with line breaks. Controls without text, such as one that
// shows only an icon, add nothing.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM param)
{
    wchar_t className[32];
    GetClassNameW(child, className, 32);
    if (_wcsicmp(className, L"Static") != 0)
        return TRUE;
    wchar_t text[1024];
    if (GetWindowTextW(child, text, 1024) > 0) {
        std::wstring *out = reinterpret_cast<std::wstring *>(param);
        if (!out->empty())
            *out += L"\n";
        *out += text;
    }
    return TRUE;
}

// Records each new message box of the watched process and presses OK. Returning TRUE in every case
// keeps the enumeration going, so several boxes can be handled in one pass.
BOOL CALLBACK AnswerBoxes(HWND window, LPARAM param)
{
    BoxSearch *search = reinterpret_cast<BoxSearch *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // An answered box can still be visible on the next pass; seen keeps it from being recorded and
    // answered twice.
    if (pid != search->processId || !IsWindowVisible(window) || search->seen->count(window))
        return TRUE;
    wchar_t className[32];
    GetClassNameW(window, className, 32);
    // "#32770" is the system's window class for dialogs, which message boxes share.
    if (wcscmp(className, L"#32770") != 0)
        return TRUE;
    Box box;
    wchar_t caption[256] = {0};
    GetWindowTextW(window, caption, 256);
    box.caption = caption;
    EnumChildWindows(window, CollectStaticText, reinterpret_cast<LPARAM>(&box.text));
    // The window is not added to seen here, so a box caught before its text is set gets another
    // look on the next pass.
    if (box.text.empty())
        return TRUE;   // not (yet) a message box
    search->seen->insert(window);
    search->boxes->push_back(box);
    // Posting returns at once, whereas sending would block this loop until the program had handled
    // the message.
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

} // namespace

// Polls about every 50 ms, checking for the program's end before looking for boxes. Only windows
// of the started process itself are answered, not those of its children. If the time runs out, the
// program is terminated and finished stays false, with exitCode left at 0xFFFFFFFF rather than the
// 255 given to TerminateProcess.
RunResult RunProgram(const std::wstring &commandLine, const std::wstring &cwd, DWORD timeoutMs)
{
    RunResult result;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // CreateProcessW may modify the command line buffer, so it gets a writable copy.
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, cwd.empty() ? nullptr : cwd.c_str(),
                        &startup, &info))
        return result;
    result.started = true;
    CloseHandle(info.hThread);

    std::set<HWND> seen;
    BoxSearch search = {info.dwProcessId, &seen, &result.boxes};
    DWORD start = GetTickCount();
    for (;;) {
        if (WaitForSingleObject(info.hProcess, 50) == WAIT_OBJECT_0) {
            result.finished = true;
            break;
        }
        // Unsigned subtraction stays correct when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, or 32 ms.
        if (GetTickCount() - start > timeoutMs)
            break;
        EnumWindows(AnswerBoxes, reinterpret_cast<LPARAM>(&search));
    }
    result.milliseconds = GetTickCount() - start;
    if (result.finished)
        GetExitCodeProcess(info.hProcess, &result.exitCode);
    else
        TerminateProcess(info.hProcess, 255);
    CloseHandle(info.hProcess);
    return result;
}

Process::Process(const std::wstring &commandLine, const std::wstring &cwd)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, cwd.empty() ? nullptr : cwd.c_str(),
                        &startup, &info_))
        info_ = PROCESS_INFORMATION{};
    else
        CloseHandle(info_.hThread);
}

Process::~Process()
{
    if (!info_.hProcess)
        return;
    if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(info_.hProcess, 255);
        // TerminateProcess returns before the process is gone. Waiting gives it time to release
        // its files, which a TempDir destroyed afterwards needs in order to delete them.
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hProcess);
}

// False means still running after timeoutMs or never started; exitCode is then left untouched.
bool Process::WaitExit(DWORD timeoutMs, DWORD *exitCode)
{
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    if (exitCode)
        GetExitCodeProcess(info_.hProcess, exitCode);
    return true;
}

namespace {

struct WindowSearch {
    DWORD processId;
    const wchar_t *title;
    HWND found;
};

// Stops at the first match by returning FALSE. A null title accepts any visible top-level window
// of the process.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param)
{
    WindowSearch *search = reinterpret_cast<WindowSearch *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->processId || !IsWindowVisible(window))
        return TRUE;
    if (search->title) {
        wchar_t text[256] = {0};
        GetWindowTextW(window, text, 256);
        if (wcscmp(text, search->title) != 0)
            return TRUE;
    }
    search->found = window;
    return FALSE;
}

} // namespace

HWND Process::FindWindowOf(const wchar_t *title) const
{
    WindowSearch search = {info_.dwProcessId, title, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Looks at least once, even with a timeout of 0. The 50 ms wait on the process doubles as the
// polling pause and ends the search early if the program exits.
HWND Process::WaitWindow(const wchar_t *title, DWORD timeoutMs) const
{
    DWORD start = GetTickCount();
    do {
        if (HWND window = FindWindowOf(title))
            return window;
        if (WaitForSingleObject(info_.hProcess, 50) == WAIT_OBJECT_0)
            return nullptr;
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

void SetWineAppDefaults(const wchar_t *exeName, const wchar_t *version, bool nativeDifx)
{
    std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + exeName;
    HKEY handle;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return;
    // A null version deletes the value, which also undoes an earlier call. The stored size
    // includes the terminating NUL, so "win7" takes 10 bytes.
    if (version)
        RegSetValueExW(handle, L"Version", 0, REG_SZ, (const BYTE *)version,
                       (DWORD)((wcslen(version) + 1) * sizeof(wchar_t)));
    else
        RegDeleteValueW(handle, L"Version");
    RegCloseKey(handle);

    key += L"\\DllOverrides";
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (nativeDifx) {
        static const wchar_t kNative[] = L"native";
        RegSetValueExW(handle, L"difxapi", 0, REG_SZ, (const BYTE *)kNative, sizeof kNative);
    } else {
        RegDeleteValueW(handle, L"difxapi");
    }
    RegCloseKey(handle);
}

bool KeyExists(const std::wstring &path, HKEY root)
{
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Asks for the size first, then reads the data. The bytes are kept as stored, so a REG_SZ "ab"
// written with its terminator gives 6 bytes. If the key or value is missing, value is not changed.
bool ReadValue(const std::wstring &path, const wchar_t *name, RegValue *value, HKEY root)
{
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0, type = 0;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
        value->type = type;
        value->data.assign(size, '\0');
        rc = RegQueryValueExW(key, name, nullptr, &type, size ? (BYTE *)&value->data[0] : nullptr, &size);
        value->data.resize(size);
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

namespace {

// The names of a key's sub-keys (values false) or of its values (values true); none when the
// key cannot be opened.
std::vector<std::wstring> EntryNames(const std::wstring &path, HKEY root, bool values)
{
    std::vector<std::wstring> names;
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites length with the length of the name it found, so it must be reset to
        // the full buffer size each time round.
        DWORD length = 256;
        const LONG rc = values ? RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr)
                               : RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(key);
    return names;
}

} // namespace

std::vector<std::wstring> SubKeyNames(const std::wstring &path, HKEY root) { return EntryNames(path, root, false); }

std::vector<std::wstring> ValueNames(const std::wstring &path, HKEY root) { return EntryNames(path, root, true); }

bool CreateKey(const std::wstring &path, HKEY root)
{
    HKEY key;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void DeleteKeyTree(const std::wstring &path, HKEY root) { SHDeleteKeyW(root, path.c_str()); }

// Two bytes per UTF-16 unit, low byte first: "ab" gives 61 00 62 00.
std::string Utf16Bytes(const std::wstring &text)
{
    return std::string(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(wchar_t));
}

std::string DwordBytes(DWORD value) { return std::string(reinterpret_cast<const char *>(&value), sizeof value); }

const wchar_t kProductKey[] = L"SOFTWARE\\Tarnwick\\QDR For Windows\\NORVANE";
const wchar_t kModeKey[] = L"SOFTWARE\\Tarnwick\\QDR For Windows\\NORVANE\\Mobile USB Device Driver\\MODE_00";

std::wstring DriverRecordKey(int row)
{
    wchar_t name[16];
    // The row is padded to two digits, so row 3 gives "\DRIVER_03".
    swprintf(name, 16, L"\\DRIVER_%02d", row);
    return kModeKey + std::wstring(name);
}

// Each line holds the operation, flags and result in hexadecimal, then the INF path, separated by
// single spaces. In "install 1f 0 Z:\a b.inf" the spaces are at 7, 10 and 12, giving flags 31 and
// result 0. The path is everything after the third space, so it may contain spaces itself.
std::vector<DifxCall> ReadDifxLog(const std::wstring &logPath)
{
    std::vector<DifxCall> calls;
    std::string text = ReadBytes(logPath);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        // A last line without a line break is still read; pos then lands beyond the text and ends
        // the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        size_t a = line.find(' '), b = line.find(' ', a + 1), c = line.find(' ', b + 1);
        if (c == std::string::npos)
            continue;
        DifxCall call;
        call.op = line.substr(0, a);
        call.flags = (unsigned)strtoul(line.substr(a + 1, b - a - 1).c_str(), nullptr, 16);
        call.result = (unsigned)strtoul(line.substr(b + 1, c - b - 1).c_str(), nullptr, 16);
        call.infPath = Widen(line.substr(c + 1));
        calls.push_back(call);
    }
    return calls;
}

void PlaceAndSettle(HWND window, int x, int y)
{
    SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR result;
    // The reply shows that the window's thread is handling messages again. The 5-second limit
    // keeps a hung program from blocking the test.
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
    // Wine hands what a window painted to the X server a little later.
    Sleep(1500);
}

bool Screenshot(HWND window, const char *name) { return SaveWindowShot(window, LUMO_SHOT_DIR, name); }

namespace {

// Copies the area into a 32-bit bitmap whose memory can be read directly. An empty or inverted
// rectangle gives no pixels.
std::vector<COLORREF> PixelsOf(HDC source, const RECT &area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    std::vector<COLORREF> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP copy = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!copy)
        return pixels;
    HDC memory = CreateCompatibleDC(source);
    HGDIOBJ old = SelectObject(memory, copy);
    if (BitBlt(memory, 0, 0, width, height, source, area.left, area.top, SRCCOPY)) {
        // GDI may batch drawing calls, so the copy has to be flushed before its memory is read.
        GdiFlush();
        const BYTE *p = (const BYTE *)bits;
        pixels.reserve((size_t)width * height);
        for (int i = 0; i < width * height; ++i, p += 4)
            pixels.push_back(RGB(p[2], p[1], p[0]));
    }
    // A bitmap should not be deleted while selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(copy);
    return pixels;
}

} // namespace

std::vector<COLORREF> ScreenPixels(const RECT &area)
{
    HDC screen = GetDC(nullptr);
    std::vector<COLORREF> pixels = PixelsOf(screen, area);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Takes a new capture every 100 ms. On timeout it returns the latest count, which may be below
// least, so the caller still has to compare it.
size_t CountScreenPixels(const RECT &area, bool (*matches)(COLORREF), size_t least, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        size_t n = 0;
        for (COLORREF c : ScreenPixels(area))
            n += matches(c);
        if (n >= least || GetTickCount() - start >= timeoutMs)
            return n;
        Sleep(100);
    }
}

std::vector<COLORREF> BitmapPixels(const char *unixPath, const RECT &area)
{
    HBITMAP bitmap = (HBITMAP)LoadImageW(nullptr, WinPath(unixPath).c_str(), IMAGE_BITMAP, 0, 0,
                                         LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!bitmap)
        return {};
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    std::vector<COLORREF> pixels = PixelsOf(memory, area);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return pixels;
}

} // namespace setuptest
