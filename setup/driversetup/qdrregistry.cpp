/*
 * qdrregistry.cpp - the record of the installation and the drivers' service keys.
 *
 * HKLM\SOFTWARE\Tarnwick\QDR For Windows\NORVANE\Mobile USB Device Driver
 *     "Number Of Mode"       REG_DWORD 1
 *     MODE_00
 *         "Number Of Driver" REG_DWORD 1
 *         "Setup Directory"  REG_SZ    the setup folder
 *         DRIVER_00 .. DRIVER_03, one per installed package:
 *             "CatalogFile", "Class", "DisplayName", "INFFile", "SYSFile"  REG_SZ
 *
 * Every string is stored without a terminating NUL (data length = 2 x characters);
 * readers go by the length.
 */
#include "qdrsetupp.h"

#include <shlwapi.h>
#include <stdio.h>
#include <wchar.h>

namespace {

/* Stores the characters of text alone. RegSetValueExW appends a terminating NUL to
 * string data whose unit just past the counted length is NUL, so the characters are
 * passed from a copy followed by a non-NUL unit. */
LONG SetString(HKEY key, const WCHAR *name, const WCHAR *text)
{
    WCHAR copy[QDR_STRING_UNITS + 1];
    size_t chars = wcslen(text);
    if (chars >= QDR_STRING_UNITS)
        return ERROR_INVALID_PARAMETER;
    wmemcpy(copy, text, chars);
    copy[chars] = L' ';
    return RegSetValueExW(key, name, 0, REG_SZ, (const BYTE *)copy, (DWORD)(chars * sizeof(WCHAR)));
}

LONG SetDword(HKEY key, const WCHAR *name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE *)&value, sizeof value);
}

void DriverKeyName(int row, WCHAR *name, size_t units)
{
    swprintf(name, units, L"DRIVER_%02d", row);
}

} // namespace

int RegCreateAndInit(const WCHAR *folder)
{
    const REGSAM access = KEY_SET_VALUE | KEY_QUERY_VALUE;
    HKEY key;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, QDR_DRIVER_KEY, 0, access, &key);
    if (rc != ERROR_SUCCESS) {
        QdrTrace(L"RegCreateAndInit - RegOpenKeyEx Fail : %d \n", (int)rc);
        rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, QDR_DRIVER_KEY, 0, NULL, 0, access, NULL, &key, NULL);
        if (rc != ERROR_SUCCESS) {
            QdrTrace(L"RegCreateAndInit - RegCreateKey Fail : %d \n", (int)rc);
            return 0;
        }
    }
    rc = SetDword(key, L"Number Of Mode", 1);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        QdrTrace(L"RegCreateAndInit - RegSetValueEx -  Fail (Number Of Mode) : %d \n", (int)rc);
        return 0;
    }

    rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, QDR_MODE_KEY, 0, access, &key);
    if (rc != ERROR_SUCCESS) {
        QdrTrace(L"RegCreateAndInit - RegOpenKeyEx Fail ( MODE_00 ): %d \n", (int)rc);
        rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, QDR_MODE_KEY, 0, NULL, 0, access, NULL, &key, NULL);
        if (rc != ERROR_SUCCESS) {
            QdrTrace(L"RegCreateAndInit - RegCreateKey -  Fail (MODE_00) : %d \n", (int)rc);
            return 0;
        }
    }
    rc = SetDword(key, L"Number Of Driver", 1);
    if (rc != ERROR_SUCCESS) {
        QdrTrace(L"RegCreateAndInit - RegSetValueEx -  Fail (Number Of Driver) : %d \n", (int)rc);
        RegCloseKey(key);
        return 0;
    }
    rc = SetString(key, L"Setup Directory", folder);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        QdrTrace(L"RegCreateAndInit - RegSetValueEx -  Fail (Setup Directory) : %d \n", (int)rc);
        return 0;
    }
    return 1;
}

