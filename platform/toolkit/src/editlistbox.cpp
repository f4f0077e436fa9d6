// The editable list box.
#include "toolkit/editlistbox.h"

// Lets the user edit a list entry in place by laying a small edit control over it. A double click
// or the Insert key opens the edit through EditItem; Enter, loss of focus or scrolling commits it
// through EndEdit, and Escape discards it. The parent is told by WM_COMMAND of new items and
// changed texts.
CXTPEditListBox::CXTPEditListBox() { m_edit.m_pList = this; }

CXTPEditListBox::~CXTPEditListBox()
{
    if (m_edit.m_hWnd != nullptr)
        m_edit.DestroyWindow();
}

void CXTPEditListBox::Notify(UINT code)
{
    HWND owner = ::GetParent(m_hWnd);
    if (owner != nullptr)
        ::SendMessageA(owner, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

// Replaces the text by deleting and inserting, which can lose the selection, so that is put back.
void CXTPEditListBox::SetItemText(int nIndex, LPCTSTR text)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    const int sel = GetCurSel();
    DeleteString(nIndex);
    InsertString(nIndex, text);
    SetCurSel(sel);
}

void CXTPEditListBox::EditItem(int nIndex)
{
    // Commits an edit still open, since there is just one edit control and one index.
    EndEdit(true);
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_nEditIndex = nIndex;
    SetCurSel(nIndex);
    RECT rc;
    if (SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&rc)) == LB_ERR)
        return;
    CString text;
    GetText(nIndex, text);
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rc, this, 1))
        return;
    m_edit.SetFont(GetFont(), FALSE);
    m_edit.SetWindowText(text);
    m_edit.SetSel(0, -1);
    m_edit.SetFocus();
}

void CXTPEditListBox::EndEdit(bool commit)
{
    if (m_edit.m_hWnd == nullptr || m_bEnding)
        return;
    // Destroying a focused edit sends WM_KILLFOCUS, which calls EndEdit again; the flag stops that
    // inner call.
    m_bEnding = true;
    CString text;
    m_edit.GetWindowText(text);
    m_edit.DestroyWindow();
    m_bEnding = false;
    if (!commit || m_nEditIndex < 0 || m_nEditIndex >= GetCount())
        return;
    CString old;
    GetText(m_nEditIndex, old);
    if (old == text)
        return;
    // Stored before the notification so the parent's handler can find the old text.
    m_strBeforeEdit = old;
    SetItemText(m_nEditIndex, text);
    Notify(XTP_LBN_ENDEDIT);
}

void CXTPEditListBox::NewItem()
{
    EndEdit(true);
    m_bNewItemRefused = false;
    // Sent synchronously, so the parent can refuse during the call, before an empty entry is
    // added.
    Notify(XTP_LBN_NEWITEM);
    if (m_bNewItemRefused)
        return;
    EditItem(AddString(""));
}

LRESULT CXTPEditListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_INSERT) {
            NewItem();
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        {
            const LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, lParam);
            // A nonzero high word means the point lies outside the client area.
            if (HIWORD(hit) == 0) {
                EditItem(LOWORD(hit));
                return 0;
            }
        }
        break;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        // The edit would not move with its entry.
        EndEdit(true);
        break;
    default:
        break;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}

LRESULT CXTPEditListBox::InPlaceEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        // Keeps a dialog from taking Enter and Escape for its default buttons.
        return DLGC_WANTALLKEYS | CEdit::WindowProc(message, wParam, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            m_pList->EndEdit(wParam == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_KILLFOCUS:
        {
            LRESULT r = CEdit::WindowProc(message, wParam, lParam);
            m_pList->EndEdit(true);
            return r;
        }
    default:
        break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}
