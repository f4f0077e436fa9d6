// CFormInbox: the box tabs, the message list, the preview and the unread counters.
#include "form_inbox.h"

#include <commctrl.h>

#include <algorithm>

#include "call_log.h"
#include "card_state.h"
#include "form_shell.h"
#include "menu_pictures.h"
#include "person.h"
#include "resource.h"

// Shows the stored messages of one box at a time in a check-box list, with a preview, a row count
// and the commands that act on the rows. ShowBox leads a tab change through SelectTab,
// ShowBoxControls and FillList, and FillList builds the rows from g_smsList and puts each
// message's POSITION in the row's item data. Those positions hold only while m_rowsAt equals
// g_smsList.Removals(), so RowMessage compares the two before it hands one out. Commands take the
// checked rows, or the selected row when none is checked, then work through the reception base
// class or the messaging host. Calls from the reception side are passed on to that same host.
IMPLEMENT_DYNCREATE(CFormInbox, CFormView)

BEGIN_MESSAGE_MAP(CFormInbox, CFormView)
    ON_MESSAGE(WM_NOTIFY, CFormInbox::OnNotifyMessage)
    ON_MESSAGE(WM_CONTEXTMENU, CFormInbox::OnContextMenuMessage)
    ON_COMMAND(IDC_INBOX_REPLY, CFormInbox::OnReply)
    ON_COMMAND(IDC_INBOX_FORWARD, CFormInbox::OnForward)
    ON_COMMAND(IDC_INBOX_SAVE_NUMBER, CFormInbox::OnSaveNumber)
    ON_COMMAND(IDC_INBOX_CALL_BACK, CFormInbox::OnCallBack)
    ON_COMMAND(IDC_INBOX_MARK_UNREAD, CFormInbox::OnMarkUnread)
    ON_COMMAND(IDC_INBOX_EDIT, CFormInbox::OnEdit)
    ON_COMMAND(IDC_INBOX_RESEND, CFormInbox::OnResend)
    ON_COMMAND(IDC_INBOX_RESTORE, CFormInbox::OnRestoreToInbox)
    ON_COMMAND(IDC_INBOX_DELETE, CFormInbox::OnDelete)
    ON_COMMAND(ID_INBOX_MOVE_PC, CFormInbox::OnMoveToPc)
    ON_COMMAND(ID_INBOX_MOVE_DEVICE, CFormInbox::OnMoveToModem)
    ON_COMMAND(ID_INBOX_MOVE_CARD, CFormInbox::OnMoveToCard)
    ON_COMMAND(ID_INBOX_COPY_PC, CFormInbox::OnCopyToPc)
    ON_COMMAND(ID_INBOX_COPY_DEVICE, CFormInbox::OnCopyToModem)
    ON_COMMAND(ID_INBOX_COPY_CARD, CFormInbox::OnCopyToCard)
END_MESSAGE_MAP()

namespace {

// Images of the list (bitmap 223, 32 pixels wide) and of the tabs (bitmap 261, 16 wide).
enum ListImage { kImgRead, kImgUnread, kImgModem, kImgCard, kImgPc, kImgPending, kImgRow, kListImages };
// Indexed by column, so the order has to match the InsertColumn calls in OnInitialUpdate.
const UINT kHeaderBitmaps[6] = {IDB_HDR_CHECK, IDB_HDR_READ, IDB_HDR_STORAGE, IDB_HDR_TIME, IDB_HDR_MOBILE, IDB_HDR_MEMO};

// Column 0 holds the check box and the row icon side by side; column 5 takes what is left of
// the list's width, at least its own.
const int kColumnWidths[6] = {40, 26, 26, 125, 130, 200};
constexpr int kMinTextWidth = 120;

// Columns 1 and 2 show an image only; they sort by the read flag and the storage code.
int CALLBACK CompareState(LPARAM a, LPARAM b, LPARAM param)
{
    // The low byte of param is the column and bit 0x100 the direction, as SortColumn packs them:
    // column 1 ascending arrives as 0x101, column 2 descending as 0x002.
    const int col = static_cast<int>(param & 0xFF);
    const bool ascending = (param & 0x100) != 0;
    // The row data are positions in g_smsList and are used here without a check, so the rows have
    // to be in step with the list when a sort starts.
    const CSMSMsg &x = g_smsList.GetAt(reinterpret_cast<POSITION>(a));
    const CSMSMsg &y = g_smsList.GetAt(reinterpret_cast<POSITION>(b));
    // Read rows (key 1) before unread ones (key 2); storages in code order.
    const int kx = col == 1 ? (x.read != 0 ? 1 : 2) : x.storage;
    const int ky = col == 1 ? (y.read != 0 ? 1 : 2) : y.storage;
    const int order = kx < ky ? -1 : kx > ky ? 1 : 0;
    return ascending ? order : -order;
}

// The fallback is used when the string resource cannot be loaded, so a caption or message is never
// left blank for want of a resource.
CString LoadText(UINT id, LPCTSTR fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

} // namespace

// Registers the form as the reception host, so the request and notification methods below can be
// called from then on; they have to cope with there being no messaging host yet.
CFormInbox::CFormInbox() : CFormView(IDD_FORM_INBOX)
{
    SetReceptionHost(this);
}

CFormInbox::~CFormInbox() = default;

void CFormInbox::DoDataExchange(CDataExchange *pDX)
{
    CFormView::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, m_list);
    DDX_Control(pDX, kTabControlId, m_tabBoxes);
}

// ---- host ---------------------------------------------------------------------------------

bool CFormInbox::QueueRequest(const std::vector<uint8_t> &packet)
{
    // Without a messaging host the answer is false, so the caller learns that the packet was not
    // queued.
    IMessagingHost *host = MessagingHost();
    return host != nullptr && host->QueueRequest(packet);
}

