/**
 * @file person.cpp
 * @brief CPerson, CPersonList and pbook.dat.
 */
#include "person.h"

// Keeps the contacts in memory, stores them in pbook.dat and turns their fields into the three
// records that requests 64, 65 and 66 carry. Loading goes through CPersonList::Serialize, which
// reads a count and then one CPerson after another; saving first drops the device and card
// contacts. The Send methods build a packet from their arguments, not from a list entry, and pass
// it to one request queue shared by all lists. SetRequestQueue has to be called before a Send
// method can succeed.
IMPLEMENT_SERIAL(CPerson, CObject, 0)

CPersonList g_phoneBook;

namespace {
BookRequestQueue& RequestQueue()
{
    // A local static is built on first use, so the queue exists even if another global's
    // constructor asks for it early.
    static BookRequestQueue queue;
    return queue;
}

int Queue(const std::vector<uint8_t>& packet, uint32_t busyKind)
{
    const BookRequestQueue& queue = RequestQueue();
    // The queue is tested before the call because none may have been set; that case gives 0, just
    // like a refused packet. A 1 means only that the packet was accepted, not that the device has
    // written it.
    return queue && queue(packet, busyKind) ? 1 : 0;
}
} // namespace

namespace {

std::string Str(const CString& s)
{
    return s.str();
}

CString Text(const std::string& s)
{
    return CString(s);
}

} // namespace

unsigned BookSlotCount(int storage, unsigned cardCapacity)
{
    if (storage == kStorageDevice)
        return book::kDeviceBookSlots;
    // The capacity is capped at the book's maximum, and a smaller card keeps its own number. PC
    // contacts have no slots, so they get 0 below.
    if (storage == kStorageCard)
        return cardCapacity < book::kCardBookMaxSlots ? cardCapacity : book::kCardBookMaxSlots;
    return 0;
}

// --- CPerson -----------------------------------------------------------------------------

CPerson::CPerson()
{
    Clear();
}

CPerson::CPerson(const CPerson& other) : CObject()
{
    *this = other;
}

CPerson::~CPerson() = default;

CPerson& CPerson::operator=(const CPerson& other)
{
    // Copies field by field, and the copy constructor relies on it. A new field has to be added
    // here, in Clear and, if it is to be kept in the file, in both halves of Serialize.
    m_storage = other.m_storage;
    m_slot = other.m_slot;
    m_name = other.m_name;
    m_groupName = other.m_groupName;
    m_groupIndex = other.m_groupIndex;
    m_mobile = other.m_mobile;
    m_home = other.m_home;
    m_office = other.m_office;
    m_number4 = other.m_number4;
    m_text64a = other.m_text64a;
    m_text64b = other.m_text64b;
    m_memo = other.m_memo;
    return *this;
}

void CPerson::Clear()
{
    m_name.Empty();
    m_groupName.Empty();
    m_mobile.Empty();
    m_home.Empty();
    m_office.Empty();
    m_number4.Empty();
    m_text64a.Empty();
    m_text64b.Empty();
    m_memo.Empty();
    m_storage = 0;
    m_slot = 0;
    m_groupIndex = 0;
}

void CPerson::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The order of the fields is the file format and must match the reading half exactly. No
        // version number is written with them, so a change of order or type makes existing files
        // unreadable.
        ar << m_storage << m_name << m_groupName << m_groupIndex << m_mobile << m_home << m_office
           << m_number4 << m_text64a << m_text64b << m_memo;
        return;
    }
    ar >> m_storage >> m_name >> m_groupName >> m_groupIndex >> m_mobile >> m_home >> m_office
        >> m_number4 >> m_text64a >> m_text64b >> m_memo;
    // The slot isn't in the file; resetting it keeps an old value from surviving when the object
    // is read into again.
    m_slot = 0;
    // Values that later index tables must be sound before the contact is used. A storage code
    // that is none of the three means the file is not what it should be from here on; a group
    // the program does not know is the default group, as for the modem's records.
    if (m_storage < kStoragePc || m_storage > kStorageCard) {
        CString detail;
        detail.Format("contact storage code %d is not 0, 1 or 2", m_storage);
        // Thrown before the list adds this contact, so those read earlier stay. A code of 3, for
        // example, ends the read here.
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName, detail);
    }
    // An index of 25 becomes 0, while m_groupName keeps the text from the file.
    if (m_groupIndex < 0 || m_groupIndex >= kPhoneBookGroups)
        m_groupIndex = 0;
}

book::BookEntryMainRecord CPerson::MainRecord() const
{
    book::BookEntryMainRecord r;
    r.slot = m_slot;
    // Indexes of 0-19 fit the record's single byte; a larger value would be cut to its low eight
    // bits.
    r.groupIndex = static_cast<uint8_t>(m_groupIndex);
    r.name = Str(m_name);
    r.mobile = Str(m_mobile);
    r.text = Str(m_text64b);
    return r;
}

book::BookEntryNumbersRecord CPerson::NumbersRecord() const
{
    book::BookEntryNumbersRecord r;
    r.home = Str(m_home);
    r.office = Str(m_office);
    r.number4 = Str(m_number4);
    r.text = Str(m_text64a);
    return r;
}

