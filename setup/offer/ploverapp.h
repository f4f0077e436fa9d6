// CPloverApp: the application object of plover. The framework's text is ANSI; the page it
// runs is UTF-16 and declared with explicit wide types, so this header is included only by
// files built without UNICODE.
#pragma once

#include "setup_app.h"

class CPloverApp : public CSetupApp {
public:
    // Runs the page on an NT-family Windows, else says that the system is not supported;
    // FALSE either way: the program ends with the page.
    BOOL InitInstance() override;
};

// The About box: template 100, nothing of its own beyond OK.
class CAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    explicit CAboutDlg(CWnd *pParent = nullptr) : CDialog(IDD, pParent) {}
};
