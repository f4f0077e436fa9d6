// CSpecialEdit.
#include "special_edit.h"

IMPLEMENT_DYNAMIC(CSpecialEdit, CEdit)

namespace {

void SystemBeep() { ::MessageBeep(0xFFFFFFFF); }

// Control characters of the edit commands (Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z).
const WPARAM kCtrlCopy = 3, kCtrlPaste = 22, kCtrlCut = 24, kCtrlUndo = 26;

}  // namespace

CSpecialEdit::BeepFn CSpecialEdit::s_pfnBeep = &SystemBeep;

void CSpecialEdit::Refuse()
{
    if (s_pfnBeep != nullptr)
        s_pfnBeep();
}

LRESULT CSpecialEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR:
        if (FilterChar(wParam))
            return 0;
        break;
    case WM_KEYDOWN:
        // Shift+Insert pastes as well; it goes through the same check as every other paste.
        if (wParam == VK_INSERT && ::GetKeyState(VK_SHIFT) < 0 && ::GetKeyState(VK_CONTROL) >= 0) {
            SendMessage(WM_PASTE);
            return 0;
        }
        break;
    case WM_PASTE:
        if (!IsPasteAllowed()) {
            Refuse();
            return 0;
        }
        break;
    default:
        break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

BOOL CSpecialEdit::FilterChar(WPARAM wParam)
{
    // The edit commands, sent to this control so that a paste is checked like any other.
    if (::GetKeyState(VK_CONTROL) < 0) {
        switch (wParam) {
        case kCtrlCopy:
            SendMessage(WM_COPY);
            return TRUE;
        case kCtrlPaste:
            SendMessage(WM_PASTE);
            return TRUE;
        case kCtrlCut:
            SendMessage(WM_CUT);
            return TRUE;
        case kCtrlUndo:
            SendMessage(EM_UNDO);
            return TRUE;
        default:
            break;
        }
    }
    const unsigned char ch = static_cast<unsigned char>(wParam & 0xFF);
    if (IsLineControlChar(ch) || m_pFormat == nullptr || m_pFormat->IsValid(static_cast<char>(ch)))
        return FALSE;
    Refuse();
    return TRUE;
}

BOOL CSpecialEdit::IsPasteAllowed()
{
    if (m_pFormat == nullptr)
        return TRUE;
    // A clipboard that cannot be read is never a reason to let its text through unchecked.
    if (!::OpenClipboard(m_hWnd))
        return FALSE;
    BOOL allowed = FALSE;
    HANDLE data = ::GetClipboardData(CF_TEXT);
    if (data != nullptr) {
        const char *text = static_cast<const char *>(::GlobalLock(data));
        if (text != nullptr) {
            allowed = IsTextAllowed(m_pFormat, text, ::GlobalSize(data)) ? TRUE : FALSE;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return allowed;
}
