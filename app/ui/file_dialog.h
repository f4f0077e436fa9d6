// The standard file dialogs as the program's exports and imports show them.
#pragma once

#include "afxwin.h"

/**
 * @brief Asks for a file: the save dialog (with the overwrite prompt) when @p save, else the
 * open dialog (the file must exist). @p filter is "text|pattern|...|" as the language library
 * holds it; @p defaultExt is added to a name without one. False when the user cancels.
 */
bool AskFilePath(HWND owner, bool save, const CString &filter, LPCSTR defaultExt, CString &path);
