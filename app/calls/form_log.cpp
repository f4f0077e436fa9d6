// CFormLog.
#include "form_log.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "answer_records.h"
#include "call_log_dlg.h"
#include "card_state.h"
#include "dial_rules.h"
#include "file_dialog.h"
#include "form_shell.h"
#include "form_voicecall.h"
#include "log_list_view.h"
#include "menu_pictures.h"
#include "resource.h"

// Shows the call log and the data-usage log of one month in a single list control, whose tabs
// choose the records, and carries out what the user does with the rows: delete, export, save a
// number, write a message, dial. RefreshList rebuilds the rows from the two record lists and gives
// each row the POSITION of its record, so an action leads from the chosen rows straight back to
// the list nodes. Modem events enter through OnDeviceEvent and go to the history reader, whose
// callbacks switch or refresh the tab, save the log and notify the program. Those notices, the
// request queue and the message window are function objects shared by the whole process; one that
// is not installed is skipped.
IMPLEMENT_DYNCREATE(CFormLog, RCFormView)

namespace {

// A row's number fit to dial or to address a message; otherwise the user is told why.
bool CheckedDialNumber(const CString &number)
{
    // The empty case is tested first because it has a message of its own.
    if (number.IsEmpty()) {
        CFormLog::Message("Empty number");
        return false;
    }
    if (!loglist::IsDialDigits(number)) {
        CFormLog::Message("The phone number should be digits");
        return false;
    }
    return true;
}

// This accessor and the ones below keep their object in a function-local static: it is built at
// the first call, so a setter may run before any form exists, and what it installs stays when a
// form is destroyed.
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

std::function<void()> &CallLogEdited()
{
    static std::function<void()> edited;
    return edited;
}

std::function<void(const CString &)> &CallTimeRead()
{
    static std::function<void(const CString &)> read;
    return read;
}

std::function<int(LPCTSTR, UINT)> &MessageBoxHook()
{
    static std::function<int(LPCTSTR, UINT)> show;
    return show;
}

std::function<void(int, const CString &)> &CallListRead()
{
    static std::function<void(int, const CString &)> read;
    return read;
}

std::function<void()> &MissedTabShown()
{
    static std::function<void()> shown;
    return shown;
}

std::function<void(const CString &, const CString &)> &SaveNumber()
{
    static std::function<void(const CString &, const CString &)> save;
    return save;
}

CFormLog::ComposeTarget &Compose()
{
    static CFormLog::ComposeTarget target;
    return target;
}

// With no compose target installed this is false, so the message commands stay available.
bool ComposeSending() { return Compose().isSending && Compose().isSending(); }

// Images of IDB_CALL_KINDS: the tabs take 0-4, a call row's kind 1-3, a data row 4, every row 5.
enum CallImage { kImgAll, kImgDialled, kImgReceived, kImgMissed, kImgData, kImgRow, kCallImages };

// Header pictures of columns 0-5, added in this order; column 4 then gets IDB_HDR_MOBILE, the
// header's next image, on the call tabs.
const UINT kHeaderPictures[6] = {IDB_HDR_CHECK, IDB_HDR_NUMBER, IDB_HDR_TIME, IDB_HDR_LENGTH, IDB_HDR_USAGE, IDB_HDR_MEMO};
// Image indexes follow the order in which the pictures are added: IDB_HDR_USAGE is the fifth entry
// of kHeaderPictures and so has index 4, and the picture added after those six gets 6. Reordering
// or extending the array means changing both constants.
constexpr int kHeaderUsageImage = 4;
constexpr int kHeaderCallsImage = 6;

const char kDisclaimer[] =
    "Disclaimer : This Internet Log feature provided with this utility gives only approximate usage of Data and "
    "Time and are strictly indicative, which would vary due to various extraneous factors. These usage details "
    "are not used for your billing purpose and the billing is done as per the switch report - Mero Calvex.";

// The fallback is used when the string table has no text for the id, so a caption never ends up
// blank for that reason.
CString LoadText(UINT id, LPCTSTR fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

// Anything but OK, closing the box included, leaves the records alone.
bool AskConfirm()
{
    const CString text = LoadText(IDS_CONFIRM_DELETE, "Do you want to delete the selected entries?");
    return CFormLog::Message(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// Stays silent unless the result is a problem, so callers can pass every load or save result
// straight through.
void Report(const DataFileResult &r, LPCSTR records)
{
    if (r.IsProblem())
        CFormLog::Message(r.UserText(records), MB_OK | MB_ICONWARNING);
}

} // namespace

CString NumberOfPartyText(const CString &text)
{
    return dialrules::NumberOfListText(text.GetString()).c_str();
}

void CFormLog::SetRequestQueue(CallHistoryReader::Queue queue) { RequestQueue() = std::move(queue); }
void CFormLog::SetCallLogChanged(std::function<void()> changed) { CallLogChanged() = std::move(changed); }
void CFormLog::SetCallListRead(std::function<void(int, const CString &)> read) { CallListRead() = std::move(read); }
void CFormLog::SetMissedTabShown(std::function<void()> shown) { MissedTabShown() = std::move(shown); }
// The first pair of parentheses fetches the stored function and the second runs it. The test is
// needed because calling an empty std::function throws std::bad_function_call. The other Notify
// functions work the same way.
void CFormLog::NotifyMissedTabShown()
{
    if (MissedTabShown())
        MissedTabShown()();
}
void CFormLog::SetCallLogEdited(std::function<void()> edited) { CallLogEdited() = std::move(edited); }
void CFormLog::NotifyCallLogEdited()
{
    if (CallLogEdited())
        CallLogEdited()();
}
void CFormLog::SetCallTimeRead(std::function<void(const CString &)> read) { CallTimeRead() = std::move(read); }
void CFormLog::SetMessageBox(std::function<int(LPCTSTR, UINT)> show) { MessageBoxHook() = std::move(show); }
// An installed hook takes the place of the real box, and its return value counts as the button
// pressed: AskConfirm, for one, goes on only if the hook returns IDOK.
int CFormLog::Message(LPCTSTR text, UINT flags)
{
    if (MessageBoxHook())
        return MessageBoxHook()(text, flags);
    return AfxMessageBox(text, flags);
}
void CFormLog::NotifyCallLogChanged()
{
    if (CallLogChanged())
        CallLogChanged()();
}
void CFormLog::SetSaveNumber(std::function<void(const CString &, const CString &)> save)
{
    SaveNumber() = std::move(save);
}
void CFormLog::SaveNumberToBook(const CString &number, const CString &name)
{
    if (SaveNumber())
        SaveNumber()(number, name);
}
void CFormLog::SetComposeTarget(ComposeTarget target) { Compose() = std::move(target); }

CFormLog::CFormLog() : RCFormView(IDD_FORM_LOG)
{
    // The first callback looks the queue up at each call, so a queue installed after the form was
    // built is still used; with none it returns false, and the request is not taken. The second
    // one captures this, so the reader must not outlive the form.
    m_history = std::make_unique<CallHistoryReader>(
        [](const std::vector<uint8_t> &packet) { return RequestQueue() && RequestQueue()(packet); },
        [this](int list, const CCallLog *last) {
            // A missed call shows the whole call log, with the columns and buttons of that tab.
            if (list == 2 && m_hWnd != nullptr && Tabs() != nullptr)
                SelectTab(0);
            else
                RefreshList();
            // The log is saved before the notices go out, and they go out even if saving failed;
            // the user has then already been told by SaveCallLog.
            SaveCallLog();
            if (CallLogChanged())
                CallLogChanged()();
            // There may be no last call to name; the listener then gets an empty number.
            if (CallListRead())
                CallListRead()(list, last != nullptr ? last->m_strNumber : CString());
        },
        [](const CCallLog &, const CString &callTime) {
            if (CallTimeRead())
                CallTimeRead()(callTime);
        });
    std::time_t now = std::time(nullptr);
    int f[6];
    // The usage log opens at the current month. If the time cannot be converted, year and month
    // keep the values they had.
    if (LocalTimeOf(static_cast<int64_t>(now), f)) {
        m_nLogYear = f[0];
        m_nLogMonth = f[1];
    }
}

CFormLog::~CFormLog()
{
    // A control does not take ownership of a font given to it with WM_SETFONT, so the form that
    // created it has to delete it.
    if (m_hDisclaimerFont != nullptr)
        ::DeleteObject(m_hDisclaimerFont);
}

// Looked up at each call instead of being kept, so it is null before the window exists; callers
// that can run that early test for it.
HWND CFormLog::List() const { return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_LIST) : nullptr; }
HWND CFormLog::Tabs() const { return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_TABS) : nullptr; }

// The control answers -1 when no tab is selected. That counts as tab 0, as does a form that has no
// window yet.
int CFormLog::CurrentTab() const
{
    const LRESULT sel = Tabs() != nullptr ? ::SendMessageA(Tabs(), TCM_GETCURSEL, 0, 0) : 0;
    return sel < 0 ? 0 : static_cast<int>(sel);
}

void CFormLog::OnInitialUpdate()
{
    RCFormView::OnInitialUpdate();
    // The first order is by date and time, descending. RefreshList applies these two fields, so
    // they must be set before the SelectTab at the end.
    m_nSortColumn = 2;
    m_bSortAscending = false;
    m_bCallMode = TRUE;
    m_bCheckAll = false;

    // The tests here and at the subclassing keep a live handle from being created or attached a
    // second time.
    if (m_tabImages.GetSafeHandle() == nullptr)
        m_tabImages.Create(IDB_CALL_KINDS, 16, 1, RGB(255, 255, 255));
    if (m_listImages.GetSafeHandle() == nullptr)
        m_listImages.Create(IDB_CALL_KINDS, 16, 1, RGB(255, 255, 255));
    if (m_list.m_hWnd == nullptr)
        m_list.SubclassDlgItem(IDC_LIST, this);
    ::SendMessageA(Tabs(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_tabImages.GetSafeHandle()));
    ::SendMessageA(List(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_listImages.GetSafeHandle()));

    // The order is fixed by the rest of the form: the index is also the tab's image, and on the
    // tabs 1 to 3 it is the record type plus one, so Dialled (1) shows records of type 0. A tab
    // put in between would shift all of this.
    const UINT tabs[] = {IDS_LOG_TAB_ALL, IDS_LOG_TAB_DIALLED, IDS_LOG_TAB_RECEIVED, IDS_LOG_TAB_MISSED,
                         IDS_LOG_TAB_USAGE};
    const char *fallback[] = {"All", "Dialled", "Received", "Missed", "Data usage"};
    for (int i = 0; i < 5; ++i) {
        CString caption = LoadText(tabs[i], fallback[i]);
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = const_cast<char *>(caption.GetString());
        item.iImage = i;
        ::SendMessageA(Tabs(), TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    ::SendMessageA(List(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    // The columns have to exist before the header is set up, since the pictures are put on them.
    InsertColumns();
    // Columns 0 and 1 keep their widths; each column its picture.
    loglist::SetUpHeader(m_list, m_header, kHeaderPictures, 6);
    m_header.SetBitmap(4, IDB_HDR_MOBILE, RGB(255, 255, 255));

    LOGFONTA lf = {};
    // A positive height asks for the height of the character cell; a negative one would mean the
    // characters themselves and give larger text.
    lf.lfHeight = 12;
    lf.lfUnderline = TRUE;
    lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
    m_hDisclaimerFont = ::CreateFontIndirectA(&lf);
    if (HWND d = ::GetDlgItem(m_hWnd, IDC_LOG_DISCLAIMER))
        ::SendMessageA(d, WM_SETFONT, reinterpret_cast<WPARAM>(m_hDisclaimerFont), FALSE);
    // Comes last because it sets column widths and the header image and fills the list, which
    // needs the columns, the header and the image lists in place.
    SelectTab(0);
}

void CFormLog::InsertColumns()
{
    const CString captions[6] = {CString(), CString(), LoadText(IDS_LOG_COL_DATE, "Date/Time"),
                                 LoadText(IDS_LOG_COL_LENGTH, "Call time"), LoadText(IDS_LOG_COL_PARTY, "Name / Number"),
                                 LoadText(IDS_PROFILE_COLUMN_NAME, "Profile")};
    // The real widths come from ShowModeControls, which SelectTab calls before the form is first
    // used.
    const int widths[6] = {0, 0, 0, 0, 0, 0};
    loglist::InsertColumns(List(), captions, widths, 6);
}

// Turns the shared controls to calls or to data usage. Both width rows add up to 400 (0 + 24 + 116
// + 74 + 120 + 66 and 40 + 24 + 118 + 82 + 136 + 0), so the columns take the same space in either
// mode. A width of 0 hides a column: the check boxes in usage mode, the profile in call mode.
void CFormLog::ShowModeControls(bool callMode)
{
    // Column 0 holds the check box and the row image side by side.
    const int widths[2][6] = {{0, 24, 116, 74, 120, 66}, {40, 24, 118, 82, 136, 0}};
    for (int i = 0; i < 6; ++i)
        ::SendMessageA(List(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), widths[callMode ? 1 : 0][i]);
    // Column 4 serves both modes, so its caption and picture change with them.
    CString caption = callMode ? LoadText(IDS_LOG_COL_PARTY, "Name / Number") : LoadText(IDS_LOG_COL_USAGE, "Received / Sent bytes");
    LVCOLUMNA c = {};
    c.mask = LVCF_TEXT;
    c.pszText = const_cast<char *>(caption.GetString());
    ::SendMessageA(List(), LVM_SETCOLUMNA, 4, reinterpret_cast<LPARAM>(&c));
    loglist::SetHeaderImage(m_header, 4, callMode ? kHeaderCallsImage : kHeaderUsageImage);
    for (UINT id : {IDC_LOG_PREV_MONTH, IDC_LOG_NEXT_MONTH, IDC_LOG_SUMMARY, IDC_LOG_DISCLAIMER})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), callMode ? SW_HIDE : SW_SHOW);
    // IDC_LOG_SAVE_EXPORT is in neither group: it stays visible, gets another caption below, and
    // OnExport chooses the job by m_bCallMode.
    for (UINT id : {IDC_LOG_DELETE_ALL, IDC_LOG_DELETE, IDC_LOG_DIAL, IDC_LOG_SEND_SMS})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), callMode ? SW_SHOW : SW_HIDE);
    ::SetDlgItemTextA(m_hWnd, IDC_LOG_SAVE_EXPORT, callMode ? "Save" : "Export");
    // The delete, save and message commands take this flag as proof that the rows hold nodes of
    // theCallLogList. It must change together with the tab, or a usage node would be read as a
    // call.
    m_bCallMode = callMode ? TRUE : FALSE;
}

// TCM_SETCURSEL sends no TCN_SELCHANGE, so a tab chosen by the program gets its controls and rows
// only through this method. For the same reason the notification handler can call it without a
// loop.
void CFormLog::SelectTab(int nTab)
{
    if (m_hWnd == nullptr)
        return;
    ::SendMessageA(Tabs(), TCM_SETCURSEL, static_cast<WPARAM>(nTab), 0);
    ShowModeControls(nTab != kUsageTab);
    if (nTab == 3)
        NotifyMissedTabShown();
    RefreshList();
}

// Throws all rows away and builds them anew, so ticks and selection are lost. It has to run after
// any change to the records on view: rows still holding the POSITION of a removed record would
// point to a freed node.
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
            // GetNext moves pos on to the following node, so the record's own node is kept first.
            const POSITION node = pos;
            const CCallLog &r = theCallLogList.GetNext(pos);
            // Tab 1 takes type 0, tab 2 type 1 and tab 3 type 2. A record of any other type
            // therefore appears on tab 0 alone.
            if (tab != 0 && r.m_nType != tab - 1)
                continue;
            const CString cols[6] = {CString(), tab == 0 ? CString(CallTypeLabel(r.m_nType)) : CString(),
                                     r.m_strDateTime, r.m_strDuration, CallPartyText(r), CString()};
            // A kind the modem does not know (from an edited file) gets no image.
            const int kind = r.m_nType >= 0 && r.m_nType <= 2 ? kImgDialled + r.m_nType : I_IMAGENONE;
            // Both ways lead to the same picture: a call of type 2 gets 1 + 2 = 3 on the tab with
            // all calls, and on its own tab the tab number 3 is used directly.
            const int images[6] = {kImgRow, tab == 0 ? kind : tab, I_IMAGENONE, I_IMAGENONE, I_IMAGENONE, I_IMAGENONE};
            loglist::AddRow(list, index++, reinterpret_cast<LPARAM>(node), cols, 6, images);
        }
    } else {
        for (POSITION pos = m_usageLogList.GetHeadPosition(); pos != nullptr;) {
            const POSITION node = pos;
            const CInternetLog &r = m_usageLogList.GetNext(pos);
            CString usage;
            usage.Format("Rx = %s, Tx = %s", r.m_strRx.GetString(), r.m_strTx.GetString());
            const CString cols[6] = {CString(), CString(), r.m_strStart,
                                     LengthText(UsageSeconds(r.m_strDuration)), usage,
                                     r.m_strProfile};
            const int images[6] = {kImgRow, kImgData, I_IMAGENONE, I_IMAGENONE, I_IMAGENONE, I_IMAGENONE};
            loglist::AddRow(list, index++, reinterpret_cast<LPARAM>(node), cols, 6, images);
        }
        ::SetDlgItemTextA(m_hWnd, IDC_LOG_SUMMARY,
                          UsageSummaryText(m_nLogYear, m_nLogMonth, m_usageLogList.Totals()).GetString());
        ::SetDlgItemTextA(m_hWnd, IDC_LOG_DISCLAIMER, kDisclaimer);
    }
    // The rows were added in the order of the records, so the user's chosen order has to be
    // applied again, still with redrawing off.
    SortList(m_nSortColumn, m_bSortAscending);
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    CString count;
    // The number of rows on this tab, not of all records.
    count.Format("%d", index);
    ::SetDlgItemTextA(m_hWnd, IDC_STATUS_LABEL, count.GetString());
    ::InvalidateRect(list, nullptr, TRUE);
    // New rows start unticked, so the next click on the header of column 0 must tick them.
    m_bCheckAll = false;
}

