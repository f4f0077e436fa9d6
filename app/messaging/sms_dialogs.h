// The two dialogs of the compose form: the send progress (modeless, beside a send) and the
// choice of a deferral period (modal).
#pragma once

#include "afxwin.h"

class CFormSMS;

/**
 * "SMS Progress": which recipient and step is being sent, a bar that moves in 100 ms ticks while
 * a step waits for its outcome (350 units a step), a time-out after 35 seconds and Cancel. The
 * compose form creates it on its first send and keeps it, hidden between sends.
 */
class CSMSProgressDlg : public CDialog {
    DECLARE_DYNAMIC(CSMSProgressDlg)
public:
    static constexpr UINT kTimerId = 1;
    static constexpr UINT kTickMs = 100;
    static constexpr int kStepUnits = 350;   // ticks a step may take
    static constexpr UINT kStatusId = 1007;
    static constexpr UINT kProgressId = 1102;

    explicit CSMSProgressDlg(CFormSMS* pForm);
    virtual BOOL Create();

    void ShowCancel();
    /** @brief Shows the step's text and starts its ticks. */
    void StartStep(const CString& strText);
    /** @brief The send ended: the outcome's text, OK in place of Cancel. */
    void EndTransfer(BOOL bSent);
    /** @brief The bar's range for total steps (32-bit: no wrap for long sends) and position. */
    void SetSteps(int nTotal);
    void SetBase(int nBase);
    int Ticks() const { return m_ticks; }
    int Position() { return m_progress.GetPos(); }

    int m_parentDisabled = 0;
    int m_ticks = 0;
    int m_base = 0;
    CFormSMS* m_form = nullptr;
    CProgressCtrl m_progress;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void PostNcDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnCancelButton();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void EnableParent();
};

/** "Deferred Delivery": one of four deferral periods (radio buttons 1236-1239). */
class CSmsDefDlg : public CDialog {
    DECLARE_DYNAMIC(CSmsDefDlg)
public:
    static constexpr UINT kFirstRadio = 1236;
    static constexpr UINT kLastRadio = 1239;

    explicit CSmsDefDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_choice = -1;   ///< 0-3 once OK was pressed
};
