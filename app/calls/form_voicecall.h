// CFormVoiceCall: the tab form (id 0x3000) with the dial pad, the caller and status labels and
// the recent calls. The main window's event handling calls the operations below and writes the
// call fields.
#pragma once

#include "label.h"
#include "rctabwnd.h"

class CFormVoiceCall : public RCFormView {
    DECLARE_DYNCREATE(CFormVoiceCall)
public:
    static constexpr int kFormId = 0x3000;

    // Controls the main window reaches.
    static constexpr UINT kCallerLabelId = 1080;
    static constexpr UINT kStatusLabelId = 1092;

    CFormVoiceCall();
    ~CFormVoiceCall() override;

    void OnInitialUpdate() override;

    /** @brief The volume slider follows the modem's level. */
    void SyncVolumeSlider(int nLevel);
    /** @brief Refills the recent-call list. */
    void UpdateCallDisplay();
    /** @brief Sets the number text and shows it. */
    void SetNumber(LPCTSTR lpszNumber);
    /** @brief Leaves (TRUE) or enters (FALSE) emergency mode. */
    void SetCardReady(BOOL bReady);
    /** @brief Shows the number text on the caller label. */
    void RefreshDisplay();

    CString m_strDialText;      // the number typed or picked
    CString m_strCallNumber;    // number of the current call
    CString m_strSecondNumber;  // number of a second (waiting or dialled) call
    int m_nMultiCall = 0;       // 1 while a second call is up
    CLabel m_lblCaller;         // control 1080
    CLabel m_lblStatus;         // control 1092
};
