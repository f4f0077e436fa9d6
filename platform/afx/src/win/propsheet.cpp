// Property sheets over the system's property sheet control.
#include "afxwin.h"

// Runs a set of dialog pages inside the system's modal property sheet. DoModal describes each page
// to the system with a pointer to its object; when a page window is created, the page procedure
// attaches that object and from then on turns sheet notifications into virtual calls. The sheet
// object is attached by a creation callback, which finds it through a thread-local pointer. After
// the sheet closes, objects still attached are detached.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
END_MESSAGE_MAP()

namespace {

// The sheet being started on this thread, for the sheet's creation callback.
thread_local CPropertySheet *t_pSheetInit = nullptr;

// A dialog procedure answers a notification through DWLP_MSGRESULT and returns TRUE to say that
// the answer is there.
void SetResult(HWND hWnd, LONG_PTR result) { ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, result); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CPropertyPage

CPropertyPage::CPropertyPage(UINT nIDTemplate) : CDialog(nIDTemplate) {}

BOOL CPropertyPage::OnSetActive() { return TRUE; }

// When the data exchange fails, FALSE keeps the user on this page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply()
{
    // The flag is cleared first, so only this run of OnOK can set it and thereby keep the sheet
    // open.
    m_bKeepSheetOpen = false;
    OnOK();
    return m_bKeepSheetOpen ? FALSE : TRUE;
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // OK and Cancel belong to the sheet: a page never ends itself.
    return CWnd::OnCommand(wParam, lParam);
}

// The dialog procedure of every page: attaches the page when it is created and turns the
// sheet's notifications into the page's overrides.
INT_PTR CALLBACK AfxPropPageProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM lParam)
{
    if (nMsg == WM_INITDIALOG) {
        auto *psp = reinterpret_cast<PROPSHEETPAGEA *>(lParam);
        // This is the page pointer that DoModal stored in the page's lParam.
        auto *pPage = reinterpret_cast<CPropertyPage *>(psp->lParam);
        if (pPage == nullptr || !pPage->SubclassWindow(hWnd))
            return TRUE;
        // The result goes to the dialog manager: TRUE lets it set the default focus, FALSE means
        // that the page has set it.
        return pPage->OnInitDialog();
    }
    if (nMsg != WM_NOTIFY)
        return FALSE;
    // Notifications that arrive before the page is attached find no object and are left to the
    // system.
    auto *pPage = dynamic_cast<CPropertyPage *>(CWnd::FromHandlePermanent(hWnd));
    const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
    if (pPage == nullptr || hdr == nullptr)
        return FALSE;
    CPropertySheet *pSheet = pPage->m_pSheet;
    switch (hdr->code) {
    case PSN_SETACTIVE: {
        LONG_PTR result = 0;
        if (pPage->OnSetActive()) {
            // The index is remembered so that a later page that refuses activation can send the
            // user back to this one.
            if (pSheet != nullptr)
                for (int i = 0; i < pSheet->GetPageCount(); ++i)
                    if (pSheet->GetPage(i) == pPage)
                        pSheet->m_nLastActive = i;
        } else if (pSheet != nullptr && pSheet->GetPage(pSheet->m_nLastActive) != nullptr &&
                   pSheet->GetPage(pSheet->m_nLastActive) != pPage) {
            // Back to the page that was shown (the sheet finds a page by its template id).
            result = static_cast<LONG_PTR>(pSheet->GetPage(pSheet->m_nLastActive)->GetTemplateId());
        } else {
            // With no earlier page to return to, as when the very first page refuses, -1 leaves
            // the choice to the sheet.
            result = -1;
        }
        SetResult(hWnd, result);
        return TRUE;
    }
    case PSN_KILLACTIVE:
        // The sense is inverted: the sheet reads TRUE as a refusal to leave the page.
        SetResult(hWnd, pPage->OnKillActive() ? FALSE : TRUE);
        return TRUE;
    case PSN_APPLY:
        SetResult(hWnd, pPage->OnApply() ? PSNRET_NOERROR : PSNRET_INVALID);
        return TRUE;
    case PSN_RESET:
        pPage->OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------------------------------------
// CPropertySheet

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd *pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption), m_pParentWnd(pParentWnd), m_nStartPage(iSelectPage)
{
}

void CPropertySheet::AddPage(CPropertyPage *pPage)
{
    // Only pointers are kept on both sides, so the page must stay alive for as long as the sheet
    // uses it.
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
}

CPropertyPage *CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetActiveIndex() const
{
    // Before the window exists, the start page counts as the active one; SetActivePage likewise
    // only changes the start page then.
    if (m_hWnd == nullptr)
        return static_cast<int>(m_nStartPage);
    HWND page = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
    return static_cast<int>(::SendMessageA(m_hWnd, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (GetPage(nPage) == nullptr)
        return FALSE;
    if (m_hWnd == nullptr) {
        m_nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    return static_cast<BOOL>(::SendMessageA(m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(nPage), 0));
}

int CALLBACK AfxPropSheetCallback(HWND hWnd, UINT nMsg, LPARAM)
{
    if (nMsg == PSCB_INITIALIZED && t_pSheetInit != nullptr) {
        CPropertySheet *pSheet = t_pSheetInit;
        // Cleared at once, so that the pointer serves only the sheet being created.
        t_pSheetInit = nullptr;
        if (pSheet->SubclassWindow(hWnd))
            pSheet->OnInitDialog();
    }
    return 0;
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

INT_PTR CPropertySheet::DoModal()
{
    if (m_pages.empty())
        return -1;
    std::vector<PROPSHEETPAGEA> pages(m_pages.size());
    for (size_t i = 0; i < m_pages.size(); ++i) {
        PROPSHEETPAGEA &psp = pages[i];
        psp = PROPSHEETPAGEA();
        psp.dwSize = sizeof psp;
        psp.dwFlags = PSP_DEFAULT;   // no help button
        psp.hInstance = AfxGetResourceHandle();
        psp.pszTemplate = MAKEINTRESOURCEA(m_pages[i]->GetTemplateId());
        psp.pfnDlgProc = &AfxPropPageProc;
        // The way back from the window to the object: AfxPropPageProc reads this on WM_INITDIALOG.
        psp.lParam = reinterpret_cast<LPARAM>(m_pages[i]);
    }
    PROPSHEETHEADERA psh = {};
    psh.dwSize = sizeof psh;
    psh.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP | PSH_USECALLBACK;
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    // Without a parent window the visible main window becomes the owner, so it is disabled while
    // the sheet is open.
    if (owner == nullptr && AfxGetMainWnd() != nullptr && ::IsWindowVisible(AfxGetMainWnd()->m_hWnd))
        owner = AfxGetMainWnd()->m_hWnd;
    psh.hwndParent = owner;
    psh.hInstance = AfxGetResourceHandle();
    psh.pszCaption = m_strCaption;
    psh.nPages = static_cast<UINT>(pages.size());
    psh.nStartPage = m_nStartPage < pages.size() ? m_nStartPage : 0;
    psh.ppsp = pages.data();
    psh.pfnCallback = &AfxPropSheetCallback;

    m_nLastActive = -1;
    t_pSheetInit = this;
    INT_PTR result = ::PropertySheetA(&psh);
    // Cleared again in case the sheet failed before its callback could do so.
    t_pSheetInit = nullptr;
    if (m_hWnd != nullptr)
        Detach();
    // Pages are created only when first shown, so a page never visited has no window to detach
    // from.
    for (CPropertyPage *page : m_pages)
        if (page->m_hWnd != nullptr)
            page->Detach();
    if (result < 0)
        return -1;
    // Every positive result counts as OK, and zero as Cancel.
    return result > 0 ? IDOK : IDCANCEL;
}

void CPropertySheet::EndDialog(int nEndID)
{
    // Posts a button press, so the call returns before the sheet closes, and with OK the pages can
    // still refuse. Any id other than IDOK cancels.
    if (m_hWnd != nullptr)
        ::PostMessageA(m_hWnd, PSM_PRESSBUTTON, nEndID == IDOK ? PSBTN_OK : PSBTN_CANCEL, 0);
}
