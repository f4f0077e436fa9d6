// CFormLog.
#include "form_log.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "card_state.h"
#include "form_trace.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CFormLog, RCFormView)

namespace {

CallHistoryReader::Queue &RequestQueue()
{
    static CallHistoryReader::Queue queue;
    return queue;
}

std::function<void()> &CallLogChanged()
{
    static std::function<void()> changed;
    return changed;
}

std::function<bool(LPCTSTR)> &Confirm()
{
    static std::function<bool(LPCTSTR)> confirm;
    return confirm;
}

const char kDisclaimer[] =
    "Disclaimer : This Internet Log feature provided with this utility gives only approximate usage of Data and "
    "Time and are strictly indicative, which would vary due to various extraneous factors. These usage details "
    "are not used for your billing purpose and the billing is done as per the switch report - Mero Calvex.";

CString LoadText(UINT id, LPCTSTR fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

bool AskConfirm()
{
    const CString text = LoadText(IDS_LOG_CONFIRM_DELETE, "Delete the chosen entries?");
    if (Confirm())
        return Confirm()(text);
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void Report(const DataFileResult &r)
{
    if (r.status == DataFileResult::damaged || r.status == DataFileResult::failed)
        AfxMessageBox(r.message, MB_OK | MB_ICONWARNING);
}

bool IsDialDigits(const CString &s)
{
    for (int i = 0; i < s.GetLength(); ++i) {
        const char c = s[i];
        if (!((c >= '0' && c <= '9') || c == '*' || c == '+' || c == '#'))
            return false;
    }
    return true;
}

CString ItemText(HWND list, int row, int column)
{
    char buf[512] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buf;
}

/** Orders two texts of a column: 1 as whole numbers, 2 as date-times, others without case. */
int CompareColumn(int column, const CString &a, const CString &b)
{
    if (column == 1) {
        const long la = std::strtol(a.GetString(), nullptr, 10), lb = std::strtol(b.GetString(), nullptr, 10);
        return la < lb ? -1 : (la > lb ? 1 : 0);
    }
    if (column == 2)
        return a.Compare(b); // "2009-11-05 18:04:31" orders as text
    return a.CompareNoCase(b);
}

} // namespace

CString NumberOfPartyText(const CString &text)
{
    const int close = text.Find(')');
    if (close <= 0)
        return text;
    CString number = text.Mid(close + 1);
    const int second = number.Find(')');
    if (second >= 0)
        number = number.Left(second);
    number.TrimLeft();
    return number;
}

void CFormLog::SetRequestQueue(CallHistoryReader::Queue queue) { RequestQueue() = std::move(queue); }
void CFormLog::SetCallLogChanged(std::function<void()> changed) { CallLogChanged() = std::move(changed); }
void CFormLog::SetConfirm(std::function<bool(LPCTSTR)> confirm) { Confirm() = std::move(confirm); }

CFormLog::CFormLog() : RCFormView(IDD_FORM_LOG)
{
    m_history = std::make_unique<CallHistoryReader>(
        [](const std::vector<uint8_t> &packet) { return RequestQueue() && RequestQueue()(packet); },
        [this](int list, const CCallLog *) {
            TraceFormCall("CFormLog: call list %d read", list);
            RefreshList();
            SaveCallLog();
            if (list == 2 && m_hWnd != nullptr && Tabs() != nullptr)
                ::SendMessageA(Tabs(), TCM_SETCURSEL, 0, 0);
            if (CallLogChanged())
                CallLogChanged()();
        });
    std::time_t now = std::time(nullptr);
    int f[6];
    if (LocalTimeOf(static_cast<int64_t>(now), f)) {
        m_nLogYear = f[0];
        m_nLogMonth = f[1];
    }
}

CFormLog::~CFormLog()
{
    if (m_hDisclaimerFont != nullptr)
        ::DeleteObject(m_hDisclaimerFont);
}

HWND CFormLog::List() const { return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_LIST) : nullptr; }
HWND CFormLog::Tabs() const { return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_TABS) : nullptr; }

int CFormLog::CurrentTab() const
{
    const LRESULT sel = Tabs() != nullptr ? ::SendMessageA(Tabs(), TCM_GETCURSEL, 0, 0) : 0;
    return sel < 0 ? 0 : static_cast<int>(sel);
}

