/**
 * @file search_dlg.cpp
 * @brief The phone-book search dialog.
 */
#include "search_dlg.h"

#include <commctrl.h>

#include "card_state.h"
#include "contact_search.h"
#include "groups.h"
#include "resource.h"

namespace {

// Runs a modal search over the phone book and turns the user's choice into one number or a set of
// recipient lines. OnSearch fills m_results with copies of the contacts and stores each copy's
// index as its row's item data, so RowContact still finds the right one after a sort. OK and
// double click both end in OnChoose, which shows a menu of number kinds only when a contact has
// more than one. Voice mode leaves the number in m_chosenNumber; message mode passes lines to
// m_addRecipient. Both entry functions return false without opening the dialog unless g_cardReady
// is set.
CString LoadText(UINT id, LPCTSTR fallback)
{
    CString text;
    // A string that loads but is empty counts as missing, so a caption stays blank only where its
    // fallback is blank too, as in the check column.
    if (!text.LoadString(id) || text.IsEmpty())
        text = fallback;
    return text;
}

// The result columns: caption text, header bitmap and width (column 0 is sized by the mode).
struct Column {
    UINT caption;
    const char* fallback;
    // Read for the result header only; kFieldTable reuses this type and puts 0 here.
    UINT bitmap;
};
// The position here is the column index. OnSearch lists its texts in the same order, and kColName
// and kColMobile point into it, so moving an entry means changing those as well.
const Column kColumnTable[CSearchDlg::kColumns] = {
    {0, "", IDB_HDR_CHECK},           {17, "Name", IDB_HDR_NAME},     {IDS_PB_COL_GROUP, "Group", IDB_HDR_GROUP},
    {19, "Mobile", IDB_HDR_MOBILE},   {61, "E-mail", IDB_HDR_TEXT1},  {62, "Home", IDB_HDR_HOME},
    {63, "Office", IDB_HDR_OFFICE},   {64, "Fax", IDB_HDR_NUMBER4},   {65, "Address", IDB_HDR_TEXT2},
    {66, "Memo", IDB_HDR_MEMO},
};
constexpr int kColumnWidth = 125;
constexpr int kCheckColumnWidth = 40; // message mode: the storage image and the check box
constexpr int kImageColumnWidth = 24;

// The entries of the field box, in the order of ContactSearchField.
const Column kFieldTable[kSearchFieldCount] = {
    {17, "Name", 0}, {297, "All numbers", 0}, {19, "Mobile", 0}, {IDS_PB_COL_GROUP, "Group", 0},
    {61, "E-mail", 0}, {62, "Home", 0},     {63, "Office", 0}, {64, "Fax", 0},
    {65, "Address", 0}, {66, "Memo", 0},
};

// The items of the number menus: kind, caption, command when picking (voice) and adding (message).
struct NumberItem {
    int kind;
    UINT caption;
    const char* fallback;
    UINT pickCommand;
    UINT addCommand;
};
// BuildNumberMenu walks this table and its own bitmap array with one index, so both must keep the
// order mobile, home, office.
const NumberItem kNumberItems[] = {
    {kKindMobile, 19, "Mobile", ID_PB_PICK_MOBILE, ID_PB_ADD_MOBILE},
    {kKindHome, 62, "Home", ID_PB_PICK_HOME, ID_PB_ADD_HOME},
    {kKindOffice, 63, "Office", ID_PB_PICK_OFFICE, ID_PB_ADD_OFFICE},
};

constexpr int kColName = 1;
constexpr int kColMobile = 3;

// One tracker shared by all instances, created on first use. It starts empty, and TrackNumberMenu
// then falls back to the system popup menu.
CSearchDlg::MenuTracker& Tracker()
{
    static CSearchDlg::MenuTracker tracker;
    return tracker;
}

// The image is loaded without LR_SHARED, so the caller owns the handle and must delete it.
HBITMAP LoadMenuBitmap(UINT id)
{
    return static_cast<HBITMAP>(
        ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

} // namespace

CSearchDlg::CSearchDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CSearchDlg::~CSearchDlg()
{
    // Destroying a menu does not free the bitmaps set on its items, so they are released here. A
    // handle is null when the dialog was never opened or the load failed.
    for (HBITMAP b : {m_bmpMobile, m_bmpHome, m_bmpOffice})
        if (b != nullptr)
            ::DeleteObject(b);
}

void CSearchDlg::SetMenuTracker(MenuTracker tracker) { Tracker() = std::move(tracker); }

BOOL CSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_sortColumn = kColName;
    m_sortAscending = true;
    m_checkAll = false;
    m_listResults.SubclassDlgItem(IDC_PB_SEARCH_LIST, this);
    m_comboField.SubclassDlgItem(IDC_PB_SEARCH_FIELD_BOX, this);

    // The storage of each row as its image (0 PC, 1 modem memory, 2 card).
    if (m_imgStorage.Create(IDB_PB_STORAGE, 16, 1, RGB(255, 255, 255)))
        m_listResults.SetImageList(&m_imgStorage, LVSIL_SMALL);
    for (int i = 0; i < kColumns; ++i)
        m_listResults.InsertColumn(i, LoadText(kColumnTable[i].caption, kColumnTable[i].fallback), LVCFMT_LEFT,
                                   i == 0 ? (m_smsMode ? kCheckColumnWidth : kImageColumnWidth) : kColumnWidth);
    m_listResults.SetListStyle(m_smsMode ? TRUE : FALSE);

    // The index in the box is later passed to SearchContacts as the field, so the entries must
    // stay in table order.
    for (const Column& f : kFieldTable)
        m_comboField.AddString(LoadText(f.caption, f.fallback));
    m_comboField.SetCurSel(m_smsMode ? kSearchMobile : kSearchName);

    m_bmpMobile = LoadMenuBitmap(IDB_HDR_MOBILE);
    m_bmpHome = LoadMenuBitmap(IDB_HDR_HOME);
    m_bmpOffice = LoadMenuBitmap(IDB_HDR_OFFICE);
    // If this fails, m_resultHeader keeps a null window and SortList leaves out the sort mark.
    if (m_resultHeader.SubclassWindow(m_listResults.GetHeaderCtrl()->m_hWnd)) {
        for (int i = 0; i < kColumns; ++i)
            m_resultHeader.SetBitmap(i, kColumnTable[i].bitmap, RGB(255, 255, 255));
        m_resultHeader.FreezeColumn(0);
    }
    ::SetDlgItemTextA(m_hWnd, IDC_PB_SEARCH_TEXT_EDIT, m_searchText.GetString());
    if (m_smsMode)
        m_listResults.SetFocus();
    // Runs last because it reads the field and the text back from the controls and needs the
    // columns in place. It also moves the focus to the list in both modes.
    OnSearch();
    SortList(m_sortColumn, m_sortAscending);
    // The focus was placed here: the dialog manager must not move it.
    return FALSE;
}

// The pointer refers into m_results and is valid only until the next OnSearch replaces that
// vector.
const CPerson* CSearchDlg::RowContact(int row) const
{
    if (row < 0 || row >= m_listResults.GetItemCount())
        return nullptr;
    const DWORD_PTR index = m_listResults.GetItemData(row);
    return index < m_results.size() ? &m_results[index] : nullptr;
}

// Gives -1 when nothing is selected, which RowContact turns into null.
int CSearchDlg::SelectedRow() const { return m_listResults.GetNextItem(-1, LVNI_SELECTED); }

void CSearchDlg::OnSearch()
{
    char text[256] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_PB_SEARCH_TEXT_EDIT, text, sizeof text);
    m_searchText = text;
    int field = m_comboField.GetCurSel();
    // GetCurSel returns a negative value when nothing is selected.
    if (field < 0)
        field = kSearchName;