void CFormInbox::NewMessageFiled()
{
    if (IMessagingHost *host = MessagingHost())
        host->NewMessageFiled();
}

void CFormInbox::NewMessagesCounted(int total, int normal, int interactive, int urgent, int emergency, int page)
{
    if (IMessagingHost *host = MessagingHost())
        host->NewMessagesCounted(total, normal, interactive, urgent, emergency, page);
}

void CFormInbox::VoiceMailArrived(int count)
{
    if (IMessagingHost *host = MessagingHost())
        host->VoiceMailArrived(count);
}

SmsReceptionSettings CFormInbox::Settings()
{
    // Default-constructed settings stand in while there is no host.
    IMessagingHost *host = MessagingHost();
    return host != nullptr ? host->SmsSettings() : SmsReceptionSettings();
}

// ---- answers -------------------------------------------------------------------------------

void CFormInbox::ResetSlots()
{
    CSmsReception::ResetSlots();
    // The modem's and the card's messages went from the list: no row may keep a position.
    RefreshRows();
}

// Rebuilds the rows for the tab that is selected now. On the compose tab, which has no box, it
// empties the list, the preview and the count instead. Either way m_rowsAt is brought up to date,
// which is what makes RowMessage answer again. Before the list control exists there is nothing to
// do.
void CFormInbox::RefreshRows()
{
    if (m_list.m_hWnd == nullptr)
        return;
    const int tab = GetCurrentTab();
    if (BoxOfTab(tab) >= 0) {
        FillList(tab);
    } else {
        m_list.DeleteAllItems();
        m_rowsAt = g_smsList.Removals();
        SetDlgItemText(IDC_INBOX_PREVIEW, "");
        SetDlgItemText(IDC_INBOX_COUNT, "0");
    }
}

// ---- texts --------------------------------------------------------------------------------

int CFormInbox::BoxOfTab(int nTab)
{
    // Indexed by tab. Compose has no box, so it gives -1 just as a tab out of range does, and
    // callers test for a negative box.
    static const int boxes[kTabs] = {-1, sms::kInbox, sms::kSent, sms::kUnsent, sms::kSpam, sms::kVoiceMailBox};
    return nTab >= 0 && nTab < kTabs ? boxes[nTab] : -1;
}

namespace {
// Tabs 2 and 3 hold outgoing messages, where the number of interest is the recipient's; on the
// other tabs it is the sender's.
const CString &NumberOf(const CSMSMsg &msg, int nTab)
{
    return nTab == 2 || nTab == 3 ? msg.to_number : msg.from_number;
}
} // namespace

// Gives the number alone when no name is found, otherwise the name in front: "Ann" with 5550100
// becomes "(Ann) 5550100". Because the text may hold a name, commands read the number from the
// record and not from this column.
CString CFormInbox::CorrespondentText(const CSMSMsg &msg, int nTab)
{
    const CString &number = NumberOf(msg, nTab);
    if (number.IsEmpty())
        return kIdUnavailable;
    const CString name = LookupCallerName(number);
    if (name.IsEmpty())
        return number;
    CString text;
    text.Format("(%s) %s", name.GetString(), number.GetString());
    return text;
}

CString CFormInbox::PreviewText(const CSMSMsg &msg, int nTab)
{
    // Codes 1 to 3 have names of their own; any other code, 0 included, is shown as normal.
    UINT priority = IDS_PRIORITY_NORMAL;
    LPCTSTR priorityName = "Normal";
    switch (msg.priority) {
    case 1:
        priority = IDS_PRIORITY_URGENT, priorityName = "Urgent";
        break;
    case 2:
        priority = IDS_PRIORITY_EMERGENCY, priorityName = "Emergency";
        break;
    case 3:
        priority = IDS_PRIORITY_INTERACTIVE, priorityName = "Interactive";
        break;
    default:
        break;
    }
    CString text = LoadText(IDS_COL_TIME, "Time") + "   : " + msg.time_text + "     " +
                   LoadText(IDS_PRIORITY, "Priority") + " : " + LoadText(priority, priorityName) + "\r\n";
    text += LoadText(IDS_COL_NUMBER, "Number") + " : " + NumberOf(msg, nTab) + "\r\n";
    text += LoadText(IDS_COL_MESSAGE, "Message") + " : " + msg.body + "\r\n";
    return text;
}

// ---- start --------------------------------------------------------------------------------

