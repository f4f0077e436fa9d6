/**
 * @file book_transfer.cpp
 * @brief Copying and moving contacts between the PC, the modem's memory and the card.
 */
#include "book_transfer.h"

#include <algorithm>

#include "answer_records.h"
#include "book_records.h"
#include "contact_rules.h"
#include "proto_answers.h"

// Copies or moves contacts between the PC, the modem's book and the card's book, and passes the
// modem's events to the synchronisation rules. Run picks the contacts and puts the questions to
// the user through ITransferHost; TransferOne then queues the write requests and adds the copy to
// the shared list. A move into a modem book ends later: a pending entry waits for the answer to
// the last part written, and OnWriteAnswer then removes the PC source or requests its deletion.
// CPhoneBookTransfers joins both sides: Host lends transfers the slot table and counters, and
// OnDeviceEvent brings the answers back.
const char CContactTransfer::kMoveQuestion[] = "It will move to selected field.\r\nSelect a field";
const char CContactTransfer::kCopyQuestion[] = "It will copy to selected field.\r\nSelect a field";
const char CContactTransfer::kCardFull[] = "It is over the RUIM capability. The maximum is up to 250.";

namespace {

// The answers carry the same numbers as these requests, so a pending move can name the answer it
// waits for.
constexpr int kReqWriteMain = 64;
constexpr int kReqWriteNumbers = 65;
constexpr int kReqWriteMemo = 66;

// Turns storage 1 (device) or 2 (card) into book selector 0 or 1. The PC has no selector, so
// callers must rule it out first.
int Selector(int storage) { return storage - 1; }

// The card takes the home or office number as its number when the mobile is empty.
void TakeCardNumber(CPerson& c)
{
    // With all three numbers empty the mobile simply stays empty.
    if (c.m_mobile.IsEmpty())
        c.m_mobile = !c.m_home.IsEmpty() ? c.m_home : c.m_office;
}

CString RegisteredText(const CString& number)
{
    CString text;
    text.Format("Registered number : %s", number.GetString());
    return text;
}

} // namespace

// Applies the same number rule as the real transfer to a copy, then lists what is still filled in
// but has no place on the card. With an empty mobile, home "12" and office "34", home becomes the
// card's number and only "Office" is listed.
std::vector<CString> FieldsTheCardDrops(const CPerson& contact)
{
    CPerson c = contact;
    // Must be worked out before TakeCardNumber fills the mobile, otherwise the promoted number
    // would be reported as lost. It stays empty when the mobile was already set, so home and
    // office are then both listed.
    const CString taken = c.m_mobile.IsEmpty() ? (!c.m_home.IsEmpty() ? "home" : "office") : "";
    TakeCardNumber(c);
    std::vector<CString> lost;
    if (!c.m_home.IsEmpty() && taken != "home")
        lost.push_back("Home");
    if (!c.m_office.IsEmpty() && taken != "office")
        lost.push_back("Office");
    if (!c.m_number4.IsEmpty())
        lost.push_back("Fax");
    if (!c.m_text64a.IsEmpty())
        lost.push_back("E-mail");
    if (!c.m_memo.IsEmpty())
        lost.push_back("Memo");
    return lost;
}

// Compares contents and storage but not m_slot. It lets a moved contact be found again by value
// after the list has changed.
bool SameContact(const CPerson& a, const CPerson& b)
{
    return a.m_storage == b.m_storage && a.m_groupIndex == b.m_groupIndex && a.m_name == b.m_name &&
           a.m_groupName == b.m_groupName && a.m_mobile == b.m_mobile && a.m_home == b.m_home &&
           a.m_office == b.m_office && a.m_number4 == b.m_number4 && a.m_text64a == b.m_text64a &&
           a.m_text64b == b.m_text64b && a.m_memo == b.m_memo;
}

