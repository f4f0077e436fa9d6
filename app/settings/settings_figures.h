// What the settings sheet's Information page shows, worked out without windows: the modem's phone
// number as it is displayed, and the usage gauges with their counters.
#pragma once

#include <string>

/**
 * @brief The modem's number for display: "(area) xxxx-xxxx" for more than 10 characters,
 *        "(area) xxx-xxxx" for 9 or 10, "xxxx-xxxx" up to 8 ("-" for none). A text that is not
 *        plain single-byte characters is shown as it is, so no character is cut in two.
 */
std::string FormatDevicePhoneNumber(const std::string &text);

/** One gauge of the page: its position (0-100) and the counter beside it. */
struct UsageGauge {
    int position;
    std::string counter;
};

/** The counter's text when there is no card to count on. */
extern const char kNoCardText[];

/**
 * @brief Entries used of a capacity. No form to ask: 0 and "000/000". No capacity (no card):
 *        0 and kNoCardText, never "full".
 */
UsageGauge StorageGauge(bool haveForm, int used, int capacity);
/** @brief The same for an inbox whose own counter gives the free share in percent. */
UsageGauge InboxGauge(bool haveForm, int count, int capacity, int freePercent);
