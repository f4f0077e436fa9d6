// CFormPhoneBook.
#include "form_phonebook.h"

#include <commctrl.h>

#include <algorithm>

#include "card_state.h"
#include "contact_rules.h"
#include "form_shell.h"
#include "menu_pictures.h"
#include "phonebook_add_dlg.h"
#include "resource.h"
#include "select_num_dlg.h"

// Shows the phone book's contacts in a list that the tabs narrow by storage and the tree narrows
// by group. Each list row carries its contact's POSITION in lParam, and commands turn a row back
// into a contact through RowContact, so sorting the list doesn't break the link. Menu and button
// commands enter through OnCommand, control notifications and drag messages through OnWndMsg.
// FillList is the central step: it recounts m_groupCounts, adds the matching rows and sorts them.
// What the form needs from the rest of the program comes through handlers kept in function
// statics, and an unset handler means that the step is skipped or a default is used.
IMPLEMENT_DYNCREATE(CFormPhoneBook, RCFormView)

namespace {

// Returns a reference so that callers can read and assign the one pointer. OnInitialUpdate sets it
// and the destructor clears it.
CFormPhoneBook *&TheForm()
{
    static CFormPhoneBook *form = nullptr;
    return form;
}

// The handlers live outside the form object, so they can be set before a form exists and stay set
// after it is destroyed. They are empty until the matching setter runs, and each use tests for
// that first.
std::function<void(const std::vector<CString> &)> &MessageHandler()
{
    static std::function<void(const std::vector<CString> &)> f;
    return f;
}
std::function<void()> &ContactsChangedHandler()
{
    static std::function<void()> f;
    return f;
}
std::function<bool()> &DataSessionCheck()
{
    static std::function<bool()> f;
    return f;
}
std::function<bool()> &SendingCheck()
{
    static std::function<bool()> f;
    return f;
}
// When set, this stands in for AfxMessageBox. Its return value is taken as the user's answer, so
// it must give IDOK for a confirmation to pass.
std::function<int(LPCTSTR, UINT)> &MessageBoxHook()
{
    static std::function<int(LPCTSTR, UINT)> f;
    return f;
}
std::function<INT_PTR(CPhoneBookAddDlg &)> &ContactDialog()
{
    static std::function<INT_PTR(CPhoneBookAddDlg &)> f;
    return f;
}

GroupNameWriter &GroupWriter()
{
    static GroupNameWriter f;
    return f;
}

const char kRuimFull[] = "It is over the RUIM capability. The maximum is up to 250.";
const char kSelectOne[] = "Please select just one item";

// Columns 1-8: title, the card view's title (0: the same), the contact's field, and the header
// picture (the card view's picture of the number column is IDB_HDR_NUMBER).
struct Column {
    UINT title;
    UINT cardTitle;
    CString CPerson::*field;
    UINT picture;
};
// The order here is the order of the list's columns. kColumnFallback runs parallel to it, and the
// loops read kColumns - 1 entries from both, so a new column has to be added in both tables and in
// kColumns.
const Column kColumnTable[] = {
    {IDS_PB_COL_NAME, 0, &CPerson::m_name, IDB_HDR_NAME},
    {IDS_PB_COL_MOBILE, IDS_PB_COL_CARD_NUMBER, &CPerson::m_mobile, IDB_HDR_MOBILE},
    {IDS_PB_COL_TEXT1, 0, &CPerson::m_text64a, IDB_HDR_TEXT1},
    {IDS_PB_COL_HOME, 0, &CPerson::m_home, IDB_HDR_HOME},
    {IDS_PB_COL_OFFICE, 0, &CPerson::m_office, IDB_HDR_OFFICE},
    {IDS_PB_COL_NUMBER4, 0, &CPerson::m_number4, IDB_HDR_NUMBER4},
    {IDS_PB_COL_TEXT2, 0, &CPerson::m_text64b, IDB_HDR_TEXT2},
    {IDS_PB_COL_MEMO, 0, &CPerson::m_memo, IDB_HDR_MEMO},
};
constexpr COLORREF kPictureMask = RGB(255, 255, 255);
const char *const kColumnFallback[] = {"Name", "Mobile", "E-mail", "Home", "Office", "Fax", "Address", "Memo"};

// Search-field entries: text id and the field (null: the all-numbers search).
struct SearchField {
    UINT text;
    const char *fallback;
    CString CPerson::*field;
};
// OnSearch uses the combo box's selected index directly as an index into this table, so the box
// must hold its entries in this same order.
const SearchField kSearchFields[] = {
    {IDS_PB_COL_NAME, "Name", &CPerson::m_name},       {IDS_PB_COL_CARD_NUMBER, "Number", nullptr},
    {IDS_PB_COL_MOBILE, "Mobile", &CPerson::m_mobile}, {IDS_PB_COL_TEXT1, "E-mail", &CPerson::m_text64a},
    {IDS_PB_COL_HOME, "Home", &CPerson::m_home},       {IDS_PB_COL_OFFICE, "Office", &CPerson::m_office},
    {IDS_PB_COL_NUMBER4, "Fax", &CPerson::m_number4},  {IDS_PB_COL_TEXT2, "Address", &CPerson::m_text64b},
    {IDS_PB_COL_MEMO, "Memo", &CPerson::m_memo},
};

// Number kinds of the menus: kind, title, the call and message commands.
struct NumberKind {
    int kind;
    UINT title;
    const char *fallback;
    UINT callCommand;
    UINT smsCommand;
    CString CPerson::*field;
};
// The menu builders add up the kinds that have a number, and their callers read a sum equal to one
// kind as "just this number". No kind may therefore equal the sum of others.
const NumberKind kNumberKinds[] = {
    {CFormPhoneBook::kKindMobile, IDS_PB_COL_MOBILE, "Mobile", ID_PB_CALL_MOBILE, ID_PB_SMS_MOBILE, &CPerson::m_mobile},
    {CFormPhoneBook::kKindHome, IDS_PB_COL_HOME, "Home", ID_PB_CALL_HOME, ID_PB_SMS_HOME, &CPerson::m_home},
    {CFormPhoneBook::kKindOffice, IDS_PB_COL_OFFICE, "Office", ID_PB_CALL_OFFICE, ID_PB_SMS_OFFICE, &CPerson::m_office},
};

// The pictures of the menus' items.
const CMenuPictures::Item kNumberPictures[] = {
    {ID_PB_CALL_MOBILE, IDB_HDR_MOBILE}, {ID_PB_CALL_HOME, IDB_HDR_HOME}, {ID_PB_CALL_OFFICE, IDB_HDR_OFFICE},
    {ID_PB_SMS_MOBILE, IDB_HDR_MOBILE},  {ID_PB_SMS_HOME, IDB_HDR_HOME},  {ID_PB_SMS_OFFICE, IDB_HDR_OFFICE},
};
const CMenuPictures::Item kListPictures[] = {
    {IDC_PB_ADD, IDB_MENU_SAVE_NUMBER},    {IDC_PB_EDIT, IDB_MENU_EDIT},        {IDC_PB_DELETE, IDB_MENU_DELETE},
    {IDC_PB_SMS, IDB_MENU_SEND_SMS},       {ID_PB_COPY_PC, IDB_MENU_PC},        {ID_PB_MOVE_PC, IDB_MENU_PC},
    {ID_PB_COPY_DEVICE, IDB_HDR_MOBILE},   {ID_PB_MOVE_DEVICE, IDB_HDR_MOBILE}, {ID_PB_COPY_CARD, IDB_MENU_CARD},
    {ID_PB_MOVE_CARD, IDB_MENU_CARD},
};

// Returns null for a value that is not exactly one kind, such as the sum of two, and callers test
// for that before using the entry.
const NumberKind *KindOf(int kind)
{
    for (const NumberKind &k : kNumberKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

CString Lower(const CString &s)
{
    CString l = s;
    if (!l.IsEmpty())
        ::CharLowerBuffA(l.GetBuffer(), static_cast<DWORD>(l.GetLength()));
    // Lowercasing in place leaves the length as it was, so the source's length is handed back
    // instead of having the buffer searched for its end.
    l.ReleaseBuffer(s.GetLength());
    return l;
}

// The comparison is case-sensitive, so callers lowercase both sides first. An empty prefix matches
// any text, which makes an empty search list every contact the tab can show.
bool StartsWith(const CString &text, const CString &prefix)
{
    return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()) == prefix;
}

} // namespace

CFormPhoneBook::CFormPhoneBook()
    : RCFormView(IDD_FORM_PHONEBOOK)
{
}

// ---- What a copy or move asks of the user ---------------------------------------------------

int CFormPhoneBook::ChooseField(const CString &question) { return ChooseNumberField(this, question); }

// Any answer but IDOK counts as a refusal, including a closed box.
bool CFormPhoneBook::Confirm(const CString &question)
{
    return Message(question, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CFormPhoneBook::Tell(const CString &text) { Message(text); }

CString CFormPhoneBook::DeviceFullText() const { return LoadText(IDS_DEVICE_FULL, "The modem's memory is full."); }

CFormPhoneBook::~CFormPhoneBook()
{
    // The pointer is cleared only when it still names this form, so that destroying an older form
    // does not unregister a newer one.
    if (TheForm() == this)
        TheForm() = nullptr;
    // A drag may still be running when the form goes, so it is ended before its image list is
    // destroyed.
    if (m_dragImage != nullptr) {
        ImageList_EndDrag();
        ImageList_Destroy(m_dragImage);
    }
}

// Gives null before OnInitialUpdate has registered a form, and also when the form object still
// exists but its window is gone. Callers can use the result's window without a further check.
CFormPhoneBook *CFormPhoneBook::Instance()
{
    CFormPhoneBook *form = TheForm();
    return form != nullptr && form->m_hWnd != nullptr && ::IsWindow(form->m_hWnd) ? form : nullptr;
}

void CFormPhoneBook::SetMessageHandler(std::function<void(const std::vector<CString> &)> send)
{
    MessageHandler() = std::move(send);
}
void CFormPhoneBook::SetContactsChangedHandler(std::function<void()> changed)
{
    ContactsChangedHandler() = std::move(changed);
}
void CFormPhoneBook::SetDataSessionCheck(std::function<bool()> busy) { DataSessionCheck() = std::move(busy); }
void CFormPhoneBook::SetSendingCheck(std::function<bool()> sending) { SendingCheck() = std::move(sending); }
void CFormPhoneBook::SetMessageBox(std::function<int(LPCTSTR, UINT)> box) { MessageBoxHook() = std::move(box); }
void CFormPhoneBook::SetContactDialog(std::function<INT_PTR(CPhoneBookAddDlg &)> run) { ContactDialog() = std::move(run); }
void CFormPhoneBook::SetGroupNameWriter(GroupNameWriter write) { GroupWriter() = std::move(write); }

// Without a writer the result is false, the same as a write that the writer refused.
bool CFormPhoneBook::WriteGroupName(int nIndex, const CString &name)
{
    return GroupWriter() && GroupWriter()(nIndex, name);
}

void CFormPhoneBook::NotifyContactsChanged()
{
    if (ContactsChangedHandler())
        ContactsChangedHandler()();
}

int CFormPhoneBook::Message(LPCTSTR lpszText, UINT nFlags)
{
    if (MessageBoxHook())
        return MessageBoxHook()(lpszText, nFlags);
    return AfxMessageBox(lpszText, nFlags);
}

// The fallback is used when the string resource cannot be loaded, so captions and messages still
// have text.
CString CFormPhoneBook::LoadText(UINT id, LPCTSTR fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

bool CFormPhoneBook::MessageFormSending() { return SendingCheck() && SendingCheck()(); }

void CFormPhoneBook::HandToMessageForm(const std::vector<CString> &entries)
{
    if (MessageHandler())
        MessageHandler()(entries);
}

// This overload has no fallback: an id missing from the resources brings up a box with empty text.
int CFormPhoneBook::Message(UINT nTextId, UINT nFlags)
{
    return Message(LoadText(nTextId, ""), nFlags);
}

// ---- Construction ---------------------------------------------------------------------------

void CFormPhoneBook::OnInitialUpdate()
{
    // The form's state is set before the base class runs its own initialisation and before any
    // control is filled. ResetForUser repeats the same steps for a form that already exists.
    ResetSlots();
    m_sortColumn = 1;
    m_sortAscending = true;
    m_checkAll = false;
    m_groupNames[0] = LoadText(IDS_DEFAULT_GROUP, "Default");
    RCFormView::OnInitialUpdate();
    TheForm() = this;

    // Both strips are cut into pictures 16 pixels wide with white as the transparent colour. They
    // are members because the tab and list controls keep using the handles after this method
    // returns.
    m_imgTabs.Create(IDB_PB_TABS, 16, 0, kPictureMask);
    m_imgStorage.Create(IDB_PB_STORAGE, 16, 0, kPictureMask);
    const HWND tabs = TabWnd();
    ::SendMessageA(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_imgTabs.GetSafeHandle()));
    ::SendMessageA(ListWnd(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_imgStorage.GetSafeHandle()));
    // The All and PC tabs are always put in at 0 and 1. The other two depend on the link and the
    // card at this moment; AddDeviceTab and UpdateCardTab add them later if they come up.
    InsertTab(0, IDS_PB_TAB_ALL, -1);
    InsertTab(1, IDS_PB_TAB_PC, kStoragePc);
    if (IsLinkUp())
        InsertTab(2, IDS_PB_TAB_DEVICE, kStorageDevice);
    // The card's tab goes last: at index 2 without the modem's tab, at index 3 with it.
    if (g_cardReady.load() != 0)
        InsertTab(TabCtrl_GetItemCount(tabs), IDS_PB_TAB_CARD, kStorageCard);
    // Selecting a tab by message raises no TCN_SELCHANGE, so this does not fill the list. The
    // contacts appear with the next SelectTab or RefreshView, for example from OnBookRead.
    TabCtrl_SetCurSel(tabs, 0);

    m_listContacts.SubclassDlgItem(IDC_PB_LIST, this);
    m_listContacts.SetListStyle(TRUE);
    // Column 0 has no title because it holds the check boxes and the storage picture. The
    // contact's fields start at column 1, hence the i + 1 below.
    m_listContacts.InsertColumn(0, "", LVCFMT_LEFT, 40);
    for (int i = 0; i < kColumns - 1; ++i)
        m_listContacts.InsertColumn(i + 1, LoadText(kColumnTable[i].title, kColumnFallback[i]), LVCFMT_LEFT, kColumnWidth);
    // The check-box column keeps its width.
    if (CHeaderCtrl *header = m_listContacts.GetHeaderCtrl())
        m_header.SubclassWindow(header->m_hWnd);
    // The pictures and the sort arrow belong to the header control, so they are set after it has
    // been subclassed and all columns exist.
    m_header.SetBitmap(0, IDB_HDR_CHECK, kPictureMask);
    for (int i = 0; i < kColumns - 1; ++i)
        m_header.SetBitmap(i + 1, kColumnTable[i].picture, kPictureMask);
    m_header.FreezeColumn(0);
    SortByColumn(1, true);

    // The entries are appended in table order, and the first one, the name, is selected to begin
    // with.
    const HWND combo = ::GetDlgItem(m_hWnd, IDC_PB_SEARCH_FIELD);
    for (const SearchField &f : kSearchFields)
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(f.text, f.fallback).GetString()));
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    ::SendMessageA(::GetDlgItem(m_hWnd, IDC_PB_SEARCH_TEXT), EM_LIMITTEXT, 64, 0);
}

// ---- Tabs -----------------------------------------------------------------------------------

void CFormPhoneBook::InsertTab(int nIndex, UINT nTextId, int nStorage)
{
    const char *fallback = nStorage == -1 ? "All" : nStorage == 0 ? "PC" : nStorage == 1 ? "Modem" : "RUIM";
    const CString text = LoadText(nTextId, fallback);
    TCITEMA item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE;
    // The item points into the local text, which stays alive until the send below has returned.
    item.pszText = const_cast<LPSTR>(text.GetString());
    // The shift by one gives the All tab, whose storage is -1, picture 0, and storages 0, 1 and 2
    // the pictures 1, 2 and 3.
    item.iImage = nStorage + 1;
    // The storage travels with the tab. Code finds a tab by this value and not by its index, since
    // indexes shift as the modem's and card's tabs come and go.
    item.lParam = nStorage;
    ::SendMessageA(TabWnd(), TCM_INSERTITEMA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&item));
}