void CFormInbox::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    // The set-up below must run once: a second pass would insert the tabs and columns again and
    // subclass the header twice.
    if (m_initialised)
        return;
    m_initialised = true;
    UpdateData(FALSE);
    // The base class is called directly because this form's own ResetState also refreshes the
    // rows, and the list has no columns yet.
    CSmsReception::ResetState();
    m_sortColumn = 3;
    m_sortAscending = FALSE;
    m_checkAll = 0;

    m_tabImages.Create(IDB_SMS_TABS, 16, 0, RGB(255, 255, 255));
    m_tabBoxes.SetImageList(&m_tabImages);
    const UINT captions[kTabs] = {IDS_TAB_COMPOSE, IDS_TAB_INBOX, IDS_TAB_SENT, IDS_TAB_UNSENT, IDS_TAB_SPAM,
                                  IDS_TAB_VOICE_MAIL};
    const char *const fallbacks[kTabs] = {"Compose", "Inbox", "Sent", "Unsent", "Spam", "Voice mail"};
    for (int i = 0; i < kTabs; ++i)
        m_tabBoxes.InsertItem(i, LoadText(captions[i], fallbacks[i]), i);

    m_list.InsertColumn(0, "", LVCFMT_CENTER, kColumnWidths[0]);
    m_list.InsertColumn(1, "", LVCFMT_LEFT, kColumnWidths[1]);
    m_list.InsertColumn(2, "", LVCFMT_LEFT, kColumnWidths[2]);
    m_list.InsertColumn(3, LoadText(IDS_COL_TIME, "Time"), LVCFMT_LEFT, kColumnWidths[3]);
    m_list.InsertColumn(4, LoadText(IDS_COL_NUMBER, "Number"), LVCFMT_LEFT, kColumnWidths[4]);
    m_list.InsertColumn(5, LoadText(IDS_COL_MESSAGE, "Message"), LVCFMT_LEFT, kColumnWidths[5]);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_SUBITEMIMAGES |
                            LVS_EX_FULLROWSELECT);
    if (CHeaderCtrl *header = m_list.GetHeaderCtrl()) {
        // m_header has to be attached before SortColumn and FillList run below, since both go
        // through it for the sort mark and for freezing columns.
        m_header.SubclassWindow(header->m_hWnd);
        for (int col = 0; col < 6; ++col)
            m_header.SetBitmap(col, kHeaderBitmaps[col], RGB(255, 255, 255));
        for (int col = 0; col < 5; ++col)
            m_header.FreezeColumn(col);
    }
    m_listImages.Create(IDB_SMS_LIST, 32, 0, RGB(255, 255, 255));
    m_list.SetImageList(&m_listImages, LVSIL_SMALL);

    // The tab is selected first because FillList turns away a tab that is not the current one. The
    // sort, newest time first, is set before the fill, which applies it to the new rows.
    m_tabBoxes.SetCurSel(1);
    ShowBoxControls(1);
    SortColumn(3, FALSE);
    FillList(1);
}

void CFormInbox::ResetState()
{
    CSmsReception::ResetState();
    m_sortColumn = 3;
    m_sortAscending = FALSE;
    m_checkAll = 0;
    // The list was read anew: rows of the old one would name messages that are gone.
    RefreshRows();
}

// ---- tabs and buttons ---------------------------------------------------------------------

int CFormInbox::GetCurrentTab() const
{
    HWND tab = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, kTabControlId) : nullptr;
    if (tab == nullptr)
        return 0;
    LRESULT sel = ::SendMessageA(tab, TCM_GETCURSEL, 0, 0);
    return sel < 0 ? 0 : static_cast<int>(sel);
}

void CFormInbox::SelectTab(int nTab)
{
    if (m_tabBoxes.m_hWnd != nullptr && nTab >= 0 && nTab < kTabs)
        m_tabBoxes.SetCurSel(nTab);
}

// Setting the selection from code raises no TCN_SELCHANGE, so the buttons and rows are updated
// here by hand. SelectTab must come first, or FillList would see another tab as current and leave
// the old rows standing.
void CFormInbox::ShowBox(int nTab)
{
    SelectTab(nTab);
    ShowBoxControls(nTab);
    FillList(nTab);
}

void CFormInbox::ShowBoxControls(int nTab)
{
    // The compose tab is turned away as well, because on[] starts at tab 1 and nTab - 1 would be
    // -1.
    if (nTab < 1 || nTab >= kTabs || m_hWnd == nullptr)
        return;
    struct Button {
        UINT id;
        bool on[5];   // tabs 1-5
    };
    static const Button buttons[] = {
        {IDC_INBOX_FORWARD, {true, true, false, false, false}},
        {IDC_INBOX_REPLY, {true, false, false, false, false}},
        {IDC_INBOX_MARK_UNREAD, {true, false, false, false, false}},
        {IDC_INBOX_SAVE_NUMBER, {true, false, false, false, false}},
        {IDC_INBOX_EDIT, {false, false, true, false, false}},
        {IDC_INBOX_RESEND, {false, false, true, false, false}},
        {IDC_INBOX_RESTORE, {false, false, false, true, false}},
    };
    // A button that the dialog does not have is passed over.
    for (const Button &b : buttons)
        if (HWND w = ::GetDlgItem(m_hWnd, static_cast<int>(b.id)))
            ::EnableWindow(w, b.on[nTab - 1]);
    if (m_list.m_hWnd != nullptr) {
        const CString caption = nTab == 5 ? LoadText(IDS_COL_NOTICE, "Notice") : LoadText(IDS_COL_MESSAGE, "Message");
        LVCOLUMNA col = {};
        col.mask = LVCF_TEXT;
        col.pszText = const_cast<LPSTR>(caption.GetString());
        m_list.SendMessage(LVM_SETCOLUMNA, 5, reinterpret_cast<LPARAM>(&col));
    }
}

// ---- the list -----------------------------------------------------------------------------

void CFormInbox::SetColumnVisible(int nCol, bool bVisible)
{
    m_header.ThawColumn(nCol);
    m_list.SetColumnWidth(nCol, bVisible ? kColumnWidths[nCol] : 0);
    m_header.FreezeColumn(nCol);
}

// Gives column 5 the width the others leave. With both image columns shown the others take 40 + 26
// + 26 + 125 + 130 = 347, so a client width of 600 leaves 253, while 400 would leave 53 and the
// minimum of 120 is used. Call it after SetColumnVisible, since a hidden column frees its width.
void CFormInbox::FitTextColumn()
{
    RECT rc;
    ::GetClientRect(m_list.m_hWnd, &rc);
    int used = 0;
    for (int col = 0; col < 5; ++col)
        used += m_list.GetColumnWidth(col);
    m_list.SetColumnWidth(5, std::max(kMinTextWidth, static_cast<int>(rc.right - rc.left) - used));
}

