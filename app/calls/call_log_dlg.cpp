// CCallLogDlg.
#include "call_log_dlg.h"

#include "call_log.h"
#include "form_log.h"
#include "form_trace.h"
#include "log_list_view.h"
#include "resource.h"

namespace {

constexpr int kColumns = 5;

CString LoadText(UINT id, LPCTSTR fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

CString WithoutDashes(CString s)
{
    s.Remove('-');
    return s;
}

} // namespace

void SplitPartyText(const CString &text, CString &number, CString &name)
{
    const CString plain = WithoutDashes(text);
    name.Empty();
    number = NumberOfPartyText(plain);
    const int close = plain.Find(')');
    if (close > 0 && plain[0] == '(')
        name = plain.Mid(1, close - 1);
}

CCallLogDlg::CCallLogDlg() : CDialog(IDD_CALL_HISTORY, nullptr) {}

CCallLogDlg::~CCallLogDlg() = default;

HWND CCallLogDlg::List() const { return ::GetDlgItem(m_hWnd, IDC_LIST); }

BOOL CCallLogDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nSortColumn = 2;
    m_bSortAscending = false;
    m_bAllChecked = FALSE;
    HWND tabs = ::GetDlgItem(m_hWnd, IDC_TABS);
    const UINT ids[] = {IDS_LOG_TAB_ALL, IDS_LOG_TAB_DIALLED, IDS_LOG_TAB_RECEIVED, IDS_LOG_TAB_MISSED};
    const char *fallback[] = {"All", "Dialled", "Received", "Missed"};
    for (int i = 0; i < 4; ++i) {
        CString caption = LoadText(ids[i], fallback[i]);
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char *>(caption.GetString());
        ::SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    const CString captions[kColumns] = {CString(), CString(), LoadText(IDS_LOG_COL_DATE, "Date/Time"),
                                        LoadText(IDS_LOG_COL_LENGTH, "Call time"),
                                        LoadText(IDS_LOG_COL_PARTY, "Name / Number")};
    const int widths[kColumns] = {24, 24, 128, 70, 190};
    loglist::InsertColumns(List(), captions, widths, kColumns);
    ::SendMessageA(List(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    FillList(0);
    SortByColumn(2, false);
    return TRUE;
}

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
        const POSITION node = pos;
        const CCallLog &r = theCallLogList.GetNext(pos);
        if (nTab != 0 && r.m_nType != nTab - 1)
            continue;
        const CString cols[kColumns] = {CString(), nTab == 0 ? CString(CallTypeLabel(r.m_nType)) : CString(),
                                        r.m_strDateTime, r.m_strDuration, CallPartyText(r)};
        loglist::AddRow(list, index++, reinterpret_cast<LPARAM>(node), cols, kColumns);
    }
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    m_bAllChecked = FALSE;
    ShowCount();
}

void CCallLogDlg::SortByColumn(int nColumn, bool bAscending)
{
    m_nSortColumn = nColumn;
    m_bSortAscending = bAscending;
    loglist::Sort(List(), nColumn, bAscending, kColumns);
}

void CCallLogDlg::OnSearch()
{
    char text[64] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_LOG_SEARCH_EDIT, text, sizeof text);
    m_strSearch = text;
    HWND list = List();
    ::SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int index = 0;
    const CString key = WithoutDashes(m_strSearch);
    for (POSITION pos = theCallLogList.GetHeadPosition(); pos != nullptr;) {
        const POSITION node = pos;
        const CCallLog &r = theCallLogList.GetNext(pos);
        const CString number = WithoutDashes(r.m_strNumber);
        CString name = r.m_strName.IsEmpty() ? LookupCallerName(r.m_strNumber) : r.m_strName;
        if (name == kIdUnavailable)
            name.Empty();
        CString upperName = name, upperSearch = m_strSearch;
        upperName.MakeUpper();
        upperSearch.MakeUpper();
        if (number.Find(key) < 0 && upperName.Find(upperSearch) < 0)
            continue;
        CString party = number;
        if (!name.IsEmpty())
            party.Format("(%s) %s", name.GetString(), number.GetString());
        const CString cols[kColumns] = {CString(), CString(), r.m_strDateTime, r.m_strDuration, party};
        loglist::AddRow(list, index++, reinterpret_cast<LPARAM>(node), cols, kColumns);
    }
    SortByColumn(m_nSortColumn, m_bSortAscending);
    ShowCount();
}

