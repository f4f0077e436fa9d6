// The Card page (the card's PIN lock and PIN change) and the Lock page (lock options and code).
#include "settings_sheet.h"

#include "lock_dialogs.h"
#include "proto_requests.h"
#include "resource.h"

namespace {

// Turns the choices on two settings pages into card requests and lock options. The card page works
// on a PIN status copied when it opens; clicks choose a task in mode and show or hide the
// current-PIN field, and requests are queued only from OnApply, after validation. m_uimPageActive
// ties the pages together: the card page sets it on activation, the lock page clears it, and
// OnApply sends nothing while it is clear. The lock page edits its own copy of the lock settings
// and hands the options over in OnOK, while a changed code is passed on at once.
const int kPinChars = 4;
const char kEnterPinLabel[] = "Enter PIN code :";
const char kLockFirst[] = "Should be enabled lock option prior to change your PIN code";
const char kEnterCurrentPin[] = "Enter current PIN code";
const char kEnterNewPin[] = "Enter new PIN code";
const char kPinTooLong[] = "Too long PIN code. PIN code  length is up to 4 digits.";
const char kPinNotDigits[] = "A PIN code has 4 digits.";
const char kPinRepeatDiffers[] = "The new PIN code and its repetition differ. Enter the new PIN code again.";
const char kSelectTask[] = "Select one of the option";
const char kCodeKeptForLater[] =
    "The new lock code is kept and saved as soon as your settings have been read from the modem.";
const char kCodeNotSaved[] =
    "The new lock code could not be saved. It is in use until the program ends, which saves it again; "
    "if that fails too, the lock code saved before stays in force.";

// Four digits: anything else would only spend one of the card's tries.
bool IsPin(const CString &pin)
{
    if (pin.GetLength() != kPinChars)
        return false;
    for (int i = 0; i < pin.GetLength(); ++i)
        if (pin[i] < '0' || pin[i] > '9')
            return false;
    return true;
}

// The controls that follow the card's state, and the lock pairs of the Lock page.
const int kCardControls[] = {1233, 1234, 1048, 1049, 1050, 1031, 1032, 1188, 1191, 1192, 1189, 1190};
// The yes button stands for a set bit, the no button for a clear one. Both filling and reading the
// Lock page walk the table below, which keeps ids and bits in step.
struct LockPair {
    int yes, no;
    BYTE bit;
};
const LockPair kLockPairs[] = {{1134, 1135, 0x01}, {1136, 1137, 0x02}, {1035, 1036, 0x04},
                               {1037, 1038, 0x08}, {1039, 1040, 0x10}, {1043, 1044, 0x20}};

}  // namespace

// ---- Card page ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSettings_UIM, CSettingsPage)
    ON_BN_CLICKED(1031, OnLockOn)
    ON_BN_CLICKED(1032, OnLockOff)
    ON_BN_CLICKED(1233, OnTaskLock)
    ON_BN_CLICKED(1234, OnTaskChange)
    ON_CONTROL(EN_CHANGE, 1049, OnNewPinChange)
    ON_CONTROL(EN_CHANGE, 1050, OnNewPinChange)
END_MESSAGE_MAP()

CSettings_UIM::CSettings_UIM(CSettings &sheet) : CSettingsPage(IDD_SETTINGS_CARD, sheet) {}

BOOL CSettings_UIM::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    m_pinStatus = Config().g_pinStatus.Get();
    CheckRadioButton(m_hWnd, 1233, 1234, 1233);
    for (int id : {1048, 1049, 1050})
        SendDlgItemMessageA(m_hWnd, id, EM_LIMITTEXT, kPinChars, 0);
    // A nonzero lockState means the PIN lock is off, so 1032 starts checked. This is the baseline
    // against which a later click counts as a change.
    initialLockRadio = m_pinStatus.lockState != 0 ? 1032 : 1031;
    CheckRadioButton(m_hWnd, 1031, 1032, initialLockRadio);
    mode = 1233;
    // With no PIN tries but PUK tries left the state is 1, with neither it is 2; both disable the
    // controls, and only state 0 enables them.
    UpdateCardControls(m_pinStatus.pinLeft > 0 ? 0 : m_pinStatus.pukLeft > 0 ? 1 : 2);
    Enable(1049, false);
    Enable(1050, false);
    ShowPinEntry(false);
    return TRUE;
}

BOOL CSettings_UIM::OnSetActive()
{
    Config().m_uimPageActive = 1;
    return CPropertyPage::OnSetActive();
}

void CSettings_UIM::UpdateCardControls(int state)
{
    for (int id : kCardControls)
        Enable(id, state == 0);
}

void CSettings_UIM::ShowPinEntry(bool show)
{
    // A PIN typed for another purpose never stays behind a hidden field.
    if (!show)
        SetDlgItemText(1048, "");
    SetDlgItemText(1188, show ? kEnterPinLabel : "");
    Show(1048, show);
    Show(1188, show);
    if (show)
        GotoDlgCtrl(GetDlgItem(1048));
}