int RegReadSetupDirectory(WCHAR *folder)
{
    folder[0] = 0;
    HKEY mode;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, QDR_MODE_KEY, 0, KEY_QUERY_VALUE, &mode) != ERROR_SUCCESS)
        return 0;
    /* The value carries no terminating NUL: the buffer is zero-filled and one unit longer
     * than the size passed, so the folder always ends in one. */
    ZeroMemory(folder, (QDR_PATH_UNITS + 1) * sizeof(WCHAR));
    DWORD type = 0, size = QDR_PATH_UNITS * sizeof(WCHAR);
    LONG rc = RegQueryValueExW(mode, L"Setup Directory", NULL, &type, (BYTE *)folder, &size);
    RegCloseKey(mode);
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
        folder[0] = 0;
        return 0;
    }
    folder[size / sizeof(WCHAR)] = 0;
    return 1;
}

int RegRestoreSetupDirectory(const WCHAR *folder)
{
    HKEY mode;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, QDR_MODE_KEY, 0, KEY_SET_VALUE, &mode) != ERROR_SUCCESS)
        return 0;
    LONG rc = SetString(mode, L"Setup Directory", folder);
    RegCloseKey(mode);
    return rc == ERROR_SUCCESS;
}

int RegCreateAndInit_DriverXX(const WCHAR *keyName, const WCHAR *catalogFile, const WCHAR *deviceClass,
                              const WCHAR *displayName, const WCHAR *infFile, const WCHAR *sysFile)
{
    WCHAR path[QDR_PATH_UNITS];
    swprintf(path, ARRAYSIZE(path), L"%ls\\%ls", QDR_MODE_KEY, keyName);

    const REGSAM access = KEY_SET_VALUE | KEY_QUERY_VALUE;
    HKEY key;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, access, &key);
    if (rc != ERROR_SUCCESS) {
        QdrTrace(L"RegCreateAndInit_DriverXX - RegOpenKeyEx Fail : %d \n", (int)rc);
        rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, NULL, 0, access, NULL, &key, NULL);
        if (rc != ERROR_SUCCESS) {
            QdrTrace(L"RegCreateAndInit_DriverXX - RegCreateKey Fail : %d \n", (int)rc);
            return 0;
        }
    }

    const struct {
        const WCHAR *name;
        const WCHAR *text;
    } values[] = {
        {L"CatalogFile", catalogFile}, {L"Class", deviceClass}, {L"DisplayName", displayName},
        {L"INFFile", infFile},         {L"SYSFile", sysFile},
    };
    for (const auto &v : values) {
        rc = SetString(key, v.name, v.text);
        if (rc != ERROR_SUCCESS) {
            QdrTrace(L"RegCreateAndInit_DriverXX - RegSetValueEx Fail (%ls) : %d \n", v.name, (int)rc);
            RegCloseKey(key);
            return 0;
        }
    }
    RegCloseKey(key);
    return 1;
}

int RegDeleteProductKey(void)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, QDR_PRODUCT_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(key);
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, QDR_PRODUCT_KEY);
    return 1;
}

int ServiceRegDelete(void)
{
    for (const DriverPackageInfo &d : g_driverTable)
        if (d.serviceKey[0])   // an empty name would name HKLM itself
            SHDeleteKeyW(HKEY_LOCAL_MACHINE, d.serviceKey);
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, QDR_FILTER_SERVICE_KEY);
    return 1;
}

BOOL RecordHoldsDriver(int row)
{
    WCHAR name[16], path[QDR_PATH_UNITS];
    DriverKeyName(row, name, ARRAYSIZE(name));
    swprintf(path, ARRAYSIZE(path), L"%ls\\%ls", QDR_MODE_KEY, name);
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(key);
    return TRUE;
}

BOOL RecordHoldsAnyDriver(void)
{
    for (int row = 0; row < QDR_DRIVER_COUNT; ++row)
        if (RecordHoldsDriver(row))
            return TRUE;
    return FALSE;
}

void RecordRemoveDriver(int row)
{
    WCHAR name[16], path[QDR_PATH_UNITS];
    DriverKeyName(row, name, ARRAYSIZE(name));
    swprintf(path, ARRAYSIZE(path), L"%ls\\%ls", QDR_MODE_KEY, name);
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, path);
}
