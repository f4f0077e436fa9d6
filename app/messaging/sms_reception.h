/**
 * @file sms_reception.h
 * @brief Reading messages from the modem and the card into g_smsList: slot maps, headers and
 *        bodies, new messages, the spam filter, voice-mail notices, save and delete results.
 *
 * The inbox form (CFormInbox) is a CSmsReception: the main window hands it the device events of
 * the modem's message answers (OnDeviceEvent reads them through their named views), and the
 * form's list shows what they filed. This part has no window; what it needs of the program (the
 * request ring, the settings, the list display, the news of new messages and voice mail) comes
 * through ISmsReceptionHost.
 *
 * The slot table maps (storage, box, slot) of a modem (0) or card (1) message, boxes 0-2, to its
 * node in g_smsList. Every entry refers to a message in the list: removing a message goes through
 * RemoveMessage (or ForgetMessage before the caller removes it itself), and a purge of the modem's
 * and the card's messages goes with ResetSlots. Answers naming a storage, box or slot outside the
 * table are ignored whole.
 *
 * The unread counters: while a new-message batch is open they count the batch (the main window
 * sets the total to the announced count; each unread header adds to its category, a dropped one
 * takes one from the total), so that the popup shows once, when all have come, with the new
 * messages only. Otherwise the inbox's fill counts every unread inbox message.
 *
 * New messages: answer 107 announces slots. Each announced slot is followed from its header to
 * its body; only bodies of announced slots count towards the batch, and only they meet the spam
 * filter. An announcement whose header answer was not filed (refused, or the card was not
 * ready: OnHeaderDropped) ends there; one whose header answer never reached the form ends once a
 * text of its batch arrives (the header reads go out in order, so by then its answer has been
 * and gone). A batch therefore never stays open, and a message that was already there never
 * meets the spam filter.
 *
 * Portable: no windows.h. UI thread only.
 */
#pragma once

#include <afxcore.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sms_list.h"

/** The SMS settings reception reads (a copy of the user's SMS settings block). */
struct SmsReceptionSettings {
    static constexpr uint8_t kSpamFilter = 0x10;     ///< Option: the spam filter is on
    static constexpr uint8_t kVoiceMailCentre = 0x20;///< Option: notices carry the call-centre number
    static constexpr uint8_t kSaveOnPc = 2;          ///< def_save_location: new messages go to the PC

    uint8_t option = 0;
    uint8_t saveLocation = kSaveOnPc;
    std::string callCentre;
    std::vector<std::string> spamNumbers; ///< empty entries never match
    std::vector<std::string> spamWords;
};

/** What reception needs of the program around it. */
class ISmsReceptionHost {
public:
    virtual ~ISmsReceptionHost() = default;
    /**
     * Queues a request packet (91, 93, 100, 101, 102) when the link is up, with the busy state
     * its code calls for; false when it was not queued (link down).
     */
    virtual bool QueueRequest(const std::vector<uint8_t>& packet) = 0;
    virtual SmsReceptionSettings Settings() = 0;
    /** The selected tab of the box strip (0 the compose page, 1-5 the boxes). */
    virtual int CurrentTab() = 0;
    /** Refills the message list for a tab (1-5). */
    virtual void FillList(int tab) = 0;
    /** The modem or the card refused to keep a moved or copied message: it stayed where it was. */
    virtual void MoveRefused() {}
    /** A new message was filed in the PC's inbox: the popup of earlier news goes. */
    virtual void NewMessageFiled() {}
    /** Every announced new message has come: the counts of the batch (by priority, pages). */
    virtual void NewMessagesCounted(int /*total*/, int /*normal*/, int /*interactive*/, int /*urgent*/,
                                    int /*emergency*/, int /*page*/) {}
    /** A voice-mail notice with its count of waiting messages. */
    virtual void VoiceMailArrived(int /*count*/) {}
};

class CSmsReception {
public:
    static constexpr int kStorages = 2;      ///< modem and card
    static constexpr int kBoxes = 3;         ///< inbox, sent, unsent
    static constexpr int kSlots = 200;
    static constexpr int kCardSlots = 80;
    static constexpr int kMapBytes = 25;
    static constexpr int kNewListMax = 80;
    static constexpr const char* kVoiceMailText = "You've got %d voice mail.";

