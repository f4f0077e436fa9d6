// CCallLogDlg.
#include "call_log_dlg.h"

#include "call_log.h"
#include "form_log.h"
#include "log_list_view.h"
#include "resource.h"

namespace {

// Rows are built from the global call log, either for one tab or for a search over the whole log,
// and each row carries the list position of its record. Ticks and selections therefore come back
// as positions, which lead to a record's party text or to its removal. Any change to the log has
// to be followed by a refill, because old rows keep positions of removed nodes. The sort column
// and direction are remembered and applied again after each refill. Control messages are routed by
// hand in OnCommand and OnWndMsg.
constexpr int kColumns = 5;
constexpr int kSearchAsYouType = 4;   // typed characters before typing selects a row

// Images of IDB_CALL_KINDS.
enum { kImgAll, kImgDialled, kImgReceived, kImgMissed, kImgData, kImgRow };

// A call's kind image; a kind the modem does not know has none.
int KindImage(int type) { return type >= 0 && type <= 2 ? kImgDialled + type : I_IMAGENONE; }

CString LoadText(UINT id, LPCTSTR fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

CString WithoutDashes(CString s)
{
    // The parameter is a copy, so the caller's text keeps its dashes.
    s.Remove('-');
    return s;
}

} // namespace

void SplitPartyText(const CString &text, CString &number, CString &name)
{
    // Dashes go first, so "(Ann) 555-1234" is split as "(Ann) 5551234": the bracket closes at
    // index 4, and the three characters from index 1 give "Ann".
    const CString plain = WithoutDashes(text);
    name.Empty();
    number = NumberOfPartyText(plain);
    const int close = plain.Find(')');
    // Testing close first guarantees a non-empty text before its first character is read. Without
    // a leading bracket the name stays empty.
    if (close > 0 && plain[0] == '(')
        name = plain.Mid(1, close - 1);
}

CCallLogDlg::CCallLogDlg() : CDialog(IDD_CALL_HISTORY, nullptr) {}

CCallLogDlg::~CCallLogDlg() = default;

HWND CCallLogDlg::List() const { return ::GetDlgItem(m_hWnd, IDC_LIST); }

int CCallLogDlg::CurrentTab() const
{
    const LRESULT tab = ::SendMessageA(::GetDlgItem(m_hWnd, IDC_TABS), TCM_GETCURSEL, 0, 0);
    // The tab control answers -1 when no tab is selected; that counts as the all-calls tab.
    return tab < 0 ? 0 : static_cast<int>(tab);
}

BOOL CCallLogDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nSortColumn = 2;
    m_bSortAscending = false;
    m_bAllChecked = FALSE;
    // The image list is created once per object, so showing the same dialog object again reuses
    // it.
    if (m_imgList.GetSafeHandle() == nullptr)
        m_imgList.Create(IDB_CALL_KINDS, 16, 1, RGB(255, 255, 255));
    HWND tabs = ::GetDlgItem(m_hWnd, IDC_TABS);
    ::SendMessageA(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_imgList.GetSafeHandle()));
    // The order of the tabs is fixed by other code: FillList takes tab 1 to 3 as type 0 to 2,
    // OnTabChange takes tab 3 as missed calls, and the image index below counts up in step.
    const UINT ids[] = {IDS_LOG_TAB_ALL, IDS_LOG_TAB_DIALLED, IDS_LOG_TAB_RECEIVED, IDS_LOG_TAB_MISSED};
    const char *fallback[] = {"All", "Dialled", "Received", "Missed"};
    for (int i = 0; i < 4; ++i) {
        CString caption = LoadText(ids[i], fallback[i]);
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = const_cast<char *>(caption.GetString());
        item.iImage = kImgAll + i;
        ::SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    m_list.SubclassDlgItem(IDC_LIST, this);
    // The first two columns have no caption text; their header shows only a picture.
    const CString captions[kColumns] = {CString(), CString(), LoadText(IDS_LOG_COL_DATE, "Date/Time"),
                                        LoadText(IDS_LOG_COL_LENGTH, "Call time"),
                                        LoadText(IDS_LOG_COL_PARTY, "Name / Number")};
    const int widths[kColumns] = {40, 40, 116, 82, 120};
    loglist::InsertColumns(List(), captions, widths, kColumns);
    m_list.SetImageList(&m_imgList, LVSIL_SMALL);
    ::SendMessageA(List(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    const UINT pictures[kColumns] = {IDB_HDR_CHECK, IDB_HDR_NUMBER, IDB_HDR_TIME, IDB_HDR_LENGTH, IDB_HDR_MOBILE};
    loglist::SetUpHeader(m_list, m_header, pictures, kColumns);
    // The rows are added in log order, so the sort has to come after the fill to show the newest
    // calls first.
    FillList(0);
    SortByColumn(2, false);
    return TRUE;
}

// Counts the rows on show, which on a filtered tab or after a search can be fewer than the records
// in the log.
void CCallLogDlg::ShowCount()
{
    CString count;
    count.Format("%d", static_cast<int>(::SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0)));
    ::SetDlgItemTextA(m_hWnd, IDC_STATUS_LABEL, count.GetString());
}

void CCallLogDlg::FillList(int nTab)
{
    HWND list = List();
    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int index = 0;
    for (POSITION pos = theCallLogList.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on, so the record's own position has to be kept beforehand.
        const POSITION node = pos;
        const CCallLog &r = theCallLogList.GetNext(pos);
        // Tab 3 shows type 2, for example. A type of 100 or more equals no tab's number and so
        // appears on tab 0 alone.
        if (nTab != 0 && r.m_nType != nTab - 1)
            continue;
        // The list label is needed only where types are mixed; on the other tabs all rows share
        // one type.
        const CString cols[kColumns] = {CString(), nTab == 0 ? CString(CallTypeLabel(r.m_nType)) : CString(),
                                        r.m_strDateTime, r.m_strDuration, CallPartyText(r)};
        const int images[kColumns] = {kImgRow, KindImage(r.m_nType), I_IMAGENONE, I_IMAGENONE, I_IMAGENONE};
        // The position stored with the row is its only link to the record, and it goes stale once
        // that record is removed or the log is read again.
        loglist::AddRow(list, index++, reinterpret_cast<LPARAM>(node), cols, kColumns, images);
    }
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    // New rows start without ticks, so the next click on the check column has to tick them all.
    m_bAllChecked = FALSE;
    ShowCount();
}

void CCallLogDlg::SortByColumn(int nColumn, bool bAscending)
{
    // Kept so that a tab change, a search or a deletion can restore the order after rebuilding the
    // rows.
    m_nSortColumn = nColumn;
    m_bSortAscending = bAscending;
    loglist::Sort(m_list, m_header, nColumn, bAscending);
}

// The search runs over the whole log whichever tab is selected, and its results replace that tab's
// rows until the next refill.
void CCallLogDlg::OnSearch()
{
    // The buffer holds at most 63 characters of the search text; the rest is cut off.
    char text[64] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_LOG_SEARCH_EDIT, text, sizeof text);
    m_strSearch = text;
    HWND list = List();
    ::SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int index = 0;
    // Only the number is compared without dashes: "555-12" finds 555-1234 and 5551234 alike. The
    // name is compared with the text as typed, ignoring case.
    const CString key = WithoutDashes(m_strSearch);
    for (POSITION pos = theCallLogList.GetHeadPosition(); pos != nullptr;) {
        const POSITION node = pos;
        const CCallLog &r = theCallLogList.GetNext(pos);
        const CString number = WithoutDashes(r.m_strNumber);
        CString name = r.m_strName.IsEmpty() ? LookupCallerName(r.m_strNumber) : r.m_strName;
        // The placeholder for a withheld number is not a name, so it is neither searched nor shown
        // in the results.
        if (name == kIdUnavailable)
            name.Empty();
        CString upperName = name, upperSearch = m_strSearch;
        upperName.MakeUpper();
        upperSearch.MakeUpper();
        if (number.Find(key) < 0 && upperName.Find(upperSearch) < 0)
            continue;
        // Results show the number without dashes, while a tab's rows show it as recorded.
        CString party = number;
        if (!name.IsEmpty())
            party.Format("(%s) %s", name.GetString(), number.GetString());
        const CString cols[kColumns] = {CString(), CString(), r.m_strDateTime, r.m_strDuration, party};
        // A search result carries its own mark in column 0.
        const int images[kColumns] = {kImgData, KindImage(r.m_nType), I_IMAGENONE, I_IMAGENONE, I_IMAGENONE};
        loglist::AddRow(list, index++, reinterpret_cast<LPARAM>(node), cols, kColumns, images);
    }
    SortByColumn(m_nSortColumn, m_bSortAscending);
    ShowCount();
}

