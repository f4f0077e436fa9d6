// CFormInternet: the tab form (id 0x2000) from which the user opens and closes the data
// connection. The main window's event handling calls the operations below.
#pragma once

#include "rctabwnd.h"

class CFormInternet : public RCFormView {
    DECLARE_DYNCREATE(CFormInternet)
public:
    static constexpr int kFormId = 0x2000;

    CFormInternet();
    ~CFormInternet() override;

    /** @brief Ends the data connection; with bRetry, auto-connect may dial again. */
    void HangUp(BOOL bRetry);
    /** @brief The modem reports a data session the form had not registered. */
    void OnDataSessionStarted();
    /** @brief Clears the form's two marks of a running data call. */
    void ClearDataCallMarks();
    /** @brief Set while the form counts itself online. */
    BOOL IsOnline() const { return m_bOnline; }

protected:
    BOOL m_bOnline = FALSE;
};