// The result -1 means all storages, and it is also what an index without a tab gives, so a bad
// index falls back to the All view.
int CFormPhoneBook::TabStorage(int nTab) const
{
    TCITEMA item = {};
    item.mask = TCIF_PARAM;
    if (nTab < 0 || !::SendMessageA(TabWnd(), TCM_GETITEMA, static_cast<WPARAM>(nTab), reinterpret_cast<LPARAM>(&item)))
        return -1;
    return static_cast<int>(item.lParam);
}

// Searches by the stored value and gives -1 when the storage has no tab. AddDeviceTab,
// UpdateCardTab and DeleteTab rely on that to tell whether a tab is there.
int CFormPhoneBook::FindTab(int nStorage) const
{
    const int n = TabCtrl_GetItemCount(TabWnd());
    for (int i = 0; i < n; ++i)
        if (TabStorage(i) == nStorage)
            return i;
    return -1;
}

void CFormPhoneBook::DeleteTab(int nStorage)
{
    const int tab = FindTab(nStorage);
    // Testing for above zero covers two cases at once: -1 for a tab that does not exist, and 0 for
    // the All tab, which must stay.
    if (tab > 0)
        TabCtrl_DeleteItem(TabWnd(), tab);
}

// The control reports -1 when no tab is selected, for example after the selected one was deleted.
// That is read as the All tab.
int CFormPhoneBook::CurrentTab() const
{
    const int tab = TabCtrl_GetCurSel(TabWnd());
    return tab < 0 ? 0 : tab;
}