// Rebuilds the list for a tab: counters, rows, sort, selection, count. The counters are set before
// the early return, so they change even when the list window is missing or shows another tab.
void CFormInbox::FillList(int nTab)
{
    // While new messages come the counters are the batch's (see CSmsReception).
    if (!IsBatchOpen()) {
        if (nTab == 1)
            CountUnreadCategories();
        else
            m_unreadTotal = m_unreadNormal = m_unreadInteractive = m_unreadUrgent = m_unreadEmergency = m_unreadPage = 0;
    }
    // The list shows the selected tab's box only: rows of another box under this tab's buttons
    // would have them act on the wrong kind of message (Resend on a received one).
    if (m_list.m_hWnd == nullptr || (nTab != GetCurrentTab() && m_tabBoxes.m_hWnd != nullptr))
        return;
    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    // Noted before any row is added or selected, so that the item-change handler finds the new
    // rows in step with the list.
    m_rowsAt = g_smsList.Removals();
    const int box = BoxOfTab(nTab);
    if (box >= 0) {
        SetColumnVisible(1, nTab == 1 || nTab == 4 || nTab == 5);
        SetColumnVisible(2, nTab >= 1 && nTab <= 3);
        FitTextColumn();
        int index = 0;
        // index counts every message walked over, not just those of this box. A list view appends
        // an item whose index lies past its end, so messages 0 and 3 land in rows 0 and 1; the
        // later calls therefore use the row InsertItem returned.
        for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr; ++index) {
            const POSITION at = pos;
            const CSMSMsg &msg = g_smsList.GetNext(pos);
            if (msg.box != box)
                continue;
            const int row = m_list.InsertItem(index, "", kImgRow);
            if (row < 0)
                continue;
            LVITEMA item = {};
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            if (nTab == 1 || nTab == 4 || nTab == 5) {
                item.iSubItem = 1;
                item.iImage = msg.read != 0 ? kImgRead : kImgUnread;
                m_list.SetItem(&item);
            }
            if (nTab >= 1 && nTab <= 3) {
                item.iSubItem = 2;
                // The storage images follow kImgModem (2) in code order, so storage 1 gives image
                // 3, kImgCard. A code above kPcPending falls back to kImgModem.
                item.iImage = kImgModem + (msg.storage <= sms::kPcPending ? msg.storage : 0);
                m_list.SetItem(&item);
            }
            m_list.SetItemText(row, 3, msg.time_text);
            m_list.SetItemText(row, 4, CorrespondentText(msg, nTab));
            m_list.SetItemText(row, 5, msg.body);
            // The link from row to message, read back by RowMessage and by CompareState. It has to
            // be set before the sort below.
            m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(at));

        }
        SortColumn(m_sortColumn, m_sortAscending);
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    SetDlgItemText(IDC_INBOX_PREVIEW, "");
    const int rows = m_list.GetItemCount();
    // The selection is cleared and then set on row 0 with both flags in one call, the combination
    // OnItemChanged waits for before it fills the preview. The preview was emptied above, so an
    // empty box leaves it blank.
    for (int i = 0; i < rows; ++i)
        m_list.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (rows > 0) {
        m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(0, FALSE);
    }
    CString count;
    count.Format("%d", rows);
    SetDlgItemText(IDC_INBOX_COUNT, count);
    // Focus is taken only when the form is visible, so a refill in the background does not pull it
    // away from another form.
    if (::IsWindowVisible(m_hWnd))
        m_list.SetFocus();
    // New rows start unchecked, so the next click on the check column has to check them all.
    m_checkAll = 0;
}

// The choice is stored before the checks, so it holds for the next FillList even when there is no
// list to sort yet. Columns 1 and 2 have no text and are sorted by the records behind the rows;
// the others are sorted by their text, column 3 as date and time.
void CFormInbox::SortColumn(int nCol, BOOL bAscending)
{
    m_sortColumn = nCol;
    m_sortAscending = bAscending;
    if (m_list.m_hWnd == nullptr || nCol < 1 || nCol > 5)
        return;
    m_header.SetSortImage(nCol, bAscending);
    if (nCol <= 2) {
        m_list.SortItems(CompareState, static_cast<DWORD_PTR>(nCol | (bAscending ? 0x100 : 0)));
        return;
    }
    const XTSortType type = nCol == 3 ? xtSortDateTime : xtSortString;
    CXTSortClass sort(&m_list, nCol);
    sort.Sort(bAscending != FALSE, type);
}

void CFormInbox::OnHeaderClick(int nCol)
{
    // The check column does not sort: its clicks check and uncheck all rows in turn.
    if (nCol == 0) {
        m_checkAll = m_checkAll ? 0 : 1;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            m_list.SetCheck(i, m_checkAll);
        return;
    }
    BOOL ascending = m_sortAscending;
    // A second click on the same column turns the order round. The form starts on column 3
    // descending, so the first click on Time sorts oldest first.
    if (nCol == m_sortColumn)
        ascending = !m_sortAscending;
    else
        m_header.GetSortColumn(&ascending);
    SortColumn(nCol, ascending);
}

void CFormInbox::OnItemChanged(const NMLISTVIEW *nm)
{
    if (!(nm->uChanged & LVIF_STATE) || nm->iItem < 0)
        return;
    // Only a row that is both selected and focused, and neither cut nor a drop target, changes the
    // preview. This drops the notices for rows losing their selection and those where only the
    // focus moved.
    if ((nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED)) !=
        (LVIS_SELECTED | LVIS_FOCUSED))
        return;
    // This cannot go round in circles: RefreshRows notes the new removal count before it selects a
    // row, so the notice caused by that selection passes this test.
    if (m_rowsAt != g_smsList.Removals()) {
        RefreshRows();   // the rows are out of step with the list: made again
        return;
    }
    const POSITION pos = RowMessage(nm->iItem);
    if (pos == nullptr)
        return;
    const CSMSMsg msg = g_smsList.GetAt(pos);
    SetDlgItemText(IDC_INBOX_PREVIEW, PreviewText(msg, GetCurrentTab()));
}