// Unlike OnSearch, this looks only at the rows on show, in their current order, and removes none.
void CCallLogDlg::OnSearchTextChange()
{
    // From four characters on, typing selects the first row whose number or name holds the text.
    char text[64] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_LOG_SEARCH_EDIT, text, sizeof text);
    m_strSearch = text;
    // The length is taken before dashes are removed, so "55-1" is enough and searches for "551".
    if (m_strSearch.GetLength() < kSearchAsYouType)
        return;
    CString key = WithoutDashes(m_strSearch);
    key.MakeUpper();
    HWND list = List();
    const int rows = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        // Column 4 holds name and number together, so one comparison covers both: "(Ann) 555-1234"
        // is compared as "(ANN) 5551234".
        CString party = WithoutDashes(loglist::ItemText(list, row, 4));
        party.MakeUpper();
        if (party.Find(key) < 0)
            continue;
        LVITEMA none = {};
        // With the state left at 0 and item index -1, this clears selection and focus on all rows,
        // leaving the match as the only selected one. If no row matches, the earlier selection
        // stays.
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        LVITEMA sel = {};
        sel.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        sel.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sel));
        ::SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        return;
    }
}

void CCallLogDlg::OnTabChange()
{
    const int tab = CurrentTab();
    if (tab == 3)
        CFormLog::NotifyMissedTabShown();
    FillList(tab);
    SortByColumn(m_nSortColumn, m_bSortAscending);
}

