// CFormSMS: the message compose tab form (id 0x4000). The main window's event handling hands it
// the answers of a send.
#pragma once

#include "rctabwnd.h"

class CFormSMS : public RCFormView {
    DECLARE_DYNCREATE(CFormSMS)
public:
    static constexpr int kFormId = 0x4000;

    CFormSMS();
    ~CFormSMS() override;

    /** @brief Answers 95 and 96: a part's header or body was taken. */
    void OnSendAck(DWORD dwReference, int nStatus);
    /** @brief Answer 97: the outcome of one step of a send. */
    void OnSendResult(DWORD dwReference, int nSlot, int nStorage, int nBox, BOOL bSent);
    /** @brief Answer 103: the send was cancelled. */
    void OnCancelResult();
    /** @brief Hides (FALSE) or shows again (TRUE) the compose page's floating dialogs. */
    void ShowPage(BOOL bShow);

    BOOL m_sending = FALSE;   // set while a send runs
};
