// CPloverDlg: the page shown at the end of the product installation. It congratulates
// the user and offers to install the internet accelerator Tavrix+.
#pragma once

#include <windows.h>

#include "staticex.h"

class CPloverDlg {
public:
    enum { IDD = 102, kLabelCount = 13 };

    CPloverDlg() = default;
    INT_PTR DoModal(HINSTANCE instance);
    // The page without a modal loop of its own, for a caller that runs one (tests).
    HWND Create(HINSTANCE instance, HWND parent);

    // The accelerator's installer: "Tavrix+.exe" in the folder of this program.
    static bool AcceleratorPath(wchar_t *path, DWORD units);

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    void OnSysCommand(WPARAM id);
    BOOL OnPaint();
    void OnInstall();
    void OnCancel();

    HINSTANCE m_hInstance = NULL;
    HWND m_hWnd = NULL;
    bool m_modal = false;
    CStaticEx m_labels[kLabelCount];   // controls 1002 to 1014
    HICON m_hIcon = NULL;
};