void CFormPhoneBook::SelectTab(int nTab)
{
    TabCtrl_SetCurSel(TabWnd(), nTab);
    // Group -1 shows every group of the new tab, so a group chosen under the old tab does not
    // carry over. The list comes first because filling it recounts the groups for this storage;
    // the tree is rebuilt after that.
    FillList(TabStorage(CurrentTab()), -1);
    FillGroupTree();
}

void CFormPhoneBook::AddDeviceTab()
{
    if (m_hWnd == nullptr)
        return;
    // The modem's tab comes after the PC's, whatever else is there; never a second one.
    if (IsLinkUp() && FindTab(kStorageDevice) < 0)
        InsertTab(FindTab(kStoragePc) + 1, IDS_PB_TAB_DEVICE, kStorageDevice);
    // The view goes back to the All tab even when no tab was added, which also refills the list
    // and the tree.
    SelectTab(0);
}

void CFormPhoneBook::RemoveDeviceTabs()
{
    // The card went with the modem; moves still waiting for it keep their source.
    g_cardReady.store(0);
    ForgetMoves();
    EndDrag();
    DropDeviceContacts();
    if (m_hWnd == nullptr)
        return;
    DeleteTab(kStorageCard);
    // The modem's own tab stays if the link is still up; the card's tab goes in either case.
    if (!IsLinkUp())
        DeleteTab(kStorageDevice);
    // Selecting comes last, once the tabs are gone and the contacts dropped, so the refilled view
    // shows neither.
    SelectTab(0);
}

// Acts only when the flag and the tab disagree, so calling it again without a change in the card's
// state does nothing and leaves the user's view alone.
void CFormPhoneBook::UpdateCardTab()
{
    if (m_hWnd == nullptr || TabWnd() == nullptr)
        return;
    const bool shown = FindTab(kStorageCard) >= 0;
    if (g_cardReady.load() != 0 && !shown) {
        InsertTab(TabCtrl_GetItemCount(TabWnd()), IDS_PB_TAB_CARD, kStorageCard);
    } else if (g_cardReady.load() == 0 && shown) {
        // This must be read before the tab is deleted, because afterwards the control no longer
        // has it as the selection. If the user was on another tab, that view is left as it is.
        const bool current = TabStorage(CurrentTab()) == kStorageCard;
        DeleteTab(kStorageCard);
        if (current)
            SelectTab(0);
    }
}

