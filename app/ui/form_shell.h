// What a form asks of the program's main window, the one way for every form: to dial a number (the
// Voice Call form shown through its command, with its lock prompt, then its own dial with its own
// checks) and to show the message form's compose page or one of its boxes. The main window
// installs itself while it lives; without one the requests do nothing.
#pragma once

#include "afxwin.h"

class IFormShell {
public:
    virtual ~IFormShell() = default;
    /** @brief Shows the Voice Call form as its command does and dials the number there. */
    virtual void DialNumber(const CString &number) = 0;
    /** @brief Shows the message form on a tab: 0 the compose page, 1-5 a box of the inbox. */
    virtual void ShowMessageTab(int nTab) = 0;
};

/** @brief Installs the main window's side (null: none). */
void SetFormShell(IFormShell *pShell);
/** @brief The main window's side, or null while there is none. */
IFormShell *FormShell();