// True with an empty party is a valid outcome, meaning nothing usable was chosen; OnPick then
// closes with an empty result. Only several ticks give false, which keeps the dialog open.
bool CCallLogDlg::ChosenParty(CString &party)
{
    party.Empty();
    const std::vector<POSITION> ticked = loglist::Ticked(List());
    if (ticked.size() > 1) {
        CFormLog::Message("Please select just one item");
        return false;
    }
    // A row filled before the log was read again has no record any more: nothing is chosen.
    const std::vector<POSITION> chosen = loglist::Chosen(List());
    // The position is checked before GetAt follows it, since a reload frees the nodes that older
    // rows point to.
    if (!chosen.empty() && theCallLogList.Holds(chosen[0]))
        party = CallPartyText(theCallLogList.GetAt(chosen[0]));
    return true;
}

void CCallLogDlg::OnSaveNumber()
{
    // The first ticked row from the top, else the selected one.
    const std::vector<POSITION> ticked = loglist::Ticked(List());
    // Several ticks are accepted here, unlike in OnPick; the first one counts and the others are
    // ignored.
    std::vector<POSITION> chosen = ticked.empty() ? loglist::Chosen(List()) : ticked;
    if (chosen.empty())
        return;
    const CString party = CallPartyText(theCallLogList.GetAt(chosen[0]));
    if (party.IsEmpty())
        return;
    CString number, name;
    SplitPartyText(party, number, name);
    // A party text may yield no number or one with other characters, and neither reaches the phone
    // book.
    if (number.IsEmpty() || !loglist::IsDialDigits(number)) {
        CFormLog::Message("The phone number should be digits");
        return;
    }
    CFormLog::SaveNumberToBook(number, name);
}