// The state is reset even without a window; the view is refilled only if there is one.
void CFormPhoneBook::ResetForUser()
{
    ResetSlots();
    m_sortColumn = 1;
    m_sortAscending = true;
    m_checkAll = false;
    m_groupNames[0] = LoadText(IDS_DEFAULT_GROUP, "Default");
    if (m_hWnd != nullptr)
        SelectTab(0);
}

// ---- The list and the tree --------------------------------------------------------------------

void CFormPhoneBook::SetColumnsFor(int nStorage)
{
    const HWND list = ListWnd();
    const bool card = nStorage == kStorageCard;
    const CString title = card ? LoadText(IDS_PB_COL_CARD_NUMBER, "Number") : LoadText(IDS_PB_COL_MOBILE, "Mobile");
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT;
    col.pszText = const_cast<LPSTR>(title.GetString());
    // Column 2 shows the mobile field in every view. Only its title, picture and width change for
    // the card, where it is simply the number.
    ListView_SetColumn(list, 2, &col);
    m_header.SetBitmap(2, card ? IDB_HDR_NUMBER : IDB_HDR_MOBILE, kPictureMask);
    ListView_SetColumnWidth(list, 1, kColumnWidth);
    ListView_SetColumnWidth(list, 2, card ? 160 : kColumnWidth);
    // A width of zero hides the columns from 3 on in the card view. They stay in the list, so
    // column indexes and the sort column mean the same in every view.
    for (int c = 3; c < kColumns; ++c)
        ListView_SetColumnWidth(list, c, card ? 0 : kColumnWidth);
    // The card view's hidden columns cannot be dragged open.
    if (card)
        m_header.FreezeColumn(kColumns - 1);
    else
        m_header.ThawColumn(kColumns - 1);
}

// Puts the contact at the end of the list and ties it to the row through its POSITION. The caller
// switches redrawing off and on around a run of these calls.
void CFormPhoneBook::AddRow(POSITION pos, const CPerson &p)
{
    const HWND list = ListWnd();
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<LPSTR>("");
    // A storage outside 0 to 2 gets no picture, so the list is not asked for an image that the
    // strip may not hold.
    item.iImage = p.m_storage >= 0 && p.m_storage <= 2 ? p.m_storage : I_IMAGENONE;
    item.lParam = reinterpret_cast<LPARAM>(pos);
    // The index the control returns is used for the field texts, because it says where the row
    // really went. A negative value means the insert failed, and the contact is then left out.
    const int row = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0)
        return;
    for (int i = 0; i < kColumns - 1; ++i)
        ListView_SetItemText(list, row, i + 1, const_cast<LPSTR>((p.*kColumnTable[i].field).GetString()));
}

// A storage or group of -1 lifts that filter. Every call rebuilds all rows, so check marks and the
// earlier selection are lost.
void CFormPhoneBook::FillList(int nStorage, int nGroup)
{
    const HWND list = ListWnd();
    if (list == nullptr)
        return;
    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    SetColumnsFor(nStorage);
    // The counts are rebuilt along with the rows, so they describe the storage shown and not the
    // whole book.
    std::fill(std::begin(m_groupCounts), std::end(m_groupCounts), 0);
    for (POSITION pos = m_book.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the following contact, so this contact's own position is kept
        // first; it is what the row has to carry.
        const POSITION at = pos;
        const CPerson &p = m_book.GetNext(pos);
        if (nStorage != -1 && p.m_storage != nStorage)
            continue;
        // A contact whose group index is out of range is neither counted nor shown, which also
        // keeps the array access below within bounds.
        if (p.m_groupIndex < 0 || p.m_groupIndex >= kPhoneBookGroups)
            continue;
        // Counting comes before the group filter. With three contacts in group 0 and two in group
        // 1, a call for group 1 adds two rows but still counts 3 and 2, so the other groups'
        // figures stay right.
        ++m_groupCounts[p.m_groupIndex];
        if (nGroup == -1 || nGroup == p.m_groupIndex)
            AddRow(at, p);
    }
    // The rows were added in book order, so the remembered column and direction are applied again
    // after each fill.
    SortByColumn(m_sortColumn, m_sortAscending);
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    // Index -1 addresses all rows, so this clears any selection before the first row is given it.
    // Commands that fall back to the selected row then have one whenever the list is not empty.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (ListView_GetItemCount(list) > 0) {
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, 0, FALSE);
    }
    CString count;
    count.Format("%d", ListView_GetItemCount(list));
    SetDlgItemText(IDC_PB_ROWS, count);
    // The new rows are unchecked, so the next click on the check-box heading has to check them
    // all.
    m_checkAll = false;
}

void CFormPhoneBook::RefreshView()
{
    if (m_hWnd == nullptr)
        return;
    // Keeps the current tab and group, unlike SelectTab, which goes back to all groups.
    FillList(TabStorage(CurrentTab()), SelectedGroup());
    FillGroupTree();
}

void CFormPhoneBook::SortByColumn(int nColumn, bool bAscending)
{
    // Column 0 holds no text to sort by, so it and any index out of range become column 1, the
    // name.
    if (nColumn < 1 || nColumn >= kColumns)
        nColumn = 1;
    // The choice is stored before the window test, so an order set without a list is applied by
    // the next FillList.
    m_sortColumn = nColumn;
    m_sortAscending = bAscending;
    if (m_listContacts.m_hWnd == nullptr)
        return;
    CXTSortClass(&m_listContacts, nColumn).Sort(bAscending, xtSortString);
    m_header.SetSortImage(nColumn, bAscending);
}

