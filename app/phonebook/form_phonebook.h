// CFormPhoneBook: the phone-book tab form (id 0x5000).
//
// It shows the contacts of g_phoneBook in a list with check boxes, filtered by storage through
// the tabs (All, PC, and while they are there the modem and the card) and by group through the
// tree of the 20 groups, and it runs the contact commands. The synchronisation with the modem's
// books is its CPhoneBookSync part: the main window's event handling hands it the answers, and
// it refills itself when a book has been read or a write or delete changed the contacts.
//
// Other forms and the dialogs refresh it through FillList, FillGroupTree, UpdateGroupLabel and
// RefreshView; the main window calls AddDeviceTab, RemoveDeviceTabs and UpdateCardTab on the
// link's and the card's events, and ResetForUser once a user's data is loaded.
//
// The list's menu copies and moves contacts between the storages (its CPhoneBookTransfers
// part, the form asking the user); the tree's menu and its label editing make, rename and delete groups and send a
// message to a group; rows dragged from the list onto a group of the tree join that group.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "book_sync.h"
#include "book_transfer.h"
#include "group_ops.h"
#include "rctabwnd.h"
#include "toolkit/listctrl.h"

#include <commctrl.h>

class CFormPhoneBook : public RCFormView, public CPhoneBookTransfers {
    DECLARE_DYNCREATE(CFormPhoneBook)
public:
    static constexpr int kFormId = 0x5000;
    // Number kinds of the call and message commands; a set of kinds is their sum.
    static constexpr int kKindMobile = 1;
    static constexpr int kKindHome = 10;
    static constexpr int kKindOffice = 100;
    // List columns: 0 check box, then name, mobile, text 1, home, office, number 4, text 2, memo.
    static constexpr int kColumns = 9;
    static constexpr int kColumnWidth = 125;

    CFormPhoneBook();
    ~CFormPhoneBook() override;

    /** @brief The one phone-book form while it has a window, else null. */
    static CFormPhoneBook *Instance();

    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG *pMsg) override;

    // ---- Tabs: the link and the card -------------------------------------------------------------
    /** @brief The modem accepted the handshake: the modem's tab (once), then everything shown. */
    void AddDeviceTab();
    /** @brief The link went down: the modem and card tabs and their contacts go. */
    void RemoveDeviceTabs();
    /** @brief The card's state is known: its tab follows it (never twice). */
    virtual void UpdateCardTab();
    /** @brief A user's data was loaded: counters and slots cleared, groups shown, All tab. */
    void ResetForUser();

    // ---- The list and the tree ------------------------------------------------------------------
    /** @brief Rebuilds the rows: storage -1 all or 0-2, group -1 all or 0-19; recounts the groups. */
    void FillList(int nStorage, int nGroup);
    /** @brief Rebuilds the group tree from the names and the last fill's counts. */
    void FillGroupTree();
    /** @brief Rewrites one group's label "name (count)". */
    void UpdateGroupLabel(HTREEITEM hItem);
    /** @brief FillList for the tab and the selected group, then FillGroupTree. */
    void RefreshView();
    /** @brief Sorts the rows by a column's text (case-insensitive) and marks the header. */
    void SortByColumn(int nColumn, bool bAscending);
    /** @brief The storage the tab shows: -1 for All, else 0 PC, 1 modem, 2 card. */
    int TabStorage(int nTab) const;
    /** @brief The tab showing that storage (-1 All), or -1 when there is none. */
    int FindTab(int nStorage) const;
    int CurrentTab() const;
    /** @brief Selects a tab and refills for it (as a click on it does). */
    void SelectTab(int nTab);
    /** @brief The group of the selected tree item, or -1. */
    int SelectedGroup() const;
    /** @brief The contact of a row, or null when the row has none (or it left the book). */
    POSITION RowContact(int nRow) const;
    std::vector<int> CheckedRows() const;
    int SelectedRow() const;
    HWND ListWnd() const { return m_listContacts.m_hWnd != nullptr ? m_listContacts.m_hWnd : ::GetDlgItem(m_hWnd, 1015); }
    HWND TreeWnd() const { return ::GetDlgItem(m_hWnd, 1030); }
    HWND TabWnd() const { return ::GetDlgItem(m_hWnd, 1035); }

    // ---- Contact commands ------------------------------------------------------------------------
    void OnAddContact();
    void OnEditContact();
    void OnDelete();
    void OnCall();
    void OnSms();
    void OnSearch();
    /** @brief Dials the chosen contact's number of that kind. */
    void CallContact(int nKind);
    /** @brief Hands the chosen contacts' numbers of that kind to the message form. */
    void SendSmsToChecked(int nKind);
    /** @brief Fills a pop-up with the chosen contact's number kinds; returns their set (0 none). */
    int BuildCallMenu(HMENU hMenu, bool bQuiet);
    int BuildSmsMenu(HMENU hMenu);

    // ---- Copy and move (the list's menu) --------------------------------------------------------
    /** @brief Copies the checked contacts (or the selected one) to storage 0 PC, 1 modem, 2 card. */
    void CopyToStorage(int nStorage);
    /** @brief Moves them: each source goes once its copy is safely in the target. */
    void MoveToStorage(int nStorage);

    // ---- Groups (the tree's menu and label editing) -----------------------------------------------
    /** @brief A new item in the tree whose label the user edits into the new group's name. */
    void OnNewGroup();
    /** @brief Starts editing the selected group's name in place. */
    void OnRenameGroup();
    /** @brief Deletes the selected group after a question; its contacts join the default group. */
    void OnDeleteGroup();
    /** @brief Hands the mobile numbers of the selected group's contacts to the message form. */
    void OnSmsGroup();
    /** @brief The tree's menu (sub-menu 1 of 161) for the selected group, trimmed; null: no menu. */
    HMENU LoadGroupMenu(HMENU *pLoaded) const;

    // ---- Dragging rows onto a group -------------------------------------------------------------
    /** @brief The list's LVN_BEGINDRAG for that row, from that point of the list. */
    void OnBeginDrag(int nRow, POINT ptList);
    /** @brief The pointer moved while dragging: the image follows, the group under it lights up. */
    void OnDragMove();
    /** @brief The button went up: a drop on the tree puts the contacts into that group. */
    void OnDrop();
    bool IsDragging() const { return m_dragging; }
    HTREEITEM DropTarget() const { return m_dropTarget; }

    // ---- What the form asks of the rest of the program (set by the application) ----------------
    /** Adds recipient entries ("number" or "number (name)") to the message form and shows it. */
    static void SetMessageHandler(std::function<void(const std::vector<CString> &)> send);
    /** The contacts changed: the Log, Voice Call and Inbox forms show names again. */
    static void SetContactsChangedHandler(std::function<void()> changed);
    /** True while the device reports a data session (no voice call then). */
    static void SetDataSessionCheck(std::function<bool()> busy);
    /** True while the message form is sending (no recipients handed over then). */
    static void SetSendingCheck(std::function<bool()> sending);
    /** A message box (text, MB_ flags) returning the button; tests answer it. */
    static void SetMessageBox(std::function<int(LPCTSTR, UINT)> box);
    /** Runs the add/edit dialog (tests replace it); the default shows CPhoneBookAddDlg. */
    static void SetContactDialog(std::function<INT_PTR(class CPhoneBookAddDlg &)> run);
    /** Writes a group name to the card (request 71); returns false when it could not be sent. */
    static void SetGroupNameWriter(GroupNameWriter write);
    /** Tells the other forms that the contacts changed. */
    static void NotifyContactsChanged();
    /** @brief A message box through the hook; a text id or a literal. */
    static int Message(UINT nTextId, UINT nFlags = MB_OK);
    static int Message(LPCTSTR lpszText, UINT nFlags = MB_OK);

    bool m_checkAll = false;
    int m_sortColumn = 1;
    bool m_sortAscending = true;
    HTREEITEM m_groupItems[kPhoneBookGroups] = {};
    CString m_searchText;
    CXTListCtrl m_listContacts;   ///< 1015; each row's item data is its contact's position
    CXTHeaderCtrl m_header;       ///< the list's header: sort arrow, frozen columns

