/**
 * @file book_records.cpp
 * @brief Encoding and decoding of the modem's phone-book records and packets.
 */
#include "book_records.h"

#include <algorithm>
#include <cstring>

namespace book {
namespace {

// True when the packet is at least @p size bytes long and carries @p code.
bool Fits(const uint8_t* p, size_t n, uint16_t code, size_t size)
{
    // A packet longer than size still passes and its extra bytes are ignored. The parsers rely on
    // this check for all their fixed offsets, so size must cover the last byte that they read.
    return n >= size && HasPacketHeader(p, n) && PacketCode(p, n) == code;
}

} // namespace

// A text field takes width + 1 bytes: the text padded with zeros, then its length. Longer text is
// cut without notice, so 40 characters in a field of width 32 are stored as the first 32 with a
// length byte of 32. No terminator is written, and width must not exceed 255 or the length byte
// would wrap.
void PutText(uint8_t* out, size_t width, const std::string& text)
{
    const size_t len = std::min(text.size(), width);
    std::memset(out, 0, width);
    std::memcpy(out, text.data(), len);
    out[width] = static_cast<uint8_t>(len);
}

// Reads what PutText wrote, so width + 1 bytes must be readable at in.
std::string GetText(const uint8_t* in, size_t width)
{
    return GetText(in, width, in[width]);
}

std::string GetText(const uint8_t* in, size_t width, uint8_t length)
{
    // The length comes from the packet and may exceed the field: 200 in a field of width 32 gives
    // 32 characters. The length alone ends the text, so zero bytes within it are kept.
    return std::string(reinterpret_cast<const char*>(in), std::min<size_t>(length, width));
}

// --- records -----------------------------------------------------------------------------

void BookEntryMainRecord::Encode(uint8_t* out) const
{
    // Layout: slot at 0, group at 2, name at 3, mobile at 36, text at 69. The steps of 33 are the
    // 32 characters of a number field plus its length byte, so a change of kNumberWidth moves
    // every later offset, here and in Decode.
    PutU16(out, slot);
    out[2] = groupIndex;
    PutText(out + 3, kNumberWidth, name);
    PutText(out + 36, kNumberWidth, mobile);
    PutText(out + 69, kTextWidth, text);
}

BookEntryMainRecord BookEntryMainRecord::Decode(const uint8_t* in)
{
    BookEntryMainRecord r;
    r.slot = GetU16(in);
    r.groupIndex = in[2];
    r.name = GetText(in + 3, kNumberWidth);
    r.mobile = GetText(in + 36, kNumberWidth);
    r.text = GetText(in + 69, kTextWidth);
    return r;
}

void BookEntryNumbersRecord::Encode(uint8_t* out) const
{
    // Unlike the main record, this one has no slot or group, so its first field starts at 0. Which
    // contact it belongs to is known only from the packet around it.
    PutText(out, kNumberWidth, home);
    PutText(out + 33, kNumberWidth, office);
    PutText(out + 66, kNumberWidth, number4);
    PutText(out + 99, kTextWidth, text);
}

BookEntryNumbersRecord BookEntryNumbersRecord::Decode(const uint8_t* in)
{
    BookEntryNumbersRecord r;
    r.home = GetText(in, kNumberWidth);
    r.office = GetText(in + 33, kNumberWidth);
    r.number4 = GetText(in + 66, kNumberWidth);
    r.text = GetText(in + 99, kTextWidth);
    return r;
}

void BookEntryMemoRecord::Encode(uint8_t* out) const
{
    PutText(out, kMemoWidth, memo);
}

BookEntryMemoRecord BookEntryMemoRecord::Decode(const uint8_t* in)
{
    BookEntryMemoRecord r;
    r.memo = GetText(in, kMemoWidth);
    return r;
}

// --- slot map ----------------------------------------------------------------------------

BookSlotMap::BookSlotMap(const uint8_t* in, size_t bytes, unsigned slots)
    : m_slots(std::min(slots, kMaxSlots))
{
    // Slot s is bit s % 8 of byte s / 8, lowest bit first: slot 10 is mask 0x04 in byte 1. The
    // copy stops at the smaller of the two sizes, so a longer input cannot overrun m_bits.
    std::memcpy(m_bits.data(), in, std::min(bytes, m_bits.size()));
    // Bits past the book's last slot do not count.
    for (unsigned s = m_slots; s < kMaxSlots; ++s)
        m_bits[s / 8] &= static_cast<uint8_t>(~(1u << (s % 8)));
}

void BookSlotMap::Set(unsigned slot, bool used)
{
    // A slot beyond the largest map is ignored, and the caller is not told.
    if (slot >= kMaxSlots)
        return;
    // The map grows to take in the slot, even when it is being marked free: Set(9, false) on a map
    // of 5 slots makes it 10 slots long. The constructor cleared the bits past the old end, so
    // growing it brings up no stale slots.
    if (slot >= m_slots)
        m_slots = slot + 1;
    const uint8_t bit = static_cast<uint8_t>(1u << (slot % 8));
    if (used)
        m_bits[slot / 8] |= bit;
    else
        m_bits[slot / 8] &= static_cast<uint8_t>(~bit);
}

unsigned BookSlotMap::UsedCount() const
{
    unsigned n = 0;
    // The count stops at m_slots, not at the end of the bit array, and a used slot adds 1.
    for (unsigned s = 0; s < m_slots; ++s)
        n += IsUsed(s);
    return n;
}

void BookSlotMap::Encode(uint8_t* out, size_t bytes) const
{
    // Zeroing first leaves the tail empty when the output is larger than the stored bits. When it
    // is smaller, higher slots are dropped: 25 bytes hold slots 0 to 199 only.
    std::memset(out, 0, bytes);
    std::memcpy(out, m_bits.data(), std::min(bytes, m_bits.size()));
}

// --- packets -----------------------------------------------------------------------------

namespace {

// The start shared by the three write packets: selector at 4, slot at 5 and 6, edit flag at 7. The
// caller then encodes its record from offset 8, so size must be at least 8 plus the record's
// length.
std::vector<uint8_t> BuildWrite(uint16_t code, size_t size, const WriteHeader& h)
{
    std::vector<uint8_t> p = MakePacket(code, size);
    p[4] = h.selector;
    PutU16(&p[5], h.slot);
    p[7] = h.editFlag;
    return p;
}

void GetWrite(const uint8_t* p, WriteHeader* h)
{
    h->selector = p[4];
    h->slot = GetU16(p + 5);
    h->editFlag = p[7];
}

} // namespace

std::vector<uint8_t> BuildWriteMain(const WriteHeader& h, const BookEntryMainRecord& r)
{
    std::vector<uint8_t> p = BuildWrite(kReqBookWriteMain, kWriteMainSize, h);
    // The packet carries the slot twice, at 5 and again at the start of the record at 8. Changing
    // a copy keeps both equal without touching the caller's record: with h.slot 7 and r.slot 3,
    // both places get 7.
    BookEntryMainRecord body = r;
    body.slot = h.slot; // the record's slot is the packet's
    body.Encode(&p[8]);
    return p;
}

std::vector<uint8_t> BuildWriteNumbers(const WriteHeader& h, const BookEntryNumbersRecord& r)
{
    std::vector<uint8_t> p = BuildWrite(kReqBookWriteNumbers, kWriteNumbersSize, h);
    r.Encode(&p[8]);
    return p;
}

std::vector<uint8_t> BuildWriteMemo(const WriteHeader& h, const BookEntryMemoRecord& r)
{
    std::vector<uint8_t> p = BuildWrite(kReqBookWriteMemo, kWriteMemoSize, h);
    r.Encode(&p[8]);
    return p;
}

// On false neither h nor r is changed. On success the two slots are read separately, h->slot from
// offset 5 and r->slot from offset 8, and they are not compared.
bool ParseWriteMain(const uint8_t* p, size_t n, WriteHeader* h, BookEntryMainRecord* r)
{
    if (!Fits(p, n, kReqBookWriteMain, kWriteMainSize))
        return false;
    GetWrite(p, h);
    *r = BookEntryMainRecord::Decode(p + 8);
    return true;
}

bool ParseWriteNumbers(const uint8_t* p, size_t n, WriteHeader* h, BookEntryNumbersRecord* r)
{
    if (!Fits(p, n, kReqBookWriteNumbers, kWriteNumbersSize))
        return false;
    GetWrite(p, h);
    *r = BookEntryNumbersRecord::Decode(p + 8);
    return true;
}

bool ParseWriteMemo(const uint8_t* p, size_t n, WriteHeader* h, BookEntryMemoRecord* r)
{
    if (!Fits(p, n, kReqBookWriteMemo, kWriteMemoSize))
        return false;
    GetWrite(p, h);
    *r = BookEntryMemoRecord::Decode(p + 8);
    return true;
}

// Serves the read requests and the delete request, which differ only in code. The code is not
// checked here; ParseSlotRequest refuses one outside its range.
std::vector<uint8_t> BuildSlotRequest(uint16_t code, const SlotRef& ref)
{
    std::vector<uint8_t> p = MakePacket(code, kSlotRequestSize);
    p[4] = ref.selector;
    PutU16(&p[5], ref.slot);
    return p;
}

bool ParseSlotRequest(const uint8_t* p, size_t n, uint16_t* code, SlotRef* ref)
{
    if (!HasPacketHeader(p, n))
        return false;
    const int c = PacketCode(p, n);
    // The read codes and the delete code are tested as one range, so this relies on no other
    // request being numbered between them. The code stays an int until the test has passed, so the
    // narrowing below loses nothing.
    if (n < kSlotRequestSize || c < kReqBookReadMain || c > kReqBookDelete)
        return false;
    *code = static_cast<uint16_t>(c);
    ref->selector = p[4];
    ref->slot = GetU16(p + 5);
    return true;
}

std::vector<uint8_t> BuildWriteAnswer(uint16_t code, const WriteResult& r)
{
    std::vector<uint8_t> p = MakePacket(code, kWriteAnswerSize);
    p[4] = r.selector;
    PutU16(&p[5], r.slot);
    p[7] = r.editFlag;
    p[8] = r.result;
    return p;
}

// A delete has no edit flag, so the result sits at 7 here and not at 8 as in a write answer.
std::vector<uint8_t> BuildDeleteAnswer(const WriteResult& r)
{
    std::vector<uint8_t> p = MakePacket(kReqBookDelete, kDeleteAnswerSize);
    p[4] = r.selector;
    PutU16(&p[5], r.slot);
    p[7] = r.result;
    return p;
}

bool ParseWriteAnswer(const uint8_t* p, size_t n, WriteResult* r)
{
    if (!HasPacketHeader(p, n))
        return false;
    const int c = PacketCode(p, n);
    // All three write answers share one layout and are accepted alike. Which of them arrived is
    // not passed on, so a caller that needs to know must read the packet's code itself.
    if (n < kWriteAnswerSize || c < kReqBookWriteMain || c > kReqBookWriteMemo)
        return false;
    r->selector = p[4];
    r->slot = GetU16(p + 5);
    r->editFlag = p[7];
    r->result = p[8];
    return true;
}

bool ParseDeleteAnswer(const uint8_t* p, size_t n, WriteResult* r)
{
    if (!Fits(p, n, kReqBookDelete, kDeleteAnswerSize))
        return false;
    r->selector = p[4];
    r->slot = GetU16(p + 5);
    // The packet has no such byte; setting it keeps an old value in a reused WriteResult from
    // being taken for this answer's.
    r->editFlag = 0;
    r->result = p[7];
    return true;
}

// The packet has no selector byte: its code alone tells the books apart, and any value other than
// kCardBook is sent as the device book.
std::vector<uint8_t> BuildMapAnswer(Selector book, const BookSlotMap& map, uint8_t status)
{
    const bool card = book == kCardBook;
    const size_t bytes = card ? BookSlotMap::kCardBytes : BookSlotMap::kDeviceBytes;
    std::vector<uint8_t> p = MakePacket(card ? kReqCardBookMap : kReqDeviceBookMap,
                                       card ? kCardMapAnswerSize : kDeviceMapAnswerSize);
    map.Encode(&p[4], bytes);
    // The status follows the map directly: 4 + 25 = 29 for the device book, 4 + 32 = 36 for the
    // card book. ParseMapAnswer reads it at these fixed offsets.
    p[4 + bytes] = status;
    return p;
}

bool ParseMapAnswer(const uint8_t* p, size_t n, Selector* book, BookSlotMap* map, uint8_t* status)
{
    if (Fits(p, n, kReqDeviceBookMap, kDeviceMapAnswerSize)) {
        *book = kDeviceBook;
        *map = BookSlotMap(p + 4, BookSlotMap::kDeviceBytes, kDeviceBookSlots);
        *status = p[29];
        return true;
    }
    if (Fits(p, n, kReqCardBookMap, kCardMapAnswerSize)) {
        *book = kCardBook;
        *map = BookSlotMap(p + 4, BookSlotMap::kCardBytes, kCardBookMaxSlots);
        *status = p[36];
        return true;
    }
    return false;
}

std::vector<uint8_t> BuildCapacityAnswer(uint16_t capacity, uint8_t status)
{
    std::vector<uint8_t> p = MakePacket(kReqCardBookCapacity, kCapacityAnswerSize);
    PutU16(&p[4], capacity);
    p[6] = status;
    return p;
}

// True means only that the packet was well formed. The status is handed on unjudged, so the caller
// must look at it before using the capacity; the map, read and group name parsers work the same
// way.
bool ParseCapacityAnswer(const uint8_t* p, size_t n, uint16_t* capacity, uint8_t* status)
{
    if (!Fits(p, n, kReqCardBookCapacity, kCapacityAnswerSize))
        return false;
    *capacity = GetU16(p + 4);
    *status = p[6];
    return true;
}

namespace {

// The record starts at 7, one byte earlier than in a write packet, because no edit flag comes
// before it. Record::kSize must equal the number of bytes Encode fills, or the status would
// overwrite the record or leave a gap; size must be at least 8 + Record::kSize.
template <typename Record>
std::vector<uint8_t> BuildRead(uint16_t code, size_t size, const SlotRef& ref, const Record& r, uint8_t status)
{
    std::vector<uint8_t> p = MakePacket(code, size);
    p[4] = ref.selector;
    PutU16(&p[5], ref.slot);
    r.Encode(&p[7]);
    p[7 + Record::kSize] = status;
    return p;
}

template <typename Record>
bool ParseRead(const uint8_t* p, size_t n, uint16_t code, size_t size, SlotRef* ref, Record* r, uint8_t* status)
{
    // Must come first: the template reads up to offset 7 + Record::kSize with no other length
    // check.
    if (!Fits(p, n, code, size))
        return false;
    ref->selector = p[4];
    ref->slot = GetU16(p + 5);
    *r = Record::Decode(p + 7);
    *status = p[7 + Record::kSize];
    return true;
}

} // namespace

// The slot inside the record is sent as r holds it. It is not replaced by ref.slot, as
// BuildWriteMain does with its header's slot, so the caller keeps the two equal.
std::vector<uint8_t> BuildReadMainAnswer(const SlotRef& ref, const BookEntryMainRecord& r, uint8_t status)
{
    return BuildRead(kReqBookReadMain, kReadMainAnswerSize, ref, r, status);
}

std::vector<uint8_t> BuildReadNumbersAnswer(const SlotRef& ref, const BookEntryNumbersRecord& r, uint8_t status)
{
    return BuildRead(kReqBookReadNumbers, kReadNumbersAnswerSize, ref, r, status);
}

std::vector<uint8_t> BuildReadMemoAnswer(const SlotRef& ref, const BookEntryMemoRecord& r, uint8_t status)
{
    return BuildRead(kReqBookReadMemo, kReadMemoAnswerSize, ref, r, status);
}

bool ParseReadMainAnswer(const uint8_t* p, size_t n, SlotRef* ref, BookEntryMainRecord* r, uint8_t* status)
{
    return ParseRead(p, n, kReqBookReadMain, kReadMainAnswerSize, ref, r, status);
}

bool ParseReadNumbersAnswer(const uint8_t* p, size_t n, SlotRef* ref, BookEntryNumbersRecord* r, uint8_t* status)
{
    return ParseRead(p, n, kReqBookReadNumbers, kReadNumbersAnswerSize, ref, r, status);
}

bool ParseReadMemoAnswer(const uint8_t* p, size_t n, SlotRef* ref, BookEntryMemoRecord* r, uint8_t* status)
{
    return ParseRead(p, n, kReqBookReadMemo, kReadMemoAnswerSize, ref, r, status);
}

std::vector<uint8_t> BuildGroupWrite(uint8_t index, const std::string& name)
{
    std::vector<uint8_t> p = MakePacket(kReqWriteCardGroupName, kGroupWriteSize);
    p[4] = index;
    // The name takes 5 to 36 and its length byte 37.
    PutText(&p[5], kGroupNameWidth, name);
    return p;
}

bool ParseGroupWrite(const uint8_t* p, size_t n, uint8_t* index, std::string* name)
{
    if (!Fits(p, n, kReqWriteCardGroupName, kGroupWriteSize))
        return false;
    *index = p[4];
    *name = GetText(p + 5, kGroupNameWidth);
    return true;
}

std::vector<uint8_t> BuildGroupRead(uint8_t index)
{
    std::vector<uint8_t> p = MakePacket(kReqReadCardGroupName, kGroupReadSize);
    p[4] = index;
    return p;
}

bool ParseGroupRead(const uint8_t* p, size_t n, uint8_t* index)
{
    if (!Fits(p, n, kReqReadCardGroupName, kGroupReadSize))
        return false;
    *index = p[4];
    return true;
}

std::vector<uint8_t> BuildGroupWriteAnswer(uint8_t index, uint8_t result)
{
    std::vector<uint8_t> p = MakePacket(kReqWriteCardGroupName, kGroupWriteAnswerSize);
    p[4] = index;
    p[5] = result;
    return p;
}

// The group's index at 4 is not returned, so the caller must remember which group it wrote. The
// write request has the same code and is longer, so it would pass too, with the name's first
// character read as the result; use this only on packets coming from the modem.
bool ParseGroupWriteAnswer(const uint8_t* p, size_t n, uint8_t* result)
{
    if (!Fits(p, n, kReqWriteCardGroupName, kGroupWriteAnswerSize))
        return false;
    *result = p[5];
    return true;
}

std::vector<uint8_t> BuildGroupReadAnswer(uint8_t index, const std::string& name, uint8_t status)
{
    std::vector<uint8_t> p = MakePacket(kReqReadCardGroupName, kGroupReadAnswerSize);
    p[4] = index;
    PutText(&p[5], kGroupNameWidth, name);
    // Offset 38 is the first byte after the name field, 5 + 32 + 1. The status must stay behind
    // the length byte that PutText sets at 37.
    p[38] = status;
    return p;
}

bool ParseGroupReadAnswer(const uint8_t* p, size_t n, uint8_t* index, std::string* name, uint8_t* status)
{
    if (!Fits(p, n, kReqReadCardGroupName, kGroupReadAnswerSize))
        return false;
    *index = p[4];
    *name = GetText(p + 5, kGroupNameWidth, p[37]);
    *status = p[38];
    return true;
}

} // namespace book
