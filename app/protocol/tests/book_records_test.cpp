// Byte layouts of the modem's phone-book records and packets, checked against hand-made
// golden packets: a zero packet of the layout's size with the listed bytes patched in.
#include "book_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_packet.h"

using namespace book;

namespace {

// Eight characters more than the 32-byte name field holds, so the cut shows in the packet: 32
// bytes of text and a length byte of 32, not 40.
const std::string k40(40, 'N');

// Both sides are whole packets, so a stray non-zero byte in the padding fails a case just as a
// wrong field does.
struct GoldenCase {
    const char* what;
    std::vector<uint8_t> built;
    std::vector<uint8_t> expected;
};

// The three strings share one type, so a call that swaps them still compiles; only the expected
// offsets catch it.
BookEntryMainRecord Main(uint16_t slot, uint8_t group, std::string name, std::string mobile, std::string text)
{
    BookEntryMainRecord r;
    r.slot = slot;
    r.groupIndex = group;
    r.name = std::move(name);
    r.mobile = std::move(mobile);
    r.text = std::move(text);
    return r;
}

// Offsets count from the start of the packet. A write's record follows 8 header bytes, the last
// being the edit flag. A read answer has no edit flag, so its record starts at 7 and a status byte
// ends the packet. Two-byte values go low byte first: slot 0x0102 becomes 0x02, 0x01.
std::vector<GoldenCase> Cases()
{
    // Each number takes 32 bytes plus a length byte, which puts the starts at 8, 41 and 74. The
    // 64-byte text follows at 107 with its length at 171, giving 172 bytes.
    BookEntryNumbersRecord nums;
    nums.home = "0211";
    nums.office = "0322";
    nums.number4 = "+4455";
    nums.text = "note a";
    // Used for both the write and the read answer. The text field is 100 bytes wide, so the length
    // 14 lands at 108 after an 8-byte header and at 107 after a 7-byte one.
    BookEntryMemoRecord memo;
    memo.memo = "call after six";

    // The main record is 134 bytes, so the write (8 + 134) and the read answer (7 + 134 + 1) are
    // both 142 long and only the code tells them apart. In answer 61 the vector behind the slot
    // map is a temporary; it lives until the whole return expression ends, so its pointer holds
    // while the packet is built.
    return {
        {"write main, card, rewrite",
         BuildWriteMain({1, 0x0102, 1}, Main(0x0102, 7, "Alice", "0123", "hi")),
         Golden(142, {{0, {0x4B, 0x00, 64, 0x00, 1, 0x02, 0x01, 1}},
                      {8, {0x02, 0x01, 7}},
                      {11, Bytes("Alice")}, {43, {5}},
                      {44, Bytes("0123")}, {76, {4}},
                      {77, Bytes("hi")}, {141, {2}}})},
        {"write main: record slot follows the packet slot",
         BuildWriteMain({0, 5, 0}, Main(99, 0, "", "", "")),
         Golden(142, {{0, {0x4B, 0x00, 64, 0x00, 0, 5, 0, 0}}, {8, {5, 0}}})},
        {"write main: a 40-byte name is cut to 32, empty mobile is zeros",
         BuildWriteMain({0, 199, 0}, Main(199, 19, k40, "", "")),
         Golden(142, {{0, {0x4B, 0x00, 64, 0x00, 0, 199, 0, 0}},
                      {8, {199, 0, 19}},
                      {11, Bytes(std::string(32, 'N'))}, {43, {32}}})},
        {"write numbers",
         BuildWriteNumbers({0, 3, 0}, nums),
         Golden(172, {{0, {0x4B, 0x00, 65, 0x00, 0, 3, 0, 0}},
                      {8, Bytes("0211")}, {40, {4}},
                      {41, Bytes("0322")}, {73, {4}},
                      {74, Bytes("+4455")}, {106, {5}},
                      {107, Bytes("note a")}, {171, {6}}})},
        {"write memo",
         BuildWriteMemo({0, 0x0100, 1}, memo),
         Golden(109, {{0, {0x4B, 0x00, 66, 0x00, 0, 0x00, 0x01, 1}},
                      {8, Bytes("call after six")}, {108, {14}}})},
        {"read main", BuildSlotRequest(kReqBookReadMain, {1, 249}),
         Golden(7, {{0, {0x4B, 0x00, 67, 0x00, 1, 249, 0}}})},
        {"delete", BuildSlotRequest(kReqBookDelete, {0, 0x0203}),
         Golden(7, {{0, {0x4B, 0x00, 70, 0x00, 0, 0x03, 0x02}}})},
        {"group write", BuildGroupWrite(4, "Family"),
         Golden(38, {{0, {0x4B, 0x00, 71, 0x00, 4}}, {5, Bytes("Family")}, {37, {6}}})},
        {"group write, empty name clears", BuildGroupWrite(19, ""),
         Golden(38, {{0, {0x4B, 0x00, 71, 0x00, 19}}})},
        {"group read", BuildGroupRead(12), Golden(5, {{0, {0x4B, 0x00, 72, 0x00, 12}}})},
        {"answer 61", BuildMapAnswer(kDeviceBook, BookSlotMap(std::vector<uint8_t>{0x81, 0, 0x02}.data(), 3, 200), 0),
         Golden(30, {{0, {0x4B, 0x00, 61, 0x00, 0x81, 0x00, 0x02}}})},
        {"answer 62", BuildCapacityAnswer(0x00FA, 3),
         Golden(7, {{0, {0x4B, 0x00, 62, 0x00, 0xFA, 0x00, 3}}})},
        {"answer 64", BuildWriteAnswer(kReqBookWriteMain, {1, 0x0102, 1, 9}),
         Golden(9, {{0, {0x4B, 0x00, 64, 0x00, 1, 0x02, 0x01, 1, 9}}})},
        {"answer 70", BuildDeleteAnswer({1, 7, 0, 2}),
         Golden(8, {{0, {0x4B, 0x00, 70, 0x00, 1, 7, 0, 2}}})},
        {"answer 67", BuildReadMainAnswer({1, 2}, Main(2, 3, "Bo", "55", ""), 0),
         Golden(142, {{0, {0x4B, 0x00, 67, 0x00, 1, 2, 0}},
                      {7, {2, 0, 3}}, {10, Bytes("Bo")}, {42, {2}}, {43, Bytes("55")}, {75, {2}}})},
        {"answer 69", BuildReadMemoAnswer({0, 1}, memo, 4),
         Golden(109, {{0, {0x4B, 0x00, 69, 0x00, 0, 1, 0}}, {7, Bytes("call after six")}, {107, {14, 4}}})},
        {"answer 72", BuildGroupReadAnswer(3, "Work", 0),
         Golden(39, {{0, {0x4B, 0x00, 72, 0x00, 3}}, {5, Bytes("Work")}, {37, {4, 0}}})},
    };
}

} // namespace

