// CTranProgressDlg: the small modeless dialog shown while a long device operation holds the main
// window busy. It shows the operation's text and a bar that advances once a second up to the
// operation's time-out; only a cancellable operation (the dial) shows Cancel.
#pragma once

#include "afxwin.h"

class CMainFrame;

class CTranProgressDlg : public CDialog {
public:
    /** @brief timeoutMs: the operation's time-out, the bar's range in seconds. */
    CTranProgressDlg(const CString &strText, BOOL bCancellable, CMainFrame *pMainFrame, int nTimeoutMs);

    /** @brief Creates the dialog over the main window and starts counting; FALSE when it cannot. */
    BOOL Create();
    using CDialog::Create;

    /** @brief The busy operation this dialog shows; its Cancel names it. */
    void SetOperation(unsigned nOperation) { m_nOperation = nOperation; }
    int GetElapsedSeconds() const { return m_nElapsed; }
    BOOL IsCancellable() const { return m_bCancellable; }
    CProgressCtrl &GetProgressCtrl() { return m_progress; }

    static constexpr UINT_PTR kTickTimer = 1;

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnInitDialog() override;
    /** @brief Enter does not end the dialog: only the operation does. */
    void OnOK() override;
    /** @brief Cancel, Esc and the close box: the dial is cancelled; other operations ignore them. */
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();

    int m_nElapsed = 0;
    unsigned m_nOperation = 0;
    CString m_strText;
    int m_bCancellable;
    CMainFrame *m_pMainFrame;
    int m_nTimeoutMs;
    CProgressCtrl m_progress;

    DECLARE_MESSAGE_MAP()
};