POSITION CFormPhoneBook::RowContact(int nRow) const
{
    LVITEMA item = {};
    // The row's stored position comes from an earlier fill, and the contact may have left the book
    // since.
    item.mask = LVIF_PARAM;
    item.iItem = nRow;
    if (nRow < 0 || !::SendMessageA(ListWnd(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) || item.lParam == 0)
        return nullptr;
    // Only a position still in the book is handed out.
    const POSITION wanted = reinterpret_cast<POSITION>(item.lParam);
    // The stored value is compared, not dereferenced, until it has been met in the book. This
    // walks the book once per call, so a loop over many rows costs rows times contacts. Callers
    // must expect null for a stale row or for row -1.
    for (POSITION pos = m_book.GetHeadPosition(); pos != nullptr; m_book.GetNext(pos))
        if (pos == wanted)
            return pos;
    return nullptr;
}

// The rows come back in ascending order. OnDelete depends on that: it walks them backwards and
// takes the front one as the topmost.
std::vector<int> CFormPhoneBook::CheckedRows() const
{
    std::vector<int> rows;
    const int n = ListView_GetItemCount(ListWnd());
    for (int i = 0; i < n; ++i)
        if (ListView_GetCheckState(ListWnd(), i))
            rows.push_back(i);
    return rows;
}

int CFormPhoneBook::SelectedRow() const
{
    return ListView_GetNextItem(ListWnd(), -1, LVNI_SELECTED);
}

// A check mark wins over the selection. With row 2 checked and row 5 selected the result is 2;
// with nothing checked it is 5; with rows 2 and 3 checked it is -1. Since -1 also means that
// nothing is selected, pTooMany tells the two apart.
int CFormPhoneBook::ChosenRow(bool bComplain, bool *pTooMany) const
{
    const std::vector<int> checked = CheckedRows();
    if (pTooMany != nullptr)
        *pTooMany = checked.size() > 1;
    if (checked.size() > 1) {
        if (bComplain)
            Message(kSelectOne);
        return -1;
    }
    return checked.size() == 1 ? checked[0] : SelectedRow();
}

// ---- The synchronisation's results ----------------------------------------------------------

void CFormPhoneBook::OnBookRead(int)
{
    // Listeners are told of the new book whether or not there is a window to refill.
    if (m_hWnd != nullptr)
        SelectTab(0);
    NotifyContactsChanged();
}

void CFormPhoneBook::OnContactsChanged()
{
    RefreshView();
    NotifyContactsChanged();
}

void CFormPhoneBook::OnGroupNamesChanged() { FillGroupTree(); }

void CFormPhoneBook::OnWriteRefused(int nSlot)
{
    CString text;
    // The loaded text serves as the format string, so each translation must keep exactly one %d
    // for the slot.
    text.Format(LoadText(IDS_PB_WRITE_FAILED, "The modem could not store the contact of slot %d."), nSlot);
    Message(text);
}

// ---- Messages -------------------------------------------------------------------------------

BOOL CFormPhoneBook::PreTranslateMessage(MSG *pMsg)
{
    // Return is caught here, before dialog handling could turn it into a press of the default
    // button. IsChild also covers windows nested deeper, such as the tree's label editor.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_hWnd != nullptr &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        if (pMsg->hwnd == ::GetDlgItem(m_hWnd, IDC_PB_SEARCH_TEXT))
            OnSearch();
        else
            ::SetFocus(TreeWnd());
        // TRUE stops the message, so neither the focused control nor the base class sees this key
        // press.
        return TRUE;
    }
    return RCFormView::PreTranslateMessage(pMsg);
}

BOOL CFormPhoneBook::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A zero high word covers menu commands as well as button clicks, since BN_CLICKED is zero.
    // Other notifications from these controls go to the base class.
    if (HIWORD(wParam) == 0 || HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_PB_ADD: OnAddContact(); return TRUE;
        case IDC_PB_EDIT: OnEditContact(); return TRUE;
        case IDC_PB_DELETE:
        case IDC_PB_DELETE2: OnDelete(); return TRUE;
        case IDC_PB_CALL: OnCall(); return TRUE;
        case IDC_PB_SMS: OnSms(); return TRUE;
        case IDC_PB_SEARCH: OnSearch(); return TRUE;
        case ID_PB_CALL_MOBILE: CallContact(kKindMobile); return TRUE;
        case ID_PB_CALL_HOME: CallContact(kKindHome); return TRUE;
        case ID_PB_CALL_OFFICE: CallContact(kKindOffice); return TRUE;
        case ID_PB_SMS_MOBILE: SendSmsToChecked(kKindMobile); return TRUE;
        case ID_PB_SMS_HOME: SendSmsToChecked(kKindHome); return TRUE;
        case ID_PB_SMS_OFFICE: SendSmsToChecked(kKindOffice); return TRUE;
        case ID_PB_COPY_PC: CopyToStorage(kStoragePc); return TRUE;
        case ID_PB_COPY_DEVICE: CopyToStorage(kStorageDevice); return TRUE;
        case ID_PB_COPY_CARD: CopyToStorage(kStorageCard); return TRUE;
        case ID_PB_MOVE_PC: MoveToStorage(kStoragePc); return TRUE;
        case ID_PB_MOVE_DEVICE: MoveToStorage(kStorageDevice); return TRUE;
        case ID_PB_MOVE_CARD: MoveToStorage(kStorageCard); return TRUE;
        case ID_PB_NEW_GROUP: OnNewGroup(); return TRUE;
        case ID_PB_RENAME_GROUP: OnRenameGroup(); return TRUE;
        case ID_PB_DELETE_GROUP: OnDeleteGroup(); return TRUE;
        case ID_PB_SMS_GROUP: OnSmsGroup(); return TRUE;
        default: break;
        }
    }
    return RCFormView::OnCommand(wParam, lParam);
}

