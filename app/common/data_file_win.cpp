/**
 * @file data_file_win.cpp
 * @brief Replacing a data file in one step on Windows.
 */
#include <windows.h>

#include "data_file.h"

namespace {

CString SystemText(DWORD code)
{
    char buf[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                   sizeof buf, nullptr);
    CString reason(buf);
    reason.TrimRight();
    return reason;
}

CString LastErrorText(LPCSTR what, const CString& path)
{
    const DWORD code = GetLastError();
    CString text;
    text.Format("Cannot %s %s: %s (error %lu).", what, path.GetString(), SystemText(code).GetString(), code);
    return text;
}

} // namespace

CString ReplaceDataFile(const CString& from, const CString& to)
{
    // The new file's data must be on the disk before its name replaces the old one.
    HANDLE h = CreateFileA(from, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return LastErrorText("flush", from);
    const BOOL flushed = FlushFileBuffers(h);
    CString error = flushed ? CString() : LastErrorText("flush", from);
    CloseHandle(h);
    if (!error.IsEmpty())
        return error;
    if (!MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return LastErrorText("replace", to);
    return CString();
}

void RemoveDataFile(const CString& path)
{
    DeleteFileA(path);
}

bool DataFileExists(const CString& path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool DataFileIsReadOnly(const CString& path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

CString RenameDataFileNoReplace(const CString& from, const CString& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the new name is taken.
    if (MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH))
        return CString();
    const DWORD code = GetLastError();
    CString text;
    text.Format("cannot rename %s to %s: %s (error %lu)", from.GetString(), to.GetString(),
                SystemText(code).GetString(), code);
    return text;
}
