// The About box of plover, for the page (a UTF-16 file that cannot include the framework).
#pragma once

#include <windows.h>

// Runs the About box (CAboutDlg) modally, owned by the given window.
void RunAboutBox(HWND owner);
