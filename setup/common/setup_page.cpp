// CSetupPage. Only wide calls: the file builds with and without UNICODE.
#include "setup_page.h"

#include "minimized_icon.h"

// Ties a dialog window to a C++ object. DoModal and Create both pass the object as the creation
// parameter, DialogProc stores it in the window at WM_INITDIALOG, and messages then go to
// HandleMessage first and to HandleCommon if that returns zero. The window holds a bare pointer,
// so the object must outlive it.
INT_PTR CSetupPage::DoModal(HINSTANCE instance)
{
    m_hInstance = instance;
    m_modal = true;
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(m_templateId), NULL, DialogProc, (LPARAM)this);
}

HWND CSetupPage::Create(HINSTANCE instance, HWND parent)
{
    m_hInstance = instance;
    m_modal = false;
    return CreateDialogParamW(instance, MAKEINTRESOURCEW(m_templateId), parent, DialogProc, (LPARAM)this);
}

INT_PTR CALLBACK CSetupPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CSetupPage *self = (CSetupPage *)GetWindowLongPtrW(window, DWLP_USER);
    if (message == WM_INITDIALOG) {
        self = (CSetupPage *)lParam;
        SetWindowLongPtrW(window, DWLP_USER, (LONG_PTR)self);
        self->m_hWnd = window;
    }
    // Some messages, WM_SETFONT among them, come before WM_INITDIALOG, when no object is stored
    // yet; FALSE leaves them to the default handling.
    if (!self)
        return FALSE;
    INT_PTR handled = self->HandleMessage(message, wParam, lParam);
    return handled ? handled : self->HandleCommon(message);
}

INT_PTR CSetupPage::HandleCommon(UINT message)
{
    switch (message) {
    case WM_PAINT:
        return PaintIconWhileMinimized(m_hWnd, m_hIcon);
    case WM_QUERYDRAGICON:
        return Answer((LONG_PTR)m_hIcon);
    }
    return FALSE;
}

void CSetupPage::SetProgramIcon()
{
    m_hIcon = LoadIconW(m_hInstance, MAKEINTRESOURCEW(m_iconId));
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, (LPARAM)m_hIcon);
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, (LPARAM)m_hIcon);
}

void CSetupPage::EndPage(INT_PTR result)
{
    // EndDialog suits only a dialog run by DialogBoxParamW; one made by CreateDialogParamW has to
    // be destroyed.
    if (m_modal)
        EndDialog(m_hWnd, result);
    else
        DestroyWindow(m_hWnd);
}

INT_PTR CSetupPage::Answer(LONG_PTR result)
{
    SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}