// The question before contacts go to the card: which of their fields the card cannot keep.
static bool AcceptCardLosses(ITransferHost& host, const std::vector<const CPerson*>& contacts)
{
    // Fixes the order of the names in the question, whatever order the contacts lose them in.
    static const char* const kOrder[] = {"Home", "Office", "Fax", "E-mail", "Memo"};
    CString fields;
    int affected = 0;
    std::vector<CString> all;
    for (const CPerson* c : contacts) {
        const std::vector<CString> lost = FieldsTheCardDrops(*c);
        if (lost.empty())
            continue;
        // Counts contacts, not fields: one contact losing Home and Memo adds one here and two
        // names to the list.
        ++affected;
        all.insert(all.end(), lost.begin(), lost.end());
    }
    if (affected == 0)
        return true;
    // Names a field once however many contacts lose it. If one contact loses Memo and another Home
    // and Memo, the text reads "Home, Memo" for 2 contacts.
    for (const char* name : kOrder) {
        for (const CString& f : all) {
            if (f == name) {
                fields += (fields.IsEmpty() ? "" : ", ") + CString(name);
                break;
            }
        }
    }
    CString question;
    question.Format("The card keeps only a name, one number and the address of a contact.\n"
                    "These fields of %d contact(s) will not be on the card: %s.\n\nGo on?",
                    affected, fields.GetString());
    return host.Confirm(question);
}

// Handles the checked rows outside the target or, if there are none, the selected row. In the
// result, stopped means a limit, a refusal or a failed send ended the run; handled still counts
// the contacts done before that.
TransferResult CContactTransfer::Run(ITransferHost& host, const std::vector<TransferRow>& rows, POSITION selected,
                                     int target, bool move)
{
    TransferResult result;
    if (rows.empty() || target < kStoragePc || target > kStorageCard)
        return result;

    // The checked contacts that are not in the target yet.
    std::vector<const CPerson*> checked;
    std::vector<POSITION> checkedPos;
    bool cardSource = false;
    for (const TransferRow& row : rows) {
        if (!row.checked || row.contact == nullptr)
            continue;
        const CPerson& c = m_book.GetAt(row.contact);
        // Contacts already in the target are left out here, so TransferOne can rely on source and
        // target being different storages.
        if (c.m_storage == target)
            continue;
        checked.push_back(&c);
        checkedPos.push_back(row.contact);
        cardSource = cardSource || c.m_storage == kStorageCard;
    }

    bool registeredTold = false;
    if (!checked.empty()) {
        const int k = static_cast<int>(checked.size());
        // The whole selection must fit before anything is sent: with 198 contacts in the device
        // book and 3 checked, 201 exceeds 200 and none is transferred.
        if (target == kStorageDevice && k + host.BookCount(book::kDeviceBook) > kDeviceSlots) {
            host.Tell(host.DeviceFullText());
            result.stopped = true;
            return result;
        }
        // The capacity is 0 until the modem has reported it, so until then a transfer to the card
        // stops here.
        if (target == kStorageCard && (k + host.BookCount(book::kCardBook) > kMaxCardSlots ||
                                       k + host.BookCount(book::kCardBook) > host.CardCapacity())) {
            host.Tell(kCardFull);
            result.stopped = true;
            return result;
        }
        if (target == kStorageCard && !AcceptCardLosses(host, checked)) {
            result.stopped = true;
            return result;
        }
        // 1 leaves the number in the mobile field, 2 puts it in home, 3 in office, and 0 from the
        // dialog cancels. One answer serves the whole run, but TransferOne applies it only to
        // contacts from the card.
        int choice = 1;
        if (cardSource) {
            choice = host.ChooseField(move ? kMoveQuestion : kCopyQuestion);
            if (choice == 0) {
                result.stopped = true;
                return result;
            }
        }
        // From the last row to the first.
        int from = 0;
        // The index is unsigned, so it is tested before it is decremented: three rows are visited
        // as 2, 1, 0 and the loop ends without going below zero.
        for (size_t i = checkedPos.size(); i-- > 0;) {
            const CPerson& c = m_book.GetAt(checkedPos[i]);
            // Asked inside the loop, when the copies made earlier in this run are already in the
            // list. A registered number skips only its own contact; the others go on.
            if (host.IsNumberRegistered(target, c.m_mobile)) {
                host.Tell(RegisteredText(c.m_mobile));
                registeredTold = true;
                continue;
            }
            if (!TransferOne(host, checkedPos[i], target, move, choice, from)) {
                result.stopped = true;
                return result;
            }
            ++result.handled;
        }
    }
    // Every checked contact was either handled or reported by now, or the run has returned. The
    // selected row is therefore reached only when no checked contact lay outside the target.
    if (result.handled > 0 || registeredTold || selected == nullptr)
        return result;

    // No checked contact was handled: the selected row.
    const CPerson& c = m_book.GetAt(selected);
    if (c.m_storage == target)
        return result;
    if (host.IsNumberRegistered(target, c.m_mobile)) {
        host.Tell(RegisteredText(c.m_mobile));
        return result;
    }
    if (target == kStorageCard && !AcceptCardLosses(host, {&c})) {
        result.stopped = true;
        return result;
    }
    int choice = 1;
    if (!move && c.m_storage == kStorageCard) {
        choice = host.ChooseField(kCopyQuestion);
        if (choice == 0) {
            result.stopped = true;
            return result;
        }
    }
    // A single contact, so the search for a free slot starts at the beginning of the book.
    int from = 0;
    if (!TransferOne(host, selected, target, move, choice, from)) {
        result.stopped = true;
        return result;
    }
    ++result.handled;
    return result;
}