void CFormLog::OnInitialUpdate()
{
    RCFormView::OnInitialUpdate();
    m_nSortColumn = 2;
    m_bSortAscending = false;
    m_bCallMode = TRUE;
    m_bCheckAll = false;

    const UINT tabs[] = {IDS_LOG_TAB_ALL, IDS_LOG_TAB_DIALLED, IDS_LOG_TAB_RECEIVED, IDS_LOG_TAB_MISSED,
                         IDS_LOG_TAB_USAGE};
    const char *fallback[] = {"All", "Dialled", "Received", "Missed", "Data usage"};
    for (int i = 0; i < 5; ++i) {
        CString caption = LoadText(tabs[i], fallback[i]);
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char *>(caption.GetString());
        ::SendMessageA(Tabs(), TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    ::SendMessageA(List(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    InsertColumns();

    LOGFONTA lf = {};
    lf.lfHeight = 12;
    lf.lfUnderline = TRUE;
    lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
    m_hDisclaimerFont = ::CreateFontIndirectA(&lf);
    if (HWND d = ::GetDlgItem(m_hWnd, IDC_LOG_DISCLAIMER))
        ::SendMessageA(d, WM_SETFONT, reinterpret_cast<WPARAM>(m_hDisclaimerFont), FALSE);
    SelectTab(0);
}

void CFormLog::InsertColumns()
{
    const struct {
        UINT text;
        const char *fallback;
    } cols[6] = {{0, ""},
                 {0, ""},
                 {IDS_LOG_COL_DATE, "Date/Time"},
                 {IDS_LOG_COL_LENGTH, "Call time"},
                 {IDS_LOG_COL_PARTY, "Name / Number"},
                 {IDS_LOG_COL_PROFILE, "Profile"}};
    for (int i = 0; i < 6; ++i) {
        CString caption = cols[i].text != 0 ? LoadText(cols[i].text, cols[i].fallback) : CString();
        LVCOLUMNA c = {};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        c.fmt = LVCFMT_LEFT;
        c.cx = 0;
        c.pszText = const_cast<char *>(caption.GetString());
        c.iSubItem = i;
        ::SendMessageA(List(), LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
    }
}

void CFormLog::ShowModeControls(bool callMode)
{
    const int widths[2][6] = {{0, 24, 128, 64, 170, 90}, {24, 24, 128, 70, 200, 0}};
    for (int i = 0; i < 6; ++i)
        ::SendMessageA(List(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), widths[callMode ? 1 : 0][i]);
    CString caption = callMode ? LoadText(IDS_LOG_COL_PARTY, "Name / Number") : LoadText(IDS_LOG_COL_USAGE, "Received / Sent bytes");
    LVCOLUMNA c = {};
    c.mask = LVCF_TEXT;
    c.pszText = const_cast<char *>(caption.GetString());
    ::SendMessageA(List(), LVM_SETCOLUMNA, 4, reinterpret_cast<LPARAM>(&c));
    for (UINT id : {IDC_LOG_PREV_MONTH, IDC_LOG_NEXT_MONTH, IDC_LOG_SUMMARY, IDC_LOG_DISCLAIMER})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), callMode ? SW_HIDE : SW_SHOW);
    for (UINT id : {IDC_LOG_DELETE_ALL, IDC_LOG_DELETE, IDC_LOG_DIAL, IDC_LOG_SEND_SMS})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), callMode ? SW_SHOW : SW_HIDE);
    ::SetDlgItemTextA(m_hWnd, IDC_LOG_SAVE_EXPORT, callMode ? "Save" : "Export");
    m_bCallMode = callMode ? TRUE : FALSE;
}

void CFormLog::SelectTab(int nTab)
{
    if (m_hWnd == nullptr)
        return;
    ::SendMessageA(Tabs(), TCM_SETCURSEL, static_cast<WPARAM>(nTab), 0);
    ShowModeControls(nTab != kUsageTab);
    RefreshList();
}

void CFormLog::AddRow(int index, LPARAM data, const CString cols[6])
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.lParam = data;
    item.pszText = const_cast<char *>(cols[0].GetString());
    const int row = static_cast<int>(::SendMessageA(List(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    for (int i = 1; i < 6; ++i) {
        LVITEMA sub = {};
        sub.iSubItem = i;
        sub.pszText = const_cast<char *>(cols[i].GetString());
        ::SendMessageA(List(), LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    }
}

void CFormLog::RefreshList()
{
    if (m_hWnd == nullptr || List() == nullptr)
        return;
    const int tab = CurrentTab();
    HWND list = List();
    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int index = 0;
    if (tab < kUsageTab) {
        // Rows carry the record's node: it stays the same record whatever is removed or sorted.
        for (POSITION pos = theCallLogList.GetHeadPosition(); pos != nullptr;) {
            const POSITION node = pos;
            const CCallLog &r = theCallLogList.GetNext(pos);
            if (tab != 0 && r.m_nType != tab - 1)
                continue;
            const CString cols[6] = {CString(), tab == 0 ? CString(CallTypeLabel(r.m_nType)) : CString(),
                                     r.m_strDateTime, r.m_strDuration, CallPartyText(r), CString()};
            AddRow(index++, reinterpret_cast<LPARAM>(node), cols);
        }
    } else {
        for (POSITION pos = m_usageLogList.GetHeadPosition(); pos != nullptr;) {
            const POSITION node = pos;
            const CInternetLog &r = m_usageLogList.GetNext(pos);
            CString usage;
            usage.Format("Rx = %s, Tx = %s", r.m_strRx.GetString(), r.m_strTx.GetString());
            const CString cols[6] = {CString(), CString(), r.m_strStart,
                                     LengthText(std::strtoll(r.m_strDuration.GetString(), nullptr, 10)), usage,
                                     r.m_strProfile};
            AddRow(index++, reinterpret_cast<LPARAM>(node), cols);
        }
        ::SetDlgItemTextA(m_hWnd, IDC_LOG_SUMMARY,
                          UsageSummaryText(m_nLogYear, m_nLogMonth, m_usageLogList.Totals()).GetString());
        ::SetDlgItemTextA(m_hWnd, IDC_LOG_DISCLAIMER, kDisclaimer);
    }
    SortList(m_nSortColumn, m_bSortAscending);
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    CString count;
    count.Format("%d", index);
    ::SetDlgItemTextA(m_hWnd, IDC_STATUS_LABEL, count.GetString());
    ::InvalidateRect(list, nullptr, TRUE);
    m_bCheckAll = false;
}

void CFormLog::SortList(int nColumn, bool bAscending)
{
    m_nSortColumn = nColumn;
    m_bSortAscending = bAscending;
    HWND list = List();
    if (list == nullptr)
        return;
    HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
    for (int i = 0; i < 6; ++i) {
        HDITEMA h = {};
        h.mask = HDI_FORMAT;
        ::SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&h));
        h.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == nColumn)
            h.fmt |= bAscending ? HDF_SORTUP : HDF_SORTDOWN;
        ::SendMessageA(header, HDM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&h));
    }
    if (nColumn < 1 || nColumn > 4)
        return;
    // The rows are read out, ordered (equal texts keep their order) and put back with their
    // record, check box and selection.
    struct Row {
        CString text[6];
        LPARAM data;
        UINT state;
    };
    const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<Row> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Row &r = rows[static_cast<size_t>(i)];
        for (int c = 0; c < 6; ++c)
            r.text[c] = ItemText(list, i, c);
        LVITEMA item = {};
        item.mask = LVIF_PARAM | LVIF_STATE;
        item.iItem = i;
        item.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        r.data = item.lParam;
        r.state = item.state;
    }
    std::stable_sort(rows.begin(), rows.end(), [nColumn, bAscending](const Row &a, const Row &b) {
        const int c = CompareColumn(nColumn, a.text[nColumn], b.text[nColumn]);
        return bAscending ? c < 0 : c > 0;
    });
    ::SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < count; ++i) {
        const Row &r = rows[static_cast<size_t>(i)];
        AddRow(i, r.data, r.text);
        LVITEMA st = {};
        st.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED;
        st.state = r.state;
        ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&st));
    }
}

