/**
 * @file book_transfer.h
 * @brief Copying and moving contacts between the PC, the modem's memory and the card.
 *
 * A copy leaves the source where it is. A move removes the source only once the copy is
 * safely in its target: at once for a PC target, and for the modem's memory or the card when
 * the modem has answered every part of the write with success. A refused write, or a link
 * lost before the answer, leaves the source contact where it was.
 *
 * The card keeps a name, one number and the second text of a contact; before anything goes to
 * the card the user is told which fields of the chosen contacts it cannot keep, and may stop.
 * A card contact going elsewhere asks which number field its number goes into (the field
 * choice); Cancel there stops the command.
 *
 * UI thread only. The writes go out through CPersonList's builders (requests 64-66).
 */
#pragma once

#include <afxcore.h>

#include <memory>
#include <vector>

#include "book_sync.h"
#include "person.h"

/** What a copy or move needs of the phone-book form, the device link and the user. */
class ITransferHost {
public:
    virtual ~ITransferHost() = default;
    /** @brief Contacts in a book (0 device, 1 card), as the modem's answers counted them. */
    virtual int BookCount(int selector) const = 0;
    /** @brief The card's capacity as the modem reported it (at most 250). */
    virtual int CardCapacity() const = 0;
    /** @brief The first free slot of a book from @p from on; the book's size when it is full. */
    virtual int FindFreeSlot(int selector, int from) const = 0;
    /** @brief A write to that slot went out: the slot is taken from now on. */
    virtual void MarkSlotSent(int selector, int slot) = 0;
    /** @brief Whether @p number is already a number of a contact of @p storage. */
    virtual bool IsNumberRegistered(int storage, const CString& number) const = 0;
    /** @brief Asks the modem to delete a contact (request 70); false when it could not be sent. */
    virtual bool RequestDelete(int selector, int slot) = 0;
    /** @brief The field choice (CSelectNum) with @p question: 1 mobile, 2 home, 3 office; 0 Cancel. */
    virtual int ChooseField(const CString& question) = 0;
    /** @brief An OK/Cancel question; true for OK. */
    virtual bool Confirm(const CString& question) = 0;
    /** @brief A message box. */
    virtual void Tell(const CString& text) = 0;
    /** @brief The text told when the modem's memory has no room (the form's string 165). */
    virtual CString DeviceFullText() const = 0;
};

/** One row of the contact list: its contact in g_phoneBook and its check box. */
struct TransferRow {
    POSITION contact = nullptr;
    bool checked = false;
};

/** What a command did. */
struct TransferResult {
    int handled = 0;          ///< contacts copied or moved (their writes sent)
    bool stopped = false;     ///< ended early: a full book, a Cancel, a write that could not be sent
};

class CContactTransfer {
public:
    static constexpr int kDeviceSlots = 200;
    static constexpr int kMaxCardSlots = 250;

    explicit CContactTransfer(CPersonList& book = g_phoneBook) : m_book(book) {}

    /**
     * @brief Copies or moves to storage @p target (0 PC, 1 device, 2 card) the checked rows'
     * contacts that are not there yet or, when none of them was handled, the @p selected row's.
     */
    TransferResult Run(ITransferHost& host, const std::vector<TransferRow>& rows, POSITION selected, int target,
                       bool move);

    /**
     * @brief Answer 64, 65 or 66 (@p code) for a contact written to that book and slot. When it
     * completes the write of a moved contact, its source is removed: a PC source from
     * g_phoneBook (returns true: the list must be refilled), a device or card source through
     * request 70. A failure forgets the move; the source stays.
     */
    bool OnWriteAnswer(ITransferHost& host, int selector, int slot, int code, bool succeeded);
    /** @brief The link went down: moves still waiting for the modem keep their source. */
    void OnLinkDown() { m_pending.clear(); }
    /** @brief Moves waiting for the modem's answer. */
    size_t PendingMoves() const { return m_pending.size(); }

    /** The texts of the field choice and the full card. */
    static const char kMoveQuestion[];
    static const char kCopyQuestion[];
    static const char kCardFull[];

private:
    struct PendingMove {
        int selector;      ///< the target's book and slot
        int slot;
        int lastCode;      ///< the request whose answer completes the write (64 card, 66 device)
        CPerson source;    ///< the source as it was (a PC source is found again by its fields)
        int sourceSlot;
    };

    /** Copies or moves one contact; false when the command must stop. */
    bool TransferOne(ITransferHost& host, POSITION pos, int target, bool move, int choice, int& from);
    bool RemovePcContact(const CPerson& source);

    CPersonList& m_book;
    std::vector<PendingMove> m_pending;
};

/**
 * The phone book's copies and moves with the synchronisation they rest on: the slot table and
 * the counters of CPhoneBookSync, the registered-number rule, request 70, and the moves that
 * wait for the write answers. The phone-book form is one and asks the user through the hooks
 * below; without a view nothing is asked (a question is a Cancel) and nothing is told.
 */
class CPhoneBookTransfers : public CPhoneBookSync {
public:
    explicit CPhoneBookTransfers(CPersonList& book = g_phoneBook, CPhoneBookGroups& groups = g_phoneBookGroups);
    ~CPhoneBookTransfers() override;

    /** @brief Copies or moves to storage @p target (see CContactTransfer::Run). */
    TransferResult Transfer(const std::vector<TransferRow>& rows, POSITION selected, int target, bool move);
    /**
     * @brief A device event of the phone-book answers (61-72; @p lParam is the answer packet,
     * or the BookEntryRef of a read and the BookEntryResult of a write or delete): read
     * through its named view and handed to the handlers. False for an event that is not the
     * phone book's.
     */
    bool OnDeviceEvent(uint32_t nEvent, intptr_t lParam);
    /** @brief Answer 64: the slot table and the counters, then a move that waited for it. */
    void OnBookWriteResult(int nBook, int nSlot, int nFlag, int nStatus);
    /** @brief Answers 65 and 66 (@p nCode says which). */
    void OnBookPartWriteResult(int nBook, int nSlot, int nFlag, int nStatus, int nCode);
    /** @brief The link went down: moves still waiting for the modem keep their source. */
    void ForgetMoves() { m_transfer.OnLinkDown(); }
    /** @brief Moves waiting for the modem's answer. */
    size_t PendingMoves() const { return m_transfer.PendingMoves(); }

protected:
    /** @brief The field choice: 1 mobile, 2 home, 3 office; 0 Cancel. */
    virtual int ChooseField(const CString& question);
    /** @brief An OK/Cancel question; true for OK. */
    virtual bool Confirm(const CString& question);
    /** @brief A message to the user. */
    virtual void Tell(const CString& text);
    /** @brief The text told when the modem's memory has no room (string 165). */
    virtual CString DeviceFullText() const;

private:
    class Host;
    CContactTransfer m_transfer;
    std::unique_ptr<Host> m_host;
};

/**
 * @brief The fields of @p contact the card would not keep, by name ("Home", "Memo"...); the
 * number the card takes as its mobile number when the mobile is empty is not among them.
 */
std::vector<CString> FieldsTheCardDrops(const CPerson& contact);
/** @brief True when the two contacts hold the same texts, storage and group (not the slot). */
bool SameContact(const CPerson& a, const CPerson& b);
