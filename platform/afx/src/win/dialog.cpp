// CDialog and data exchange.
#include "afxwin.h"

#include <cstdio>
#include <cstdlib>

// Runs dialog windows and moves values between their controls and C++ variables. UpdateData builds
// a CDataExchange and calls DoDataExchange, whose DDX and DDV calls either fill the controls or
// read and check them, depending on m_bSaveAndValidate. A rejected value leaves that chain as a
// CUserException, which UpdateData turns into FALSE. Opening a dialog loads the controls through
// OnInitDialog, and OnOK saves them and closes the dialog only if the exchange succeeds.
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------
// Data exchange

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    // A missing control ends the exchange with the same exception as a bad value, so UpdateData
    // returns FALSE and later fields are not processed.
    if (h == nullptr) {
        ::OutputDebugStringA("lumo: data exchange with a control the dialog does not have\n");
        throw new CUserException;
    }
    // Remembered so that a DDV call can find the control it belongs to. Each DDV call must
    // therefore directly follow the DDX call for its field.
    m_hWndLastControl = h;
    return h;
}

// Always throws, so code after a call to it doesn't run. When saving, it first puts the focus on
// the offending control.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_hWndLastControl != nullptr) {
        ::SetFocus(m_hWndLastControl);
        char cls[16] = {};
        ::GetClassNameA(m_hWndLastControl, cls, sizeof cls);
        // Only an edit control understands EM_SETSEL; 0 to -1 selects all its text, so typing
        // replaces the bad entry.
        if (_stricmp(cls, "Edit") == 0)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw new CUserException;
}

void DDX_Text(CDataExchange *pDX, int nIDC, CString &value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        CWnd::FromHandle(h)->GetWindowText(value);
    else
        ::SetWindowTextA(h, value);
}

namespace {

// Reads a whole number from the control; tells the user and fails when the text is not one.
long long ReadNumber(CDataExchange *pDX, HWND h, long long lo, long long hi)
{
    CString text;
    CWnd::FromHandle(h)->GetWindowText(text);
    text.Trim();
    char *end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // The end pointer must reach the terminator, so "12a" is refused, and empty text needs its own
    // test because strtoll returns 0 for it. A number too large for long long is clamped to its
    // limit, which lies outside the ranges both callers pass, so it is refused too.
    if (text.IsEmpty() || end == nullptr || *end != '\0' || v < lo || v > hi) {
        AfxMessageBox("Please enter a whole number.", MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    return v;
}

}  // namespace

void DDX_Text(CDataExchange *pDX, int nIDC, int &value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // ReadNumber throws on bad input before the assignment, so the variable keeps its old
        // value. The limits make the narrowing cast lossless.
        value = static_cast<int>(ReadNumber(pDX, h, INT_MIN, INT_MAX));
    } else {
        // The longest int, "-2147483648", needs 12 bytes with its terminator.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", value);
        ::SetWindowTextA(h, buf);
    }
}

void DDX_Text(CDataExchange *pDX, int nIDC, UINT &value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<UINT>(ReadNumber(pDX, h, 0, UINT_MAX));
    } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%u", value);
        ::SetWindowTextA(h, buf);
    }
}

void DDX_Check(CDataExchange *pDX, int nIDC, int &value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageA(h, BM_GETCHECK, 0, 0));
    } else {
        // Button states run from 0 to 2, the last being the indeterminate state. Any other value
        // is reset to 0 in the caller's variable as well as on screen.
        if (value < 0 || value > 2)
            value = 0;
        ::SendMessageA(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl)
{
    // Attaches only once, since DoDataExchange runs on each load and save. On later passes the
    // control already has its window, PrepareCtrl is skipped and m_hWndLastControl still names the
    // previous field.
    if (rControl.m_hWnd == nullptr) {
        HWND h = pDX->PrepareCtrl(nIDC);
        if (!rControl.SubclassWindow(h))
            throw new CUserException;
    }
}

// Works in both directions: loading sets the typing limit of the edit control, and saving checks
// the length, since text set by a program can exceed that limit.
void DDV_MaxChars(CDataExchange *pDX, const CString &value, int nChars)
{
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            CString text;
            text.Format("Enter no more than %d characters.", nChars);
            AfxMessageBox(text, MB_ICONEXCLAMATION);
            pDX->Fail();
        }
    } else if (pDX->m_hWndLastControl != nullptr) {
        ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}

