// The Message page: message alerts, the voice-mail number and the spam filter's two lists.
#include "settings_sheet.h"

#include <cstring>

#include "lock_dialogs.h"
#include "resource.h"

namespace {

// This excludes the terminator, so the copy in OnOK passes one more.
const int kVoiceMailChars = 12;
const char kVoiceMailChars13[] = "0123456789#*+";
const char kVoiceMailTooLong[] = "The voice-mail number is too long: it can have at most 12 characters.";

bool IsSpamNumber(const CString &text)
{
    // An empty text passes, so a blank entry raises no message; UpdateListButtons and OnOK drop it
    // instead. A '+' or '-' is refused, so "010-1234" fails.
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '#' || c == '*'))
            return false;
    }
    return true;
}

}  // namespace

// Only the two voice-mail radio buttons are mapped here. Notifications from the lists and clicks
// on their buttons are handled in OnCommand, which passes the rest on to this map.
BEGIN_MESSAGE_MAP(CSettings_SMS, CSettingsPage)
    ON_BN_CLICKED(1125, OnVoiceMailOwn)
    ON_BN_CLICKED(1126, OnVoiceMailModem)
END_MESSAGE_MAP()

CSettings_SMS::CSettings_SMS(CSettings &sheet) : CSettingsPage(IDD_SETTINGS_SMS, sheet), m_sms() {}

BOOL CSettings_SMS::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    m_sms = Config().m_sms;
    SetChecked(1124, (m_sms.Option & 0x01) != 0);
    SetChecked(1108, (m_sms.Option & 0x02) != 0);
    SetChecked(1109, (m_sms.Option & 0x04) != 0);
    SetRadio(1125, 1126, (m_sms.Option & 0x20) != 0);
    SetRadio(1130, 1131, (m_sms.Option & 0x10) != 0);

    m_voiceMail.SubclassDlgItem(1201, this);
    m_voiceMailFormat.SetAllowedChars(kVoiceMailChars13, static_cast<int>(std::strlen(kVoiceMailChars13)));
    // The edit control is given a pointer to the page's own format object, so that object has to
    // stay in place while the control is in use.
    m_voiceMail.m_pFormat = &m_voiceMailFormat;
    // The limit applies to typing, not to SetWindowText. A longer stored number therefore still
    // appears in full on the next line, and OnOK has to check the length itself.
    m_voiceMail.SendMessage(EM_LIMITTEXT, kVoiceMailChars);
    m_voiceMail.SetWindowText(m_sms.def_call_center_num);
    m_voiceMail.EnableWindow((m_sms.Option & 0x20) != 0);

    m_numbers.SubclassDlgItem(1123, this);
    m_words.SubclassDlgItem(1016, this);
    m_numbers.ResetContent();
    m_words.ResetContent();
    // Empty slots are skipped, so a row in the list need not have the same index as its stored
    // slot. The strnlen bound stops the read at the end of a field that is filled without a
    // terminator.
    for (int i = 0; i < kMaxEntries; ++i) {
        if (m_sms.sapm_num[i][0] != '\0')
            m_numbers.AddString(CString(m_sms.sapm_num[i], static_cast<int>(strnlen(m_sms.sapm_num[i], sizeof m_sms.sapm_num[i]))));
        if (m_sms.sapm_word[i][0] != '\0')
            m_words.AddString(CString(m_sms.sapm_word[i], static_cast<int>(strnlen(m_sms.sapm_word[i], sizeof m_sms.sapm_word[i]))));
    }
    UpdateListButtons(m_numbers);
    UpdateListButtons(m_words);
    return TRUE;
}

void CSettings_SMS::OnVoiceMailOwn() { m_voiceMail.EnableWindow(TRUE); }

void CSettings_SMS::OnVoiceMailModem() { m_voiceMail.EnableWindow(FALSE); }