    explicit CSmsReception(ISmsReceptionHost* host = nullptr) : m_host(host) { ResetState(); }
    virtual ~CSmsReception() = default;
    void SetReceptionHost(ISmsReceptionHost* host) { m_host = host; }

    /**
     * @brief A device event of the message answers (91-94, 99-102, 107, 108; @p pRecord is the
     * answer packet, read through its named view): filed as its answer says. False for an
     * event that is not reception's; true for one of its own, also when the record is missing.
     */
    bool OnDeviceEvent(uint32_t nEvent, const BYTE* pRecord);

    /** @brief Answer 91: the slot map of a modem box (25 bytes). */
    void OnDeviceSlotMap(int nBox, const BYTE* pBitmap);
    /** @brief Answer 93: the slot map of a card box (10 bytes). */
    void OnCardSlotMap(int nBox, const BYTE* pBitmap);
    /** @brief Answer 94: how many messages a box holds; its slot map is read again. */
    void OnBoxCount(int nStorage, int nBox, int nCount);
    /** @brief Answer 107: the slots of new messages. */
    void OnNewMessageList(const BYTE* pSlots, int nCount);
    /** @brief Answer 100: a message header; pRecord is the 76-byte addressing record. */
    void OnMessageHeader(int nStorage, int nBox, int nSlot, int nReadFlag, const BYTE* pRecord);
    /**
     * @brief A header answer that was not filed (refused, or the card was not ready): an
     * announced new message at that place will not come.
     */
    void OnHeaderDropped(int nStorage, int nBox, int nSlot);
    /** @brief Answer 101: a message text; pText is the length byte and up to 160 characters. */
    void OnMessageBody(int nStorage, int nBox, int nSlot, const BYTE* pText);
    /** @brief Answer 108: a voice-mail notice (8 stamp bytes, number, its length, text record). */
    void OnVoiceMailNotice(int nCount, const BYTE* pStamp, const BYTE* pNumber, int nNumberLength,
                           const BYTE* pText);
    /** @brief Answer 99 (13 bytes): the result of saving a message to the modem or the card. */
    void OnSaveResult(const BYTE* pPacket);
    /** @brief Answer 102 (9 bytes): the result of deleting a modem or card message. */
    void OnDeleteResult(const BYTE* pPacket);

    /** @brief Storage use: the modem's inbox (200 slots) and the card's (its capacity). */
    int GetDeviceInboxFreePercent() const;
    int GetDeviceInboxCount() const;
    int GetCardInboxCount() const;
    int GetCardInboxFreePercent() const;

    /**
     * @brief Sets the unread counters from the unread inbox messages of every storage: the
     * total, and pages (kind not 0) or by priority (0 normal, 1 urgent, 2 emergency, 3
     * interactive; another priority counts in the total only).
     */
    void CountUnreadCategories();
    /** @brief True while announced new messages have not all come (their headers and texts). */
    bool IsBatchOpen() const { return !m_announced.empty(); }
    /** @brief Empties the modem's and the card's table entries and box counts (after a purge). */
    void ResetSlots();
    /** @brief A user's data were loaded: counts, capacities, markers and table cleared. */
    void ResetState();
    /** @brief Clears every table and new-message entry that refers to @p pos. */
    void ForgetMessage(POSITION pos);
    /** @brief ForgetMessage, then removes the message from g_smsList. */
    void RemoveMessage(POSITION pos);
    /** @brief The table entry of a modem or card slot; null when empty or out of range. */
    POSITION SlotEntry(int nStorage, int nBox, int nSlot) const;
    /** @brief Sets a table entry; false when out of range. */
    bool SetSlotEntry(int nStorage, int nBox, int nSlot, POSITION pos);
    /**
     * @brief A sent message's copy was stored at @p pos with the storage, box and slot the
     * modem named (answer 97): a modem or card copy is filed under that slot, so that deleting
     * it reaches the modem. A slot the table gave another message has the box read again.
     */
    void FileSentCopy(POSITION pos);

    // The inbox's commands on one message. They keep g_smsList, its unread count, the slot
    // table and the modem in step; a modem or card message changes in the list when the modem
    // answers (save 99, delete 102).

