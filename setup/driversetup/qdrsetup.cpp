/*
 * qdrsetup.cpp - entry of the driver-setup library, the driver table, and the
 * install and uninstall sequences.
 *
 * Install:   file check -> record (driver key, MODE_00) -> per package: DIFx install,
 *            then its DRIVER_nn record.
 * Uninstall: record -> file check -> remove the devices -> delete the services ->
 *            DIFx uninstall per recorded package -> delete the record.
 *
 * The record is the only lasting state, and it always tells what is installed: a
 * failed install keeps the entries of the packages it did install, and an uninstall
 * that cannot remove the packages leaves the record in place and reports failure.
 * The forced uninstall (QDR_Uninstall with QDR_UNINSTALL_FORCE) is the way out when
 * the recorded setup folder is gone: it goes on without the file check and removes
 * the record whatever the packages do.
 */
#include "qdrsetup.h"
#include "qdrsetupp.h"

#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>

#ifndef QDR_USB_VENDOR_ID
#error QDR_USB_VENDOR_ID must be defined by the build: the USB vendor number of the modem
#endif
#ifndef QDR_USB_PRODUCT_ID
#error QDR_USB_PRODUCT_ID must be defined by the build: the USB product number of the modem
#endif

DriverPackageInfo g_driverTable[QDR_DRIVER_COUNT];

namespace {

struct PackageRow {
    const WCHAR *baseName;
    const WCHAR *deviceClass;
    const WCHAR *description;
};

const PackageRow kPackages[QDR_DRIVER_COUNT] = {
    {L"vrdh_bus", L"USB", L"VRD DODUDE USB Composite Device"},
    {L"vrdh_mdm", L"Modem", L"VRD DODUDE Modem"},
    {L"vrdh_prt", L"Ports", L"VRD DODUDE USB Status1"},
    {L"vrd2_prt", L"Ports", L"VRD DODUDE USB Status2"},
};

/* DIFx results that mean the package is in place: success, ERROR_NO_SUCH_DEVINST (the
 * package is installed but no device uses it yet) and 0xE0000301. */
bool IsAcceptedInstallResult(DWORD result)
{
    return result == ERROR_SUCCESS || result == 0xE000020B || result == 0xE0000301;
}

#ifdef _WIN64
const WCHAR kInstallFailText[] = L"Install Fail 1st";
const WCHAR kUnInstallFailText[] = L"UnInstall Fail 2st";
const DWORD kDeviceRemovalPauseMs = 1500;
#else
const WCHAR kInstallFailText[] = L"Install Fail";
const WCHAR kUnInstallFailText[] = L"UnInstall Fail";
const DWORD kDeviceRemovalPauseMs = 500;
#endif

void DumpDriverTable(void)
{
    const DriverPackageInfo *t = g_driverTable;
    QdrTrace(L"-----------Class && Model-------------\n");
    QdrTrace(L"BUSClass : %ls\n", t[0].deviceClass);
    QdrTrace(L"BusModel : %ls\n", t[0].description);
    QdrTrace(L"ModemClass : %ls\n", t[1].deviceClass);
    QdrTrace(L"ModemModel : %ls\n", t[1].description);
    QdrTrace(L"PortClass(vrdh_prt) : %ls\n", t[2].deviceClass);
    QdrTrace(L"PortModel : %ls\n", t[2].description);
    QdrTrace(L"PortClass(vrd2_prt) : %ls\n", t[3].deviceClass);
    QdrTrace(L"PortModel : %ls\n", t[3].description);
    QdrTrace(L"------------Vid && Pid-----------------\n");
    QdrTrace(L"%ls\n", t[0].hardwareIdPrefix);
    QdrTrace(L"-------Class && Model End-------------\n");
}

/* Chooses the package folder for this Windows and fills the table; leaves it empty
 * when this build has no packages for this Windows. */
void FillDriverTable(void)
{
    unsigned code = uGetWindowsVersion();
    const char *osFolder = qdr::OsFolderFor(code, QDR_BUILD);
    if (QDR_BUILD == qdr::Build::Win32 && code == qdr::OS_WIN2000)
        QdrTrace(L"NOT SUPORT WINDOWS2000\n");
    if (!osFolder)
        return;

    WCHAR os[32];
    int i = 0;
    for (; osFolder[i] && i < 31; ++i)
        os[i] = (WCHAR)osFolder[i];
    os[i] = 0;

    for (int row = 0; row < QDR_DRIVER_COUNT; ++row) {
        DriverPackageInfo &d = g_driverTable[row];
        const PackageRow &p = kPackages[row];
        swprintf(d.sysFile, QDR_STRING_UNITS, L"\\Drivers\\%ls\\%ls\\%ls.sys", os, QDR_WIDTH_FOLDER, p.baseName);
        swprintf(d.infFile, QDR_STRING_UNITS, L"\\Drivers\\%ls\\%ls\\%ls.inf", os, QDR_WIDTH_FOLDER, p.baseName);
        swprintf(d.catalogFile, QDR_STRING_UNITS, L"\\Drivers\\%ls\\%ls\\%ls.cat", os, QDR_WIDTH_FOLDER,
                 p.baseName);
        wcscpy(d.deviceClass, p.deviceClass);
        wcscpy(d.description, p.description);
        swprintf(d.hardwareIdPrefix, QDR_STRING_UNITS, L"USB\\Vid_%04X&Pid_%04X", (unsigned)QDR_USB_VENDOR_ID,
                 (unsigned)QDR_USB_PRODUCT_ID);
        swprintf(d.serviceKey, QDR_STRING_UNITS, L"SYSTEM\\CurrentControlSet\\Services\\%ls", p.baseName);
    }
    if (QDR_BUILD == qdr::Build::Win32)
        DumpDriverTable();
}

/* True when the folder joined with every package path fits a path buffer. */
bool SetupFolderFits(const WCHAR *folder)
{
    size_t folderChars = wcslen(folder);
    for (const DriverPackageInfo &d : g_driverTable) {
        size_t longest = wcslen(d.infFile);
        if (wcslen(d.sysFile) > longest)
            longest = wcslen(d.sysFile);
        if (wcslen(d.catalogFile) > longest)
            longest = wcslen(d.catalogFile);
        if (!qdr::JoinedPathFits((unsigned)folderChars, (unsigned)longest))
            return false;
    }
    return true;
}

int InstallFailed(void)
{
    if (RecordHoldsAnyDriver())
        QdrTrace(L"QDRInstall - keeping the record of the drivers already installed \n");
    else
        RegDeleteProductKey();
    MessageBoxW(NULL, kInstallFailText, L"QDRInstall", MB_OK | MB_TOPMOST);
    return 0;
}

int UnInstallFailed(void)
{
    MessageBoxW(NULL, kUnInstallFailText, L"QDR_UnInstall", MB_OK | MB_TOPMOST);
    return 0;
}

/* An uninstall that cannot go on: with packages on record that is a failure and the
 * record stays; with none it is a stale record, removed. */
int UnInstallCannotProceed(void)
{
    if (RecordHoldsAnyDriver()) {
        QdrTrace(L"QDR_UnInstall - drivers on record stay installed \n");
        return UnInstallFailed();
    }
    RegDeleteProductKey();
    return 1;
}

} // namespace

