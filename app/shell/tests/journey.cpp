/*
 * Launches lumo.exe next to a modem simulator, steers it with synthetic mouse and keyboard input,
 * and reads back what its windows and the simulator show. Start must succeed first: it fills
 * m_sim, m_pi and m_main, which the finders, input methods and readers then rely on. The finders
 * turn an id, class or caption into a window handle, ClickAt and Key send the input with short
 * pauses, and the list, tab and status readers borrow a buffer inside the program's process.
 * Waiting is done by polling through WaitFor, and Stop ends the process and takes its ports out of
 * the device map.
 */
#include "journey.h"

#include <commctrl.h>
#include <dbt.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "port_discovery.h"
#include "screen_shot.h"

namespace journey {

namespace {

const char kExe[] = LUMO_BIN "\\lumo.exe";
const char kModemInterface[] = "\\\\?\\USB#VID_F3A7&PID_5521#6&1a2b3c&0&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// The header ends in a one-character name array, so the interface path runs on into rest. A longer
// kModemInterface must still fit in the two together.
struct InterfaceBroadcast {
    DEV_BROADCAST_DEVICEINTERFACE_A header;
    char rest[160];
};

// Passed to CreateProcessA as the working directory, so relative paths in the program resolve
// beside its executable.
const char kProgramFolder[] = LUMO_BIN;


// What an earlier program left: its settings key and its data folder (the test has a prefix of
// its own for its whole run, which other tests used before it).
void ForgetEarlierRuns()
{
    // The result is ignored because a missing key, as on a first run, already is the wanted state.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Norvane");
    char appData[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
        std::string folder = std::string(appData) + "\\Norvane";
        folder.push_back('\0');   // double-terminated for the shell
        SHFILEOPSTRUCTA op = {};
        op.wFunc = FO_DELETE;
        // pFrom is a list of names ended by an empty one: the pushed null ends the folder name and
        // the null that c_str() adds ends the list.
        op.pFrom = folder.c_str();
        // With these flags the shell shows no question, progress or error window, which would
        // otherwise hold up the run with nobody to answer it.
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        SHFileOperationA(&op);
    }
}

// As the run command: the RAS stand-in's connection statistics are the simulated modem's byte
// counters, which it writes into a file beside its control channel at every status answer.
bool ShareByteCounters(SimClient &sim)
{
    const char *control = std::getenv("LUMO_SIM_CONTROL");
    if (control == nullptr)
        return false;
    std::string file = control;
    // Keeps the directory part with its slash: "/tmp/run/control" becomes "/tmp/run/counters".
    // Without a slash rfind gives npos, npos + 1 wraps to 0, and the name is plain "counters".
    file = file.substr(0, file.rfind('/') + 1) + "counters";
    // The same file as the Windows side names it: "/tmp/run/counters" becomes
    // "Z:\tmp\run\counters". The simulator gets the slash form, the program the drive form.
    std::string windowsPath = "Z:" + file;
    for (char &c : windowsPath)
        if (c == '/')
            c = '\\';
    // The variable is set in this process and reaches lumo.exe by inheritance, so this has to
    // happen before CreateProcessA.
    return sim.Command("set counters_file " + file) &&
           SetEnvironmentVariableA("LUMO_RAS_COUNTERS", windowsPath.c_str()) != FALSE;
}


// Carries no coordinates: the button acts wherever the cursor stands, so callers place it with
// SetCursorPos first.
void SendMouse(DWORD flags)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

void SendKey(WORD vk, bool up)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    // The scan code is filled in as a real keyboard would, so that code looking at it in the key
    // message finds a proper value.
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

// The input reaches the program's queue, and the program gets to handle it.
void Settle(DWORD ms = 120) { Sleep(ms); }

}  // namespace

void WriteDeviceMap(int com, bool present)
{
    HKEY key;
    // Creates the key when it is absent, as volatile so that it is not kept on disk. If it cannot
    // be opened the function returns silently and the map stays as it was.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSerialDeviceMapKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // The order must match SerialDeviceNames, as both are read with the same index. For com = 5
    // the values are COM6, COM5 and COM7.
    const int coms[3] = {com + 1, com, com + 2};   // modem port, diagnostic port, second diagnostic port
    for (int i = 0; i < 3; ++i) {
        if (present) {
            const std::string value = "COM" + std::to_string(coms[i]);
            RegSetValueExA(key, SerialDeviceNames[i], 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
        } else {
            // Removing a value that is already gone does no harm, which lets Stop follow Unplug.
            RegDeleteValueA(key, SerialDeviceNames[i]);
        }
    }
    RegCloseKey(key);
}

void BroadcastModemInterface(HWND main, WPARAM event)
{
    InterfaceBroadcast b = {};
    // The size counts the bytes up to the name plus the whole path with its terminator, not the
    // fixed size of the structure.
    b.header.dbcc_size = static_cast<DWORD>(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + sizeof kModemInterface);
    b.header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(b.header.dbcc_name, kModemInterface, sizeof kModemInterface);
    // Sent rather than posted, because b lives on this stack and the call should return only after
    // the program has handled it. A hung program ends the wait early, a slow one after ten
    // seconds.
    SendMessageTimeoutA(main, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&b), SMTO_ABORTIFHUNG, 10000, nullptr);
}

// Looks once and returns null when nothing matches yet, so Start calls it repeatedly. Only the
// first eight characters of the class are compared, so whatever follows "LumoAfx:" may vary. The
// menu test tells the main frame from other windows of the same class family.
HWND FindMainWindow(DWORD pid)
{
    struct Ctx {
        DWORD pid;
        HWND found;
    } ctx = {pid, nullptr};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            Ctx *c = reinterpret_cast<Ctx *>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            char cls[64] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (owner == c->pid && std::strncmp(cls, "LumoAfx:", 8) == 0 && GetParent(h) == nullptr &&
                GetMenu(h) != nullptr) {
                c->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

bool WaitFor(const std::function<bool()> &done, DWORD ms)
{
    // The deadline may wrap past zero, and the signed difference below still works. Starting at
    // 0xFFFFFF00 with 1000 ms gives end = 0x2E8; at tick 0xFFFFFFF0 the difference is 0x2F8, so
    // 760 ms remain.
    const DWORD end = GetTickCount() + ms;
    while (!done()) {
        // One last try after the deadline, as the condition may have come true during the final
        // sleep. It also means done() runs at least once even with ms = 0.
        if (static_cast<LONG>(end - GetTickCount()) <= 0)
            return done();
        Sleep(50);
    }
    return true;
}

// Returns an empty string when Windows cannot name the folder. The file itself need not exist.
std::string UserDataFile(const std::string &name)
{
    char appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)))
        return {};
    return std::string(appData) + "\\Norvane\\DATA\\MERO\\" + name;
}

