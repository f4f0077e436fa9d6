// Golden bytes of every request layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "book_records.h"
#include "proto_requests.h"

namespace {

// "4B 00 1F 00" style, with "00*n" for a run of n (5 or more) zero bytes.
std::string Hex(const PacketBytes& p) {
    // Each pass of the loop takes either one whole zero run or a single byte. A run of four zeros
    // is measured again at each step as 4, 3, 2 and 1, so it prints as four separate "00" tokens.
    std::string out;
    for (size_t i = 0; i < p.size();) {
        // The run is measured from the current byte, so a non-zero byte gives 0 and goes to the
        // plain two-digit branch.
        size_t run = 0;
        while (i + run < p.size() && p[i + run] == 0) ++run;
        char buf[16];
        // The whole run is consumed at once. Advancing by one byte here would print the same zeros
        // again as 00*n, 00*(n-1) and so on.
        if (run >= 5) {
            std::snprintf(buf, sizeof buf, "00*%zu", run);
            i += run;
        } else {
            std::snprintf(buf, sizeof buf, "%02X", p[i]);
            ++i;
        }
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

// All calls share one static buffer, so the pointer holds its bytes only until the next call. The
// size may be at most 256, and values wrap past 255. The bytes count up from the given start,
// which lets a test spot a shifted block by looking at its first and last byte.
const uint8_t* Block(size_t size, uint8_t first) {
    static uint8_t block[256];
    for (size_t i = 0; i < size; ++i) block[i] = uint8_t(first + i);
    return block;
}

// The packet is built when the table is initialised. The expected text must use the run notation
// of Hex, and the name appears only in a failure message.
struct Golden {
    const char* name;
    PacketBytes packet;
    const char* hex;
};

}  // namespace

// Multi-byte numbers are expected low byte first: slot 0x0102 becomes "02 01". A zero run can span
// several fields. The empty dial reads "1E 00*34" because the run covers the code's high byte, the
// length byte and the 32-byte number field, 37 bytes in all. The group name carries its length
// after the field: 5 bytes, 6 letters, 26 zeros and the 06 make 38.
TEST(ProtoRequests, GoldenBytes) {
    const Golden table[] = {
        {"status", MakeHeaderOnly(1), "4B 00 01 00"},
        {"end call", MakeHeaderOnly(31), "4B 00 1F 00"},
        {"pin status", MakeHeaderOnly(120), "4B 00 78 00"},
        {"reject card", MakeHeaderOnly(126), "4B 00 7E 00"},
        {"registration", MakeUserRegistration("MERO", "pw"),
         "4B 00 05 00 04 4D 45 52 4F 00*8 02 70 77 00*10"},
        {"registration cut", MakeUserRegistration("ABCDEFGHIJKLMNOP", nullptr),
         "4B 00 05 00 0C 41 42 43 44 45 46 47 48 49 4A 4B 4C 00*13"},
        {"handshake", MakeHandshake("ABCDEF"), "4B 00 07 00 06 41 42 43 44 45 46 00 00"},
        {"handshake cut", MakeHandshake("ABCDEFGH"), "4B 00 07 00 06 41 42 43 44 45 46 00 00"},
        {"login empty password", MakeUserLogin("MERO", ""),
         "4B 00 09 00 04 00 4D 45 52 4F 00*22"},
        {"login", MakeUserLogin("u", "secret"),
         "4B 00 09 00 01 00 75 00*11 06 00 73 65 63 72 65 74 00*6"},
        {"power down", MakePowerDown(), "4B 00 0E 00 00"},
        {"data call state", MakeDataCallState(2), "4B 00 0F 00 02"},
        {"dial", MakeDial("*228"), "4B 00 1E 00 04 2A 32 32 38 00*28"},
        {"dial empty", MakeDial(""), "4B 00 1E 00*34"},
        {"dtmf", MakeDtmf('5'), "4B 00 21 00 35"},
        {"volume", MakeSetVolume(3), "4B 00 23 00 03"},
        {"option query", MakeFeatureOptionQuery(4), "4B 00 24 00 04"},
        {"option set", MakeSetFeatureOption(3, 1), "4B 00 25 00 03 01"},
        {"book read main", book::BuildSlotRequest(kReqBookReadMain, {1, 0x0102}), "4B 00 43 00 01 02 01"},
        {"book read numbers", book::BuildSlotRequest(kReqBookReadNumbers, {0, 7}), "4B 00 44 00 00 07 00"},
        {"book read memo (device book only)", book::BuildSlotRequest(kReqBookReadMemo, {book::kDeviceBook, 249}),
         "4B 00 45 00 00 F9 00"},
        {"book delete", MakeDeleteBookEntry(1, 0x00C7), "4B 00 46 00 01 C7 00"},
        {"group name", MakeWriteCardGroupName(19, "Family"),
         "4B 00 47 00 13 46 61 6D 69 6C 79 00*26 06"},
        {"group name empty", MakeWriteCardGroupName(2, ""), "4B 00 47 00 02 00*33"},
        {"group name read", MakeReadCardGroupName(5), "4B 00 48 00 05"},
        {"sms slot map", MakeBoxRequest(91, 2), "4B 00 5B 00 02"},
        {"sms capacity", MakeBoxRequest(92, 1), "4B 00 5C 00 01"},
        {"card sms map is box 0", MakeBoxRequest(93, 7), "4B 00 5D 00 00"},
        {"read sms header", MakeSmsSlotRequest(100, 0x0123, 1, 2), "4B 00 64 00 01 02 23 01"},
        {"read sms body", MakeSmsSlotRequest(101, 5, 0, 0), "4B 00 65 00 00 00 05 00"},
        {"delete sms", MakeSmsSlotRequest(102, 199, 0, 1), "4B 00 66 00 00 01 C7 00"},
        {"sms read status", MakeSetSmsReadStatus(3, 1, 0, 1), "4B 00 68 00 01 00 03 00 01"},
        {"lock option query", MakeLockOptionQuery(5), "4B 00 96 00 05"},
        {"lock option set", MakeSetLockOption(6, 1), "4B 00 97 00 06 01"},
        {"call list count", MakeCallListCount(2), "4B 00 B4 00 02"},
        {"call list map", MakeCallListMap(1), "4B 00 B6 00 01"},
        {"call list entry: slot then list", MakeCallListEntry(0x0203, 1), "4B 00 B7 00 03 02 01"},
        {"call list taken: list then slot", MakeCallListTaken(1, 0x0203), "4B 00 B8 00 01 03 02"},
        {"set pin lock", MakeSetPinLock(1, "1234"), "4B 00 7A 00 01 31 32 33 34 00 00 00 00 04"},
        {"verify pin cut to 8", MakeVerifyPin("123456789"),
         "4B 00 7B 00 31 32 33 34 35 36 37 38 08"},
        {"verify empty pin", MakeVerifyPin(nullptr), "4B 00 7B 00*10"},
        {"change pin", MakeChangePin("1111", "2222"),
         "4B 00 7C 00 31 31 31 31 00 00 00 00 04 32 32 32 32 00 00 00 00 04"},
        {"unblock pin", MakeUnblockPin("12345678", "0000"),
         "4B 00 7D 00 31 32 33 34 35 36 37 38 08 30 30 30 30 00 00 00 00 04"},
    };
    // The size is checked against the length registered for the code read back out of the packet,
    // so a layout changed in the builder but not in RequestLength, or the reverse, fails here.
    for (const Golden& g : table) {
        EXPECT_EQ(Hex(g.packet), g.hex) << g.name;
        EXPECT_EQ(g.packet.size(), RequestLength(PacketCode(g.packet.data(), g.packet.size())))
            << g.name;
    }
}

// The number field holds 32 characters, so the packet stays at 4 header bytes, 1 length byte and
// 32 characters, 37 in all, however long the input is.
TEST(ProtoRequests, DialCutsAFortyCharacterNumber) {
    std::string number(40, '7');
    PacketBytes p = MakeDial(number.c_str());
    ASSERT_EQ(p.size(), 37u);
    // The length byte has to count the characters that were kept, not the 40 passed in.
    EXPECT_EQ(p[4], 32);
    EXPECT_EQ(std::string(p.begin() + 5, p.end()), std::string(32, '7'));
}

// The sizes are the fixed fields plus the block: 15 + 76 = 91, 12 + 161 = 173, 11 + 76 = 87 and 11
// + 161 = 172. Checking the first and last block byte shows that the block starts right after the
// fields and fills the packet to its end.
TEST(ProtoRequests, BlockRequestsCarryTheirBlocksWhole) {
    PacketBytes h = MakeSendSmsHeader(1, 3, 0x11223344, 7, 8, 9, Block(76, 0x80));
    ASSERT_EQ(h.size(), 91u);
    // The two counters take two bytes each and the reference four, all low byte first, so
    // 0x11223344 appears as 44 33 22 11. The three single bytes follow.
    EXPECT_EQ(Hex(PacketBytes(h.begin(), h.begin() + 15)),
              "4B 00 5F 00 01 00 03 00 44 33 22 11 07 08 09");
    EXPECT_EQ(h[15], 0x80);
    EXPECT_EQ(h[90], 0x80 + 75);

    PacketBytes b = MakeSendSmsBody(2, 3, 0xAABBCCDD, Block(161, 0));
    ASSERT_EQ(b.size(), 173u);
    EXPECT_EQ(Hex(PacketBytes(b.begin(), b.begin() + 12)), "4B 00 60 00 02 00 03 00 DD CC BB AA");
    EXPECT_EQ(b[12], 0);
    // The block counts from 0, so its 161st byte is 160.
    EXPECT_EQ(b[172], 160);

    // Here the reference comes directly after the header, and the twelfth byte printed below is
    // already the first byte of the block.
    PacketBytes sh = MakeSaveSmsHeader(42, 1, 2, 3, Block(76, 1));
    ASSERT_EQ(sh.size(), 87u);
    EXPECT_EQ(Hex(PacketBytes(sh.begin(), sh.begin() + 12)), "4B 00 62 00 2A 00 00 00 01 02 03 01");
    EXPECT_EQ(sh[86], 76);

    PacketBytes sb = MakeSaveSmsBody(42, 0, 1, 0, Block(161, 1));
    ASSERT_EQ(sb.size(), 172u);
    EXPECT_EQ(sb[11], 1);
    EXPECT_EQ(sb[171], 161);

    // A null block leaves the field zero.
    PacketBytes z = MakeSendSmsBody(0, 1, 0, nullptr);
    // The run of 166 is the high byte of the second counter, the 4 reference bytes and the 161
    // block bytes. With the 7 bytes before it the packet keeps its full 173 bytes.
    EXPECT_EQ(Hex(z), "4B 00 60 00 00 00 01 00*166");
}

// The three parts of a book entry share the same eight leading bytes and differ in code and
// length. The records are default ones, so only the header and the total size are checked here,
// not the record contents.
TEST(ProtoRequests, BookWriteFieldsAndParts) {
    const book::WriteHeader h{1, 0x0105, 9};
    struct Case {
        uint16_t code;
        PacketBytes packet;
        size_t length;
    };
    const Case cases[] = {
        {64, book::BuildWriteMain(h, book::BookEntryMainRecord()), 142},
        {65, book::BuildWriteNumbers(h, book::BookEntryNumbersRecord()), 172},
        {66, book::BuildWriteMemo(h, book::BookEntryMemoRecord()), 109},
    };
    for (const Case& c : cases) {
        // This must stop the test on a mismatch, since the next check takes eight bytes from the
        // packet without looking at its size.
        ASSERT_EQ(c.packet.size(), c.length) << c.code;
        EXPECT_EQ(Hex(PacketBytes(c.packet.begin(), c.packet.begin() + 8)),
                  "4B 00 " + std::string(c.code == 64 ? "40" : c.code == 65 ? "41" : "42") +
                      " 00 01 05 01 09");
    }
}

// Codes 100 and 101 give 0x2000 normally but 0 while polling, whereas 102 keeps 0x6000 even then.
// An unknown code such as 999 gives 0, the same as a known request without a busy kind.
TEST(ProtoRequests, BusyKinds) {
    struct Case {
        uint16_t code;
        bool polling;
        uint32_t busy;
    };
    const Case table[] = {
        {64, false, 0x3000}, {65, false, 0},      {67, false, 0x2000}, {68, false, 0},
        {70, false, 0x5000}, {98, false, 0x4000}, {99, false, 0},      {100, false, 0x2000},
        {100, true, 0},      {101, false, 0x2000}, {101, true, 0},     {102, true, 0x6000},
        {30, false, 0},      {7, false, 0},       {999, false, 0},
    };
    for (const Case& c : table)
        EXPECT_EQ(RequestBusyKind(c.code, c.polling), c.busy) << c.code << " " << c.polling;
}

// The length byte at offset 4 claims 200 characters, but the text starts at offset 5 of a 10-byte
// packet, so at most 5 are available. The result is the smallest of the claimed length, the field
// size and what the packet still holds.
TEST(ProtoRequests, ReadTextStaysInsideFieldAndPacket) {
    uint8_t p[10] = {0x4B, 0, 8, 0, 200, 'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(ReadText(p, 10, 4, 5, 16), "abcde");  // length byte larger than the packet
    EXPECT_EQ(ReadText(p, 10, 4, 5, 3), "abc");     // larger than the field
    // This overwrites the 'b', leaving one character before the terminator although the length
    // byte still says 200.
    p[6] = 0;
    EXPECT_EQ(ReadText(p, 10, 4, 5, 16), "a");      // NUL ends the text
    EXPECT_EQ(ReadText(p, 4, 4, 5, 16), "");        // length byte outside the packet
}