void CSettings_SMS::UpdateListButtons(CMyEditListBox &list)
{
    const bool numbers = &list == &m_numbers;
    // Entries left empty go, unless one is being typed.
    if (list.GetEditCtrl() == nullptr) {
        // Counting down keeps the indexes still to be visited valid after a deletion.
        for (int i = list.GetCount() - 1; i >= 0; --i) {
            CString text;
            list.GetText(i, text);
            if (text.IsEmpty())
                list.DeleteString(i);
        }
    }
    // The selection is read after the clean-up, as deleting rows can change it.
    const bool selected = list.GetCurSel() >= 0;
    // For numbers and words in turn, 1119 and 1028 edit the selected entry, 1120 and 1122 delete
    // it, and 1118 and 1121 add one.
    Enable(numbers ? 1119 : 1028, selected);
    Enable(numbers ? 1120 : 1122, selected);
    Enable(numbers ? 1118 : 1121, list.GetCount() < kMaxEntries);
}

void CSettings_SMS::NewEntry(CMyEditListBox &list)
{
    // If the entry last edited is still blank, it is opened again instead of adding another. The
    // index is tested along with the text, because text also stays empty when the index is out of
    // range.
    int index = list.GetEditIndex();
    CString text;
    if (index >= 0 && index < list.GetCount())
        list.GetText(index, text);
    if (index < 0 || index >= list.GetCount() || !text.IsEmpty()) {
        // The limit is tested only when a row would be added, so a blank row can still be filled
        // in a list that already has ten.
        if (list.GetCount() >= kMaxEntries) {
            PromptMessage(IDS_SPAM_FULL);
            return;
        }
        index = list.AddString("");
    }
    list.SetFocus();
    list.SetCurSel(index);
    list.EditItem(index);
}

void CSettings_SMS::EntryChanged(CMyEditListBox &list)
{
    // The row may have gone since the edit, so the index is checked before it is used.
    const int index = list.GetEditIndex();
    if (index < 0 || index >= list.GetCount())
        return;
    CString text;
    list.GetText(index, text);
    const bool numbers = &list == &m_numbers;
    // The stored fields hold 31 and 127 characters and their terminator.
    UINT refusal = 0;
    // The comparison is >= because the field's size includes the terminator: 31 digits fit, 32 are
    // refused. Length is tested before characters, so a number with both problems gets one
    // message.
    if (numbers && text.GetLength() >= static_cast<int>(sizeof m_sms.sapm_num[0]))
        refusal = IDS_SPAM_NUMBER_LONG;
    else if (numbers && !IsSpamNumber(text))
        refusal = IDS_SPAM_NUMBER_CHARS;
    else if (!numbers && text.GetLength() >= static_cast<int>(sizeof m_sms.sapm_word[0]))
        refusal = IDS_SPAM_WORD_LONG;
    if (refusal == 0)
        return;
    PromptMessage(refusal);
    // The entry goes back to what it held before this edit (empty for a new one).
    const CString stored = list.GetTextBeforeEdit();
    list.SetItemText(index, stored);
}

