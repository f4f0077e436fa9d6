/*
 * difxapi.cpp - a stand-in for the Driver Install Frameworks DLL.
 *
 * Wine's own difxapi.dll only pretends to succeed, and no machine here can install
 * a kernel driver package, so the setup tools are tested against this DLL instead.
 * It is loaded by a DLL override (WINEDLLOVERRIDES="difxapi=n" or the per-program
 * DllOverrides key) from the folder of the program that uses it. It installs nothing:
 * it records every call and answers with a result the test chose.
 *
 *   LUMO_DIFX_LOG      file to which each call appends one line:
 *                        <op> <flags> <result> <INF path>
 *                      op is "install" or "uninstall", flags and result are eight
 *                      hexadecimal digits; the file is UTF-8.
 *   LUMO_DIFX_RESULTS  answers to give, as a list of <op>:<INF file name>=<hex result>
 *                      separated by ';' (file name compared without case, "*" matches
 *                      any); the first matching entry wins, e.g.
 *                        install:vrdh_prt.inf=E0000203;uninstall:*=0
 *
 * Without a chosen answer an install succeeds when the INF file exists (else
 * ERROR_FILE_NOT_FOUND) and an uninstall succeeds.
 */
#define LUMO_DIFX_BUILD
#include "difxapi.h"

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <string>

namespace {

std::wstring Env(const wchar_t *name)
{
    wchar_t buf[4096];
    DWORD n = GetEnvironmentVariableW(name, buf, ARRAYSIZE(buf));
    if (n == 0 || n >= ARRAYSIZE(buf))
        return std::wstring();
    return std::wstring(buf, n);
}

const wchar_t *FileNamePart(const wchar_t *path)
{
    const wchar_t *name = path;
    for (const wchar_t *p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    return name;
}

/* Looks the call up in LUMO_DIFX_RESULTS; true and *result when an entry matches. */
bool ChosenResult(const wchar_t *op, const wchar_t *infPath, DWORD *result)
{
    std::wstring list = Env(L"LUMO_DIFX_RESULTS");
    const wchar_t *name = FileNamePart(infPath);
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find(L';', pos);
        if (end == std::wstring::npos)
            end = list.size();
        std::wstring entry = list.substr(pos, end - pos);
        pos = end + 1;

        size_t colon = entry.find(L':');
        size_t equals = entry.find(L'=');
        if (colon == std::wstring::npos || equals == std::wstring::npos || equals < colon)
            continue;
        std::wstring entryOp = entry.substr(0, colon);
        std::wstring entryName = entry.substr(colon + 1, equals - colon - 1);
        if (_wcsicmp(entryOp.c_str(), op) != 0)
            continue;
        if (entryName != L"*" && _wcsicmp(entryName.c_str(), name) != 0)
            continue;
        *result = wcstoul(entry.c_str() + equals + 1, nullptr, 16);
        return true;
    }
    return false;
}

void Record(const wchar_t *op, DWORD flags, DWORD result, const wchar_t *infPath)
{
    std::wstring logPath = Env(L"LUMO_DIFX_LOG");
    if (logPath.empty())
        return;

    wchar_t head[64];
    swprintf(head, ARRAYSIZE(head), L"%ls %08lX %08lX ", op, (unsigned long)flags, (unsigned long)result);
    std::wstring line = head;
    line += infPath ? infPath : L"(null)";
    line += L"\r\n";

    int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), (int)line.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), (int)line.size(), &utf8[0], bytes, nullptr, nullptr);

    HANDLE file = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, utf8.data(), (DWORD)utf8.size(), &written, nullptr);
    CloseHandle(file);
}

} // namespace

extern "C" DWORD WINAPI DriverPackageInstallW(PCWSTR DriverPackageInfPath, DWORD Flags,
                                              PCINSTALLERINFO_W pInstallerInfo, BOOL *pNeedReboot)
{
    DWORD result;
    if (pNeedReboot)
        *pNeedReboot = FALSE;
    if (!DriverPackageInfPath)
        result = ERROR_INVALID_PARAMETER;
    else if (!ChosenResult(L"install", DriverPackageInfPath, &result))
        result = GetFileAttributesW(DriverPackageInfPath) == INVALID_FILE_ATTRIBUTES ? ERROR_FILE_NOT_FOUND
                                                                                   : ERROR_SUCCESS;
    Record(L"install", Flags, result, DriverPackageInfPath);
    return result;
}

extern "C" DWORD WINAPI DriverPackageUninstallW(PCWSTR DriverPackageInfPath, DWORD Flags,
                                                PCINSTALLERINFO_W pInstallerInfo, BOOL *pNeedReboot)
{
    DWORD result;
    if (pNeedReboot)
        *pNeedReboot = FALSE;
    if (!DriverPackageInfPath)
        result = ERROR_INVALID_PARAMETER;
    else if (!ChosenResult(L"uninstall", DriverPackageInfPath, &result))
        result = ERROR_SUCCESS;
    Record(L"uninstall", Flags, result, DriverPackageInfPath);
    return result;
}