book::BookEntryMemoRecord CPerson::MemoRecord() const
{
    book::BookEntryMemoRecord r;
    r.memo = Str(m_memo);
    return r;
}

void CPerson::SetFromMainRecord(const book::BookEntryMainRecord& r)
{
    // The record brings the slot and the group but no storage code, so m_storage stays as it was
    // and is the caller's to set.
    m_slot = r.slot;
    // A group the program does not know falls back to the default group.
    m_groupIndex = r.groupIndex < kPhoneBookGroups ? r.groupIndex : 0;
    m_name = Text(r.name);
    m_mobile = Text(r.mobile);
    m_text64b = Text(r.text);
}

void CPerson::SetFromNumbersRecord(const book::BookEntryNumbersRecord& r)
{
    // Unlike the main record, this one sets no slot, so the caller must already know which contact
    // it belongs to.
    m_home = Text(r.home);
    m_office = Text(r.office);
    m_number4 = Text(r.number4);
    m_text64a = Text(r.text);
}

void CPerson::SetFromMemoRecord(const book::BookEntryMemoRecord& r)
{
    m_memo = Text(r.memo);
}

// --- CPersonList -------------------------------------------------------------------------

void CPersonList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The count comes first because the reader uses it to know how many contacts follow.
        ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
        for (POSITION pos = GetHeadPosition(); pos != nullptr;)
            GetNext(pos).Serialize(ar);
        return;
    }
    const DWORD_PTR count = ar.ReadCount();
    // One object serves for all records, which works because each read sets every field again.
    CPerson person;
    ReadRecords(ar, count, "contacts", [&] {
        // If this throws, AddTail isn't reached and the half-read contact never enters the list.
        person.Serialize(ar);
        AddTail(person);
    });
}

DataFileResult CPersonList::Load(const CString& userFolder)
{
    // Contacts entered on the PC before any user's book was loaded are not dropped by it.
    DataFileResult result = LoadArchiveList(m_file, *this, userFolder, "pbook.dat",
                                            [](const CPerson& p) { return p.m_storage == kStoragePc; });
    m_filePath = m_file.Path();
    return result;
}

DataFileResult CPersonList::Save()
{
    // The contacts are removed from the list itself, not from a copy, so positions held for device
    // or card contacts are no longer valid once the file is written. The removal must come before
    // Serialize, or the count and the records would include them.
    return m_file.Save("contacts", [this](const CString& path) {
        return SaveArchiveFile(path, [this](CArchive& ar) {
            // Device and card contacts return with the next synchronisation.
            RemoveByStorage(kStorageDevice);
            RemoveByStorage(kStorageCard);
            Serialize(ar);
        });
    });
}

void CPersonList::Unload()
{
    RemoveAll();
    m_file.Unload();
}

int CPersonList::RemoveByStorage(int storage)
{
    int removed = 0;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        // The position is kept because GetNext moves pos on; removing the element afterwards
        // leaves pos pointing at the next one.
        const POSITION at = pos;
        if (GetNext(pos).m_storage == storage) {
            RemoveAt(at);
            ++removed;
        }
    }
    return removed;
}

// --- requests 64, 65 and 66 --------------------------------------------------------------

void CPersonList::SetRequestQueue(BookRequestQueue queue)
{
    RequestQueue() = std::move(queue);
}

int CPersonList::SendBookEntryMain(uint8_t selector, uint8_t editFlag, uint16_t slot, int groupIndex,
                                   const CString& name, const CString& mobile, const CString& text)
{
    book::BookEntryMainRecord r;
    r.slot = slot;
    // The cast keeps only the low byte, so callers must pass a valid group index: 256 would arrive
    // as group 0.
    r.groupIndex = static_cast<uint8_t>(groupIndex);
    r.name = Str(name);
    r.mobile = Str(mobile);
    r.text = Str(text);
    // The slot goes into both the request header and the record. This request is queued with
    // kBusyBookWrite, while the numbers and the memo are queued with 0.
    return Queue(book::BuildWriteMain({selector, slot, editFlag}, r), kBusyBookWrite);
}

int CPersonList::SendBookEntryNumbers(uint8_t selector, uint8_t editFlag, uint16_t slot, const CString& home,
                                      const CString& office, const CString& number4, const CString& text)
{
    book::BookEntryNumbersRecord r;
    r.home = Str(home);
    r.office = Str(office);
    r.number4 = Str(number4);
    r.text = Str(text);
    // The slot travels in the header alone here, because the numbers record is given none.
    return Queue(book::BuildWriteNumbers({selector, slot, editFlag}, r), 0);
}

int CPersonList::SendBookEntryMemo(uint8_t selector, uint8_t editFlag, uint16_t slot, const CString& memo)
{
    book::BookEntryMemoRecord r;
    r.memo = Str(memo);
    // Only the memo text is sent, so changing a whole contact takes the main and numbers requests
    // as well.
    return Queue(book::BuildWriteMemo({selector, slot, editFlag}, r), 0);
}