CString CFormLog::RowText(int row, int column) const { return ItemText(List(), row, column); }

std::vector<POSITION> CFormLog::ChosenRecords(bool allRows) const
{
    std::vector<POSITION> chosen;
    HWND list = List();
    const int rows = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    auto record = [list](int row) {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return reinterpret_cast<POSITION>(item.lParam);
    };
    for (int row = 0; row < rows; ++row) {
        const UINT state = static_cast<UINT>(::SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
        if (allRows || (state >> 12) == 2)
            chosen.push_back(record(row));
    }
    if (chosen.empty() && !allRows) {
        const int sel = static_cast<int>(::SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (sel >= 0)
            chosen.push_back(record(sel));
    }
    return chosen;
}

void CFormLog::AfterCallLogChange()
{
    SaveCallLog();
    RefreshList();
    if (CallLogChanged())
        CallLogChanged()();
}

void CFormLog::OnDelete()
{
    if (!g_cardReady || !m_bCallMode) {
        RefreshList();
        return;
    }
    const std::vector<POSITION> chosen = ChosenRecords(false);
    if (chosen.empty() || !AskConfirm())
        return;
    theCallLogList.RemovePositions(chosen);
    AfterCallLogChange();
}

void CFormLog::OnDeleteAll()
{
    if (!g_cardReady || !m_bCallMode)
        return;
    const std::vector<POSITION> chosen = ChosenRecords(true);
    if (chosen.empty() || !AskConfirm())
        return;
    theCallLogList.RemovePositions(chosen);
    AfterCallLogChange();
}

DataFileResult CFormLog::ExportUsage(const CString &path) const
{
    return WriteWholeFile(path, m_usageLogList.CsvText());
}

void CFormLog::OnExport()
{
    if (!g_cardReady)
        return;
    if (m_bCallMode) {
        // Saving a number to the phone book belongs to the phone book's add dialog.
        TraceFormCall("CFormLog::OnExport save %s", m_strSelNumber.GetString());
        return;
    }
    if (m_usageLogList.IsEmpty()) {
        AfxMessageBox("No data for exporting");
        return;
    }
    CString filter = LoadText(IDS_LOG_CSV_FILTER, "CSV files (*.csv)|*.csv||");
    for (int i = 0; i < filter.GetLength(); ++i)
        if (filter[i] == '|')
            filter.SetAt(i, '\0');
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter.GetString();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = "csv";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!::GetSaveFileNameA(&ofn))
        return;
    Report(ExportUsage(file));
}

void CFormLog::OnDial()
{
    const std::vector<POSITION> chosen = ChosenRecords(false);
    if (chosen.size() > 1) {
        AfxMessageBox("Please select just one item");
        return;
    }
    if (chosen.empty() || !g_cardReady)
        return;
    const CString number = NumberOfPartyText(CallPartyText(theCallLogList.GetAt(chosen[0])));
    if (number.IsEmpty()) {
        AfxMessageBox("Empty number");
        return;
    }
    if (!IsDialDigits(number)) {
        AfxMessageBox("The phone number should be digits");
        return;
    }
    // Dialling belongs to the Voice Call form.
    TraceFormCall("CFormLog::OnDial %s", number.GetString());
}

BOOL CFormLog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_LOG_DELETE: OnDelete(); return TRUE;
        case IDC_LOG_DELETE_ALL: OnDeleteAll(); return TRUE;
        case IDC_LOG_SAVE_EXPORT: OnExport(); return TRUE;
        case IDC_LOG_DIAL: OnDial(); return TRUE;
        case IDC_LOG_PREV_MONTH: OnPrevMonth(); return TRUE;
        case IDC_LOG_NEXT_MONTH: OnNextMonth(); return TRUE;
        default: break;
        }
    }
    return RCFormView::OnCommand(wParam, lParam);
}

