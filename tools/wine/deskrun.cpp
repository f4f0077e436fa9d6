// deskrun: runs a program on a window-station desktop of its own and returns its exit code.
//
//   deskrun.exe DESKTOP PROGRAM [ARGUMENTS...]
//
// Under one Wine server every process shares the desktop "Default": its windows, which window is
// under the pointer, the foreground window and the pointer position are one for all of them, even
// when each draws on an X display of its own. A program started on a desktop of its own sees none
// of another program's windows, and its pointer and keyboard input go only to its own windows.
// Its threads and the processes it starts stay on that desktop. They all end with deskrun: it holds them in
// a job that is closed with it (also when it is killed), so none outlives the run.
//
// The program's command line is the rest of deskrun's own, taken as it came (its quoting
// untouched); a Unix path in the first place (/...) is turned into its Z: drive form. The
// standard handles are passed on.
//
// How far it got: when LUMO_DESKRUN_STATUS names a file (a Windows path), deskrun writes
// "started" into it once the program's process runs, and "ended CODE" (the full exit code, in
// hex) once it has ended. The caller (tools/wine/winerun.in) reads it when deskrun's own process
// ends without the program's word: it tells a program that never started from one that ran, and
// a deskrun that was ended from outside from one that returned the program's code.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Skips one argument of a command line (Windows rules: quotes group, no escapes in argv[0]
// style, which is all the first two arguments need) and the blanks after it.
const wchar_t *SkipArgument(const wchar_t *p)
{
    bool quoted = false;
    for (; *p != L'\0' && (quoted || (*p != L' ' && *p != L'\t')); ++p)
        if (*p == L'"')
            quoted = !quoted;
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// The program's command line: the rest after deskrun's name and the desktop's, with a Unix path
// as the program's name made a Windows one.
std::wstring ProgramCommandLine(const wchar_t *rest)
{
    const wchar_t *end = SkipArgument(rest);
    std::wstring program(rest, end);
    while (!program.empty() && (program.back() == L' ' || program.back() == L'\t'))
        program.pop_back();
    const bool quoted = program.size() >= 2 && program.front() == L'"' && program.back() == L'"';
    if (quoted)
        program = program.substr(1, program.size() - 2);
    if (!program.empty() && program[0] == L'/') {
        for (wchar_t &c : program)
            if (c == L'/')
                c = L'\\';
        program = L"Z:" + program;
    }
    std::wstring line = L"\"" + program + L"\"";
    if (*end != L'\0')
        line += L" " + std::wstring(end);
    return line;
}

// Replaces the status file's text (see the top of the file); without LUMO_DESKRUN_STATUS, nothing.
void NoteStatus(const char *text)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LUMO_DESKRUN_STATUS", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "deskrun: cannot write the status file (error %lu)\n", GetLastError());
        std::fflush(stderr);
        return;
    }
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    CloseHandle(file);
}

int Fail(const char *what)
{
    std::fprintf(stderr, "deskrun: %s failed (error %lu)\n", what, GetLastError());
    std::fflush(stderr);
    return 125;
}

}  // namespace

int main()
{
    const wchar_t *afterSelf = SkipArgument(GetCommandLineW());
    const wchar_t *afterDesktop = SkipArgument(afterSelf);
    std::wstring desktopName(afterSelf, afterDesktop);
    while (!desktopName.empty() && (desktopName.back() == L' ' || desktopName.back() == L'\t'))
        desktopName.pop_back();
    if (desktopName.empty() || *afterDesktop == L'\0') {
        std::fprintf(stderr, "usage: deskrun DESKTOP PROGRAM [ARGUMENTS...]\n");
        return 125;
    }

    // Wine gives a new process, and every thread it starts, the desktop of the thread that
    // created it; the startup desktop moves only the first thread. So the desktop is made this
    // thread's own (it has no windows) and handed down as well.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HDESK desktop = CreateDesktopW(desktopName.c_str(), nullptr, nullptr, 0, GENERIC_ALL, &inherited);
    if (desktop == nullptr)
        return Fail("CreateDesktop");
    if (!SetThreadDesktop(desktop))
        return Fail("SetThreadDesktop");

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return Fail("CreateJobObject");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return Fail("SetInformationJobObject");

    std::wstring station = L"WinSta0\\" + desktopName;
    std::wstring line = ProgramCommandLine(afterDesktop);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = &station[0];
    PROCESS_INFORMATION process = {};
    // Suspended until it is in the job, so nothing it starts escapes. Wine reports a new
    // process that ended during its own start-up (before any of the program's code ran) as
    // ERROR_INTERNAL_ERROR; seen about once in several hundred starts of a loaded run. The
    // program never ran, so it is started again, once, and the event is said.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                           &process))
            break;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 2)
            return Fail("CreateProcess");
        std::fprintf(stderr, "deskrun: the program's process ended while Wine started it; starting it again\n");
        std::fflush(stderr);
        Sleep(200);
    }
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        TerminateProcess(process.hProcess, 125);
        return Fail("AssignProcessToJobObject");
    }
    if (ResumeThread(process.hThread) == static_cast<DWORD>(-1)) {
        TerminateProcess(process.hProcess, 125);
        return Fail("ResumeThread");
    }
    CloseHandle(process.hThread);
    NoteStatus("started");

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    char ended[32];
    std::snprintf(ended, sizeof ended, "ended %08lx", static_cast<unsigned long>(code));
    NoteStatus(ended);
    // A program that ends by an exception may have had no chance to write its buffered output;
    // its status is said here, since the exit code the caller sees keeps only its low byte.
    if (code >= 0xC0000000u) {
        std::fprintf(stderr, "deskrun: the program ended by exception 0x%08lx\n", static_cast<unsigned long>(code));
        std::fflush(stderr);
    }
    CloseHandle(job);   // ends whatever the program left running
    CloseDesktop(desktop);
    return static_cast<int>(code);
}
