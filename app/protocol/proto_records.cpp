/*
 * Turns a raw call-list answer into a CallListEntry. The packet's class, code and length are
 * checked first, then its list and slot numbers, and only after that is the caller's record
 * written, so a false return leaves it as it was.
 */
#include "proto_records.h"

#include <algorithm>

#include "proto_answers.h"
#include "proto_requests.h"

namespace {

// The packet is an answer of this code, long enough for its layout.
bool IsAnswer(const uint8_t* p, size_t n, uint16_t code) {
    return p && n >= kPacketHeaderSize && p[0] == kPacketClass && GetU16(p + 2) == code &&
           n >= AnswerMinLength(code);
}

// Characters of a fixed field up to its first NUL.
std::string FieldText(const uint8_t* field, size_t size) {
    size_t len = 0;
    while (len < size && field[len]) ++len;
    return std::string(reinterpret_cast<const char*>(field), len);
}

}  // namespace

bool DecodeCallListEntry(const uint8_t* p, size_t n, CallListEntry& out) {
    if (!IsAnswer(p, n, kReqCallListEntry)) return false;
    const answer::CallListEntry a(p);
    if (a.List() >= answer::kCallLists || a.Slot() >= answer::kCallListSlots) return false;
    out.list = a.List();
    out.slot = a.Slot();
    out.year = a.Year();
    out.month = a.Month();
    out.day = a.Day();
    out.hour = a.Hour();
    out.minute = a.Minute();
    out.second = a.Second();
    // The number ends at its length byte, at the field size or at the first NUL, whichever comes
    // first.
    out.number = FieldText(a.Number(), std::min<size_t>(a.NumberLength(), answer::CallListEntry::kNumberSize));
    out.hours = a.DurationHours();
    out.minutes = a.DurationMinutes();
    out.seconds = a.DurationSeconds();
    out.kind = a.Kind();
    return true;
}
