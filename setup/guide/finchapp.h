// CFinchApp: the application object of finch. The framework's text is ANSI; the menu it runs
// is UTF-16 and declared with explicit wide types, so this header is included only by files
// built without UNICODE.
#pragma once

#include "setup_app.h"

class CFinchApp : public CSetupApp {
public:
    // A second copy ends at once; the first runs the menu. FALSE either way: the program
    // ends with the menu.
    BOOL InitInstance() override;

    HANDLE m_hMutex = NULL;   // the single-instance mutex while the menu runs

    // The mutex's name, a GUID of this program.
    static const wchar_t kSingleInstance[];
};
