// CFormInbox: the inbox tab form (id 0xB000). It shows the messages of g_smsList box by box
// (inbox, sent, unsent, spam, voice-mail notices; every storage), with the contact names, a
// preview of the chosen message and the unread counters by category. It is also the message
// reception (CSmsReception): the main window hands it the modem's message answers. Its commands
// (buttons, double click, the Delete key, the context menu) act on the checked rows, or on the
// selected row when none is checked; the rows' item data are positions in g_smsList.
#pragma once

#include "afxwin.h"

#include <toolkit/listctrl.h>

#include <vector>

#include "form_sms.h"
#include "messaging_host.h"
#include "sms_reception.h"

class CFormInbox : public CFormView, public CSmsReception, private ISmsReceptionHost {
    DECLARE_DYNCREATE(CFormInbox)
public:
    static constexpr int kFormId = 0xB000;
    static constexpr UINT kTabControlId = 1035;
    static constexpr UINT kListId = 1030;
    static constexpr int kCardBoxes = 3;   // boxes 0 to 2 have a capacity on the card
    static constexpr int kTabs = 6;        // tab 0 is the compose page

    CFormInbox();
    ~CFormInbox() override;

    /** @brief The box a tab shows (tabs 1-5), -1 for tab 0 and others. */
    static int BoxOfTab(int nTab);
    /** @brief Column 4's text: "(name) number", the number, or "ID Unavailable". */
    static CString CorrespondentText(const CSMSMsg &msg, int nTab);
    /** @brief The preview of a message as control 1019 shows it. */
    static CString PreviewText(const CSMSMsg &msg, int nTab);

    // The modem's message answers are CSmsReception's; forgetting the slots also empties the
    // rows' places.
    void ResetSlots();

    /** @brief Refills the list with the box of tab 1 to 5 and counts the unread messages. */
    void FillList(int nTab) override;
    /** @brief Sorts the rows by a column (1-5) and marks it in the header. */
    void SortColumn(int nCol, BOOL bAscending);
    /** @brief Shows box tab 1-5: the tab selected, its buttons, its messages. */
    void ShowBox(int nTab);
    /** @brief Enables a box tab's buttons and captions column 5. */
    void ShowBoxControls(int nTab);
    /** @brief Selects a tab without a notification (the compose form's box tabs come here). */
    void SelectTab(int nTab);
    /** @brief The selected tab of the box strip (0: the compose page). */
    int GetCurrentTab() const;
    /** @brief A user's data were loaded: the view state as at the start; the shown box is
     *  filled again so that no row names a message of the old list. */
    void ResetState();

    // Commands. All but move and copy do nothing while the card is not ready.
    /** @brief The compose form with each target's number (and its contact's name) as recipients. */
    afx_msg void OnReply();
    /** @brief The compose form with the message's text and no recipient. */
    afx_msg void OnForward();
    /** @brief The phone book's add dialog with the message's number. */
    afx_msg void OnSaveNumber();
    /** @brief The Voice Call form dials the message's number (not during a data call). */
    afx_msg void OnCallBack();
    afx_msg void OnMarkUnread();
    /** @brief An unsent message back into the compose form, one recipient line per number. */
    afx_msg void OnEdit();
    /** @brief As OnEdit, then sent at once. */
    afx_msg void OnResend();
    afx_msg void OnRestoreToInbox();
    /** @brief Asks, then deletes (a modem or card message leaves with the modem's answer). */
    afx_msg void OnDelete();
    /** @brief Moves or copies the targets to storage 0 (modem), 1 (card) or 2 (PC). A message
     *  that could not be sent to the modem stays as it was, and the user is told. */
    void MoveMessages(int nTarget);
    void CopyMessages(int nTarget);
    /** @brief A click on a row: an unread inbox, spam or voice-mail message becomes read. */
    void OnOpenMessage(int nRow);
    /** @brief A double click: reply (inbox), forward (sent), edit (unsent). */
    void OnDblClk();
    /**
     * @brief The context menu of the shown box at a screen point inside the list, for the
     * selected row; false (no menu) elsewhere or without a selected row.
     */
    bool ShowContextMenu(POINT ptScreen);
    /** @brief The menu ShowContextMenu opens (the submenu of a tab's box, without the commands
     *  the link state and the row's storage rule out); destroy @p hLoaded after use. */
    static HMENU BuildContextMenu(int nTab, int nStorage, bool bLinkUp, HMENU *hLoaded);
    /** @brief A reply's recipient line: the number, with " (name )" when a contact has it. */
    static CString ReplyEntry(const CString &number);
    /** @brief The recipient lines of an unsent message's numbers (joined by ';'). */
    static std::vector<CString> UnsentEntries(const CString &numbers, bool bNames);

