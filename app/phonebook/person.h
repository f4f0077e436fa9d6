/**
 * @file person.h
 * @brief The contact record CPerson and the one list of contacts, g_phoneBook.
 *
 * Every contact the program knows lives in g_phoneBook, whatever its storage: the PC (saved in
 * "pbook.dat" in the user's folder), the modem's memory or the card (both read from the modem
 * after each start and kept in memory only). The list is also the program's directory that
 * turns numbers into names.
 *
 * pbook.dat is a framework archive: the element count, then per contact int32 storage, name,
 * group name, int32 group index, mobile, home, office, fourth number, the two 64-byte texts
 * and the memo. The slot is not saved.
 */
#pragma once

#include <afxcore.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "book_records.h"
#include "data_file.h"

/**
 * Hands a request packet to the device link. Once the packet is queued, a non-zero
 * @p busyKind begins that busy state of the main window (event 4352). Returns false when the
 * link is down (nothing is queued).
 */
using BookRequestQueue = std::function<bool(const std::vector<uint8_t>& packet, uint32_t busyKind)>;

/** Storage codes of a contact. The book selector on the wire is the storage code minus one. */
enum PersonStorage { kStoragePc = 0, kStorageDevice = 1, kStorageCard = 2 };

constexpr int kPhoneBookGroups = 20; ///< groups 0-19; 0 is the default group

/**
 * @brief The slots a storage's book offers: 200 in the device book, the capacity the modem
 * reports for the card book (at most 250), none on the PC. A contact's slot is below this.
 */
unsigned BookSlotCount(int storage, unsigned cardCapacity);

/** One phone-book contact. */
class CPerson : public CObject {
    DECLARE_SERIAL(CPerson)
public:
    CPerson();
    CPerson(const CPerson& other);
    ~CPerson() override;
    CPerson& operator=(const CPerson& other);

    /** @brief All texts empty; storage, slot and group index 0. */
    void Clear();
    /** @brief Writes or reads the contact's part of pbook.dat. */
    void Serialize(CArchive& ar) override;

    /** @brief The main part of the contact as the modem's record (device and card book). */
    book::BookEntryMainRecord MainRecord() const;
    /** @brief The numbers part (device book). */
    book::BookEntryNumbersRecord NumbersRecord() const;
    /** @brief The memo part (device book). */
    book::BookEntryMemoRecord MemoRecord() const;
    /** @brief Takes name, group, mobile and text from the modem's main record. */
    void SetFromMainRecord(const book::BookEntryMainRecord& r);
    void SetFromNumbersRecord(const book::BookEntryNumbersRecord& r);
    void SetFromMemoRecord(const book::BookEntryMemoRecord& r);

    int m_storage;      ///< 0 PC, 1 device, 2 card
    WORD m_slot;        ///< slot in the device (0-199) or card book (0-249); never saved
    CString m_name;     ///< 32 bytes in the modem
    CString m_groupName;///< group name text; in pbook.dat and CSV only
    int m_groupIndex;   ///< 0-19
    CString m_mobile;
    CString m_home;
    CString m_office;
    CString m_number4;
    CString m_text64a;  ///< kept by the device book only
    CString m_text64b;  ///< kept by the device and the card book
    CString m_memo;     ///< device book only
};

/**
 * The list of contacts: no key, insertion order, duplicates allowed; lookups walk it from the
 * head and the first match wins. A node's position is the contact's identity within one run.
 */
class CPersonList : public CList<CPerson, const CPerson&> {
public:
    CPersonList() : CList<CPerson, const CPerson&>(10) {}

    /**
     * @brief Replaces the list with the user's pbook.dat. A missing file gives an empty book.
     * A file that cannot be read is moved aside (see CDataFileKeeper); the contacts read before
     * the fault stay, and the book saves as a new file. While the last save failed the book is
     * kept as it is (status kept). PC contacts added before the first load are kept after the
     * file's contacts.
     */
    DataFileResult Load(const CString& userFolder);
    /**
     * @brief Drops the device and card contacts and writes the rest to pbook.dat, by way of a
     * temporary file. Refused (nothing changed) while the list was not loaded.
     */
    DataFileResult Save();
    /** @brief True once Load has read the user's file (or found none, or moved it aside). */
    bool IsLoaded() const { return m_file.IsLoaded(); }
    /** @brief True while the last save failed: the book holds contacts the file lacks. */
    bool LastSaveFailed() const { return m_file.LastSaveFailed(); }
    /** @brief Forgets the user: empties the list and blocks Save until the next Load. */
    void Unload();

    /** @brief Removes every contact with that storage code; returns how many went. */
    int RemoveByStorage(int storage);
    /**
     * @brief Writes the count and the contacts, or reads them: a contact that cannot be read
     * ends the load with an archive exception; those read before it stay in the list.
     */
    void Serialize(CArchive& ar) override;

    /**
     * @brief Sends request 64, the main part of a contact, and begins busy kind 0x3000.
     * @param selector book selector (0 device, 1 card); @param editFlag 0 new, 1 rewrite
     * @return 1 when queued, 0 when the device link is down
     */
    int SendBookEntryMain(uint8_t selector, uint8_t editFlag, uint16_t slot, int groupIndex, const CString& name,
                          const CString& mobile, const CString& text);
    /** @brief Sends request 65, the numbers part (device book); no busy state. */
    int SendBookEntryNumbers(uint8_t selector, uint8_t editFlag, uint16_t slot, const CString& home,
                             const CString& office, const CString& number4, const CString& text);
    /** @brief Sends request 66, the memo (device book); no busy state. */
    int SendBookEntryMemo(uint8_t selector, uint8_t editFlag, uint16_t slot, const CString& memo);
    /** @brief Where the three builders queue their requests (set once by the application). */
    static void SetRequestQueue(BookRequestQueue queue);

    CString m_filePath; ///< full path of pbook.dat, set by Load

private:
    CDataFileKeeper m_file;
};

/** The one list of all contacts and the program's directory of names. */
extern CPersonList g_phoneBook;