std::string FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// WM_GETTEXT is sent directly because GetWindowText does not fetch the text of controls in another
// process. A null handle or a program that does not answer gives an empty string, and text beyond
// 2047 characters is cut.
std::string TextOf(HWND h)
{
    char buf[2048] = {};
    if (h != nullptr)
        SendMessageTimeoutA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buf;
}

// Ends the program even when a test leaves early; after an explicit Stop it finds no process and
// does nothing.
Lumo::~Lumo() { Stop(); }

// The order of the steps matters: the simulator must be connected before it can take commands or
// give its port number, and the environment, settings, data folder and device map must be in place
// before the program starts and reads them.
bool Lumo::Start(std::string *why, const std::function<void(SimClient &)> &prepare)
{
    auto fail = [why](const std::string &text) {
        if (why != nullptr)
            *why = text;
        return false;
    };
    if (!m_sim.Connect(why))
        return false;
    if (prepare)
        prepare(m_sim);
    if (!ShareByteCounters(m_sim))
        return fail("the simulator's byte counters cannot be shared");
    ForgetEarlierRuns();
    WriteDeviceMap(m_sim.ComNumber(), true);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string cmd = std::string("\"") + kExe + "\"";
    // The command line is passed as a writable local string, since CreateProcess may modify that
    // buffer. The null environment argument hands down this process's variables, among them
    // LUMO_RAS_COUNTERS.
    if (!CreateProcessA(kExe, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, kProgramFolder, &si, &m_pi))
        return fail("lumo.exe did not start: error " + std::to_string(GetLastError()));
    // The lambda stores the handle in m_main as it searches. A window can exist before it is
    // shown, so both conditions are tested on each pass.
    if (!WaitFor([&] { return (m_main = FindMainWindow(m_pi.dwProcessId)) != nullptr && IsWindowVisible(m_main); },
                 20000))
        return fail("no main window appeared");
    // The start-up chain is over once the one-second status poll runs.
    const unsigned polls = m_sim.Received(1);
    // Counts from the number seen when the window appeared, so earlier requests do not satisfy it:
    // with 2 received by then, it waits for 5.
    if (!WaitFor([&] { return m_sim.Received(1) >= polls + 3; }, 20000))
        return fail("the status poll did not start");
    Settle(300);
    return true;
}

