// The Information page's figures: the modem's number as shown, and the gauges with counters.
#include <gtest/gtest.h>

#include "settings_figures.h"

// Tables of inputs and expected results for plain functions, with no window or modem involved. A
// phone number is grouped from its right end: four characters, then three or four, and what is
// left goes into brackets, so ten give (3) 3-4 and twelve give (4) 4-4. The gauge rows pin the
// bar's percentage and its used/capacity counter.
TEST(SettingsFigures, PhoneNumberIsSplitByItsLength)
{
    const struct {
        const char *text, *shown;
    } rows[] = {
        {"", "-"},
        {"123", "-123"},
        {"1234", "-1234"},
        {"abcdefg", "abc-defg"},
        {"abcdefgh", "abcd-efgh"},
        {"abcdefghi", "(ab) cde-fghi"},
        {"abcdefghij", "(abc) def-ghij"},
        {"abcdefghijk", "(abc) defg-hijk"},
        {"010123456789", "(0101) 2345-6789"},
        // Not plain single-byte text: shown as it is rather than cut inside a character.
        {"\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8", "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.shown, FormatDevicePhoneNumber(row.text)) << row.text;
}

TEST(SettingsFigures, GaugesAndCountersNeverShowAMissingCardAsFull)
{
    // The bar is used * 100 / capacity: 50 of 200 gives 25, while 1 of 250 (0.4) still shows as 1.
    // Without the form the 7 of 200 passed in is ignored.
    const struct {
        const char *what;
        bool haveForm;
        int used, capacity;
        int position;
        const char *counter;
    } storage[] = {
        {"device book, 50 of 200", true, 50, 200, 25, "050/200"},
        {"device book full", true, 200, 200, 100, "200/200"},
        {"device book empty", true, 0, 200, 0, "000/200"},
        {"card book, 1 of 250", true, 1, 250, 1, "001/250"},
        {"no card", true, 0, 0, 0, kNoCardText},
        {"no phone book form", false, 7, 200, 0, "000/000"},
    };
    for (const auto &row : storage) {
        const UsageGauge g = StorageGauge(row.haveForm, row.used, row.capacity);
        EXPECT_EQ(row.position, g.position) << row.what;
        EXPECT_EQ(row.counter, g.counter) << row.what;
    }

    // The bar follows the free share, not the counts: 90 free gives 10. A missing card's 0 percent
    // free would read as full, yet 0 is expected; 140 would give -40 and ends at 0.
    const struct {
        const char *what;
        bool haveForm;
        int count, capacity, freePercent;
        int position;
        const char *counter;
    } inbox[] = {
        {"device inbox, 20 of 200", true, 20, 200, 90, 10, "020/200"},
        {"card inbox full", true, 30, 30, 0, 100, "030/030"},
        {"no card inbox", true, 0, 0, 0, 0, kNoCardText},
        {"no inbox form", false, 3, 200, 50, 0, "000/000"},
        {"odd free share is kept in range", true, 1, 200, 140, 0, "001/200"},
    };
    for (const auto &row : inbox) {
        const UsageGauge g = InboxGauge(row.haveForm, row.count, row.capacity, row.freePercent);
        EXPECT_EQ(row.position, g.position) << row.what;
        EXPECT_EQ(row.counter, g.counter) << row.what;
    }
}
