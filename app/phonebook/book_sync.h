/**
 * @file book_sync.h
 * @brief Keeping g_phoneBook in step with the modem's two books.
 *
 * The device book (200 slots in the modem's memory) and the card book (up to 250 slots, as
 * many as the modem reports) are never stored on the PC: after each start of the device link
 * both are read into g_phoneBook, and from then on the answers to writes and deletes keep the
 * slot table and the counters current. CPhoneBookSync holds those rules without any window;
 * the phone-book form derives from it and shows the results through the virtual hooks.
 *
 * Reading a book: its slot map (answers 61 and 63) rebuilds that book's row of the slot table
 * and queues one read of each occupied slot (request 67, and for the device book 68 and 69
 * too). Each request 67 opens one level of the busy state of device reads (the link begins it
 * when the request is queued, and ends it at the answer). The form is told once per book, when
 * the last occupied slot's last part has come (or was refused).
 *
 * Everything that comes from the modem is checked before it indexes anything: a book selector
 * other than 0 or 1, a slot outside its book, a group index above 19.
 *
 * UI thread only: the handlers run while the I/O thread waits for them.
 */
#pragma once

#include <afxcore.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "book_records.h"
#include "groups.h"
#include "person.h"

/** @brief The first contact of that storage (1 device, 2 card) and slot in @p book, or null. */
POSITION FindBookContact(const CPersonList& book, int storage, int slot);

/** The parts of a contact in the modem's answers: 67 main, 68 numbers, 69 memo. */
enum BookPart { kPartMain = 0, kPartNumbers = 1, kPartMemo = 2 };

class CPhoneBookSync {
public:
    /** Queues a request packet (through the builders' path, which begins its busy state). */
    using Queue = std::function<bool(const std::vector<uint8_t>& packet)>;

    static constexpr int kBooks = 2;                                   ///< selectors 0 device, 1 card
    static constexpr int kSlotColumns = book::kCardBookMaxSlots;       ///< 250
    static constexpr int kDeviceSlots = book::kDeviceBookSlots;        ///< 200
    static constexpr int kMaxCardCapacity = book::kCardBookMaxSlots;   ///< 250

    explicit CPhoneBookSync(CPersonList& book = g_phoneBook, CPhoneBookGroups& groups = g_phoneBookGroups);
    virtual ~CPhoneBookSync();
    CPhoneBookSync(const CPhoneBookSync&) = delete;
    CPhoneBookSync& operator=(const CPhoneBookSync&) = delete;

    /** @brief Where the reads and deletes go (the program: the device link; tests: a recorder). */
    static void SetRequestQueue(Queue queue);
    /** @brief How the phone book learns whether the device link is up (default: it is not). */
    static void SetLinkUpCheck(std::function<bool()> isUp);
    static bool IsLinkUp();
    /** @brief Asks the modem to delete a contact (request 70; its busy state begins with it). */
    static bool RequestDelete(int nBook, int nSlot);

    /** @brief Both rows of the slot table and both counters cleared; no read under way. */
    void ResetSlots();

    // ---- Answers of the modem ------------------------------------------------------------
    /** @brief Answers 61 (book 0: 25 bytes) and 63 (book 1: 32 bytes): rebuild, then read. */
    void OnBookSlotMap(int nBook, const BYTE* pMap);
    /** @brief Drops the book's contacts from g_phoneBook and queues the reads of its slots. */
    void ReadBookEntries(int nBook);
    /** @brief Answer 67: the main part (pBody holds nLength bytes of the record). */
    void OnBookEntryMain(int nBook, int nSlot, const BYTE* pBody, int nLength);
    /** @brief Answer 68: the numbers part of a device contact. */
    void OnBookEntryNumbers(int nBook, int nSlot, const BYTE* pBody, int nLength);
    /** @brief Answer 69: the memo of a device contact. */
    void OnBookEntryMemo(int nBook, int nSlot, const BYTE* pBody, int nLength);
    /** @brief An answer 67-69 with a non-zero status: that part of that slot will not come. */
    void OnBookEntryRefused(int nBook, int nSlot, BookPart part);
    /** @brief Answer 72: one of the card's group names. */
    void OnGroupName(int nIndex, LPCTSTR lpszName);
    /** @brief Answer 64 (the main part written; nFlag 0 new, 1 rewrite; nStatus 0 success). */
    void OnBookWriteResult(int nBook, int nSlot, int nFlag, int nStatus);
    /** @brief Answers 65 and 66 (numbers and memo parts of a device contact written). */
    void OnBookPartWriteResult(int nBook, int nSlot, int nFlag, int nStatus);
    /** @brief Answer 70 (a contact deleted). */
    void OnBookDeleteResult(int nBook, int nSlot, int nFlag, int nStatus);

