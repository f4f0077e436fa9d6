// The lock-code prompt and the change of the lock code.
#include "lock_dialogs.h"

#include "resource.h"

namespace {

// Asks for the lock code, changes it, and routes the message boxes of both dialogs through one
// replaceable function. Callers fill in the public fields before DoModal and read the code back
// after IDOK. CPasscheck either compares the entry itself or hands it back for CheckLockCode to
// compare. Both dialogs override OnOK without calling the base, so a rejected entry just returns
// and leaves the dialog open.
const int kLockCodeChars = 4;

int DefaultPromptMessage(LPCTSTR text, UINT flags) { return AfxMessageBox(text, flags); }

// Limits an edit of the dialog to nChars characters.
void LimitEdit(CWnd &dlg, int nID, int nChars)
{
    if (CWnd *edit = dlg.GetDlgItem(nID))
        edit->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
}

}  // namespace

PromptMessageFn g_pfnPromptMessage = &DefaultPromptMessage;

int PromptMessage(LPCTSTR text, UINT flags)
{
    // A null pointer falls back to AfxMessageBox, so clearing the hook still shows the text.
    PromptMessageFn show = g_pfnPromptMessage != nullptr ? g_pfnPromptMessage : &DefaultPromptMessage;
    return show(text, flags);
}

int PromptMessage(UINT nIDPrompt, UINT flags)
{
    CString text;
    // A string missing from the resources still gives a box, such as "Message 210" for id 210.
    if (!text.LoadString(nIDPrompt))
        text.Format("Message %u", nIDPrompt);
    return PromptMessage(text, flags);
}

// ---- CPasscheck ---------------------------------------------------------------------------------

CPasscheck::CPasscheck(CWnd *pParent) : CDialog(IDD_PASSCHECK, pParent) {}

BOOL CPasscheck::OnInitDialog()
{
    CDialog::OnInitDialog();
    LimitEdit(*this, IDC_LOCK_CODE, kLockCodeChars);
    if (!caption.IsEmpty())
        SetWindowText(caption);
    if (!text.IsEmpty())
        SetDlgItemText(IDC_LOCK_TEXT, text);
    GotoDlgCtrl(GetDlgItem(IDC_LOCK_CODE));
    return FALSE;   // the focus is set
}

void CPasscheck::OnOK()
{
    // Counts the entry before judging it: wrong entries take the count from 3 to 2, 1 and 0, and
    // at 0 the dialog cancels without the wrong-code message.
    --attemptsLeft;
    CString entry;
    GetDlgItemText(IDC_LOCK_CODE, entry);
    if (acceptMode == 1) {
        code = entry;
        EndDialog(IDOK);
        return;
    }
    if (entry == code) {
        EndDialog(IDOK);
        return;
    }
    if (attemptsLeft > 0) {
        PromptMessage(IDS_LOCK_WRONG);
        CWnd *edit = GetDlgItem(IDC_LOCK_CODE);
        GotoDlgCtrl(edit);
        // Selects the whole wrong entry so that the next typing replaces it.
        if (edit != nullptr)
            edit->SendMessage(EM_SETSEL, 0, -1);
        return;
    }
    EndDialog(IDCANCEL);
}

// ---- CChangeLockcode ----------------------------------------------------------------------------

CChangeLockcode::CChangeLockcode(CWnd *pParent) : CDialog(IDD_CHANGE_LOCKCODE, pParent) {}

BOOL CChangeLockcode::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int id : {IDC_LOCK_CURRENT, IDC_LOCK_NEW, IDC_LOCK_REPEAT})
        LimitEdit(*this, id, kLockCodeChars);
    return TRUE;
}

void CChangeLockcode::OnOK()
{
    CString entered, newCode, repeated;
    GetDlgItemText(IDC_LOCK_CURRENT, entered);
    GetDlgItemText(IDC_LOCK_NEW, newCode);
    GetDlgItemText(IDC_LOCK_REPEAT, repeated);
    // No code known means nothing typed can match: an empty entry never passes.
    if (current.IsEmpty() || entered != current) {
        PromptMessage(IDS_LOCK_CURRENT_WRONG, MB_ICONERROR);
        return;
    }
    // The edit limit stops typing at four characters, so this minimum makes a typed code exactly
    // four long; "12a4" then fails at i = 2.
    bool digits = newCode.GetLength() >= kLockCodeChars;
    for (int i = 0; digits && i < newCode.GetLength(); ++i)
        digits = newCode[i] >= '0' && newCode[i] <= '9';
    if (!digits) {
        PromptMessage(IDS_LOCK_TOO_SHORT, MB_ICONERROR);
        return;
    }
    if (repeated != newCode) {
        PromptMessage(IDS_LOCK_REPEAT_DIFFERS, MB_ICONERROR);
        return;
    }
    current = newCode;
    EndDialog(IDOK);
}
