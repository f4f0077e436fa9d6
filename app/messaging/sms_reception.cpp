/**
 * @file sms_reception.cpp
 * @brief CSmsReception: the modem's message answers filed into g_smsList.
 */
#include "sms_reception.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "answer_records.h"
#include "card_state.h"
#include "proto_codes.h"

namespace {

// The modem and card numbers also serve as the first index of the slot table and the box counts.
// PC messages have no entry there, as InTable refuses their storage.
constexpr int kModem = sms::kModem;
constexpr int kCard = sms::kCard;
constexpr int kPc = sms::kPc;

// Texts stop at their length (at most @p width) or at their first zero byte.
std::string BoundedText(const BYTE* p, size_t length, size_t width)
{
    // The length byte comes from the record and may exceed the field, so the smaller value bounds
    // both the search and the copy: a length of 200 in a field of 160 reads at most 160 bytes.
    const size_t n = std::min(length, width);
    const void* zero = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p), zero ? static_cast<const BYTE*>(zero) - p : n);
}

} // namespace

// --- helpers -----------------------------------------------------------------------------

CString CSmsReception::TimeText(const SmsTimeStamp& s)
{
    CString text;
    text.Format("%02d-%02d-%02d %02d:%02d:%02d", s.year, s.month, s.day, s.hour, s.minute, s.second);
    return text;
}

// The first byte of the block is the text's length and the text starts at the second. Since each
// line feed gains a carriage return, the result can be longer than the received text.
CString CSmsReception::BodyText(const BYTE* pText)
{
    const std::string raw = BoundedText(pText + 1, pText[0], sms::kTextWidth);
    // CR LF pairs become LF, then every LF becomes CR LF; a lone CR stays.
    std::string lf;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Dropping the CR of a pair here keeps the second pass from doubling it: "a CR LF b"
        // shrinks to "a LF b" and then grows back to "a CR LF b".
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        lf += raw[i];
    }
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return CString(out.c_str());
}

// Each entry is looked for as an exact, case-sensitive piece of the sender's number or the body,
// so the entry 555 also matches 15551234. Empty entries are passed over because an empty string is
// found in every text.
bool CSmsReception::IsSpam(const SmsReceptionSettings& settings, const CSMSMsg& msg)
{
    const std::string from = msg.from_number.str();
    for (const std::string& n : settings.spamNumbers)
        if (!n.empty() && from.find(n) != std::string::npos)
            return true;
    const std::string body = msg.body.str();
    for (const std::string& w : settings.spamWords)
        if (!w.empty() && body.find(w) != std::string::npos)
            return true;
    return false;
}

// The guard for indexing the slot table: true only for a modem or card place, with the slot limit
// of that storage. The other methods call it before they use places taken from answers or from
// records.
bool CSmsReception::InTable(int storage, int box, int slot)
{
    if (storage != kModem && storage != kCard)
        return false;
    if (box < 0 || box >= kBoxes || slot < 0)
        return false;
    return slot < (storage == kModem ? kSlots : kCardSlots);
}

POSITION CSmsReception::SlotEntry(int nStorage, int nBox, int nSlot) const
{
    return InTable(nStorage, nBox, nSlot) ? m_slotTable[nStorage][nBox][nSlot] : nullptr;
}

// Sets the entry alone; the box count is left to the caller.
bool CSmsReception::SetSlotEntry(int nStorage, int nBox, int nSlot, POSITION pos)
{
    if (!InTable(nStorage, nBox, nSlot))
        return false;
    m_slotTable[nStorage][nBox][nSlot] = pos;
    return true;
}

// Enters a message already in the list at the place its own storage, box and slot name. A message
// without such a place, as one on the PC, leaves the table alone and just refreshes the view.
void CSmsReception::FileSentCopy(POSITION pos)
{
    if (pos == nullptr)
        return;
    const CSMSMsg& m = g_smsList.GetAt(pos);
    if (InTable(m.storage, m.box, m.slot)) {
        POSITION& entry = m_slotTable[m.storage][m.box][m.slot];
        // A free slot means the box gained a message. If the entry already names this message it
        // was counted before, so a second call changes nothing.
        if (entry == nullptr) {
            entry = pos;
            ++m_boxCount[m.storage][m.box];
        } else if (entry != pos) {
            // The table names another message in that slot: it went from the modem unnoticed.
            // The box is read again rather than guessed at.
            entry = pos;
            const uint16_t code = m.storage == kCard ? kReqCardSmsMap : kReqSmsSlotMap;
            Queue(sms::BuildBoxRequest(code, m.box));
        }
    }
    RefreshCurrentTab();
}

SmsReceptionSettings CSmsReception::Settings() const
{
    // Without a host the default settings apply, so callers need no null test of their own.
    return m_host != nullptr ? m_host->Settings() : SmsReceptionSettings();
}

bool CSmsReception::Queue(const std::vector<uint8_t>& packet)
{
    // False means that nothing was queued, either for want of a host or because the host refused.
    // The transfer methods rely on this to report a message as not saved.
    return m_host != nullptr && m_host->QueueRequest(packet);
}

void CSmsReception::RefreshCurrentTab()
{
    if (m_host == nullptr)
        return;
    const int tab = m_host->CurrentTab();
    if (tab != 0)
        m_host->FillList(tab);
}

void CSmsReception::QueueHeaderRead(int storage, int box, int slot)
{
    sms::SmsSlotRequest r;
    r.storage = static_cast<uint8_t>(storage);
    r.box = static_cast<uint8_t>(box);
    r.slot = static_cast<uint16_t>(slot);
    Queue(sms::BuildSlotRequest(kReqReadSmsHeader, r));
}

