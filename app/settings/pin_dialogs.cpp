// The card's PIN and PUK prompts.
#include "pin_dialogs.h"

#include "lock_dialogs.h"
#include "proto_requests.h"
#include "resource.h"
#include "user_config.h"

namespace {

// Collects a PIN, or a PUK with a new PIN, and ends with IDOK only when the required fields are
// filled. CVerifyPIN leaves its entry in m_pin for the caller to send, whereas CUnblockPIN queues
// the request itself, so its caller must not send another. The edit limits cap typing at four
// characters for a PIN and eight for a PUK.
const int kPinChars = 4;
const int kPukChars = 8;

void LimitEdit(CWnd &dlg, int nID, int nChars)
{
    if (CWnd *edit = dlg.GetDlgItem(nID))
        edit->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
}

}  // namespace

// ---- CVerifyPIN ---------------------------------------------------------------------------------

CVerifyPIN::CVerifyPIN(CWnd *pParent) : CDialog(IDD_VERIFY_PIN, pParent) {}

BOOL CVerifyPIN::OnInitDialog()
{
    CDialog::OnInitDialog();
    LimitEdit(*this, IDC_VERIFY_PIN, kPinChars);
    GotoDlgCtrl(GetDlgItem(IDC_VERIFY_PIN));
    // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
    // default control.
    return FALSE;
}

void CVerifyPIN::OnOK()
{
    m_pin.Empty();
    GetDlgItemText(IDC_VERIFY_PIN, m_pin);
    // Returning without EndDialog keeps the prompt open, which is what makes m_pin non-empty after
    // IDOK.
    if (m_pin.IsEmpty()) {
        PromptMessage("Enter current PIN code");
        return;
    }
    EndDialog(IDOK);
}

// ---- CUnblockPIN --------------------------------------------------------------------------------

CUnblockPIN::CUnblockPIN(IUserConfigHost *host, CWnd *pParent)
    : CDialog(IDD_UNBLOCK_PIN, pParent), m_host(host)
{
}

BOOL CUnblockPIN::OnInitDialog()
{
    CDialog::OnInitDialog();
    LimitEdit(*this, IDC_UNBLOCK_PUK, kPukChars);
    LimitEdit(*this, IDC_UNBLOCK_NEW_PIN, kPinChars);
    LimitEdit(*this, IDC_UNBLOCK_REPEAT, kPinChars);
    GotoDlgCtrl(GetDlgItem(IDC_UNBLOCK_PUK));
    return FALSE;
}

void CUnblockPIN::OnOK()
{
    CString puk, newPin, repeated;
    GetDlgItemText(IDC_UNBLOCK_PUK, puk);
    GetDlgItemText(IDC_UNBLOCK_NEW_PIN, newPin);
    GetDlgItemText(IDC_UNBLOCK_REPEAT, repeated);
    // The checks go in field order and stop at the first gap, with the focus put there.
    if (puk.IsEmpty()) {
        PromptMessage("Enter PUK-code.");
        GotoDlgCtrl(GetDlgItem(IDC_UNBLOCK_PUK));
        return;
    }
    if (newPin.IsEmpty()) {
        PromptMessage("Enter new PIN code.");
        GotoDlgCtrl(GetDlgItem(IDC_UNBLOCK_NEW_PIN));
        return;
    }
    // A typing slip in the new PIN would leave the card with a PIN nobody knows.
    if (repeated != newPin) {
        PromptMessage("The new PIN code and its repetition differ. Enter the new PIN code again.");
        // Only the repetition is cleared; the PUK and the new PIN stay for another attempt.
        SetDlgItemText(IDC_UNBLOCK_REPEAT, "");
        GotoDlgCtrl(GetDlgItem(IDC_UNBLOCK_REPEAT));
        return;
    }
    // Queued before the dialog closes, because VerifyRuimPuk takes IDOK as the request having been
    // sent; cancelling makes it reject the card instead.
    if (m_host != nullptr)
        m_host->QueueRequest(MakeUnblockPin(puk, newPin));
    EndDialog(IDOK);
}
