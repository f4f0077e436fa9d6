/*
 * qdrsetupp.h - internals of the driver-setup library: the driver table, the record
 * in the registry and the routines that install and remove packages and devices.
 */
#pragma once

#include <windows.h>

#include "oscode.h"

/* The build this library is: "64bit" packages and the 64-bit rules, or "32bit" ones. */
#ifdef _WIN64
#define QDR_BUILD qdr::Build::Win64
#define QDR_WIDTH_FOLDER L"64bit"
#else
#define QDR_BUILD qdr::Build::Win32
#define QDR_WIDTH_FOLDER L"32bit"
#endif

#define QDR_STRING_UNITS 1024
#define QDR_PATH_UNITS qdr::kPathUnits
#define QDR_DRIVER_COUNT 4

/* The record of the installation, below HKEY_LOCAL_MACHINE. */
#define QDR_PRODUCT_KEY L"SOFTWARE\\Tarnwick\\QDR For Windows\\NORVANE"
#define QDR_DRIVER_KEY QDR_PRODUCT_KEY L"\\Mobile USB Device Driver"
#define QDR_MODE_NAME L"MODE_00"
#define QDR_MODE_KEY QDR_DRIVER_KEY L"\\" QDR_MODE_NAME
#define QDR_RECORD_CLASS L"USB Device"
#define QDR_RECORD_DISPLAY_NAME L"VRD_DODUDE_usbmodem Device Install Disk"

/* The serial-port filter driver's service, removed with the packages. */
#define QDR_FILTER_SERVICE_KEY L"SYSTEM\\CurrentControlSet\\Services\\vrdh_flt"

/* One driver package: its files relative to the setup folder, the devices it serves and
 * its service key (relative to HKEY_LOCAL_MACHINE). All empty when this Windows has no
 * package folder. */
struct DriverPackageInfo {
    WCHAR sysFile[QDR_STRING_UNITS];
    WCHAR infFile[QDR_STRING_UNITS];
    WCHAR catalogFile[QDR_STRING_UNITS];
    WCHAR deviceClass[QDR_STRING_UNITS];
    WCHAR description[QDR_STRING_UNITS];
    WCHAR hardwareIdPrefix[QDR_STRING_UNITS];
    WCHAR serviceKey[QDR_STRING_UNITS];
};

/* Filled once at process attach, read-only afterwards. Rows: bus, modem, status 1, status 2. */
extern DriverPackageInfo g_driverTable[QDR_DRIVER_COUNT];

/* Debugger output. */
void QdrTrace(const WCHAR *format, ...);

/* qdrsetup.cpp */
BOOL QDRSetupDll(HINSTANCE instance, DWORD reason, LPVOID reserved);
BOOL AnsiToWide(const char *ansi, WCHAR *wide, int units);
BOOL JoinPath(const WCHAR *folder, const WCHAR *relative, WCHAR *path);
int DriverFileCheck(const WCHAR *folder);

/* qdrregistry.cpp */
int RegCreateAndInit(const WCHAR *folder);
/* The recorded setup folder into folder (QDR_PATH_UNITS + 1 units, always terminated); 0 when
 * there is none. */
int RegReadSetupDirectory(WCHAR *folder);
/* Puts back a setup folder read before (the record of an earlier installation). */
int RegRestoreSetupDirectory(const WCHAR *folder);
int RegCreateAndInit_DriverXX(const WCHAR *keyName, const WCHAR *catalogFile, const WCHAR *deviceClass,
                              const WCHAR *displayName, const WCHAR *infFile, const WCHAR *sysFile);
int RegDeleteProductKey(void);
/* QDRUnInstall; forced: goes on when the setup folder or its INF files are gone and
 * removes the record even when a package will not go (then 0 with the message box). */
int UnInstall(bool forced);
int ServiceRegDelete(void);
BOOL RecordHoldsDriver(int row);
BOOL RecordHoldsAnyDriver(void);
void RecordRemoveDriver(int row);

/* qdrdevice.cpp */
DWORD InstallDriverByInf(const WCHAR *infPath, BOOL *needReboot);
DWORD UnInstallDriverByInf(const WCHAR *infPath, BOOL *needReboot);
int bUnInstallDriver(const WCHAR *deviceClass, const WCHAR *description, const WCHAR *hardwareIdPrefix);