void CCallLogDlg::OnDelete()
{
    const std::vector<POSITION> chosen = loglist::Chosen(List());
    if (chosen.empty())
        return;
    if (CFormLog::Message(LoadText(IDS_CONFIRM_DELETE, "Do you want to delete the selected entries?"),
                          MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Positions that are no longer in the log are skipped by RemovePositions, so rows from before
    // a reload do no harm here.
    theCallLogList.RemovePositions(chosen);
    // The refill directly follows the removal because the rows still carry positions of freed
    // nodes. After a search it also brings back the current tab's rows.
    FillList(CurrentTab());
    SortByColumn(m_nSortColumn, m_bSortAscending);
    CFormLog::SaveCallLog();
    CFormLog::NotifyCallLogEdited();
    m_strResult.Empty();
}

void CCallLogDlg::OnPick()
{
    CString party;
    if (!ChosenParty(party))
        return;
    // An empty party still closes with IDOK, so the caller has to check the result for an empty
    // number. Both texts are cleared to keep an earlier pick from showing through.
    if (party.IsEmpty()) {
        m_strResult.Empty();
        m_strResultName.Empty();
        EndDialog(IDOK);
        return;
    }
    CString number, name;
    SplitPartyText(party, number, name);
    // On a bad number the dialog stays open and the result fields keep their values.
    if (number.IsEmpty() || !loglist::IsDialDigits(number)) {
        CFormLog::Message("The phone number should be digits");
        return;
    }
    m_strResult = number;
    m_strResultName = name;
    EndDialog(IDOK);
}

// The base class would close the dialog straight away; going through OnPick applies the same
// checks to the OK button as to a double click.
void CCallLogDlg::OnOK() { OnPick(); }

BOOL CCallLogDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == EN_CHANGE && id == IDC_LOG_SEARCH_EDIT) {
        OnSearchTextChange();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (id) {
        case IDC_LOG_SEARCH: OnSearch(); return TRUE;
        case IDC_LOG_SAVE_EXPORT: OnSaveNumber(); return TRUE;
        case IDC_LOG_DELETE_ONE: OnDelete(); return TRUE;
        // Other buttons, OK and Cancel among them, go on to the base class, which is how OnOK gets
        // called.
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CCallLogDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    if (message == WM_NOTIFY) {
        const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
        if (hdr->idFrom == IDC_TABS && hdr->code == TCN_SELCHANGE) {
            OnTabChange();
            return TRUE;
        }
        if (hdr->idFrom == IDC_LIST && hdr->code == LVN_COLUMNCLICK) {
            const int column = reinterpret_cast<const NMLISTVIEW *>(lParam)->iSubItem;
            // The check column is never sorted; a click on its header ticks or clears all rows.
            // The flag follows these header clicks, not single ticks made by the user.
            if (column == 0) {
                m_bAllChecked = !m_bAllChecked;
                loglist::SetAllTicks(List(), m_bAllChecked != FALSE);
            } else {
                // The same column turns round; another takes the direction the header shows.
                BOOL ascending = m_bSortAscending ? TRUE : FALSE;
                // The dialog opens with column 2 descending, so a first click on that header turns
                // it to ascending.
                if (column == m_nSortColumn)
                    ascending = !ascending;
                else
                    m_header.GetSortColumn(&ascending);
                SortByColumn(column, ascending != FALSE);
            }
            return TRUE;
        }
        if (hdr->idFrom == IDC_LIST && hdr->code == NM_DBLCLK) {
            OnPick();
            return TRUE;
        }
    }
    // Notifications not handled above have to reach the base class, or its own message handling
    // would stop working.
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}
