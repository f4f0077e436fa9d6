// Device protocol: a device call-list entry (answer 183, read through its view in
// answer_records.h) decoded whole. DecodeCallListEntry returns false when the packet is not that
// answer or is shorter than its minimum length, or names a list or slot outside the device's
// tables, so no caller indexes with a raw device value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "answer_records.h"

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
