// Property sheets: a modal sheet of pages over the system's property sheet (comctl32), each page
// a dialog template of the resource module.
//
// A page may refuse to be shown (OnSetActive returns FALSE: the sheet stays on the page that was
// active), refuse to be left (OnKillActive returns FALSE) and keep the sheet open when it is
// accepted: its OnOK calls KeepSheetOpen(), and the sheet then shows that page and stays. Pages
// before it in the sheet's order have already taken their values then.
#pragma once

#include <prsht.h>

#include <vector>

#include "afx/dialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate);

    /** @brief The page is about to be shown; FALSE keeps the sheet on the page it was on. */
    virtual BOOL OnSetActive();
    /** @brief The page is about to be left (also before the sheet is accepted); FALSE stays. */
    virtual BOOL OnKillActive();
    /** @brief The sheet is accepted: runs OnOK; FALSE when OnOK asked to keep the sheet open. */
    virtual BOOL OnApply();
    /** @brief The page's share of accepting the sheet (pages that were created only). */
    void OnOK() override;
    /** @brief The sheet is cancelled (pages that were created only). */
    void OnCancel() override;

    /** @brief Called from OnOK: the sheet stays open on this page. */
    void KeepSheetOpen() { m_bKeepSheetOpen = true; }
    /** @brief The sheet holding the page (null before it was added). */
    CPropertySheet *GetSheet() const { return m_pSheet; }
    UINT GetTemplateId() const { return m_nIDTemplate; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool m_bKeepSheetOpen = false;
    CPropertySheet *m_pSheet = nullptr;
    friend class CPropertySheet;
    friend INT_PTR CALLBACK AfxPropPageProc(HWND, UINT, WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd *pParentWnd = nullptr, UINT iSelectPage = 0);

    /** @brief Adds a page (the sheet does not own it); pages show in the order they are added. */
    void AddPage(CPropertyPage *pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage *GetPage(int nPage) const;
    /** @brief The page shown; before the sheet runs, the page it will start on. */
    int GetActiveIndex() const;
    CPropertyPage *GetActivePage() const { return GetPage(GetActiveIndex()); }
    /** @brief Shows another page (before the sheet runs: the page it starts on). */
    BOOL SetActivePage(int nPage);

    /** @brief Runs the sheet modally (no Apply and no Help button): IDOK, IDCANCEL, -1 on failure. */
    virtual INT_PTR DoModal();
    /** @brief Runs once the sheet's window and its first page exist. */
    virtual BOOL OnInitDialog();
    /** @brief Ends the sheet as its OK (IDOK) or Cancel button would. */
    void EndDialog(int nEndID);

    CString m_strCaption;

protected:
    CWnd *m_pParentWnd;
    UINT m_nStartPage;
    std::vector<CPropertyPage *> m_pages;
    int m_nLastActive = -1;   // the page last shown

    friend INT_PTR CALLBACK AfxPropPageProc(HWND, UINT, WPARAM, LPARAM);
    friend int CALLBACK AfxPropSheetCallback(HWND, UINT, LPARAM);
    DECLARE_MESSAGE_MAP()
};