void Lumo::Stop()
{
    if (m_pi.hProcess != nullptr) {
        TerminateProcess(m_pi.hProcess, 0);
        // TerminateProcess returns before the process is gone. The wait keeps its files and ports
        // from still being in use when the next start clears them.
        WaitForSingleObject(m_pi.hProcess, 5000);
        CloseHandle(m_pi.hThread);
        CloseHandle(m_pi.hProcess);
        // Clearing the handles makes a second Stop harmless and lets Running report false.
        m_pi = {};
        WriteDeviceMap(m_sim.ComNumber(), false);
    }
    m_main = nullptr;
}

bool Lumo::Unplug()
{
    if (!m_sim.Command("unplug"))
        return false;
    // The map changes before the message goes out, so a program that looks up its ports on hearing
    // of the removal already finds them gone.
    WriteDeviceMap(m_sim.ComNumber(), false);
    BroadcastModemInterface(m_main, DBT_DEVICEREMOVECOMPLETE);
    Settle(500);
    return true;
}

bool Lumo::Plug(bool waitForPoll)
{
    // Taken before the plug command; read later, it could already include the new handshake and
    // the wait below would run out.
    const unsigned handshakes = m_sim.Received(7);
    if (!m_sim.Command("plug"))
        return false;
    WriteDeviceMap(m_sim.ComNumber(), true);
    BroadcastModemInterface(m_main, DBT_DEVICEARRIVAL);
    // The link is back, and the start-up chain over once the status poll runs again.
    if (!WaitFor([&] { return m_sim.Received(7) > handshakes; }, 15000))
        return false;
    if (!waitForPoll)
        return true;
    // The start-up chain reads the modem's books first: on a busy machine that takes a while.
    const unsigned polls = m_sim.Received(1);
    // Three requests beyond the count taken after the handshake show that polling goes on, not
    // just that a single request got through.
    return WaitFor([&] { return m_sim.Received(1) >= polls + 3; }, 60000);
}

// A zero wait on a process handle times out only while the process is still running.
bool Lumo::Running() const { return m_pi.hProcess != nullptr && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT; }

