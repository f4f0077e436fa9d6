// CCallLogDlg: the call-history dialog. It lists the call log with check boxes on four tabs
// (all calls and the modem's three lists), searches it by number or name, deletes entries
// (saved at once), and lets the user pick one number for a call or a message.
#pragma once

#include "afxwin.h"
#include "toolkit/listctrl.h"

class CCallLogDlg : public CDialog {
public:
    CCallLogDlg();
    ~CCallLogDlg() override;

    /** @brief Rebuilds the rows for tab @p nTab (0 all, 1-3 the modem's lists 0-2). */
    void FillList(int nTab);
    /** @brief Sorts by a column (1 list, 2 date-time, 3-4 text) and marks the header. */
    void SortByColumn(int nColumn, bool bAscending);
    /** @brief Lists the records whose number (without dashes) or name holds the search text. */
    void OnSearch();
    /** @brief Typing: from 4 characters on, selects the first row whose party holds the text. */
    void OnSearchTextChange();
    /** @brief The missed-calls tab chosen while idle with missed calls counted ends the modem's
     *  notice (the Voice Call form's End key); then the tab's rows. */
    void OnTabChange();
    /** @brief Opens the phone book's add dialog with the first ticked row's number, or the
     *  selected row's. */
    void OnSaveNumber();
    void OnDelete();
    /** @brief OK and double click: takes the one chosen row's number and name and closes. */
    void OnPick();

    CString m_strResult;     ///< on OK: the picked number, or empty
    CString m_strResultName; ///< on OK: the picked row's name, or empty
    BOOL m_bAllChecked = FALSE;
    CString m_strSearch;
    int m_nSortColumn = 2;
    bool m_bSortAscending = false;
    CXTListCtrl m_list;      ///< control 1030
    CXTHeaderCtrl m_header;  ///< its header: pictures, columns 0 and 1 frozen, the sort mark
    CImageList m_imgList;    ///< the call kinds (tabs and rows)

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;

private:
    HWND List() const;
    int CurrentTab() const;
    void ShowCount();
    /** The chosen row's party text, or empty; false (after telling the user) when several are ticked. */
    bool ChosenParty(CString &party);
};

/** @brief Splits a party text "(Ann) 555-1234" into number 5551234 and name Ann. */
void SplitPartyText(const CString &text, CString &number, CString &name);