void CCallLogDlg::OnSearchTextChange()
{
    // Typing selects the first row whose number or name holds the text.
    char text[64] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_LOG_SEARCH_EDIT, text, sizeof text);
    m_strSearch = text;
    if (m_strSearch.IsEmpty())
        return;
    CString key = WithoutDashes(m_strSearch);
    key.MakeUpper();
    HWND list = List();
    const int rows = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        CString party = WithoutDashes(loglist::ItemText(list, row, 4));
        party.MakeUpper();
        if (party.Find(key) < 0)
            continue;
        LVITEMA none = {};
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

bool CCallLogDlg::ChosenParty(CString &party)
{
    party.Empty();
    const std::vector<POSITION> ticked = loglist::Ticked(List());
    if (ticked.size() > 1) {
        AfxMessageBox("Please select just one item");
        return false;
    }
    // A row filled before the log was read again has no record any more: nothing is chosen.
    const std::vector<POSITION> chosen = loglist::Chosen(List());
    if (!chosen.empty() && theCallLogList.Holds(chosen[0]))
        party = CallPartyText(theCallLogList.GetAt(chosen[0]));
    return true;
}

void CCallLogDlg::OnSaveNumber()
{
    CString party;
    if (!ChosenParty(party) || party.IsEmpty())
        return;
    CString number, name;
    SplitPartyText(party, number, name);
    if (number.IsEmpty() || !loglist::IsDialDigits(number)) {
        AfxMessageBox("The phone number should be digits");
        return;
    }
    TraceFormCall("CCallLogDlg::OnSaveNumber %s %s", number.GetString(), name.GetString());
    CFormLog::SaveNumberToBook(number, name);
}

void CCallLogDlg::OnDelete()
{
    const std::vector<POSITION> chosen = loglist::Chosen(List());
    if (chosen.empty())
        return;
    if (AfxMessageBox(LoadText(IDS_CONFIRM_DELETE, "Do you want to delete the selected entries?"), MB_OKCANCEL | MB_ICONQUESTION) !=
        IDOK)
        return;
    theCallLogList.RemovePositions(chosen);
    const LRESULT tab = ::SendMessageA(::GetDlgItem(m_hWnd, IDC_TABS), TCM_GETCURSEL, 0, 0);
    FillList(tab < 0 ? 0 : static_cast<int>(tab));
    SortByColumn(m_nSortColumn, m_bSortAscending);
    CFormLog::SaveCallLog();
    CFormLog::NotifyCallLogChanged();
    m_strResult.Empty();
}

void CCallLogDlg::OnPick()
{
    CString party;
    if (!ChosenParty(party))
        return;
    if (party.IsEmpty()) {
        m_strResult.Empty();
        m_strResultName.Empty();
        EndDialog(IDOK);
        return;
    }
    CString number, name;
    SplitPartyText(party, number, name);
    if (number.IsEmpty() || !loglist::IsDialDigits(number)) {
        AfxMessageBox("The phone number should be digits");
        return;
    }
    m_strResult = number;
    m_strResultName = name;
    EndDialog(IDOK);
}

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
            const LRESULT tab = ::SendMessageA(hdr->hwndFrom, TCM_GETCURSEL, 0, 0);
            FillList(tab < 0 ? 0 : static_cast<int>(tab));
            SortByColumn(m_nSortColumn, m_bSortAscending);
            return TRUE;
        }
        if (hdr->idFrom == IDC_LIST && hdr->code == LVN_COLUMNCLICK) {
            const int column = reinterpret_cast<const NMLISTVIEW *>(lParam)->iSubItem;
            if (column == 0) {
                m_bAllChecked = !m_bAllChecked;
                loglist::SetAllTicks(List(), m_bAllChecked != FALSE);
            } else {
                SortByColumn(column, column == m_nSortColumn ? !m_bSortAscending : m_bSortAscending);
            }
            return TRUE;
        }
        if (hdr->idFrom == IDC_LIST && hdr->code == NM_DBLCLK) {
            OnPick();
            return TRUE;
        }
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}
