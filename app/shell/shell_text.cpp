// Texts of the application shell that need no window.
#include "shell_text.h"

// Checks and builds short texts from the arguments alone, with no shared state and no required
// order of calls. A null or empty text passes IsDialDigits, so a caller that needs a number must
// test for emptiness itself.
bool IsDialDigits(LPCTSTR text)
{
    if (text == nullptr)
        return true;
    for (const char *p = text; *p != '\0'; ++p) {
        char c = *p;
        if (!((c >= '0' && c <= '9') || c == '*' || c == '+' || c == '#'))
            return false;
    }
    return true;
}

CString FormatMainTitle(const CString &appName, const CString &deviceTextA, const CString &userName,
                        bool modemLocked)
{
    CString title;
    if (modemLocked)
        title = "Modem Locked. Please contact service center.";
    else if (deviceTextA.IsEmpty())
        title.Format("%s - [%s]", appName.GetString(), userName.GetString());
    else
        title.Format("%s - [%s:%s]", appName.GetString(), deviceTextA.GetString(), userName.GetString());
    return title;
}

CString DeviceInterfaceHardwareId(LPCTSTR name)
{
    CString id;
    if (name == nullptr)
        return id;
    const CString all(name);
    if (all.GetLength() < 5)
        return id;
    // In "\\?\USB#Vid_1a2b&Pid_0001#5&1#{guid}" the first '#' is at 7, so start is 8; the next is
    // at 25, and the 17 characters between them are the result.
    const int hash = all.Find('#');
    const int start = hash >= 0 ? hash + 1 : 0;
    const int end = all.Find('#', start);
    id = end >= 0 ? all.Mid(start, end - start) : all.Mid(start);
    id.MakeUpper();
    return id;
}
