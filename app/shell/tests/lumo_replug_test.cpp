// lumo.exe against a modem simulator of its own: the modem is unplugged and plugged in again 20
// times, as the drivers and Windows tell it (the device map's values go and come back, the USB
// interface's removal and arrival reach the main window); the link comes back after each, and the
// program's handle count and memory do not grow with the cycles.
#include <windows.h>

#include <dbt.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "port_discovery.h"
#include "sim_client.h"

namespace {

const char kExe[] = LUMO_BIN "\\lumo.exe";
const char kModemInterface[] = "\\\\?\\USB#VID_F3A7&PID_5521#6&1a2b3c&0&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// The modem's three ports in the device map, as its drivers write them (or none).
void WriteDeviceMap(int com, bool present)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSerialDeviceMapKey, 0, nullptr, REG_OPTION_VOLATILE,
                                             KEY_SET_VALUE, nullptr, &key, nullptr));
    const int coms[3] = {com + 1, com, com + 2};   // modem port, diagnostic port, second diagnostic port
    for (int i = 0; i < 3; ++i) {
        if (present) {
            const std::string value = "COM" + std::to_string(coms[i]);
            RegSetValueExA(key, SerialDeviceNames[i], 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
        } else {
            RegDeleteValueA(key, SerialDeviceNames[i]);
        }
    }
    RegCloseKey(key);
}

struct InterfaceBroadcast {
    DEV_BROADCAST_DEVICEINTERFACE_A header;
    char rest[160];
};

InterfaceBroadcast ModemInterface()
{
    InterfaceBroadcast b = {};
    b.header.dbcc_size = static_cast<DWORD>(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + sizeof kModemInterface);
    b.header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(b.header.dbcc_name, kModemInterface, sizeof kModemInterface);
    return b;
}

// lumo's main window: the top-level window of its frame class.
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

bool WaitFor(const std::function<bool()> &done, DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0)
            return false;
        Sleep(50);
    }
    return true;
}

}  // namespace

TEST(LumoReplug, TwentyCyclesBringTheLinkBackWithoutGrowth)
{
    SimClient sim;
    std::string why;
    ASSERT_TRUE(sim.Connect(&why)) << why;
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

    InterfaceBroadcast iface = ModemInterface();
    DWORD handles[21] = {};
    SIZE_T memory[21] = {};
    for (int cycle = 1; cycle <= 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const unsigned handshakes = sim.Received(7);
        // Unplugged: the port goes, its drivers take their values away, Windows tells the window.
        ASSERT_TRUE(sim.Command("unplug"));
        WriteDeviceMap(sim.ComNumber(), false);
        SendMessageA(main, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&iface));
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(main); }, 5000)) << "into the notification area";
        // Plugged in again.
        ASSERT_TRUE(sim.Command("plug"));
        WriteDeviceMap(sim.ComNumber(), true);
        SendMessageA(main, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&iface));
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
