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
#include "setup_app.h"
#include "work_dialog.h"

namespace {

const int kExitInstalled = 0;
const int kExitFailed = 1;

/* Installs the drivers from the current folder while it is initialised. */
class CEgretDlg : public CWorkDialog {
public:
    enum { IDD = IDD_EGRET_DIALOG };
    CEgretDlg() : CWorkDialog(IDD, IDR_MAINFRAME) {}
    bool Installed() const { return m_installed; }

protected:
    void DoWork() override
    {
        /* A folder longer than the buffer leaves it empty, and the install fails. */
        char folder[1024];
        ZeroMemory(folder, sizeof folder);
        GetCurrentDirectoryA(sizeof folder, folder);
        m_installed = QDRInstall(folder) != 0;
        if (!m_installed)
            MessageBoxA(m_hWnd, "Fail to install drivers", AfxGetAppName(), MB_OK);
    }

    bool m_installed = false;
};

/* The application: runs the dialog and ends with it; the exit code tells the result. */
class CEgretApp : public CSetupApp {
public:
    BOOL InitInstance() override
    {
        StartFramework();
        CEgretDlg dialog;
        RunMainDialog(dialog);
        m_exitCode = dialog.Installed() ? kExitInstalled : kExitFailed;
        return FALSE;
    }
    int ExitInstance() override { return m_exitCode; }

private:
    int m_exitCode = kExitFailed;
};

CEgretApp theApp;

} // namespace
