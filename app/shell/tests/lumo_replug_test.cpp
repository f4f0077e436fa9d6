// lumo.exe against a modem simulator of its own: the modem is unplugged and plugged in again 20
// times, as the drivers and Windows tell it (the device map's values go and come back, the USB
// interface's removal and arrival reach the main window); the link comes back after each, and the
// program's handle count and memory do not grow with the cycles.
#include <windows.h>

#include <dbt.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "journey.h"
#include "sim_fixtures.h"

namespace {

const char kExe[] = LUMO_BIN "\\lumo.exe";

// The other process's open handles, counted by duplicating each possible handle value.
DWORD HandleCountOf(HANDLE process)
{
    DWORD n = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        HANDLE dup = nullptr;
        if (DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &dup, 0, FALSE,
                            DUPLICATE_SAME_ACCESS)) {
            ++n;
            CloseHandle(dup);
        }
    }
    return n;
}

SIZE_T CommittedBytesOf(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(process, &pmc, sizeof pmc);
    return pmc.PagefileUsage != 0 ? pmc.PagefileUsage : pmc.WorkingSetSize;
}

}  // namespace

using journey::BroadcastModemInterface;
using journey::FindMainWindow;
using journey::WaitFor;
using journey::WriteDeviceMap;

TEST(LumoReplug, TwentyCyclesBringTheLinkBackWithoutGrowth)
{
    SimClient sim;
    ASSERT_TRUE(testsupport::ConnectSim(sim));
    WriteDeviceMap(sim.ComNumber(), true);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string cmd = std::string("\"") + kExe + "\"";
    ASSERT_TRUE(CreateProcessA(kExe, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    struct Ender {
        PROCESS_INFORMATION &pi;
        ~Ender()
        {
            TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    } ender{pi};

    ASSERT_TRUE(WaitFor([&] { return sim.Received(7) >= 1; }, 20000)) << "the first handshake";
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = FindMainWindow(pi.dwProcessId)) != nullptr; }, 10000));
    Sleep(3000);   // the start-up chain settles

    DWORD handles[21] = {};
    SIZE_T memory[21] = {};
    for (int cycle = 1; cycle <= 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const unsigned handshakes = sim.Received(7);
        // Unplugged: the port goes, its drivers take their values away, Windows tells the window.
        ASSERT_TRUE(sim.Command("unplug"));
        WriteDeviceMap(sim.ComNumber(), false);
        BroadcastModemInterface(main, DBT_DEVICEREMOVECOMPLETE);
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(main); }, 5000)) << "into the notification area";
        // Plugged in again.
        ASSERT_TRUE(sim.Command("plug"));
        WriteDeviceMap(sim.ComNumber(), true);
        BroadcastModemInterface(main, DBT_DEVICEARRIVAL);
        ASSERT_TRUE(WaitFor([&] { return sim.Received(7) > handshakes; }, 15000)) << "the link is back";
        EXPECT_TRUE(IsWindowVisible(main));
        Sleep(1500);   // the start-up chain runs
        handles[cycle] = HandleCountOf(pi.hProcess);
        memory[cycle] = CommittedBytesOf(pi.hProcess);
    }
    std::printf("lumo.exe handles: cycle 3 %lu, cycle 20 %lu; memory: cycle 3 %lu, cycle 20 %lu\n",
                static_cast<unsigned long>(handles[3]), static_cast<unsigned long>(handles[20]),
                static_cast<unsigned long>(memory[3]), static_cast<unsigned long>(memory[20]));
    EXPECT_GT(handles[3], 0u);
    EXPECT_LE(handles[20], handles[3] + 4) << "handles grow with the cycles";
    EXPECT_LE(memory[20], memory[3] + 1024 * 1024) << "memory grows with the cycles";
    WriteDeviceMap(sim.ComNumber(), false);
}