// --- state -------------------------------------------------------------------------------

void CSmsReception::ResetSlots()
{
    for (int s = 0; s < kStorages; ++s)
        for (int b = 0; b < kBoxes; ++b) {
            // These positions point into g_smsList, so they must not outlive a purge of the modem
            // and card messages. Capacities and stored slot maps are kept here; ResetState clears
            // those as well.
            std::fill(std::begin(m_slotTable[s][b]), std::end(m_slotTable[s][b]), nullptr);
            m_boxCount[s][b] = 0;
        }
    // The purge that goes with this may have taken announced modem messages too.
    m_announced.erase(std::remove_if(m_announced.begin(), m_announced.end(),
                                     [](const Announced& a) { return a.storage != kPc; }),
                      m_announced.end());
    // No save answer comes any more: every source of a move stays where it is.
    m_moves.clear();
    // The announcements were just thinned out, so the two batch counters must be derived from them
    // again.
    UpdateBatch();
}

// Forgets everything this object tracks but leaves g_smsList itself untouched. The lists of
// waiting messages and moves hold positions into g_smsList, so they are emptied along with the
// table.
void CSmsReception::ResetState()
{
    std::fill(&m_slotTable[0][0][0], &m_slotTable[0][0][0] + 3 * kBoxes * kSlots, nullptr);
    std::memset(m_boxCount, 0, sizeof m_boxCount);
    std::memset(m_boxCapacity, 0, sizeof m_boxCapacity);
    std::memset(m_slotMap, 0, sizeof m_slotMap);
    m_lastStorage = 1;
    m_lastBox = 0;
    m_lastSlot = 0;
    m_newPcList.RemoveAll();
    m_announced.clear();
    m_moves.clear();
    m_newPending = 0;
    m_newBatch = 0;
    m_unreadTotal = m_unreadNormal = m_unreadInteractive = 0;
    m_unreadUrgent = m_unreadEmergency = m_unreadPage = 0;
}

// Drops each reference to the position from the table, the waiting PC messages and the moves. Box
// counts stay as they are, so a caller that frees a slot must lower the count itself.
void CSmsReception::ForgetMessage(POSITION pos)
{
    if (pos == nullptr)
        return;
    for (int s = 0; s < kStorages; ++s)
        for (int b = 0; b < kBoxes; ++b)
            for (POSITION& entry : m_slotTable[s][b])
                if (entry == pos)
                    entry = nullptr;
    for (POSITION at = m_newPcList.GetHeadPosition(); at != nullptr;) {
        // GetNext steps on before the entry is removed, so the loop never continues from a removed
        // node.
        const POSITION here = at;
        if (m_newPcList.GetNext(at) == pos)
            m_newPcList.RemoveAt(here);
    }
    // With its move gone, a later successful save answer finds neither the move nor a message with
    // that reference. OnSaveResult then reads the box again, and the stored message shows up that
    // way.
    m_moves.erase(std::remove_if(m_moves.begin(), m_moves.end(), [pos](const Move& m) { return m.source == pos; }),
                  m_moves.end());
}

void CSmsReception::RemoveMessage(POSITION pos)
{
    if (pos == nullptr)
        return;
    // The references go first, while the position is still valid; after RemoveAt they would point
    // at a message that no longer exists.
    ForgetMessage(pos);
    g_smsList.RemoveAt(pos);
}

// --- new-message batches -----------------------------------------------------------------

bool CSmsReception::TakeAnnounced(int storage, int box, int slot)
{
    // Ends the announcement of a message whose text came. Only an entry whose header was seen can
    // match, so a text without its header does not use up the announcement.
    for (auto it = m_announced.begin(); it != m_announced.end(); ++it)
        if (it->headerSeen && it->storage == storage && it->box == box && it->slot == slot) {
            // Copied before the erase, which invalidates the iterator.
            const unsigned batch = it->batch;
            m_announced.erase(it);
            // The header reads of a batch are all queued before any of its text reads: once a
            // text came, a header of that batch that has not come was refused or dropped.
            m_announced.erase(std::remove_if(m_announced.begin(), m_announced.end(),
                                             [batch](const Announced& a) {
                                                 // Older batches are covered too: a text of batch 2
                                                 // also ends the announcements of batches 1 and 2
                                                 // that still lack a header, while those of batch 3
                                                 // stay.
                                                 return !a.headerSeen && a.batch <= batch;
                                             }),
                              m_announced.end());
            return true;
        }
    return false;
}

// Must follow each change of m_announced: the pending number is its size, and the batch flag is 1
// as long as something is still expected.
void CSmsReception::UpdateBatch()
{
    m_newPending = static_cast<BYTE>(m_announced.size());
    m_newBatch = m_announced.empty() ? 0 : 1;
}

// --- slot maps ---------------------------------------------------------------------------

void CSmsReception::RemoveBoxMessages(int storage, int box)
{
    // A box read again replaces what was read of it before.
    for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;) {
        // The position is kept because GetNext has already moved on when the message is removed,
        // so the walk goes on from a node that still exists.
        const POSITION at = pos;
        const CSMSMsg& m = g_smsList.GetNext(pos);
        if (m.storage == storage && m.box == box)
            RemoveMessage(at);
    }
    // RemoveMessage cleared the entries of the messages it took; this also clears entries for
    // messages that no longer carry this storage and box.
    std::fill(std::begin(m_slotTable[storage][box]), std::end(m_slotTable[storage][box]), nullptr);
    g_smsList.CountUnread();
}

