// CFormInbox: the inbox tab form (id 0xB000). It shows the messages of g_smsList box by box
// (inbox, sent, unsent, spam, voice-mail notices; every storage), with the contact names, a
// preview of the chosen message and the unread counters by category. It is also the message
// reception (CSmsReception): the main window hands it the modem's message answers.
#pragma once

#include "afxwin.h"

#include <toolkit/listctrl.h>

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

    // The modem's message answers (see CSmsReception), recorded for the event tests first.
    void OnDeviceSlotMap(int nBox, const BYTE *pBitmap);
    void OnCardSlotMap(int nBox, const BYTE *pBitmap);
    void OnBoxCount(int nStorage, int nBox, int nCount);
    void OnNewMessageList(const BYTE *pSlots, int nCount);
    void OnMessageHeader(int nStorage, int nBox, int nSlot, int nReadFlag, const BYTE *pRecord);
    void OnMessageBody(int nStorage, int nBox, int nSlot, const BYTE *pText);
    void OnVoiceMailNotice(int nCount, const BYTE *pStamp, const BYTE *pNumber, int nNumberLength,
                           const BYTE *pText);
    void OnSaveResult(const BYTE *pPacket);
    void OnDeleteResult(const BYTE *pPacket);
    void ResetSlots();

    /** @brief Refills the list with the box of tab 1 to 5 and counts the unread messages. */
    void FillList(int nTab) override;
    /** @brief Sorts the rows by a column (1-5) and marks it in the header. */
    void SortColumn(int nCol, BOOL bAscending);
    /** @brief Enables a tab's buttons and captions column 5; tab 0 asks for the compose page. */
    void ShowBoxControls(int nTab);
    /** @brief Selects a tab without a notification (the compose form's box tabs come here). */
    void SelectTab(int nTab);
    /** @brief The selected tab of the box strip (0: the compose page). */
    int GetCurrentTab() const;
    /** @brief A user's data were loaded: the view state as at the start; the shown box is
     *  filled again so that no row names a message of the old list. */
    void ResetState();

    int m_sortColumn = 3;
    BOOL m_sortAscending = FALSE;
    BYTE m_checkAll = 0;

protected:
    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg LRESULT OnNotifyMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDeleteCommand();
    /** @brief The Delete key on the list. */
    void OnListKeyDown(WORD vkey);

    DECLARE_MESSAGE_MAP()

private:
    // ISmsReceptionHost
    bool QueueRequest(const std::vector<uint8_t> &packet) override;
    SmsReceptionSettings Settings() override;
    int CurrentTab() override { return GetCurrentTab(); }

    void OnItemChanged(const NMLISTVIEW *nm);
    void OnHeaderClick(int nCol);
    void SetColumnVisible(int nCol, bool bVisible);
    void FitTextColumn();
    /** Refills the shown box, or empties the list on the compose tab. */
    void RefreshRows();

    CTabCtrl m_tabBoxes;
    CXTListCtrl m_list;
    CXTHeaderCtrl m_header;
    CImageList m_listImages;
    CImageList m_tabImages;
    bool m_initialised = false;
};
