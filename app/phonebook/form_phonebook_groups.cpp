// CFormPhoneBook: the group tree (its labels, its menu, editing the names in place) and
// dragging contacts onto a group.
#include "form_phonebook.h"

#include <commctrl.h>

#include <algorithm>

#include "card_state.h"
#include "group_ops.h"
#include "menu_pictures.h"
#include "resource.h"

namespace {

const char kGroupsFull[] = "Group maximum count is 20.";

// The tree's menu: its group commands, the separator after them and the message item.
constexpr int kGroupMenu = 1;
constexpr int kGroupMenuSeparator = 3;
const CMenuPictures::Item kGroupPictures[] = {
    {ID_PB_NEW_GROUP, IDB_MENU_SAVE_NUMBER}, {ID_PB_RENAME_GROUP, IDB_MENU_EDIT},
    {ID_PB_DELETE_GROUP, IDB_MENU_DELETE},   {ID_PB_SMS_GROUP, IDB_MENU_SEND_SMS},
};

// Adds an item with that label for group `group` at the end of the tree.
HTREEITEM AppendGroupItem(HWND tree, const CString &label, int group)
{
    TVINSERTSTRUCTA ins = {};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<LPSTR>(label.GetString());
    ins.item.lParam = group;
    return reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

} // namespace

// ---- The tree -------------------------------------------------------------------------------

void CFormPhoneBook::FillGroupTree()
{
    const HWND tree = TreeWnd();
    if (tree == nullptr)
        return;
    ::SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    TreeView_SelectItem(tree, nullptr);
    TreeView_DeleteAllItems(tree);
    std::fill(std::begin(m_groupItems), std::end(m_groupItems), nullptr);
    // The card keeps its contacts in the default group only.
    const bool cardTab = TabStorage(CurrentTab()) == kStorageCard && g_cardReady.load() != 0;
    for (int g = 0; g < kPhoneBookGroups; ++g) {
        if (m_groupNames[g].IsEmpty() || (cardTab && g != 0))
            continue;
        CString label;
        label.Format("%s (%d)", m_groupNames[g].GetString(), m_groupCounts[g]);
        m_groupItems[g] = AppendGroupItem(tree, label, g);
    }
    ::SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
}

void CFormPhoneBook::UpdateGroupLabel(HTREEITEM hItem)
{
    const HWND tree = TreeWnd();
    if (tree == nullptr || hItem == nullptr)
        return;
    TVITEMA item = {};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    if (!::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return;
    const int g = static_cast<int>(item.lParam);
    if (g < 0 || g >= kPhoneBookGroups || m_groupNames[g].IsEmpty())
        return;
    CString label;
    label.Format("%s (%d)", m_groupNames[g].GetString(), m_groupCounts[g]);
    item.mask = TVIF_TEXT;
    item.pszText = const_cast<LPSTR>(label.GetString());
    ::SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

int CFormPhoneBook::SelectedGroup() const
{
    const HWND tree = TreeWnd();
    const HTREEITEM sel = tree != nullptr ? TreeView_GetSelection(tree) : nullptr;
    if (sel == nullptr)
        return -1;
    TVITEMA item = {};
    item.mask = TVIF_PARAM;
    item.hItem = sel;
    if (!::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return static_cast<int>(item.lParam);
}

// ---- Groups ---------------------------------------------------------------------------------

int CFormPhoneBook::ItemGroup(HTREEITEM hItem) const
{
    if (hItem == nullptr)
        return -1;
    TVITEMA item = {};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    if (!::SendMessageA(TreeWnd(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return static_cast<int>(item.lParam);
}

HMENU CFormPhoneBook::LoadGroupMenu(HMENU *pLoaded) const
{
    *pLoaded = nullptr;
    const int group = SelectedGroup();
    if (g_cardReady.load() == 0 || !IsLinkUp() || group < 0 || group >= kPhoneBookGroups)
        return nullptr;
    HMENU loaded = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_PB_MENU));
    if (loaded == nullptr)
        return nullptr;
    HMENU menu = ::GetSubMenu(loaded, kGroupMenu);
    if (menu == nullptr) {
        ::DestroyMenu(loaded);
        return nullptr;
    }
    // No message item (nor the separator before it) for a group without contacts.
    if (m_groupCounts[group] == 0) {
        ::RemoveMenu(menu, ID_PB_SMS_GROUP, MF_BYCOMMAND);
        ::RemoveMenu(menu, kGroupMenuSeparator, MF_BYPOSITION);
    }
    // The card keeps its contacts in the default group: no group is made there.
    if (TabStorage(CurrentTab()) == kStorageCard) {
        ::RemoveMenu(menu, ID_PB_NEW_GROUP, MF_BYCOMMAND);
        ::RemoveMenu(menu, ID_PB_RENAME_GROUP, MF_BYCOMMAND);
        ::RemoveMenu(menu, ID_PB_DELETE_GROUP, MF_BYCOMMAND);
        if (::GetMenuItemCount(menu) > 0 && ::GetMenuItemID(menu, 0) == 0)
            ::RemoveMenu(menu, 0, MF_BYPOSITION);
    }
    if (::GetMenuItemCount(menu) <= 0) {
        ::DestroyMenu(loaded);
        return nullptr;
    }
    *pLoaded = loaded;
    return menu;
}

void CFormPhoneBook::OnTreeContextMenu(POINT pt)
{
    RECT rc = {};
    ::GetWindowRect(TreeWnd(), &rc);
    // From the keyboard (-1, -1): at the selected item.
    if (pt.x == -1 && pt.y == -1) {
        RECT item = {};
        const HTREEITEM sel = TreeView_GetSelection(TreeWnd());
        if (sel != nullptr && TreeView_GetItemRect(TreeWnd(), sel, &item, TRUE)) {
            pt = {item.left, item.bottom};
            ::ClientToScreen(TreeWnd(), &pt);
        }
    }
    if (!::PtInRect(&rc, pt))
        return;
    HMENU loaded = nullptr;
    HMENU menu = LoadGroupMenu(&loaded);
    if (menu == nullptr)
        return;
    CMenuPictures pictures;
    pictures.Set(menu, kGroupPictures);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(loaded);
}

void CFormPhoneBook::OnNewGroup()
{
    if (g_cardReady.load() == 0 || m_hWnd == nullptr)
        return;
    const int index = FirstFreeGroup(m_groups);
    if (index < 0) {
        Message(kGroupsFull);
        return;
    }
    const CString text = LoadText(IDS_PB_NEW_GROUP, "New group");
    const HTREEITEM item = AppendGroupItem(TreeWnd(), text, index);
    if (item == nullptr)
        return;
    TreeView_SelectItem(TreeWnd(), item);
    m_newGroupEdit = true;
    ::SetFocus(TreeWnd());
    if (::SendMessageA(TreeWnd(), TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item)) == 0) {
        // The edit was refused (link down): the unnamed item goes again.
        m_newGroupEdit = false;
        FillGroupTree();
    }
}

void CFormPhoneBook::OnRenameGroup()
{
    if (g_cardReady.load() == 0 || m_hWnd == nullptr)
        return;
    const HTREEITEM item = TreeView_GetSelection(TreeWnd());
    if (item == nullptr)
        return;
    m_newGroupEdit = false;
    ::SetFocus(TreeWnd());
    ::SendMessageA(TreeWnd(), TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item));
}

bool CFormPhoneBook::OnBeginLabelEdit(HTREEITEM hItem, int nGroup, const CString &label)
{
    // The default group keeps its name; names are the card's too, so the link must be up.
    if (g_cardReady.load() == 0 || !IsLinkUp() || nGroup <= 0 || nGroup >= kPhoneBookGroups) {
        m_newGroupEdit = false;
        return true;
    }
    m_labelEditing = true;
    m_editOldLabel = label;
    // A group's label carries its count: the user edits the bare name.
    m_editOldName = m_newGroupEdit ? CString() : GroupNameFromLabel(label);
    if (!m_newGroupEdit) {
        if (HWND edit = TreeView_GetEditControl(TreeWnd()))
            ::SetWindowTextA(edit, m_editOldName.GetString());
    }
    (void)hItem;
    return false;
}

void CFormPhoneBook::OnEndLabelEdit(HTREEITEM hItem, int nGroup, const char *pText)
{
    // The tree may report the end of one edit twice (its edit box loses the focus while it goes
    // away, also after a cancel): only the first report counts.
    if (!m_labelEditing)
        return;
    m_labelEditing = false;
    const bool newGroup = m_newGroupEdit;
    m_newGroupEdit = false;
    const CString text = pText != nullptr ? CString(pText) : CString();
    if (newGroup)
        EndNewGroupEdit(hItem, text);
    else
        EndRenameEdit(hItem, nGroup, text);
}

void CFormPhoneBook::EndNewGroupEdit(HTREEITEM hItem, const CString &text)
{
    // Cancelled, emptied or left at the new item's text: no group is made.
    const CString defaultText = LoadText(IDS_PB_NEW_GROUP, "New group");
    GroupNameProblem problem = GroupNameProblem::Ok;
    int index = -1;
    if (!text.IsEmpty() && text != defaultText) {
        index = CreateGroup(m_groups, text, &CFormPhoneBook::WriteGroupName, &problem);
        if (index < 0 && problem != GroupNameProblem::Ok)
            Message(GroupNameProblemText(problem));
    }
    if (index < 0) {
        // The unnamed item goes once the tree has finished the edit.
        ::PostMessageA(m_hWnd, kMsgRebuildTree, 0, 0);
        return;
    }
    const CString label = GroupLabel(m_groupNames[index], 0);
    TVITEMA item = {};
    item.mask = TVIF_TEXT | TVIF_PARAM;
    item.hItem = hItem;
    item.pszText = const_cast<LPSTR>(label.GetString());
    item.lParam = index;
    ::SendMessageA(TreeWnd(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    m_groupItems[index] = hItem;
    m_groupCounts[index] = 0;
}

void CFormPhoneBook::EndRenameEdit(HTREEITEM hItem, int nGroup, const CString &text)
{
    GroupNameProblem problem = GroupNameProblem::Ok;
    // An empty or cancelled edit, the same name, or another group's name keep the name.
    if (!RenameGroup(m_groups, nGroup, text, &CFormPhoneBook::WriteGroupName, &problem)) {
        if (problem == GroupNameProblem::Forbidden)
            Message(GroupNameProblemText(problem));
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = const_cast<LPSTR>(m_editOldLabel.GetString());
        ::SendMessageA(TreeWnd(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return;
    }
    UpdateGroupLabel(hItem);
    FillList(TabStorage(CurrentTab()), nGroup);
}

void CFormPhoneBook::OnDeleteGroup()
{
    if (g_cardReady.load() == 0 || m_hWnd == nullptr)
        return;
    const int group = SelectedGroup();
    if (group < 0 || group >= kPhoneBookGroups)
        return;
    if (group == 0) {
        Message(IDS_PB_DEFAULT_GROUP_KEPT);
        return;
    }
    if (Message(IDS_CONFIRM_DELETE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Its contacts join the default group, those of the modem and the card there too.
    DeleteGroup(m_book, m_groups, group, &CFormPhoneBook::WriteGroupName,
                [this](int selector, int slot) { MarkSlotSent(selector, slot); });
    TreeView_SelectItem(TreeWnd(), nullptr);
    FillList(TabStorage(CurrentTab()), -1);
    FillGroupTree();
}

void CFormPhoneBook::OnSmsGroup()
{
    if (g_cardReady.load() == 0 || m_hWnd == nullptr || ListView_GetItemCount(ListWnd()) == 0)
        return;
    const int group = SelectedGroup();
    if (group < 0 || group >= kPhoneBookGroups || MessageFormSending())
        return;
    const std::vector<CString> entries = GroupRecipients(m_book, group, TabStorage(CurrentTab()));
    // The message form shows, also when no contact of the group has a mobile number.
    HandToMessageForm(entries);
}

// ---- Dragging rows onto a group ---------------------------------------------------------------

void CFormPhoneBook::OnBeginDrag(int nRow, POINT ptList)
{
    if (g_cardReady.load() == 0 || m_dragging || nRow < 0 || RowContact(nRow) == nullptr)
        return;
    m_dragItem = nRow;
    POINT origin = {8, 8};
    m_dragImage = ListView_CreateDragImage(ListWnd(), nRow, &origin);
    if (m_dragImage == nullptr) {
        // A plain card of the row's size when the list gives no image.
        m_dragImage = ImageList_Create(48, 16, ILC_COLOR24 | ILC_MASK, 1, 0);
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        HBITMAP bmp = ::CreateCompatibleBitmap(screen, 48, 16);
        HGDIOBJ old = ::SelectObject(dc, bmp);
        RECT all = {0, 0, 48, 16};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
        ::SelectObject(dc, old);
        ImageList_AddMasked(m_dragImage, bmp, RGB(255, 255, 255));
        ::DeleteObject(bmp);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
    }
    POINT screen = ptList;
    ::ClientToScreen(ListWnd(), &screen);
    ImageList_BeginDrag(m_dragImage, 0, 8, 8);
    ImageList_DragEnter(::GetDesktopWindow(), screen.x, screen.y);
    m_dragging = true;
    m_dropTarget = nullptr;
    ::SetCapture(m_hWnd);
}

void CFormPhoneBook::OnDragMove()
{
    POINT pt = {};
    ::GetCursorPos(&pt);
    ImageList_DragMove(pt.x, pt.y);
    ImageList_DragShowNolock(FALSE);
    const HWND tree = TreeWnd();
    if (::WindowFromPoint(pt) == tree) {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        TVHITTESTINFO hit = {};
        hit.pt = pt;
        ::ScreenToClient(tree, &hit.pt);
        m_dropTarget = TreeView_HitTest(tree, &hit);
        TreeView_SelectDropTarget(tree, m_dropTarget);
        // The highlight is painted now, while the image is hidden, so that it does not paint over it.
        ::UpdateWindow(tree);
    } else {
        ::SetCursor(::LoadCursor(nullptr, IDC_NO));
    }
    ImageList_DragShowNolock(TRUE);
}

void CFormPhoneBook::EndDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ImageList_DragLeave(::GetDesktopWindow());
    ImageList_EndDrag();
    if (m_dragImage != nullptr)
        ImageList_Destroy(m_dragImage);
    m_dragImage = nullptr;
    if (m_hWnd != nullptr && TreeWnd() != nullptr)
        TreeView_SelectDropTarget(TreeWnd(), nullptr);
}

void CFormPhoneBook::OnDrop()
{
    POINT pt = {};
    ::GetCursorPos(&pt);
    const HTREEITEM target = m_dropTarget;
    EndDrag();
    const HWND tree = TreeWnd();
    if (::WindowFromPoint(pt) != tree)
        return;
    // Dropped on the tree's empty space: the default group, without a name.
    const int index = target != nullptr ? ItemGroup(target) : 0;
    if (index < 0 || index >= kPhoneBookGroups)
        return;
    const CString name = target != nullptr ? m_groupNames[index] : CString();

    std::vector<POSITION> contacts;
    for (int row : CheckedRows())
        if (const POSITION pos = RowContact(row))
            contacts.push_back(pos);
    if (contacts.empty()) {
        if (const POSITION pos = RowContact(m_dragItem))
            contacts.push_back(pos);
    }
    const int oldGroup = MoveContactsToGroup(m_book, contacts, index, name,
                                             [this](int selector, int slot) { MarkSlotSent(selector, slot); });
    // Nothing changed (only card contacts): nothing to show.
    if (oldGroup < 0)
        return;
    const int storage = TabStorage(CurrentTab());
    if (TreeView_GetSelection(tree) == nullptr) {
        FillList(storage, -1);
        FillGroupTree();
        return;
    }
    // The list keeps showing the group the contacts came from; both labels get their counts.
    FillList(storage, oldGroup);
    UpdateGroupLabel(m_groupItems[oldGroup]);
    UpdateGroupLabel(m_groupItems[index]);
}
