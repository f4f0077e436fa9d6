/**
 * @file book_sync.cpp
 * @brief CPhoneBookSync: the device and card books read into g_phoneBook and kept in step.
 */
#include "book_sync.h"

#include <cstring>

namespace {

CPhoneBookSync::Queue& ReadQueue()
{
    static CPhoneBookSync::Queue queue;
    return queue;
}

std::function<bool()>& LinkUpCheck()
{
    static std::function<bool()> check;
    return check;
}

} // namespace

void CPhoneBookSync::SetLinkUpCheck(std::function<bool()> isUp)
{
    LinkUpCheck() = std::move(isUp);
}

bool CPhoneBookSync::IsLinkUp()
{
    return LinkUpCheck() && LinkUpCheck()();
}

bool CPhoneBookSync::RequestDelete(int nBook, int nSlot)
{
    if ((nBook != book::kDeviceBook && nBook != book::kCardBook) || nSlot < 0 || nSlot > 0xFFFF || !ReadQueue())
        return false;
    return ReadQueue()(book::BuildSlotRequest(kReqBookDelete, {static_cast<uint8_t>(nBook), static_cast<uint16_t>(nSlot)}));
}

CPhoneBookSync::CPhoneBookSync(CPersonList& book, CPhoneBookGroups& groups)
    : m_groupNames(groups.m_groupNames), m_groupCounts(groups.m_groupCounts), m_book(book), m_groups(groups)
{
    ResetSlots();
}

CPhoneBookSync::~CPhoneBookSync() = default;

void CPhoneBookSync::SetRequestQueue(Queue queue)
{
    ReadQueue() = std::move(queue);
}

void CPhoneBookSync::ResetSlots()
{
    std::memset(m_slotUsed, 0, sizeof m_slotUsed);
    m_deviceCount = 0;
    m_cardCount = 0;
    for (int b = 0; b < kBooks; ++b) {
        m_pending[b].assign(kSlotColumns, 0);
        m_wholeRead[b] = false;
    }
}

int CPhoneBookSync::SlotLimit(int nBook) const
{
    if (nBook == book::kDeviceBook)
        return kDeviceSlots;
    if (nBook == book::kCardBook)
        return m_cardCapacity < 0 ? 0 : (m_cardCapacity > kMaxCardCapacity ? kMaxCardCapacity : m_cardCapacity);
    return 0;
}

bool CPhoneBookSync::InRange(int nBook, int nSlot) const
{
    // The card's row is checked against all of its 250 columns: the capacity may be reported
    // after a slot of the card was named.
    const int columns = nBook == book::kDeviceBook ? kDeviceSlots : kSlotColumns;
    return (nBook == book::kDeviceBook || nBook == book::kCardBook) && nSlot >= 0 && nSlot < columns;
}

bool CPhoneBookSync::IsSlotUsed(int nBook, int nSlot) const
{
    return InRange(nBook, nSlot) && m_slotUsed[nBook][nSlot] != 0;
}

bool CPhoneBookSync::IsReading(int nBook) const
{
    if (nBook != book::kDeviceBook && nBook != book::kCardBook)
        return false;
    for (uint8_t parts : m_pending[nBook])
        if (parts != 0)
            return true;
    return false;
}

int CPhoneBookSync::FindFreeSlot(int nBook, int nFrom) const
{
    const int full = nBook == book::kDeviceBook ? kDeviceSlots : kMaxCardCapacity;
    if (nBook != book::kDeviceBook && nBook != book::kCardBook)
        return full;
    const int limit = SlotLimit(nBook);
    for (int s = nFrom < 0 ? 0 : nFrom; s < limit; ++s)
        if (m_slotUsed[nBook][s] == 0)
            return s;
    return full;
}

bool CPhoneBookSync::MarkSlotSent(int nBook, int nSlot)
{
    if (!InRange(nBook, nSlot))
        return false;
    m_slotUsed[nBook][nSlot] = 1;
    return true;
}

POSITION FindBookContact(const CPersonList& book, int storage, int slot)
{
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        const CPerson& p = book.GetNext(pos);
        if (p.m_storage == storage && p.m_slot == slot)
            return at;
    }
    return nullptr;
}

POSITION CPhoneBookSync::FindContact(int nStorage, int nSlot) const
{
    return FindBookContact(m_book, nStorage, nSlot);
}

void CPhoneBookSync::RemoveContact(POSITION pos)
{
    m_book.RemoveAt(pos);
}

void CPhoneBookSync::DropDeviceContacts()
{
    m_book.RemoveByStorage(kStorageDevice);
    m_book.RemoveByStorage(kStorageCard);
    ResetSlots();
}

// ---- Reading ------------------------------------------------------------------------------

