// The compose form's pickers.
#include "picker_dlgs.h"

#include <commctrl.h>

#include "messaging_host.h"
#include "resource.h"

namespace {

// Shared by all pickers: a folder set through SetFolder, which wins over the host's user folder as
// long as it is not empty (see FolderInUse).
CString g_folder;

// Text from the string table, or the fallback when the resource does not load, so a question or an
// entry never comes out blank for lack of a string.
CString LoadText(UINT id, LPCTSTR fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

// Strips spaces, tabs and line ends from both ends and keeps those inside. For " ( " both searches
// stop at index 1, so the length is 1 - 1 + 1 = 1 and "(" is left. A text of blanks only gives an
// empty string.
CString Trimmed(const CString &s)
{
    std::string t = s.str();
    const size_t a = t.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return CString();
    const size_t b = t.find_last_not_of(" \t\r\n");
    return CString(t.substr(a, b - a + 1).c_str());
}

// The delete question, through the program's message box (its button texts).
bool AskDelete(HWND owner)
{
    const CString text = LoadText(IDS_CONFIRM_DELETE, "Do you want to delete the selected entries?");
    // Without an application object the system's message box asks instead. In both cases an answer
    // other than OK means no.
    CWinApp *app = AfxGetApp();
    if (app != nullptr)
        return app->DoMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION, 0) == IDOK;
    return ::MessageBoxA(owner, text, "LUMO", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

} // namespace

// ---- CPickerDlg ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPickerDlg, CDialog)

BEGIN_MESSAGE_MAP(CPickerDlg, CDialog)
    ON_MESSAGE(WM_SHOWWINDOW, CPickerDlg::OnShowWindowMessage)
    ON_MESSAGE(WM_DESTROY, CPickerDlg::OnDestroyMessage)
END_MESSAGE_MAP()

CPickerDlg::CPickerDlg(UINT nIDTemplate, CWnd *pOwner, picker::Kind kind)
    : CDialog(nIDTemplate, pOwner), m_pOwner(pOwner), m_kind(kind)
{
}

// Only a window that the derived destructor left behind is still open here. Saving must be off
// first: destroying the window sends WM_DESTROY, and SaveEntries would then call Entries() on an
// object whose derived part is gone.
CPickerDlg::~CPickerDlg()
{
    // The entries went with the derived part: whatever was to be saved was saved by it.
    m_saveOnDestroy = false;
    if (m_hWnd != nullptr)
        DestroyPicker();
}

// The folder counts from the next load on. SaveEntries does not look it up again; it writes
// through m_file as it was loaded.
void CPickerDlg::SetFolder(const CString &folder) { g_folder = folder; }

CString CPickerDlg::Folder() { return g_folder; }

// Modeless: the call returns once OnInitDialog has run, with the template and owner given to the
// constructor.
BOOL CPickerDlg::Create() { return CDialog::Create(m_nIDTemplate, m_pOwner); }

// An ordinary destroy request only saves and hides, and still reports success, so the owner can
// show the same window again with its entries. The window really goes only after DestroyPicker has
// set m_ending.
BOOL CPickerDlg::DestroyWindow()
{
    if (!m_ending) {
        SaveEntries();
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    return CDialog::DestroyWindow();
}

// The real end of the window. The qualified call goes past the override above; the flag makes the
// override let later calls through too.
void CPickerDlg::DestroyPicker()
{
    m_ending = true;
    CDialog::DestroyWindow();
}

// Closing hides; the entries are written then, as a destroyed picker would have written them.
void CPickerDlg::OnOK()
{
    SaveEntries();
    ShowWindow(SW_HIDE);
}

// Cancel keeps the edits just as OK does; there is no way back to the old entries. Neither handler
// calls its base version, which would call EndDialog, and that is meant for modal dialogs.
void CPickerDlg::OnCancel()
{
    SaveEntries();
    ShowWindow(SW_HIDE);
}

void CPickerDlg::PostNcDestroy()
{
    // The owner keeps the object and deletes it.
}

// Adds the separator itself, so the folder must come without one at its end. Without a folder the
// path is empty.
std::string CPickerDlg::FilePath() const
{
    const CString folder = FolderInUse();
    if (folder.IsEmpty())
        return std::string();
    return (folder + "\\" + picker::FileName(m_kind)).str();
}

// The host is asked on each call, so a folder that becomes known after a login is found by the
// next load. Empty when neither source has one.
CString CPickerDlg::FolderInUse()
{
    CString folder = g_folder;
    if (folder.IsEmpty() && MessagingHost() != nullptr)
        folder = MessagingHost()->UserFolder();
    return folder;
}

std::vector<std::string> CPickerDlg::LoadEntries()
{
    std::vector<std::string> entries;
    const CString folder = FolderInUse();
    // Leaves m_file unloaded, which is what makes SaveEntries do nothing later.
    if (folder.IsEmpty())
        return picker::BuiltIns(m_kind);
    const DataFileResult r = picker::LoadEntries(m_file, folder, m_kind, &entries);
    // With a status other than ok, the flag stays false and the next save writes the file even if
    // the user changed nothing.
    m_onDisk = r.status == DataFileResult::ok;
    // The state SaveEntries compares with, so that closing an unchanged picker does not write.
    m_lastSaved = entries;
    Report(r);
    return entries;
}

// Runs at every close and again when the window is destroyed. If the user adds an entry and
// closes, the lists differ and the file is written; at the destroy that follows they are equal and
// nothing is written.
void CPickerDlg::SaveEntries()
{
    if (!m_file.IsLoaded())
        return;   // no folder: the built-ins, nothing saved
    const std::vector<std::string> entries = Entries();
    // The file is written when it differs from what the picker holds (a missing file gets the
    // built-ins); a failed save says so and leaves the old file as it was.
    if (m_onDisk && !m_file.LastSaveFailed() && entries == m_lastSaved)
        return;
    const DataFileResult r = picker::SaveEntries(m_file, m_kind, entries);
    // After a failure the old snapshot stays, so the next close tries again.
    if (r.Succeeded()) {
        m_onDisk = true;
        m_lastSaved = entries;
    }
    Report(r);
}

void CPickerDlg::Report(const DataFileResult &result) const
{
    if (!result.IsProblem())
        return;
    // Through the program's message box, as the delete question.
    const CString text = result.UserText(picker::EntriesName(m_kind));
    CWinApp *app = AfxGetApp();
    if (app != nullptr)
        app->DoMessageBox(text, MB_OK | MB_ICONEXCLAMATION, 0);
    else
        ::MessageBoxA(m_hWnd, text, "LUMO", MB_OK | MB_ICONEXCLAMATION);
}

// Puts the text at the caret of the owner's body edit, or in place of its selection. It reaches
// the edit by window handle and control id only. Empty text is turned away because EM_REPLACESEL
// with an empty string would delete the selection.
void CPickerDlg::InsertText(const CString &text)
{
    if (text.IsEmpty() || m_pOwner == nullptr || m_pOwner->m_hWnd == nullptr)
        return;
    HWND body = ::GetDlgItem(m_pOwner->m_hWnd, kBodyEditId);
    if (body != nullptr)
        ::SendMessageA(body, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.GetString()));
}

// Places the picker each time it is shown by a call, so a position the user dragged it to is not
// kept. A nonzero lParam means the owner was minimised or restored; then the picker stays where it
// was.
LRESULT CPickerDlg::OnShowWindowMessage(WPARAM wParam, LPARAM lParam)
{
    // Shown by a call (not with its owner): beside the main window, on its left when it fits.
    if (wParam && lParam == 0) {
        CWnd *main = AfxGetMainWnd();
        HWND anchor = main != nullptr ? main->m_hWnd : nullptr;
        // Without a main window the top-level window that holds the owner serves as the anchor.
        if (anchor == nullptr && m_pOwner != nullptr)
            anchor = ::GetAncestor(m_pOwner->m_hWnd, GA_ROOT);
        if (anchor != nullptr && anchor != m_hWnd) {
            RECT mainRect, own;
            ::GetWindowRect(anchor, &mainRect);
            ::GetWindowRect(m_hWnd, &own);
            // With the main window's left edge at 300 and a picker 200 wide, x is 100. With the
            // edge at 150 it would be -50, so the picker goes to the right side instead; exactly 0
            // also counts as not fitting.
            int x = mainRect.left - (own.right - own.left);
            if (x <= 0)
                x = mainRect.right;
            ::SetWindowPos(m_hWnd, nullptr, x, mainRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return Default();
}

// WM_DESTROY reaches the dialog before its child windows are destroyed, so Entries() can still
// read the controls here.
LRESULT CPickerDlg::OnDestroyMessage(WPARAM, LPARAM)
{
    if (m_saveOnDestroy)
        SaveEntries();
    return Default();
}

// ---- the list pickers ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CListPickerDlg, CPickerDlg)
    ON_MESSAGE(WM_NOTIFY, CListPickerDlg::OnNotifyMessage)
END_MESSAGE_MAP()

CListPickerDlg::CListPickerDlg(UINT nIDTemplate, CWnd *pOwner, picker::Kind kind, UINT nNewTextId,
                               LPCTSTR newTextFallback)
    : CPickerDlg(nIDTemplate, pOwner, kind), m_nNewTextId(nNewTextId), m_newTextFallback(newTextFallback)
{
}

// The window must go here and not in the base destructor: Entries() and m_list still exist, so the
// save during WM_DESTROY sees the real list.
CListPickerDlg::~CListPickerDlg()
{
    if (m_hWnd != nullptr)
        DestroyPicker();
}

// Used both to fill an added entry and to recognise it when its edit is cancelled, so both places
// must get the same text.
CString CListPickerDlg::NewText() const { return LoadText(m_nNewTextId, m_newTextFallback); }

BOOL CListPickerDlg::OnInitDialog()
{
    CPickerDlg::OnInitDialog();
    m_list.SubclassDlgItem(IDC_PICKER_LIST, this);
    int i = 0;
    for (const std::string &e : LoadEntries())
        m_list.InsertItem(i++, e.c_str());
    return TRUE;
}

// The first column of each row in list order, which is also the order of the file. Empty while the
// list control is not attached.
std::vector<std::string> CListPickerDlg::Entries() const
{
    std::vector<std::string> out;
    if (m_list.m_hWnd == nullptr)
        return out;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        out.push_back(m_list.GetItemText(i, 0).str());
    return out;
}

// The first selected row, or -1 when none is. CEmoticonDlg answers from a remembered index
// instead.
int CListPickerDlg::CurrentItem() const { return m_list.GetNextItem(-1, LVNI_SELECTED); }

void CListPickerDlg::EditItem(int nItem)
{
    // A list view opens a label edit only while it has the focus.
    m_list.SetFocus();
    HWND edit = reinterpret_cast<HWND>(m_list.SendMessage(LVM_EDITLABELA, static_cast<WPARAM>(nItem)));
    // Caps what can be typed at 160 characters; text already in the label is not cut.
    if (edit != nullptr)
        ::SendMessageA(edit, EM_LIMITTEXT, 160, 0);
}

// The entry is put in the list before it has a text of its own. The end of the label edit, in
// OnNotifyMessage, decides whether it stays.
void CListPickerDlg::OnAdd()
{
    const int item = m_list.InsertItem(m_list.GetItemCount(), NewText());
    if (item >= 0) {
        // Both state bits are set together because CEmoticonDlg::OnItemChanged remembers a row
        // only when it is selected and focused.
        m_list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EditItem(item);
    }
}

void CListPickerDlg::OnEdit()
{
    const int item = CurrentItem();
    if (item >= 0 && item < m_list.GetItemCount())
        EditItem(item);
}

void CListPickerDlg::OnDelete()
{
    const int item = CurrentItem();
    // The question comes last, so it is not asked when there is nothing to delete.
    if (item < 0 || item >= m_list.GetItemCount() || !AskDelete(m_hWnd))
        return;
    m_list.DeleteItem(item);
    const int count = m_list.GetItemCount();
    if (count > 0) {
        // Selects the row that moved up into the gap, or the new last one. Of five rows, deleting
        // row 2 selects row 2 again; deleting row 4 leaves a count of 4, so row 3 is selected.
        const int next = item < count ? item : count - 1;
        m_list.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    m_list.SetFocus();
}

BOOL CListPickerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_PICKER_ADD:
            OnAdd();
            return TRUE;
        case IDC_PICKER_EDIT:
            OnEdit();
            return TRUE;
        case IDC_PICKER_DELETE:
            OnDelete();
            return TRUE;
        case IDC_PICKER_INSERT: {
            const int item = CurrentItem();
            if (item >= 0 && item < m_list.GetItemCount())
                InsertText(m_list.GetItemText(item, 0));
            return TRUE;
        }
        default:
            break;
        }
    }
    // OK and Cancel also come through here, and the base class routes them to OnOK and OnCancel.
    return CPickerDlg::OnCommand(wParam, lParam);
}

LRESULT CListPickerDlg::OnNotifyMessage(WPARAM, LPARAM lParam)
{
    const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
    if (hdr == nullptr || hdr->idFrom != IDC_PICKER_LIST)
        return 0;
    switch (hdr->code) {
    case NM_DBLCLK: {
        const int item = reinterpret_cast<const NMITEMACTIVATE *>(lParam)->iItem;
        // A double-click beside the rows gives item -1, so a template list inserts nothing, while
        // the emoticon list inserts the row it remembers.
        const int target = m_kind == picker::Kind::Emoticons ? CurrentItem() : item;
        if (target >= 0 && target < m_list.GetItemCount())
            InsertText(m_list.GetItemText(target, 0));
        return 0;
    }
    case LVN_ITEMCHANGED:
        OnItemChanged(reinterpret_cast<const NMLISTVIEW *>(lParam));
        return 0;
    case LVN_BEGINLABELEDITA: {
        const NMLVDISPINFOA *info = reinterpret_cast<const NMLVDISPINFOA *>(lParam);
        // Kept for the end of the edit, where a cancel no longer tells what the label held.
        m_editStartText = m_list.GetItemText(info->item.iItem, 0);
        // FALSE allows the edit to start.
        return FALSE;
    }
    case LVN_ENDLABELEDITA: {
        const NMLVDISPINFOA *info = reinterpret_cast<const NMLVDISPINFOA *>(lParam);
        // The text is null when the edit was cancelled. New text is stored by the call below, so
        // the FALSE returned afterwards does not lose it.
        if (info->item.pszText != nullptr) {
            m_list.SetItemText(info->item.iItem, 0, info->item.pszText);
        } else if (m_editStartText == NewText()) {
            // An added entry left unedited goes again.
            m_list.DeleteItem(info->item.iItem);
        }
        return FALSE;
    }
    default:
        return 0;
    }
}

// ---- templates ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTemplatesDlg, CDialog)

CTemplatesDlg::CTemplatesDlg(CWnd *pOwner)
    : CListPickerDlg(IDD_TEMPLATES, pOwner, picker::Kind::Templates, IDS_NEW_TEMPLATE, "New template")
{
}

BOOL CTemplatesDlg::OnInitDialog()
{
    // Skips CListPickerDlg's version on purpose: that one would already attach m_list and fill it,
    // before the column exists.
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_PICKER_LIST, this);
    m_list.SetListStyle(FALSE);
    RECT rc;
    ::GetClientRect(m_list.m_hWnd, &rc);
    // One column over the whole client width, made before the entries because a list in report
    // view shows no rows without a column.
    m_list.InsertColumn(0, "Item1", LVCFMT_LEFT, rc.right - rc.left);
    int i = 0;
    for (const std::string &e : LoadEntries())
        m_list.InsertItem(i++, e.c_str());
    return TRUE;
}

// ---- emoticons ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEmoticonDlg, CDialog)

CEmoticonDlg::CEmoticonDlg(CWnd *pOwner)
    : CListPickerDlg(IDD_EMOTICONS, pOwner, picker::Kind::Emoticons, IDS_NEW_EMOTICON, "New emoticon")
{
}

// The index outlives the selection, so Insert, Edit and Delete still have a row after the
// highlight is gone. With 5 rows left, a remembered 5 gives -1.
int CEmoticonDlg::CurrentItem() const
{
    // The remembered index may point past a list that shrank.
    return m_selected >= 0 && m_selected < m_list.GetItemCount() ? m_selected : -1;
}

void CEmoticonDlg::OnItemChanged(const NMLISTVIEW *nm)
{
    // Of the four masked bits exactly selected and focused must be set: 0x3 is taken, while 0x2
    // (selected only) or 0x7 (also cut) is not. A row losing its selection therefore leaves
    // m_selected as it was.
    if ((nm->uChanged & LVIF_STATE) && nm->iItem >= 0 &&
        (nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED)) ==
            (LVIS_SELECTED | LVIS_FOCUSED))
        m_selected = nm->iItem;
}

// ---- special characters -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSpecialCharDlg, CDialog)

CSpecialCharDlg::CSpecialCharDlg(CWnd *pOwner) : CPickerDlg(IDD_SPECIAL_CHARS, pOwner, picker::Kind::SpecialChars) {}

// Destroys the window while this class's Entries() can still be called, so the list box is read
// for the last save.
CSpecialCharDlg::~CSpecialCharDlg()
{
    if (m_hWnd != nullptr)
        DestroyPicker();
}

BOOL CSpecialCharDlg::OnInitDialog()
{
    CPickerDlg::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_SPECIAL_LIST);
    ::SendMessageA(list, LB_SETCOLUMNWIDTH, 20, 0);
    ::SendMessageA(list, LB_SETITEMHEIGHT, 0, 20);
    // The order matters: OnPick takes index 0 as the message and any other value as the box below.
    // The first choice is set here explicitly because the data exchange of the base OnInitDialog
    // ran while the combo had no strings yet.
    HWND combo = ::GetDlgItem(m_hWnd, IDC_SPECIAL_TARGET);
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(IDS_TARGET_MESSAGE, "Into the message").GetString()));
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(IDS_TARGET_EDIT, "Into the box below").GetString()));
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    for (const std::string &e : LoadEntries())
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
    return TRUE;
}