// Transfers one contact and returns false if no slot is free or a request could not be sent. The
// slot found is passed back in from, so that the next call continues the search there.
bool CContactTransfer::TransferOne(ITransferHost& host, POSITION pos, int target, bool move, int choice, int& from)
{
    // Kept by value and unchanged, since c is altered below while a move still needs the source's
    // original fields and slot.
    const CPerson source = m_book.GetAt(pos);
    CPerson c = source;
    // A card contact has its one number in the mobile field. With choice 2, mobile "123" becomes
    // home "123" and the mobile is left empty.
    if (c.m_storage == kStorageCard && (choice == 2 || choice == 3)) {
        (choice == 2 ? c.m_home : c.m_office) = c.m_mobile;
        c.m_mobile.Empty();
    }
    c.m_storage = target;

    if (target == kStoragePc) {
        // A slot has meaning only in a modem book, so the PC copy does not keep the source's.
        c.m_slot = 0;
        m_book.AddTail(c);
        // The copy is on the PC: the source may go.
        if (move)
            host.RequestDelete(Selector(source.m_storage), source.m_slot);
        return true;
    }

    const int selector = Selector(target);
    const int slot = host.FindFreeSlot(selector, from);
    const int limit = target == kStorageDevice ? kDeviceSlots : host.CardCapacity();
    // A full book yields 200 or 250 from FindFreeSlot, which is never below the limit. The card's
    // limit is its reported capacity, which may be less than 250.
    if (slot < 0 || slot >= limit) {
        host.Tell(target == kStorageDevice ? host.DeviceFullText() : CString(kCardFull));
        return false;
    }
    c.m_slot = static_cast<WORD>(slot);
    bool sent;
    if (target == kStorageCard) {
        // Must come before the fields are emptied, or a contact with only a home or office number
        // would reach the card without one. The emptied fields keep the list entry in line with
        // what is sent.
        TakeCardNumber(c);
        c.m_groupIndex = 0;
        c.m_home.Empty();
        c.m_office.Empty();
        c.m_number4.Empty();
        c.m_text64a.Empty();
        c.m_memo.Empty();
        // A copy to the card goes into the default group with an empty text.
        c.m_text64b.Empty();
        sent = m_book.SendBookEntryMain(book::kCardBook, 0, c.m_slot, 0, c.m_name, c.m_mobile, c.m_text64b) != 0;
    } else {
        // The parts go out in the order 64, 65, 66, and a failed send skips the rest. The memo is
        // last, so its answer marks the contact as complete.
        sent = m_book.SendBookEntryMain(book::kDeviceBook, 0, c.m_slot, c.m_groupIndex, c.m_name, c.m_mobile,
                                        c.m_text64b) != 0 &&
               m_book.SendBookEntryNumbers(book::kDeviceBook, 0, c.m_slot, c.m_home, c.m_office, c.m_number4,
                                           c.m_text64a) != 0 &&
               m_book.SendBookEntryMemo(book::kDeviceBook, 0, c.m_slot, c.m_memo) != 0;
    }
    if (!sent)
        return false; // the link is down: nothing was added, the source stays
    m_book.AddTail(c);
    // The slot is taken before the modem answers; otherwise the next contact of the run would find
    // the same one free.
    host.MarkSlotSent(selector, slot);
    from = slot;
    // Only a move is remembered. The source stays until the last part's answer: 64 for the card,
    // which gets a single part, and 66 for the device.
    if (move)
        m_pending.push_back({selector, slot, target == kStorageCard ? kReqWriteMain : kReqWriteMemo, source,
                             source.m_slot});
    return true;
}

