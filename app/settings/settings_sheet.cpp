// The settings sheet and its General page.
#include "settings_sheet.h"

#include <cstring>

#include "lock_dialogs.h"
#include "proto_codes.h"
#include "proto_requests.h"
#include "resource.h"
#include "toolkit/skin.h"

namespace {

// The sheet that runs on the UI thread, while it runs.
CSettings *s_pOpenSheet = nullptr;

const char kBadUserName[] = "Can not create user profile. Enter different user name.";

}  // namespace

// ---- The pages' common part ----------------------------------------------------------------------

CSettingsPage::CSettingsPage(UINT nIDTemplate, CSettings &sheet) : CPropertyPage(nIDTemplate), m_sheet(sheet) {}

void ApplySkinFont(CWnd *window)
{
    // A page that has not been shown yet has no window and is skipped; it gets the font from its
    // own OnInitDialog.
    if (window == nullptr || window->m_hWnd == nullptr)
        return;
    const WPARAM font = reinterpret_cast<WPARAM>(XTPSkinManager()->GetFont());
    ::SendMessageA(window->m_hWnd, WM_SETFONT, font, TRUE);
    ::EnumChildWindows(
        window->m_hWnd,
        [](HWND child, LPARAM f) {
            ::SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(f), TRUE);
            // TRUE keeps the enumeration going; FALSE would leave the remaining children with
            // their old font.
            return TRUE;
        },
        static_cast<LPARAM>(font));
}

BOOL CSettingsPage::OnInitDialog()
{
    // The derived pages shown here call this before they touch their controls, since the base call
    // completes the dialog's own setup and data exchange.
    CPropertyPage::OnInitDialog();
    m_sheet.ApplySkinFonts();
    return TRUE;
}

CUserConfig &CSettingsPage::Config() { return m_sheet.m_config; }

ISettingsHost &CSettingsPage::Host() { return m_sheet.m_host; }

BOOL CSettingsPage::OnSetActive()
{
    Config().m_uimPageActive = 0;
    return CPropertyPage::OnSetActive();
}

void CSettingsPage::Enable(int id, bool on)
{
    if (HWND h = ::GetDlgItem(m_hWnd, id))
        ::EnableWindow(h, on);
}

void CSettingsPage::Show(int id, bool on)
{
    if (HWND h = ::GetDlgItem(m_hWnd, id))
        ::ShowWindow(h, on ? SW_SHOW : SW_HIDE);
}

// ---- The sheet ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSettings, CPropertySheet)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSettings::CSettings(LPCTSTR pszCaption, CWnd *pParentWnd, CUserConfig &config, ISettingsHost &host,
                     bool openCardPage)
    : CPropertySheet(pszCaption, pParentWnd), m_gen(*this), m_call(*this), m_sms(*this), m_uim(*this),
      m_lockPage(*this), m_info(*this), m_config(config), m_host(host)
{
    // The order fixes the page indexes, and kCardPage (3) must stay the index of m_uim. The page
    // objects are constructed before m_config and m_host are bound, because those are declared
    // after them, so a page constructor must not call Config() or Host().
    AddPage(&m_gen);
    AddPage(&m_call);
    AddPage(&m_sms);
    AddPage(&m_uim);
    AddPage(&m_lockPage);
    AddPage(&m_info);
    if (openCardPage)
        SetActivePage(kCardPage);
}

BOOL CSettings::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    m_host.QueueRequest(MakeHeaderOnly(kReqRingIndex));
    m_host.QueueRequest(MakeHeaderOnly(kReqReply4));
    CString text;
    if (text.LoadString(IDS_BUTTON_OK))
        SetDlgItemText(IDOK, text);
    if (text.LoadString(IDS_BUTTON_CANCEL))
        SetDlgItemText(IDCANCEL, text);
    return TRUE;
}

