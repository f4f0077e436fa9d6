// Message boxes with localised buttons, and closing the program's dialogs.
#include "message_box.h"

#include "mainfrm.h"
#include "sms_dialogs.h"

namespace {

// The hook of this thread's next message box; each thread has its own, so boxes of the UI
// thread and of the I/O thread can be open together.
thread_local HHOOK t_msgBoxHook = nullptr;

// Button id 1 (OK) to 7 (No) carry strings 182 to 188 of the language library.
const UINT kFirstButtonString = 182;

void InstallHook()
{
    if (t_msgBoxHook != nullptr)
        ::UnhookWindowsHookEx(t_msgBoxHook);
    t_msgBoxHook = ::SetWindowsHookExA(WH_CBT, &MsgBoxHookProc, nullptr, ::GetCurrentThreadId());
}

// A box that never got activated leaves its hook behind; it goes with the box.
void RemoveHook()
{
    if (t_msgBoxHook != nullptr) {
        ::UnhookWindowsHookEx(t_msgBoxHook);
        t_msgBoxHook = nullptr;
    }
}

bool IsDialogWindow(HWND h)
{
    char cls[16] = {};
    ::GetClassNameA(h, cls, sizeof cls);
    return lstrcmpA(cls, "#32770") == 0;
}

}  // namespace

LRESULT CALLBACK MsgBoxHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode != HCBT_ACTIVATE)
        return ::CallNextHookEx(t_msgBoxHook, nCode, wParam, lParam);
    HWND hBox = reinterpret_cast<HWND>(wParam);
    if (!IsDialogWindow(hBox))
        return ::CallNextHookEx(t_msgBoxHook, nCode, wParam, lParam);

    for (int id = IDOK; id <= IDNO; ++id) {
        HWND hButton = ::GetDlgItem(hBox, id);
        if (hButton == nullptr)
            continue;
        // A text missing from the library leaves the button's own text.
        CString text;
        if (text.LoadString(kFirstButtonString + static_cast<UINT>(id - IDOK)))
            ::SetWindowTextA(hButton, text);
    }
    RemoveHook();
    return 0;
}

int ShowMessage(LPCTSTR lpszText, UINT nFlags)
{
    InstallHook();
    int result = AfxMessageBox(lpszText, nFlags);
    RemoveHook();
    return result;
}

int ShowMessage(UINT nIDPrompt, UINT nFlags)
{
    InstallHook();
    int result = AfxMessageBox(nIDPrompt, nFlags);
    RemoveHook();
    return result;
}

const char *const g_appDialogCaptions[] = {
    "Lock code", "LUMO", "lumo", "PUK Code", "Verify PIN Code", "Settings", "Select Number",
    "Select Language", "Profile", "Call Log", "Search", "Search", "Add", "Edit",
    "Deferred Delivery", "Exit", "Templates", "Emotion", "Special Character", "SMS Progress",
    "Change Lockcode", "Information - Tellaro", nullptr};

void CloseAppDialogs()
{
    const DWORD pid = ::GetCurrentProcessId();
    for (const char *const *caption = g_appDialogCaptions; *caption != nullptr; ++caption) {
        HWND h = ::FindWindowA("#32770", *caption);
        // Another program may have a window of that caption; only ours are ended, and only
        // those still on screen (an ended dialog is hidden before it goes).
        while (h != nullptr) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(h, &owner);
            if (owner == pid && ::IsWindowVisible(h))
                break;
            h = ::FindWindowExA(nullptr, h, "#32770", *caption);
        }
        if (h == nullptr)
            continue;
        // A dialog of ours with an object ends through it (modeless ones are destroyed);
        // message boxes and other modal dialogs end as cancelled. The send's progress dialog
        // only hides: its form keeps it, and the send's own end enables the form again.
        CDialog *pDlg = dynamic_cast<CDialog *>(CWnd::FromHandlePermanent(h));
        const bool ours = pDlg != nullptr && ::GetWindowThreadProcessId(h, nullptr) == ::GetCurrentThreadId();
        if (ours && dynamic_cast<CSMSProgressDlg *>(pDlg) != nullptr)
            pDlg->ShowWindow(SW_HIDE);
        else if (ours)
            pDlg->EndDialog(IDCANCEL);
        else
            ::EndDialog(h, IDCANCEL);
    }
    if (CMainFrame *pFrame = dynamic_cast<CMainFrame *>(AfxGetMainWnd()))
        pFrame->ResetIdleAnimation();
}
