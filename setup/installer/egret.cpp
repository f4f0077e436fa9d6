/*
 * egret - the driver installer.
 *
 * Installs the modem's four driver packages from the folder it is started in, through
 * QDRInstall of the driver-setup library, without a window of its own. The product
 * installers start it and look at its exit code: 0 when the drivers were installed,
 * 1 when not (the user has then seen why in a message box).
 */
#include "afxwin.h"

#include "qdrsetup.h"
#include "resource.h"
#include "../common/minimized_icon.h"

namespace {

const int kExitInstalled = 0;
const int kExitFailed = 1;

/* The dialog does the whole work in its initialisation and ends before it is shown. */
class CEgretDlg : public CDialog {
public:
    enum { IDD = IDD_EGRET_DIALOG };
    CEgretDlg() : CDialog(IDD) { m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME)); }
    bool Installed() const { return m_installed; }

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SendMessage(WM_SETICON, ICON_BIG, (LPARAM)m_hIcon);
        SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)m_hIcon);

        /* A folder longer than the buffer leaves it empty, and the install fails. */
        char folder[1024];
        ZeroMemory(folder, sizeof folder);
        GetCurrentDirectoryA(sizeof folder, folder);
        m_installed = QDRInstall(folder) != 0;
        if (!m_installed)
            MessageBoxA(m_hWnd, "Fail to install drivers", AfxGetAppName(), MB_OK);
        OnCancel();
        return TRUE;
    }

    /* Draws the icon centred while the dialog is minimised. */
    afx_msg void OnPaint()
    {
        if (!PaintIconWhileMinimized(m_hWnd, m_hIcon))
            CDialog::OnPaint();
    }
    afx_msg LRESULT OnQueryDragIcon(WPARAM, LPARAM) { return (LRESULT)m_hIcon; }

    HICON m_hIcon;
    bool m_installed = false;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEgretDlg, CDialog)
    ON_WM_PAINT()
    ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
END_MESSAGE_MAP()

/* The application: runs the dialog and ends with it; the exit code tells the result. */
class CEgretApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        INITCOMMONCONTROLSEX controls;
        controls.dwSize = sizeof controls;
        controls.dwICC = 0xFF;
        InitCommonControlsEx(&controls);

        CWinApp::InitInstance();
        SetRegistryKey("Local AppWizard-Generated Applications");

        CEgretDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        m_exitCode = dialog.Installed() ? kExitInstalled : kExitFailed;
        return FALSE;
    }
    int ExitInstance() override { return m_exitCode; }

private:
    int m_exitCode = kExitFailed;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEgretApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CEgretApp theApp;

} // namespace
