// The standard file dialogs.
#include "file_dialog.h"

#include <commdlg.h>

bool AskFilePath(HWND owner, bool save, const CString &filter, LPCSTR defaultExt, CString &path)
{
    // The dialog takes the filter's parts separated by NULs.
    CString parts = filter;
    // "Text|*.txt|" becomes two NUL-ended strings, and the string's own terminator adds the second
    // NUL that ends the list. The filter must therefore end with a bar.
    for (int i = 0; i < parts.GetLength(); ++i)
        if (parts[i] == '|')
            parts.SetAt(i, '\0');
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = parts.GetString();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = defaultExt;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    // A dialog that fails is answered like a cancelled one; path is written only on success.
    if (!(save ? ::GetSaveFileNameA(&ofn) : ::GetOpenFileNameA(&ofn)))
        return false;
    path = file;
    return true;
}
