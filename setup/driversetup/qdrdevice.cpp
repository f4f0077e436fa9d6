/*
 * qdrdevice.cpp - driver packages through DIFx, devices through SetupAPI.
 */
#include "qdrsetupp.h"

#include <setupapi.h>
#include <wchar.h>

#include "difxapi.h"

DWORD InstallDriverByInf(const WCHAR *infPath, BOOL *needReboot)
{
    if (!infPath || !needReboot)
        return 0xFFFFFFFF;
    return DriverPackageInstallW(infPath, DRIVER_PACKAGE_LEGACY_MODE, NULL, needReboot);
}

DWORD UnInstallDriverByInf(const WCHAR *infPath, BOOL *needReboot)
{
    if (!infPath || !needReboot)
        return 0xFFFFFFFF;
    return DriverPackageUninstallW(infPath, DRIVER_PACKAGE_DELETE_FILES | DRIVER_PACKAGE_FORCE | DRIVER_PACKAGE_SILENT,
                                   NULL, needReboot);
}

namespace {

/* Reads a string (or the first string of a multi-string) property into a zeroed buffer
 * of 1024 bytes; the last unit always stays NUL. */
bool ReadProperty(HDEVINFO set, SP_DEVINFO_DATA *device, DWORD property, WCHAR (&text)[512])
{
    ZeroMemory(text, sizeof text);
    return SetupDiGetDeviceRegistryPropertyW(set, device, property, NULL, (BYTE *)text,
                                             sizeof text - 2 * sizeof(WCHAR), NULL) != FALSE;
}

} // namespace

int bUnInstallDriver(const WCHAR *deviceClass, const WCHAR *description, const WCHAR *hardwareIdPrefix)
{
    /* With an empty table every device would match. */
    if (!deviceClass[0] || !hardwareIdPrefix[0])
        return 0;

    HDEVINFO set = SetupDiGetClassDevsW(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE)
        return 0;

    int removed = 0;
    size_t prefixChars = wcslen(hardwareIdPrefix);
    SP_DEVINFO_DATA device;
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        WCHAR text[512];
        if (!ReadProperty(set, &device, SPDRP_CLASS, text) || wcscmp(text, deviceClass) != 0)
            continue;
        /* The first hardware ID; the prefix matches the composite device and all its functions. */
        if (!ReadProperty(set, &device, SPDRP_HARDWAREID, text) || _wcsnicmp(text, hardwareIdPrefix, prefixChars) != 0)
            continue;
        QdrTrace(L"bUnInstallDriver - HardwareID : %ls\n", text);
        if (ReadProperty(set, &device, SPDRP_DEVICEDESC, text)) {
            QdrTrace(L"bUnInstallDriver - DeviceDesc : %ls\n", text);
            if (wcsncmp(text, description, wcslen(description)) == 0 &&
                ReadProperty(set, &device, SPDRP_FRIENDLYNAME, text))
                QdrTrace(L"bUnInstallDriver - FriendlyName : %ls\n", text);
        }

        if (SetupDiCallClassInstaller(DIF_REMOVE, set, &device)) {
            removed = 1;
            QdrTrace(L"bUnInstallDriver - device removed\n");
        } else {
            QdrTrace(L"bUnInstallDriver - DIF_REMOVE Fail : 0x%X\n", (unsigned)GetLastError());
        }
        SetupDiCallClassInstaller(DIF_DESTROYPRIVATEDATA, set, &device);

#ifndef _WIN64
        if (removed)
            break;   // the 32-bit build removes one device per package
#endif
    }
    SetupDiDestroyDeviceInfoList(set);
    return removed;
}