TEST(BookRecords, GoldenPackets)
{
    for (const GoldenCase& c : Cases())
        EXPECT_EQ(c.built, c.expected) << c.what;
}

TEST(BookRecords, RecordsRoundTripThroughPackets)
{
    const std::vector<uint8_t> p = BuildWriteMain({1, 42, 1}, Main(42, 11, "Zed", "999", "free text"));
    WriteHeader h;
    BookEntryMainRecord r;
    ASSERT_TRUE(ParseWriteMain(p.data(), p.size(), &h, &r));
    EXPECT_EQ(h.selector, 1);
    EXPECT_EQ(h.slot, 42);
    EXPECT_EQ(h.editFlag, 1);
    EXPECT_EQ(r.slot, 42);
    EXPECT_EQ(r.groupIndex, 11);
    EXPECT_EQ(r.name, "Zed");
    EXPECT_EQ(r.mobile, "999");
    EXPECT_EQ(r.text, "free text");

    // The builder cuts the name to its 32-byte field, so an overlong name comes back shortened
    // rather than refused.
    const std::vector<uint8_t> a = BuildGroupReadAnswer(5, std::string(40, 'g'), 0);
    // The status starts at 1 so that the 0 checked below must have come from the packet.
    uint8_t index = 0, status = 1;
    std::string name;
    ASSERT_TRUE(ParseGroupReadAnswer(a.data(), a.size(), &index, &name, &status));
    EXPECT_EQ(index, 5);
    EXPECT_EQ(name, std::string(32, 'g'));
    EXPECT_EQ(status, 0);
}

