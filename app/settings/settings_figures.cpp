// The Information page's figures.
#include "settings_figures.h"

#include <algorithm>
#include <cstdio>

// Turns the modem's number and usage counts into display text and gauge positions from 0 to 100.
// Both gauges test for a missing form first and for a capacity of zero or less second, so
// StorageGauge never divides by zero. No state is kept between calls.
const char kNoCardText[] = "No card";

std::string FormatDevicePhoneNumber(const std::string &text)
{
    const size_t n = text.size();
    for (unsigned char c : text)
        if (c >= 0x80)
            return text;
    size_t area = 0;   // characters in parentheses
    size_t middle = 0; // characters between them and the last four
    if (n > 10) {
        area = n - 8;
        middle = 4;
    } else if (n >= 9) {
        area = n - 7;
        middle = 3;
    }
    if (area > 0)
        return "(" + text.substr(0, area) + ") " + text.substr(area, middle) + "-" + text.substr(n - 4);
    // Without this case n - 4 would wrap to a huge unsigned value and the last substr would throw.
    if (n < 4)
        return "-" + text;
    return text.substr(0, n - 4) + "-" + text.substr(n - 4);
}

namespace {

std::string Counter(int used, int capacity)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03d/%03d", used, capacity);
    return buf;
}

int Clamp(int percent) { return std::max(0, std::min(100, percent)); }

}  // namespace

UsageGauge StorageGauge(bool haveForm, int used, int capacity)
{
    if (!haveForm)
        return {0, Counter(0, 0)};
    if (capacity <= 0)
        return {0, kNoCardText};
    // The free share is rounded down, so the used share is rounded up: 1 of 200 gives 100 - 99 =
    // 1.
    const int position = used >= capacity ? 100 : 100 - (capacity - used) * 100 / capacity;
    return {Clamp(position), Counter(used, capacity)};
}

UsageGauge InboxGauge(bool haveForm, int count, int capacity, int freePercent)
{
    if (!haveForm)
        return {0, Counter(0, 0)};
    if (capacity <= 0)
        return {0, kNoCardText};
    return {Clamp(100 - freePercent), Counter(count, capacity)};
}
