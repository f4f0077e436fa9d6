// Configuration values of the device protocol shared by the program and the modem simulator.
#pragma once

// The device-access text of the handshake (request 7): 6 characters that the modem must accept.
// The program reads it from its registry key (section and value below, under
// HKEY_CURRENT_USER\Software\Norvane\lumo); this is the value used when the setting is absent.
constexpr const char kDefaultDeviceAccessText[] = "NV7Q2K";
constexpr const char kDeviceAccessSection[] = "Settings";
constexpr const char kDeviceAccessValue[] = "DeviceAccessText";
