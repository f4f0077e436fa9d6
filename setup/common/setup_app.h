// CSetupApp: what the application objects of the setup programs share. Built without
// UNICODE: the framework's text is ANSI.
#pragma once

#include "afxwin.h"

class CSetupApp : public CWinApp {
protected:
    // The start every setup program makes before its window: the common controls, the
    // framework, and the profile under the wizard's registry key (nothing is written there).
    void StartFramework();

    // Runs a framework dialog as the main window until it ends.
    void RunMainDialog(CDialog &dialog);

    DECLARE_MESSAGE_MAP()
};
