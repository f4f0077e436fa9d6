// Stands in for a program the setup tools start (a window program that opens no
// window, so no console is made for it): it records that it ran by writing
// "<its own path>.ran" with its command line and current folder, then ends.
#include <windows.h>

int main()
{
    wchar_t self[MAX_PATH], cwd[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    GetCurrentDirectoryW(MAX_PATH, cwd);
    wchar_t marker[MAX_PATH + 8];
    lstrcpyW(marker, self);
    lstrcatW(marker, L".ran");
    HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const wchar_t *parts[] = {GetCommandLineW(), L"\r\n", cwd, L"\r\n"};
    for (const wchar_t *part : parts) {
        char utf8[2 * MAX_PATH * 3];
        int n = WideCharToMultiByte(CP_UTF8, 0, part, -1, utf8, sizeof utf8, nullptr, nullptr);
        DWORD written;
        if (n > 1)
            WriteFile(file, utf8, n - 1, &written, nullptr);
    }
    CloseHandle(file);
    return 0;
}