void CPhoneBookSync::OnBookSlotMap(int nBook, const BYTE* pMap)
{
    if (pMap == nullptr || (nBook != book::kDeviceBook && nBook != book::kCardBook))
        return;
    const bool device = nBook == book::kDeviceBook;
    const book::BookSlotMap map(pMap, device ? book::BookSlotMap::kDeviceBytes : book::BookSlotMap::kCardBytes,
                                device ? kDeviceSlots : kSlotColumns);
    std::memset(m_slotUsed[nBook], 0, sizeof m_slotUsed[nBook]);
    int& count = device ? m_deviceCount : m_cardCount;
    count = 0;
    for (unsigned s = 0; s < map.Slots(); ++s) {
        if (map.IsUsed(s)) {
            m_slotUsed[nBook][s] = 1;
            ++count;
        }
    }
    ReadBookEntries(nBook);
}

bool CPhoneBookSync::QueueSlotReads(int nBook, int nSlot)
{
    const Queue& queue = ReadQueue();
    const book::SlotRef ref{static_cast<uint8_t>(nBook), static_cast<uint16_t>(nSlot)};
    if (!queue || !queue(book::BuildSlotRequest(kReqBookReadMain, ref)))
        return false;
    uint8_t parts = 1u << kPartMain;
    if (nBook == book::kDeviceBook) {
        if (queue(book::BuildSlotRequest(kReqBookReadNumbers, ref)))
            parts |= 1u << kPartNumbers;
        if (queue(book::BuildSlotRequest(kReqBookReadMemo, ref)))
            parts |= 1u << kPartMemo;
    }
    m_pending[nBook][nSlot] = parts;
    return true;
}

void CPhoneBookSync::ReadBookEntries(int nBook)
{
    if (nBook != book::kDeviceBook && nBook != book::kCardBook)
        return;
    // A read replaces the book: its old contacts go, and answers of an earlier read still on
    // their way find no slot waiting for them.
    m_book.RemoveByStorage(Storage(nBook));
    m_pending[nBook].assign(kSlotColumns, 0);
    m_wholeRead[nBook] = false;
    const int limit = nBook == book::kDeviceBook ? kDeviceSlots : SlotLimit(nBook);
    bool any = false;
    for (int s = 0; s < limit; ++s)
        if (m_slotUsed[nBook][s] != 0 && QueueSlotReads(nBook, s))
            any = true;
    m_wholeRead[nBook] = any;
}

void CPhoneBookSync::PartDone(int nBook, int nSlot, BookPart part)
{
    uint8_t& parts = m_pending[nBook][nSlot];
    parts &= static_cast<uint8_t>(~(1u << part));
    // A refused main part means no contact: its other parts would find nothing.
    if (part == kPartMain && FindContact(Storage(nBook), nSlot) == nullptr)
        parts = 0;
    if (parts != 0)
        return;
    if (IsReading(nBook))
        return;
    if (m_wholeRead[nBook]) {
        m_wholeRead[nBook] = false;
        OnBookRead(nBook);
    } else {
        OnContactsChanged();
    }
}

bool CPhoneBookSync::Awaited(int nBook, int nSlot, BookPart part) const
{
    return InRange(nBook, nSlot) && (m_pending[nBook][nSlot] & (1u << part)) != 0;
}

void CPhoneBookSync::OnBookEntryMain(int nBook, int nSlot, const BYTE* pBody, int nLength)
{
    if (!Awaited(nBook, nSlot, kPartMain))
        return;
    if (pBody != nullptr && nLength >= static_cast<int>(book::BookEntryMainRecord::kSize)) {
        const book::BookEntryMainRecord r = book::BookEntryMainRecord::Decode(pBody);
        // The contact belongs to the slot that was asked for: the record's own slot field is
        // not trusted over it (a contact filed under another slot would later be written over
        // that slot's contact, and its numbers and memo would never find it).
        POSITION pos = FindContact(Storage(nBook), nSlot);
        CPerson fresh;
        CPerson& p = pos != nullptr ? m_book.GetAt(pos) : fresh;
        if (pos == nullptr)
            p.Clear();
        p.m_storage = Storage(nBook);
        p.SetFromMainRecord(r);
        p.m_slot = static_cast<WORD>(nSlot);
        if (pos == nullptr)
            m_book.AddTail(p);
    }
    PartDone(nBook, nSlot, kPartMain);
}

void CPhoneBookSync::OnBookEntryNumbers(int nBook, int nSlot, const BYTE* pBody, int nLength)
{
    if (!Awaited(nBook, nSlot, kPartNumbers))
        return;
    const POSITION pos = FindContact(Storage(nBook), nSlot);
    if (pos != nullptr && pBody != nullptr && nLength >= static_cast<int>(book::BookEntryNumbersRecord::kSize))
        m_book.GetAt(pos).SetFromNumbersRecord(book::BookEntryNumbersRecord::Decode(pBody));
    PartDone(nBook, nSlot, kPartNumbers);
}

