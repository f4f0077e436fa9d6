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

/* The program's name as the message boxes show it: the executable's base name. */
void ProgramName(char *name, DWORD size)
{
    char path[MAX_PATH] = {0};
    GetModuleFileNameA(NULL, path, MAX_PATH);
    const char *base = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    lstrcpynA(name, base, (int)size);
    for (char *p = name; *p; ++p)
        if (*p == '.') {
            *p = 0;
            break;
        }
}

/* The dialog does the whole work in its initialisation and ends before it is shown. */
class CEgretDlg {
public:
    explicit CEgretDlg(HICON icon) : m_hIcon(icon) {}
    INT_PTR DoModal(HINSTANCE instance)
    {
        return DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_EGRET_DIALOG), NULL, DialogProc, (LPARAM)this);
    }
    bool Installed() const { return m_installed; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        CEgretDlg *self = (CEgretDlg *)GetWindowLongPtrA(window, DWLP_USER);
        switch (message) {
        case WM_INITDIALOG:
            self = (CEgretDlg *)lParam;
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

        /* A folder longer than the buffer leaves it empty, and the install fails. */
        char folder[1024];
        ZeroMemory(folder, sizeof folder);
        GetCurrentDirectoryA(sizeof folder, folder);
        m_installed = QDRInstall(folder) != 0;
        if (!m_installed) {
            char caption[MAX_PATH];
            ProgramName(caption, sizeof caption);
            MessageBoxA(m_hWnd, "Fail to install drivers", caption, MB_OK);
        }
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
    bool m_installed = false;
};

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

        CEgretDlg dialog(LoadIconA(m_hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME)));
        dialog.DoModal(m_hInstance);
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
