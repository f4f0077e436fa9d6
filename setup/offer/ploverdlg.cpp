// CPloverDlg: the post-installation page.
#include "ploverdlg.h"

#include <wchar.h>

#include "aboutbox.h"
#include "resource.h"

namespace {

// Dresses the page's static labels from one table and reacts to its buttons and its system menu.
// Initialisation binds the label objects to their controls first and then applies the table row by
// row. From then on each repaint of a label comes back through HandleMessage, which finds the
// label by its window handle and lets it supply font, colour and brush. Both buttons end in
// OnCancel; Install first tries to start the accelerator's installer.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kGrey = RGB(128, 128, 128);
const COLORREF kBlue = RGB(0, 0, 255);
// As a COLORREF this is 0xFFFFFFFF, which RGB() cannot yield because it leaves the top byte 0, so
// it never hides a real colour.
const int kKeep = -1;   // the stock font's weight, or no colour of its own

struct LabelLook {
    int id;
    const wchar_t *text;
    const wchar_t *face;
    int height;      // pixels
    int weight;      // or kKeep
    bool underline;
    COLORREF color;  // or kKeep: the window text colour
    COLORREF back;   // or kKeep: the button face colour
};

// Rows may stand in any order, since each finds its label by id, but an id outside 1002 to 1014
// would index past m_labels.
const LabelLook kLabels[] = {
    {IDC_TITLE, L"  Congratulations!!!", L"Arial", 27, FW_BOLD, false, (COLORREF)kKeep, kWhite},
    {IDC_CONFIGURED, L"     Your device has been successfully configured ", L"Arial", 15, FW_NORMAL, false, kGrey,
     kWhite},
    {IDC_OFFER_INSTALL, L"Install", L"Arial", 15, FW_BOLD, false, (COLORREF)kKeep, (COLORREF)kKeep},
    {IDC_OFFER_NAME, L"Tavrix+", L"Arial", 15, FW_BOLD, false, kBlue, (COLORREF)kKeep},
    {IDC_OFFER_SIZE, L"application [5 MB] on your PC/ Laptop", L"Arial", 15, FW_BOLD, false, (COLORREF)kKeep,
     (COLORREF)kKeep},
    {IDC_PROMISE, L"to browse, download and mail with a significantly faster\r\nconnection over the same line.",
     L"arial black", 15, FW_BOLD, false, (COLORREF)kKeep, (COLORREF)kKeep},
    {IDC_BULLET_INSTALL, L"\a To install", L"arial", 15, FW_BOLD, false, (COLORREF)kKeep, (COLORREF)kKeep},
    {IDC_INSTALL_NAME, L"Tavrix+", L"arial", 15, FW_BOLD, false, kBlue, (COLORREF)kKeep},
    {IDC_INSTALL_CLICK, L"click on", L"arial", 15, FW_BOLD, false, (COLORREF)kKeep, (COLORREF)kKeep},
    {IDC_INSTALL_BUTTON, L"Install", L"arial", 15, FW_BOLD, true, (COLORREF)kKeep, (COLORREF)kKeep},
    {IDC_BULLET_CONTINUE, L"\a To continue without installing tavrix+, press", L"arial", 15, FW_BOLD, false,
     (COLORREF)kKeep, (COLORREF)kKeep},
    {IDC_CONTINUE_BUTTON, L"Finish", L"arial", 15, FW_BOLD, true, (COLORREF)kKeep, (COLORREF)kKeep},
    {IDC_NOTE, L" Note: Tavrix+ doesn't work on road worrier (VPN)", L"arial", 11, kKeep, false, (COLORREF)kKeep,
     (COLORREF)kKeep},
};

} // namespace

CPloverDlg::CPloverDlg() : CSetupPage(IDD, IDR_MAINFRAME) {}

