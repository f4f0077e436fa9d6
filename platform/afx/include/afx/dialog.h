// Dialogs from templates in the resource module, and data exchange between dialog controls and
// member variables.
#pragma once

#include "afx/wnd.h"

/** @brief Thrown (as a pointer) when data exchange refuses a value; the user was told already. */
class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
public:
    CString GetErrorText() const override { return CString("The value was not accepted."); }
};

class CDataExchange {
public:
    CDataExchange(CWnd *pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
    {
    }
    /** @brief The control's handle; fails the exchange when the dialog has no such control. */
    HWND PrepareCtrl(int nIDC);
    /** @brief Puts the focus on the last prepared control and ends the exchange. */
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;   // TRUE: controls to members
    CWnd *m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
};

void DDX_Text(CDataExchange *pDX, int nIDC, CString &value);
void DDX_Text(CDataExchange *pDX, int nIDC, int &value);
void DDX_Text(CDataExchange *pDX, int nIDC, UINT &value);
/** @brief Check box state: 0 clear, 1 checked, 2 indeterminate. */
void DDX_Check(CDataExchange *pDX, int nIDC, int &value);
/** @brief Binds a control object to the dialog's control (once). */
void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl);
/** @brief Refuses a text longer than nChars when saving; limits the edit control when loading. */
void DDV_MaxChars(CDataExchange *pDX, const CString &value, int nChars);
void DDV_MinMaxInt(CDataExchange *pDX, int value, int minVal, int maxVal);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd *pParentWnd = nullptr);

    /** @brief Runs the dialog modally; the button that ended it (IDOK, IDCANCEL...), -1 on failure. */
    virtual INT_PTR DoModal();
    /** @brief Creates the dialog modeless. */
    virtual BOOL Create(UINT nIDTemplate, CWnd *pParentWnd = nullptr);
    void EndDialog(int nResult);
    /** @brief Moves the focus to a control of the dialog (as the Tab key would). */
    void GotoDlgCtrl(CWnd *pWndCtrl);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG *pMsg) override;

    UINT m_nIDHelp = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    /** @brief The template in the resource module, or null. */
    LPCDLGTEMPLATE LoadTemplate() const;

    UINT m_nIDTemplate = 0;
    CWnd *m_pParentWnd = nullptr;
    bool m_bModal = false;

    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

/** @brief The dialog procedure of every CDialog: hands WM_INITDIALOG to OnInitDialog. */
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
