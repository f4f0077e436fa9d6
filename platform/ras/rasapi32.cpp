// rasapi32.dll stand-in: the part of Remote Access Service that the program's dial-up layer uses,
// for tests and the demo under Wine (whose own rasapi32 has stubs only). Loaded in place of
// Wine's DLL by the override rasapi32=n with this file beside the program.
//
// One default phone book kept in memory (entries and their dial parameters), a device list, and
// dials that run on a thread of their own: each dial walks a script of connection states and
// calls the caller's notifier (type 0) for each, or stops with an error at a chosen state. A
// hang-up ends the dial; the connection then takes a short while to close, as a real port does,
// and a new dial on the device is refused until it has. Record sizes are checked as RAS checks
// them: a wrong dwSize gives ERROR_INVALID_SIZE (632).
//
// Statistics: a file named by LUMO_RAS_COUNTERS that holds "received sent" (the bytes the
// simulated modem reports) when it exists, else the counters set through the control function.
//
// Tests and the run script steer it with LumoRasControl (or the same commands, separated by
// ';', in LUMO_RAS_SCRIPT at load time); see README.md.
#include <windows.h>
#include <ras.h>
#include <raserror.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#define LUMO_RAS_EXPORT extern "C" __declspec(dllexport)

namespace {

// Sizes of the records as the system's RAS accepts them.
constexpr DWORD kEntryNt4Size = offsetof(RASENTRYA, dwType);
constexpr DWORD kDialParamsNt4Size = offsetof(RASDIALPARAMSA, dwSubEntry);
constexpr DWORD kDialParamsSubEntrySize = offsetof(RASDIALPARAMSA, dwCallbackId) + sizeof(ULONG_PTR);

bool EntrySizeOk(DWORD size) { return size == kEntryNt4Size || size == sizeof(RASENTRYA); }
bool DialParamsSizeOk(DWORD size)
{
    return size == kDialParamsNt4Size || size == kDialParamsSubEntrySize || size == sizeof(RASDIALPARAMSA);
}

struct Device {
    std::string type;
    std::string name;
};

struct Connection {
    std::string entry;
    RASCONNSTATE state = RASCS_OpenPort;
    DWORD error = 0;
    bool hungUp = false;
    DWORD closedAt = 0;   // tick count at which a hung-up connection is gone
    DWORD rxBase = 0, txBase = 0;   // counters at the last clear
};

struct Stand {
    std::mutex lock;
    std::vector<Device> devices{{"modem", "VRD DODUDE Modem #1"}};
    std::map<std::string, std::vector<BYTE>> entries;   // name -> entry record (full size)
    std::map<std::string, RASDIALPARAMSA> dialParams;
    std::vector<RASCONNSTATE> script{RASCS_OpenPort, RASCS_PortOpened, RASCS_ConnectDevice,
                                     RASCS_DeviceConnected, RASCS_AllDevicesConnected, RASCS_Authenticate,
                                     RASCS_Authenticated, RASCS_Connected};
    DWORD stepMs = 30;
    DWORD failError = 0;            // the error of a failing dial
    int failAt = -1;                // the state at which it fails
    DWORD refuseError = 0;          // RasDialA itself refuses with this
    DWORD closeMs = 200;            // how long a hung-up connection takes to close
    DWORD rx = 0, tx = 0;           // counters when no counter file is named
    std::string countersPath;       // the counter file; empty: LUMO_RAS_COUNTERS
    std::map<ULONG_PTR, std::shared_ptr<Connection>> connections;
    ULONG_PTR nextHandle = 0x5100;
    RASDIALPARAMSA lastDial{};
    int dials = 0, hangUps = 0;
};

Stand& S()
{
    static Stand s;
    return s;
}

// The counters of the simulated modem, or the ones set by the control function.
void ReadCounters(Stand& s, DWORD& rx, DWORD& tx)
{
    rx = s.rx;
    tx = s.tx;
    const char* path = s.countersPath.empty() ? std::getenv("LUMO_RAS_COUNTERS") : s.countersPath.c_str();
    if (path == nullptr || *path == 0) return;
    if (FILE* f = std::fopen(path, "r")) {
        unsigned long long r = 0, t = 0;
        if (std::fscanf(f, "%llu %llu", &r, &t) == 2) {
            rx = DWORD(r);
            tx = DWORD(t);
        }
        std::fclose(f);
    }
}

std::shared_ptr<Connection> Find(Stand& s, HRASCONN h)
{
    auto it = s.connections.find(reinterpret_cast<ULONG_PTR>(h));
    if (it == s.connections.end()) return nullptr;
    std::shared_ptr<Connection> c = it->second;
    if (c->hungUp && GetTickCount() - c->closedAt < 0x80000000u) {
        s.connections.erase(it);   // closed
        return nullptr;
    }
    return c;
}

bool AnyOpen(Stand& s)
{
    for (auto it = s.connections.begin(); it != s.connections.end();) {
        if (it->second->hungUp && GetTickCount() - it->second->closedAt < 0x80000000u)
            it = s.connections.erase(it);
        else
            return true;
    }
    return false;
}

struct DialJob {
    std::shared_ptr<Connection> conn;
    RASDIALFUNC notify;
    std::vector<RASCONNSTATE> script;
    DWORD stepMs;
    DWORD failError;
    int failAt;
};

DWORD WINAPI DialThread(LPVOID param)
{
    std::unique_ptr<DialJob> job(static_cast<DialJob*>(param));
    for (RASCONNSTATE state : job->script) {
        Sleep(job->stepMs);
        DWORD error = 0;
        {
            std::lock_guard<std::mutex> hold(S().lock);
            if (job->conn->hungUp) return 0;
            job->conn->state = state;
            if (job->failError != 0 && int(state) == job->failAt) {
                error = job->failError;
                job->conn->error = error;
            }
        }
        job->notify(WM_RASDIALEVENT, state, error);
        if (error != 0) return 0;
    }
    return 0;
}

DWORD ParseNumber(const std::string& text) { return DWORD(std::strtoul(text.c_str(), nullptr, 0)); }

// One control command; the reply (if any) goes to out.
bool Control(const std::string& line, std::string& out)
{
    Stand& s = S();
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::lock_guard<std::mutex> hold(s.lock);
    if (cmd.empty()) return true;
    if (cmd == "reset") {
        s.entries.clear();
        s.dialParams.clear();
        s.connections.clear();
        s.devices = {{"modem", "VRD DODUDE Modem #1"}};
        s.failError = 0;
        s.failAt = -1;
        s.refuseError = 0;
        s.rx = s.tx = 0;
        s.countersPath.clear();
        s.dials = s.hangUps = 0;
        std::memset(&s.lastDial, 0, sizeof s.lastDial);
        return true;
    }
    if (cmd == "devices-clear") {
        s.devices.clear();
        return true;
    }
    if (cmd == "device") {   // device TYPE NAME...
        Device d;
        in >> d.type;
        std::getline(in >> std::ws, d.name);
        s.devices.push_back(d);
        return !d.type.empty();
    }
    if (cmd == "script") {   // script STATE,STATE,... [STEP_MS]
        std::string list;
        in >> list;
        s.script.clear();
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ',');)
            s.script.push_back(static_cast<RASCONNSTATE>(ParseNumber(item)));
        DWORD step = 0;
        if (in >> step) s.stepMs = step;
        return true;
    }
    if (cmd == "fail") {   // fail ERROR STATE (ERROR 0: no failure)
        std::string e, at;
        in >> e >> at;
        s.failError = ParseNumber(e);
        s.failAt = int(ParseNumber(at));
        return true;
    }
    if (cmd == "refuse") {   // refuse ERROR (0: accept dials)
        std::string e;
        in >> e;
        s.refuseError = ParseNumber(e);
        return true;
    }
    if (cmd == "close-ms") {
        in >> s.closeMs;
        return true;
    }
    if (cmd == "counters") {   // counters PATH: the counter file to read ("-": none)
        std::getline(in >> std::ws, s.countersPath);
        if (s.countersPath == "-") s.countersPath.clear();
        return true;
    }
    if (cmd == "stats") {   // stats RECEIVED SENT
        in >> s.rx >> s.tx;
        return true;
    }
    if (cmd == "last-dial") {   // entry|phone|callback|user|password|domain|subentry|callbackid
        const RASDIALPARAMSA& p = s.lastDial;
        out = std::string(p.szEntryName) + "|" + p.szPhoneNumber + "|" + p.szCallbackNumber + "|" + p.szUserName +
              "|" + p.szPassword + "|" + p.szDomain + "|" + std::to_string(p.dwSubEntry) + "|" +
              std::to_string(p.dwCallbackId);
        return true;
    }
    if (cmd == "params") {   // params ENTRY -> user|password|domain
        std::string name;
        std::getline(in >> std::ws, name);
        auto it = s.dialParams.find(name);
        if (it == s.dialParams.end()) return false;
        out = std::string(it->second.szUserName) + "|" + it->second.szPassword + "|" + it->second.szDomain;
        return true;
    }
    if (cmd == "counts") {   // dials hang-ups open-connections
        out = std::to_string(s.dials) + " " + std::to_string(s.hangUps) + " " + std::to_string(AnyOpen(s) ? 1 : 0);
        return true;
    }
    return false;
}

