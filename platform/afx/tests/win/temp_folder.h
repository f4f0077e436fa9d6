// Test support: folders of their own in the temporary folder, removed with all they hold.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

/** @brief Makes (if needed) <temp>\<prefix><tag><process id> and returns its path. */
inline std::string TempFolder(const std::string &prefix, const char *tag)
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string folder = std::string(tmp) + prefix + tag + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

/** @brief Deletes a folder and everything below it, asking nothing. */
inline void RemoveTree(const std::string &folder)
{
    std::string from = folder + '\0';
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationA(&op);
}
