// CFinchDlg: the install-guide menu.
//
// It does not show itself when the program lumo is installed, which it tells by the
// program's "App Paths" key: when that key can be opened for writing (an administrator
// on an installed system) the dialog ends before it becomes visible. Everything it
// starts lies on the installation medium, relative to the current folder.
#include "finchdlg.h"

#include <dbt.h>
#include <shellapi.h>

#include "bitmapregion.h"
#include "resource.h"

namespace {

struct ButtonPlace {
    int id;
    UINT strip;
    int x, y;
};

const ButtonPlace kButtons[] = {
    {IDC_INSTALL, IDB_INSTALL, 19, 132},         {IDC_USER_MANUAL, IDB_USER_MANUAL, 19, 176},
    {IDC_QUICK_GUIDE, IDB_QUICK_GUIDE, 19, 220}, {IDC_EXPLORER, IDB_READER, 19, 264},
    {IDC_EXIT, IDB_EXIT, 578, 12},
};

const wchar_t kTitle[] = L"RVK-4470 Install guide";

} // namespace

const wchar_t *CFinchDlg::AppPathsKey(bool windows64)
{
    return windows64 ? L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\lumo.exe"
                     : L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\lumo.exe";
}

const wchar_t *CFinchDlg::InstallerPath(bool windows64)
{
    return windows64 ? L".\\installation\\setupX64.exe" : L".\\installation\\setup.exe";
}

bool CFinchDlg::Is64BitWindows()
{
#ifdef _WIN64
    return true;
#else
    typedef BOOL(WINAPI * IsWow64ProcessFn)(HANDLE, PBOOL);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32");
    IsWow64ProcessFn isWow64 = kernel32 ? (IsWow64ProcessFn)(void *)GetProcAddress(kernel32, "IsWow64Process") : NULL;
    BOOL wow64 = FALSE;
    if (isWow64 && !isWow64(GetCurrentProcess(), &wow64))
        wow64 = FALSE;
    return wow64 != FALSE;
#endif
}

CFinchDlg::CFinchDlg() : CSetupPage(IDD_FINCH_DIALOG, IDR_MAINFRAME) {}