void QdrTrace(const WCHAR *format, ...)
{
    WCHAR text[2 * QDR_STRING_UNITS];
    va_list args;
    va_start(args, format);
    vswprintf(text, ARRAYSIZE(text), format, args);
    va_end(args);
    text[ARRAYSIZE(text) - 1] = 0;
    OutputDebugStringW(text);
}

BOOL QDRSetupDll(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        FillDriverTable();
    else if (reason == DLL_PROCESS_DETACH)
        QdrTrace(L"QDRSetupDll - DLL_PROCESS_DETACH\n");
    return TRUE;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return QDRSetupDll(instance, reason, reserved);
}

BOOL AnsiToWide(const char *ansi, WCHAR *wide, int units)
{
    wide[0] = 0;
    if (!ansi)
        return FALSE;
    int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, units);
    if (n == 0) {
        wide[0] = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL JoinPath(const WCHAR *folder, const WCHAR *relative, WCHAR *path)
{
    size_t a = wcslen(folder), b = wcslen(relative);
    if (!qdr::JoinedPathFits((unsigned)a, (unsigned)b)) {
        path[0] = 0;
        return FALSE;
    }
    wmemcpy(path, folder, a);
    wmemcpy(path + a, relative, b + 1);
    return TRUE;
}

int DriverFileCheck(const WCHAR *folder)
{
    int row = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        Sleep(500);
        WCHAR path[QDR_PATH_UNITS];
        HANDLE file = INVALID_HANDLE_VALUE;
        if (JoinPath(folder, g_driverTable[row].infFile, path))
            file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               NULL);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            if (++row == QDR_DRIVER_COUNT)
                return 1;
        } else {
            QdrTrace(L"BUS INF File is not exist \n");
            QdrTrace(L"%ls\n", path);
        }
    }
    return 0;
}