    m_listResults.SetRedraw(FALSE);
    // The rows go before m_results is replaced, so no row is left with an index into the old
    // results.
    m_listResults.DeleteAllItems();
    m_results = SearchContacts(g_phoneBook, g_phoneBookGroups, field, m_searchText, SystemCodePage());
    for (size_t i = 0; i < m_results.size(); ++i) {
        const CPerson& p = m_results[i];
        const int row = m_listResults.InsertItem(static_cast<int>(i), "", p.m_storage);
        const CString texts[kColumns] = {CString(),  p.m_name,    GroupNameOf(g_phoneBookGroups, p.m_groupIndex),
                                         p.m_mobile, p.m_text64a, p.m_home,
                                         p.m_office, p.m_number4, p.m_text64b,
                                         p.m_memo};
        for (int c = 1; c < kColumns; ++c)
            m_listResults.SetItemText(row, c, texts[c]);
        // Sorting moves the rows, so the row number stops matching the result. If result 4 ends up
        // in row 0, its data is still 4 and RowContact(0) returns m_results[4].
        m_listResults.SetItemData(row, static_cast<DWORD_PTR>(i));
    }
    SortList(m_sortColumn, m_sortAscending);
    m_listResults.SetRedraw(TRUE);
    ::InvalidateRect(m_listResults.m_hWnd, nullptr, TRUE);

