// CFormLog: the tab form (id 0x6000) with the call log and the data-usage log. The main window's
// event handling hands it the modem's call history.
#pragma once

#include "rctabwnd.h"

class CFormLog : public RCFormView {
    DECLARE_DYNCREATE(CFormLog)
public:
    static constexpr int kFormId = 0x6000;

    CFormLog();
    ~CFormLog() override;

    /** @brief Answer 180: the number of entries in a list of the modem's call history. */
    void OnCallLogCount(int nList, int nCount);
    /** @brief Answer 182: which slots of a list hold entries. */
    void OnCallLogSlots(int nList, const BYTE *pBitmap);
    /** @brief Answer 183: one entry (the whole answer record). */
    void OnCallLogEntry(int nSlot, int nList, const BYTE *pRecord);
    /** @brief Refills the list (the names shown come from the phone book). */
    void RefreshList();
};
