// CFormLog: the tab form (id 0x6000) with the call log (all calls and the modem's three lists)
// and the data-usage log of one month. It reads the modem's call history into the call log,
// adds a record for every finished data connection, and exports a month as CSV.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "call_history.h"
#include "call_log.h"
#include "rctabwnd.h"
#include "toolkit/listctrl.h"
#include "usage_log.h"

class CFormLog : public RCFormView {
    DECLARE_DYNCREATE(CFormLog)
public:
    static constexpr int kFormId = 0x6000;
    static constexpr int kUsageTab = 4;

    CFormLog();
    ~CFormLog() override;

    void OnInitialUpdate() override;

    // ---- The modem's call history (events 12291, 12289, 12290) ----------------------------------
    /** @brief Asks the modem for its three call lists (start-up and the status flag 0x40). */
    void ReadDeviceCallHistory();
    /**
     * @brief A device event of the call history (answers 180-183; @p pRecord is the answer
     * packet): read through its named view and handed to the handlers below. False for an
     * event that is not the call history's.
     */
    bool OnDeviceEvent(uint32_t nEvent, const BYTE *pRecord);
    /** @brief Answer 180: the number of entries in a list of the modem's call history. */
    void OnCallLogCount(int nList, int nCount);
    /** @brief Answer 182: which slots of a list hold entries. */
    void OnCallLogSlots(int nList, const BYTE *pBitmap);
    /** @brief Answer 183: one entry (the whole answer packet, at least 53 bytes). */
    void OnCallLogEntry(int nSlot, int nList, const BYTE *pRecord);

    // ---- The call log file --------------------------------------------------------------------
    /** @brief Loads the user's calllog.dat into theCallLogList and refills the list. */
    void LoadCallLog(const CString &userFolder);
    /** @brief Saves theCallLogList; a failure is reported. Uses no state of the form. */
    static DataFileResult SaveCallLog();
    /** @brief At exit: writes again the call log and the usage months whose save failed; the
     *  text of what still could not be written (empty when everything was). */
    CString SaveUnsavedLogs();

    // ---- The data-usage log -------------------------------------------------------------------
    /**
     * @brief Adds a finished data connection to the log of the month it started in and shows
     * that month. @param tStart start, seconds since 1970 UTC; @param lpszProfile may be null.
     */
    void AddInternetLog(ULONGLONG nRxBytes, ULONGLONG nTxBytes, __int64 tStart, int nDuration, LPCTSTR lpszProfile);
    /** @brief Loads the month shown from the user's folder and refills the list. */
    void LoadInternetLog();
    /** @brief Saves the month shown; a failure is reported. */
    void SaveInternetLog();
    void OnPrevMonth();
    void OnNextMonth();

    // ---- The list -----------------------------------------------------------------------------
    /** @brief Refills the list for the tab shown (the names shown come from the phone book). */
    void RefreshList();
    /** @brief Sorts by a column's text (1 number, 2 date-time, 3-4 text) and marks the header. */
    void SortList(int nColumn, bool bAscending);
    /** @brief Shows tab @p nTab with its columns and buttons, then refills. */
    void SelectTab(int nTab);
    /** @brief Writes the month shown as CSV to @p path by way of a temporary file. */
    DataFileResult ExportUsage(const CString &path) const;

    void OnDelete();
    void OnDeleteAll();
    void OnExport();
    void OnDial();
    /** @brief Puts the numbers of the chosen rows into the compose form's recipients and shows it. */
    void OnSendSms();
    /** @brief The call rows' menu at a screen point ((-1,-1): at the selected row). */
    void OnContextMenu(POINT pt);
    /**
     * @brief The call rows' menu as it opens now (the first submenu of the returned menu; the
     * caller destroys the returned menu); null on the data-usage tab or without a selected row.
     */
    HMENU LoadContextMenu() const;

    /** Where the form's requests go (set by the application); false when the link is down. */
    static void SetRequestQueue(CallHistoryReader::Queue queue);
    /** Called after the call log changed (the Voice Call form redraws its recent calls). */
    static void SetCallLogChanged(std::function<void()> changed);
    /** @brief Runs that hook (the call-history dialog after deleting). */
    static void NotifyCallLogChanged();
    /** Called when a list of the modem's call history was read (list, number of its last entry). */
    static void SetCallListRead(std::function<void(int, const CString &)> read);
    /** Called after the user deleted call-log entries (the Voice Call form redraws its recent
     *  calls and empties its number text). */
    static void SetCallLogEdited(std::function<void()> edited);
    /** @brief Runs that hook (this form and the call-history dialog after deleting). */
    static void NotifyCallLogEdited();
    /** Called for each entry read from the modem with its call time "hh:mm:ss". */
    static void SetCallTimeRead(std::function<void(const CString &)> read);
    /** Called when a missed-calls tab is chosen (while idle with missed calls, the Voice Call
     *  form's End key ends the modem's notice). */
    static void SetMissedTabShown(std::function<void()> shown);
    /** @brief Runs that hook (this form's and the call-history dialog's missed-calls tab). */
    static void NotifyMissedTabShown();
    /** The program's message box (set by the application; a plain box without it). */
    static void SetMessageBox(std::function<int(LPCTSTR, UINT)> show);
    /** @brief Shows a message through that box; returns the button pressed. */
    static int Message(LPCTSTR text, UINT flags = MB_OK);
    /** Opens the phone book's add dialog with a number as mobile number and a name (set by the
     *  application). */
    static void SetSaveNumber(std::function<void(const CString &, const CString &)> save);
    /** Opens that dialog for a number (the Log form's Save and the call-history dialog's). */
    static void SaveNumberToBook(const CString &number, const CString &name = CString());
    /** The compose form as the Send message command sees it (set by the application). */
    struct ComposeTarget {
        std::function<bool()> isSending;                    ///< a message is being sent
        std::function<void(const CString &)> addRecipient;  ///< appends a recipient line
        std::function<void()> show;                         ///< shows the compose page
    };
    static void SetComposeTarget(ComposeTarget target);

    CUsageLogList m_usageLogList;
    int m_nLogYear = 0;
    int m_nLogMonth = 0;
    int m_nSortColumn = 2;
    bool m_bSortAscending = false;
    bool m_bCheckAll = false;
    BOOL m_bCallMode = TRUE;
    CString m_strSelNumber;
    CString m_userFolder;
    CImageList m_tabImages;   // the tabs' images
    CImageList m_listImages;  // the rows' images
    CXTListCtrl m_list;       // control 1030
    CXTHeaderCtrl m_header;   // its header: pictures, columns 0 and 1 frozen, the sort mark

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;

private:
    HWND List() const;
    HWND Tabs() const;
    int CurrentTab() const;
    void InsertColumns();
    void ShowModeControls(bool callMode);
    /** Positions of the records of the ticked rows (or of the selected row when none is ticked). */
    std::vector<POSITION> ChosenRecords(bool allRows) const;
    void AfterCallLogChange();
    /** The number of the one chosen row for Save; false (after telling why) when there is none. */
    bool NumberToSave(CString &number) const;
    CString RowText(int row, int column) const;

    std::unique_ptr<CallHistoryReader> m_history;
    HFONT m_hDisclaimerFont = nullptr;
};

/** @brief The number in a row's caller text: "(Ann) 5551234" gives 5551234. */
CString NumberOfPartyText(const CString &text);
