/*
 * difxapi.h - the Driver Install Frameworks calls the driver-setup library uses.
 *
 * mingw-w64 ships neither a header nor an import library for difxapi.dll, so the
 * declarations live here. The import library comes from our own difxapi.dll build
 * (the recording stand-in in this folder); on Windows the system's DLL of the same
 * name and exports is loaded in its place.
 */
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of DriverPackageInstallW / DriverPackageUninstallW. */
#define DRIVER_PACKAGE_SILENT        0x00000002
#define DRIVER_PACKAGE_FORCE         0x00000004
#define DRIVER_PACKAGE_LEGACY_MODE   0x00000010
#define DRIVER_PACKAGE_DELETE_FILES  0x00000020

/* Installer identification; callers here always pass NULL. */
typedef struct _INSTALLERINFO_W INSTALLERINFO_W;
typedef const INSTALLERINFO_W *PCINSTALLERINFO_W;

#ifdef LUMO_DIFX_BUILD
#define DIFXAPI_DECL __declspec(dllexport)
#else
#define DIFXAPI_DECL __declspec(dllimport)
#endif

DIFXAPI_DECL DWORD WINAPI DriverPackageInstallW(PCWSTR DriverPackageInfPath, DWORD Flags,
                                                PCINSTALLERINFO_W pInstallerInfo, BOOL *pNeedReboot);
DIFXAPI_DECL DWORD WINAPI DriverPackageUninstallW(PCWSTR DriverPackageInfPath, DWORD Flags,
                                                  PCINSTALLERINFO_W pInstallerInfo, BOOL *pNeedReboot);

#ifdef __cplusplus
}
#endif
