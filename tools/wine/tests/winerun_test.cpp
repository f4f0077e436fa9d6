// The Wine runner as the programs it starts find it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// A file of Linux's /proc, through Wine's drive Z:. Wine's server opens files for its clients,
// so /proc/self would be the server: processes are named by their Linux ids.
std::string ProcText(const std::string &path)
{
    HANDLE file = CreateFileA(("Z:\\proc\\" + path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    char buffer[4096] = {};
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer - 1, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

// The Linux id of the process whose command line holds the text, or an empty string.
std::string LinuxProcessWith(const std::string &text)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE)
        return {};
    std::string found;
    do {
        const std::string name = entry.cFileName;
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (ProcText(name + "\\cmdline").find(text) != std::string::npos)
            found = name;
    } while (found.empty() && FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

} // namespace

// Debian's Wine runs without its preloader: the runner turns off the randomised address layout,
// so that the loader's heap never lies where the shared user data page must go. A program that
// this one starts (a journey's lumo.exe, a form's helper) runs the same way.
TEST(WineRunner, ProgramsRunWithAFixedAddressLayout)
{
    const std::string token = "winerun-probe-" + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(GetTickCount());
    std::string line = "\"" LUMO_SLEEPER "\" " + token;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));

    std::string pid;
    for (int i = 0; i < 100 && pid.empty(); ++i) {
        pid = LinuxProcessWith(token);
        if (pid.empty())
            Sleep(50);
    }
    ASSERT_FALSE(pid.empty()) << "the started program is not among Linux's processes";
    const std::string personality = ProcText(pid + "\\personality");
    const unsigned long kAddrNoRandomize = 0x0040000;
    EXPECT_NE(0ul, std::strtoul(personality.c_str(), nullptr, 16) & kAddrNoRandomize) << "personality " << personality;

    TerminateProcess(child.hProcess, 0);
    WaitForSingleObject(child.hProcess, 5000);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
}