BOOL CFormLog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    if (message == WM_NOTIFY) {
        const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
        if (hdr->idFrom == IDC_TABS && hdr->code == TCN_SELCHANGE) {
            SelectTab(CurrentTab());
            return TRUE;
        }
        if (hdr->idFrom == IDC_LIST && hdr->code == LVN_COLUMNCLICK) {
            const int column = reinterpret_cast<const NMLISTVIEW *>(lParam)->iSubItem;
            if (column == 0) {
                m_bCheckAll = !m_bCheckAll;
                LVITEMA item = {};
                item.stateMask = LVIS_STATEIMAGEMASK;
                item.state = INDEXTOSTATEIMAGEMASK(m_bCheckAll ? 2 : 1);
                ::SendMessageA(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
            } else {
                SortList(column, column == m_nSortColumn ? !m_bSortAscending : m_bSortAscending);
            }
            return TRUE;
        }
        if (hdr->idFrom == IDC_LIST && hdr->code == LVN_ITEMCHANGED) {
            const NMLISTVIEW *lv = reinterpret_cast<const NMLISTVIEW *>(lParam);
            if ((lv->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED) && m_bCallMode)
                m_strSelNumber = NumberOfPartyText(RowText(lv->iItem, 4));
            return RCFormView::OnWndMsg(message, wParam, lParam, pResult);
        }
        if (hdr->idFrom == IDC_LIST && hdr->code == LVN_KEYDOWN &&
            reinterpret_cast<const NMLVKEYDOWN *>(lParam)->wVKey == VK_DELETE) {
            OnDelete();
            return TRUE;
        }
    }
    return RCFormView::OnWndMsg(message, wParam, lParam, pResult);
}

