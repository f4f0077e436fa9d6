// libFuzzer target: any bytes as a phone-book request or answer, through every decoder of the
// modem's book records (the program's answer side and the simulator's request side).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "book_records.h"

using namespace book;

// Runs one input through all the parsers in turn, since libFuzzer cannot know which packet type
// the bytes resemble. Results are read only where the parser accepted the input, and a field over
// its limit ends in abort, which libFuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n)
{
    size_t sum = 0;
    WriteHeader h;
    SlotRef ref;
    WriteResult wr;
    BookEntryMainRecord main;
    BookEntryNumbersRecord nums;
    BookEntryMemoRecord memo;
    BookSlotMap map;
    Selector sel;
    // Zeroed because index and status are summed together at the end, where the parser that
    // succeeded may have filled just one of them.
    uint8_t status = 0, index = 0;
    uint16_t code = 0, capacity = 0;
    std::string name;

    if (ParseWriteMain(p, n, &h, &main))
        sum += main.name.size() + main.mobile.size() + main.text.size();
    if (ParseWriteNumbers(p, n, &h, &nums))
        sum += nums.home.size() + nums.text.size();
    if (ParseWriteMemo(p, n, &h, &memo))
        sum += memo.memo.size();
    if (ParseSlotRequest(p, n, &code, &ref))
        sum += ref.slot;
    // The delete parser runs only when the write parser has refused the packet, so wr holds the
    // result of whichever accepted.
    if (ParseWriteAnswer(p, n, &wr) || ParseDeleteAnswer(p, n, &wr))
        sum += wr.result;
    if (ParseMapAnswer(p, n, &sel, &map, &status)) {
        // The selector parsed from the same answer picks the slot limit.
        if (map.UsedCount() > (sel == kCardBook ? kCardBookMaxSlots : kDeviceBookSlots))
            std::abort();
        sum += map.UsedCount();
    }
    if (ParseCapacityAnswer(p, n, &capacity, &status))
        sum += capacity;
    if (ParseReadMainAnswer(p, n, &ref, &main, &status)) {
        if (main.name.size() > kNumberWidth || main.text.size() > kTextWidth)
            std::abort();
    }
    if (ParseReadNumbersAnswer(p, n, &ref, &nums, &status))
        sum += nums.number4.size();
    if (ParseReadMemoAnswer(p, n, &ref, &memo, &status)) {
        if (memo.memo.size() > kMemoWidth)
            std::abort();
    }
    if (ParseGroupWrite(p, n, &index, &name) || ParseGroupReadAnswer(p, n, &index, &name, &status)) {
        if (name.size() > kGroupNameWidth)
            std::abort();
    }
    if (ParseGroupRead(p, n, &index) || ParseGroupWriteAnswer(p, n, &status))
        sum += index + status;
    // Masking with 0 makes the result 0 for any sum, the value libFuzzer expects.
    return static_cast<int>(sum & 0);
}