BOOL CFormPhoneBook::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    if (message == WM_NOTIFY) {
        const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
        if (hdr->idFrom == IDC_PB_TABS && hdr->code == TCN_SELCHANGE) {
            SelectTab(CurrentTab());
            return TRUE;
        }
        if (hdr->idFrom == IDC_PB_GROUPS && hdr->code == TVN_SELCHANGEDA) {
            const NMTREEVIEWA *tv = reinterpret_cast<const NMTREEVIEWA *>(lParam);
            // TVC_UNKNOWN marks a selection made by code and not by mouse or keyboard. Ignoring it
            // keeps a rebuild of the tree from refilling the list. The item's lParam is its group,
            // handed on as the filter.
            if (tv->itemNew.hItem != nullptr && tv->action != TVC_UNKNOWN)
                FillList(TabStorage(CurrentTab()), static_cast<int>(tv->itemNew.lParam));
            return TRUE;
        }
        if (hdr->idFrom == IDC_PB_GROUPS && hdr->code == NM_RCLICK) {
            // The item under the pointer becomes the one the tree's menu works on.
            TVHITTESTINFO hit = {};
            ::GetCursorPos(&hit.pt);
            ::ScreenToClient(TreeWnd(), &hit.pt);
            // A click beside the items gives a null item, which clears the selection. As this
            // selection is made by code, the list is not refilled by the right click.
            TreeView_SelectItem(TreeWnd(), TreeView_HitTest(TreeWnd(), &hit));
            return TRUE;
        }
        if (hdr->idFrom == IDC_PB_LIST && hdr->code == LVN_COLUMNCLICK) {
            const int column = reinterpret_cast<const NMLISTVIEW *>(lParam)->iSubItem;
            if (column == 0) {
                m_checkAll = !m_checkAll;
                // Index -1 sets the check mark of every row at once. FillList resets the flag, so
                // the first click after a fill checks everything.
                ListView_SetCheckState(ListWnd(), -1, m_checkAll);
            } else {
                // Clicking the sorted column turns the order round; another column takes over the
                // current direction. From column 1 ascending, a click on 1 gives descending, and a
                // click on 3 then sorts column 3 descending.
                SortByColumn(column, column == m_sortColumn ? !m_sortAscending : m_sortAscending);
            }
            return TRUE;
        }
        // The tree may send the narrow or the wide form of this notification. The label is
        // therefore fetched with a narrow message of its own instead of being read from the
        // structure, whose text type would differ.
        if (hdr->idFrom == IDC_PB_GROUPS && (hdr->code == TVN_BEGINLABELEDITA || hdr->code == TVN_BEGINLABELEDITW)) {
            const HTREEITEM item = reinterpret_cast<const NMTVDISPINFOA *>(lParam)->item.hItem;
            char label[128] = {};
            TVITEMA tvi = {};
            tvi.mask = TVIF_TEXT;
            tvi.hItem = item;
            tvi.pszText = label;
            tvi.cchTextMax = sizeof label;
            ::SendMessageA(TreeWnd(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tvi));
            *pResult = OnBeginLabelEdit(item, ItemGroup(item), label) ? TRUE : FALSE;
            return TRUE;
        }
        if (hdr->idFrom == IDC_PB_GROUPS && (hdr->code == TVN_ENDLABELEDITA || hdr->code == TVN_ENDLABELEDITW)) {
            // The narrow and wide structures have the same layout apart from the type the text
            // pointer refers to, so one cast serves both and only the text needs a conversion.
            const TVITEMA &tvi = reinterpret_cast<const NMTVDISPINFOA *>(lParam)->item;
            CString text;
            // A null text means that the user cancelled the edit. It is passed on as null so that
            // it stays distinct from a label edited down to nothing.
            if (tvi.pszText != nullptr) {
                if (hdr->code == TVN_ENDLABELEDITW) {
                    // The buffer starts zeroed and the conversion is given one byte less than its
                    // size, so the result is terminated even if the text does not fit.
                    char narrow[128] = {};
                    ::WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(tvi.pszText), -1, narrow,
                                          sizeof narrow - 1, nullptr, nullptr);
                    text = narrow;
                } else {
                    text = tvi.pszText;
                }
            }
            OnEndLabelEdit(tvi.hItem, ItemGroup(tvi.hItem), tvi.pszText != nullptr ? text.GetString() : nullptr);
            // The tree never relabels the item itself: the form wrote every label.
            *pResult = FALSE;
            return TRUE;
        }
        if (hdr->idFrom == IDC_PB_LIST && (hdr->code == LVN_BEGINDRAG)) {
            const NMLISTVIEW *lv = reinterpret_cast<const NMLISTVIEW *>(lParam);
            OnBeginDrag(lv->iItem, lv->ptAction);
            return TRUE;
        }
        if (hdr->idFrom == IDC_PB_LIST && hdr->code == NM_DBLCLK) {
            OnEditContact();
            return TRUE;
        }
        if (hdr->idFrom == IDC_PB_LIST && hdr->code == LVN_KEYDOWN &&
            reinterpret_cast<const NMLVKEYDOWN *>(lParam)->wVKey == VK_DELETE) {
            OnDelete();
            return TRUE;
        }
    }
    if (message == WM_CONTEXTMENU && reinterpret_cast<HWND>(wParam) == ListWnd()) {
        // The coordinates are signed: on a screen left of the main one x is negative, and without
        // the cast to short a value such as -10 would arrive as 65526.
        POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        OnListContextMenu(pt);
        return TRUE;
    }
    if (message == WM_CONTEXTMENU && reinterpret_cast<HWND>(wParam) == TreeWnd()) {
        POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        OnTreeContextMenu(pt);
        return TRUE;
    }
    if (message == WM_MOUSEMOVE && m_dragging) {
        // The message is passed on after the drag has been moved, so the base class still handles
        // it. The button release below is treated the same way.
        OnDragMove();
        return RCFormView::OnWndMsg(message, wParam, lParam, pResult);
    }
    if (message == WM_LBUTTONUP && m_dragging) {
        OnDrop();
        return RCFormView::OnWndMsg(message, wParam, lParam, pResult);
    }
    if (message == WM_CAPTURECHANGED && m_dragging && reinterpret_cast<HWND>(lParam) != m_hWnd) {
        // Another window took the mouse (a menu, a switch of program): the drag ends, nothing moves.
        EndDrag();
        return TRUE;
    }
    if (message == kMsgRebuildTree) {
        FillGroupTree();
        return TRUE;
    }
    return RCFormView::OnWndMsg(message, wParam, lParam, pResult);
}

// ---- Commands -------------------------------------------------------------------------------

void CFormPhoneBook::OnAddContact()
{
    // Without a ready card the form's commands do nothing, even those that concern contacts on the
    // PC.
    if (g_cardReady.load() == 0)
        return;
    int storage = TabStorage(CurrentTab());
    // The All tab has no storage of its own, so a contact added there goes to the PC.
    if (storage < 0)
        storage = kStoragePc;
    if (storage == kStorageDevice && m_deviceCount > kDeviceSlots - 1) {
        Message(IDS_PB_NO_FREE_SLOT);
        return;
    }
    // Two limits apply, the fixed maximum and the capacity held for this card, and the lower one
    // stops the user. With a capacity of 200, the check refuses once 200 contacts are stored. A
    // capacity of zero counts as full.
    if (storage == kStorageCard && (m_cardCount > kMaxCardCapacity - 1 || m_cardCount >= m_cardCapacity)) {
        Message(kRuimFull);
        return;
    }
    CPhoneBookAddDlg dlg;
    dlg.m_storage = storage;
    const int group = SelectedGroup();
    // With no single group selected the dialog opens on group 0, the default group.
    dlg.m_groupPreset = group >= 0 ? group : 0;
    if (ContactDialog())
        ContactDialog()(dlg);
    else
        dlg.DoModal();
}

void CFormPhoneBook::OnEditContact()
{
    if (g_cardReady.load() == 0 || ListView_GetItemCount(ListWnd()) == 0)
        return;
    // With several rows checked the user is told to select one and the result is -1, which
    // RowContact turns into null, so the method ends just below.
    const int row = ChosenRow(true);
    const POSITION pos = RowContact(row);
    if (pos == nullptr)
        return;
    CPhoneBookAddDlg dlg;
    dlg.SetEditContact(pos);
    if (ContactDialog())
        ContactDialog()(dlg);
    else
        dlg.DoModal();
}