// Starts a fresh read of one box. Bits count from the lowest of each byte: the bytes 0x05 0x01
// stand for slots 0, 2 and 8, which gives three header requests, a box count of 3 and 8 as the
// last slot. The caller passes the modem or card storage, which is not checked here.
void CSmsReception::SlotMap(int storage, int box, const BYTE* bitmap, int bytes)
{
    if (bitmap == nullptr || box < 0 || box >= kBoxes)
        return;
    std::memcpy(m_slotMap[storage][box], bitmap, static_cast<size_t>(bytes));
    // The old messages go before the headers are requested, so the answers fill empty slots
    // instead of overwriting earlier records.
    RemoveBoxMessages(storage, box);
    m_boxCount[storage][box] = 0;
    int last = -1;
    for (int slot = 0; slot < bytes * 8; ++slot) {
        if (!((bitmap[slot / 8] >> (slot % 8)) & 1))
            continue;
        QueueHeaderRead(storage, box, slot);
        ++m_boxCount[storage][box];
        last = slot;
    }
    // Remembers the place whose text ends the read, where OnMessageBody recounts and refreshes. An
    // empty box asks for no text, so it must not replace the place remembered from an earlier map.
    if (last >= 0) {
        m_lastStorage = storage;
        m_lastBox = box;
        m_lastSlot = last;
    }
}

// --- device events ---------------------------------------------------------------------

bool CSmsReception::OnDeviceEvent(uint32_t nEvent, const BYTE* pRecord)
{
    // This first switch only decides ownership. The result tells whether the event belongs here,
    // not whether it succeeded: an event listed here gives true even with a null record or a
    // failed answer.
    switch (nEvent) {
    case kEvSmsSlotMap:
    case kEvCardSmsMap:
    case kEvSmsBoxCount:
    case kEvSmsHeader:
    case kEvSmsBody:
    case kEvNewSmsList:
    case kEvVoiceMail:
    case kEvSmsSaveBody:
    case kEvSmsDelete:
    case kEvSmsCapacity:
        break;
    default:
        return false;
    }
    if (pRecord == nullptr)
        return true;

    switch (nEvent) {
    case kEvSmsSlotMap: {
        const answer::SmsSlotMap a(pRecord);
        if (a.Ok())
            OnDeviceSlotMap(a.Box(), a.SlotBits());
        break;
    }
    case kEvCardSmsMap: {
        const answer::CardSmsMap a(pRecord);
        if (a.Ok())
            OnCardSlotMap(a.Box(), a.SlotBits());
        break;
    }
    case kEvSmsBoxCount: {
        const answer::SmsBoxCount a(pRecord);
        if (a.Ok())
            OnBoxCount(a.Storage(), a.Box(), a.Count());
        break;
    }
    case kEvSmsHeader: {
        // Filed only while the card is ready; otherwise an announced new message at that place
        // will not come.
        const answer::SmsHeader a(pRecord);
        // The place is passed on even for a failed answer, so that its announcement can be ended
        // and the popup's total lowered.
        if (!g_cardReady.load() || !a.Ok()) {
            OnHeaderDropped(a.Storage(), a.Box(), a.Slot());
            break;
        }
        OnMessageHeader(a.Storage(), a.Box(), a.Slot(), a.ReadFlag(), a.Record());
        if (a.Storage() != kPc || a.Box() != 3)
            break;
        // A new message kept on the PC: the inbox's first box, and the news once all are counted.
        if (m_host != nullptr) {
            m_host->FillList(1);
            m_host->NewMessageFiled();
        }
        // The total was set when the list was announced, and OnMessageHeader adds to the
        // categories. With three announced, two normal and one urgent, the sum reaches 3 at the
        // third header; the news is then reported once and the counters start over.
        const int sum = m_unreadNormal + m_unreadInteractive + m_unreadUrgent + m_unreadEmergency + m_unreadPage;
        if (m_unreadTotal > 0 && m_unreadTotal == sum) {
            if (m_host != nullptr)
                m_host->NewMessagesCounted(m_unreadTotal, m_unreadNormal, m_unreadInteractive, m_unreadUrgent,
                                           m_unreadEmergency, m_unreadPage);
            m_unreadTotal = m_unreadNormal = m_unreadInteractive = 0;
            m_unreadUrgent = m_unreadEmergency = m_unreadPage = 0;
        }
        break;
    }
    case kEvSmsBody: {
        const answer::SmsBody a(pRecord);
        if (a.Ok())
            OnMessageBody(a.Storage(), a.Box(), a.Slot(), a.TextBlock());
        break;
    }
    case kEvNewSmsList: {
        const answer::NewSmsList a(pRecord);
        // The count comes from the record, so it is limited to the slots the record can hold
        // before the array is walked.
        const int count = std::min<int>(a.Count(), answer::NewSmsList::kSlots);
        // An empty list (a second request for the same news) leaves a batch's counters.
        if (a.Ok() && count > 0) {
            m_unreadTotal = count;
            m_unreadNormal = m_unreadInteractive = m_unreadUrgent = m_unreadEmergency = m_unreadPage = 0;
            OnNewMessageList(a.Slots(), count);
        }
        break;
    }
    case kEvVoiceMail: {
        const answer::VoiceMail a(pRecord);
        if (a.Ok()) {
            if (m_host != nullptr)
                m_host->VoiceMailArrived(a.Count());
            OnVoiceMailNotice(a.Count(), a.Stamp(), a.Number(),
                              std::min<int>(a.NumberLength(), answer::VoiceMail::kNumberSize), a.TextBlock());
        }
        break;
    }
    case kEvSmsSaveBody:
        OnSaveResult(pRecord);
        break;
    case kEvSmsDelete:
        OnDeleteResult(pRecord);
        break;
    case kEvSmsCapacity: {
        const answer::SmsCapacity a(pRecord);
        // A capacity of 0 is ignored and leaves the last known value in place, which HasRoom and
        // the free percentage depend on.
        if (a.Ok() && a.Capacity() != 0 && a.Box() < kBoxes)
            m_boxCapacity[a.Box()] = a.Capacity();
        break;
    }
    default:
        break;
    }
    return true;
}

