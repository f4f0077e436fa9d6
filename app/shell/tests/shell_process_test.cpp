// lumo.exe as a process: a second start activates the first and exits, a missing language
// library is reported and ends the program, the About box and the title come up from the
// library and the profile.
#include <windows.h>

#include "port_discovery.h"

#include "ui_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stands beside DEFRES.KVX, so a start from here finds its library; the missing-library test
// copies the program alone to another folder.
const char kExe[] = LUMO_BIN "\\lumo.exe";

// One run of the program, owned by the test: started by the constructor and, if still running,
// killed by the destructor. A run left over from a failed test would otherwise keep the mutex and
// turn the next start into a second one.
class Process {
public:
    explicit Process(const std::string &exe)
    {
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        // Quoted for a path with spaces, and a string of its own because CreateProcessA takes the
        // command line as a writable buffer.
        std::string cmd = "\"" + exe + "\"";
        started_ = CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    }
    ~Process()
    {
        if (started_ && !Exited(0)) {
            TerminateProcess(pi_.hProcess, 99);
            // TerminateProcess only starts the end; the program file cannot be deleted until the
            // process is really gone.
            WaitForSingleObject(pi_.hProcess, 5000);
        }
        if (started_) {
            CloseHandle(pi_.hThread);
            CloseHandle(pi_.hProcess);
        }
    }
    bool Started() const { return started_ != FALSE; }
    DWORD Pid() const { return pi_.dwProcessId; }
    bool Exited(DWORD waitMs) { return WaitForSingleObject(pi_.hProcess, waitMs) == WAIT_OBJECT_0; }
    // Meaningful only after Exited has returned true; a running process gives STILL_ACTIVE.
    DWORD ExitCode()
    {
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    /** @brief The process's visible top-level window that is not a dialog, waiting up to ms. */
    HWND MainWindow(int ms)
    {
        for (int waited = 0; waited < ms; waited += 50) {
            // A lambda that captures nothing can serve as the Windows callback, so the process id
            // and the result travel through the LPARAM.
            struct Ctx {
                DWORD pid;
                HWND found;
            } ctx = {pi_.dwProcessId, nullptr};
            EnumWindows(
                [](HWND h, LPARAM lp) -> BOOL {
                    Ctx *c = reinterpret_cast<Ctx *>(lp);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(h, &pid);
                    char cls[32] = {};
                    GetClassNameA(h, cls, sizeof cls);
                    // The class name rules out dialogs and message boxes, the owner check popups
                    // that belong to another window. Returning FALSE stops the enumeration at the
                    // first match.
                    if (pid == c->pid && IsWindowVisible(h) && std::string(cls) != "#32770" &&
                        GetWindow(h, GW_OWNER) == nullptr) {
                        c->found = h;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&ctx));
            if (ctx.found != nullptr)
                return ctx.found;
            Sleep(50);
        }
        return nullptr;
    }

private:
    PROCESS_INFORMATION pi_ = {};
    BOOL started_ = FALSE;
};

// Closes the window as a user would, so the program ends by itself and the destructor of Process
// has nothing to kill.
void CloseAndWait(Process &p, HWND main)
{
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(p.Exited(10000));
}

// The registry as an installed system without a plugged modem: the driver setup's record is there
// and the modem's ports are not, so the program shows its main window and waits for the modem
// (without the record it would ask for a re-installation and end). Other tests write these keys
// too; this program holds their locks (qdrkey, serialcomm). The record found is put back.
class Lumo : public ::testing::Test {
protected:
    void SetUp() override
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDriverConfigKey, 0, nullptr, 0,
                                  KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        char old[256] = {};
        // One byte is held back so that old stays terminated: a registry string may be stored
        // without its zero.
        DWORD size = sizeof old - 1, type = 0;
        hadRecord_ = RegQueryValueExA(key, "DisplayName", nullptr, &type, reinterpret_cast<BYTE *>(old),
                                      &size) == ERROR_SUCCESS &&
                     type == REG_SZ;
        if (hadRecord_)
            oldRecord_ = old;
        const char name[] = "Mobile USB Device Driver";
        ASSERT_EQ(RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE *>(name), sizeof name),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        // A missing key means no serial ports at all, which suits the tests, and a value that is
        // not there to delete does no harm either. AreModemPortsPresent has the last word.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialDeviceMapKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            for (const char *port : SerialDeviceNames)
                RegDeleteValueA(key, port);
            RegCloseKey(key);
        }
        ASSERT_FALSE(AreModemPortsPresent());
    }
    void TearDown() override
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriverConfigKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return;
        // The size includes the terminating zero, as REG_SZ data should. Without an earlier record
        // the value written by SetUp is deleted.
        if (hadRecord_)
            RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE *>(oldRecord_.c_str()),
                           DWORD(oldRecord_.size() + 1));
        else
            RegDeleteValueA(key, "DisplayName");
        RegCloseKey(key);
    }

