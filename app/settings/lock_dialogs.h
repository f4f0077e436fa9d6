// The lock-code prompt (CPasscheck), the change of the lock code (CChangeLockcode), and the one
// routine through which these prompts and the card's PIN prompts show their message boxes.
#pragma once

#include <afxwin.h>

/** @brief Shows a message box for the lock and PIN prompts; returns the button pressed. */
using PromptMessageFn = int (*)(LPCTSTR text, UINT flags);
/**
 * @brief The routine the prompts use: AfxMessageBox until the shell installs its own (the one
 *        with the language library's button texts). Tests install a recorder.
 */
extern PromptMessageFn g_pfnPromptMessage;
int PromptMessage(LPCTSTR text, UINT flags = MB_OK);
/** @brief The same with a string of the language library. */
int PromptMessage(UINT nIDPrompt, UINT flags = MB_OK);

/**
 * @brief The lock-code prompt. In verify mode it checks the entry against `code` itself and
 *        allows three entries; in accept mode it hands the entry back in `code` unchecked.
 */
class CPasscheck : public CDialog {
public:
    explicit CPasscheck(CWnd *pParent = nullptr);

    CString code;          // verify mode: the expected code; accept mode: the entry on OK
    CString caption;       // window title when not empty
    CString text;          // text of the prompt when not empty
    int acceptMode = 0;    // 1: return the entry, 0: verify it
    int attemptsLeft = 3;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

/** @brief Changes the lock code: the current code, the new one and its repetition. */
class CChangeLockcode : public CDialog {
public:
    explicit CChangeLockcode(CWnd *pParent = nullptr);

    CString current;       // on entry the stored code; after OK the new code

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