void RunScript(const char* script)
{
    if (script == nullptr) return;
    std::istringstream in(script);
    std::string out;
    for (std::string line; std::getline(in, line, ';');)
        Control(line, out);
}

std::string Name(LPCSTR text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

// ---- The control function of tests and the demo ----------------------------------------------

// Runs one command (README.md); a reply is copied into reply (may be null). Returns 0 when the
// command was understood, else ERROR_INVALID_PARAMETER.
LUMO_RAS_EXPORT DWORD WINAPI LumoRasControl(LPCSTR command, LPSTR reply, DWORD replySize)
{
    std::string out;
    const bool ok = Control(Name(command), out);
    if (reply != nullptr && replySize > 0) lstrcpynA(reply, out.c_str(), int(replySize));
    return ok ? 0 : ERROR_INVALID_PARAMETER;
}

// ---- RAS ------------------------------------------------------------------------------------------

LUMO_RAS_EXPORT DWORD WINAPI RasEnumDevicesA(LPRASDEVINFOA devices, LPDWORD cb, LPDWORD count)
{
    if (cb == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
    Stand& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    const DWORD need = DWORD(s.devices.size() * sizeof(RASDEVINFOA));
    if (devices != nullptr && devices->dwSize != sizeof(RASDEVINFOA)) return ERROR_INVALID_SIZE;
    if (devices == nullptr || *cb < need) {
        *cb = need;
        *count = DWORD(s.devices.size());
        return ERROR_BUFFER_TOO_SMALL;
    }
    for (size_t i = 0; i < s.devices.size(); ++i) {
        RASDEVINFOA& d = devices[i];
        std::memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        lstrcpynA(d.szDeviceType, s.devices[i].type.c_str(), sizeof d.szDeviceType);
        lstrcpynA(d.szDeviceName, s.devices[i].name.c_str(), sizeof d.szDeviceName);
    }
    *cb = need;
    *count = DWORD(s.devices.size());
    return 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasValidateEntryNameA(LPCSTR phoneBook, LPCSTR entry)
{
    if (phoneBook != nullptr) return ERROR_CANNOT_OPEN_PHONEBOOK;
    const std::string name = Name(entry);
    if (name.empty() || name.size() > RAS_MaxEntryName || name[0] == '.') return ERROR_INVALID_NAME;
    Stand& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.entries.count(name) != 0 ? ERROR_ALREADY_EXISTS : 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasSetEntryPropertiesA(LPCSTR phoneBook, LPCSTR entry, LPRASENTRYA record, DWORD cb,
                                                    LPBYTE, DWORD)
{
    if (phoneBook != nullptr) return ERROR_CANNOT_OPEN_PHONEBOOK;
    if (record == nullptr) return ERROR_INVALID_PARAMETER;
    if (!EntrySizeOk(record->dwSize) || cb < record->dwSize) return ERROR_INVALID_SIZE;
    const std::string name = Name(entry);
    if (name.empty() || name.size() > RAS_MaxEntryName) return ERROR_INVALID_NAME;
    Stand& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    std::vector<BYTE> stored(sizeof(RASENTRYA), 0);
    std::memcpy(stored.data(), record, record->dwSize);
    s.entries[name] = stored;
    return 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasGetEntryPropertiesA(LPCSTR phoneBook, LPCSTR entry, LPRASENTRYA record, LPDWORD cb,
                                                    LPBYTE, LPDWORD deviceInfoSize)
{
    if (phoneBook != nullptr) return ERROR_CANNOT_OPEN_PHONEBOOK;
    if (cb == nullptr) return ERROR_INVALID_PARAMETER;
    Stand& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.entries.find(Name(entry));
    if (it == s.entries.end()) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    if (deviceInfoSize != nullptr) *deviceInfoSize = 0;
    if (record == nullptr || *cb < kEntryNt4Size) {
        *cb = sizeof(RASENTRYA);
        return ERROR_BUFFER_TOO_SMALL;
    }
    if (!EntrySizeOk(record->dwSize) || *cb < record->dwSize) return ERROR_INVALID_SIZE;
    const DWORD size = record->dwSize;
    std::memcpy(record, it->second.data(), size);
    record->dwSize = size;
    return 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasSetEntryDialParamsA(LPCSTR phoneBook, LPRASDIALPARAMSA params, WINBOOL removePassword)
{
    if (phoneBook != nullptr) return ERROR_CANNOT_OPEN_PHONEBOOK;
    if (params == nullptr) return ERROR_INVALID_PARAMETER;
    if (!DialParamsSizeOk(params->dwSize)) return ERROR_INVALID_SIZE;
    Stand& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.entries.count(params->szEntryName) == 0) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    RASDIALPARAMSA stored{};
    std::memcpy(&stored, params, params->dwSize);
    if (removePassword) stored.szPassword[0] = 0;
    s.dialParams[params->szEntryName] = stored;
    return 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasGetEntryDialParamsA(LPCSTR phoneBook, LPRASDIALPARAMSA params, LPBOOL hasPassword)
{
    if (phoneBook != nullptr) return ERROR_CANNOT_OPEN_PHONEBOOK;
    if (params == nullptr || hasPassword == nullptr) return ERROR_INVALID_PARAMETER;
    if (!DialParamsSizeOk(params->dwSize)) return ERROR_INVALID_SIZE;
    Stand& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.dialParams.find(params->szEntryName);
    if (it == s.dialParams.end()) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    const DWORD size = params->dwSize;
    std::memcpy(params, &it->second, size);
    params->dwSize = size;
    *hasPassword = params->szPassword[0] != 0;
    return 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasDialA(LPRASDIALEXTENSIONS, LPCSTR phoneBook, LPRASDIALPARAMSA params,
                                      DWORD notifierType, LPVOID notifier, LPHRASCONN handle)
{
    if (params == nullptr || handle == nullptr) return ERROR_INVALID_PARAMETER;
    if (phoneBook != nullptr) return ERROR_CANNOT_OPEN_PHONEBOOK;
    if (!DialParamsSizeOk(params->dwSize)) return ERROR_INVALID_SIZE;
    // Only the asynchronous dial with the notifier of type 0 is played.
    if (notifier == nullptr || notifierType != 0) return ERROR_INVALID_PARAMETER;
    Stand& s = S();
    auto job = std::make_unique<DialJob>();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        ++s.dials;
        std::memcpy(&s.lastDial, params, params->dwSize);
        if (s.entries.count(params->szEntryName) == 0) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
        // One modem, one connection: the port stays busy until the last one has closed.
        if (AnyOpen(s)) return ERROR_PORT_ALREADY_OPEN;
        auto conn = std::make_shared<Connection>();
        conn->entry = params->szEntryName;
        DWORD rx = 0, tx = 0;
        ReadCounters(s, rx, tx);
        conn->rxBase = rx;
        conn->txBase = tx;
        const ULONG_PTR id = s.nextHandle++;
        s.connections[id] = conn;
        *handle = reinterpret_cast<HRASCONN>(id);
        if (s.refuseError != 0) return s.refuseError;   // the caller hangs the attempt up
        job->conn = conn;
        job->notify = reinterpret_cast<RASDIALFUNC>(notifier);
        job->script = s.script;
        job->stepMs = s.stepMs;
        job->failError = s.failError;
        job->failAt = s.failAt;
    }
    HANDLE thread = CreateThread(nullptr, 0, DialThread, job.get(), 0, nullptr);
    if (thread == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    job.release();
    CloseHandle(thread);
    return 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasHangUpA(HRASCONN handle)
{
    Stand& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    std::shared_ptr<Connection> c = Find(s, handle);
    if (c == nullptr) return ERROR_INVALID_HANDLE;
    ++s.hangUps;
    if (!c->hungUp) {
        c->hungUp = true;
        c->closedAt = GetTickCount() + s.closeMs;
    }
    return 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasGetConnectStatusA(HRASCONN handle, LPRASCONNSTATUSA status)
{
    if (status == nullptr) return ERROR_INVALID_PARAMETER;
    if (status->dwSize != sizeof(RASCONNSTATUSA)) return ERROR_INVALID_SIZE;
    Stand& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    std::shared_ptr<Connection> c = Find(s, handle);
    if (c == nullptr) return ERROR_INVALID_HANDLE;
    status->rasconnstate = c->hungUp ? RASCS_Disconnected : c->state;
    status->dwError = c->error;
    lstrcpynA(status->szDeviceType, "modem", sizeof status->szDeviceType);
    if (!s.devices.empty())
        lstrcpynA(status->szDeviceName, s.devices[0].name.c_str(), sizeof status->szDeviceName);
    return 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasGetConnectionStatistics(HRASCONN handle, RAS_STATS* stats)
{
    if (stats == nullptr) return ERROR_INVALID_PARAMETER;
    if (stats->dwSize != sizeof(RAS_STATS)) return ERROR_INVALID_SIZE;
    Stand& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    std::shared_ptr<Connection> c = Find(s, handle);
    if (c == nullptr) return ERROR_INVALID_HANDLE;
    DWORD rx = 0, tx = 0;
    ReadCounters(s, rx, tx);
    std::memset(reinterpret_cast<BYTE*>(stats) + sizeof(DWORD), 0, sizeof(RAS_STATS) - sizeof(DWORD));
    // The modem starts its counters anew with each data call.
    if (rx < c->rxBase || tx < c->txBase) c->rxBase = c->txBase = 0;
    stats->dwBytesRcved = rx - c->rxBase;
    stats->dwBytesXmited = tx - c->txBase;
    stats->dwBps = 153600;
    return 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasClearConnectionStatistics(HRASCONN handle)
{
    Stand& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    std::shared_ptr<Connection> c = Find(s, handle);
    if (c == nullptr) return ERROR_INVALID_HANDLE;
    ReadCounters(s, c->rxBase, c->txBase);
    return 0;
}

LUMO_RAS_EXPORT DWORD WINAPI RasGetErrorStringA(UINT code, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0) return ERROR_INVALID_PARAMETER;
    static const struct {
        UINT code;
        const char* text;
    } texts[] = {
        {ERROR_PORT_ALREADY_OPEN, "The port is already in use or is not configured for Remote Access dialout."},
        {ERROR_INVALID_SIZE, "The structure size is incorrect."},
        {ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, "Cannot find the phone book entry."},
        {ERROR_PORT_NOT_AVAILABLE, "The port is not available."},
        {ERROR_NO_ANSWER, "The remote computer did not respond."},
        {ERROR_NO_CARRIER, "There is no carrier."},
        {ERROR_AUTHENTICATION_FAILURE, "Access was denied because the username and/or password was invalid."},
    };
    if (code < RASBASE || code > RASBASEEND) return ERROR_INVALID_PARAMETER;
    const char* text = "A Remote Access error occurred.";
    for (const auto& t : texts)
        if (t.code == code) text = t.text;
    if (std::strlen(text) >= size) return ERROR_INSUFFICIENT_BUFFER;
    lstrcpynA(buffer, text, int(size));
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) RunScript(std::getenv("LUMO_RAS_SCRIPT"));
    return TRUE;
}