void CFormPhoneBook::OnDelete()
{
    if (g_cardReady.load() == 0 || ListView_GetItemCount(ListWnd()) == 0)
        return;
    // Checked rows are deleted if there are any; the selected row counts only when nothing is
    // checked.
    std::vector<int> rows = CheckedRows();
    if (rows.empty()) {
        const int row = SelectedRow();
        if (row < 0)
            return;
        rows.push_back(row);
    }
    if (Message(IDS_CONFIRM_DELETE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    const HWND list = ListWnd();
    const int firstRow = rows.front();
    std::vector<int> groups;
    // Going from the bottom up keeps the remaining row numbers valid. For rows 1 and 3, row 3 goes
    // first and row 1 is still row 1; the other way round, the old row 3 would have become row 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const POSITION pos = RowContact(*it);
        if (pos == nullptr)
            continue;
        // A copy is taken because RemoveAt destroys the contact, while its storage and group are
        // still needed below.
        const CPerson p = m_book.GetAt(pos);
        if (p.m_storage == kStoragePc) {
            m_book.RemoveAt(pos);
            if (p.m_groupIndex >= 0 && p.m_groupIndex < kPhoneBookGroups && m_groupCounts[p.m_groupIndex] > 0)
                --m_groupCounts[p.m_groupIndex];
        } else {
            // The contact leaves the book when the modem confirms the delete.
            RequestDelete(p.m_storage - 1, p.m_slot);
        }
        // The row disappears at once for every storage. A contact on the modem or card is still in
        // the book until the delete is confirmed, so its group's count is not lowered here, and a
        // refill before then shows it again.
        ListView_DeleteItem(list, *it);
        if (p.m_groupIndex >= 0 && p.m_groupIndex < kPhoneBookGroups)
            UpdateGroupLabel(m_groupItems[p.m_groupIndex]);
    }
    const int left = ListView_GetItemCount(list);
    if (left > 0) {
        // The row that moved up into the first gap is selected, or the last row if the gap was at
        // the end. Of five rows, deleting row 1 selects the new row 1; deleting row 4 leaves four
        // and selects row 3.
        const int select = firstRow < left ? firstRow : left - 1;
        ListView_SetItemState(list, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    ::SetFocus(list);
    CString count;
    count.Format("%d", left);
    SetDlgItemText(IDC_PB_ROWS, count);
    NotifyContactsChanged();
}

// Returns the sum of the kinds that the one chosen contact has a number for, or 0 if no call is
// possible. A null menu gives just the sum. bQuiet silences the complaint about several checked
// rows, but not the one about no row.
int CFormPhoneBook::BuildCallMenu(HMENU hMenu, bool bQuiet)
{
    if (ListView_GetItemCount(ListWnd()) == 0)
        return 0;
    bool tooMany = false;
    const int row = ChosenRow(false, &tooMany);
    if (tooMany) {
        if (!bQuiet)
            Message(kSelectOne);
        return 0;
    }
    const POSITION pos = RowContact(row);
    if (pos == nullptr) {
        Message(IDS_NO_ROW);
        return 0;
    }
    const CPerson &p = m_book.GetAt(pos);
    int mask = 0;
    for (const NumberKind &k : kNumberKinds) {
        if ((p.*k.field).IsEmpty())
            continue;
        mask += k.kind;
        if (hMenu != nullptr)
            ::AppendMenuA(hMenu, MF_STRING, k.callCommand, LoadText(k.title, k.fallback));
    }
    return mask;
}

// Unlike a call, a message may go to several contacts, so every checked row is looked at. The
// result is 0 while a message is still being sent.
int CFormPhoneBook::BuildSmsMenu(HMENU hMenu)
{
    if (ListView_GetItemCount(ListWnd()) == 0 || MessageFormSending())
        return 0;
    std::vector<int> rows = CheckedRows();
    if (rows.empty()) {
        const int row = SelectedRow();
        if (row < 0) {
            Message(IDS_NO_ROW);
            return 0;
        }
        rows.push_back(row);
    }
    int mask = 0;
    for (const NumberKind &k : kNumberKinds) {
        // A kind is offered as soon as one of the rows has such a number, and the break keeps it
        // from being added twice. If one contact has just a mobile and another just a home number,
        // both kinds are offered.
        for (int row : rows) {
            const POSITION pos = RowContact(row);
            if (pos != nullptr && !(m_book.GetAt(pos).*k.field).IsEmpty()) {
                mask += k.kind;
                if (hMenu != nullptr)
                    ::AppendMenuA(hMenu, MF_STRING, k.smsCommand, LoadText(k.title, k.fallback));
                break;
            }
        }
    }
    return mask;
}

void CFormPhoneBook::ShowNumberMenu(HMENU hMenu, int nButtonId)
{
    RECT rc = {};
    ::GetWindowRect(::GetDlgItem(m_hWnd, nButtonId), &rc);
    // With TPM_RETURNCMD the choice comes back as the result instead of as a message, and 0 means
    // that the menu was dismissed. The command is then sent, not posted, so it has been carried
    // out before the caller destroys the menu.
    const UINT cmd = ::TrackPopupMenu(hMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, rc.left, rc.bottom, 0,
                                      m_hWnd, nullptr);
    if (cmd != 0)
        SendMessage(WM_COMMAND, cmd, 0);
}

void CFormPhoneBook::OnCall()
{
    if (g_cardReady.load() == 0 || ListView_GetItemCount(ListWnd()) == 0)
        return;
    HMENU menu = ::CreatePopupMenu();
    const int mask = BuildCallMenu(menu, false);
    CMenuPictures pictures;
    // A sum equal to a single kind leaves nothing to choose, so the call starts without a menu.
    // Zero means nothing can be called, and the builder has already given any message.
    if (mask == kKindMobile || mask == kKindHome || mask == kKindOffice) {
        CallContact(mask);
    } else if (mask != 0) {
        pictures.Set(menu, kNumberPictures);
        ShowNumberMenu(menu, IDC_PB_CALL);
    }
    ::DestroyMenu(menu);
}

void CFormPhoneBook::CallContact(int nKind)
{
    const NumberKind *k = KindOf(nKind);
    // The row is looked up anew because this can also be reached from a menu command. No row, or
    // several checked ones, ends in null and no call.
    const POSITION pos = RowContact(ChosenRow(false));
    if (k == nullptr || pos == nullptr)
        return;
    CString number = m_book.GetAt(pos).*k->field;
    // Hyphens are there for reading and are taken out before dialling: 555-1234 is dialled as
    // 5551234.
    number.Remove('-');
    // An open data session rules out a call, and the user is told why. Without a check set, the
    // line is taken as free.
    if (DataSessionCheck() && DataSessionCheck()()) {
        Message(IDS_LOG_DATA_CALL_ON);
        return;
    }
    if (IFormShell *shell = FormShell())
        shell->DialNumber(number);
}

void CFormPhoneBook::OnSms()
{
    if (g_cardReady.load() == 0 || ListView_GetItemCount(ListWnd()) == 0)
        return;
    HMENU menu = ::CreatePopupMenu();
    const int mask = BuildSmsMenu(menu);
    CMenuPictures pictures;
    if (mask == kKindMobile || mask == kKindHome || mask == kKindOffice) {
        SendSmsToChecked(mask);
    } else if (mask != 0) {
        pictures.Set(menu, kNumberPictures);
        ShowNumberMenu(menu, IDC_PB_SMS);
    }
    ::DestroyMenu(menu);
}

void CFormPhoneBook::SendSmsToChecked(int nKind)
{
    const NumberKind *k = KindOf(nKind);
    if (k == nullptr || ListView_GetItemCount(ListWnd()) == 0)
        return;
    std::vector<int> rows = CheckedRows();
    // Remembered before the selected row is added, because it decides below whether an empty
    // result is reported.
    const bool checked = !rows.empty();
    if (!checked) {
        const int row = SelectedRow();
        if (row < 0)
            return;
        rows.push_back(row);
    }
    std::vector<CString> entries;
    // The recipients are gathered from the bottom row up, so the last checked row comes first in
    // the message form.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const POSITION pos = RowContact(*it);
        if (pos == nullptr)
            continue;
        const CPerson &p = m_book.GetAt(pos);
        CString number = p.*k->field;
        number.Remove('-');
        // Tested after the hyphens are gone, so a field holding nothing else is skipped as well.
        // Among several rows, contacts without this kind of number are left out without a message.
        if (number.IsEmpty())
            continue;
        // The name follows the number in brackets, as in 5551234 (Reception). A contact without a
        // name is passed as the bare number.
        if (!p.m_name.IsEmpty())
            number += " (" + p.m_name + ")";
        entries.push_back(number);
    }
    if (entries.empty()) {
        // Silent for a merely selected row; the message appears when the user had checked rows and
        // none of them has a number of this kind.
        if (checked)
            Message(IDS_PB_NO_RECIPIENT);
        return;
    }
    HandToMessageForm(entries);
}

void CFormPhoneBook::OnSearch()
{
    if (g_cardReady.load() == 0)
        return;
    const int entry = static_cast<int>(::SendMessageA(::GetDlgItem(m_hWnd, IDC_PB_SEARCH_FIELD), CB_GETCURSEL, 0, 0));
    // No selection, or an index outside the table, falls back to the first entry, the name.
    const SearchField &field = kSearchFields[entry >= 0 && entry < static_cast<int>(std::size(kSearchFields)) ? entry : 0];
    GetDlgItemText(IDC_PB_SEARCH_TEXT, m_searchText);
    m_searchText = Lower(m_searchText);
    const HWND list = ListWnd();
    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    // The search covers the current tab in all groups, whichever group the tree shows.
    // m_groupCounts is left alone, so the group figures still describe the whole tab and not the
    // hits.
    const int storage = TabStorage(CurrentTab());
    for (POSITION pos = m_book.GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        const CPerson &p = m_book.GetNext(pos);
        if ((storage != -1 && p.m_storage != storage) || p.m_groupIndex < 0 || p.m_groupIndex >= kPhoneBookGroups)
            continue;
        bool match;
        if (field.field == nullptr) {
            // The mobile number has to begin with the text, while home and office numbers may
            // contain it anywhere. Searching for 12 misses a mobile 0123 but finds a home number
            // 0123. Hyphens count, as the stored text is compared as it is.
            match = StartsWith(Lower(p.m_mobile), m_searchText) || Lower(p.m_home).Find(m_searchText) >= 0 ||
                    Lower(p.m_office).Find(m_searchText) >= 0;
        } else {
            match = StartsWith(Lower(p.*field.field), m_searchText);
        }
        if (match)
            AddRow(at, p);
    }
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    CString count;
    count.Format("%d", ListView_GetItemCount(list));
    SetDlgItemText(IDC_PB_ROWS, count);
}

void CFormPhoneBook::OnListContextMenu(POINT pt)
{
    // With no row to work on, the right click starts adding a contact instead of opening a menu.
    if (SelectedRow() < 0) {
        OnAddContact();
        return;
    }
    HMENU loaded = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_PB_MENU));
    if (loaded == nullptr)
        return;
    // The submenu belongs to the loaded menu, so only the loaded one is destroyed at the end.
    HMENU menu = ::GetSubMenu(loaded, 0);
    const POSITION pos = RowContact(SelectedRow());
    const int storage = pos != nullptr ? m_book.GetAt(pos).m_storage : kStoragePc;
    if (!IsLinkUp()) {
        ::EnableMenuItem(menu, ID_PB_COPY_DEVICE, MF_BYCOMMAND | MF_GRAYED);
        ::EnableMenuItem(menu, ID_PB_MOVE_DEVICE, MF_BYCOMMAND | MF_GRAYED);
    }
    if (g_cardReady.load() == 0) {
        ::EnableMenuItem(menu, ID_PB_COPY_CARD, MF_BYCOMMAND | MF_GRAYED);
        ::EnableMenuItem(menu, ID_PB_MOVE_CARD, MF_BYCOMMAND | MF_GRAYED);
    }
    // Indexed by storage: each row holds the copy and move commands that lead to that storage. The
    // pair matching the contact's own storage is removed, as its target would be where the contact
    // already is.
    const UINT own[3][2] = {{ID_PB_COPY_PC, ID_PB_MOVE_PC}, {ID_PB_COPY_DEVICE, ID_PB_MOVE_DEVICE},
                            {ID_PB_COPY_CARD, ID_PB_MOVE_CARD}};
    if (storage >= 0 && storage <= 2) {
        ::RemoveMenu(menu, own[storage][0], MF_BYCOMMAND);
        ::RemoveMenu(menu, own[storage][1], MF_BYCOMMAND);
    }
    // Once appended, the popup belongs to the menu and goes with it. If there is nothing to offer
    // it is not appended and must be destroyed here. The message popup below follows the same
    // rule.
    HMENU call = ::CreatePopupMenu();
    if (BuildCallMenu(call, true) > 0)
        ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(call), "Call");
    else
        ::DestroyMenu(call);
    HMENU sms = ::CreatePopupMenu();
    if (BuildSmsMenu(sms) > 0)
        ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sms), "SMS");
    else
        ::DestroyMenu(sms);
    // This menu is shown without TPM_RETURNCMD, so the choice reaches OnCommand as a WM_COMMAND of
    // its own.
    CMenuPictures pictures;
    pictures.Set(menu, kListPictures);
    pictures.Set(menu, kNumberPictures);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(loaded);
}