// The Delete key is sent as a click on the Delete button, so both take the same path with its
// question.
void CFormInbox::OnListKeyDown(WORD vkey)
{
    if (vkey == VK_DELETE)
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INBOX_DELETE, BN_CLICKED), 0);
}

LRESULT CFormInbox::OnNotifyMessage(WPARAM, LPARAM lParam)
{
    const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
    if (hdr == nullptr)
        return 0;
    if (hdr->idFrom == kTabControlId && hdr->code == TCN_SELCHANGE) {
        // The compose tab brings the message form's compose page; the main window keeps both
        // forms' tab strips alike.
        const int tab = GetCurrentTab();
        // With a shell the change is left to ShowMessageTab. Without one only the box tabs can be
        // shown here, so the compose tab does nothing.
        if (IFormShell *shell = FormShell())
            shell->ShowMessageTab(tab);
        else if (tab != 0)
            ShowBox(tab);
        return 0;
    }
    if (hdr->idFrom != kListId)
        return 0;
    switch (hdr->code) {
    case LVN_ITEMCHANGED:
        OnItemChanged(reinterpret_cast<const NMLISTVIEW *>(lParam));
        break;
    case LVN_COLUMNCLICK:
        OnHeaderClick(reinterpret_cast<const NMLISTVIEW *>(lParam)->iSubItem);
        break;
    case LVN_KEYDOWN:
        OnListKeyDown(reinterpret_cast<const NMLVKEYDOWN *>(lParam)->wVKey);
        break;
    // A click on empty space carries item -1, which OnOpenMessage turns away.
    case NM_CLICK:
        OnOpenMessage(reinterpret_cast<const NMITEMACTIVATE *>(lParam)->iItem);
        break;
    case NM_DBLCLK:
        OnDblClk();
        break;
    default:
        break;
    }
    return 0;
}

// ---- commands -----------------------------------------------------------------------------

namespace {

constexpr LPCTSTR kJustOne = "Please select just one item";
constexpr LPCTSTR kNotDigits = "The phone number should be digits";

// Accepts digits, '#', '*' and '+'. Spaces, dashes and the ';' between several recipients fail,
// and so does an empty text.
bool IsNumberText(const CString &text)
{
    if (text.IsEmpty())
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+'))
            return false;
    }
    return true;
}

// The last n characters of a text longer than n.
CString LastChars(const CString &text, int n)
{
    return text.GetLength() > n ? text.Right(n) : text;
}

// A contact line as the compose form's recipient list has it.
CString ContactLine(const CString &number, const CString &name)
{
    return number + " (" + name + " )";
}

} // namespace

int CFormInbox::Tell(LPCTSTR lpszText, UINT nFlags)
{
    if (IMessagingHost *host = MessagingHost())
        return host->Message(lpszText, nFlags);
    return AfxMessageBox(lpszText, nFlags);
}

int CFormInbox::Tell(UINT nID, LPCTSTR lpszFallback, UINT nFlags) { return Tell(LoadText(nID, lpszFallback), nFlags); }

void CFormInbox::MoveRefused() { Tell(IDS_INBOX_NOT_SAVED, "The message could not be saved there. It stays where it was."); }

// The rows come in ascending order. The commands that remove rows rely on this when they walk the
// result from the end.
std::vector<int> CFormInbox::CheckedRows() const
{
    std::vector<int> rows;
    if (m_list.m_hWnd == nullptr)
        return rows;
    const int count = m_list.GetItemCount();
    for (int i = 0; i < count; ++i)
        if (m_list.GetCheck(i))
            rows.push_back(i);
    return rows;
}