// Going back to the card's present state needs no PIN, so the entry is hidden and emptied. The
// other button records the wanted state in lockOff and asks for the PIN.
void CSettings_UIM::ChooseLockRadio(int id)
{
    if (id == initialLockRadio) {
        ShowPinEntry(false);
        return;
    }
    lockOff = id == 1032 ? 1 : 0;
    ShowPinEntry(true);
}

void CSettings_UIM::OnLockOn() { ChooseLockRadio(1031); }

void CSettings_UIM::OnLockOff() { ChooseLockRadio(1032); }

void CSettings_UIM::OnTaskLock()
{
    CheckRadioButton(m_hWnd, 1233, 1234, 1233);
    CheckRadioButton(m_hWnd, 1031, 1032, initialLockRadio);
    // Takes the unchanged branch, which clears a PIN typed for the change task.
    ChooseLockRadio(initialLockRadio);
    Enable(1031, true);
    Enable(1032, true);
    Enable(1049, false);
    Enable(1050, false);
    mode = 1233;
}

void CSettings_UIM::OnTaskChange()
{
    // The change is refused while the lock is off, going by the status copied when the page
    // opened. OnTaskLock then puts the radios back, since the click has already moved them.
    if (Config().m_uimPageActive && m_pinStatus.lockState != 0) {
        PromptMessage(kLockFirst);
        OnTaskLock();
        return;
    }
    SetDlgItemText(1049, "");
    SetDlgItemText(1050, "");
    Enable(1049, true);
    Enable(1050, true);
    Enable(1031, false);
    Enable(1032, false);
    ShowPinEntry(false);
    mode = 1234;
    GotoDlgCtrl(GetDlgItem(1049));
}

void CSettings_UIM::OnNewPinChange()
{
    CString newPin, repeated;
    GetDlgItemText(1049, newPin);
    GetDlgItemText(1050, repeated);
    newPinTyped = !newPin.IsEmpty() || !repeated.IsEmpty();
    const bool match = newPinTyped && newPin == repeated;
    CString shown;
    GetDlgItemText(1188, shown);
    // The label text tells whether the PIN entry is showing. Acting only when that changes avoids
    // moving the focus at every keystroke. With "1234" as the new PIN, repeating "123" keeps the
    // entry hidden and the fourth digit opens it.
    if (match != !shown.IsEmpty())
        ShowPinEntry(match);
}

// Returns 0 when the entries can be sent, otherwise a number that ShowPinMessage handles. The
// first failing test decides: a current PIN "12" with matching new PINs "1234" passes the length
// cap and ends as 4.
int CSettings_UIM::ValidatePinChange()
{
    CString current, newPin, repeated;
    GetDlgItemText(1048, current);
    GetDlgItemText(1049, newPin);
    GetDlgItemText(1050, repeated);
    if (newPin.IsEmpty() || repeated.IsEmpty())
        return 2;
    if (newPin != repeated)
        return 5;
    if (current.IsEmpty())
        return 1;
    if (current.GetLength() > kPinChars || newPin.GetLength() > kPinChars)
        return 3;
    if (!IsPin(current) || !IsPin(newPin))
        return 4;
    return 0;
}

void CSettings_UIM::ShowPinMessage(int result)
{
    switch (result) {
    case 1:
        PromptMessage(kEnterCurrentPin);
        ShowPinEntry(true);
        break;
    case 2:
        PromptMessage(kEnterNewPin);
        GotoDlgCtrl(GetDlgItem(1049));
        break;
    case 3:
        PromptMessage(kPinTooLong);
        GotoDlgCtrl(GetDlgItem(1048));
        break;
    case 4:
        PromptMessage(kPinNotDigits);
        GotoDlgCtrl(GetDlgItem(1048));
        break;
    case 5:
        PromptMessage(kPinRepeatDiffers);
        SetDlgItemText(1050, "");
        GotoDlgCtrl(GetDlgItem(1050));
        break;
    default:
        break;
    }
}

void CSettings_UIM::StorePins()
{
    CString current, newPin;
    GetDlgItemText(1048, current);
    GetDlgItemText(1049, newPin);
    // Hands over both PINs before queueing the check of the current one; the change itself is not
    // requested here.
    Host().StorePinChange(current, newPin);
    Host().QueueRequest(MakeVerifyPin(current));
    for (int id : {1048, 1049, 1050})
        SetDlgItemText(id, "");
}

