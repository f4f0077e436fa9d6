// CFinchDlg: the install-guide menu, a borderless window shaped like its background
// picture, with picture buttons that start the installers and documents of the medium.
#pragma once

#include <windows.h>

#include "hoverbutton.h"
#include "setup_page.h"

class CFinchDlg : public CSetupPage {
public:
    CFinchDlg();

    // Where the program's "App Paths" key is looked for, and which installer the
    // Install button starts, on a 64-bit or a 32-bit Windows.
    static const wchar_t *AppPathsKey(bool windows64);
    static const wchar_t *InstallerPath(bool windows64);
    // True on a 64-bit Windows: always for the 64-bit build, under WOW64 for the 32-bit one.
    static bool Is64BitWindows();

private:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnCreate();
    BOOL OnInitDialog();
    void OnDestroy();
    BOOL OnEraseBkgnd(HDC dc);
    void OnLButtonDown(LPARAM lParam);
    BOOL OnDeviceChange(WPARAM event, LPARAM data);
    void OnCommand(int id);
    void OnCancel();
    void Open(const wchar_t *path, int show);

    CHoverButton m_btnInstall;
    CHoverButton m_btnUserManual;
    CHoverButton m_btnExit;
    CHoverButton m_btnQuickGuide;
    CHoverButton m_btnExplorer;
    HBITMAP m_background = NULL;
    HDC m_memoryDc = NULL;
    HGDIOBJ m_replacedBitmap = NULL;
    int m_width = 0;
    int m_height = 0;
    HRGN m_region = NULL;   // owned by the window once set
    bool m_closeAllowed = false;
    bool m_windows64 = false;
};
