/*
 * heron - the driver uninstaller.
 *
 * Removes the recorded driver installation through the uninstall interface of the
 * driver-setup library, without a window of its own. Exit code: 0 when nothing was
 * installed or the installation was removed, 1 when it could not be removed.
 *
 * "heron /force" asks for the forced uninstall (QDR_UNINSTALL_FORCE): the way out when
 * the setup folder the installation came from is gone.
 */
#include "afxwin.h"

#include <string.h>

#include "qdrsetup.h"
#include "resource.h"
#include "../common/minimized_icon.h"

namespace {

const int kExitDone = 0;
const int kExitFailed = 1;

/* The dialog does the whole work in its initialisation and ends before it is shown. */
class CHeronDlg : public CDialog {
public:
    enum { IDD = IDD_HERON_DIALOG };
    explicit CHeronDlg(bool forced) : CDialog(IDD), m_forced(forced)
    {
        m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    }
    bool Failed() const { return m_failed; }

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SendMessage(WM_SETICON, ICON_BIG, (LPARAM)m_hIcon);
        SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)m_hIcon);

        QDR_bSetModelInformation(0);
        int drivers = 0;
        if (QDR_bIsInstalled(&drivers))
            m_failed = QDR_Uninstall(m_forced ? 1 | QDR_UNINSTALL_FORCE : 1) == 0;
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
    bool m_forced;
    bool m_failed = false;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHeronDlg, CDialog)
    ON_WM_PAINT()
    ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
END_MESSAGE_MAP()

/* True when the command line holds the word "/force" (any case). */
bool ForcedByCommandLine(const char *commandLine)
{
    for (const char *p = commandLine; *p; ++p)
        if ((p == commandLine || p[-1] == ' ') && _strnicmp(p, "/force", 6) == 0 && (p[6] == 0 || p[6] == ' '))
            return true;
    return false;
}

/* The application: runs the dialog and ends with it; the exit code tells the result. */
class CHeronApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        INITCOMMONCONTROLSEX controls;
        controls.dwSize = sizeof controls;
        controls.dwICC = 0xFF;
        InitCommonControlsEx(&controls);

        CWinApp::InitInstance();
        SetRegistryKey("Local AppWizard-Generated Applications");

        CHeronDlg dialog(ForcedByCommandLine(m_lpCmdLine));
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        m_exitCode = dialog.Failed() ? kExitFailed : kExitDone;
        return FALSE;
    }
    int ExitInstance() override { return m_exitCode; }

private:
    int m_exitCode = kExitDone;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHeronApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CHeronApp theApp;

} // namespace