    // Index -1 addresses all rows. The selection is set after the sort so that it lands on the
    // first row as displayed.
    m_listResults.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (m_listResults.GetItemCount() > 0) {
        m_listResults.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_listResults.EnsureVisible(0, FALSE);
    }
    CString count;
    count.Format("%d", m_listResults.GetItemCount());
    ::SetDlgItemTextA(m_hWnd, IDC_PB_SEARCH_COUNT, count.GetString());
    m_listResults.SetFocus();
    // The next click on the check column must check the new rows, not clear them.
    m_checkAll = false;
}

void CSearchDlg::SortList(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    if (m_resultHeader.m_hWnd != nullptr)
        m_resultHeader.SetSortImage(column, ascending ? TRUE : FALSE);
    // The comparison is textual for number columns too, so "10" sorts before "9".
    CXTSortClass(&m_listResults, column).Sort(ascending, xtSortString);
}

void CSearchDlg::OnHeaderClick(int column)
{
    // The check column has no text to sort by. In message mode its header switches all rows on and
    // off instead.
    if (column == 0) {
        if (m_smsMode) {
            m_checkAll = !m_checkAll;
            for (int row = 0; row < m_listResults.GetItemCount(); ++row)
                m_listResults.SetCheck(row, m_checkAll ? TRUE : FALSE);
        }
        return;
    }
    // Only a second click on the same column flips the direction. With names descending, a click
    // on Home sorts Home descending, and another click makes it ascending.
    SortList(column, column == m_sortColumn ? !m_sortAscending : m_sortAscending);
}

int CSearchDlg::BuildNumberMenu(const CPerson& contact, HMENU menu, bool forMessage) const
{
    const int kinds = NumberKindsOf(contact);
    const HBITMAP bitmaps[] = {m_bmpMobile, m_bmpHome, m_bmpOffice};
    for (int i = 0; i < 3; ++i) {
        const NumberItem& item = kNumberItems[i];
        // The set of kinds is a decimal number with one digit per kind. For 101, dividing by 1, 10
        // and 100 and taking the last digit gives 1, 0 and 1, so mobile and office get an item and
        // home is skipped.
        if ((kinds / item.kind) % 10 == 0)
            continue;
        const UINT command = forMessage ? item.addCommand : item.pickCommand;
        ::AppendMenuA(menu, MF_STRING, command, LoadText(item.caption, item.fallback).GetString());
        if (bitmaps[i] != nullptr)
            ::SetMenuItemBitmaps(menu, command, MF_BYCOMMAND, bitmaps[i], bitmaps[i]);
    }
    return kinds;
}

int CSearchDlg::TrackNumberMenu(HMENU menu)
{
    RECT ok = {};
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDOK), &ok);
    const POINT at = {ok.left, ok.bottom};
    // TPM_RETURNCMD makes the call return the chosen command instead of sending it to the dialog,
    // with 0 for a dismissed menu. No item has command 0, so the loop below then finds nothing.
    const UINT command = Tracker() ? Tracker()(menu, at, this)
                                   : static_cast<UINT>(::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                                                        at.x, at.y, 0, m_hWnd, nullptr));
    for (const NumberItem& item : kNumberItems)
        if (command == item.pickCommand || command == item.addCommand)
            return item.kind;
    return 0;
}

void CSearchDlg::OnChoose()
{
    // Created up front and destroyed at the end on all paths. Closing the dialog with
    // CDialog::OnOK only ends the modal loop, so control still comes back to that point.
    HMENU menu = ::CreatePopupMenu();
    if (!m_smsMode) {
        const CPerson* contact = RowContact(SelectedRow());
        // The menu is filled even if it is not shown, because the same call reports the kinds. A
        // result of 10 takes the home number directly, while 110 needs the menu to choose between
        // home and office.
        const int kinds = contact != nullptr ? BuildNumberMenu(*contact, menu, false) : 0;
        if (kinds == 0)
            AfxMessageBox(LoadText(IDS_PB_NO_NUMBER, "Choose a contact that has a number."), MB_ICONINFORMATION);
        else if (kinds == kKindMobile || kinds == kKindHome || kinds == kKindOffice)
            PickNumber(kinds);
        else if (const int kind = TrackNumberMenu(menu))
            PickNumber(kind);
    } else if (g_cardReady && m_listResults.GetItemCount() > 0) {
        // The menu offers the kinds of the first checked contact, or of the selected one.
        int row = -1;
        for (int r = 0; r < m_listResults.GetItemCount() && row < 0; ++r)
            if (m_listResults.GetCheck(r))
                row = r;
        const CPerson* contact = RowContact(row >= 0 ? row : SelectedRow());
        const int kinds = contact != nullptr ? BuildNumberMenu(*contact, menu, true) : 0;
        const int kind = (kinds == kKindMobile || kinds == kKindHome || kinds == kKindOffice) ? kinds
                         : kinds != 0                                                      ? TrackNumberMenu(menu)
                                                                                           : 0;
        // With no number or a dismissed menu the dialog stays open for another try.
        if (kind != 0) {
            AddRecipients(kind);
            CDialog::OnOK();
        }
    }
    ::DestroyMenu(menu);
}