// The choice is stored even while there is no list to sort; the next RefreshList then applies it.
void CFormLog::SortList(int nColumn, bool bAscending)
{
    m_nSortColumn = nColumn;
    m_bSortAscending = bAscending;
    if (m_list.m_hWnd != nullptr)
        loglist::Sort(m_list, m_header, nColumn, bAscending);
}

CString CFormLog::RowText(int row, int column) const { return loglist::ItemText(List(), row, column); }

// Works from the rows of the control and not from the record list, so deleting all on the tab of
// missed calls cannot reach calls that tab does not show.
std::vector<POSITION> CFormLog::ChosenRecords(bool allRows) const
{
    return allRows ? loglist::Ticked(List(), true) : loglist::Chosen(List());
}

// To be called after records were removed by the user. The refresh replaces the rows that still
// hold removed nodes. The listeners told here are those for edits; loading a log or reading the
// modem's history notifies the other set.
void CFormLog::AfterCallLogChange()
{
    SaveCallLog();
    RefreshList();
    NotifyCallLogEdited();
}

void CFormLog::OnDelete()
{
    // The Delete key gets here on the usage tab too, where the button is hidden. The mode test
    // keeps usage nodes from being handed to theCallLogList.
    if (!g_cardReady || !m_bCallMode) {
        RefreshList();
        return;
    }
    const std::vector<POSITION> chosen = ChosenRecords(false);
    // The empty choice is tested first, so the user is not asked about deleting nothing.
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

// Writes the loaded usage list as a whole; ticks and selection play no part.
DataFileResult CFormLog::ExportUsage(const CString &path) const
{
    return WriteWholeFile(path, m_usageLogList.CsvText());
}

// One button with two jobs: on the call tabs it saves the number of the chosen call, on the usage
// tab it writes the CSV file. If the file dialog is cancelled, nothing is written.
void CFormLog::OnExport()
{
    if (!g_cardReady)
        return;
    if (m_bCallMode) {
        CString number;
        if (!NumberToSave(number))
            return;
        SaveNumberToBook(number);
        return;
    }
    if (m_usageLogList.IsEmpty()) {
        Message("No data for exporting");
        return;
    }
    CString file;
    if (!AskFilePath(m_hWnd, true, LoadText(IDS_LOG_CSV_FILTER, "CSV files (*.csv)|*.csv||"), "csv", file))
        return;
    Report(ExportUsage(file), "connection records");
}

// True only for a number that is not empty and can be dialled. Several ticks or wrong characters
// bring a message, while no chosen row or a call without a number fails silently. After a false
// return the argument may still hold the refused text, so callers must not use it.
bool CFormLog::NumberToSave(CString &number) const
{
    const std::vector<POSITION> ticked = loglist::Ticked(List());
    if (ticked.size() > 1) {
        Message("Please select just one item");
        return false;
    }
    const std::vector<POSITION> chosen = loglist::Chosen(List());
    if (chosen.empty())
        return false;
    number = NumberOfPartyText(CallPartyText(theCallLogList.GetAt(chosen[0])));
    if (number.IsEmpty())
        return false;
    if (!loglist::IsDialDigits(number)) {
        Message("The phone number should be digits");
        return false;
    }
    return true;
}

void CFormLog::OnSendSms()
{
    if (!g_cardReady || !m_bCallMode || ComposeSending())
        return;
    std::vector<POSITION> chosen = loglist::Chosen(List());
    if (chosen.empty())
        return;
    // Bottom row first; lines added before a refused row stay in the recipient list.
    std::reverse(chosen.begin(), chosen.end());
    for (POSITION pos : chosen) {
        CString number, name;
        SplitPartyText(CallPartyText(theCallLogList.GetAt(pos)), number, name);
        // One unfit number ends the whole command, and the message window is not opened.
        if (!CheckedDialNumber(number))
            return;
        // Number 12345 with the name Home becomes "12345 (Home)"; without a name the number stands
        // alone.
        CString line = number;
        if (!name.IsEmpty())
            line += " (" + name + ")";
        if (Compose().addRecipient)
            Compose().addRecipient(line);
    }
    if (Compose().show)
        Compose().show();
}

// Returns the loaded menu and not the popup in it: the caller takes submenu 0 for display and must
// destroy the returned handle, which frees the submenu too. Null on the usage tab or when no row
// is selected.
HMENU CFormLog::LoadContextMenu() const
{
    if (!m_bCallMode || List() == nullptr ||
        ::SendMessageA(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) < 0)
        return nullptr;
    HMENU loaded = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_LOG_MENU));
    if (loaded == nullptr)
        return nullptr;
    HMENU menu = ::GetSubMenu(loaded, 0);
    // Dialling has its button; a message cannot be addressed while one is being sent.
    ::DeleteMenu(menu, IDC_LOG_DIAL, MF_BYCOMMAND);
    if (ComposeSending())
        ::DeleteMenu(menu, IDC_LOG_SEND_SMS, MF_BYCOMMAND);
    return loaded;
}

