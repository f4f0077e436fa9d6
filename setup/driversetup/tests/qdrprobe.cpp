// Calls one export of a driver-setup library, for tests that run it in a process of
// its own (its Windows version and DLL overrides are set per program name).
//
//   qdrprobe <library> install <folder>   exit code = QDRInstall(folder)
//   qdrprobe <library> uninstall          exit code = QDRUnInstall()
//   qdrprobe <library> uninstall-forced   exit code = QDR_Uninstall(1 | QDR_UNINSTALL_FORCE)
//   qdrprobe <library> version            exit code = uGetWindowsVersion()
//   qdrprobe <library> isinstalled        prints "installed <result> drivers <count>"
#include <windows.h>

#include "qdrsetup.h"

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: qdrprobe <library> install <folder> | uninstall | version | isinstalled\n");
        return 100;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (!library) {
        fprintf(stderr, "qdrprobe: cannot load %s (%lu)\n", argv[1], GetLastError());
        return 101;
    }
    const char *op = argv[2];
    int result = 102;
    if (!strcmp(op, "install") && argc > 3) {
        auto install = (int (*)(const char *))(void *)GetProcAddress(library, "QDRInstall");
        result = install ? install(argv[3]) : 103;
    } else if (!strcmp(op, "uninstall")) {
        auto uninstall = (int (*)(void))(void *)GetProcAddress(library, "QDRUnInstall");
        result = uninstall ? uninstall() : 103;
    } else if (!strcmp(op, "uninstall-forced")) {
        auto uninstall = (int (*)(int))(void *)GetProcAddress(library, "QDR_Uninstall");
        result = uninstall ? uninstall(1 | QDR_UNINSTALL_FORCE) : 103;
    } else if (!strcmp(op, "version")) {
        auto version = (unsigned (*)(void))(void *)GetProcAddress(library, "uGetWindowsVersion");
        result = version ? (int)version() : 103;
    } else if (!strcmp(op, "isinstalled")) {
        auto isInstalled = (int (*)(int *))(void *)GetProcAddress(library, "QDR_bIsInstalled");
        int count = -1;
        result = isInstalled ? isInstalled(&count) : 103;
        printf("installed %d drivers %d\n", result, count);
    }
    printf("%s -> %d\n", op, result);
    fflush(stdout);
    return result;
}
