// Port discovery against real registry keys: the serial-port device map and the driver setup's
// record. These keys are shared by every test in the prefix, so the tests hold the serialcomm lock.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "port_discovery.h"
#include "proto_codes.h"

namespace {

// Sets (or, with a null value, deletes) a string value under HKLM.
void SetValue(const char* keyPath, const char* name, const char* value) {
    HKEY key;
    // RegCreateKeyExA opens the key or creates it, so deleting a value works even where the key
    // never existed. A failed assertion here leaves only SetValue; the calling test carries on
    // with the registry unchanged.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // A null value removes the entry, while "" writes a one-byte string holding just the
    // terminator. The tables below rely on that difference between missing and empty.
    if (value)
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
    else
        RegDeleteValueA(key, name);
    RegCloseKey(key);
}

// Each call sets or deletes all three entries, so no table row inherits a port from the row before
// it.
void SetPorts(const char* modem, const char* diag, const char* diag2) {
    SetValue(kSerialDeviceMapKey, SerialDeviceNames[0], modem);
    SetValue(kSerialDeviceMapKey, SerialDeviceNames[1], diag);
    SetValue(kSerialDeviceMapKey, SerialDeviceNames[2], diag2);
}

void SetDrivers(const char* current, const char* older) {
    SetValue(kDriverConfigKey, "DisplayName", current);
    SetValue(kOlderDriverConfigKey, "DisplayName", older);
}

// The event posted to a message-only window, or 0.
UINT PostedEvent(HWND window) {
    static const UINT lumoCmd = RegisterWindowMessageA("LUMO CMD MSG");
    MSG msg;
    UINT event = 0;
    // The loop empties the window's queue and keeps the last match, so the next call sees only
    // what was posted since.
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE))
        if (msg.message == lumoCmd && msg.lParam == 0) event = UINT(msg.wParam);
    return event;
}

class PortDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    // GoogleTest also runs this after a failed ASSERT, so the machine-wide values do not leak into
    // the next test.
    void TearDown() override {
        SetPorts(nullptr, nullptr, nullptr);
        SetDrivers(nullptr, nullptr);
        DestroyWindow(window);
    }
    HWND window = nullptr;
};

const char kDisplayName[] = "VRD_DODUDE_usbmodem Device Install Disk";

}  // namespace

TEST_F(PortDiscovery, ComNames) {
    struct Case {
        const char* name;
        int number;
    };
    // 0 means no number was read and -1 one outside 0 to 65535. Reading stops at the first
    // character after the digits, so "COM7M" gives 7, and the letters need not spell COM, as
    // "MOC3" gives 3.
    const Case table[] = {
        {"COM12", 12}, {"COM", 0},    {"COM65536", -1}, {"COM65535", 65535}, {"COMX", 0},
        {"COM7M", 7},  {"MOC3", 3},   {"COM-4", -1},    {"COM 9", 9},        {"COM1A", 1},
        {"", 0},       {"COM0", 0},   {"COM99999999999", -1},
    };
    for (const Case& c : table) EXPECT_EQ(ParseComNumber(c.name), c.number) << c.name;
}

TEST_F(PortDiscovery, DeviceMapStates) {
    struct Case {
        const char* what;
        const char *modem, *diag, *diag2;
        bool present;
        int com;
    };
    // Presence needs three non-empty entries, while the number comes from the diagnostic entry
    // alone. With only COM12 there, the ports count as absent yet the number is 12.
    const Case table[] = {
        {"all three", "COM3", "COM12", "COM13", true, 12},
        {"diagnostic port alone", nullptr, "COM12", nullptr, false, 12},
        {"second diagnostic missing", "COM3", "COM12", nullptr, false, 12},
        {"modem port empty", "", "COM12", "COM13", false, 12},
        {"diagnostic port missing", "COM3", nullptr, "COM13", false, -1},
        {"diagnostic port empty", "COM3", "", "COM13", false, -1},
        {"COM alone", "COM3", "COM", "COM13", true, 0},
        {"number too large", "COM3", "COM65536", "COM13", true, -1},
        {"none", nullptr, nullptr, nullptr, false, -1},
    };
    for (const Case& c : table) {
        SetPorts(c.modem, c.diag, c.diag2);
        EXPECT_EQ(AreModemPortsPresent(), c.present) << c.what;
        EXPECT_EQ(FindModemComPort(), c.com) << c.what;
    }
}