bool CContactTransfer::RemovePcContact(const CPerson& source)
{
    for (POSITION pos = m_book.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the following element, so the position of the one being compared
        // is saved for RemoveAt.
        const POSITION at = pos;
        if (SameContact(m_book.GetNext(pos), source)) {
            m_book.RemoveAt(at);
            return true;
        }
    }
    return false;
}

// Returns true only when a PC contact left the list, which tells the caller to refresh the view.
// For a move from the PC to device slot 5, successful answers 64 and 65 leave the entry waiting
// and 66 removes the source. If 65 fails, the entry is dropped, 66 finds nothing and the source
// stays.
bool CContactTransfer::OnWriteAnswer(ITransferHost& host, int selector, int slot, int code, bool succeeded)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->selector != selector || it->slot != slot)
            continue;
        if (succeeded && code != it->lastCode)
            return false; // more parts to come
        // Copied first because erase invalidates the iterator.
        const PendingMove move = *it;
        m_pending.erase(it);
        if (!succeeded)
            return false;
        if (move.source.m_storage == kStoragePc)
            return RemovePcContact(move.source);
        // The source is only requested to go here, and the list is unchanged so far, hence false.
        host.RequestDelete(Selector(move.source.m_storage), move.sourceSlot);
        return false;
    }
    return false;
}

// ---- CPhoneBookTransfers --------------------------------------------------------------------

// A transfer's view of the phone book: the synchronisation's slots and counters; the user's
// side goes to the owner's hooks.
class CPhoneBookTransfers::Host : public ITransferHost {
public:
    explicit Host(CPhoneBookTransfers& owner) : m_owner(owner) {}

    int BookCount(int selector) const override
    {
        // Any selector other than the device's gives the card's count.
        return selector == book::kDeviceBook ? m_owner.m_deviceCount : m_owner.m_cardCount;
    }
    int CardCapacity() const override { return m_owner.m_cardCapacity; }
    int FindFreeSlot(int selector, int from) const override { return m_owner.FindFreeSlot(selector, from); }
    void MarkSlotSent(int selector, int slot) override { m_owner.MarkSlotSent(selector, slot); }
    bool IsNumberRegistered(int storage, const CString& number) const override
    {
        // The leading :: is needed: inside this class the plain name finds this two-argument
        // method, which hides the free function.
        return ::IsNumberRegistered(m_owner.m_book, storage, number);
    }
    bool RequestDelete(int selector, int slot) override { return CPhoneBookSync::RequestDelete(selector, slot); }
    int ChooseField(const CString& question) override { return m_owner.ChooseField(question); }
    bool Confirm(const CString& question) override { return m_owner.Confirm(question); }
    void Tell(const CString& text) override { m_owner.Tell(text); }
    CString DeviceFullText() const override { return m_owner.DeviceFullText(); }

private:
    CPhoneBookTransfers& m_owner;
};

// Both bases of the work share one list: the synchronisation and the transfers get the same book.
// Host only stores the reference to this object, so it can be made during construction.
CPhoneBookTransfers::CPhoneBookTransfers(CPersonList& book, CPhoneBookGroups& groups)
    : CPhoneBookSync(book, groups), m_transfer(book), m_host(std::make_unique<Host>(*this))
{
}

CPhoneBookTransfers::~CPhoneBookTransfers() = default;

TransferResult CPhoneBookTransfers::Transfer(const std::vector<TransferRow>& rows, POSITION selected, int target,
                                             bool move)
{
    return m_transfer.Run(*m_host, rows, selected, target, move);
}