INT_PTR CFinchDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnCreate();
        return OnInitDialog();
    case WM_DESTROY:
        OnDestroy();
        return FALSE;
    case WM_ERASEBKGND:
        return OnEraseBkgnd((HDC)wParam) ? Answer(TRUE) : FALSE;
    case WM_LBUTTONDOWN:
        OnLButtonDown(lParam);
        return FALSE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT *item = (const DRAWITEMSTRUCT *)lParam;
        CHoverButton *buttons[] = {&m_btnInstall, &m_btnUserManual, &m_btnExit, &m_btnQuickGuide, &m_btnExplorer};
        for (CHoverButton *button : buttons)
            if (button->Handle() == item->hwndItem) {
                button->DrawItem(item);
                return TRUE;
            }
        return FALSE;
    }
    case WM_DEVICECHANGE:
        return OnDeviceChange(wParam, lParam) ? Answer(0) : FALSE;
    case WM_COMMAND:
        // Only a click acts: a double-click on a button notifies a click and then a
        // double-click, and would start the installer twice.
        if (HIWORD(wParam) == BN_CLICKED)
            OnCommand(LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// What MFC does while the window is created, before the controls exist: the picture,
// the shape and the memory context the background is painted from.
void CFinchDlg::OnCreate()
{
    m_background = (HBITMAP)LoadImageW(m_hInstance, MAKEINTRESOURCEW(IDB_BACKGROUND), IMAGE_BITMAP, 0, 0,
                                       LR_CREATEDIBSECTION);
    if (!m_background)
        return;   // a plain rectangular window
    m_region = CreateBitmapRegion(m_background);
    if (m_region)
        SetWindowRgn(m_hWnd, m_region, TRUE);
    BITMAP info;
    GetObjectW(m_background, sizeof info, &info);
    m_width = info.bmWidth;
    m_height = info.bmHeight;
    m_memoryDc = CreateCompatibleDC(NULL);
    m_replacedBitmap = SelectObject(m_memoryDc, m_background);
}

BOOL CFinchDlg::OnInitDialog()
{
    m_btnInstall.SubclassDlgItem(m_hWnd, IDC_INSTALL);
    m_btnUserManual.SubclassDlgItem(m_hWnd, IDC_USER_MANUAL);
    m_btnExit.SubclassDlgItem(m_hWnd, IDC_EXIT);
    m_btnQuickGuide.SubclassDlgItem(m_hWnd, IDC_QUICK_GUIDE);
    m_btnExplorer.SubclassDlgItem(m_hWnd, IDC_EXPLORER);

    SetProgramIcon();
    m_closeAllowed = false;

    m_windows64 = Is64BitWindows();

    // Installed: whoever may write the program's key needs no install guide.
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, AppPathsKey(m_windows64), 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        EndPage(IDCANCEL);
        return TRUE;
    }

    if (m_background) {
        SetWindowPos(m_hWnd, NULL, 0, 0, m_width, m_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CHoverButton *buttons[] = {&m_btnInstall, &m_btnUserManual, &m_btnQuickGuide, &m_btnExplorer, &m_btnExit};
        for (int i = 0; i < 5; ++i) {
            buttons[i]->SetFrameCount(3);
            buttons[i]->LoadBitmap(m_hInstance, kButtons[i].strip);
            SetWindowPos(buttons[i]->Handle(), NULL, kButtons[i].x, kButtons[i].y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    SetWindowTextW(m_hWnd, kTitle);
    return TRUE;
}

void CFinchDlg::OnDestroy()
{
    if (m_memoryDc) {
        SelectObject(m_memoryDc, m_replacedBitmap);
        DeleteDC(m_memoryDc);
        m_memoryDc = NULL;
    }
    if (m_background) {
        DeleteObject(m_background);
        m_background = NULL;
    }
}

BOOL CFinchDlg::OnEraseBkgnd(HDC dc)
{
    if (!m_background)
        return FALSE;
    BitBlt(dc, 0, 0, m_width, m_height, m_memoryDc, 0, 0, SRCCOPY);
    return TRUE;
}

// The window has no caption: a press anywhere drags it as if the caption were taken.
void CFinchDlg::OnLButtonDown(LPARAM lParam)
{
    POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    ClientToScreen(m_hWnd, &point);
    PostMessageW(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

// Removal of a volume (the medium, or any other) closes the menu.
BOOL CFinchDlg::OnDeviceChange(WPARAM event, LPARAM data)
{
    const DEV_BROADCAST_HDR *header = (const DEV_BROADCAST_HDR *)data;
    if (event != DBT_DEVICEREMOVECOMPLETE || !header || header->dbch_devicetype != DBT_DEVTYP_VOLUME)
        return FALSE;
    m_closeAllowed = true;
    OnCancel();
    return TRUE;
}

void CFinchDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_INSTALL:
        Open(InstallerPath(m_windows64), SW_SHOWNORMAL);
        break;
    case IDC_USER_MANUAL:
        Open(L".\\manual\\User_Manual.pdf", SW_SHOWMAXIMIZED);
        break;
    case IDC_QUICK_GUIDE:
        Open(L".\\manual\\quick_guide.pdf", SW_SHOWNORMAL);
        break;
    case IDC_EXPLORER:
        Open(L".\\AcrobatReader\\AdbeRdr812_en_US.exe", SW_SHOWNORMAL);
        break;
    case IDC_EXIT:
        m_closeAllowed = true;
        OnCancel();
        break;
    case IDCANCEL:   // Esc and the window's close command
        OnCancel();
        break;
    }
}

// The menu closes only through its Exit button or the removal of the medium.
void CFinchDlg::OnCancel()
{
    if (m_closeAllowed)
        EndPage(IDCANCEL);
}

// Failures are not reported: the medium may lack a document or installer.
void CFinchDlg::Open(const wchar_t *path, int show)
{
    ShellExecuteW(m_hWnd, L"open", path, NULL, NULL, show);
}
