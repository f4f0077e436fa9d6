/*
 * qdrsetup.h - exports of the driver-setup library (pontis_64.dll, pontis.dll).
 *
 * The library installs and removes the modem's four driver packages and keeps the
 * record of the installation below HKEY_LOCAL_MACHINE that the program lumo reads.
 */
#pragma once

#ifdef QDRSETUP_BUILD
#define QDRSETUP_API __declspec(dllexport)
#else
#define QDRSETUP_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Installs the four packages from below setupFolder (an ANSI path in the system code
 * page, without a trailing backslash) and records them. 1 when all four were installed
 * and recorded, 0 otherwise. Exported as ordinal 1. */
QDRSETUP_API int QDRInstall(const char *setupFolder);

/* Removes the recorded installation: devices, services and packages. 1 when the
 * drivers were removed or nothing was recorded, 0 when the installation could not
 * be removed (the record then stays). Ordinal 2. */
QDRSETUP_API int QDRUnInstall(void);

/* The OS code of the running Windows (see oscode.h). Ordinal 3. */
QDRSETUP_API unsigned int uGetWindowsVersion(void);

/*
 * Uninstall interface of the driver uninstaller heron (64-bit library only).
 */

/* Selects the modem model whose installation the other calls look at; the product has
 * one model, number 0. 1 when the model is known. */
QDRSETUP_API int QDR_bSetModelInformation(int model);

/* Non-zero when an installation of the model is recorded; *driverCount (may be NULL)
 * receives the number of packages the record holds. */
QDRSETUP_API int QDR_bIsInstalled(int *driverCount);

/* Removes the installation as QDRUnInstall does. 1 on success. With QDR_UNINSTALL_FORCE
 * in flags, an installation whose setup folder or INF files are gone is removed all the
 * same: devices and services go, the recorded packages are uninstalled by their recorded
 * paths where the folder is known, and the record is removed even when a package will
 * not go (the result is then 0, after the failure message box). Other bits are reserved. */
#define QDR_UNINSTALL_FORCE 0x2
QDRSETUP_API int QDR_Uninstall(int flags);

#ifdef __cplusplus
}
#endif