    int m_sortColumn = 3;
    BOOL m_sortAscending = FALSE;
    BYTE m_checkAll = 0;

protected:
    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg LRESULT OnNotifyMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnContextMenuMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMoveToPc() { MoveMessages(sms::kPc); }
    afx_msg void OnMoveToModem() { MoveMessages(sms::kModem); }
    afx_msg void OnMoveToCard() { MoveMessages(sms::kCard); }
    afx_msg void OnCopyToPc() { CopyMessages(sms::kPc); }
    afx_msg void OnCopyToModem() { CopyMessages(sms::kModem); }
    afx_msg void OnCopyToCard() { CopyMessages(sms::kCard); }
    /** @brief The Delete key on the list. */
    void OnListKeyDown(WORD vkey);

    DECLARE_MESSAGE_MAP()

private:
    // ISmsReceptionHost
    bool QueueRequest(const std::vector<uint8_t> &packet) override;
    SmsReceptionSettings Settings() override;
    int CurrentTab() override { return GetCurrentTab(); }
    void MoveRefused() override;
    void NewMessageFiled() override;
    void NewMessagesCounted(int total, int normal, int interactive, int urgent, int emergency, int page) override;
    void VoiceMailArrived(int count) override;

    void OnItemChanged(const NMLISTVIEW *nm);
    void OnHeaderClick(int nCol);
    void SetColumnVisible(int nCol, bool bVisible);
    void FitTextColumn();
    /** Refills the shown box, or empties the list on the compose tab. */
    void RefreshRows();

    // The rows a command acts on.
    std::vector<int> CheckedRows() const;
    int SelectedRow() const;
    /** The row's message; null when a message has left the list since the rows were made
     *  (reception, a re-read or a refused save may remove one without the rows being made
     *  again, and a row must never name a message that is gone). */
    POSITION RowMessage(int nRow) const;
    /** The rows' messages, taken at once (a command that removes some reads the others). */
    std::vector<POSITION> RowMessages(const std::vector<int> &rows) const;
    /** The checked rows, or the selected one; empty with neither. */
    std::vector<int> TargetRows(bool *pChecked = nullptr) const;
    /** The first checked row, else the selected one; -1 (the user told) with neither or with
     *  more than one checked row. */
    int OneTargetRow();
    /** The row's correspondent number, checked; empty (the user told) when it is no number. */
    CString CheckedNumber(int nRow);
    /** The compose page filled through the host and shown; false without one. */
    bool Compose(const std::vector<CString> &recipients, const CString &body, bool bFocusBody);
    /** Edit and Resend: the chosen message on the compose page, its numbers as recipient lines. */
    bool ComposeFromRow(bool bEdit);
    void TransferMessages(int nTarget, bool bMove);
    void SetRowReadImage(int nRow, bool bRead);
    /** Deletes a row; the row that takes its place (or the new last one) gets the focus. */
    void RemoveRow(int nRow, bool bSelect);
    int Tell(LPCTSTR lpszText, UINT nFlags = MB_OK);
    int Tell(UINT nID, LPCTSTR lpszFallback, UINT nFlags = MB_OK);

    CTabCtrl m_tabBoxes;
    CXTListCtrl m_list;
    CXTHeaderCtrl m_header;
    CImageList m_listImages;
    CImageList m_tabImages;
    bool m_initialised = false;
    unsigned m_rowsAt = 0;   // g_smsList.Removals() when the rows were made or last kept in step
};