TEST(BookRecords, ReceiverTakesOverlongLengthAsWidth)
{
    // The builder writes lengths that fit, so the overlong ones are patched in afterwards. Record
    // offsets are shifted by the 7-byte header: the name length sits at 2 + 1 + 32 = 35 in the
    // record, byte 42 of the packet.
    std::vector<uint8_t> a = BuildReadMainAnswer({0, 1}, Main(1, 0, "Ann", "12", "t"), 0);
    a[7 + 35] = 200;  // name length
    a[7 + 68] = 33;   // mobile length
    a[7 + 133] = 255; // text length
    SlotRef ref;
    BookEntryMainRecord r;
    uint8_t status = 0;
    ASSERT_TRUE(ParseReadMainAnswer(a.data(), a.size(), &ref, &r, &status));
    // The name comes back as "Ann" plus 29 zero bytes: the parser goes by the clamped length and
    // does not stop at the first zero.
    EXPECT_EQ(r.name.size(), 32u);
    EXPECT_EQ(r.name.substr(0, 3), "Ann");
    EXPECT_EQ(r.mobile.size(), 32u);
    EXPECT_EQ(r.text.size(), 64u);

    std::vector<uint8_t> g = BuildGroupReadAnswer(1, "x", 0);
    g[37] = 99;
    uint8_t index = 0;
    std::string name;
    ASSERT_TRUE(ParseGroupReadAnswer(g.data(), g.size(), &index, &name, &status));
    EXPECT_EQ(name.size(), 32u);
}

TEST(BookRecords, SlotMaps)
{
    // A card map with every bit set counts slots 0-249 only.
    std::vector<uint8_t> card = BuildMapAnswer(kCardBook, BookSlotMap(), 0);
    // The 32 bitmap bytes hold 256 bits, so bits 250 to 255 are set too and the parser has to
    // leave them out. Byte 36, the status, stays 0.
    std::fill(card.begin() + 4, card.begin() + 36, 0xFF);
    // Starts as the other book, so the parser must really write it.
    Selector book = kDeviceBook;
    BookSlotMap map;
    uint8_t status = 1;
    ASSERT_TRUE(ParseMapAnswer(card.data(), card.size(), &book, &map, &status));
    EXPECT_EQ(book, kCardBook);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(map.UsedCount(), 250u);
    EXPECT_TRUE(map.IsUsed(249));
    EXPECT_FALSE(map.IsUsed(250));
    EXPECT_FALSE(map.IsUsed(255));

    // Device map: bit j of byte i is slot 8i + j.
    std::vector<uint8_t> dev = BuildMapAnswer(kDeviceBook, BookSlotMap(), 0);
    dev[4 + 0] = 0x01;  // slot 0
    dev[4 + 1] = 0x80;  // slot 15
    dev[4 + 24] = 0x80; // slot 199
    // The map still holds the 250 card slots here; a count of 3 shows that parsing replaces the
    // old contents.
    ASSERT_TRUE(ParseMapAnswer(dev.data(), dev.size(), &book, &map, &status));
    EXPECT_EQ(book, kDeviceBook);
    EXPECT_EQ(map.UsedCount(), 3u);
    EXPECT_TRUE(map.IsUsed(0));
    EXPECT_TRUE(map.IsUsed(15));
    EXPECT_TRUE(map.IsUsed(199));
    EXPECT_FALSE(map.IsUsed(200));
}

TEST(BookRecords, ShortOrForeignPacketsAreRefused)
{
    const std::vector<uint8_t> a = BuildReadMainAnswer({0, 1}, Main(1, 0, "A", "", ""), 0);
    SlotRef ref;
    BookEntryMainRecord r;
    BookEntryNumbersRecord nr;
    uint8_t status = 0;
    // One byte short cuts off the status, and the whole answer is refused.
    EXPECT_FALSE(ParseReadMainAnswer(a.data(), a.size() - 1, &ref, &r, &status));
    EXPECT_FALSE(ParseReadNumbersAnswer(a.data(), a.size(), &ref, &nr, &status)); // code 67, not 68
    std::vector<uint8_t> bad = a;
    bad[0] = 0x4C;
    EXPECT_FALSE(ParseReadMainAnswer(bad.data(), bad.size(), &ref, &r, &status));
    // The code occupies bytes 2 and 3, so three bytes cannot hold one and the result is 0.
    EXPECT_EQ(PacketCode(a.data(), 3), 0);

    uint16_t code = 0;
    // A group read is 5 bytes long, while a slot request has its slot in bytes 5 and 6.
    const std::vector<uint8_t> g = BuildGroupRead(1);
    EXPECT_FALSE(ParseSlotRequest(g.data(), g.size(), &code, &ref));
}
