// CFormInbox: the inbox tab form (id 0xB000) with the message boxes. The main window's event
// handling hands it the modem's message answers and keeps its capacity and unread counters.
#pragma once

#include "afxwin.h"

class CFormInbox : public CFormView {
    DECLARE_DYNCREATE(CFormInbox)
public:
    static constexpr int kFormId = 0xB000;
    static constexpr UINT kTabControlId = 1035;
    static constexpr int kCardBoxes = 3;   // boxes 0 to 2 have a capacity on the card

    CFormInbox();
    ~CFormInbox() override;

    /** @brief Answer 91: the slot map of one of the modem's boxes (25 bytes). */
    void OnDeviceSlotMap(int nBox, const BYTE *pBitmap);
    /** @brief Answer 93: the slot map of one of the card's boxes (10 bytes). */
    void OnCardSlotMap(int nBox, const BYTE *pBitmap);
    /** @brief Answer 94: how many messages a box holds. */
    void OnBoxCount(int nStorage, int nBox, int nCount);
    /** @brief Answer 107: the slots of new messages. */
    void OnNewMessageList(const BYTE *pSlots, int nCount);
    /** @brief Answer 100: a message header; pRecord is the 76-byte addressing record. */
    void OnMessageHeader(int nStorage, int nBox, int nSlot, int nReadFlag, const BYTE *pRecord);
    /** @brief Answer 101: a message body; pText is the text record. */
    void OnMessageBody(int nStorage, int nBox, int nSlot, const BYTE *pText);
    /** @brief Answer 108: a voice-mail notice. */
    void OnVoiceMailNotice(int nCount, const BYTE *pStamp, const BYTE *pNumber, int nNumberLength,
                           const BYTE *pText);
    /** @brief Answers 99 and 102 (the whole answer packet). */
    void OnSaveResult(const BYTE *pPacket);
    void OnDeleteResult(const BYTE *pPacket);
    /** @brief Refills the list with the box of tab 1 to 5 and counts the unread messages. */
    void FillList(int nTab);
    /** @brief Forgets every slot of the modem's and the card's boxes (their messages are gone). */
    void ResetSlots();
    /** @brief The selected tab of the box strip (0: the compose page). */
    int GetCurrentTab() const;

    int m_boxCapacity[kCardBoxes] = {0, 0, 0};
    int m_unreadTotal = 0;
    int m_unreadNormal = 0;
    int m_unreadInteractive = 0;
    int m_unreadUrgent = 0;
    int m_unreadEmergency = 0;
    int m_unreadPage = 0;
};