    /** What became of a copy or a move. */
    enum class Transfer {
        kDone,      ///< finished (a PC target)
        kWaiting,   ///< the copy is being stored; a moved message leaves once the modem kept it
        kNotSaved,  ///< nothing could be sent to the modem: the message stays as it was
        kSkipped,   ///< already there, in a box the target lacks, or already being moved
    };
    /** @brief Marks a message read or unread; a modem or card message also on the modem
     *  (request 104, while the link is up). False when it already was. */
    bool SetMessageRead(POSITION pos, bool bRead);
    /** @brief Deletes a message: a PC one (or one not filed in a slot) at once, a modem or card
     *  one with request 102, whose answer removes it. False when that request was not queued. */
    bool DeleteMessage(POSITION pos);
    /** @brief Stores the message at @p pos, which names its target storage and box, on the
     *  modem or the card: a new reference goes into it, then requests 98 and 99 (numbers cut to
     *  32 characters, the text to 160). True for a PC message; false when not queued. */
    bool CopyMessageToDevice(POSITION pos);
    /** @brief Copies or moves a message to storage 0 (modem), 1 (card) or 2 (PC). A move to
     *  the modem or the card changes the message only once the modem kept it (a modem or card
     *  original is then deleted there); refused, it stays where it was and the host is told. */
    Transfer TransferMessage(POSITION pos, int nTarget, bool bMove);
    /** @brief A spam message back to the inbox: on the PC, or, unless new messages are kept
     *  on the PC, moved into the modem's inbox (the PC record stays until the modem kept it). */
    Transfer RestoreToInbox(POSITION pos);
    /** @brief Whether @p nCount more messages fit box @p nBox of storage @p nTarget (the PC
     *  always; the modem 200 a box; the card its capacity; no other box of the modem or card). */
    bool HasRoom(int nTarget, int nBox, int nCount) const;
    /** @brief True while a move of this message waits for the modem's answer. */
    bool IsMoving(POSITION pos) const;

    /** @brief "%02d-%02d-%02d %02d:%02d:%02d" of a time stamp. */
    static CString TimeText(const SmsTimeStamp& stamp);
    /** @brief A received text: cut at 160 characters and at the first zero; line ends CR LF. */
    static CString BodyText(const BYTE* pText);
    /** @brief The spam verdict on one message. */
    static bool IsSpam(const SmsReceptionSettings& settings, const CSMSMsg& msg);

    // The state the inbox shares (see the file comment).
    POSITION m_slotTable[3][kBoxes][kSlots];
    int m_boxCount[kStorages][kBoxes];
    int m_boxCapacity[kBoxes];
    BYTE m_slotMap[kStorages][kBoxes][kMapBytes];
    int m_lastStorage, m_lastBox, m_lastSlot;
    CList<POSITION, POSITION> m_newPcList;  ///< new PC messages waiting for their text, oldest first
    BYTE m_newPending = 0;                   ///< announced new messages whose text has not come
    int m_newBatch = 0;                      ///< set while m_newPending is above 0
    int m_unreadTotal = 0, m_unreadNormal = 0, m_unreadInteractive = 0;
    int m_unreadUrgent = 0, m_unreadEmergency = 0, m_unreadPage = 0;

protected:
    ISmsReceptionHost* m_host;

private:
    /** One announced new message: where its header and text are read. */
    struct Announced {
        int storage;
        int box;
        int slot;
        unsigned batch;   ///< which announcement (answer 107) named it
        bool headerSeen;
    };

    static bool InTable(int storage, int box, int slot);
    void SlotMap(int storage, int box, const BYTE* bitmap, int bytes);
    void RemoveBoxMessages(int storage, int box);
    void QueueHeaderRead(int storage, int box, int slot);
    bool Queue(const std::vector<uint8_t>& packet);
    void RefreshCurrentTab();
    /** Takes the announcement of (storage, box, slot) once its text came; false if none. */
    bool TakeAnnounced(int storage, int box, int slot);
    void UpdateBatch();
    SmsReceptionSettings Settings() const;
    void ApplySpamFilter(POSITION pos, int storage, int box, int slot);
    void CountInCategory(const CSMSMsg& m);
    bool IsFiled(POSITION pos) const;
    uint32_t NewReference() const;
    /** A move's save was kept (true) or refused: the message changes over, or stays. */
    void EndMove(uint32_t reference, bool kept);

    /** A move (or a copy: no source) to the modem or the card waiting for its save's answer. */
    struct Move {
        uint32_t reference;
        POSITION source;
        int target;
        CSMSMsg before;   // the source as the move found it
    };
    std::vector<Move> m_moves;

    std::vector<Announced> m_announced;
    unsigned m_batchSerial = 0;
};
