// CSetupPage: the window of finch's menu and plover's page, a dialog of plain Windows
// (UTF-16, explicit wide calls) run from the dialog template of the program's resources.
#pragma once

#include <windows.h>

class CSetupPage {
public:
    virtual ~CSetupPage() = default;

    // Runs the page until it ends; returns what it ended with.
    INT_PTR DoModal(HINSTANCE instance);
    // The page without a modal loop of its own, for a caller that runs one (tests).
    HWND Create(HINSTANCE instance, HWND parent);

protected:
    // templateId: the dialog template; iconId: the program's icon.
    CSetupPage(UINT templateId, UINT iconId) : m_templateId(templateId), m_iconId(iconId) {}

    // The page's own messages; what it leaves (returns FALSE for) goes to HandleCommon.
    virtual INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // Loads the program's icon and gives it to the window, big and small.
    void SetProgramIcon();
    // Ends the page: the modal loop, or the window of Create.
    void EndPage(INT_PTR result);
    // Sets the result of a message the page handled (DWLP_MSGRESULT); returns TRUE.
    INT_PTR Answer(LONG_PTR result);

    HINSTANCE m_hInstance = NULL;
    HWND m_hWnd = NULL;
    HICON m_hIcon = NULL;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The icon drawn while minimised, and the icon dragged.
    INT_PTR HandleCommon(UINT message);

    UINT m_templateId;
    UINT m_iconId;
    bool m_modal = false;
};