void CSmsReception::OnDeviceSlotMap(int nBox, const BYTE* pBitmap)
{
    SlotMap(kModem, nBox, pBitmap, kSlots / 8);
}

void CSmsReception::OnCardSlotMap(int nBox, const BYTE* pBitmap)
{
    SlotMap(kCard, nBox, pBitmap, kCardSlots / 8);
}

void CSmsReception::OnBoxCount(int nStorage, int nBox, int nCount)
{
    // Slot 0 is passed just to check the storage and box.
    if (!InTable(nStorage, nBox, 0))
        return;
    m_boxCount[nStorage][nBox] = nCount;
    // The box's slot map follows: request 91 for that box, whichever storage counted it.
    Queue(sms::BuildBoxRequest(kReqSmsSlotMap, static_cast<uint8_t>(nBox)));
}

// Each announced slot goes through three stages: an entry here, its header in OnMessageHeader, its
// text in OnMessageBody. The save location in force now fixes the place under which all of them
// are matched.
void CSmsReception::OnNewMessageList(const BYTE* pSlots, int nCount)
{
    if (pSlots == nullptr || nCount <= 0)
        return;
    nCount = std::min(nCount, kNewListMax);
    const bool onPc = Settings().saveLocation == SmsReceptionSettings::kSaveOnPc;
    const int storage = onPc ? kPc : kModem;
    // New messages for the PC are requested as box 3 and filed as box 0. The requests and
    // announcements keep box 3, while the record in the list says inbox.
    const int box = onPc ? sms::kSpam : sms::kInbox;
    // The headers and texts of one list share this number, which lets TakeAnnounced tell a lost
    // header from one of a later batch.
    ++m_batchSerial;
    for (int i = 0; i < nCount; ++i) {
        m_announced.push_back({storage, box, pSlots[i], m_batchSerial, false});
        QueueHeaderRead(storage, box, pSlots[i]);
    }
    UpdateBatch();
}

// --- headers and bodies ------------------------------------------------------------------

void CSmsReception::OnHeaderDropped(int nStorage, int nBox, int nSlot)
{
    // Only the first entry still waiting for its header is dropped; one whose header came is ended
    // by its text instead.
    for (auto it = m_announced.begin(); it != m_announced.end(); ++it)
        if (!it->headerSeen && it->storage == nStorage && it->box == nBox && it->slot == nSlot) {
            m_announced.erase(it);
            UpdateBatch();
            // The popup's total was the announced count: this one will not be counted.
            if (m_unreadTotal > 0)
                --m_unreadTotal;
            return;
        }
}

void CSmsReception::OnMessageHeader(int nStorage, int nBox, int nSlot, int nReadFlag, const BYTE* pRecord)
{
    if (pRecord == nullptr)
        return;
    // PC storage has no slot table, so such a message cannot pass InTable and gets its own slot
    // range check below.
    const bool newOnPc = nStorage == kPc && nBox == sms::kSpam;
    if (!newOnPc && !InTable(nStorage, nBox, nSlot))
        return;
    if (newOnPc && (nSlot < 0 || nSlot >= kSlots))
        return;

    const sms::SmsRecipientRecord record = sms::SmsRecipientRecord::Decode(pRecord);
    CSMSMsg msg;
    msg.SetFromRecipientRecord(record);
    msg.time_text = TimeText(record.stamp);
    msg.storage = static_cast<BYTE>(nStorage);
    msg.slot = static_cast<WORD>(nSlot);
    msg.box = newOnPc ? static_cast<BYTE>(sms::kInbox) : static_cast<BYTE>(nBox);
    msg.read = nReadFlag;

    bool announced = false;
    // One header marks one entry, so a slot announced twice needs two headers.
    for (Announced& a : m_announced)
        if (!a.headerSeen && a.storage == nStorage && a.box == nBox && a.slot == nSlot) {
            a.headerSeen = announced = true;
            break;
        }

    if (newOnPc) {
        // Without a slot table entry, the position waits in this queue until OnMessageBody finds
        // it by its slot.
        m_newPcList.AddTail(g_smsList.AddTail(msg));
    } else {
        POSITION& entry = m_slotTable[nStorage][nBox][nSlot];
        if (entry != nullptr) {
            // The record is overwritten in place, so positions held elsewhere stay valid. An
            // unread old message is taken off the count first, because the new one is added below:
            // unread replaced by unread ends level, unread replaced by read ends one lower.
            CSMSMsg& old = g_smsList.GetAt(entry);
            if (old.box == sms::kInbox && old.read == 0)
                --g_unreadSmsCount;
            old = msg;
        } else {
            entry = g_smsList.AddTail(msg);
            // A slot map counted its slots already; a new message adds one to its box.
            if (announced)
                ++m_boxCount[nStorage][nBox];
        }
    }
    if (msg.box == sms::kInbox && msg.read == 0) {
        ++g_unreadSmsCount;
        // The new-message popup counts the batch's messages as their headers come.
        if (announced)
            CountInCategory(msg);
    }

    // The request names the box of the answer, not msg.box: for a new PC message that is still box
    // 3, and the text must come back under it to match the announcement.
    sms::SmsSlotRequest r;
    r.storage = static_cast<uint8_t>(nStorage);
    r.box = static_cast<uint8_t>(nBox);
    r.slot = static_cast<uint16_t>(nSlot);
    Queue(sms::BuildSlotRequest(kReqReadSmsBody, r));
}

