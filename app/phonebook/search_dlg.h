/**
 * @file search_dlg.h
 * @brief CSearchDlg: looks a contact up in the phone book and takes its numbers elsewhere.
 *
 * Two modes, chosen by the opener:
 * - message mode (m_smsMode, the compose form): the rows have check boxes; OK appends the
 *   chosen numbers of the checked contacts (or of the selected one) to the compose form's
 *   recipient list through m_addRecipient;
 * - voice mode (the Voice Call form): OK hands one number of the selected contact back in
 *   m_chosenNumber.
 *
 * The rows show copies of the contacts found, so nothing the dialog holds can dangle when the
 * phone book loses its modem and card contacts while it is open. Each contact is listed once.
 */
#pragma once

#include "afxwin.h"

#include <functional>
#include <vector>

#include "person.h"
#include "toolkit/listctrl.h"

class CSearchDlg : public CDialog {
public:
    enum { IDD = 172 };
    static constexpr int kColumns = 10;

    explicit CSearchDlg(CWnd* pParent = nullptr);
    ~CSearchDlg() override;

    // ---- Set by the opener ---------------------------------------------------------------------
    bool m_smsMode = false;          ///< message mode (check boxes, recipients)
    CString m_searchText;            ///< the search text the dialog opens with
    /** Message mode: appends one line to the compose form's recipient list. */
    std::function<void(const CString& recipient)> m_addRecipient;

    // ---- The result ----------------------------------------------------------------------------
    CString m_chosenNumber;          ///< voice mode, on IDOK: the number taken

    /** Picks an item of a number menu at a point: the command, 0 when dismissed. Tests replace it. */
    using MenuTracker = std::function<UINT(HMENU menu, POINT at, CWnd* owner)>;
    static void SetMenuTracker(MenuTracker tracker);

    /** @brief Lists the contacts whose chosen field begins with the search text. */
    void OnSearch();
    /** @brief Sorts the rows by a column's text and marks the header. */
    void SortList(int column, bool ascending);
    /** @brief OK and double click: takes the number(s) of the chosen contact(s). */
    void OnChoose();
    /** @brief Voice mode: the selected contact's number of one kind (1, 10, 100), then OK. */
    void PickNumber(int kind);
    /** @brief Message mode: the numbers of one kind of the checked contacts (or the selected one). */
    void AddRecipients(int kind);

    int m_sortColumn = 1;
    bool m_sortAscending = true;
    bool m_checkAll = false;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    /** The copy of the contact a row shows, or null. */
    const CPerson* RowContact(int row) const;
    int SelectedRow() const;
    /** The number menu for a contact: one item per kind it has; returns the set of kinds. */
    int BuildNumberMenu(const CPerson& contact, HMENU menu, bool forMessage) const;
    /** Shows the menu below the OK button; the kind chosen, 0 when dismissed. */
    int TrackNumberMenu(HMENU menu);
    void OnHeaderClick(int column);

    CXTListCtrl m_listResults;
    CXTHeaderCtrl m_resultHeader;
    CComboBox m_comboField;
    CImageList m_imgStorage;
    HBITMAP m_bmpMobile = nullptr;
    HBITMAP m_bmpHome = nullptr;
    HBITMAP m_bmpOffice = nullptr;
    std::vector<CPerson> m_results; ///< the contacts found; a row's data is its index here
};

/**
 * @brief The Voice Call form's look-up: the search dialog in voice mode while the card is
 * ready. True with @p number set when the user took a number.
 */
bool SearchNumberToCall(CWnd* parent, CString& number);

/**
 * @brief The compose form's look-up: the search dialog in message mode, opening on
 * @p searchText (the recipient typed so far, may be empty), while the card is ready. The
 * chosen recipients go to @p addRecipient, one line each. True when the user took some.
 */
bool SearchRecipients(CWnd* parent, const CString& searchText,
                      const std::function<void(const CString& recipient)>& addRecipient);