private:
    bool hadRecord_ = false;
    std::string oldRecord_;
};

TEST_F(Lumo, SecondStartActivatesTheFirstAndExits)
{
    Process first(kExe);
    ASSERT_TRUE(first.Started());
    // Waiting for the window lets the first start get the mutex before the second begins.
    HWND main = first.MainWindow(20000);
    ASSERT_NE(main, nullptr);
    // Minimised: only the restore command (not a plain show) brings it back.
    ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(main));

    Process second(kExe);
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(second.Exited(20000));
    EXPECT_EQ(second.ExitCode(), 0u);
    // The first program restores its window in its own time, possibly after the second has exited,
    // so up to five seconds (100 times 50 ms) are allowed.
    for (int i = 0; i < 100 && IsIconic(main); ++i)
        Sleep(50);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_FALSE(first.Exited(0));

    // The first still holds the mutex; once it has gone a new start runs as the first.
    CloseAndWait(first, main);
    Process third(kExe);
    ASSERT_TRUE(third.Started());
    HWND thirdMain = third.MainWindow(20000);
    ASSERT_NE(thirdMain, nullptr);
    CloseAndWait(third, thirdMain);
}

TEST_F(Lumo, MissingLanguageLibraryIsReportedAndEndsTheProgram)
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string folder = std::string(tmp) + "lumo_nolib_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string exe = folder + "\\lumo.exe";
    ASSERT_TRUE(CopyFileA(kExe, exe.c_str(), FALSE));
    {
        // The inner scope ends the process before the folder is removed; a running program's file
        // cannot be deleted.
        Process p(exe);
        ASSERT_TRUE(p.Started());
        HWND box = WaitForDialog(p.Pid(), 20000);
        ASSERT_NE(box, nullptr);
        Sleep(100);
        SeenBox first = ReadBox(box);
        EXPECT_EQ(first.text, "LoadLibrary failed!");
        EXPECT_EQ(first.caption, "lumo");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        // The first box must be gone before the next search, which would otherwise find it again.
        // Up to four seconds are allowed.
        for (int i = 0; i < 200 && IsWindow(box); ++i)
            Sleep(20);

        HWND second = WaitForDialog(p.Pid(), 10000);
        ASSERT_NE(second, nullptr);
        Sleep(100);
        SeenBox message = ReadBox(second);
        EXPECT_NE(message.text.find("DEFRES.KVX"), std::string::npos) << message.text;
        PostMessageA(second, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(p.Exited(10000));
        EXPECT_EQ(p.MainWindow(0), nullptr);
    }
    DeleteFileA(exe.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST_F(Lumo, TitleAndAboutBoxComeFromLibraryAndProfile)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norvane\\lumo\\Settings", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    const char customer[] = "Help desk : ";
    RegSetValueExA(key, "Customer_Name", 0, REG_SZ, reinterpret_cast<const BYTE *>(customer), sizeof customer);
    // Removed so that a name left in the profile cannot change the title expected below.
    RegDeleteValueA(key, "Application_name");
    RegCloseKey(key);

    Process p(kExe);
    ASSERT_TRUE(p.Started());
    HWND main = p.MainWindow(20000);
    ASSERT_NE(main, nullptr);
    char title[128] = {};
    // The window can be visible before its final title is set, hence the polling for up to five
    // seconds.
    for (int i = 0; i < 100; ++i) {
        GetWindowTextA(main, title, sizeof title);
        if (std::string(title) == "Tellaro - [MERO]")
            break;
        Sleep(50);
    }
    EXPECT_STREQ(title, "Tellaro - [MERO]");

    // Posted, not sent: the About box is modal, and SendMessage could wait until it closed.
    PostMessageA(main, WM_COMMAND, 57664, 0);
    HWND about = WaitForDialog(p.Pid(), 10000, "About LUMO");
    ASSERT_NE(about, nullptr);
    Sleep(100);
    EXPECT_EQ(WindowTextOf(GetDlgItem(about, 1099)), customer);
    EXPECT_EQ(WindowTextOf(GetDlgItem(about, 1228)), "MERO Calvex teleservice");
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    // WM_CLOSE goes to the main window only once the modal box is gone.
    for (int i = 0; i < 200 && IsWindow(about); ++i)
        Sleep(20);
    EXPECT_FALSE(IsWindow(about));
    CloseAndWait(p, main);

    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Norvane\\lumo\\Settings");
}

}  // namespace