BOOL CSettings_SMS::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CMyEditListBox *list = id == 1123 ? &m_numbers : id == 1016 ? &m_words : nullptr;
    // Control notifications carry the control's window handle in lParam; menu and accelerator
    // commands have 0 there and are not taken for list events.
    if (list != nullptr && lParam != 0) {
        switch (code) {
        case LBN_SELCHANGE:
            UpdateListButtons(*list);
            return TRUE;
        case XTP_LBN_ENDEDIT:
            EntryChanged(*list);
            return TRUE;
        case XTP_LBN_NEWITEM:
            // A full list takes no new entry; nothing the user did not choose is removed.
            if (list->GetCount() >= kMaxEntries) {
                PromptMessage(IDS_SPAM_FULL);
                list->RefuseNewItem();
            }
            return TRUE;
        default:
            break;
        }
    }
    if (code == BN_CLICKED) {
        // Any other id selects m_words too, but that has no effect, since the switch acts only on
        // the six button ids.
        CMyEditListBox &target = (id == 1118 || id == 1119 || id == 1120) ? m_numbers : m_words;
        switch (id) {
        case 1118:
        case 1121:
            NewEntry(target);
            return TRUE;
        case 1119:
        case 1028:
            // A click without a selection does nothing but still counts as handled.
            if (target.GetCurSel() >= 0) {
                target.SetFocus();
                target.EditItem(target.GetCurSel());
            }
            return TRUE;
        case 1120:
        case 1122:
            if (target.GetCurSel() >= 0)
                target.DeleteString(target.GetCurSel());
            // The deletion may have removed the selection or made room in a full list, so the
            // buttons are worked out again.
            UpdateListButtons(target);
            return TRUE;
        default:
            break;
        }
    }
    // The base class must get everything else, or the handlers in the message map would no longer
    // be called.
    return CSettingsPage::OnCommand(wParam, lParam);
}

void CSettings_SMS::OnOK()
{
    // An entry still being typed has to be finished before the lists are read below.
    m_numbers.EndEdit(true);
    m_words.EndEdit(true);
    // With only 1124 checked and 1125 chosen, and 1131 in the other pair, the result is 0x21. The
    // bits must match those read in OnInitDialog.
    m_sms.Option = static_cast<BYTE>((Checked(1124) ? 0x01 : 0) | (Checked(1108) ? 0x02 : 0) |
                                     (Checked(1109) ? 0x04 : 0) | (Radio(1125) ? 0x20 : 0) |
                                     (Radio(1130) ? 0x10 : 0));
    CString number;
    m_voiceMail.GetWindowText(number);
    // A longer number can only come from the stored settings: it is neither cut nor taken.
    if (number.GetLength() > kVoiceMailChars) {
        // The box is enabled only while the user's own number is in use. In that case the return
        // below leaves before the final assignment, so none of this page's values reach the
        // settings object.
        if (m_voiceMail.IsWindowEnabled()) {
            PromptMessage(kVoiceMailTooLong);
            GotoDlgCtrl(&m_voiceMail);
            KeepSheetOpen();
            return;
        }
        number.Empty();   // not the number in use: stays as stored
    }
    // An empty box leaves the previous number in m_sms as it was. The count given to lstrcpynA
    // includes the terminator, so 13 allows all 12 characters.
    if (!number.IsEmpty())
        lstrcpynA(m_sms.def_call_center_num, number, kVoiceMailChars + 1);
    // The entries move up to close gaps; an entry too long for its field is cut.
    for (int list = 0; list < 2; ++list) {
        CMyEditListBox &box = list == 0 ? m_numbers : m_words;
        int slot = 0;
        // Here i runs over the rows and slot over the stored fields: "A", "", "B" ends up in slots
        // 0 and 1. Testing slot as well keeps the writes inside the ten fields.
        for (int i = 0; i < box.GetCount() && slot < kMaxEntries; ++i) {
            CString text;
            box.GetText(i, text);
            if (text.IsEmpty())
                continue;
            if (list == 0)
                lstrcpynA(m_sms.sapm_num[slot], text, sizeof m_sms.sapm_num[slot]);
            else
                lstrcpynA(m_sms.sapm_word[slot], text, sizeof m_sms.sapm_word[slot]);
            ++slot;
        }
        // The unused slots are cleared, otherwise a deleted entry would still be stored and come
        // back when the page is next opened.
        for (; slot < kMaxEntries; ++slot) {
            if (list == 0)
                std::memset(m_sms.sapm_num[slot], 0, sizeof m_sms.sapm_num[slot]);
            else
                std::memset(m_sms.sapm_word[slot], 0, sizeof m_sms.sapm_word[slot]);
        }
    }
    // The block is handed back in one step, after the voice-mail check has passed and both lists
    // are rebuilt.
    Config().m_sms = m_sms;
}
