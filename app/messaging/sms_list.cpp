/**
 * @file sms_list.cpp
 * @brief CSMSMsg, CSMSList and sms.dat.
 */
#include "sms_list.h"

// Holds the messages in memory and in sms.dat, along with two things derived from them: the
// positions of the pending messages and the number of unread inbox messages. Load fills the list
// and then computes both; Save first drops the messages that are not on the PC and then writes the
// rest. The pending list points into the main list, so the removal methods here bring it up to
// date whenever a pending message goes. They leave the unread count alone; CountUnread recomputes
// it and Unload sets it to zero.
IMPLEMENT_SERIAL(CSMSMsg, CObject, 0)

CSMSList g_smsList;
// An alias, not a copy: a write through either name changes the same counter.
int& g_unreadSmsCount = g_smsList.m_unreadCount;

// --- CSMSMsg -----------------------------------------------------------------------------

CSMSMsg::CSMSMsg()
{
    Clear();
}

CSMSMsg::CSMSMsg(const CSMSMsg& other) : CObject()
{
    *this = other;
}

CSMSMsg::~CSMSMsg() = default;

// The copy constructor relies on this too, so a new field must be added here, in Clear and in both
// halves of Serialize, or copies and saved files lose it.
CSMSMsg& CSMSMsg::operator=(const CSMSMsg& other)
{
    slot = other.slot;
    storage = other.storage;
    box = other.box;
    name = other.name;
    from_number = other.from_number;
    to_number = other.to_number;
    time_text = other.time_text;
    body = other.body;
    priority = other.priority;
    read = other.read;
    kind = other.kind;
    reference = other.reference;
    stamp = other.stamp;
    return *this;
}

void CSMSMsg::Clear()
{
    slot = 0;
    storage = 0;
    box = 0;
    name.Empty();
    from_number.Empty();
    to_number.Empty();
    time_text.Empty();
    body.Empty();
    priority = 0;
    read = 0;
    kind = 0;
    reference = 0;
    stamp = SmsTimeStamp();
}

// The field order is the file format, and both halves must match it: to_number comes before
// from_number, and slot after read. CSMSList calls this directly, so no class or schema
// information precedes a record.
void CSMSMsg::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << storage << box << name << to_number << from_number << time_text << body << priority << read
           << slot << kind << reference;
        ar << stamp.year << stamp.month << stamp.day << stamp.hour << stamp.minute << stamp.second
           << stamp.extra;
        return;
    }
    ar >> storage >> box >> name >> to_number >> from_number >> time_text >> body >> priority >> read >> slot
        >> kind >> reference;
    ar >> stamp.year >> stamp.month >> stamp.day >> stamp.hour >> stamp.minute >> stamp.second >> stamp.extra;
    // Storage and box index the inbox form's tables: unknown codes are damage.
    if (storage > sms::kPcPending || !sms::IsKnownBox(box)) {
        // The throw comes before the list's AddTail, so the bad record is not added, while the
        // ones read before it already are.
        CString detail;
        detail.Format("message storage %u or box %u is not known", storage, box);
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName, detail);
    }
}

sms::SmsRecipientRecord CSMSMsg::RecipientRecord() const
{
    sms::SmsRecipientRecord r;
    r.kind = kind;
    r.priority = priority;
    r.stamp = stamp;
    r.first = to_number.str();
    r.second = from_number.str();
    return r;
}

// Mirrors RecipientRecord: first is the recipient's number, second the sender's. The other fields,
// such as box and body, keep their values.
void CSMSMsg::SetFromRecipientRecord(const sms::SmsRecipientRecord& r)
{
    kind = r.kind;
    priority = r.priority;
    stamp = r.stamp;
    to_number = CString(r.first);
    from_number = CString(r.second);
}

// --- CSMSList ----------------------------------------------------------------------------

