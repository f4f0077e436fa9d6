// CFormPhoneBook: the phone-book tab form (id 0x5000). The main window's event handling hands it
// the modem's phone-book answers through the operations below.
#pragma once

#include "rctabwnd.h"

class CFormPhoneBook : public RCFormView {
    DECLARE_DYNCREATE(CFormPhoneBook)
public:
    static constexpr int kFormId = 0x5000;
    // The card book never holds more than this many contacts.
    static constexpr int kMaxCardCapacity = 250;

    CFormPhoneBook();
    ~CFormPhoneBook() override;

    /** @brief Answers 61 (book 0, the modem's memory: 25 bytes) and 63 (book 1, the card: 32 bytes). */
    void OnBookSlotMap(int nBook, const BYTE *pMap);
    /** @brief Answers 67, 68 and 69: one part of an entry; pBody holds nLength bytes. */
    void OnBookEntryMain(int nBook, int nSlot, const BYTE *pBody, int nLength);
    void OnBookEntryNumbers(int nBook, int nSlot, const BYTE *pBody, int nLength);
    void OnBookEntryMemo(int nBook, int nSlot, const BYTE *pBody, int nLength);
    /** @brief Answer 72: a group name of the card (at most 32 characters). */
    void OnGroupName(int nIndex, LPCTSTR lpszName);
    /** @brief Answers 64, 65/66 and 70 (storage, slot, flag, status of the device). */
    void OnBookWriteResult(int nStorage, int nSlot, int nFlag, int nStatus);
    void OnBookPartWriteResult(int nStorage, int nSlot, int nFlag, int nStatus);
    void OnBookDeleteResult(int nStorage, int nSlot, int nFlag, int nStatus);
    /** @brief Link up: the tab of the modem's memory; link down: the modem and card tabs go. */
    void AddDeviceTab();
    void RemoveDeviceTabs();
    /** @brief The card's state changed: its tab follows. */
    void UpdateCardTab();

    int m_cardCapacity = 0;   // contacts the card holds, as the modem reports it (at most 250)
};