int CFormInbox::SelectedRow() const
{
    if (m_list.m_hWnd == nullptr)
        return -1;
    return static_cast<int>(::SendMessageA(m_list.m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The one place that turns a row into a message. A removal since the last fill may have freed the
// message a row points to, so from then on the answer is null for all rows until they are rebuilt
// or m_rowsAt is moved on.
POSITION CFormInbox::RowMessage(int nRow) const
{
    if (nRow < 0 || m_rowsAt != g_smsList.Removals())
        return nullptr;
    return reinterpret_cast<POSITION>(m_list.GetItemData(nRow));
}

// The result runs parallel to rows, with null where RowMessage gives null. Take it before removing
// anything: the first removal changes the count and RowMessage would then refuse the remaining
// rows.
std::vector<POSITION> CFormInbox::RowMessages(const std::vector<int> &rows) const
{
    std::vector<POSITION> out;
    for (int row : rows)
        out.push_back(RowMessage(row));
    return out;
}

// Checked rows win over the selection: with rows 2 and 5 checked and row 3 selected the result is
// {2, 5}. pChecked tells which of the two it was, and the result is empty when there is neither.
std::vector<int> CFormInbox::TargetRows(bool *pChecked) const
{
    std::vector<int> rows = CheckedRows();
    if (pChecked != nullptr)
        *pChecked = !rows.empty();
    if (rows.empty()) {
        const int row = SelectedRow();
        if (row >= 0)
            rows.push_back(row);
    }
    return rows;
}

// For commands that take a single message. Several checked rows are refused, not cut down to the
// first. A row is returned only when RowMessage knows its message, which is why callers use the
// position without testing it; otherwise the user has been told and the result is -1.
int CFormInbox::OneTargetRow()
{
    const std::vector<int> checked = CheckedRows();
    if (checked.size() > 1) {
        Tell(kJustOne);
        return -1;
    }
    const int row = checked.empty() ? SelectedRow() : checked.front();
    if (row < 0 || RowMessage(row) == nullptr) {
        Tell(IDS_NO_ROW, "Choose an item first.");
        return -1;
    }
    return row;
}

// The number is the record's own (not the row's text, where a contact's name may hold anything).
CString CFormInbox::CheckedNumber(int nRow)
{
    const POSITION pos = RowMessage(nRow);
    const CString number = pos != nullptr ? NumberOf(g_smsList.GetAt(pos), GetCurrentTab()) : CString();
    // A sent or unsent message with several recipients separated by ';' fails here too. The user
    // is told at once, so callers just stop on an empty result.
    if (!IsNumberText(number)) {
        Tell(kNotDigits);
        return CString();
    }
    return number;
}

CString CFormInbox::ReplyEntry(const CString &number)
{
    // Matching compares the last ten characters (nine of a long home number); the line keeps
    // the whole number, so that a reply reaches the sender.
    const CString cut = LastChars(number, 10);
    CString entry = number;
    bool found = false;
    // The first contact that matches wins, and within a contact the mobile number goes before home
    // and office.
    for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr && !found;) {
        const CPerson &p = g_phoneBook.GetNext(pos);
        const CString numbers[3] = {LastChars(p.m_mobile, 10),
                                    p.m_home.GetLength() > 10 ? p.m_home.Right(9) : p.m_home,
                                    LastChars(p.m_office, 10)};
        for (const CString &n : numbers) {
            // A stored number matches when it occurs anywhere in the cut one. For +15550100123 the
            // cut is 5550100123, and a mobile stored as 15550100123 is cut to the same ten
            // characters. A shorter stored number matches inside the cut as well. Empty numbers
            // are left out because an empty text would be found in anything.
            if (!n.IsEmpty() && cut.Find(n) >= 0) {
                entry = ContactLine(number, p.m_name);
                found = true;
                break;
            }
        }
    }
    entry.Replace("-", "");
    return entry;
}

std::vector<CString> CFormInbox::UnsentEntries(const CString &numbers, bool bNames)
{
    std::vector<CString> entries;
    int start = 0;
    // The <= lets the loop take the piece after the last ';'. "100; 200;" gives "100", then "
    // 200", trimmed to "200", then an empty piece at position 9, which is dropped. After the last
    // piece start is one past the length and the loop ends.
    while (start <= numbers.GetLength()) {
        int end = numbers.Find(';', start);
        if (end < 0)
            end = numbers.GetLength();
        CString piece = numbers.Mid(start, end - start);
        piece.Trim();
        start = end + 1;
        if (piece.IsEmpty())
            continue;
        CString entry = piece;
        // With bNames the first contact whose whole stored number occurs in the piece replaces it,
        // and the line then carries the stored number. Once entry differs from piece the search
        // stops. Without bNames the piece stays a bare number.
        for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr && bNames && entry == piece;) {
            const CPerson &p = g_phoneBook.GetNext(pos);
            for (const CString *n : {&p.m_mobile, &p.m_home, &p.m_office}) {
                if (!n->IsEmpty() && piece.Find(*n) >= 0) {
                    entry = ContactLine(*n, p.m_name);
                    break;
                }
            }
        }
        entries.push_back(entry);
    }
    return entries;
}

bool CFormInbox::Compose(const std::vector<CString> &recipients, const CString &body, bool bFocusBody)
{
    IMessagingHost *host = MessagingHost();
    return host != nullptr && host->FillCompose(recipients, body, bFocusBody);
}

void CFormInbox::OnReply()
{
    // Until the card is ready the command does nothing and says nothing; the other commands that
    // test g_cardReady behave the same.
    if (!g_cardReady.load())
        return;
    const std::vector<int> rows = TargetRows();
    if (rows.empty()) {
        Tell(IDS_NO_ROW, "Choose an item first.");
        return;
    }
    // Every number is checked before the compose form is touched.
    std::vector<CString> entries;
    // One unusable number ends the whole reply, so the compose form is filled with all the chosen
    // senders or not at all.
    for (int row : rows) {
        const CString number = CheckedNumber(row);
        if (number.IsEmpty())
            return;
        entries.push_back(ReplyEntry(number));
    }
    Compose(entries, CString(), false);
}

void CFormInbox::OnForward()
{
    if (!g_cardReady.load())
        return;
    const int row = OneTargetRow();
    if (row < 0)
        return;
    const CString text = g_smsList.GetAt(RowMessage(row)).body;
    // A message without text has nothing to forward, so the compose form is left as it is.
    if (text.IsEmpty())
        return;
    Compose({}, text, true);
}

void CFormInbox::OnSaveNumber()
{
    if (!g_cardReady.load())
        return;
    const int row = OneTargetRow();
    if (row < 0)
        return;
    const CString number = CheckedNumber(row);
    if (number.IsEmpty())
        return;
    if (IMessagingHost *host = MessagingHost())
        host->SaveNumber(number);
}

void CFormInbox::OnCallBack()
{
    if (!g_cardReady.load())
        return;
    const int row = OneTargetRow();
    if (row < 0)
        return;
    IMessagingHost *host = MessagingHost();
    // A data connection is checked before the number, so the user hears about the connection
    // first. Nothing is dialled while it is on.
    if (host != nullptr && host->InDataCall()) {
        Tell(IDS_LOG_DATA_CALL_ON, "A data connection is on; end it before making a call.");
        return;
    }
    const CString number = CheckedNumber(row);
    if (number.IsEmpty())
        return;
    if (IFormShell *shell = FormShell())
        shell->DialNumber(number);
}

void CFormInbox::SetRowReadImage(int nRow, bool bRead)
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    item.iSubItem = 1;
    item.iImage = bRead ? kImgRead : kImgUnread;
    m_list.SetItem(&item);
}

void CFormInbox::OnOpenMessage(int nRow)
{
    if (nRow < 0 || m_list.m_hWnd == nullptr)
        return;
    const int tab = GetCurrentTab();
    const POSITION pos = RowMessage(nRow);
    // Only the tabs that show the read column, inbox, spam and voice mail, mark a message as read
    // when it is clicked.
    if (pos == nullptr || (tab != 1 && tab != 4 && tab != 5))
        return;
    // The image follows only when SetMessageRead reports success, so the row does not show a state
    // the record did not take.
    if (SetMessageRead(pos, true))
        SetRowReadImage(nRow, true);
}