void CSMSList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
        for (POSITION pos = GetHeadPosition(); pos != nullptr;)
            GetNext(pos).Serialize(ar);
        return;
    }
    const DWORD_PTR count = ar.ReadCount();
    // One object serves all records, which works because Serialize overwrites each of its fields.
    // The records are appended; nothing here empties the list first.
    CSMSMsg msg;
    ReadRecords(ar, count, "messages", [&] {
        msg.Serialize(ar);
        AddTail(msg);
    });
}

DataFileResult CSMSList::Load(const CString& userFolder)
{
    // Messages filed on the PC before any user's list was loaded are not dropped by it.
    DataFileResult result =
        LoadArchiveList(m_file, *this, userFolder, "sms.dat", [](const CSMSMsg& m) { return m.IsOnPc(); });
    m_path = m_file.Path();
    // Neither the pending list nor the unread count is in the file, so both are computed from the
    // list, whatever the load's result.
    BuildPendingList();
    CountUnread();
    return result;
}

DataFileResult CSMSList::Save()
{
    return m_file.Save("messages", [this](const CString& path) {
        return SaveArchiveFile(path, [this](CArchive& ar) {
            // Must come before Serialize, which writes the count first. It also removes the modem
            // and card messages from memory, so positions of those held across a Save become
            // invalid.
            PurgeDeviceMessages();
            Serialize(ar);
        });
    });
}

void CSMSList::Unload()
{
    RemoveAll();
    // RemoveAll does not reset this count.
    m_unreadCount = 0;
    m_file.Unload();
}

void CSMSList::PurgeDeviceMessages()
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        // Kept before GetNext moves on, so that removing this element leaves pos valid.
        const POSITION at = pos;
        if (!GetNext(pos).IsOnPc()) {
            // The base version avoids rebuilding the pending list for each message, so m_removals
            // is raised by hand.
            Base::RemoveAt(at);
            ++m_removals;
        }
    }
    // Only modem and card messages went, but the pending list is rebuilt so that it can never
    // hold a position that is gone.
    BuildPendingList();
}

// Searches from the head, so of several messages with the same reference the first is found; null
// means none.
POSITION CSMSList::FindByReference(LONG reference) const
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        if (GetNext(pos).reference == reference)
            return at;
    }
    return nullptr;
}

// Stores positions in list order, not copies, so it has to run again after a pending message is
// removed.
void CSMSList::BuildPendingList()
{
    m_pendingList.RemoveAll();
    m_pendingCount = 0;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        if (GetNext(pos).IsPending()) {
            m_pendingList.AddTail(at);
            ++m_pendingCount;
        }
    }
}

void CSMSList::CountUnread()
{
    int unread = 0;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CSMSMsg& msg = GetNext(pos);
        if (msg.box == sms::kInbox && msg.read == 0)
            ++unread;
    }
    m_unreadCount = unread;
}

POSITION CSMSList::FirstPending() const
{
    for (POSITION pos = m_pendingList.GetHeadPosition(); pos != nullptr;) {
        const POSITION entry = m_pendingList.GetNext(pos);
        if (entry != nullptr)
            return entry;
    }
    return nullptr;
}

// The pending state is read first because the element is gone afterwards. Removing another message
// leaves the stored positions valid, so no rebuild is needed then.
void CSMSList::RemoveAt(POSITION position)
{
    const bool pending = GetAt(position).IsPending();
    Base::RemoveAt(position);
    ++m_removals;
    if (pending)
        BuildPendingList();
}

void CSMSList::RemoveAll()
{
    Base::RemoveAll();
    // Goes up by one however many messages went, even for an empty list, so it is no count of
    // removed messages.
    ++m_removals;
    m_pendingList.RemoveAll();
    m_pendingCount = 0;
}

// The list must not be empty. The message is copied out before its element goes, and RemoveAt
// keeps the pending list and m_removals in step.
CSMSMsg CSMSList::RemoveHead()
{
    CSMSMsg msg = GetHead();
    RemoveAt(GetHeadPosition());
    return msg;
}

CSMSMsg CSMSList::RemoveTail()
{
    CSMSMsg msg = GetTail();
    RemoveAt(GetTailPosition());
    return msg;
}
