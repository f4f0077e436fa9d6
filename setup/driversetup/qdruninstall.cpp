/*
 * qdruninstall.cpp - the uninstall interface the driver uninstaller heron calls,
 * served by the library's own record and QDRUnInstall.
 */
#include "qdrsetup.h"
#include "qdrsetupp.h"

extern "C" int QDR_bSetModelInformation(int model)
{
    /* One model: the record's MODE_00. */
    return model == 0;
}

extern "C" int QDR_bIsInstalled(int *driverCount)
{
    int count = 0;
    HKEY mode;
    bool recorded = RegOpenKeyExW(HKEY_LOCAL_MACHINE, QDR_MODE_KEY, 0, KEY_QUERY_VALUE, &mode) == ERROR_SUCCESS;
    if (recorded) {
        RegCloseKey(mode);
        for (int row = 0; row < QDR_DRIVER_COUNT; ++row)
            if (RecordHoldsDriver(row))
                ++count;
    }
    if (driverCount)
        *driverCount = count;
    return recorded ? 1 : 0;
}

extern "C" int QDR_Uninstall(int flags)
{
    return UnInstall((flags & QDR_UNINSTALL_FORCE) != 0);
}
