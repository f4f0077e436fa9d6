// Finding the modem's ports: the serial-port device map, the diagnostic port's COM number, the
// drivers-installed check, and the main window's registration for USB device notifications.
#pragma once

#include <windows.h>

// Device-object names of the modem's three ports (instance 0001), as the serial-port drivers
// name their values in HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: the modem port, the diagnostic port
// that the device link opens, and the second diagnostic port.
extern const char* const SerialDeviceNames[3];

// Where the device map lives and where the driver setup records the installed drivers.
extern const char kSerialDeviceMapKey[];
extern const char kDriverConfigKey[];        // written by the driver setup on every Windows
extern const char kOlderDriverConfigKey[];   // model-specific key of an earlier installation

// Value of the drivers-installed kind when the drivers are installed.
constexpr int kDriverKindInstalled = 2;

// True only when all three ports are in the device map with non-empty data.
bool AreModemPortsPresent();

// The COM number of the diagnostic port, or -1 when its value is missing, empty or not 0..65535.
int FindModemComPort();

// The number in a COM name: leading and trailing 'C', 'O' and 'M' removed, the rest read as a
// decimal number up to its first non-digit (none gives 0); -1 outside 0..65535.
int ParseComNumber(const char* comName);

// True with kind 2 when the drivers' setup record is present ("DisplayName" not empty and not
// starting with the byte 0x01), false with kind 0 otherwise. On Windows 6.1 the setup library's
// key is read; on other versions that key first and then the older model-specific key.
bool IsModemDriverInstalled(int* kind);
bool IsModemDriverInstalledOn(DWORD major, DWORD minor, int* kind);

// Before the port is opened: the COM number to open. When the ports are missing, posts event 265
// (drivers installed) or 273 (not installed) to mainWindow (when there is one) and returns 0, so
// that the open fails and the number is looked up again next time. Otherwise the cached number
// when it lies in 1..60000, else the device map's (-1 when the map gives none).
int LookUpModemPort(HWND mainWindow, int cachedComNumber);

// Registers window for the arrival and removal of every USB device interface; the registration
// is held until UnregisterUsbDeviceNotification (called when the window is destroyed).
bool RegisterUsbDeviceNotification(HWND window);
void UnregisterUsbDeviceNotification();
