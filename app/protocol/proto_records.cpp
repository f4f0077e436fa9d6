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

bool DecodeActivationResult(const uint8_t* p, size_t n, std::string& text) {
    if (!IsAnswer(p, n, kReqActivationResult)) return false;
    const answer::ActivationResult a(p);
    if (!a.Ok()) return false;
    const size_t pieces = std::min<size_t>(a.PieceCount(), answer::ActivationResult::kPieces);
    text.clear();
    for (size_t i = 0; i < pieces; ++i)
        text += FieldText(a.PieceText(i), std::min<size_t>(a.PieceLength(i), answer::ActivationResult::kPieceSize));
    return true;
}

bool DecodeActivationState(const uint8_t* p, size_t n, ActivationState& out) {
    if (!IsAnswer(p, n, kReqActivationState)) return false;
    const answer::ActivationState a(p);
    if (!a.Ok()) return false;
    out.state = a.State();
    out.count = a.Attempts();
    return true;
}

bool DecodeServiceInfo(const uint8_t* p, size_t n, ServiceInfo& out) {
    if (!IsAnswer(p, n, kReqServiceInfo)) return false;
    const answer::ServiceInfo a(p);
    if (!a.Ok()) return false;
    constexpr size_t kSize = answer::ServiceInfo::kNumberSize;
    out.count = std::min<uint32_t>(a.Count(), kEmergencyNumbers);
    for (size_t i = 0; i < kEmergencyNumbers; ++i)
        out.numbers[i] = i < out.count ? FieldText(a.Numbers() + i * kSize, kSize) : std::string();
    return true;
}

bool DecodeCardBookCapacity(const uint8_t* p, size_t n, unsigned& capacity) {
    if (!IsAnswer(p, n, kReqCardBookCapacity)) return false;
    const answer::CardBookCapacity a(p);
    if (!a.Ok()) return false;
    capacity = std::min<unsigned>(a.Capacity(), book::kCardBookMaxSlots);
    return true;
}

bool DecodeCardGroupName(const uint8_t* p, size_t n, unsigned& index, std::string& name) {
    if (!IsAnswer(p, n, kReqReadCardGroupName)) return false;
    const answer::CardGroupName a(p);
    if (!a.Ok() || a.Index() >= book::kGroupCount) return false;
    index = a.Index();
    name = FieldText(a.Name(), std::min<size_t>(a.NameLength(), answer::CardGroupName::kNameSize));
    return true;
}

bool DecodeCallListCount(const uint8_t* p, size_t n, unsigned& list, unsigned& count) {
    if (!IsAnswer(p, n, kReqCallListCount)) return false;
    const answer::CallListCount a(p);
    if (!a.Ok() || a.List() >= answer::kCallLists) return false;
    list = a.List();
    count = std::min<unsigned>(a.Count(), answer::kCallListSlots);
    return true;
}

bool DecodeCallListMap(const uint8_t* p, size_t n, unsigned& list, std::vector<unsigned>& slots) {
    if (!IsAnswer(p, n, kReqCallListMap)) return false;
    const answer::CallListMap a(p);
    if (!a.Ok() || a.List() >= answer::kCallLists) return false;
    list = a.List();
    slots.clear();
    for (unsigned s = 0; s < answer::kCallListSlots; ++s)
        if (a.SlotBits()[s / 8] & (1u << (s % 8))) slots.push_back(s);
    return true;
}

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
    out.number = FieldText(a.Number(), std::min<size_t>(a.NumberLength(), answer::CallListEntry::kNumberSize));
    out.hours = a.DurationHours();
    out.minutes = a.DurationMinutes();
    out.seconds = a.DurationSeconds();
    out.kind = a.Kind();
    return true;
}