// ---- Copy and move --------------------------------------------------------------------------

void CFormPhoneBook::CopyToStorage(int nStorage) { TransferTo(nStorage, false); }

void CFormPhoneBook::MoveToStorage(int nStorage) { TransferTo(nStorage, true); }

void CFormPhoneBook::TransferTo(int nStorage, bool bMove)
{
    if (g_cardReady.load() == 0 || m_hWnd == nullptr)
        return;
    // The menu offers no modem target while the link is down; a command that comes anyway
    // writes nothing.
    if (nStorage != kStoragePc && !IsLinkUp())
        return;
    const HWND list = ListWnd();
    const int n = ListView_GetItemCount(list);
    if (n == 0)
        return;
    // The whole list is taken down as positions and check marks before anything is transferred, so
    // Transfer works on this record while the book changes. A row whose contact has gone is
    // entered as null.
    std::vector<TransferRow> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rows.push_back({RowContact(i), ListView_GetCheckState(list, i) != 0});
    const TransferResult result =
        Transfer(rows, RowContact(SelectedRow()), nStorage, bMove);
    // The view is rebuilt even if nothing was transferred, which also clears the check marks.
    // Listeners are told only if at least one contact was handled.
    RefreshView();
    if (result.handled > 0)
        NotifyContactsChanged();
}