protected:
    void OnBookRead(int nBook) override;
    void OnContactsChanged() override;
    void OnGroupNamesChanged() override;
    void OnWriteRefused(int nSlot) override;
    int ChooseField(const CString &question) override;
    bool Confirm(const CString &question) override;
    void Tell(const CString &text) override;
    CString DeviceFullText() const override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;

private:
    // Posted to the form when a label edit ended: the tree is rebuilt from the names once the
    // tree itself is done with the edit (an item cannot go while its edit is ending).
    static constexpr UINT kMsgRebuildTree = WM_APP + 0x150;

    /** A string of the language library, or the fallback when it has none. */
    static CString LoadText(UINT id, LPCTSTR fallback);
    /** True while the message form is sending (no recipients are handed over then). */
    static bool MessageFormSending();
    /** Hands recipient entries to the message form, which shows. */
    static void HandToMessageForm(const std::vector<CString> &entries);

    void InsertTab(int nIndex, UINT nTextId, int nStorage);
    void DeleteTab(int nStorage);
    void SetColumnsFor(int nStorage);
    void AddRow(POSITION pos, const CPerson &p);
    /** The row a single-contact command works on: the one checked, else the selected; -1 none. */
    int ChosenRow(bool bComplain, bool *pTooMany = nullptr) const;
    void OnListContextMenu(POINT pt);
    void ShowNumberMenu(HMENU hMenu, int nButtonId);
    void RefreshAfterDelete();
    void TransferTo(int nStorage, bool bMove);
    void OnTreeContextMenu(POINT pt);
    /** TVN_BEGINLABELEDIT: true refuses the edit. */
    bool OnBeginLabelEdit(HTREEITEM hItem, int nGroup, const CString &label);
    /** TVN_ENDLABELEDIT: @p pText null when the edit was cancelled. */
    void OnEndLabelEdit(HTREEITEM hItem, int nGroup, const char *pText);
    void EndNewGroupEdit(HTREEITEM hItem, const CString &text);
    void EndRenameEdit(HTREEITEM hItem, int nGroup, const CString &text);
    /** The drag image leaves the screen and the capture is released (no drop). */
    void EndDrag();
    int ItemGroup(HTREEITEM hItem) const;
    /** Writes a group name to the card through the application's writer. */
    static bool WriteGroupName(int nIndex, const CString &name);

    CImageList m_imgTabs;      // all, PC, modem, card
    CImageList m_imgStorage;   // a row's storage: PC, modem, card

    // Label editing: the edit names a new group; the label and the bare name when it began.
    bool m_newGroupEdit = false;
    bool m_labelEditing = false;   ///< an edit this form let begin and has not ended yet
    CString m_editOldLabel;
    CString m_editOldName;

    // Dragging rows: the row it began on, its image, the group item under the pointer.
    bool m_dragging = false;
    int m_dragItem = -1;
    HIMAGELIST m_dragImage = nullptr;
    HTREEITEM m_dropTarget = nullptr;
};
