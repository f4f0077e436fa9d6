// Device protocol: whole values decoded from the answers that the link passes on whole to the
// main window (activation, service information, card phone-book capacity and group names, device
// call history), read through their views in answer_records.h. Each Decode* function returns
// false when the packet is not that answer or is shorter than its minimum length, carries its
// error byte, or names an index outside its table; counts and lengths that the device reports are
// bounded by their fields, so no caller indexes with a raw device value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "answer_records.h"

constexpr size_t kEmergencyNumbers = answer::ServiceInfo::kNumbers;

// Answer 11 (event 28681): the text of the activation result, the pieces joined in order.
bool DecodeActivationResult(const uint8_t* p, size_t n, std::string& text);

// Answer 16 (event 28678): 1 activation needed, 2 card locked, 3 modem locked; lock attempts.
struct ActivationState {
    uint32_t state;
    uint32_t count;
};
bool DecodeActivationState(const uint8_t* p, size_t n, ActivationState& out);

// Answer 17 (event 28680): the device's emergency numbers; count is at most 3.
struct ServiceInfo {
    uint32_t count;
    std::string numbers[kEmergencyNumbers];
};
bool DecodeServiceInfo(const uint8_t* p, size_t n, ServiceInfo& out);

// Answer 62 (event 20746): the card's phone-book capacity, at most 250; 0 when not reported.
bool DecodeCardBookCapacity(const uint8_t* p, size_t n, unsigned& capacity);

// Answer 72 (event 20496): a card group name, index 0-19.
bool DecodeCardGroupName(const uint8_t* p, size_t n, unsigned& index, std::string& name);

// Answer 180 (event 12291): entry count of a call list.
bool DecodeCallListCount(const uint8_t* p, size_t n, unsigned& list, unsigned& count);

// Answer 182 (event 12289): the occupied slots of a call list, ascending.
bool DecodeCallListMap(const uint8_t* p, size_t n, unsigned& list, std::vector<unsigned>& slots);

// Answer 183 (event 12290): one call-list entry.
struct CallListEntry {
    unsigned list;
    unsigned slot;
    uint16_t year;
    uint8_t month, day, hour, minute, second;
    std::string number;
    uint16_t hours;
    uint8_t minutes, seconds;
    uint8_t kind;
};
bool DecodeCallListEntry(const uint8_t* p, size_t n, CallListEntry& out);