// Replaces the file name in this program's own path. On false the buffer may hold a cut or
// unrelated path, so callers must test the result first.
bool CPloverDlg::AcceleratorPath(wchar_t *path, DWORD units)
{
    static const wchar_t kInstaller[] = L"Tavrix+.exe";
    DWORD n = GetModuleFileNameW(NULL, path, units);
    // A return equal to the buffer size means that the path was cut off.
    if (n == 0 || n >= units)
        return false;
    wchar_t *name = wcsrchr(path, L'\\');
    if (!name)
        return false;
    ++name;
    // The array size counts the terminator, 12 units here. With 260 units the folder, including
    // its last backslash, may therefore take up to 248.
    if ((DWORD)(name - path) + ARRAYSIZE(kInstaller) > units)
        return false;
    wcscpy(name, kInstaller);
    return true;
}

INT_PTR CPloverDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_CTLCOLORSTATIC:
        // Each label colours itself.
        for (CStaticEx &label : m_labels)
            if (label.Handle() && label.Handle() == (HWND)lParam)
                return (INT_PTR)label.CtlColor((HDC)wParam);
        return FALSE;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command itself, so they are masked off:
        // 0x0012 still matches 0x0010. Other commands return FALSE and are left to the default
        // handling, such as moving or closing.
        if ((wParam & 0xFFF0) != IDM_ABOUTBOX)
            return FALSE;
        OnSysCommand(wParam);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_INSTALL:
            OnInstall();
            break;
        case IDC_FINISH:
        case IDCANCEL:
            OnCancel();
            break;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL CPloverDlg::OnInitDialog()
{
    // Must come before the styling below, whose setters act on the attached controls. Index 0 is
    // control 1002 and index 12 is 1014.
    for (int i = 0; i < kLabelCount; ++i)
        m_labels[i].Attach(m_hWnd, IDC_TITLE + i);

    // The About item in the system menu.
    wchar_t about[64] = {0};
    LoadStringW(m_hInstance, IDS_ABOUTBOX, about, ARRAYSIZE(about));
    // FALSE asks for this window's own copy of the menu, so the additions do not show up in other
    // windows.
    HMENU systemMenu = GetSystemMenu(m_hWnd, FALSE);
    if (systemMenu && about[0]) {
        AppendMenuW(systemMenu, MF_SEPARATOR, 0, NULL);
        AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about);
    }

    SetProgramIcon();

    for (const LabelLook &look : kLabels) {
        // The id gives the index: IDC_NOTE, 1005, selects m_labels[3].
        CStaticEx &label = m_labels[look.id - IDC_TITLE];
        label.SetFontName(look.face);
        label.SetFontSize(look.height);
        if (look.weight != kKeep)
            label.SetFontWeight(look.weight);
        if (look.underline)
            label.SetFontUnderline(true);
        if (look.color != (COLORREF)kKeep)
            label.SetTextColor(look.color);
        if (look.back != (COLORREF)kKeep)
            label.SetBkColor(look.back);
        label.SetText(look.text);
    }
    return TRUE;
}

void CPloverDlg::OnSysCommand(WPARAM)
{
    RunAboutBox(m_hWnd);
}

// Starts the accelerator's installer from this program's own folder, by its full
// path: at the end of an installation (often with administrator rights) a program of
// that name in the current folder or on the search path must not be the one started.
// A missing installer is not reported; the page closes either way.
void CPloverDlg::OnInstall()
{
    wchar_t path[MAX_PATH];
    if (AcceleratorPath(path, MAX_PATH)) {
        // Room for the longest path of 259 characters, two quotes and the terminator. The quotes
        // keep a folder name with spaces in one argument, and CreateProcessW needs a buffer it may
        // write to.
        wchar_t commandLine[MAX_PATH + 2];
        swprintf(commandLine, ARRAYSIZE(commandLine), L"\"%ls\"", path);
        STARTUPINFOW startup;
        ZeroMemory(&startup, sizeof startup);
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOW;
        PROCESS_INFORMATION process;
        if (CreateProcessW(path, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
            // Closing the handles does not end the new process; it runs on after the page has
            // gone.
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    OnCancel();
}

void CPloverDlg::OnCancel()
{
    EndPage(IDCANCEL);
}