void CSmsReception::OnMessageBody(int nStorage, int nBox, int nSlot, const BYTE* pText)
{
    // Box 3 is let through for new PC messages; for the modem and card, SlotEntry makes the
    // stricter check. Storage 3, pending on the PC, is refused.
    if (pText == nullptr || nStorage < 0 || nStorage > kPc || nBox < 0 || nBox > sms::kSpam)
        return;
    POSITION pos = nullptr;
    if (nStorage == kPc) {
        // The waiting PC message with this slot, else the oldest one.
        for (POSITION at = m_newPcList.GetHeadPosition(); at != nullptr && pos == nullptr;) {
            const POSITION here = at;
            const POSITION msg = m_newPcList.GetNext(at);
            if (g_smsList.GetAt(msg).slot == nSlot) {
                pos = msg;
                m_newPcList.RemoveAt(here);
            }
        }
        // When no waiting message has the slot, the text goes to the one that has waited longest.
        if (pos == nullptr && !m_newPcList.IsEmpty())
            pos = m_newPcList.RemoveHead();
    } else {
        pos = SlotEntry(nStorage, nBox, nSlot);
    }
    // The text of an announced message ends its announcement even when the message itself
    // went meanwhile (a box read again).
    const bool announced = TakeAnnounced(nStorage, nBox, nSlot);
    if (announced)
        UpdateBatch();
    if (pos == nullptr)
        return;
    g_smsList.GetAt(pos).body = BodyText(pText);

    // The text of the last slot in the map closes the box read, so the recount and the refresh
    // happen once and not for every message.
    if (nStorage == m_lastStorage && nBox == m_lastBox && nSlot == m_lastSlot) {
        g_smsList.CountUnread();
        RefreshCurrentTab();
    }
    if (announced) {
        // The filter runs here and not at the header because it also looks for words in the body.
        // Only announced messages are tested, so reading a box again does not sort old messages
        // anew.
        if (Settings().option & SmsReceptionSettings::kSpamFilter)
            ApplySpamFilter(pos, nStorage, nBox, nSlot);
        RefreshCurrentTab();
    }
}

void CSmsReception::ApplySpamFilter(POSITION pos, int storage, int box, int slot)
{
    CSMSMsg& msg = g_smsList.GetAt(pos);
    if (!IsSpam(Settings(), msg))
        return;
    // Noted before the box changes, since afterwards the message no longer looks like an unread
    // inbox message and the count would stay too high.
    const bool unread = msg.box == sms::kInbox && msg.read == 0;
    msg.storage = kPc;
    msg.box = sms::kSpam;
    if (unread)
        --g_unreadSmsCount;
    if (storage == kPc)
        return;
    // A PC message now: the table and the box count let go of it at once, and the modem's copy
    // goes.
    if (InTable(storage, box, slot) && m_slotTable[storage][box][slot] == pos) {
        // The cleared entry also protects the record: when the delete answer comes, OnDeleteResult
        // finds no message at that place and leaves the one now in the spam box.
        m_slotTable[storage][box][slot] = nullptr;
        if (m_boxCount[storage][box] > 0)
            --m_boxCount[storage][box];
    }
    // Built from the parameters, because the record's own storage and box have already been
    // changed to the PC's spam box.
    sms::SmsSlotRequest r;
    r.storage = static_cast<uint8_t>(storage);
    r.box = static_cast<uint8_t>(box);
    r.slot = static_cast<uint16_t>(slot);
    Queue(sms::BuildSlotRequest(kReqDeleteSms, r));
}

// --- voice mail ----------------------------------------------------------------------------

void CSmsReception::OnVoiceMailNotice(int nCount, const BYTE* pStamp, const BYTE* pNumber, int nNumberLength,
                                      const BYTE* pText)
{
    if (pStamp == nullptr || pText == nullptr)
        return;
    const SmsReceptionSettings settings = Settings();
    CSMSMsg msg;
    // With this option the configured call centre replaces the number in the notice, cut to the
    // same width.
    if (settings.option & SmsReceptionSettings::kVoiceMailCentre)
        msg.from_number = CString(settings.callCentre.substr(0, sms::kNumberWidth).c_str());
    else if (nNumberLength > 0 && pNumber != nullptr)
        msg.from_number = CString(BoundedText(pNumber, static_cast<size_t>(nNumberLength), sms::kNumberWidth).c_str());
    msg.stamp = SmsTimeStamp::Decode(pStamp);
    msg.time_text = TimeText(msg.stamp);
    msg.storage = kPc;
    msg.box = sms::kVoiceMailBox;
    // The notice has no place on the modem. It is a PC message in box 5, so it stays out of the
    // inbox's unread count and DeleteMessage can remove it without a request.
    msg.slot = 0;
    msg.read = 0;
    msg.priority = 0;
    msg.kind = 2;
    // The first byte is the text's length; a notice without text gets a standard sentence with the
    // number of messages.
    if (pText[0] > 0) {
        msg.body = BodyText(pText);
    } else {
        msg.body.Format(kVoiceMailText, nCount);
    }
    g_smsList.AddTail(msg);
    if (m_host != nullptr && m_host->CurrentTab() == 5)
        m_host->FillList(5);
}