void CPhoneBookSync::OnBookEntryMemo(int nBook, int nSlot, const BYTE* pBody, int nLength)
{
    if (!Awaited(nBook, nSlot, kPartMemo))
        return;
    const POSITION pos = FindContact(Storage(nBook), nSlot);
    if (pos != nullptr && pBody != nullptr && nLength >= static_cast<int>(book::BookEntryMemoRecord::kSize))
        m_book.GetAt(pos).SetFromMemoRecord(book::BookEntryMemoRecord::Decode(pBody));
    PartDone(nBook, nSlot, kPartMemo);
}

void CPhoneBookSync::OnBookEntryRefused(int nBook, int nSlot, BookPart part)
{
    if (!Awaited(nBook, nSlot, part))
        return;
    PartDone(nBook, nSlot, part);
}

void CPhoneBookSync::OnGroupName(int nIndex, LPCTSTR lpszName)
{
    if (nIndex < 0 || nIndex >= kPhoneBookGroups)
        return;
    const CString name = CleanGroupName(CString(lpszName != nullptr ? lpszName : ""));
    // Group 0 is always the default group. An empty name from the modem does not erase a
    // group the PC still names: its contacts would lose their place in the tree, and a new
    // group would silently take them over.
    if (nIndex != 0 && !name.IsEmpty())
        m_groupNames[nIndex] = name;
    if (nIndex == kPhoneBookGroups - 1)
        OnGroupNamesChanged();
}

// ---- Writes and deletes -------------------------------------------------------------------

void CPhoneBookSync::RereadSlot(int nBook, int nSlot)
{
    if (const POSITION pos = FindContact(Storage(nBook), nSlot))
        RemoveContact(pos);
    QueueSlotReads(nBook, nSlot);
}

void CPhoneBookSync::OnBookWriteResult(int nBook, int nSlot, int nFlag, int nStatus)
{
    if (!InRange(nBook, nSlot))
        return;
    if (nStatus == 0) {
        m_slotUsed[nBook][nSlot] = 1;
        // A rewrite changes no counter.
        if (nFlag == 0)
            ++(nBook == book::kDeviceBook ? m_deviceCount : m_cardCount);
        return;
    }
    if (nFlag != 0) {
        // A rewrite the modem refused: the slot still holds the old contact. It stays taken,
        // and is read again so that the list shows what the modem holds.
        RereadSlot(nBook, nSlot);
        OnContactsChanged();
        OnWriteRefused(nSlot);
        return;
    }
    m_slotUsed[nBook][nSlot] = 0;
    const POSITION pos = FindContact(Storage(nBook), nSlot);
    if (pos == nullptr)
        return;
    RemoveContact(pos);
    OnContactsChanged();
    OnWriteRefused(nSlot);
}

void CPhoneBookSync::OnBookPartWriteResult(int nBook, int nSlot, int, int nStatus)
{
    if (nStatus == 0 || nBook != book::kDeviceBook || !InRange(nBook, nSlot))
        return;
    if (FindContact(Storage(nBook), nSlot) == nullptr)
        return;
    // The modem holds the main part (the slot stays taken): read back what it has.
    RereadSlot(nBook, nSlot);
    OnContactsChanged();
    OnWriteRefused(nSlot);
}

void CPhoneBookSync::OnBookDeleteResult(int nBook, int nSlot, int, int nStatus)
{
    if (!InRange(nBook, nSlot))
        return;
    if (nStatus != 0) {
        OnContactsChanged();
        return;
    }
    const POSITION pos = FindContact(Storage(nBook), nSlot);
    if (pos == nullptr)
        return;
    const int group = m_book.GetAt(pos).m_groupIndex;
    RemoveContact(pos);
    if (m_slotUsed[nBook][nSlot] != 0) {
        m_slotUsed[nBook][nSlot] = 0;
        int& count = nBook == book::kDeviceBook ? m_deviceCount : m_cardCount;
        if (count > 0)
            --count;
    }
    if (group >= 0 && group < kPhoneBookGroups && m_groupCounts[group] > 0)
        --m_groupCounts[group];
    OnContactsChanged();
}

// ---- View hooks (nothing without a view) --------------------------------------------------

void CPhoneBookSync::OnBookRead(int) {}
void CPhoneBookSync::OnContactsChanged() {}
void CPhoneBookSync::OnGroupNamesChanged() {}
void CPhoneBookSync::OnWriteRefused(int) {}
