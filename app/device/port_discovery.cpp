/*
 * Decides which COM number the device link should open, and tells the main window when there is
 * none. LookUpModemPort checks the device map for all the ports first; only then does it use the
 * cached number or let FindModemComPort read and parse the map's text. When a port is absent, the
 * driver setup records in the registry decide which of two events is posted. The lookups read the
 * registry afresh and keep nothing between calls. The USB notification handle is the one piece of
 * state held here, shared by the register and unregister functions.
 */
#include "port_discovery.h"

#include <dbt.h>

#include <cstring>

#include "event_message.h"
#include "proto_codes.h"

// The order matters: FindModemComPort reads element 1 to get the port to open, while
// AreModemPortsPresent goes through all the elements.
const char* const SerialDeviceNames[3] = {
    "\\Device\\BREVIK_TarnQDR1_DS_0001",
    "\\Device\\BREVIK_TarnQDR1_DM_0001",
    "\\Device\\BREVIK_TarnQDR2_DM_0001",
};

const char kSerialDeviceMapKey[] = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
const char kDriverConfigKey[] =
    "SOFTWARE\\Tarnwick\\QDR For Windows\\NORVANE\\Mobile USB Device Driver\\MODE_00\\DRIVER_00";
const char kOlderDriverConfigKey[] =
    "SOFTWARE\\Tarnwick\\QDR For Windows\\BREVIK\\TKR-5521\\MODE_00\\DRIVER_00";

namespace {

// The class of all USB device interfaces.
const GUID kUsbDeviceInterface = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// Buffers passed to ReadStringValue and ReadDeviceMapValue must have this size, since neither
// takes a length.
constexpr DWORD kValueBufferSize = 1024;

HDEVNOTIFY g_usbNotify = nullptr;

// Reads a string value of an open key into buf (NUL-terminated); false when it is missing.
bool ReadStringValue(HKEY key, const char* name, char* buf) {
    DWORD type = 0;
    // One byte is held back for the terminator, because registry strings need not be stored with
    // one. A value longer than 1023 bytes makes the query fail and is treated as missing.
    DWORD size = kValueBufferSize - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    buf[size < kValueBufferSize ? size : kValueBufferSize - 1] = '\0';
    return true;
}

// The data of a device-map value; false when the map or the value is missing.
bool ReadDeviceMapValue(const char* name, char* buf) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialDeviceMapKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool found = ReadStringValue(key, name, buf);
    RegCloseKey(key);
    return found;
}

// The setup record under keyPath says the drivers are installed.
bool DriverRecordPresent(const char* keyPath) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    char buf[kValueBufferSize];
    // The read must come first: buf is uninitialized until it succeeds.
    bool present = ReadStringValue(key, "DisplayName", buf) && buf[0] != '\0' && buf[0] != '\x01';
    RegCloseKey(key);
    return present;
}

// Upper case only: "com5" keeps its letters, so ParseComNumber finds no digit at the start and
// returns 0.
bool IsComLetter(char c) { return c == 'C' || c == 'O' || c == 'M'; }

}  // namespace

bool AreModemPortsPresent() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialDeviceMapKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool present = true;
    char buf[kValueBufferSize];
    for (const char* name : SerialDeviceNames) {
        if (!ReadStringValue(key, name, buf) || buf[0] == '\0') {
            present = false;
            break;
        }
    }
    RegCloseKey(key);
    return present;
}

// "COM12" loses its letters and gives 12, and "COM" alone leaves an empty range and gives 0.
// "COM-5" gives -1, but "COM-0" gives 0.
int ParseComNumber(const char* name) {
    size_t begin = 0, end = std::strlen(name);
    while (begin < end && IsComLetter(name[begin])) ++begin;
    while (end > begin && IsComLetter(name[end - 1])) --end;
    // Read as atoi would: blanks, a sign, then digits up to the first other character.
    size_t i = begin;
    while (i < end && (name[i] == ' ' || name[i] == '\t')) ++i;
    bool negative = false;
    if (i < end && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
    long value = 0;
    for (; i < end && name[i] >= '0' && name[i] <= '9'; ++i) {
        // The range is checked after every digit, so value never exceeds 655359 and a long row of
        // digits cannot overflow it. "COM70000" returns -1 at its fifth digit.
        value = value * 10 + (name[i] - '0');
        if (value > 65535) return -1;
    }
    return negative && value != 0 ? -1 : int(value);
}

int FindModemComPort() {
    char buf[kValueBufferSize];
    if (!ReadDeviceMapValue(SerialDeviceNames[1], buf) || buf[0] == '\0') return -1;
    return ParseComNumber(buf);
}

bool IsModemDriverInstalledOn(DWORD major, DWORD minor, int* kind) {
    bool installed = DriverRecordPresent(kDriverConfigKey);
    // The setup library writes its record on every Windows version; an installation of the
    // earlier model left its own key, which counts on versions other than 6.1.
    if (!installed && !(major == 6 && minor == 1)) installed = DriverRecordPresent(kOlderDriverConfigKey);
    if (kind) *kind = installed ? kDriverKindInstalled : 0;
    return installed;
}

bool IsModemDriverInstalled(int* kind) {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    return IsModemDriverInstalledOn(info.dwMajorVersion, info.dwMinorVersion, kind);
}

int LookUpModemPort(HWND mainWindow, int cachedComNumber) {
    if (!AreModemPortsPresent()) {
        int kind = 0;
        UINT event = IsModemDriverInstalled(&kind) ? kEvPortsMissing : kEvDriversMissing;
        // Posted rather than sent, so the lookup does not wait for the window's thread to handle
        // the event.
        if (mainWindow) PostMessageA(mainWindow, LumoCmdMessage(), event, 0);
        return 0;
    }
    // The cached number is used without comparing it with the map. A cached 0 or -1 falls outside
    // the range and leads to a fresh lookup.
    if (cachedComNumber >= 1 && cachedComNumber <= 60000) return cachedComNumber;
    return FindModemComPort();
}

bool RegisterUsbDeviceNotification(HWND window) {
    DEV_BROADCAST_DEVICEINTERFACE_A filter = {};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kUsbDeviceInterface;
    HDEVNOTIFY handle = RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (!handle) return false;
    // The old registration is dropped only once the new one exists, so a failed call leaves the
    // earlier one working. Only one registration is held at a time.
    UnregisterUsbDeviceNotification();
    g_usbNotify = handle;
    return true;
}

void UnregisterUsbDeviceNotification() {
    if (g_usbNotify) {
        UnregisterDeviceNotification(g_usbNotify);
        g_usbNotify = nullptr;
    }
}