// EnumChildWindows goes through descendants at every depth, so controls inside nested forms are
// found too. Hidden windows are passed over, as several forms may use the same id and only a
// visible one can be clicked.
HWND Lumo::Control(int id, HWND root) const
{
    struct Ctx {
        int id;
        HWND found;
    } ctx = {id, nullptr};
    EnumChildWindows(
        root != nullptr ? root : m_main,
        [](HWND h, LPARAM lp) -> BOOL {
            Ctx *c = reinterpret_cast<Ctx *>(lp);
            if (GetDlgCtrlID(h) == c->id && IsWindowVisible(h)) {
                c->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

HWND Lumo::ControlByClass(const char *cls, const char *text, HWND root) const
{
    struct Ctx {
        const char *cls, *text;
        HWND found;
    } ctx = {cls, text, nullptr};
    EnumChildWindows(
        root != nullptr ? root : m_main,
        [](HWND h, LPARAM lp) -> BOOL {
            Ctx *c = reinterpret_cast<Ctx *>(lp);
            char name[64] = {};
            GetClassNameA(h, name, sizeof name);
            // The class is compared without regard to case. The text comes last because asking for
            // it sends a message to the other process, which is worth doing only for windows that
            // passed the cheaper tests.
            if (_stricmp(name, c->cls) == 0 && IsWindowVisible(h) && (c->text == nullptr || TextOf(h) == c->text)) {
                c->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// Looks once without waiting and needs the exact caption, which must not be null. Use WaitDialog
// for a window that is still to come.
HWND Lumo::TopWindow(const char *caption) const
{
    struct Ctx {
        DWORD pid;
        const char *caption;
        HWND found;
    } ctx = {m_pi.dwProcessId, caption, nullptr};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            Ctx *c = reinterpret_cast<Ctx *>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner == c->pid && IsWindowVisible(h) && TextOf(h) == c->caption) {
                c->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// Matches a part of the text, so a popup with variable content can be recognised by a fixed
// phrase. The search repeats until a match or the time limit.
HWND Lumo::WaitPopup(const std::string &part, DWORD ms) const
{
    struct Ctx {
        DWORD pid;
        const std::string *part;
        HWND found;
    } ctx = {m_pi.dwProcessId, &part, nullptr};
    WaitFor(
        [&] {
            EnumWindows(
                [](HWND h, LPARAM lp) -> BOOL {
                    Ctx *c = reinterpret_cast<Ctx *>(lp);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(h, &owner);
                    if (owner == c->pid && IsWindowVisible(h) && (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) &&
                        TextOf(h).find(*c->part) != std::string::npos) {
                        c->found = h;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&ctx));
            return ctx.found != nullptr;
        },
        ms);
    return ctx.found;
}

// Both the class and, when given, the whole caption must match. A null caption accepts whichever
// visible dialog of the process is enumerated first.
HWND Lumo::WaitDialog(DWORD ms, const char *caption) const
{
    HWND found = nullptr;
    WaitFor(
        [&] {
            struct Ctx {
                DWORD pid;
                const char *caption;
                HWND found;
            } ctx = {m_pi.dwProcessId, caption, nullptr};
            EnumWindows(
                [](HWND h, LPARAM lp) -> BOOL {
                    Ctx *c = reinterpret_cast<Ctx *>(lp);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(h, &owner);
                    char cls[32] = {};
                    GetClassNameA(h, cls, sizeof cls);
                    // "#32770" is the class Windows itself gives to dialog boxes, message boxes
                    // included.
                    if (owner != c->pid || std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(h))
                        return TRUE;
                    if (c->caption != nullptr && TextOf(h) != c->caption)
                        return TRUE;
                    c->found = h;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&ctx));
            found = ctx.found;
            return found != nullptr;
        },
        ms);
    return found;
}

// Input goes to the foreground window, so the top-level window that holds h is brought up first.
// The change takes effect with a delay, hence the wait of up to one second; running out of time is
// not reported.
void Lumo::Foreground(HWND h)
{
    HWND root = GetAncestor(h, GA_ROOT);
    if (root != nullptr && GetForegroundWindow() != root) {
        SetForegroundWindow(root);
        WaitFor([&] { return GetForegroundWindow() == root; }, 1000);
    }
}

// x and y are client coordinates of h and are turned into screen coordinates only after
// Foreground, since the cursor is placed on the screen.
void Lumo::ClickAt(HWND h, int x, int y, bool right, bool twice)
{
    Foreground(h);
    POINT p = {x, y};
    ClientToScreen(h, &p);
    SetCursorPos(p.x, p.y);
    // Gives the program time to take in the cursor move before the button goes down.
    Settle(60);
    const DWORD down = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    const DWORD up = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    // There is no pause between the two clicks, so they fall within the system's double-click
    // time.
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        SendMouse(down);
        SendMouse(up);
    }
    Settle(twice ? 300 : 200);
}

void Lumo::Click(HWND h)
{
    RECT r = {};
    // A client rectangle starts at 0,0, so half of right and bottom is its middle: 80 by 24 gives
    // 40,12.
    GetClientRect(h, &r);
    ClickAt(h, r.right / 2, r.bottom / 2);
}

void Lumo::RightClick(HWND h)
{
    RECT r = {};
    GetClientRect(h, &r);
    ClickAt(h, r.right / 2, r.bottom / 2, true);
}

void Lumo::DoubleClick(HWND h)
{
    RECT r = {};
    GetClientRect(h, &r);
    ClickAt(h, r.right / 2, r.bottom / 2, false, true);
}

void Lumo::Key(WORD vk, bool shift, bool ctrl)
{
    // Steps in only when no window at all has the foreground. Otherwise the keys go to the window
    // in front, which may be a dialog or an open menu that must keep them.
    if (m_main != nullptr && GetForegroundWindow() == nullptr)
        Foreground(m_main);
    // Modifiers go down before the key and come up after it in reverse order. One left down would
    // change the meaning of later keys and clicks.
    if (ctrl)
        SendKey(VK_CONTROL, false);
    if (shift)
        SendKey(VK_SHIFT, false);
    SendKey(vk, false);
    SendKey(vk, true);
    if (shift)
        SendKey(VK_SHIFT, true);
    if (ctrl)
        SendKey(VK_CONTROL, true);
    Settle(40);
}

void Lumo::Type(const std::string &text)
{
    for (char c : text) {
        // The low byte is the key, the high byte the modifiers: 1 for Shift, 2 for Ctrl. On a US
        // layout '*' gives 0x0138, which is key 8 with Shift. A character the layout cannot
        // produce gives -1 and is skipped.
        const SHORT scan = VkKeyScanA(c);
        if (scan == -1)
            continue;
        Key(LOBYTE(scan), (HIBYTE(scan) & 1) != 0, (HIBYTE(scan) & 2) != 0);
    }
    Settle();
}

void Lumo::Menu(char top, char item)
{
    Foreground(m_main);
    SendKey(VK_MENU, false);
    // Virtual key codes of letters equal their capitals. Without toupper, 'f' (0x66) would press
    // the numeric keypad's 6 instead of F (0x46).
    SendKey(static_cast<WORD>(toupper(top)), false);
    SendKey(static_cast<WORD>(toupper(top)), true);
    SendKey(VK_MENU, true);
    Settle(300);
    // Alt is already up here: the open menu takes the item's letter alone.
    Key(static_cast<WORD>(toupper(item)));
    Settle(300);
}

void Lumo::DoubleClickCaption()
{
    Foreground(m_main);
    RECT r = {};
    GetWindowRect(m_main, &r);
    // The middle of the title bar: half the width across, then the frame plus half the caption
    // height down. With a frame of 4 and a caption of 20, that is 14 below the top edge.
    SetCursorPos((r.left + r.right) / 2,
                 r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2);
    Settle(60);
    for (int i = 0; i < 2; ++i) {
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        SendMouse(MOUSEEVENTF_LEFTUP);
    }
    Settle(400);
}

std::vector<std::vector<uint8_t>> Lumo::CallFrames(uint16_t code)
{
    std::vector<std::string> lines;
    m_sim.Command("call-frames", &lines);
    std::vector<std::vector<uint8_t>> frames;
    for (const std::string &line : lines) {
        std::vector<uint8_t> bytes;
        // Each byte is two hex digits followed by one separator, hence the step of 3. A single
        // leftover character at the end is ignored.
        for (size_t i = 0; i + 1 < line.size(); i += 3)
            bytes.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        // The code is a little-endian number in bytes 2 and 3: 1E 00 reads as 30. Lines with fewer
        // than four bytes are dropped.
        if (bytes.size() >= 4 && (bytes[2] | (bytes[3] << 8)) == code)
            frames.push_back(bytes);
    }
    return frames;
}

std::vector<std::string> Lumo::DialledNumbers()
{
    // Request 30: the header, the number's length, the number.
    std::vector<std::string> numbers;
    for (const std::vector<uint8_t> &f : CallFrames(30))
        if (f.size() >= 5 && f.size() >= 5u + f[4])
            numbers.emplace_back(reinterpret_cast<const char *>(&f[5]), f[4]);
    return numbers;
}

std::vector<std::string> Lumo::SendLog()
{
    std::vector<std::string> lines;
    m_sim.Command("send-log", &lines);
    return lines;
}

bool Lumo::ReadRemote(const void *remote, void *local, size_t n) const
{
    SIZE_T got = 0;
    // A partial read counts as failure, even though some bytes may already be in local.
    return ReadProcessMemory(m_pi.hProcess, remote, local, n, &got) && got == n;
}

// The address is valid in lumo.exe, not here: it may only go to Windows calls and messages for
// that process. The caller checks for null and gives it back with Free.
void *Lumo::Alloc(size_t n) const
{
    return VirtualAllocEx(m_pi.hProcess, nullptr, n, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

// MEM_RELEASE demands a size of 0 and frees the whole block that Alloc obtained.
void Lumo::Free(void *p) const { VirtualFreeEx(m_pi.hProcess, p, 0, MEM_RELEASE); }

// Has a control fill in a rectangle in its own process and copies it back. List views read from
// the left field which part of the item is wanted, so left carries that code in; other messages
// leave it 0. Without memory the result is an empty rectangle.
RECT Lumo::RemoteRect(HWND h, UINT msg, WPARAM wp, LONG left) const
{
    RECT r = {left, 0, 0, 0};
    void *remote = Alloc(sizeof r);
    if (remote == nullptr)
        return RECT{};
    WriteProcessMemory(m_pi.hProcess, remote, &r, sizeof r, nullptr);
    SendMessageA(h, msg, wp, reinterpret_cast<LPARAM>(remote));
    ReadRemote(remote, &r, sizeof r);
    Free(remote);
    return r;
}

void Lumo::ToolbarButton(int command)
{
    HWND bar = ControlByClass(TOOLBARCLASSNAMEA);
    // TB_GETITEMRECT wants a position in the bar, not a command id, so the id is translated first.
    const LRESULT index = SendMessageA(bar, TB_COMMANDTOINDEX, static_cast<WPARAM>(command), 0);
    const RECT r = RemoteRect(bar, TB_GETITEMRECT, static_cast<WPARAM>(index));
    ClickAt(bar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void Lumo::ClickTab(HWND tabs, int index)
{
    const RECT r = RemoteRect(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index));
    ClickAt(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

int Lumo::TabCount(HWND tabs) const { return static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)); }

int Lumo::CurrentTab(HWND tabs) const { return static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0)); }

std::string Lumo::TabText(HWND tabs, int index) const
{
    struct Block {
        TCITEMA item;
        char text[256];
    };
    Block *remote = static_cast<Block *>(Alloc(sizeof(Block)));
    if (remote == nullptr)
        return {};
    Block b = {};
    b.item.mask = TCIF_TEXT;
    // The control follows this pointer in its own process, so it must be the remote address.
    // Taking remote->text only computes an address and reads nothing here.
    b.item.pszText = remote->text;
    b.item.cchTextMax = sizeof b.text;
    WriteProcessMemory(m_pi.hProcess, remote, &b, sizeof b, nullptr);
    SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&remote->item));
    ReadRemote(remote, &b, sizeof b);
    Free(remote);
    // Guarantees an end to the string even when the control filled the whole buffer.
    b.text[sizeof b.text - 1] = 0;
    return b.text;
}

// Compares whole captions and returns the first match.
int Lumo::FindTab(HWND tabs, const std::string &caption) const
{
    for (int i = 0; i < TabCount(tabs); ++i)
        if (TabText(tabs, i) == caption)
            return i;
    return -1;
}

void Lumo::ClickListRow(HWND list, int row, bool twice, bool right)
{
    // Scrolls the row into view first, as the rectangle of a row outside the visible part could
    // not be clicked. FALSE asks for the row to be shown in full.
    SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    const RECT r = RemoteRect(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), LVIR_LABEL);
    ClickAt(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2, right, twice);
}

void Lumo::ClickListCheck(HWND list, int row)
{
    SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    const RECT r = RemoteRect(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), LVIR_ICON);
    const RECT b = RemoteRect(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), LVIR_BOUNDS);
    // The state image (the check box) stands left of the item's icon.
    ClickAt(list, b.left + (r.left - b.left) / 2, (b.top + b.bottom) / 2);
}

int Lumo::ListRows(HWND list) const { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

std::string Lumo::ListText(HWND list, int row, int col) const
{
    struct Block {
        LVITEMA item;
        char text[512];
    };
    Block *remote = static_cast<Block *>(Alloc(sizeof(Block)));
    if (remote == nullptr)
        return {};
    Block b = {};
    // The column travels in the structure, while the row goes in the message's wParam.
    b.item.iSubItem = col;
    b.item.pszText = remote->text;
    b.item.cchTextMax = sizeof b.text;
    WriteProcessMemory(m_pi.hProcess, remote, &b, sizeof b, nullptr);
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&remote->item));
    ReadRemote(remote, &b, sizeof b);
    Free(remote);
    b.text[sizeof b.text - 1] = 0;
    return b.text;
}

int Lumo::ListBoxRows(HWND box) const { return static_cast<int>(SendMessageA(box, LB_GETCOUNT, 0, 0)); }

std::string Lumo::ListBoxText(HWND box, int row) const
{
    // Windows carries a list box's text across processes itself, as wide characters.
    wchar_t text[1024] = {};
    const LRESULT length = SendMessageW(box, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    // LB_GETTEXT takes no buffer size, so the length is checked first: up to 1023 characters fit
    // with the terminator. A negative length means there is no such row.
    if (length < 0 || length >= static_cast<LRESULT>(sizeof text / sizeof text[0]))
        return {};
    SendMessageW(box, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    char narrow[2048] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

HWND Lumo::StatusBar() const { return ControlByClass(STATUSCLASSNAMEA); }

std::string Lumo::StatusPane(int pane) const
{
    HWND bar = StatusBar();
    if (bar == nullptr)
        return {};
    char *remote = static_cast<char *>(Alloc(1024));
    if (remote == nullptr)
        return {};
    // SB_GETTEXTA takes a bare text pointer, not a structure, so nothing has to be written into
    // the remote buffer beforehand.
    SendMessageA(bar, SB_GETTEXTA, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(remote));
    char text[1024] = {};
    ReadRemote(remote, text, sizeof text);
    Free(remote);
    text[sizeof text - 1] = 0;
    return text;
}

bool Lumo::ChooseMenuItem(int position)
{
    // The open popup menu is a window of class #32768. The keyboard walks it: Down to the item
    // (the menu opens with none chosen), then Enter.
    HWND popup = nullptr;
    if (!WaitFor([&] { return (popup = FindWindowA("#32768", nullptr)) != nullptr && IsWindowVisible(popup); }, 3000))
        return false;
    // Since nothing is chosen at first, reaching position 0 takes one Down and position 2 takes
    // three.
    for (int k = 0; k <= position; ++k)
        Key(VK_DOWN);
    Key(VK_RETURN);
    Settle(300);
    return true;
}

std::string Lumo::Describe(HWND root) const
{
    std::string out;
    struct Ctx {
        std::string *out;
    } ctx = {&out};
    // Goes through every depth below root and writes class, id, text, screen position and size,
    // such as "Button 12 'OK' 100,200 80x24".
    EnumChildWindows(
        root != nullptr ? root : m_main,
        [](HWND h, LPARAM lp) -> BOOL {
            if (!IsWindowVisible(h))
                return TRUE;
            char cls[64] = {};
            GetClassNameA(h, cls, sizeof cls);
            RECT r = {};
            GetWindowRect(h, &r);
            *reinterpret_cast<Ctx *>(lp)->out += std::string(cls) + " " + std::to_string(GetDlgCtrlID(h)) + " '" +
                                                 TextOf(h) + "' " + std::to_string(r.left) + "," +
                                                 std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
                                                 "x" + std::to_string(r.bottom - r.top) + "\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return out;
}

bool Lumo::Usable(HWND h) { return h != nullptr && IsWindowVisible(h) && IsWindowEnabled(h); }

bool Lumo::Shot(const std::string &name, HWND h)
{
    return SaveWindowShot(h != nullptr ? h : m_main, LUMO_SHOT_DIR, "journey_" + name);
}

}  // namespace journey