// --- save and delete results ---------------------------------------------------------------

void CSmsReception::OnSaveResult(const BYTE* pPacket)
{
    if (pPacket == nullptr)
        return;
    sms::SmsSaveResult r;
    if (!sms::ParseSaveResult(pPacket, sms::kSaveResultSize, &r))
        return;
    // A moved message changes over once the modem kept it, not before.
    EndMove(r.reference, r.status == 0 && InTable(r.storage, r.box, r.slot));
    if (InTable(r.storage, r.box, r.slot)) {
        const POSITION pos = g_smsList.FindByReference(static_cast<LONG>(r.reference));
        POSITION& entry = m_slotTable[r.storage][r.box][r.slot];
        if (r.status == 0) {
            if (pos != nullptr)
                g_smsList.GetAt(pos).slot = r.slot;
            if (pos == nullptr) {
                // The saved message went from the list meanwhile (its box was read again):
                // read the box once more, so that it shows.
                const uint16_t code = r.storage == kCard ? kReqCardSmsMap : kReqSmsSlotMap;
                Queue(sms::BuildBoxRequest(code, r.box));
            } else if (entry == nullptr || entry == pos) {
                // Counts the slot just once, even if the message was already entered there.
                if (entry == nullptr)
                    ++m_boxCount[r.storage][r.box];
                entry = pos;
            } else {
                // The table names another message in that slot: it went from the modem
                // unnoticed. The box is read again rather than guessed at.
                const uint16_t code = r.storage == kCard ? kReqCardSmsMap : kReqSmsSlotMap;
                Queue(sms::BuildBoxRequest(code, r.box));
            }
        } else {
            if (entry == pos)
                entry = nullptr;
            // A refused copy carries the reference and is removed from the list. A refused move
            // does not, since its source never received the new reference, so the original stays.
            if (pos != nullptr)
                RemoveMessage(pos);
        }
    }
    RefreshCurrentTab();
}

void CSmsReception::OnDeleteResult(const BYTE* pPacket)
{
    if (pPacket == nullptr)
        return;
    sms::SmsDeleteResult r;
    if (!sms::ParseDeleteResult(pPacket, sms::kDeleteResultSize, &r))
        return;
    if (r.status == 0 && InTable(r.storage, r.box, r.slot)) {
        const POSITION pos = m_slotTable[r.storage][r.box][r.slot];
        if (pos != nullptr) {
            const CSMSMsg& m = g_smsList.GetAt(pos);
            // A message that meanwhile became PC spam outlives the deletion of its modem copy;
            // only its table entry is cleared below.
            if (!(m.storage == kPc && m.box == sms::kSpam)) {
                // Read before the removal, because m refers into the list node that RemoveMessage
                // destroys.
                const bool unread = m.box == sms::kInbox && m.read == 0;
                RemoveMessage(pos);
                if (unread)
                    g_smsList.CountUnread();
                if (m_boxCount[r.storage][r.box] > 0)
                    --m_boxCount[r.storage][r.box];
            }
            m_slotTable[r.storage][r.box][r.slot] = nullptr;
        }
    }
    RefreshCurrentTab();
}

// --- unread counters -----------------------------------------------------------------------

void CSmsReception::CountUnreadCategories()
{
    // Rebuilds the popup's counters from all unread inbox messages in the list, of whatever
    // storage, and replaces a batch count in progress.
    m_unreadTotal = m_unreadNormal = m_unreadInteractive = 0;
    m_unreadUrgent = m_unreadEmergency = m_unreadPage = 0;
    for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;) {
        const CSMSMsg& m = g_smsList.GetNext(pos);
        if (m.box != sms::kInbox || m.read != 0)
            continue;
        ++m_unreadTotal;
        CountInCategory(m);
    }
}

void CSmsReception::CountInCategory(const CSMSMsg& m)
{
    // The kind is tested before the priority: an urgent page counts as a page and not as urgent,
    // so no message is counted twice.
    if (m.kind != 0) {
        ++m_unreadPage;
        return;
    }
    switch (m.priority) {
    case 0:
        ++m_unreadNormal;
        break;
    case 1:
        ++m_unreadUrgent;
        break;
    case 2:
        ++m_unreadEmergency;
        break;
    case 3:
        ++m_unreadInteractive;
        break;
    default:
        break;
    }
}

// --- storage use ---------------------------------------------------------------------------

namespace {
// Counts the messages actually in the list, which can differ from m_boxCount while headers are
// still on their way.
int CountMessages(int storage, int box)
{
    int n = 0;
    for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;) {
        const CSMSMsg& m = g_smsList.GetNext(pos);
        if (m.storage == storage && m.box == box)
            ++n;
    }
    return n;
}
} // namespace

int CSmsReception::GetDeviceInboxCount() const
{
    return CountMessages(kModem, sms::kInbox);
}

int CSmsReception::GetCardInboxCount() const
{
    return CountMessages(kCard, sms::kInbox);
}

int CSmsReception::GetDeviceInboxFreePercent() const
{
    // Multiplying before dividing keeps the integer result from dropping to 0; the fraction is cut
    // off.
    return (kSlots - GetDeviceInboxCount()) * 100 / kSlots;
}

