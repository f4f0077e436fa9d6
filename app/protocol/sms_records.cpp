/**
 * @file sms_records.cpp
 * @brief Encoding and decoding of the modem's message records and packets.
 */
#include "sms_records.h"

#include <algorithm>
#include <cstring>

namespace sms {
namespace {

// Size is a minimum: a longer packet passes and the parsers ignore its extra bytes. They call this
// before writing any output, so a false return leaves the caller's variables unchanged.
bool Fits(const uint8_t* p, size_t n, uint16_t code, size_t size)
{
    return n >= size && HasPacketHeader(p, n) && PacketCode(p, n) == code;
}

// A number field of 32 characters whose length byte is at @p lenAt.
void PutNumber(uint8_t* field, uint8_t* lenAt, const std::string& s)
{
    // A longer number is cut without notice: 40 characters are stored as the first 32 with length
    // 32. Clearing the field first keeps remains of earlier data out of the unused part.
    const size_t len = std::min(s.size(), kNumberWidth);
    std::memset(field, 0, kNumberWidth);
    std::memcpy(field, s.data(), len);
    *lenAt = static_cast<uint8_t>(len);
}

// The length byte comes from the packet, so it is limited to the field: 200 in a 32-character
// field gives 32 characters. NULs inside the counted part stay in the string.
std::string GetBytes(const uint8_t* in, size_t len, size_t width)
{
    return std::string(reinterpret_cast<const char*>(in), std::min(len, width));
}

} // namespace

// Accepts the whole range from 0 to kSpam, plus the voice mail box, which is tested by itself. A
// new box numbered above kSpam has to be added here.
bool IsKnownBox(unsigned box)
{
    return box <= kSpam || box == kVoiceMailBox;
}

// --- time stamp and records --------------------------------------------------------------

void SmsTimeStamp::Encode(uint8_t* out) const
{
    // The stamp takes eight bytes, two for the year and one for each other field. Values are not
    // checked for range, here or in Decode, so a month of 13 passes through unchanged.
    PutU16(out, year);
    out[2] = month;
    out[3] = day;
    out[4] = hour;
    out[5] = minute;
    out[6] = second;
    out[7] = extra;
}

SmsTimeStamp SmsTimeStamp::Decode(const uint8_t* in)
{
    SmsTimeStamp t;
    t.year = GetU16(in);
    t.month = in[2];
    t.day = in[3];
    t.hour = in[4];
    t.minute = in[5];
    t.second = in[6];
    t.extra = in[7];
    return t;
}

// The extra byte takes part, so two stamps of the same second can still differ.
bool SmsTimeStamp::operator==(const SmsTimeStamp& o) const
{
    return year == o.year && month == o.month && day == o.day && hour == o.hour &&
           minute == o.minute && second == o.second && extra == o.extra;
}

// Fills 76 bytes, which out must provide: kind, priority, the stamp in bytes 2 to 9, then two
// numbers, each with its length byte in front (10 for bytes 11 to 42, 43 for bytes 44 to 75).
// Decode relies on the same offsets.
void SmsRecipientRecord::Encode(uint8_t* out) const
{
    out[0] = kind;
    out[1] = priority;
    stamp.Encode(out + 2);
    PutNumber(out + 11, out + 10, first);
    PutNumber(out + 44, out + 43, second);
}

SmsRecipientRecord SmsRecipientRecord::Decode(const uint8_t* in)
{
    SmsRecipientRecord r;
    r.kind = in[0];
    r.priority = in[1];
    r.stamp = SmsTimeStamp::Decode(in + 2);
    r.first = GetBytes(in + 11, in[10], kNumberWidth);
    r.second = GetBytes(in + 44, in[43], kNumberWidth);
    return r;
}

void SmsText::Encode(uint8_t* out, const std::string& text)
{
    // The count has to fit the single length byte in front of the text. Longer text is cut here,
    // so splitting a long message is up to the caller.
    const size_t len = std::min(text.size(), kTextWidth);
    std::memset(out, 0, kSize);
    out[0] = static_cast<uint8_t>(len);
    std::memcpy(out + 1, text.data(), len);
}

std::string SmsText::Decode(const uint8_t* in)
{
    return GetBytes(in + 1, in[0], kTextWidth);
}

SmsSlotMap::SmsSlotMap(const uint8_t* in, size_t bytes)
{
    // The smaller size wins, so an overlong source can't overrun m_bits; in must hold at least the
    // bytes copied.
    std::memcpy(m_bits.data(), in, std::min(bytes, m_bits.size()));
}

// Eight slots share a byte, lowest slot in the lowest bit: slot 10 is bit 2 of byte 1, mask 0x04.
// Slots outside the modem box are ignored, which keeps the index inside the map.
void SmsSlotMap::Set(unsigned slot, bool used)
{
    if (slot >= kModemBoxSlots)
        return;
    const uint8_t bit = static_cast<uint8_t>(1u << (slot % 8));
    if (used)
        m_bits[slot / 8] |= bit;
    else
        m_bits[slot / 8] &= static_cast<uint8_t>(~bit);
}

// Gives the slot numbers in ascending order. A count above kModemBoxSlots is reduced to it, and 0
// gives an empty list.
std::vector<unsigned> SmsSlotMap::UsedSlots(unsigned slots) const
{
    std::vector<unsigned> used;
    for (unsigned s = 0; s < std::min(slots, kModemBoxSlots); ++s)
        if (IsUsed(s))
            used.push_back(s);
    return used;
}

void SmsSlotMap::Encode(uint8_t* out, size_t bytes) const
{
    // Clears the whole target first, so bytes beyond the map's own size go out as zeros, meaning
    // unused slots.
    std::memset(out, 0, bytes);
    std::memcpy(out, m_bits.data(), std::min(bytes, m_bits.size()));
}

// --- packets -----------------------------------------------------------------------------

std::vector<uint8_t> BuildEmptyAnswer(uint16_t code, size_t size)
{
    return MakePacket(code, size);
}

// The code is not checked here, but ParseSlotRequest reads back only 100, 101 and 102.
std::vector<uint8_t> BuildSlotRequest(uint16_t code, const SmsSlotRequest& r)
{
    std::vector<uint8_t> p = MakePacket(code, kSlotRequestSize);
    p[4] = r.storage;
    p[5] = r.box;
    PutU16(&p[6], r.slot);
    return p;
}

bool ParseSlotRequest(const uint8_t* p, size_t n, uint16_t* code, SmsSlotRequest* r)
{
    if (!HasPacketHeader(p, n))
        return false;
    const int c = PacketCode(p, n);
    // The range test relies on the read-header, read-body and delete codes being consecutive (100
    // to 102). The code is handed back because one layout serves all three.
    if (n < kSlotRequestSize || c < kReqReadSmsHeader || c > kReqDeleteSms)
        return false;
    *code = static_cast<uint16_t>(c);
    r->storage = p[4];
    r->box = p[5];
    r->slot = GetU16(p + 6);
    return true;
}

// Stores the box as given for every code, whereas MakeBoxRequest forces it to 0 for
// kReqCardSmsMap.
std::vector<uint8_t> BuildBoxRequest(uint16_t code, uint8_t box)
{
    std::vector<uint8_t> p = MakePacket(code, kBoxRequestSize);
    p[4] = box;
    return p;
}

bool ParseBoxRequest(const uint8_t* p, size_t n, uint16_t* code, uint8_t* box)
{
    if (!HasPacketHeader(p, n))
        return false;
    const int c = PacketCode(p, n);
    // Codes 91 to 93 are the three box requests; 94 is the box count answer, which has a layout of
    // its own.
    if (n < kBoxRequestSize || c < kReqSmsSlotMap || c > kReqCardSmsMap)
        return false;
    *code = static_cast<uint16_t>(c);
    *box = p[4];
    return true;
}

std::vector<uint8_t> BuildReadStatus(const SmsSlotRequest& r, uint8_t status)
{
    std::vector<uint8_t> p = MakePacket(kReqSetSmsReadStatus, kReadStatusSize);
    p[4] = r.storage;
    p[5] = r.box;
    PutU16(&p[6], r.slot);
    // The status follows the same storage, box and slot bytes that a slot request has, which makes
    // this packet one byte longer.
    p[8] = status;
    return p;
}

bool ParseReadStatus(const uint8_t* p, size_t n, SmsSlotRequest* r, uint8_t* status)
{
    if (!Fits(p, n, kReqSetSmsReadStatus, kReadStatusSize))
        return false;
    r->storage = p[4];
    r->box = p[5];
    r->slot = GetU16(p + 6);
    *status = p[8];
    return true;
}

std::vector<uint8_t> BuildSendHeader(const SmsSendHeader& h)
{
    std::vector<uint8_t> p = MakePacket(kReqSendSmsHeader, kSendHeaderSize);
    PutU16(&p[4], h.step);
    PutU16(&p[6], h.total);
    PutU32(&p[8], h.reference);
    // Options must hold exactly three bytes: they fill 12 to 14, and the record starts at 15.
    std::copy(h.options.begin(), h.options.end(), p.begin() + 12);
    h.record.Encode(&p[15]);
    return p;
}

bool ParseSendHeader(const uint8_t* p, size_t n, SmsSendHeader* h)
{
    if (!Fits(p, n, kReqSendSmsHeader, kSendHeaderSize))
        return false;
    h->step = GetU16(p + 4);
    h->total = GetU16(p + 6);
    // The reference sits at byte 8 in both the send header and the send body; the acknowledgements
    // and the send result carry theirs at byte 4.
    h->reference = GetU32(p + 8);
    std::copy(p + 12, p + 15, h->options.begin());
    h->record = SmsRecipientRecord::Decode(p + 15);
    return true;
}

std::vector<uint8_t> BuildSendBody(const SmsSendBody& b)
{
    std::vector<uint8_t> p = MakePacket(kReqSendSmsBody, kSendBodySize);
    PutU16(&p[4], b.step);
    PutU16(&p[6], b.total);
    PutU32(&p[8], b.reference);
    SmsText::Encode(&p[12], b.text);
    return p;
}

bool ParseSendBody(const uint8_t* p, size_t n, SmsSendBody* b)
{
    if (!Fits(p, n, kReqSendSmsBody, kSendBodySize))
        return false;
    b->step = GetU16(p + 4);
    b->total = GetU16(p + 6);
    b->reference = GetU32(p + 8);
    b->text = SmsText::Decode(p + 12);
    return true;
}

namespace {

// Both save requests begin with these seven bytes, 4 to 10, so their own content starts at 11. The
// packet must already have its full size, because nothing is appended.
void PutSaveHead(uint8_t* p, const SmsSaveHead& h)
{
    PutU32(p + 4, h.reference);
    p[8] = h.storage;
    p[9] = h.box;
    p[10] = h.read;
}

void GetSaveHead(const uint8_t* p, SmsSaveHead* h)
{
    h->reference = GetU32(p + 4);
    h->storage = p[8];
    h->box = p[9];
    h->read = p[10];
}

} // namespace

std::vector<uint8_t> BuildSaveHeader(const SmsSaveHead& h, const SmsRecipientRecord& r)
{
    std::vector<uint8_t> p = MakePacket(kReqSaveSmsHeader, kSaveHeaderSize);
    PutSaveHead(p.data(), h);
    r.Encode(&p[11]);
    return p;
}

bool ParseSaveHeader(const uint8_t* p, size_t n, SmsSaveHead* h, SmsRecipientRecord* r)
{
    if (!Fits(p, n, kReqSaveSmsHeader, kSaveHeaderSize))
        return false;
    GetSaveHead(p, h);
    *r = SmsRecipientRecord::Decode(p + 11);
    return true;
}

std::vector<uint8_t> BuildSaveBody(const SmsSaveHead& h, const std::string& text)
{
    std::vector<uint8_t> p = MakePacket(kReqSaveSmsBody, kSaveBodySize);
    PutSaveHead(p.data(), h);
    SmsText::Encode(&p[11], text);
    return p;
}

bool ParseSaveBody(const uint8_t* p, size_t n, SmsSaveHead* h, std::string* text)
{
    // The save result has the same code 99, and the parsers see no direction. The caller must know
    // whether it holds a request or an answer before choosing between this and ParseSaveResult.
    if (!Fits(p, n, kReqSaveSmsBody, kSaveBodySize))
        return false;
    GetSaveHead(p, h);
    *text = SmsText::Decode(p + 11);
    return true;
}

std::vector<uint8_t> BuildSlotMapReply(bool card, const SmsSlotMapReply& r)
{
    // Card and modem maps differ in code, map size and packet size, so all three must follow the
    // same flag.
    const size_t bytes = card ? SmsSlotMap::kCardBytes : SmsSlotMap::kModemBytes;
    std::vector<uint8_t> p = MakePacket(card ? kReqCardSmsMap : kReqSmsSlotMap,
                                       card ? kCardSlotMapAnswerSize : kSlotMapAnswerSize);
    p[4] = r.box;
    r.map.Encode(&p[5], bytes);
    // The status comes right after the map, so its position depends on the map size;
    // ParseSlotMapReply computes it in the same way.
    p[5 + bytes] = r.status;
    return p;
}

bool ParseSlotMapReply(const uint8_t* p, size_t n, bool* card, SmsSlotMapReply* r)
{
    size_t bytes;
    // The code decides which map this is. Each accepted branch sets bytes, which the reads below
    // need, and any other packet leaves before them.
    if (Fits(p, n, kReqSmsSlotMap, kSlotMapAnswerSize)) {
        *card = false;
        bytes = SmsSlotMap::kModemBytes;
    } else if (Fits(p, n, kReqCardSmsMap, kCardSlotMapAnswerSize)) {
        *card = true;
        bytes = SmsSlotMap::kCardBytes;
    } else {
        return false;
    }
    r->box = p[4];
    r->map = SmsSlotMap(p + 5, bytes);
    r->status = p[5 + bytes];
    return true;
}

std::vector<uint8_t> BuildCapacityReply(const SmsCapacityReply& r)
{
    std::vector<uint8_t> p = MakePacket(kReqSmsCapacity, kCapacityAnswerSize);
    p[4] = r.box;
    // The capacity starts at the odd offset 5, since this answer has no storage byte before the
    // box.
    PutU16(&p[5], r.capacity);
    p[7] = r.status;
    return p;
}

bool ParseCapacityReply(const uint8_t* p, size_t n, SmsCapacityReply* r)
{
    if (!Fits(p, n, kReqSmsCapacity, kCapacityAnswerSize))
        return false;
    r->box = p[4];
    r->capacity = GetU16(p + 5);
    r->status = p[7];
    return true;
}

std::vector<uint8_t> BuildBoxCountReply(const SmsBoxCountReply& r)
{
    std::vector<uint8_t> p = MakePacket(kAnsSmsBoxCount, kBoxCountAnswerSize);
    p[4] = r.storage;
    p[5] = r.box;
    PutU16(&p[6], r.count);
    p[8] = r.status;
    return p;
}

bool ParseBoxCountReply(const uint8_t* p, size_t n, SmsBoxCountReply* r)
{
    if (!Fits(p, n, kAnsSmsBoxCount, kBoxCountAnswerSize))
        return false;
    r->storage = p[4];
    r->box = p[5];
    r->count = GetU16(p + 6);
    r->status = p[8];
    return true;
}

// One layout acknowledges both send requests, and the code tells which. ParseSendAck accepts only
// 95 and 96, so another code given here could not be read back by it.
std::vector<uint8_t> BuildSendAck(uint16_t code, const SmsSendAck& a)
{
    std::vector<uint8_t> p = MakePacket(code, kSendAckSize);
    PutU32(&p[4], a.reference);
    p[8] = a.status;
    return p;
}

bool ParseSendAck(const uint8_t* p, size_t n, uint16_t* code, SmsSendAck* a)
{
    if (!HasPacketHeader(p, n))
        return false;
    const int c = PacketCode(p, n);
    if (n < kSendAckSize || (c != kReqSendSmsHeader && c != kReqSendSmsBody))
        return false;
    *code = static_cast<uint16_t>(c);
    a->reference = GetU32(p + 4);
    a->status = p[8];
    return true;
}

std::vector<uint8_t> BuildSendResult(const SmsSendResult& r)
{
    std::vector<uint8_t> p = MakePacket(kAnsSmsSendResult, kSendResultSize);
    PutU32(&p[4], r.reference);
    // The slot has one byte in this answer, while the save result carries it in 16 bits.
    p[8] = r.slot;
    p[9] = r.storage;
    p[10] = r.box;
    p[11] = r.status;
    return p;
}

bool ParseSendResult(const uint8_t* p, size_t n, SmsSendResult* r)
{
    if (!Fits(p, n, kAnsSmsSendResult, kSendResultSize))
        return false;
    r->reference = GetU32(p + 4);
    r->slot = p[8];
    r->storage = p[9];
    r->box = p[10];
    r->status = p[11];
    return true;
}

std::vector<uint8_t> BuildSaveResult(const SmsSaveResult& r)
{
    // The answer to a save reuses the code of the save body request, but with another layout:
    // storage and box come first and the reference moves from byte 4 to byte 6.
    std::vector<uint8_t> p = MakePacket(kReqSaveSmsBody, kSaveResultSize);
    p[4] = r.storage;
    p[5] = r.box;
    PutU32(&p[6], r.reference);
    PutU16(&p[10], r.slot);
    p[12] = r.status;
    return p;
}

bool ParseSaveResult(const uint8_t* p, size_t n, SmsSaveResult* r)
{
    if (!Fits(p, n, kReqSaveSmsBody, kSaveResultSize))
        return false;
    r->storage = p[4];
    r->box = p[5];
    r->reference = GetU32(p + 6);
    r->slot = GetU16(p + 10);
    r->status = p[12];
    return true;
}

std::vector<uint8_t> BuildHeaderReply(const SmsHeaderReply& r)
{
    std::vector<uint8_t> p = MakePacket(kReqReadSmsHeader, kHeaderReplySize);
    p[4] = r.storage;
    p[5] = r.box;
    PutU16(&p[6], r.slot);
    p[8] = r.read;
    r.record.Encode(&p[9]);
    // The record ends at byte 84. Bytes 85 to 105 are not filled in here, and the status has its
    // fixed place at 106.
    p[106] = r.status;
    return p;
}

bool ParseHeaderReply(const uint8_t* p, size_t n, SmsHeaderReply* r)
{
    if (!Fits(p, n, kReqReadSmsHeader, kHeaderReplySize))
        return false;
    r->storage = p[4];
    r->box = p[5];
    r->slot = GetU16(p + 6);
    r->read = p[8];
    r->record = SmsRecipientRecord::Decode(p + 9);
    r->status = p[106];
    return true;
}

std::vector<uint8_t> BuildBodyReply(const SmsBodyReply& r)
{
    std::vector<uint8_t> p = MakePacket(kReqReadSmsBody, kBodyReplySize);
    p[4] = r.storage;
    p[5] = r.box;
    PutU16(&p[6], r.slot);
    SmsText::Encode(&p[8], r.text);
    // The text block takes 161 bytes from byte 8, one for the length and the rest for characters,
    // so the status lands on byte 169.
    p[169] = r.status;
    return p;
}

bool ParseBodyReply(const uint8_t* p, size_t n, SmsBodyReply* r)
{
    if (!Fits(p, n, kReqReadSmsBody, kBodyReplySize))
        return false;
    r->storage = p[4];
    r->box = p[5];
    r->slot = GetU16(p + 6);
    r->text = SmsText::Decode(p + 8);
    r->status = p[169];
    return true;
}

std::vector<uint8_t> BuildDeleteResult(const SmsDeleteResult& r)
{
    std::vector<uint8_t> p = MakePacket(kReqDeleteSms, kDeleteResultSize);
    p[4] = r.storage;
    p[5] = r.box;
    PutU16(&p[6], r.slot);
    p[8] = r.status;
    return p;
}

bool ParseDeleteResult(const uint8_t* p, size_t n, SmsDeleteResult* r)
{
    // The delete request shares this code and also has storage, box and slot at bytes 4 to 7; the
    // answer adds the status at byte 8.
    if (!Fits(p, n, kReqDeleteSms, kDeleteResultSize))
        return false;
    r->storage = p[4];
    r->box = p[5];
    r->slot = GetU16(p + 6);
    r->status = p[8];
    return true;
}

std::vector<uint8_t> BuildNewList(const SmsNewList& r)
{
    std::vector<uint8_t> p = MakePacket(kReqNewSmsList, kNewListSize);
    // Slots take one byte each from byte 4 on, and the count stands behind them at byte 84.
    // Entries beyond kNewListSlots are dropped, so the list can't run into the count.
    const size_t count = std::min(r.slots.size(), kNewListSlots);
    std::copy(r.slots.begin(), r.slots.begin() + count, p.begin() + 4);
    p[84] = static_cast<uint8_t>(count);
    p[85] = r.status;
    return p;
}

bool ParseNewList(const uint8_t* p, size_t n, SmsNewList* r)
{
    if (!Fits(p, n, kReqNewSmsList, kNewListSize))
        return false;
    // The count comes from the packet and is limited again, so a large value can't make the list
    // take in the count, the status or bytes past the end.
    const size_t count = std::min<size_t>(p[84], kNewListSlots);
    r->slots.assign(p + 4, p + 4 + count);
    r->status = p[85];
    return true;
}

std::vector<uint8_t> BuildVoiceMailReply(const SmsVoiceMailReply& r)
{
    std::vector<uint8_t> p = MakePacket(kReqVoiceMail, kVoiceMailReplySize);
    p[4] = r.count;
    r.stamp.Encode(&p[5]);
    // Unlike in the recipient record, the length stands behind the number: characters in bytes 13
    // to 44, length in byte 45. The parser has to match this.
    PutNumber(&p[13], &p[45], r.number);
    SmsText::Encode(&p[46], r.text);
    p[207] = r.status;
    return p;
}

bool ParseVoiceMailReply(const uint8_t* p, size_t n, SmsVoiceMailReply* r)
{
    if (!Fits(p, n, kReqVoiceMail, kVoiceMailReplySize))
        return false;
    r->count = p[4];
    r->stamp = SmsTimeStamp::Decode(p + 5);
    r->number = GetBytes(p + 13, p[45], kNumberWidth);
    // The text block runs from byte 46 to 206, which puts the status at 207.
    r->text = SmsText::Decode(p + 46);
    r->status = p[207];
    return true;
}

} // namespace sms