void DDV_MinMaxInt(CDataExchange *pDX, int value, int minVal, int maxVal)
{
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
        CString text;
        text.Format("Enter a number from %d to %d.", minVal, maxVal);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    // Only CUserException is absorbed here; other exceptions pass through to the caller. Values
    // stored before the failing field keep their new contents, so a FALSE result can leave the
    // variables partly updated.
    try {
        DoDataExchange(&dx);
    } catch (CUserException *e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CDialog

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd *pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

// The returned template is resource memory that belongs to the module, so callers must not free
// it.
LPCDLGTEMPLATE CDialog::LoadTemplate() const
{
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCEA(m_nIDTemplate), reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (hRes == nullptr)
        return nullptr;
    HGLOBAL hData = ::LoadResource(hInst, hRes);
    return hData != nullptr ? static_cast<LPCDLGTEMPLATE>(::LockResource(hData)) : nullptr;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM)
{
    if (nMsg != WM_INITDIALOG)
        return FALSE;
    CDialog *pDlg = dynamic_cast<CDialog *>(CWnd::FromHandlePermanent(hWnd));
    // The result of OnInitDialog goes back to the system: TRUE lets it set the initial focus,
    // FALSE keeps the focus the handler has set.
    return pDlg != nullptr ? pDlg->OnInitDialog() : TRUE;
}

INT_PTR CDialog::DoModal()
{
    LPCDLGTEMPLATE tmpl = LoadTemplate();
    if (tmpl == nullptr)
        return -1;
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    // Without a usable parent window the visible main window becomes the owner, and the system
    // disables an owner while the modal dialog runs.
    if (owner == nullptr && AfxGetMainWnd() != nullptr && ::IsWindowVisible(AfxGetMainWnd()->m_hWnd))
        owner = AfxGetMainWnd()->m_hWnd;
    // Set before the window exists, because OnInitDialog runs inside the next system call and may
    // already call EndDialog, which chooses its method by this flag.
    m_bModal = true;
    AfxHookWindowCreate(this);
    INT_PTR result = ::DialogBoxIndirectParamA(AfxGetResourceHandle(), tmpl, owner, &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    m_bModal = false;
    // The system has destroyed the window by now, so a handle still held here is let go.
    if (m_hWnd != nullptr)
        Detach();
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd *pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    LPCDLGTEMPLATE tmpl = LoadTemplate();
    if (tmpl == nullptr)
        return FALSE;
    AfxHookWindowCreate(this);
    HWND h = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), tmpl,
                                          m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr,
                                          &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    return h != nullptr;
}

void CDialog::EndDialog(int nResult)
{
    if (m_hWnd == nullptr)
        return;
    // A modal dialog must end through the system call, which stops its message loop and makes
    // nResult the result of DoModal. A modeless one has no such loop, so its window is destroyed
    // and nResult is dropped.
    if (m_bModal)
        ::EndDialog(m_hWnd, nResult);
    else
        DestroyWindow();
}

void CDialog::GotoDlgCtrl(CWnd *pWndCtrl)
{
    // The message also updates the default button's border and selects edit text, which SetFocus
    // alone would not do. TRUE says that wParam is a window handle.
    if (m_hWnd != nullptr && pWndCtrl != nullptr)
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // Rejected input leaves the dialog open for correction; OnCancel skips the exchange, so it can
    // always close.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    // OK and Cancel (also Enter and Escape) end the dialog unless the map took them.
    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CDialog::PreTranslateMessage(MSG *pMsg)
{
    // Keyboard navigation of a modeless dialog (a modal one runs the system's own loop).
    if (!m_bModal && m_hWnd != nullptr && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
        return ::IsDialogMessageA(m_hWnd, pMsg);
    return FALSE;
}