void CFormInbox::OnMarkUnread()
{
    if (!g_cardReady.load())
        return;
    bool checked = false;
    std::vector<int> rows = TargetRows(&checked);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (SetMessageRead(RowMessage(*it), false))
            SetRowReadImage(*it, false);
    // Check marks are taken off only when they chose the rows; a plain selection stays as it was.
    if (checked)
        for (int row : rows)
            m_list.SetCheck(row, FALSE);
}

// Edit and Resend: the chosen message on the compose page, its numbers as recipient lines.
bool CFormInbox::ComposeFromRow(bool bEdit)
{
    if (!g_cardReady.load())
        return false;
    const int row = OneTargetRow();
    if (row < 0)
        return false;
    const CSMSMsg msg = g_smsList.GetAt(RowMessage(row));
    // Edit asks for contact names in the recipient lines, Resend for bare numbers. The result is
    // true only when the compose form took the message, and OnResend sends on that condition
    // alone.
    return Compose(UnsentEntries(msg.to_number, bEdit), msg.body, true);
}

void CFormInbox::OnEdit() { ComposeFromRow(true); }

void CFormInbox::OnResend()
{
    if (ComposeFromRow(false))
        if (IMessagingHost *host = MessagingHost())
            host->SendCompose();
}

void CFormInbox::RemoveRow(int nRow, bool bSelect)
{
    m_list.DeleteItem(nRow);
    const int count = m_list.GetItemCount();
    if (count == 0)
        return;
    // The row that moved up takes the focus, or the new last row when the end was removed: of five
    // rows, removing row 1 moves to row 1 and removing row 4 moves to row 3. Without bSelect the
    // row gets the focus only, which does not fill the preview.
    const int next = nRow < count ? nRow : count - 1;
    const UINT state = bSelect ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_FOCUSED;
    m_list.SetItemState(next, state, state);
    m_list.SetFocus();
}

void CFormInbox::OnRestoreToInbox()
{
    if (!g_cardReady.load())
        return;
    const std::vector<int> rows = TargetRows();
    const std::vector<POSITION> messages = RowMessages(rows);
    // From the last row to the first, so that removing one does not shift the row numbers still to
    // come. A skipped message keeps its row.
    for (size_t i = rows.size(); i-- > 0;) {
        if (RestoreToInbox(messages[i]) != Transfer::kSkipped) {
            // Has to come before RemoveRow: that call changes the state of another row, and
            // OnItemChanged would find the counts apart and rebuild the list in the middle of this
            // loop.
            m_rowsAt = g_smsList.Removals();   // what went is this row's message
            RemoveRow(rows[i], true);
        }
    }
}

void CFormInbox::OnDelete()
{
    if (!g_cardReady.load())
        return;
    bool checked = false;
    const std::vector<int> rows = TargetRows(&checked);
    if (rows.empty())
        return;
    // The positions are taken before the question, but they are used only if the removal count is
    // still the same after it.
    const std::vector<POSITION> messages = RowMessages(rows);
    if (Tell(IDS_CONFIRM_DELETE, "Do you want to delete the selected entries?", MB_OKCANCEL | MB_ICONQUESTION) !=
        IDOK)
        return;
    // A message left the list while the question was open: the rows are made again and
    // nothing is deleted on their old word.
    if (m_rowsAt != g_smsList.Removals()) {
        RefreshRows();
        return;
    }
    for (size_t i = rows.size(); i-- > 0;) {
        // A row whose delete could not be asked for (the link is down) stays.
        if (DeleteMessage(messages[i])) {
            m_rowsAt = g_smsList.Removals();   // what went is this row's message
            RemoveRow(rows[i], false);
        }
    }
    // The rows were removed one by one without a refill, so the count and the preview are set
    // here.
    CString count;
    count.Format("%d", m_list.GetItemCount());
    SetDlgItemText(IDC_INBOX_COUNT, count);
    SetDlgItemText(IDC_INBOX_PREVIEW, "");
}

void CFormInbox::MoveMessages(int nTarget) { TransferMessages(nTarget, true); }

void CFormInbox::CopyMessages(int nTarget) { TransferMessages(nTarget, false); }

// Moves or copies the chosen messages of the current box to nTarget. Room is checked for the whole
// batch before anything is transferred. Afterwards the list is refilled, not edited row by row,
// because a transfer may change rows as well as take them away.
void CFormInbox::TransferMessages(int nTarget, bool bMove)
{
    const int tab = GetCurrentTab();
    const int box = BoxOfTab(tab);
    if (box < 0)
        return;
    const std::vector<int> rows = TargetRows();
    if (rows.empty())
        return;
    int count = 0;
    for (int row : rows) {
        const POSITION pos = RowMessage(row);
        // Messages already in the target need no new place: of three rows with one already on the
        // card, a transfer to the card asks for two. The count is raised to at least 1 before
        // HasRoom is asked.
        count += pos != nullptr && g_smsList.GetAt(pos).storage != nTarget ? 1 : 0;
    }
    count = std::max(count, 1);
    if (nTarget != sms::kPc) {
        // The modem and the card keep the inbox, sent and unsent boxes only.
        if (box >= kCardBoxes)
            return;
        if (!HasRoom(nTarget, box, count)) {
            if (nTarget == sms::kModem)
                Tell(IDS_DEVICE_FULL, "The modem's memory is full.");
            else
                Tell(IDS_INBOX_CARD_FULL, "The RUIM card's message box has no room for these messages.");
            return;
        }
    }
    bool notSaved = false;
    const std::vector<POSITION> messages = RowMessages(rows);
    // The |= does not short-circuit, so the remaining messages are still tried after one could not
    // be saved. The user is told once, after the refill.
    for (size_t i = rows.size(); i-- > 0;)
        notSaved |= TransferMessage(messages[i], nTarget, bMove) == Transfer::kNotSaved;
    FillList(tab);
    if (notSaved)
        MoveRefused();
}