    // ---- Slots ---------------------------------------------------------------------------
    /** @brief The slots of a book: 200 for the device, the card's capacity (0 until known). */
    int SlotLimit(int nBook) const;
    /**
     * @brief The first free slot from nFrom on; 200 (device) or 250 (card) when the book is
     * full. A free slot is one whose flag is clear, so a write under way keeps its slot.
     */
    int FindFreeSlot(int nBook, int nFrom) const;
    bool IsSlotUsed(int nBook, int nSlot) const;
    /**
     * @brief A write of a contact to that slot was sent: the slot is taken from now on, so
     * that no second contact picks it before the answer comes. False for a slot out of range.
     */
    bool MarkSlotSent(int nBook, int nSlot);
    /** @brief The contact of that storage (1 device, 2 card) and slot in g_phoneBook, or null. */
    POSITION FindContact(int nStorage, int nSlot) const;
    /** @brief True while a book's reads are under way (from its map to its last part). */
    bool IsReading(int nBook) const;

    /**
     * @brief The device and the card went away: their contacts leave g_phoneBook and the slot
     * table is cleared (the next link start reads both books again).
     */
    void DropDeviceContacts();

    BYTE m_slotUsed[kBooks][kSlotColumns];   ///< 1 = occupied (or a write of it under way)
    int m_deviceCount = 0;                   ///< contacts in the device book
    int m_cardCount = 0;                     ///< contacts in the card book
    int m_cardCapacity = 0;                  ///< reported by answer 62, at most 250; 0 until then
    CString (&m_groupNames)[kPhoneBookGroups];
    int (&m_groupCounts)[kPhoneBookGroups];

protected:
    // ---- What the view does with the results (the form overrides them) ---------------------
    /** @brief A book was read whole: show every storage. */
    virtual void OnBookRead(int nBook);
    /** @brief Contacts changed outside a whole-book read: refill the list and the tree. */
    virtual void OnContactsChanged();
    /** @brief The last group name of the start-up came: rebuild the tree. */
    virtual void OnGroupNamesChanged();
    /** @brief The modem refused to write the contact of that slot. */
    virtual void OnWriteRefused(int nSlot);

    CPersonList& m_book;
    CPhoneBookGroups& m_groups;

private:
    /** Whether nBook is a book and nSlot one of its slots (the slot table's bounds). */
    bool InRange(int nBook, int nSlot) const;
    /**
     * Whether that part of that slot is awaited; anything else (a slot out of range, an answer
     * nobody asked for, a second copy) is dropped.
     */
    bool Awaited(int nBook, int nSlot, BookPart part) const;
    /** Queues the reads of one slot; false when request 67 could not be queued. */
    bool QueueSlotReads(int nBook, int nSlot);
    /** One part of a slot's read is over (arrived or refused); tells the view when all are. */
    void PartDone(int nBook, int nSlot, BookPart part);
    /** Re-reads one slot after a refused write, so that the list shows what the modem holds. */
    void RereadSlot(int nBook, int nSlot);
    void RemoveContact(POSITION pos);
    static int Storage(int nBook) { return nBook + 1; }

    // Per book and slot, the parts of its read still awaited (one bit per BookPart); a slot is
    // read when its bits are clear.
    std::vector<uint8_t> m_pending[kBooks];
    bool m_wholeRead[kBooks] = {};
};