void CFormLog::OnContextMenu(POINT pt)
{
    HWND list = List();
    if (list == nullptr || !m_bCallMode)
        return;
    const int sel = static_cast<int>(::SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (sel < 0)
        return;
    if (pt.x == -1 && pt.y == -1) {
        // From the keyboard: under the selected row.
        RECT row = {};
        // LVM_GETITEMRECT reads from the left field which part of the row is wanted and then
        // overwrites it with the coordinate.
        row.left = LVIR_LABEL;
        ::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(&row));
        pt = {row.left, row.bottom};
        ::ClientToScreen(list, &pt);
    } else {
        RECT rc = {};
        ::GetWindowRect(list, &rc);
        // A right click elsewhere on the form opens no menu.
        if (!::PtInRect(&rc, pt))
            return;
    }
    HMENU loaded = LoadContextMenu();
    if (loaded == nullptr)
        return;
    static const CMenuPictures::Item kPictures[] = {{IDC_LOG_SAVE_NUMBER, IDB_MENU_SAVE_NUMBER},
                                                    {IDC_LOG_DELETE, IDB_MENU_DELETE},
                                                    {IDC_LOG_SEND_SMS, IDB_MENU_SEND_SMS}};
    // Lives until the end of the function, and TrackPopupMenu returns only once the menu has
    // closed, so the pictures are there as long as it is shown.
    CMenuPictures pictures;
    pictures.Set(::GetSubMenu(loaded, 0), kPictures);
    ::TrackPopupMenu(::GetSubMenu(loaded, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(loaded);
}

void CFormLog::OnDial()
{
    const std::vector<POSITION> chosen = ChosenRecords(false);
    if (chosen.size() > 1) {
        Message("Please select just one item");
        return;
    }
    if (chosen.empty() || !g_cardReady)
        return;
    // Taken from the record through the same party text that column 4 shows, so the number dialled
    // is the one the user sees.
    const CString number = NumberOfPartyText(CallPartyText(theCallLogList.GetAt(chosen[0])));
    if (!CheckedDialNumber(number))
        return;
    // No voice call while a data call is on.
    if (IVoiceCallHost *host = CFormVoiceCall::Host()) {
        // The last status record counts only while the link is up, since it may otherwise describe
        // a session from before the link went down. Without a host this check is passed over.
        const DeviceStatusRecord status = host->LastStatus();
        if (host->IsLinkUp() && IsDataSession(status)) {
            host->ShowMessageId(IDS_LOG_DATA_CALL_ON, MB_OK);
            return;
        }
    }
    // Dialling belongs to the Voice Call form, shown through its command first.
    if (IFormShell *shell = FormShell())
        shell->DialNumber(number);
}

BOOL CFormLog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A menu command arrives with a high word of 0, which is also the value of BN_CLICKED, so
    // buttons and context menu share this switch.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_LOG_DELETE: OnDelete(); return TRUE;
        case IDC_LOG_DELETE_ALL: OnDeleteAll(); return TRUE;
        case IDC_LOG_SAVE_EXPORT: OnExport(); return TRUE;
        case IDC_LOG_SAVE_NUMBER:
            // OnExport would write a CSV file on the usage tab, so the menu's command is let
            // through on the call tabs only.
            if (m_bCallMode)
                OnExport();
            return TRUE;
        case IDC_LOG_SEND_SMS: OnSendSms(); return TRUE;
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
    if (message == WM_CONTEXTMENU) {
        // The coordinates are signed: a point on a monitor left of the main one is negative. The
        // casts also turn the keyboard's 0xFFFF words into -1, which OnContextMenu tests for;
        // without them it would see 65535.
        OnContextMenu(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
        if (hdr->idFrom == IDC_TABS && hdr->code == TCN_SELCHANGE) {
            SelectTab(CurrentTab());
            return TRUE;
        }
        if (hdr->idFrom == IDC_LIST && hdr->code == LVN_COLUMNCLICK) {
            const int column = reinterpret_cast<const NMLISTVIEW *>(lParam)->iSubItem;
            // Column 0 holds the check boxes, so a click on its header ticks or unticks all rows
            // and leaves the order alone.
            if (column == 0) {
                m_bCheckAll = !m_bCheckAll;
                loglist::SetAllTicks(List(), m_bCheckAll);
            } else {
                // The same column turns round; another takes the direction the header shows.
                BOOL ascending = m_bSortAscending ? TRUE : FALSE;
                if (column == m_nSortColumn)
                    ascending = !ascending;
                else
                    m_header.GetSortColumn(&ascending);
                SortList(column, ascending != FALSE);
            }
            return TRUE;
        }
        if (hdr->idFrom == IDC_LIST && hdr->code == LVN_ITEMCHANGED) {
            const NMLISTVIEW *lv = reinterpret_cast<const NMLISTVIEW *>(lParam);
            // A row that becomes selected without the focus, as in a range selection, does not
            // change the remembered number. On the usage tab column 4 holds byte counts, hence the
            // mode test.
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

// True means the event belongs to the call history, even if its record is null or fails its check
// and is dropped; false leaves the event to the caller.
bool CFormLog::OnDeviceEvent(uint32_t nEvent, const BYTE *pRecord)
{
    switch (nEvent) {
    case kEvCallListMap:
        if (pRecord != nullptr && answer::CallListMap(pRecord).Ok())
            OnCallLogSlots(answer::CallListMap(pRecord).List(), answer::CallListMap(pRecord).SlotBits());
        return true;
    case kEvCallListEntry:
        // Every entry comes here: one of a kind the form does not take is still confirmed, so
        // that the read of its list completes.
        if (pRecord != nullptr) {
            const answer::CallListEntry a(pRecord);
            OnCallLogEntry(a.Slot(), a.List(), a.Packet());
        }
        return true;
    case kEvCallListCount:
        if (pRecord != nullptr && answer::CallListCount(pRecord).Ok())
            OnCallLogCount(answer::CallListCount(pRecord).List(), answer::CallListCount(pRecord).Count());
        return true;
    case kEvCallListTaken:
        return true;
    default:
        return false;
    }
}

void CFormLog::OnCallLogCount(int nList, int nCount)
{
    // A negative count becomes 0, because the plain cast would turn -1 into 4294967295.
    m_history->OnCount(nList, nCount < 0 ? 0u : static_cast<unsigned>(nCount));
}

void CFormLog::OnCallLogSlots(int nList, const BYTE *pBitmap)
{
    if (pBitmap != nullptr)
        m_history->OnSlots(nList, pBitmap);
}

// Nothing is saved or redrawn here; the callback given to the reader in the constructor does that.
void CFormLog::OnCallLogEntry(int nSlot, int nList, const BYTE *pRecord)
{
    if (pRecord != nullptr)
        m_history->OnEntry(pRecord, 53, theCallLogList);
}

// ---- Files -------------------------------------------------------------------------------------

void CFormLog::LoadCallLog(const CString &userFolder)
{
    m_userFolder = userFolder;
    m_history->Reset();
    Report(theCallLogList.Load(userFolder), "calls");
    RefreshList();
    if (CallLogChanged())
        CallLogChanged()();
}

// The user has already been told of a failure when this returns; the result is for callers that
// have to act on it.
DataFileResult CFormLog::SaveCallLog()
{
    const DataFileResult r = theCallLogList.Save();
    Report(r, "calls");
    return r;
}

// Gathers the failures of both logs into one text, a blank line between them, and shows no box
// itself. An empty text means that no failure was returned.
CString CFormLog::SaveUnsavedLogs()
{
    CString text;
    auto add = [&text](const std::vector<DataFileResult> &failed, LPCSTR records) {
        for (const DataFileResult &r : failed) {
            if (!text.IsEmpty())
                text += "\r\n\r\n";
            text += r.UserText(records);
        }
    };
    add(theCallLogList.SaveUnsaved(), "calls");
    add(m_usageLogList.SaveUnsaved(), "connection records");
    return text;
}

// Loads the month in m_nLogYear and m_nLogMonth, so callers set these first.
void CFormLog::LoadInternetLog()
{
    Report(m_usageLogList.Load(m_userFolder, m_nLogYear, m_nLogMonth), "connection records");
    RefreshList();
}

void CFormLog::SaveInternetLog() { Report(m_usageLogList.Save(), "connection records"); }

// A session goes into the month MakeInternetLog returns for it, not the one on view. With March
// shown and a session of May, the form moves to May, loads that month, appends the record and
// saves, so it does not land among the records of March.
void CFormLog::AddInternetLog(ULONGLONG nRxBytes, ULONGLONG nTxBytes, __int64 tStart, int nDuration,
                              LPCTSTR lpszProfile)
{
    int year = 0, month = 0;
    const CInternetLog record = MakeInternetLog(nRxBytes, nTxBytes, tStart, nDuration, lpszProfile, year, month);
    m_nLogYear = year;
    m_nLogMonth = month;
    Report(m_usageLogList.Load(m_userFolder, year, month), "connection records");
    m_usageLogList.AddTail(record);
    SaveInternetLog();
    RefreshList();
}

void CFormLog::OnPrevMonth()
{
    if (!g_cardReady)
        return;
    // Saving comes before the step because the load that follows replaces the list with that of
    // the other month.
    SaveInternetLog();
    StepMonth(m_nLogYear, m_nLogMonth, -1);
    LoadInternetLog();
}

void CFormLog::OnNextMonth()
{
    if (!g_cardReady)
        return;
    // The same order as in OnPrevMonth: save the month on view, step, then load.
    SaveInternetLog();
    StepMonth(m_nLogYear, m_nLogMonth, 1);
    LoadInternetLog();
}