void CFormInbox::OnDblClk()
{
    switch (GetCurrentTab()) {
    case 1:
        OnReply();
        break;
    case 2:
        OnForward();
        break;
    case 3:
        OnEdit();
        break;
    default:
        break;
    }
}

// Builds the menu for one tab and one storage. The returned menu is a submenu of *hLoaded, so the
// caller destroys *hLoaded, which takes the submenu with it, and never the returned handle by
// itself. On failure both are null and nothing is left to free.
HMENU CFormInbox::BuildContextMenu(int nTab, int nStorage, bool bLinkUp, HMENU *hLoaded)
{
    *hLoaded = nullptr;
    if (nTab < 1 || nTab >= kTabs)
        return nullptr;
    HMENU loaded = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_INBOX_MENU));
    // The resource holds one submenu per box tab, in tab order, so the inbox (tab 1) is submenu 0.
    HMENU menu = loaded != nullptr ? ::GetSubMenu(loaded, nTab - 1) : nullptr;
    if (menu == nullptr) {
        if (loaded != nullptr)
            ::DestroyMenu(loaded);
        return nullptr;
    }
    // Without the link nothing reaches the modem or the card.
    if (!bLinkUp)
        for (UINT id : {UINT(ID_INBOX_MOVE_DEVICE), UINT(ID_INBOX_COPY_DEVICE), UINT(ID_INBOX_MOVE_CARD),
                        UINT(ID_INBOX_COPY_CARD), UINT(IDC_INBOX_MARK_UNREAD), UINT(IDC_INBOX_RESEND),
                        UINT(IDC_INBOX_RESTORE)})
            ::RemoveMenu(menu, id, MF_BYCOMMAND);
    // Nothing moves or copies to where it is.
    const UINT own[3][2] = {{ID_INBOX_MOVE_DEVICE, ID_INBOX_COPY_DEVICE},
                            {ID_INBOX_MOVE_CARD, ID_INBOX_COPY_CARD},
                            {ID_INBOX_MOVE_PC, ID_INBOX_COPY_PC}};
    // A message with the pending code counts as being on the PC, so it loses the same two entries.
    // A code outside 0 to 2 removes nothing.
    const int own_index = nStorage == sms::kPcPending ? sms::kPc : nStorage;
    if (own_index >= 0 && own_index <= 2) {
        ::RemoveMenu(menu, own[own_index][0], MF_BYCOMMAND);
        ::RemoveMenu(menu, own[own_index][1], MF_BYCOMMAND);
    }
    *hLoaded = loaded;
    return menu;
}

bool CFormInbox::ShowContextMenu(POINT ptScreen)
{
    if (m_list.m_hWnd == nullptr)
        return false;
    RECT rc;
    ::GetWindowRect(m_list.m_hWnd, &rc);
    const int row = SelectedRow();
    const POSITION pos = RowMessage(row);
    // The point has to lie on the list and the selected row has to have a known message; otherwise
    // no menu is shown.
    if (!::PtInRect(&rc, ptScreen) || pos == nullptr)
        return false;
    IMessagingHost *host = MessagingHost();
    HMENU loaded = nullptr;
    HMENU menu = BuildContextMenu(GetCurrentTab(), g_smsList.GetAt(pos).storage, host != nullptr && host->IsLinkUp(),
                                  &loaded);
    if (menu == nullptr)
        return false;
    // The items' pictures.
    static const CMenuPictures::Item kPictures[] = {
        {IDC_INBOX_REPLY, 240},       {IDC_INBOX_FORWARD, 241},  {IDC_INBOX_CALL_BACK, 230},
        {IDC_INBOX_MARK_UNREAD, 251}, {IDC_INBOX_DELETE, 239},   {IDC_INBOX_SAVE_NUMBER, 250},
        {ID_INBOX_COPY_PC, 252},      {ID_INBOX_COPY_DEVICE, 230}, {ID_INBOX_COPY_CARD, 188},
        {ID_INBOX_MOVE_PC, 252},      {ID_INBOX_MOVE_DEVICE, 230}, {ID_INBOX_MOVE_CARD, 188}};
    // Kept in a local so that the pictures last as long as the menu is open. The chosen entry
    // comes back to this window as WM_COMMAND and is handled by the message map.
    CMenuPictures pictures;
    pictures.Set(menu, kPictures);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(loaded);
    return true;
}

LRESULT CFormInbox::OnContextMenuMessage(WPARAM wParam, LPARAM lParam)
{
    if (m_list.m_hWnd == nullptr || reinterpret_cast<HWND>(wParam) != m_list.m_hWnd)
        return 0;
    // The halves are read as signed, since screens left of or above the main one have negative
    // coordinates: 0xFFF6 is -10, not 65526.
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (lParam == -1) {
        // From the keyboard: at the selected row.
        RECT rc = {};
        const int row = SelectedRow();
        if (row < 0)
            return 0;
        // LVM_GETITEMRECT reads the kind of rectangle wanted from left before it overwrites the
        // structure. The result is in client coordinates, hence the conversion to screen ones
        // below.
        rc.left = LVIR_BOUNDS;
        ::SendMessageA(m_list.m_hWnd, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rc));
        pt = {rc.left + 8, rc.bottom};
        ::ClientToScreen(m_list.m_hWnd, &pt);
    }
    ShowContextMenu(pt);
    return 0;
}
