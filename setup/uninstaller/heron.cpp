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

class CHeronDlg {
public:
    CHeronDlg(HICON icon, bool forced) : m_hIcon(icon), m_forced(forced) {}
    INT_PTR DoModal(HINSTANCE instance)
    {
        return DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_HERON_DIALOG), NULL, DialogProc, (LPARAM)this);
    }
    bool Failed() const { return m_failed; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        CHeronDlg *self = (CHeronDlg *)GetWindowLongPtrA(window, DWLP_USER);
        switch (message) {
        case WM_INITDIALOG:
            self = (CHeronDlg *)lParam;
            SetWindowLongPtrA(window, DWLP_USER, (LONG_PTR)self);
            self->m_hWnd = window;
            return self->OnInitDialog();
        case WM_PAINT:
            return self && self->OnPaint();
        case WM_QUERYDRAGICON:
            SetWindowLongPtrA(window, DWLP_MSGRESULT, (LONG_PTR)self->m_hIcon);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
                EndDialog(window, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }

    BOOL OnInitDialog()
    {
        SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, (LPARAM)m_hIcon);
        SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, (LPARAM)m_hIcon);

        QDR_bSetModelInformation(0);
        int drivers = 0;
        if (QDR_bIsInstalled(&drivers))
            m_failed = QDR_Uninstall(m_forced ? 1 | QDR_UNINSTALL_FORCE : 1) == 0;
        EndDialog(m_hWnd, IDCANCEL);
        return TRUE;
    }

    /* Draws the icon centred while the dialog is minimised. */
    BOOL OnPaint()
    {
        return PaintIconWhileMinimized(m_hWnd, m_hIcon);
    }

    HWND m_hWnd = NULL;
    HICON m_hIcon;
    bool m_forced;
    bool m_failed = false;
};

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

        CHeronDlg dialog(LoadIconA(m_hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME)), ForcedByCommandLine(m_lpCmdLine));
        dialog.DoModal(m_hInstance);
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