int CSmsReception::GetCardInboxFreePercent() const
{
    const int capacity = m_boxCapacity[0];
    // Until the capacity has been reported the percentage is 0, which also avoids a division by
    // zero. With 30 places and 10 messages the result is 20 * 100 / 30 = 66.
    if (capacity == 0)
        return 0;
    return (capacity - GetCardInboxCount()) * 100 / capacity;
}

// --- the inbox's commands ----------------------------------------------------------------

bool CSmsReception::IsFiled(POSITION pos) const
{
    // The position must be valid and not null. Having a modem or card place is not enough: the
    // table must name this very message there, otherwise a request for the slot could hit another
    // one.
    const CSMSMsg& m = g_smsList.GetAt(pos);
    return InTable(m.storage, m.box, m.slot) && m_slotTable[m.storage][m.box][m.slot] == pos;
}

// Milliseconds of a steady clock, past every reference in use: the save answer names the
// message it is for by this alone.
uint32_t CSmsReception::NewReference() const
{
    static uint32_t last = 0;
    uint32_t ref = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
    // Two calls within one millisecond would give the same number, so 5000 after 5000 becomes
    // 5001. This also keeps waiting moves apart, whose references are not in the list yet.
    if (ref <= last)
        ref = last + 1;
    // Zero is skipped because it marks messages without a reference, such as copies made for the
    // PC.
    while (ref == 0 || g_smsList.FindByReference(static_cast<LONG>(ref)) != nullptr)
        ++ref;
    last = ref;
    return ref;
}

bool CSmsReception::SetMessageRead(POSITION pos, bool bRead)
{
    if (pos == nullptr)
        return false;
    CSMSMsg& m = g_smsList.GetAt(pos);
    // An unchanged state returns false and sends nothing, so callers can tell whether there is
    // something to redraw.
    if ((m.read != 0) == bRead)
        return false;
    m.read = bRead ? 1 : 0;
    g_smsList.CountUnread();
    if (m.storage == kModem || m.storage == kCard) {
        sms::SmsSlotRequest q;
        q.storage = m.storage;
        q.box = m.box;
        q.slot = m.slot;
        Queue(sms::BuildReadStatus(q, bRead ? 1 : 0));
    }
    return true;
}

bool CSmsReception::DeleteMessage(POSITION pos)
{
    if (pos == nullptr)
        return false;
    // Takes one of two ways. A PC message, or one the table does not name, goes at once; a filed
    // one stays in the list until the modem confirms, so true can also mean that the request was
    // only queued.
    const CSMSMsg& m = g_smsList.GetAt(pos);
    if (m.IsOnPc() || !IsFiled(pos)) {
        // Removing keeps the pending list sound (CSMSList::RemoveAt).
        RemoveMessage(pos);
        g_smsList.CountUnread();
        return true;
    }
    // The delete answer removes it, and counts the unread messages again.
    sms::SmsSlotRequest q;
    q.storage = m.storage;
    q.box = m.box;
    q.slot = m.slot;
    return Queue(sms::BuildSlotRequest(kReqDeleteSms, q));
}

// Stores a message that is already in the list under its modem or card storage. True means both
// packets were queued; whether the modem kept it is learnt in OnSaveResult.
bool CSmsReception::CopyMessageToDevice(POSITION pos)
{
    if (pos == nullptr)
        return false;
    CSMSMsg& m = g_smsList.GetAt(pos);
    if (m.storage != kModem && m.storage != kCard)
        return true;
    sms::SmsSaveHead head;
    head.reference = NewReference();
    head.storage = m.storage;
    head.box = m.box;
    head.read = static_cast<uint8_t>(m.read & 0xFF);
    // Set before the packets are queued, since the answer names the message by this number alone.
    m.reference = static_cast<LONG>(head.reference);
    // The records hold 32 characters of each number and 160 of the text.
    std::string text = m.body.str();
    if (text.size() > sms::kTextWidth)
        text.resize(sms::kTextWidth);
    // Header and text share the same head and go in this order; if the header cannot be queued, no
    // text is sent without it.
    return Queue(sms::BuildSaveHeader(head, m.RecipientRecord())) && Queue(sms::BuildSaveBody(head, text));
}

bool CSmsReception::HasRoom(int nTarget, int nBox, int nCount) const
{
    if (nTarget == kPc)
        return true;
    if ((nTarget != kModem && nTarget != kCard) || nBox < 0 || nBox >= kBoxes)
        return false;
    // The card's limit is the reported capacity, so until that arrives there is no room for even
    // one message. With a capacity of 30 and 28 in the box, two more fit and three do not.
    const int limit = nTarget == kModem ? kSlots : m_boxCapacity[nBox];
    return nCount + m_boxCount[nTarget][nBox] <= limit;
}

bool CSmsReception::IsMoving(POSITION pos) const
{
    // Copies are recorded with a null source, so they never match a real message.
    return std::any_of(m_moves.begin(), m_moves.end(), [pos](const Move& m) { return m.source == pos; });
}

