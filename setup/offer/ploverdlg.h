// CPloverDlg: the page shown at the end of the product installation. It congratulates
// the user and offers to install the internet accelerator Tavrix+.
#pragma once

#include <windows.h>

#include "setup_page.h"
#include "staticex.h"

class CPloverDlg : public CSetupPage {
public:
    enum { IDD = 102, kLabelCount = 13 };

    CPloverDlg();

    // The accelerator's installer: "Tavrix+.exe" in the folder of this program.
    static bool AcceleratorPath(wchar_t *path, DWORD units);

private:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog();
    void OnSysCommand(WPARAM id);
    void OnInstall();
    void OnCancel();

    CStaticEx m_labels[kLabelCount];   // controls 1002 to 1014
};