INT_PTR CSettings::DoModal()
{
    // The previous pointer is kept and put back afterwards, so a sheet opened while another one
    // runs does not make FindOpen lose the outer one.
    CSettings *outer = s_pOpenSheet;
    s_pOpenSheet = this;
    const INT_PTR result = CPropertySheet::DoModal();
    s_pOpenSheet = outer;
    // The page windows are gone by now, but the page objects are members of the sheet, so
    // m_switchTo can still be read below.
    StopPreview();
    if (result == IDOK && !m_gen.m_switchTo.IsEmpty()) {
        // Every page has taken its values: they are saved with the change of user. The modem
        // is told the name the program goes on with, so the two agree.
        m_config.SetCurrentUser(m_gen.m_switchTo, true);
        m_config.SetCurrentUserPass("");
        m_config.HasNetworkFile(m_config.m_userName);
        m_host.QueueRequest(MakeUserLogin(m_config.m_userName, ""));
        // This comes last: the host ends the program here, so the new user must already be set and
        // the login request queued.
        m_host.OnUserChanged();
    }
    return result;
}

void CSettings::OnDestroy()
{
    // A ring tone being tried stops with the sheet.
    StopPreview();
    CPropertySheet::OnDestroy();
}

CSettings *CSettings::FindOpen()
{
    // DoModal sets the pointer before the window is created, so the window is checked as well as
    // the pointer.
    return s_pOpenSheet != nullptr && ::IsWindow(s_pOpenSheet->m_hWnd) ? s_pOpenSheet : nullptr;
}

void CSettings::OnDeviceRingIndex(int index)
{
    if (CSettings *sheet = FindOpen())
        sheet->m_call.SetDeviceRingIndex(static_cast<BYTE>(index));
}

void CSettings::ApplySkinFonts()
{
    // A page added in the constructor needs an entry here too, or it misses the font when the skin
    // changes.
    CSettingsPage *pages[] = {&m_gen, &m_call, &m_sms, &m_uim, &m_lockPage, &m_info};
    for (CSettingsPage *page : pages)
        ApplySkinFont(page);
}

void CSettings::StopPreview() { m_host.StopSounds(false); }

// ---- General page ------------------------------------------------------------------------------------

const COLORREF CSettings_Gen::kSwatches[5] = {RGB(255, 255, 255), RGB(203, 161, 126), RGB(136, 190, 126),
                                              RGB(136, 126, 126), RGB(156, 149, 194)};

BEGIN_MESSAGE_MAP(CSettings_Gen, CSettingsPage)
    ON_CONTROL(CBN_SELCHANGE, 1170, OnColorChange)
END_MESSAGE_MAP()

CSettings_Gen::CSettings_Gen(CSettings &sheet) : CSettingsPage(IDD_SETTINGS_GENERAL, sheet), m_general() {}

bool CSettings_Gen::IsValidUserName(const CString &name)
{
    // Rejecting an empty name first also makes the index of the last character below valid.
    if (name.IsEmpty() || name.GetLength() > 64 || name == "." || name == "..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        // The unsigned type keeps characters from 0x80 up from turning negative and being refused
        // as control characters. A zero byte is caught by the first test, before strchr could
        // match it to its own terminator.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 32 || std::strchr("\\/:*?<>|\"", c) != nullptr)
            return false;
    }
    // Windows drops trailing dots and spaces from folder names.
    const char last = name[name.GetLength() - 1];
    return last != '.' && last != ' ';
}

BOOL CSettings_Gen::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    // The copy is taken only here. The framework sends OnOK only to pages that were created, so a
    // page never visited does not overwrite the stored settings with its empty block.
    m_general = Config().m_general;
    SetChecked(1052, (m_general.globalOption & 0x01) != 0);
    SetChecked(1053, (m_general.globalOption & 0x02) != 0);
    SetChecked(1054, (m_general.userOption & 0x04) != 0);
    SetRadio(1132, 1133, (m_general.userOption & 0x08) != 0);

    m_colorCombo.SubclassDlgItem(1170, this);
    // The text is only a placeholder, as WindowProc paints the items. What counts is that there
    // are five, one for each entry of kSwatches.
    for (int i = 0; i < 5; ++i)
        m_colorCombo.AddString("color");
    m_colorCombo.SetCurSel(m_general.Color_idx);

    m_userCombo.SubclassDlgItem(1178, this);
    Config().ListUserFolders(userList);
    currentUserIndex = -1;
    int index = 0;
    // The names are separated by '|'. For "Ann|Bob" the first pass takes 0 to 3 and moves start to
    // 4; the second finds no bar, takes the rest up to 7 and sets start to 8, which ends the loop.
    // An empty list adds nothing.
    for (int start = 0; start < userList.GetLength(); ++index) {
        int bar = userList.Find('|', start);
        if (bar < 0)
            bar = userList.GetLength();
        const CString name = userList.Mid(start, bar - start);
        m_userCombo.AddString(name);
        if (currentUserIndex < 0 && name.CompareNoCase(Config().m_userName) == 0)
            currentUserIndex = index;
        start = bar + 1;
    }
    // The current user is always offered, also before the folder has its data.
    if (currentUserIndex < 0 && !Config().m_userName.IsEmpty())
        currentUserIndex = m_userCombo.AddString(Config().m_userName);
    // With no current user the index is still -1, which leaves the combo without a selection.
    m_userCombo.SetCurSel(currentUserIndex);
    Enable(1177, false);
    return TRUE;
}