// PC targets finish at once with kDone. Modem and card targets end with kWaiting and are settled
// by the save answer, or with kNotSaved when the request could not be queued.
CSmsReception::Transfer CSmsReception::TransferMessage(POSITION pos, int nTarget, bool bMove)
{
    if (pos == nullptr || (nTarget != kModem && nTarget != kCard && nTarget != kPc) || IsMoving(pos))
        return Transfer::kSkipped;
    // Taken by value: the list changes below and DeleteMessage may remove the original node.
    const CSMSMsg source = g_smsList.GetAt(pos);
    const bool toDevice = nTarget != kPc;
    if (source.storage == nTarget || (toDevice && source.box >= kBoxes))
        return Transfer::kSkipped;
    if (!toDevice) {
        // The PC keeps its copy at once.
        CSMSMsg copy = source;
        copy.storage = static_cast<BYTE>(nTarget);
        // The copy must not share the original's reference, or a search by reference could find
        // two messages.
        copy.reference = 0;
        g_smsList.AddTail(copy);
        // The copy is in the list before the original is deleted, so a failing delete request
        // leaves two messages rather than none.
        if (bMove)
            DeleteMessage(pos);
        g_smsList.CountUnread();
        return Transfer::kDone;
    }
    if (!bMove) {
        CSMSMsg copy = source;
        copy.storage = static_cast<BYTE>(nTarget);
        const POSITION at = g_smsList.AddTail(copy);
        if (!CopyMessageToDevice(at)) {
            // Nothing reached the modem: no copy that the next save would drop unseen.
            g_smsList.RemoveAt(at);
            return Transfer::kNotSaved;
        }
        // Followed only to tell the user when the modem refuses it.
        m_moves.push_back({static_cast<uint32_t>(g_smsList.GetAt(at).reference), nullptr, nTarget, CSMSMsg()});
        g_smsList.CountUnread();
        return Transfer::kWaiting;
    }
    // A move stores the message there and changes the record itself once the modem kept it:
    // until then it stays where it is, shown and counted once.
    sms::SmsSaveHead head;
    head.reference = NewReference();
    head.storage = static_cast<uint8_t>(nTarget);
    head.box = source.box;
    head.read = static_cast<uint8_t>(source.read & 0xFF);
    std::string text = source.body.str();
    if (text.size() > sms::kTextWidth)
        text.resize(sms::kTextWidth);
    if (!Queue(sms::BuildSaveHeader(head, source.RecipientRecord())) || !Queue(sms::BuildSaveBody(head, text)))
        return Transfer::kNotSaved;
    // The source's content is stored with its position, so that EndMove can recognise whether the
    // same message is still there.
    m_moves.push_back({head.reference, pos, nTarget, source});
    return Transfer::kWaiting;
}

void CSmsReception::EndMove(uint32_t reference, bool kept)
{
    const auto it = std::find_if(m_moves.begin(), m_moves.end(), [reference](const Move& m) {
        return m.reference == reference;
    });
    if (it == m_moves.end())
        return;
    // Copied out because the erase destroys the entry. Erasing first also means that a second
    // answer with this reference changes nothing.
    const Move move = *it;
    m_moves.erase(it);
    if (!kept) {
        if (m_host != nullptr)
            m_host->MoveRefused();
        return;
    }
    if (move.source == nullptr)
        return;   // a copy: filed as any saved message
    // The source may have left the list without this reception hearing of it (a handed-over
    // message that the compose form sent to its last recipient): only a record still in the
    // list, and still the one the move began with, is changed.
    bool held = false;
    // The walk only compares positions and does not read through move.source, which may belong to
    // a removed message.
    for (POSITION p = g_smsList.GetHeadPosition(); p != nullptr && !held; g_smsList.GetNext(p))
        held = p == move.source;
    if (!held)
        return;
    const CSMSMsg& now = g_smsList.GetAt(move.source);
    // A matching position alone does not prove it is the same message, as the list can give a
    // freed position to a new one. The compared fields settle that.
    if (now.storage != move.before.storage || now.box != move.before.box || now.body != move.before.body ||
        now.to_number != move.before.to_number || now.time_text != move.before.time_text)
        return;
    // The record becomes the kept message (the answer files it by the reference); a modem or
    // card original is deleted there.
    CSMSMsg& m = g_smsList.GetAt(move.source);
    if ((m.storage == kModem || m.storage == kCard) && IsFiled(move.source)) {
        sms::SmsSlotRequest q;
        q.storage = m.storage;
        q.box = m.box;
        q.slot = m.slot;
        // Clearing the entry before the storage changes makes the later delete answer find an
        // empty slot; otherwise it would remove the record that has just moved. The count is
        // lowered here for the same reason.
        m_slotTable[m.storage][m.box][m.slot] = nullptr;
        if (m_boxCount[m.storage][m.box] > 0)
            --m_boxCount[m.storage][m.box];
        Queue(sms::BuildSlotRequest(kReqDeleteSms, q));
    }
    // The box and read state stay, so the unread count does not change. The slot is still the old
    // one until OnSaveResult enters the new one.
    m.storage = static_cast<BYTE>(move.target);
    m.reference = static_cast<LONG>(move.reference);
    g_smsList.BuildPendingList();
}

CSmsReception::Transfer CSmsReception::RestoreToInbox(POSITION pos)
{
    if (pos == nullptr)
        return Transfer::kSkipped;
    CSMSMsg& m = g_smsList.GetAt(pos);
    if (m.box != sms::kSpam)
        return Transfer::kSkipped;
    // Changed before the transfer, because TransferMessage stores the message in the box its
    // record names.
    m.box = sms::kInbox;
    g_smsList.CountUnread();
    if (Settings().saveLocation == SmsReceptionSettings::kSaveOnPc || !m.IsOnPc())
        return Transfer::kDone;
    // Into the modem's inbox; kept on the PC when the modem cannot take it.
    const Transfer t = TransferMessage(pos, kModem, true);
    // The message is already back in the inbox on the PC, so a request that could not be queued
    // still counts as done; the other results pass through unchanged.
    return t == Transfer::kNotSaved ? Transfer::kDone : t;
}