TEST_F(PortDiscovery, DriversInstalledByVersion) {
    struct Case {
        const char* what;
        const char *current, *older;
        DWORD major, minor;
        bool installed;
    };
    // On 6.1 the older key is ignored even when it is the only one filled, whereas 10.0 still
    // accepts it after an empty setup record. In "\x01stale" the escape ends at the s, which is no
    // hex digit; a following letter from a to f would become part of it.
    const Case table[] = {
        {"7: setup record", kDisplayName, nullptr, 6, 1, true},
        {"7: none", nullptr, nullptr, 6, 1, false},
        {"7: only the older key", nullptr, kDisplayName, 6, 1, false},
        {"7: empty name", "", nullptr, 6, 1, false},
        {"7: name starting with 0x01", "\x01stale", nullptr, 6, 1, false},
        {"10: setup record", kDisplayName, nullptr, 10, 0, true},
        {"8.1: setup record", kDisplayName, nullptr, 6, 3, true},
        {"XP: older key", nullptr, kDisplayName, 5, 1, true},
        {"10: older key after an empty setup record", "", kDisplayName, 10, 0, true},
        {"10: none", nullptr, nullptr, 10, 0, false},
    };
    for (const Case& c : table) {
        SetDrivers(c.current, c.older);
        // Starting at -1 shows that the call itself stores 0 when no driver is found.
        int kind = -1;
        EXPECT_EQ(IsModemDriverInstalledOn(c.major, c.minor, &kind), c.installed) << c.what;
        EXPECT_EQ(kind, c.installed ? kDriverKindInstalled : 0) << c.what;
    }
}

TEST_F(PortDiscovery, LookupPostsWhyThePortsAreMissing) {
    SetPorts("COM3", "COM12", nullptr);
    // The missing third port fails both lookups; the driver record decides which event is posted.
    SetDrivers(kDisplayName, nullptr);
    EXPECT_EQ(LookUpModemPort(window, 0), 0);
    EXPECT_EQ(PostedEvent(window), UINT(kEvPortsMissing));

    // A known number is not opened while the ports are missing.
    SetDrivers(nullptr, nullptr);
    EXPECT_EQ(LookUpModemPort(window, 5), 0);
    EXPECT_EQ(PostedEvent(window), UINT(kEvDriversMissing));

    // Without a main window nothing is posted, the lookup still fails.
    EXPECT_EQ(LookUpModemPort(nullptr, 0), 0);
}

TEST_F(PortDiscovery, LookupUsesTheCachedNumberOnlyWhenKnown) {
    SetPorts("COM3", "COM12", "COM13");
    struct Case {
        int cached, opened;
    };
    // Cached numbers 5 and 60000 are used as they are; 0, 60001 and -1 fall back to COM12 from the
    // device map.
    for (Case c : {Case{5, 5}, Case{60000, 60000}, Case{0, 12}, Case{60001, 12}, Case{-1, 12}})
        EXPECT_EQ(LookUpModemPort(window, c.cached), c.opened) << c.cached;
    // All three entries exist, so this is no missing-port case: the unusable number comes back as
    // -1 and no event is posted.
    SetPorts("COM3", "COM65536", "COM13");
    EXPECT_EQ(LookUpModemPort(window, 0), -1);
    EXPECT_EQ(PostedEvent(window), 0u);
}

TEST_F(PortDiscovery, UsbNotificationRegistration) {
    // A hidden top-level window is used here, since message-only windows do not receive broadcast
    // messages.
    HWND top = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(RegisterUsbDeviceNotification(top));
    // The registration is dropped while its window still exists.
    UnregisterUsbDeviceNotification();
    DestroyWindow(top);
}
