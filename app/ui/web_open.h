// Opening a web address with the shell. Only an address that IsWebAddress accepts is handed on.
#pragma once

#include "afxwin.h"

/** @brief How the shell is asked to open something (ShellExecute's arguments); tests record. */
typedef HINSTANCE (*ShellOpenFn)(HWND hWnd, LPCSTR lpVerb, LPCSTR lpFile, LPCSTR lpParameters,
                                 LPCSTR lpDirectory, INT nShowCmd);
extern ShellOpenFn g_pfnShellOpen;

/**
 * @brief Opens a web address ("open", no parameters, no folder); anything but an http or https
 * address (a file, a folder, a command line) is refused and nothing is started.
 * @return FALSE when refused or when the shell could not open it.
 */
BOOL OpenWebAddress(HWND hWndOwner, LPCTSTR lpszAddress, int nShowCmd);