void CSearchDlg::PickNumber(int kind)
{
    const CPerson* contact = RowContact(SelectedRow());
    if (contact == nullptr)
        return;
    // Replaces the mobile number that selecting the row had stored.
    m_chosenNumber = NumberOfKind(*contact, kind);
    CDialog::OnOK();
}

void CSearchDlg::AddRecipients(int kind)
{
    const int rows = m_listResults.GetItemCount();
    if (rows == 0 || !m_addRecipient)
        return;
    bool checked = false;
    bool added = false;
    // Goes from the last row up, so with rows 0, 2 and 5 checked the recipients are added in the
    // order 5, 2, 0.
    for (int row = rows - 1; row >= 0; --row) {
        if (!m_listResults.GetCheck(row))
            continue;
        checked = true;
        const CPerson* contact = RowContact(row);
        const CString number = contact != nullptr ? NumberOfKind(*contact, kind) : CString();
        if (!number.IsEmpty()) {
            m_addRecipient(RecipientText(number, contact->m_name));
            added = true;
        }
    }
    // One check mark is enough to make the selection irrelevant, even if no checked contact has a
    // number of this kind.
    if (checked) {
        if (!added)
            AfxMessageBox(LoadText(IDS_PB_NO_RECIPIENT_NUMBER, "No number of that kind was found."), MB_ICONINFORMATION);
        return;
    }
    if (const CPerson* contact = RowContact(SelectedRow())) {
        const CString number = NumberOfKind(*contact, kind);
        if (!number.IsEmpty())
            m_addRecipient(RecipientText(number, contact->m_name));
    }
}

// Does not close the dialog by itself: OnChoose calls CDialog::OnOK once a choice is made. Calling
// this override from there would recurse.
void CSearchDlg::OnOK() { OnChoose(); }

BOOL CSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Typing only records the text; the list changes when the search button is pressed.
    if (HIWORD(wParam) == EN_CHANGE && id == IDC_PB_SEARCH_TEXT_EDIT) {
        char text[256] = {};
        ::GetDlgItemTextA(m_hWnd, IDC_PB_SEARCH_TEXT_EDIT, text, sizeof text);
        m_searchText = text;
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && id == IDC_PB_SEARCH_GO) {
        OnSearch();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSearchDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_NOTIFY) {
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->idFrom == IDC_PB_SEARCH_LIST && hdr->code == LVN_COLUMNCLICK) {
            OnHeaderClick(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
            return TRUE;
        }
        if (hdr->idFrom == IDC_PB_SEARCH_LIST && hdr->code == LVN_ITEMCHANGED) {
            const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // The check box state travels in the same field as the selection, so its bits are
            // masked out first. A state of 0x1003 becomes 3, selected plus focused, and matches.
            if ((change->uChanged & LVIF_STATE) != 0 && (change->uNewState & ~LVIS_STATEIMAGEMASK) == (LVIS_SELECTED | LVIS_FOCUSED))
                m_chosenNumber = m_listResults.GetItemText(change->iItem, kColMobile);
            return TRUE;
        }
        if (hdr->idFrom == IDC_PB_SEARCH_LIST && hdr->code == NM_DBLCLK) {
            OnChoose();
            return TRUE;
        }
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

bool SearchNumberToCall(CWnd* parent, CString& number)
{
    if (!g_cardReady)
        return false;
    CSearchDlg dlg(parent);
    dlg.m_smsMode = false;
    if (dlg.DoModal() != IDOK)
        return false;
    // The caller's number is left untouched when the dialog is cancelled.
    number = dlg.m_chosenNumber;
    return true;
}

bool SearchRecipients(CWnd* parent, const CString& searchText,
                      const std::function<void(const CString& recipient)>& addRecipient)
{
    if (!g_cardReady)
        return false;
    CSearchDlg dlg(parent);
    dlg.m_smsMode = true;
    // OnInitDialog copies this into the edit box and searches for it at once.
    dlg.m_searchText = searchText;
    dlg.m_addRecipient = addRecipient;
    return dlg.DoModal() == IDOK;
}