// ---- The modem's call history ------------------------------------------------------------------

void CFormLog::ReadDeviceCallHistory() { m_history->Start(); }

void CFormLog::OnCallLogCount(int nList, int nCount)
{
    TraceFormCall("CFormLog::OnCallLogCount %d %d", nList, nCount);
    m_history->OnCount(nList, nCount < 0 ? 0u : static_cast<unsigned>(nCount));
}

void CFormLog::OnCallLogSlots(int nList, const BYTE *pBitmap)
{
    TraceFormCall("CFormLog::OnCallLogSlots %d %s", nList, static_cast<LPCTSTR>(HexBytes(pBitmap, 5)));
    if (pBitmap != nullptr)
        m_history->OnSlots(nList, pBitmap);
}

void CFormLog::OnCallLogEntry(int nSlot, int nList, const BYTE *pRecord)
{
    TraceFormCall("CFormLog::OnCallLogEntry %d %d %u", nSlot, nList, pRecord != nullptr ? pRecord[52] : 0u);
    if (pRecord != nullptr)
        m_history->OnEntry(pRecord, 53, theCallLogList);
}

// ---- Files -------------------------------------------------------------------------------------

void CFormLog::LoadCallLog(const CString &userFolder)
{
    m_userFolder = userFolder;
    m_history->Reset();
    Report(theCallLogList.Load(userFolder));
    RefreshList();
    if (CallLogChanged())
        CallLogChanged()();
}

DataFileResult CFormLog::SaveCallLog()
{
    const DataFileResult r = theCallLogList.Save();
    Report(r);
    return r;
}

void CFormLog::LoadInternetLog()
{
    Report(m_usageLogList.Load(m_userFolder, m_nLogYear, m_nLogMonth));
    RefreshList();
}

void CFormLog::SaveInternetLog() { Report(m_usageLogList.Save()); }

void CFormLog::AddInternetLog(ULONGLONG nRxBytes, ULONGLONG nTxBytes, __int64 tStart, int nDuration,
                              LPCTSTR lpszProfile)
{
    int year = 0, month = 0;
    const CInternetLog record = MakeInternetLog(nRxBytes, nTxBytes, tStart, nDuration, lpszProfile, year, month);
    m_nLogYear = year;
    m_nLogMonth = month;
    Report(m_usageLogList.Load(m_userFolder, year, month));
    m_usageLogList.AddTail(record);
    SaveInternetLog();
    RefreshList();
}

void CFormLog::OnPrevMonth()
{
    if (!g_cardReady)
        return;
    SaveInternetLog();
    StepMonth(m_nLogYear, m_nLogMonth, -1);
    LoadInternetLog();
}

void CFormLog::OnNextMonth()
{
    if (!g_cardReady)
        return;
    SaveInternetLog();
    StepMonth(m_nLogYear, m_nLogMonth, 1);
    LoadInternetLog();
}