LRESULT CSettings_Gen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // An owner-drawn combo sends its draw requests to its parent, with the control's id in wParam,
    // so they are answered here rather than in the combo.
    if (message == WM_DRAWITEM && wParam == 1170) {
        const auto *dis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
        RECT rc = dis->rcItem;
        const bool selected = (dis->itemState & ODS_SELECTED) != 0;
        ::FillRect(dis->hDC, &rc, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        // For a combo with nothing selected itemID is -1, which is huge as an unsigned value. The
        // test then leaves just the background and keeps the index inside kSwatches.
        if (dis->itemID < 5) {
            ::InflateRect(&rc, -2, -2);
            HBRUSH swatch = ::CreateSolidBrush(kSwatches[dis->itemID]);
            ::FillRect(dis->hDC, &rc, swatch);
            ::DeleteObject(swatch);
            ::FrameRect(dis->hDC, &rc, ::GetSysColorBrush(COLOR_WINDOWTEXT));
        }
        return TRUE;
    }
    return CSettingsPage::WindowProc(message, wParam, lParam);
}

void CSettings_Gen::OnColorChange()
{
    const int sel = m_colorCombo.GetCurSel();
    if (sel < 0)
        return;
    // The colour is tried at once, but m_general is left alone: OnOK reads the combo again, and
    // OnCancel applies the stored index.
    Config().ApplySkinColor(sel);
    m_sheet.ApplySkinFonts();
}

// The framework calls this when the user changes to another page and also before OK is carried
// out; FALSE keeps the page in front. A new name is therefore confirmed each time the page is
// left, and m_switchTo is set only after that confirmation.
BOOL CSettings_Gen::OnKillActive()
{
    CString name;
    m_userCombo.GetWindowText(name);
    // Case is ignored, so typing "ANNA" while "Anna" is the current user counts as no change.
    if (name.CompareNoCase(Config().m_userName) == 0) {
        m_switchTo.Empty();
        return TRUE;
    }
    // Nothing is created here: the folder comes with the change of user, once the sheet is
    // accepted.
    if (IsValidUserName(name)) {
        if (PromptMessage(IDS_USER_SWITCH_ASK, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
            m_switchTo = name;
            return TRUE;
        }
    } else {
        PromptMessage(kBadUserName);
    }
    m_switchTo.Empty();
    // The box returns to the current user, so the refused name is not asked about again at the
    // next attempt to leave.
    m_userCombo.SetCurSel(currentUserIndex);
    return FALSE;
}

void CSettings_Gen::OnOK()
{
    // Both bytes are built anew from the controls: with 1052 and 1053 checked the first is 0x03. A
    // new option needs its bit here as well as in OnInitDialog.
    m_general.globalOption = static_cast<BYTE>((Checked(1052) ? 0x01 : 0) | (Checked(1053) ? 0x02 : 0));
    m_general.userOption = static_cast<BYTE>((Checked(1054) ? 0x04 : 0) | (Radio(1132) ? 0x08 : 0));
    const int color = m_colorCombo.GetCurSel();
    if (color >= 0)
        m_general.Color_idx = static_cast<BYTE>(color);
    Config().ApplyGeneralOptions(m_general);
    // This can only withdraw a switch, never start one, because the user's consent is obtained in
    // OnKillActive. DoModal acts on what remains in m_switchTo after the pages have handed over
    // their values.
    CString name;
    m_userCombo.GetWindowText(name);
    if (name.CompareNoCase(Config().m_userName) == 0 || !IsValidUserName(name))
        m_switchTo.Empty();
}

void CSettings_Gen::OnCancel()
{
    // Undo a colour tried on the page.
    Config().ApplySkinColor(Config().m_general.Color_idx);
}