// lParam points to a record whose type depends on the event: raw answer bytes, a BookEntryRef or a
// BookEntryResult. True means the event belongs to the phone book, even if its record was null or
// malformed and nothing was done; false is for events not listed here.
bool CPhoneBookTransfers::OnDeviceEvent(uint32_t nEvent, intptr_t lParam)
{
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(lParam);
    switch (nEvent) {
    case kEvDeviceBookMap:
        if (rec != nullptr && answer::DeviceBookMap(rec).Ok())
            OnBookSlotMap(0, answer::DeviceBookMap(rec).SlotBits());
        return true;
    case kEvCardBookMap:
        if (rec != nullptr && answer::CardBookMap(rec).Ok())
            OnBookSlotMap(1, answer::CardBookMap(rec).SlotBits());
        return true;
    case kEvBookEntryMain:
    case kEvBookEntryNumbers:
    case kEvBookEntryMemo: {
        const BookEntryRef* ref = reinterpret_cast<const BookEntryRef*>(lParam);
        if (ref == nullptr)
            return true;
        const BookPart part = nEvent == kEvBookEntryMain      ? kPartMain
                              : nEvent == kEvBookEntryNumbers ? kPartNumbers
                                                              : kPartMemo;
        // A refused part carries no record; the book still learns that it will not come.
        if (ref->status != 0)
            OnBookEntryRefused(ref->storage, ref->slot, part);
        else if (part == kPartMain)
            OnBookEntryMain(ref->storage, ref->slot, ref->body, ref->bodyLength);
        else if (part == kPartNumbers)
            OnBookEntryNumbers(ref->storage, ref->slot, ref->body, ref->bodyLength);
        else
            OnBookEntryMemo(ref->storage, ref->slot, ref->body, ref->bodyLength);
        return true;
    }
    case kEvCardGroupName:
        if (rec != nullptr) {
            const answer::CardGroupName a(rec);
            if (a.Ok()) {
                // The reported length is capped at the size of the name field, so a larger value
                // cannot read past it. The text is built from pointer and length and needs no
                // terminator.
                const int length = std::min<int>(a.NameLength(), answer::CardGroupName::kNameSize);
                OnGroupName(a.Index(), CString(reinterpret_cast<const char*>(a.Name()), length));
            }
        }
        return true;
    case kEvBookWriteMain:
    case kEvBookWriteNumbers:
    case kEvBookWriteMemo:
    case kEvBookDelete: {
        const BookEntryResult* result = reinterpret_cast<const BookEntryResult*>(lParam);
        if (result == nullptr)
            return true;
        // Numbers and memo answers share one handler, so the request number goes along to tell 65
        // from 66.
        if (nEvent == kEvBookWriteMain)
            OnBookWriteResult(result->storage, result->slot, result->flag, result->status);
        else if (nEvent == kEvBookDelete)
            OnBookDeleteResult(result->storage, result->slot, result->flag, result->status);
        else
            OnBookPartWriteResult(result->storage, result->slot, result->flag, result->status,
                                  nEvent == kEvBookWriteMemo ? kReqWriteMemo : kReqWriteNumbers);
        return true;
    }
    case kEvCardBookCapacity:
        if (rec != nullptr) {
            const answer::CardBookCapacity a(rec);
            // A reported 0 leaves the earlier capacity in place, and a larger value is cut to the
            // width of the slot table: 300 becomes 250.
            if (a.Ok() && a.Capacity() != 0)
                m_cardCapacity = std::min<int>(a.Capacity(), kMaxCardCapacity);
        }
        return true;
    default:
        return false;
    }
}

void CPhoneBookTransfers::OnBookWriteResult(int nBook, int nSlot, int nFlag, int nStatus)
{
    // The base class brings the slot and counters up to date before a finished move touches its
    // source.
    CPhoneBookSync::OnBookWriteResult(nBook, nSlot, nFlag, nStatus);
    // The last part of a moved contact's copy: its PC source goes now, a modem or card source
    // through request 70.
    if (m_transfer.OnWriteAnswer(*m_host, nBook, nSlot, kReqWriteMain, nStatus == 0))
        OnContactsChanged();
}

// The base rules need no part number, but the pending move does: only the memo's answer, 66,
// completes a move to the device.
void CPhoneBookTransfers::OnBookPartWriteResult(int nBook, int nSlot, int nFlag, int nStatus, int nCode)
{
    CPhoneBookSync::OnBookPartWriteResult(nBook, nSlot, nFlag, nStatus);
    if (m_transfer.OnWriteAnswer(*m_host, nBook, nSlot, nCode, nStatus == 0))
        OnContactsChanged();
}

// Without an override the answer is 0, which Run treats as a cancel.
int CPhoneBookTransfers::ChooseField(const CString&) { return 0; }
// The default refuses, so a transfer that would lose fields on the card stops before anything is
// sent.
bool CPhoneBookTransfers::Confirm(const CString&) { return false; }
void CPhoneBookTransfers::Tell(const CString&) {}
CString CPhoneBookTransfers::DeviceFullText() const { return "The modem's memory is full."; }
