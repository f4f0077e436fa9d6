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
    if (!IsAnswer(p, n, kReqActivationResult) || p[188] != 0) return false;
    size_t pieces = std::min<size_t>(p[4], kActivationPieces);
    text.clear();
    for (size_t i = 0; i < pieces; ++i) {
        size_t len = std::min<size_t>(p[133 + i], kActivationPieceSize);
        text += FieldText(p + 5 + i * kActivationPieceSize, len);
    }
    return true;
}

bool DecodeActivationState(const uint8_t* p, size_t n, ActivationState& out) {
    if (!IsAnswer(p, n, kReqActivationState) || p[12] != 0) return false;
    out.state = GetU32(p + 4);
    out.count = GetU32(p + 8);
    return true;
}

bool DecodeServiceInfo(const uint8_t* p, size_t n, ServiceInfo& out) {
    if (!IsAnswer(p, n, kReqServiceInfo) || p[38] != 0) return false;
    out.count = std::min<uint32_t>(GetU32(p + 34), kEmergencyNumbers);
    for (size_t i = 0; i < kEmergencyNumbers; ++i)
        out.numbers[i] = i < out.count ? FieldText(p + 4 + i * kEmergencyNumberSize, kEmergencyNumberSize)
                                       : std::string();
    return true;
}

bool DecodeCardBookCapacity(const uint8_t* p, size_t n, unsigned& capacity) {
    if (!IsAnswer(p, n, kReqCardBookCapacity) || p[6] != 0) return false;
    capacity = std::min<unsigned>(GetU16(p + 4), book::kCardBookMaxSlots);
    return true;
}

bool DecodeCardGroupName(const uint8_t* p, size_t n, unsigned& index, std::string& name) {
    if (!IsAnswer(p, n, kReqReadCardGroupName) || p[38] != 0 || p[4] >= book::kGroupCount)
        return false;
    index = p[4];
    name = FieldText(p + 5, std::min<size_t>(p[37], book::kGroupNameWidth));
    return true;
}

bool DecodeCallListCount(const uint8_t* p, size_t n, unsigned& list, unsigned& count) {
    if (!IsAnswer(p, n, kReqCallListCount) || p[7] != 0 || p[4] >= kCallLists) return false;
    list = p[4];
    count = std::min<unsigned>(GetU16(p + 5), kCallListSlots);
    return true;
}

bool DecodeCallListMap(const uint8_t* p, size_t n, unsigned& list, std::vector<unsigned>& slots) {
    if (!IsAnswer(p, n, kReqCallListMap) || p[10] != 0 || p[4] >= kCallLists) return false;
    list = p[4];
    slots.clear();
    for (unsigned s = 0; s < kCallListSlots; ++s)
        if (p[5 + s / 8] & (1u << (s % 8))) slots.push_back(s);
    return true;
}

bool DecodeCallListEntry(const uint8_t* p, size_t n, CallListEntry& out) {
    if (!IsAnswer(p, n, kReqCallListEntry) || p[4] >= kCallLists || GetU16(p + 5) >= kCallListSlots)
        return false;
    out.list = p[4];
    out.slot = GetU16(p + 5);
    out.year = GetU16(p + 7);
    out.month = p[9];
    out.day = p[10];
    out.hour = p[11];
    out.minute = p[12];
    out.second = p[13];
    out.number = FieldText(p + 15, std::min<size_t>(p[47], kCallNumberSize));
    out.hours = GetU16(p + 48);
    out.minutes = p[50];
    out.seconds = p[51];
    out.kind = p[52];
    return true;
}