BOOL CSettings_UIM::OnApply()
{
    // The card acts only when this page is the one shown as the sheet is accepted.
    if (!Config().m_uimPageActive)
        return CPropertyPage::OnApply();
    if (mode == 1233) {
        const int chosen = IsDlgButtonChecked(m_hWnd, 1031) == BST_CHECKED ? 1031 : 1032;
        // An unchanged lock choice queues nothing and still lets the sheet apply.
        if (chosen != initialLockRadio) {
            CString pin;
            GetDlgItemText(1048, pin);
            if (!IsPin(pin)) {
                // A card try is spent only on something that can be a PIN.
                PromptMessage(pin.IsEmpty() ? kEnterCurrentPin
                                            : pin.GetLength() > kPinChars ? kPinTooLong : kPinNotDigits);
                ShowPinEntry(true);
                Enable(1049, false);
                Enable(1050, false);
                // FALSE keeps the sheet open with the task still pending.
                return FALSE;
            }
            Host().QueueRequest(MakeSetPinLock(static_cast<uint8_t>(lockOff), pin));
            SetDlgItemText(1048, "");
        }
    } else if (mode == 1234) {
        const int result = ValidatePinChange();
        // newPinTyped is kept by the edit notifications; if it is off, the case is reported as a
        // missing new PIN, result 2.
        if (result != 0 || !newPinTyped) {
            ShowPinMessage(result != 0 ? result : 2);
            Enable(1031, false);
            Enable(1032, false);
            return FALSE;
        }
        StorePins();
    } else {
        PromptMessage(kSelectTask);
        for (int id : {1049, 1050, 1031, 1032})
            Enable(id, false);
        return FALSE;
    }
    // No task is pending once its request is queued; if OnApply runs again with the page active,
    // it asks for a task instead of sending the request twice.
    mode = -1;
    return CPropertyPage::OnApply();
}

// CPropertyPage::OnApply calls this, so the flag stays set until our OnApply has tested it and
// queued its request.
void CSettings_UIM::OnOK() { Config().m_uimPageActive = 0; }

void CSettings_UIM::OnCancel()
{
    Config().m_uimPageActive = 0;
    mode = -1;
}

// ---- Lock page ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSettings_Lock, CSettingsPage)
    ON_BN_CLICKED(1173, OnChangeLockcode)
END_MESSAGE_MAP()

CSettings_Lock::CSettings_Lock(CSettings &sheet) : CSettingsPage(IDD_SETTINGS_LOCK, sheet), m_lock() {}

BOOL CSettings_Lock::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    m_lock = Config().m_lock;
    Config().m_lockChanged = 0;
    for (const LockPair &p : kLockPairs)
        SetRadio(p.yes, p.no, (m_lock.Option & p.bit) != 0);
    return TRUE;
}

BOOL CSettings_Lock::OnSetActive()
{
    Config().m_uimPageActive = 0;
    if (askOnActivate) {
        // The page is made before it is first shown; it takes its copy again once the code was
        // given, since the check fills in a missing code and may lift the locked state.
        if (!Config().CheckLockCode(CUserConfig::kLockAlways, this))
            return FALSE;
        // Cleared only after the code was accepted, so a refused activation asks again next time.
        askOnActivate = 0;
        m_lock = Config().m_lock;
        for (const LockPair &p : kLockPairs)
            SetRadio(p.yes, p.no, (m_lock.Option & p.bit) != 0);
    }
    return CPropertyPage::OnSetActive();
}

// Passes the new code on without waiting for OnOK. The page's copy is updated as well, so a second
// change in the same session expects the new code as the current one.
void CSettings_Lock::OnChangeLockcode()
{
    CChangeLockcode dlg(this);
    dlg.current = m_lock.code;
    if (dlg.DoModal() != IDOK)
        return;
    codeChanged = 1;
    newCode = dlg.current;
    lstrcpynA(m_lock.code, newCode, sizeof m_lock.code);
    switch (Config().StoreLockCodeNow(newCode)) {
    case CUserConfig::LockCodeWrite::stored:
        break;
    case CUserConfig::LockCodeWrite::keptForLater:
        PromptMessage(kCodeKeptForLater, MB_ICONINFORMATION);
        break;
    case CUserConfig::LockCodeWrite::failed:
        PromptMessage(kCodeNotSaved, MB_ICONWARNING);
        break;
    }
}

void CSettings_Lock::OnOK()
{
    // A page whose code was never given changes nothing.
    if (askOnActivate)
        return;
    // Starts from 0, so locks answered no lose their bit: yes on 1134 and 1035 alone gives 0x01 |
    // 0x04 = 0x05.
    BYTE option = 0;
    for (const LockPair &p : kLockPairs)
        if (Radio(p.yes))
            option |= p.bit;
    m_lock.Option = option;
    if (codeChanged && newCode != m_lock.code)
        lstrcpynA(m_lock.code, newCode, sizeof m_lock.code);
    Config().ApplyLockOptions(m_lock);
    Config().m_lockChanged = 1;
    // With the locked state on, CheckLockCode uses up this flag to refuse the next action without
    // prompting.
    if (m_lock.Option & 0x01)
        Config().m_skipLockPromptOnce = 1;
}
