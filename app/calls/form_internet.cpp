// CFormInternet and CNetworkDlg.
#include "form_internet.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "event_message.h"
#include "menu_pictures.h"
#include "profile_store.h"
#include "proto_requests.h"
#include "resource.h"
#include "special_edit.h"

namespace {

// Keeps the connection profiles as rows of a list view and runs the data connection made from
// them. The list itself is the store: adding, editing or deleting changes rows, and SaveProfiles
// then writes the rows to the profile file. Dial reads the chosen row, starts RAS and opens a
// session in m_bOnline, while HangUp and OnDataSessionEnded close it through EndSession, which
// writes the log entry. Settings, messages, modem requests and the log go through this one host
// pointer, which SetHost has to fill before the commands do anything. The profile dialog only
// fills its own m_profile; the form copies that into a row after OK.
IInternetFormHost* g_host = nullptr;

constexpr int kStatusLabel = 1218;
constexpr int kAddProfile = 1020;
constexpr int kDeleteProfile = 1024;
constexpr int kEditProfile = 1027;
constexpr int kProfileMenu = 311;
constexpr UINT kDataCallDial = 1;
constexpr UINT kDataCallHangUp = 2;

// The profile dialog's controls.
constexpr int kDlgName = 1107;
constexpr int kDlgNumber = 1104;
constexpr int kDlgUser = 1105;
constexpr int kDlgPassword = 1106;
constexpr UINT kNetworkDlgTemplate = 165;

// A text of the language library, or the fallback when it has none.
CString Text(UINT id, const char* fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

// The buffer ends longer texts at 1023 characters, so a field read back from the list is never
// longer than that.
std::string ItemText(HWND list, int row, int column)
{
    char buf[1024] = {};
    ListView_GetItemText(list, row, column, buf, sizeof buf);
    return buf;
}

// Lives on the stack of SortByColumn, which is enough because the sort finishes before the call
// returns.
struct SortContext {
    HWND list;
    int column;
    bool ascending;
};

// Called through ListView_SortItemsEx, which passes row indexes. Plain ListView_SortItems would
// pass each row's lParam, and AppendRow leaves that at 0 for every row, so all rows would look
// alike. Case is ignored.
int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM param)
{
    const SortContext* s = reinterpret_cast<const SortContext*>(param);
    const int r = lstrcmpiA(ItemText(s->list, int(a), s->column).c_str(), ItemText(s->list, int(b), s->column).c_str());
    return s->ascending ? r : -r;
}

}  // namespace

IMPLEMENT_DYNCREATE(CFormInternet, RCFormView)

BEGIN_MESSAGE_MAP(CFormInternet, RCFormView)
    ON_BN_CLICKED(IDC_CONNECT, CFormInternet::OnConnect)
    ON_BN_CLICKED(IDC_AUTO_CONNECT, CFormInternet::OnAutoConnect)
    ON_BN_CLICKED(kAddProfile, CFormInternet::OnAddProfile)
    ON_BN_CLICKED(kEditProfile, CFormInternet::OnEditProfile)
    ON_BN_CLICKED(kDeleteProfile, CFormInternet::OnDeleteProfile)
    ON_MESSAGE(WM_NOTIFY, CFormInternet::OnNotifyMessage)
    ON_MESSAGE(WM_CONTEXTMENU, CFormInternet::OnContextMenuMessage)
END_MESSAGE_MAP()

CFormInternet::CFormInternet() : RCFormView(IDD_FORM_INTERNET) {}

CFormInternet::~CFormInternet() = default;

// The pointer is shared by every form and dialog and is not owned here.
void CFormInternet::SetHost(IInternetFormHost* host) { g_host = host; }

IInternetFormHost* CFormInternet::Host() { return g_host; }

// Null until the form's window exists, which is why callers test the result before they touch the
// list.
HWND CFormInternet::List() const { return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_LIST) : nullptr; }

// ---------------------------------------------------------------------------------------------
// Creation

