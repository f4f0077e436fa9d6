// The Call page: call alerts, the ring tone and its preview, the modem's call options and the
// international prefix.
#include "settings_sheet.h"

#include <commdlg.h>

#include <cstring>

#include "lock_dialogs.h"
#include "resource.h"

namespace {

// Edits a copy of the call settings and hands it over as a whole when the sheet is accepted.
// OnInitDialog spreads the Option bits over check boxes and radio pairs, and OnOK gathers them
// again with the same ids and bits, so the two must change together. The ring choice lives in the
// combo and the path field until OnOK; m_call keeps the last accepted choice, to which a cancelled
// file pick returns. The modem's ring is shown in a disabled combo and is not written back.
const int kTuneItems = 10;          // items 0-9: built-in tunes 1-10; item 10: a file
const int kFileItem = 10;
const int kFirstTuneResource = 212;
const int kMaxPrefixChars = 9;
const char kPrefixTooLong[] = "Too Long Internation Code.\n Please input under 10.";
const char kMp3Refused[] = "This mp3 file format couldn't play on this dialer";

// The open-file dialog for a ring-tone file.
bool PickRingFile(CWnd *parent, CString &path)
{
    CString filter;
    filter.LoadString(IDS_RING_FILTER);
    std::string zeros(filter.GetString());
    // The file dialog wants NUL-separated pairs ended by an extra NUL, so "Wave|*.wav" becomes
    // "Wave", NUL, "*.wav", NUL, NUL. A std::string can hold the embedded NULs.
    for (char &c : zeros)
        if (c == '|')
            c = '\0';
    zeros.push_back('\0');
    // The zeroed buffer matters: its content on entry is taken as the initial file name.
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = parent != nullptr ? parent->m_hWnd : nullptr;
    ofn.lpstrFilter = zeros.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!::GetOpenFileNameA(&ofn))
        return false;
    path = file;
    return true;
}

// lstrcpynA copies at most size - 1 characters and terminates, so longer text is cut to fit.
void CopyText(char *field, size_t size, const CString &text) { lstrcpynA(field, text, static_cast<int>(size)); }

}  // namespace

CSettings_Call::PickFileFn CSettings_Call::s_pfnPickFile = &PickRingFile;

BEGIN_MESSAGE_MAP(CSettings_Call, CSettingsPage)
    ON_CONTROL(CBN_SELCHANGE, 1116, OnRingChange)
    ON_BN_CLICKED(1055, OnPlay)
    ON_BN_CLICKED(1224, OnPlusAsIs)
    ON_BN_CLICKED(1225, OnPlusReplaced)
END_MESSAGE_MAP()

CSettings_Call::CSettings_Call(CSettings &sheet) : CSettingsPage(IDD_SETTINGS_CALL, sheet), m_call() {}

BOOL CSettings_Call::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    m_call = Config().m_call;
    SetChecked(1107, (m_call.Option & 0x01) != 0);
    SetChecked(1108, (m_call.Option & 0x02) != 0);
    SetChecked(1109, (m_call.Option & 0x04) != 0);
    SetRadio(1110, 1111, (m_call.Option & 0x08) != 0);
    SetRadio(1112, 1113, (m_call.Option & 0x10) != 0);
    SetRadio(1114, 1115, (m_call.Option & 0x20) != 0);
    SetRadio(1224, 1225, (m_call.Option & 0x40) != 0);

    m_prefix.SubclassDlgItem(1223, this);
    m_prefixFormat.SetAllowedChars(kEditNumChars, static_cast<int>(std::strlen(kEditNumChars)));
    m_prefix.m_pFormat = &m_prefixFormat;
    m_prefix.SendMessage(EM_LIMITTEXT, sizeof m_call.intcall_code - 1);
    m_prefix.SetWindowText(m_call.intcall_code);
    // With bit 0x40 set the plus is kept as it is, so the prefix can be edited only while the bit
    // is clear.
    m_prefix.EnableWindow((m_call.Option & 0x40) == 0);

    m_ringCombo.SubclassDlgItem(1116, this);
    CString text;
    // The string ids must be consecutive: ten tunes and then the file item, in the order that the
    // index arithmetic relies on.
    for (int i = 0; i <= kFileItem; ++i) {
        text.LoadString(IDS_RING_TUNE_1 + i);
        m_ringCombo.AddString(text);
    }
    RestoreRingChoice();

    m_modemRingCombo.SubclassDlgItem(1118, this);
    for (int i = 0; i < 5; ++i) {
        text.LoadString(IDS_MODEM_RING_1 + i);
        m_modemRingCombo.AddString(text);
    }
    // The index may have arrived before this control existed; SetDeviceRingIndex stored it for
    // this line.
    m_modemRingCombo.SetCurSel(deviceRingIndex);
    m_modemRingCombo.EnableWindow(FALSE);
    return TRUE;
}