extern "C" int QDRInstall(const char *setupFolder)
{
    WCHAR folder[QDR_PATH_UNITS];
    /* No folder at all would make the package paths relative to the drive's root. */
    if (!AnsiToWide(setupFolder, folder, QDR_PATH_UNITS) || !folder[0] || !SetupFolderFits(folder)) {
        QdrTrace(L"QDRInstall - setup folder missing or too long \n");
        return InstallFailed();
    }
    QdrTrace(L"%ls\n", folder);

    if (!DriverFileCheck(folder)) {
        QdrTrace(L"QDRInstall - DriverFileCheck Fail \n");
        return InstallFailed();
    }
    /* The setup folder of an earlier installation: a failure puts it back while any
     * entry of that installation remains (one this run did not record again), so that
     * an uninstall finds the INF files those packages came from. Once every entry on
     * record is this run's, the record names this run's folder. */
    WCHAR previousFolder[QDR_PATH_UNITS + 1];
    const bool hadFolder = RegReadSetupDirectory(previousFolder) != 0;
    bool recordedNow[QDR_DRIVER_COUNT] = {};
    auto failed = [&]() {
        bool earlierRemain = false;
        for (int row = 0; row < QDR_DRIVER_COUNT; ++row)
            if (!recordedNow[row] && RecordHoldsDriver(row))
                earlierRemain = true;
        if (hadFolder && earlierRemain)
            RegRestoreSetupDirectory(previousFolder);
        return InstallFailed();
    };

    if (!RegCreateAndInit(folder)) {
        QdrTrace(L"QDRInstall - RegCreateAndInit Fail \n");
        return failed();
    }

    for (int row = 0; row < QDR_DRIVER_COUNT; ++row) {
        const DriverPackageInfo &d = g_driverTable[row];
        WCHAR path[QDR_PATH_UNITS];
        JoinPath(folder, d.infFile, path);
        BOOL needReboot = FALSE;
        DWORD result = InstallDriverByInf(path, &needReboot);
        QdrTrace(L"-----------------InstallFunc------------------\n");
        QdrTrace(L"InstallPath : ");
        QdrTrace(L"%ls", path);
        QdrTrace(L"\n");
        QdrTrace(L"----------------------------------------------\n");
        QdrTrace(L"Result : 0x%X \n", (unsigned)result);
        if (!IsAcceptedInstallResult(result)) {
            QdrTrace(L"QDRInstall - InstallDriverByInf Fail \n");
            return failed();
        }

        WCHAR keyName[16];
        swprintf(keyName, ARRAYSIZE(keyName), L"DRIVER_%02d", row);
        if (!RegCreateAndInit_DriverXX(keyName, d.catalogFile, QDR_RECORD_CLASS, QDR_RECORD_DISPLAY_NAME, d.infFile,
                                       d.sysFile)) {
            QdrTrace(L"QDRInstall - RegCreateAndInit_DriverXX Fail \n");
            return failed();
        }
        recordedNow[row] = true;
    }
    return 1;
}

int UnInstall(bool forced)
{
    HKEY mode;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, QDR_MODE_KEY, 0, KEY_QUERY_VALUE, &mode) != ERROR_SUCCESS) {
        QdrTrace(L"QDRUnInstall - RegOpenKeyEx Fail \n");
        RegDeleteProductKey();
        return 1;
    }
    RegCloseKey(mode);

    WCHAR folder[QDR_PATH_UNITS + 1];
    bool haveFolder = RegReadSetupDirectory(folder) != 0;
    if (!haveFolder) {
        QdrTrace(L"QDRUnInstall - RegQueryValueEx Fail \n");
        if (!forced)
            return UnInstallCannotProceed();
        folder[0] = 0;
    }
    /* Without a usable folder the packages cannot be named: a forced uninstall
     * still removes the devices, the services and the record. */
    bool namedPackages = haveFolder && folder[0] && SetupFolderFits(folder);
    if (!namedPackages || !DriverFileCheck(folder)) {
        QdrTrace(L"QDR_UnInstall - DriverFileCheck Fail \n");
        if (!forced)
            return UnInstallCannotProceed();
        QdrTrace(L"QDR_UnInstall - forced: going on without the setup folder \n");
    }

    for (const DriverPackageInfo &d : g_driverTable) {
        if (!bUnInstallDriver(d.deviceClass, d.description, d.hardwareIdPrefix))
            QdrTrace(L"QDR_UnInstall - bUnInstallDriver Fail \n");
        Sleep(kDeviceRemovalPauseMs);
    }

    ServiceRegDelete();

    bool allRemoved = true;
    for (int row = 0; row < QDR_DRIVER_COUNT; ++row) {
        const DriverPackageInfo &d = g_driverTable[row];
        if (!RecordHoldsDriver(row)) {
            QdrTrace(L"QDR_UnInstall - %ls is not on record \n", d.infFile);
            continue;
        }
        if (!namedPackages) {
            allRemoved = false;
            continue;
        }
        WCHAR path[QDR_PATH_UNITS];
        JoinPath(folder, d.infFile, path);
        QdrTrace(L"\n");
        QdrTrace(L"%ls", d.infFile);
        QdrTrace(L"szPath : ");
        QdrTrace(L"%ls", path);
        QdrTrace(L"dwResult :");
        BOOL needReboot = FALSE;
        DWORD result = UnInstallDriverByInf(path, &needReboot);
        QdrTrace(L"Result : 0x%X \n", (unsigned)result);
        if (result != ERROR_SUCCESS) {
            QdrTrace(L"QDR_UnInstall - UnInstallDriverByInf Fail \n");
            if (!forced)
                return UnInstallFailed();
            allRemoved = false;
            continue;
        }
        RecordRemoveDriver(row);
    }

    RegDeleteProductKey();
    if (!allRemoved) {
        /* Forced: the record is gone, but not every package went; say so. */
        QdrTrace(L"QDR_UnInstall - forced: packages left in the system \n");
        return UnInstallFailed();
    }
    return 1;
}

extern "C" int QDRUnInstall(void)
{
    return UnInstall(false);
}