void CFormInternet::OnInitialUpdate()
{
    RCFormView::OnInitialUpdate();
    m_nSortColumn = 0;
    m_bSortAscending = true;
    m_lastReceived = m_lastSent = 0;

    HWND list = List();
    if (list != nullptr) {
        ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
        // Columns 0-2 are shown; 3-11 keep the rest of a profile out of sight.
        const struct {
            UINT text;
            const char* fallback;
            int width;
        } shown[] = {{89, "Profile", 120}, {90, "User name", 100}, {91, "Number", 104}};
        // One column for each profile field, in field order, since Row and SetRow use the field
        // index as the column index. A column of width 0 still holds its text.
        for (int c = 0; c < kProfileFieldCount; ++c) {
            LVCOLUMNA col = {};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            CString title = c < 3 ? Text(shown[c].text, shown[c].fallback) : CString("Item1");
            col.pszText = const_cast<char*>(title.GetString());
            col.cx = c < 3 ? shown[c].width : 0;
            col.iSubItem = c;
            ListView_InsertColumn(list, c, &col);
        }
        // Has to follow the column loop, because the sort arrow is set on header items that exist
        // only once the columns do.
        SortByColumn(0, true);
    }
    // A connection may already be running when the form opens, so the caption comes from RAS and
    // not from a default.
    SetConnectCaption(HasRasConnection() != FALSE);
    for (int id : {1229, 1230, 1231, 1232})
        if (HWND w = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(w, SW_HIDE);
    if (HWND w = ::GetDlgItem(m_hWnd, 1221)) ::ShowWindow(w, SW_SHOW);
}

// ---------------------------------------------------------------------------------------------
// The list as the store of the profiles

ConnectionProfile CFormInternet::Row(int row) const
{
    ConnectionProfile p;
    HWND list = List();
    if (list == nullptr || row < 0) return p;
    for (int c = 0; c < kProfileFieldCount; ++c) p[c] = ItemText(list, row, c);
    return p;
}

// Expects an existing list and a valid row; neither is tested. The const_cast is needed because
// the structure has a writable text pointer, though setting only reads it.
void CFormInternet::SetRow(int row, const ConnectionProfile& p)
{
    HWND list = List();
    for (int c = 0; c < kProfileFieldCount; ++c)
        ListView_SetItemText(list, row, c, const_cast<char*>(p[c].c_str()));
}

int CFormInternet::AppendRow(const ConnectionProfile& p)
{
    HWND list = List();
    if (list == nullptr) return -1;
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // An index equal to the count puts the row at the end. The list is not sorted again, so a new
    // profile stays last until a header is clicked.
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<char*>(p[0].c_str());
    const int row = ListView_InsertItem(list, &item);
    // The insert fills only the first column; SetRow writes the others, using the index the
    // control returned.
    if (row >= 0) SetRow(row, p);
    return row;
}

// The rows come in their displayed order, so sorting the list also changes the order in which
// SaveProfiles stores them.
std::vector<ConnectionProfile> CFormInternet::Profiles() const
{
    std::vector<ConnectionProfile> out;
    HWND list = List();
    const int n = list != nullptr ? ListView_GetItemCount(list) : 0;
    for (int r = 0; r < n; ++r) out.push_back(Row(r));
    return out;
}

// Replaces all rows and so drops the selection; LoadProfiles selects a row again afterwards.
void CFormInternet::FillList(const std::vector<ConnectionProfile>& profiles)
{
    HWND list = List();
    if (list == nullptr) return;
    ListView_DeleteAllItems(list);
    for (const ConnectionProfile& p : profiles) AppendRow(p);
}

int CFormInternet::SelectedRow() const
{
    HWND list = List();
    return list != nullptr ? ListView_GetNextItem(list, -1, LVNI_SELECTED) : -1;
}

int CFormInternet::DefaultRow() const
{
    HWND list = List();
    if (list == nullptr) return -1;
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;   // whole name, ignoring case
    find.psz = kDefaultProfileName;
    return ListView_FindItem(list, -1, &find);
}

void CFormInternet::SelectRow(int row)
{
    HWND list = List();
    if (list == nullptr || row < 0) return;
    // Index -1 stands for every row. Without this step an earlier choice could stay selected
    // beside the new one.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The selection mark is where a Shift selection starts, and it does not follow the item state
    // by itself.
    ListView_SetSelectionMark(list, row);
    ListView_EnsureVisible(list, row, FALSE);
}

// The default profile does not count, because LoadProfiles puts it back anyway.
bool CFormInternet::HoldsUnloadedProfiles() const
{
    if (m_profileFile.IsLoaded() || List() == nullptr) return false;
    for (const ConnectionProfile& p : Profiles())
        if (p[kProfileName] != kDefaultProfileName) return true;
    return false;
}

void CFormInternet::LoadProfiles()
{
    // Profiles added while no file of the user was loaded (no user yet, or a file that could
    // not be opened) join the stored ones rather than vanish.
    std::vector<ConnectionProfile> added;
    // The rows have to be copied before FillList further down empties the list that holds them.
    if (HoldsUnloadedProfiles())
        for (const ConnectionProfile& p : Profiles())
            if (p[kProfileName] != kDefaultProfileName) added.push_back(p);
    std::vector<ConnectionProfile> profiles;
    // No user yet: the default profile only, and nothing to save it to.
    const CString folder = g_host != nullptr ? g_host->UserFolder() : CString();
    if (folder.IsEmpty()) {
        m_profileFile.Unload();
    } else {
        // A file that is no profile file is moved aside and reported; the list then starts
        // from the default profile and is saved as a new file.
        const DataFileResult r = LoadProfilesFile(m_profileFile, folder, profiles);
        if (r.status == DataFileResult::kept && List() != nullptr) return;  // unsaved rows stay as they are
        // g_host needs no test here: a folder that is not empty can only have come from it.
        if (r.IsProblem()) g_host->ShowMessageText(r.UserText("connection profiles"), MB_OK | MB_ICONWARNING);
    }
    EnsureDefaultProfile(profiles);
    for (const ConnectionProfile& p : added)
        if (std::find(profiles.begin(), profiles.end(), p) == profiles.end()) profiles.push_back(p);
    FillList(profiles);
    SelectRow(0);
}

// Without a loaded file the rows stay in the list only, and false is returned without a message.
// LoadProfiles later picks them up from there.
bool CFormInternet::SaveProfiles()
{
    if (!m_profileFile.IsLoaded() || g_host == nullptr || List() == nullptr) return false;
    const DataFileResult r = SaveProfilesFile(m_profileFile, Profiles());
    if (r.IsProblem()) g_host->ShowMessageText(r.UserText("connection profiles"), MB_OK | MB_ICONWARNING);
    return r.Succeeded();
}

// The whole name has to match, ignoring case. When none does, the present selection stays as it
// was.
BOOL CFormInternet::SelectProfile(const CString& name)
{
    HWND list = List();
    if (list == nullptr || !::IsWindow(list) || name.IsEmpty()) return FALSE;
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = name.GetString();
    const int row = ListView_FindItem(list, -1, &find);
    if (row < 0) return FALSE;
    SelectRow(row);
    return TRUE;
}

void CFormInternet::SortByColumn(int column, bool ascending)
{
    // Stored before the list is tested, because OnNotifyMessage compares the next clicked column
    // with it to choose the direction.
    m_nSortColumn = column;
    m_bSortAscending = ascending;
    HWND list = List();
    if (list == nullptr) return;
    HWND header = ListView_GetHeader(list);
    for (int c = 0; c < 3; ++c) {
        HDITEMA item = {};
        item.mask = HDI_FORMAT;
        // Reads the present format first so that the alignment and other bits survive; only the
        // two arrow bits are changed.
        Header_GetItem(header, c, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (c == column) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, c, &item);
    }
    SortContext context{list, column, ascending};
    ListView_SortItemsEx(list, &CompareRows, reinterpret_cast<LPARAM>(&context));
}

// The running connection is known only by the name that Dial handed to the host, so profiles are
// told apart by name, including case.
bool CFormInternet::ProfileInUse(const ConnectionProfile& p)
{
    if (!HasRasConnection() && !m_bOnline) return false;
    const std::string last = g_host != nullptr ? g_host->LastConnProfile() : std::string();
    return !last.empty() && last == p[kProfileName];
}

void CFormInternet::OnAddProfile()
{
    if (g_host == nullptr || !g_host->IsCardReady()) return;
    CNetworkDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    // Case is ignored because DefaultRow searches the same way; a second row spelt differently
    // could otherwise be found in place of the default one.
    if (lstrcmpiA(dlg.m_profile[kProfileName].c_str(), kDefaultProfileName) == 0) {
        g_host->ShowMessageText("Entered default profile name is already set in your list.", MB_OK);
        return;
    }
    AppendRow(dlg.m_profile);
    SaveProfiles();
}

// The shared gate for editing and deleting: returns the selected row, or -1 once it has beeped,
// shown the reason or found the card not ready. A row of 0 or more also means g_host is set, on
// which OnDeleteProfile relies.
int CFormInternet::ChangeableRow(const char* defaultRefusal)
{
    if (g_host == nullptr || !g_host->IsCardReady()) return -1;
    const int row = SelectedRow();
    if (row < 0) {
        ::MessageBeep(MB_ICONHAND);
        return -1;
    }
    const ConnectionProfile p = Row(row);
    if (p[kProfileName] == kDefaultProfileName) {
        g_host->ShowMessageText(defaultRefusal, MB_OK);
        return -1;
    }
    if (ProfileInUse(p)) {
        g_host->ShowMessageId(kMsgProfileInUse, MB_OK);
        return -1;
    }
    return row;
}

void CFormInternet::OnEditProfile()
{
    const int row = ChangeableRow("Sorry, We can't edit the Default profile.");
    if (row < 0) return;
    const ConnectionProfile p = Row(row);
    CNetworkDlg dlg(this);
    // The dialog edits name, number, user and password. Starting from the full profile carries the
    // address and flag fields through unchanged.
    dlg.m_profile = p;
    if (dlg.DoModal() != IDOK) return;
    HWND list = List();
    // Taking the selection away and giving it back makes the list send LVN_ITEMCHANGED twice,
    // which turns the profile buttons off and then on again for the edited row.
    ListView_SetItemState(list, row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SetRow(row, dlg.m_profile);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SaveProfiles();
    ::SetFocus(list);
}

void CFormInternet::OnDeleteProfile()
{
    const int row = ChangeableRow("Sorry, We can't delete the Default profile.");
    if (row < 0) return;
    if (g_host->ShowMessageId(kMsgDeleteProfile, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    HWND list = List();
    if (!ListView_DeleteItem(list, row)) return;
    const int count = ListView_GetItemCount(list);
    // The next row has moved up into the freed index. Deleting row 2 of three leaves a count of 2,
    // so row 1 is selected instead.
    if (count > 0) SelectRow(row < count ? row : count - 1);
    ::SetFocus(list);
    SaveProfiles();
}

// Only ever enables. Callers first set the button by the selection, and this overrides it while a
// connection is up, since the same button then disconnects.
void CFormInternet::UpdateProfileCommands()
{
    if (HasRasConnection() || m_bOnline)
        if (HWND w = ::GetDlgItem(m_hWnd, IDC_CONNECT)) ::EnableWindow(w, TRUE);
}

LRESULT CFormInternet::OnNotifyMessage(WPARAM, LPARAM lParam)
{
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    HWND list = List();
    if (hdr == nullptr || list == nullptr) return 0;
    // The header reports clicks under its own window handle, with either the ANSI or the wide
    // code, so both are accepted before the test for the list itself.
    if (hdr->hwndFrom == ListView_GetHeader(list) && (hdr->code == HDN_ITEMCLICKA || hdr->code == HDN_ITEMCLICKW)) {
        const int column = reinterpret_cast<const NMHEADERA*>(lParam)->iItem;
        // A click on the sorted column turns the direction round; another column starts ascending.
        SortByColumn(column, column == m_nSortColumn ? !m_bSortAscending : true);
        return 0;
    }
    if (hdr->hwndFrom != list) return 0;
    switch (hdr->code) {
    case NM_DBLCLK:
        // OnConnect hangs up when a connection exists, so without this test a double click would
        // cut the line.
        if (!HasRasConnection()) OnConnect();
        break;
    case LVN_KEYDOWN:
        if (reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_DELETE) OnDeleteProfile();
        break;
    case LVN_ITEMCHANGED: {
        const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if ((change->uChanged & LVIF_STATE) == 0) break;
        // Both bits have to be set: a row that lost its selection, or a change reported for index
        // -1, disables the buttons.
        const bool chosen = change->uNewState == (LVIS_SELECTED | LVIS_FOCUSED) && change->iItem >= 0;
        for (int id : {kEditProfile, kDeleteProfile, int(IDC_CONNECT)})
            if (HWND w = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(w, chosen);
        UpdateProfileCommands();
        break;
    }
    default:
        break;
    }
    return 0;
}

LRESULT CFormInternet::OnContextMenuMessage(WPARAM, LPARAM lParam)
{
    HWND list = List();
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT r;
    // A menu asked for by keyboard comes with the position -1, -1, which normally lies outside the
    // list and so opens nothing.
    if (list == nullptr || !::GetWindowRect(list, &r) || !::PtInRect(&r, pt)) return 0;
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kProfileMenu));
    if (menu == nullptr) return 0;
    HMENU popup = ::GetSubMenu(menu, 0);
    CMenuPictures pictures;
    if (popup != nullptr) {
        // The items carry the same ids as the buttons. The menu sends them as WM_COMMAND with code
        // 0, which equals BN_CLICKED, so the button handlers serve both.
        static const CMenuPictures::Item kPictures[] = {{kAddProfile, IDB_MENU_SAVE_NUMBER},
                                                        {kEditProfile, IDB_MENU_EDIT},
                                                        {kDeleteProfile, IDB_MENU_DELETE},
                                                        {IDC_CONNECT, IDB_MENU_CONNECT}};
        const bool selected = SelectedRow() >= 0;
        for (UINT id : {UINT(kEditProfile), UINT(kDeleteProfile), UINT(IDC_CONNECT)})
            ::EnableMenuItem(popup, id, MF_BYCOMMAND | (selected ? MF_ENABLED : MF_GRAYED));
        // Comes after the greying above, because a running connection can be ended with no row
        // selected.
        if (HasRasConnection() || m_bOnline) {
            const CString disconnect = Text(kTextDisconnect, "&Disconnect");
            ::ModifyMenuA(popup, IDC_CONNECT, MF_BYCOMMAND | MF_STRING, IDC_CONNECT, disconnect.GetString());
            ::EnableMenuItem(popup, IDC_CONNECT, MF_BYCOMMAND | MF_ENABLED);
        }
        pictures.Set(popup, kPictures);
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
    }
    ::DestroyMenu(menu);
    return 0;
}

void CFormInternet::ReapplyControlStates()
{
    // Edit, Delete and Connect need a chosen profile (Connect also serves a running connection);
    // the automatic connection cannot change while connected.
    const bool chosen = SelectedRow() >= 0;
    for (int id : {kEditProfile, kDeleteProfile, int(IDC_CONNECT)})
        if (HWND w = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(w, chosen);
    UpdateProfileCommands();
    if (HasRasConnection()) SetAutoConnectEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// The data connection

void CFormInternet::SetConnectCaption(bool online)
{
    if (HWND w = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_CONNECT) : nullptr)
        ::SetWindowTextA(w, online ? Text(kTextDisconnect, "&Disconnect") : Text(kTextConnect, "&Connect"));
}

void CFormInternet::SetAutoConnectEnabled(bool enable)
{
    if (HWND w = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_AUTO_CONNECT) : nullptr) ::EnableWindow(w, enable);
}

// Reads the modem's fields as local time, or gives -1 when one is out of range. The day is only
// tested against 31, and mktime carries the excess over: 31 April becomes 1 May.
time_t CFormInternet::ModemClock(const DeviceStatusRecord& s)
{
    if (s.year < 1970 || s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 || s.hour > 23 || s.minute > 59 ||
        s.second > 59)
        return time_t(-1);
    std::tm t = {};
    t.tm_year = s.year - 1900;
    t.tm_mon = s.month - 1;
    t.tm_mday = s.day;
    t.tm_hour = s.hour;
    t.tm_min = s.minute;
    t.tm_sec = s.second;
    // Lets the C library decide whether summer time applies on that day.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Used for the start stamp of a session. Its length is counted in ticks, so a jump of either clock
// does not change it.
time_t CFormInternet::Now()
{
    if (g_host != nullptr && g_host->IsLinkUp()) {
        const time_t modem = ModemClock(g_host->LastStatus());
        if (modem != time_t(-1)) return modem;
    }
    return std::time(nullptr);
}

CString CFormInternet::FormatSpan(int64_t seconds)
{
    // Hours run on past a day: a session of 25 hours reads 25:00:00, not 01:00:00.
    CString text;
    // 90061 seconds give 25:01:01.
    text.Format("%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return text;
}

// A running data session is accepted as well as an idle phone, since OnConnect also passes through
// here to disconnect.
bool CFormInternet::LinkAllowsDial()
{
    if (g_host == nullptr || !g_host->IsLinkUp()) return false;
    const DeviceStatusRecord s = g_host->LastStatus();
    return IsIdle(s) || IsDataSession(s);
}

void CFormInternet::OnConnect()
{
    if (g_host == nullptr || g_host->IsCardRejected()) return;
    if (!LinkAllowsDial()) {
        ::MessageBeep(MB_ICONHAND);
        return;
    }
    if (!g_host->IsCardReady()) return;
    if (HasRasConnection()) {
        m_bAutoConnect = FALSE;
        // The busy state is begun with false and closed with true. HangUp closes this one at its
        // end.
        g_host->BeginBusy(kBusyHangUpKind, false);
        HangUp(FALSE);
        return;
    }
    int row = SelectedRow();
    if (row < 0) row = DefaultRow();
    // Comes after the disconnect branch, so the data lock is asked for dialling only.
    if (!g_host->CheckDataLock()) return;
    const ConnectionProfile p = Row(row);
    if (row < 0 || p[kProfileName].empty() || p[kProfileNumber].empty()) {
        ::MessageBeep(MB_ICONHAND);
        return;
    }
    m_bAutoConnect = FALSE;
    g_host->BeginBusy(kBusyDialKind, false);
    if (!Dial()) {
        g_host->BeginBusy(kBusyDialKind, true);
        g_host->ShowMessageId(kMsgDialFailed, MB_OK | MB_ICONERROR);
    }
}

void CFormInternet::OnAutoConnect()
{
    if (g_host == nullptr || !g_host->IsCardReady()) return;
    if (!LinkAllowsDial()) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (!g_host->CheckDataLock()) return;
    // Counts the retries that HangUp may make; the first dial below is not taken from it.
    m_nAttemptsLeft = kAutoConnectAttempts;
    m_bAutoConnect = TRUE;
    // Dial reads the selected row, so the selection decides what is dialled. Row 0 is the first in
    // the displayed order.
    SelectRow(0);
    ::SetFocus(List());
    g_host->BeginBusy(kBusyDialKind, false);
    if (!Dial()) {
        g_host->BeginBusy(kBusyDialKind, true);
        g_host->ShowMessageId(kMsgDialFailed, MB_OK | MB_ICONERROR);
    }
}

BOOL CFormInternet::Dial()
{
    if (g_host == nullptr) return FALSE;
    int row = SelectedRow();
    if (row < 0) row = DefaultRow();
    if (row < 0) return FALSE;
    const ConnectionProfile p = Row(row);
    // The modem is told before RAS starts to dial, so a failed start has to be taken back with the
    // hang-up request below.
    g_host->QueueRequest(MakeDataCallState(kDataCallDial));
    // ProfileInUse and the session log both read this name later.
    g_host->SetLastConnProfile(p[kProfileName]);
    RasDialProfile d;
    d.name = p[kProfileName];
    d.phone = p[kProfileNumber];
    d.user = p[kProfileUser];
    d.password = p[kProfilePassword];
    d.staticIp = ProfileFlag(p[kProfileStaticIp]);
    d.ip = p[kProfileIp];
    d.wins = p[kProfileWins];
    d.winsAlt = p[kProfileWinsAlt];
    d.nameServers = ProfileFlag(p[kProfileNameServers]);
    d.dns = p[kProfileDns];
    d.dnsAlt = p[kProfileDnsAlt];
    d.encryptedPassword = ProfileFlag(p[kProfileEncryptedPw]);
    if (!m_rasLayer.Dial(d)) {
        // The modem was told a data call is being dialled: nothing is.
        g_host->QueueRequest(MakeDataCallState(kDataCallHangUp));
        return FALSE;
    }
    SetConnectCaption(true);
    // The session opens with the dial, not with the connection. m_bRasConnected keeps the two
    // apart, so that HangUp can leave a dial that never connected out of the log.
    m_bOnline = TRUE;
    m_bRasConnected = FALSE;
    m_onlineSince = Now();
    m_onlineTick = Ticks();
    SetAutoConnectEnabled(false);
    return TRUE;
}

int64_t CFormInternet::OnlineSeconds() const { return int64_t((Ticks() - m_onlineTick) / 1000); }

bool CFormInternet::RasReportsConnected() const
{
    if (!HasRasConnection()) return false;
    RASCONNSTATUSA status{};
    // RAS reads the size to learn the structure's version and fails the call without it.
    status.dwSize = sizeof status;
    return RasGetConnectStatusA(m_rasLayer.Handle(), &status) == 0 && status.rasconnstate == RASCS_Connected &&
           status.dwError == 0;
}

// Returns at once when no session is open, so a second call neither logs twice nor resets the
// counters again.
void CFormInternet::EndSession(bool log)
{
    if (!m_bOnline) return;
    const int64_t seconds = OnlineSeconds();
    if (log && g_host != nullptr && seconds >= kMinSessionSeconds && seconds <= kMaxSessionSeconds) {
        const DeviceStatusRecord s = g_host->LastStatus();
        uint64_t received = uint64_t(s.receivedBytes), sent = uint64_t(s.sentBytes);
        // The last status may hold no counts, for example when they came from RAS. The values kept
        // by UpdateConnectTime then stand in.
        if (received == 0 && sent == 0) {
            received = m_lastReceived;
            sent = m_lastSent;
        }
        CString profile;
        GetConnectedProfileName(profile);
        g_host->AddInternetLog(received, sent, m_onlineSince, uint32_t(seconds), profile.GetString());
    }
    if (g_host != nullptr) g_host->SetByteCounters(0, 0);
    m_bOnline = FALSE;
    m_bRasConnected = FALSE;
}

void CFormInternet::HangUp(BOOL bRetry)
{
    if (HWND label = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, kStatusLabel) : nullptr) ::SetWindowTextA(label, "");
    if (!HasRasConnection()) {
        // A session the modem reported, with no dial of ours: it ends with the link or the exit.
        if (m_bOnline) {
            EndSession(true);
            SetConnectCaption(false);
            SetAutoConnectEnabled(true);
        }
        return;
    }
    // Only a connection RAS made is a session, however it ends (Disconnect, the network or the
    // link lost); a dial that never connected is none.
    const bool connected = m_bRasConnected || RasReportsConnected();
    m_rasLayer.HangUp();
    // SendMessage returns only when the main window has handled the event, so that window sees it
    // while the session is still open.
    if (g_host != nullptr && g_host->MainWindow() != nullptr)
        ::SendMessageA(g_host->MainWindow(), WM_LUMO_CMD, kEventRasDisconnected, 0);
    EndSession(connected);

    if (bRetry) {
        if (m_bAutoConnect && m_nAttemptsLeft > 0) {
            // With 4 or more attempts left the first row is tried, with 3 or fewer the second. A
            // list of one row falls back to row 0.
            int row = m_nAttemptsLeft < 4 ? 1 : 0;
            HWND list = List();
            if (list != nullptr && row >= ListView_GetItemCount(list)) row = 0;
            SelectRow(row);
            ::SetFocus(list);
            // Lowered before dialling, so a dial that fails at once has used up its attempt too.
            --m_nAttemptsLeft;
            Dial();
            if (HasRasConnection()) return;   // dialling again; the busy state runs on
        } else {
            if (m_bAutoConnect) m_bAutoConnect = FALSE;
            if (g_host != nullptr) g_host->ShowMessageId(kMsgDisconnected, MB_OK);
        }
    }
    // Reached without a retry and also when the new dial did not start, so the buttons and the
    // busy state return to rest in both cases.
    SetConnectCaption(false);
    SetAutoConnectEnabled(true);
    if (g_host != nullptr) g_host->BeginBusy(kBusyHangUpKind, true);
    m_lastReceived = m_lastSent = 0;
}

// HangUp retries only with the flag set and attempts left; clearing both stops the series but does
// not end a dial already running.
void CFormInternet::CancelAutoConnect()
{
    m_nAttemptsLeft = 0;
    m_bAutoConnect = FALSE;
}

// Touches the retry fields only. An open session keeps its marks and is still closed and logged by
// EndSession.
void CFormInternet::ClearDataCallMarks()
{
    m_nAttemptsLeft = 0;
    m_bAutoConnect = FALSE;
}

// A notice that arrives after the hang-up is ignored, as it would mark a connection that no longer
// exists.
void CFormInternet::OnRasConnected()
{
    if (HasRasConnection()) m_bRasConnected = TRUE;
}

void CFormInternet::OnDataSessionStarted()
{
    // Once a session is up the automatic series is over: when it drops later, HangUp shows the
    // message instead of dialling again.
    m_bAutoConnect = FALSE;
    SetConnectCaption(true);
    m_bOnline = TRUE;
    // Starts the time anew even if Dial had set it, so the seconds spent dialling are not counted.
    m_onlineSince = Now();
    m_onlineTick = Ticks();
    SetAutoConnectEnabled(false);
}

void CFormInternet::OnDataSessionEnded()
{
    // With a RAS connection of our own the session is left open here, and HangUp closes it.
    if (!m_bOnline || HasRasConnection()) return;
    EndSession(true);
    SetConnectCaption(false);
    SetAutoConnectEnabled(true);
}

BOOL CFormInternet::UpdateConnectTime(CString& text)
{
    if (!m_bOnline || g_host == nullptr) return FALSE;
    const int64_t seconds = OnlineSeconds();
    // The same limits as for the log entry. Outside them the text and the label keep what they
    // showed.
    if (seconds < kMinSessionSeconds || seconds > kMaxSessionSeconds) return FALSE;
    text = FormatSpan(seconds);
    DeviceStatusRecord s = g_host->LastStatus();
    uint64_t received = uint64_t(s.receivedBytes), sent = uint64_t(s.sentBytes);
    // Code 5 is Windows 2000, the first to offer RasGetConnectionStatistics. Its counts replace
    // those of the modem status; if the call fails, the modem's stay.
    if (g_host->WindowsVersionCode() >= 5 && HasRasConnection()) {
        RAS_STATS stats{};
        stats.dwSize = sizeof stats;
        if (RasGetConnectionStatistics(m_rasLayer.Handle(), &stats) == 0) {
            received = stats.dwBytesRcved;
            sent = stats.dwBytesXmited;
            g_host->SetByteCounters(int64_t(received), int64_t(sent));
        }
    }
    // Kept for EndSession, which needs them when the status shows zero for both directions.
    m_lastReceived = received;
    m_lastSent = sent;
    CString label;
    label.Format("Connect Time : %s    /    Rx Packets : %llu bytes", text.GetString(),
                 static_cast<unsigned long long>(received));
    if (HWND w = ::GetDlgItem(m_hWnd, kStatusLabel)) ::SetWindowTextA(w, label);
    return TRUE;
}

// Gives the name last dialled, whether or not it is connected now, and an empty name without a
// host. The result is always TRUE.
BOOL CFormInternet::GetConnectedProfileName(CString& name)
{
    name = g_host != nullptr ? g_host->LastConnProfile().c_str() : "";
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CNetworkDlg

CNetworkDlg::CNetworkDlg(CWnd* pParent) : CDialog(kNetworkDlgTemplate, pParent)
{
    // A new profile starts with its flags off; OnEditProfile overwrites them with the stored ones.
    m_profile[kProfileStaticIp] = m_profile[kProfileEncryptedPw] = m_profile[kProfileNameServers] = "0";
    static const char kNumberChars[] = "0123456789#*+";
    // The size less 1 leaves out the terminating zero, which would otherwise count as an allowed
    // character.
    m_format.SetAllowedChars(kNumberChars, int(sizeof kNumberChars - 1));
}

CNetworkDlg::~CNetworkDlg() = default;

// The number is not exchanged here: it goes through m_numberEdit, which OnInitDialog fills and
// OnOK reads.
void CNetworkDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kDlgName, m_strName);
    DDX_Text(pDX, kDlgUser, m_strUser);
    DDX_Text(pDX, kDlgPassword, m_strPassword);
}

BOOL CNetworkDlg::OnInitDialog()
{
    // Filled before the base call, which already copies the members into the controls.
    m_strName = m_profile[kProfileName].c_str();
    m_strNumber = m_profile[kProfileNumber].c_str();
    m_strUser = m_profile[kProfileUser].c_str();
    m_strPassword = m_profile[kProfilePassword].c_str();
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    // The control exists only after the base call. The format is attached before the text is set,
    // so the edit has its allowed characters when the number arrives.
    m_numberEdit.SubclassDlgItem(kDlgNumber, this);
    m_numberEdit.m_pFormat = &m_format;
    m_numberEdit.SetWindowText(m_strNumber);
    return TRUE;
}

void CNetworkDlg::OnOK()
{
    UpdateData(TRUE);
    IInternetFormHost* host = CFormInternet::Host();
    if (m_strName.IsEmpty()) {
        if (host != nullptr) host->ShowMessageId(kMsgProfileNameMissing, MB_OK);
        // Returning without CDialog::OnOK keeps the dialog open. m_profile is written only after
        // both checks, so a refused or cancelled entry leaves it as it was.
        return;
    }
    GetDlgItemText(kDlgNumber, m_strNumber);
    if (m_strNumber.IsEmpty()) {
        if (host != nullptr) host->ShowMessageId(kMsgProfileNumberMissing, MB_OK);
        return;
    }
    m_profile[kProfileName] = m_strName.GetString();
    m_profile[kProfileNumber] = m_strNumber.GetString();
    m_profile[kProfileUser] = m_strUser.GetString();
    m_profile[kProfilePassword] = m_strPassword.GetString();
    for (int flag : {kProfileStaticIp, kProfileEncryptedPw, kProfileNameServers}) {
        char text[16];
        // Rewrites each flag as the plain number ProfileFlag reads from it, so the row and the
        // file get one uniform form.
        std::snprintf(text, sizeof text, "%d", ProfileFlag(m_profile[flag]));
        m_profile[flag] = text;
    }
    CDialog::OnOK();
}