// ring_index counts from 1 and the list from 0, so ring_index 3 selects item 2. Values outside 1
// to 10, 0 among them, mean a file and show ring_path.
void CSettings_Call::RestoreRingChoice()
{
    if (m_call.ring_index >= 1 && m_call.ring_index <= kTuneItems) {
        m_ringCombo.SetCurSel(m_call.ring_index - 1);
        SetDlgItemText(1117, "");
    } else {
        m_ringCombo.SetCurSel(kFileItem);
        SetDlgItemText(1117, m_call.ring_path);
    }
}

void CSettings_Call::SetDeviceRingIndex(BYTE index)
{
    deviceRingIndex = index;
    if (m_modemRingCombo.m_hWnd != nullptr)
        m_modemRingCombo.SetCurSel(index);
}

void CSettings_Call::OnRingChange()
{
    const int sel = m_ringCombo.GetCurSel();
    if (sel < 0)
        return;
    if (sel < kFileItem) {
        SetDlgItemText(1117, "");
        return;
    }
    CString path;
    // A null picker counts as a cancelled pick. With ring_index 3 accepted, choosing item 5, then
    // the file item and cancelling returns to item 2, not 5. SetCurSel sends no CBN_SELCHANGE, so
    // restoring does not come back here.
    if (s_pfnPickFile != nullptr && s_pfnPickFile(this, path))
        SetDlgItemText(1117, path);
    else
        RestoreRingChoice();
}

void CSettings_Call::OnPlay()
{
    const int sel = m_ringCombo.GetCurSel();
    if (sel < 0)
        return;
    // Whatever plays stops (a ringing alert too), and the player forgets its tune files.
    Host().StopSounds(true);
    if (sel < kFileItem) {
        // The tune resources are consecutive: item 0 is 212 and item 3 is 215.
        Host().PlayTune(kFirstTuneResource + sel);
        return;
    }
    CString path;
    GetDlgItemText(1117, path);
    if (path.IsEmpty())
        return;
    CString upper = path;
    upper.MakeUpper();
    if (upper.Find(".WAV") >= 0)
        Host().PlayWave(path);
    else if (upper.Find(".MP3") >= 0) {
        if (!Host().PlayMp3(path))
            PromptMessage(kMp3Refused, MB_ICONINFORMATION);
    } else
        Host().PlayFile(path);
}

void CSettings_Call::OnPlusAsIs() { m_prefix.EnableWindow(FALSE); }

void CSettings_Call::OnPlusReplaced() { m_prefix.EnableWindow(TRUE); }

void CSettings_Call::OnOK()
{
    CString prefix;
    m_prefix.GetWindowText(prefix);
    // Checked before anything is changed, so a refusal leaves m_call and the configuration alone.
    if (prefix.GetLength() > kMaxPrefixChars) {
        PromptMessage(kPrefixTooLong);
        GotoDlgCtrl(&m_prefix);
        KeepSheetOpen();
        return;
    }
    CallSettings call = m_call;
    // Boxes 1107 and 1224 alone give 0x01 | 0x40 = 0x41.
    call.Option = static_cast<BYTE>((Checked(1107) ? 0x01 : 0) | (Checked(1108) ? 0x02 : 0) |
                                    (Checked(1109) ? 0x04 : 0) | (Radio(1110) ? 0x08 : 0) |
                                    (Radio(1112) ? 0x10 : 0) | (Radio(1114) ? 0x20 : 0) |
                                    (Radio(1224) ? 0x40 : 0));
    const int sel = m_ringCombo.GetCurSel();
    if (sel >= 0 && sel < kFileItem) {
        call.ring_index = static_cast<BYTE>(sel + 1);
        call.ring_path[0] = '\0';
    } else if (sel == kFileItem) {
        CString path;
        GetDlgItemText(1117, path);
        // The file item without a path keeps the earlier ring choice, as does a combo with no
        // selection.
        if (!path.IsEmpty()) {
            call.ring_index = 0;
            CopyText(call.ring_path, sizeof call.ring_path, path);
        }
    }
    // An empty field keeps the earlier prefix instead of storing an empty one.
    if (!prefix.IsEmpty())
        CopyText(call.intcall_code, sizeof call.intcall_code, prefix);
    m_call = call;
    Config().ApplyCallOptions(m_call);
}