void CSpecialCharDlg::DoDataExchange(CDataExchange *pDX)
{
    CPickerDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SPECIAL_EDIT, m_text);
    // The choice is exchanged by hand as an index; m_target becomes -1 when nothing is chosen.
    HWND combo = ::GetDlgItem(m_hWnd, IDC_SPECIAL_TARGET);
    if (pDX->m_bSaveAndValidate)
        m_target = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(m_target), 0);
}

std::vector<std::string> CSpecialCharDlg::Entries() const
{
    std::vector<std::string> out;
    HWND list = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_SPECIAL_LIST) : nullptr;
    if (list == nullptr)
        return out;
    const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // The length leaves out the terminating null, so "abc" gives 3 and the buffer below gets 4
        // bytes. An error (-1) is treated as length 0.
        const LRESULT len = ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string text(len > 0 ? static_cast<size_t>(len) : 0, '\0');
        std::vector<char> buf(text.size() + 1);
        ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
        out.emplace_back(buf.data());
    }
    return out;
}

// Picking a character sends it at once to the chosen target: the message, or this dialog's own
// edit, where several can be collected for OnInsert.
void CSpecialCharDlg::OnPick()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_SPECIAL_LIST);
    const LRESULT sel = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (sel < 0)
        return;
    const LRESULT len = ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
    std::vector<char> buf(static_cast<size_t>(len > 0 ? len : 0) + 1);
    ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf.data()));
    // Blanks around an entry are not inserted, and an entry of blanks only does nothing.
    const CString text = Trimmed(CString(buf.data()));
    if (text.IsEmpty())
        return;
    // Brings m_target up to date with the combo; without it the test below would use the choice of
    // the last exchange.
    UpdateData(TRUE);
    if (m_target == 0) {
        InsertText(text);
    } else {
        ::SendDlgItemMessageA(m_hWnd, IDC_SPECIAL_EDIT, EM_REPLACESEL, FALSE,
                              reinterpret_cast<LPARAM>(text.GetString()));
    }
}

// Sends the collected text to the message whatever the combo says, and leaves it in the edit for
// another use.
void CSpecialCharDlg::OnInsert()
{
    UpdateData(TRUE);
    InsertText(m_text);
}

BOOL CSpecialCharDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The list box reports a selection made by the user, not one set by a message, so a single
    // click or arrow key is enough to insert.
    if (LOWORD(wParam) == IDC_SPECIAL_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
        OnPick();
        return TRUE;
    }
    if (LOWORD(wParam) == IDC_PICKER_INSERT && HIWORD(wParam) == BN_CLICKED) {
        OnInsert();
        return TRUE;
    }
    return CPickerDlg::OnCommand(wParam, lParam);
}
