// Byte layouts of the modem's message records and packets, checked against hand-made golden
// packets: a zero packet of the layout's size with the listed bytes patched in.
#include "sms_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_packet.h"

using namespace sms;

namespace {

// Most values differ from one another, so two swapped fields show up as a changed byte.
SmsTimeStamp Stamp()
{
    SmsTimeStamp t;
    t.year = 2024;
    t.month = 3;
    t.day = 5;
    t.hour = 13;
    t.minute = 14;
    t.second = 15;
    t.extra = 1;
    return t;
}
// The year 2024 is 0x07E8 and goes low byte first, as E8 07. The other six fields take one byte
// each.
const std::vector<uint8_t> kStampBytes = {0xE8, 0x07, 3, 5, 13, 14, 15, 1};

// The two texts have different lengths, 7 and 3, so a mixed-up pair of length bytes is noticed.
SmsRecipientRecord Record()
{
    SmsRecipientRecord r;
    r.kind = 2;
    r.priority = 1;
    r.stamp = Stamp();
    r.first = "5551234";
    r.second = "*89";
    return r;
}


// Both sides are complete packets compared byte by byte, and the label names the failing one.
struct GoldenCase {
    const char* what;
    std::vector<uint8_t> built;
    std::vector<uint8_t> expected;
};

// Overlays the expected bytes of Record() on a packet at the given offset. The packet must already
// have 76 bytes from there on, because the copy does not enlarge it.
std::vector<uint8_t> WithRecord(std::vector<uint8_t> p, size_t at)
{
    // The layout adds up to 76: kind and priority, 8 stamp bytes, a length and 32 characters, then
    // again a length and 32 characters. The second length therefore sits at 43 and its text at 44.
    const std::vector<uint8_t> rec = Golden(76, {{0, {2, 1}}, {2, kStampBytes}, {10, {7}},
                                                 {11, Bytes("5551234")}, {43, {3}}, {44, Bytes("*89")}});
    std::copy(rec.begin(), rec.end(), p.begin() + at);
    return p;
}

// The expected packets start as zeros, so a byte that is not listed is still checked and has to be
// zero. Changing a value here also means changing its bytes in the table below.
std::vector<GoldenCase> Cases()
{
    SmsSendHeader sh;
    sh.step = 1;
    sh.total = 2;
    sh.reference = 0x11223344;
    sh.options = {7, 8, 9};
    sh.record = Record();

    SmsSendBody sb;
    // A value above 255 shows the byte order of this two-byte field: 0x0102 is expected as 02 01.
    sb.step = 0x0102;
    sb.total = 3;
    sb.reference = 0xA1B2C3D4;
    sb.text = "Hello";

    SmsSaveHead save;
    save.reference = 0x01020304;
    save.storage = kCard;
    save.box = kSent;
    save.read = 1;

    SmsHeaderReply hr;
    hr.storage = kModem;
    hr.box = kInbox;
    // The slot is expected as 07 01. The read flag follows it, and the 76-byte record starts at
    // offset 9.
    hr.slot = 0x0107;
    hr.read = 1;
    hr.record = Record();
    hr.status = 0;

    SmsBodyReply br;
    br.storage = kPc;
    br.box = kSpam;
    br.slot = 9;
    br.text = "Hi there";
    br.status = 5;

    // This answer keeps both lengths together at 45 and 46, after the stamp at 5 and the 32-byte
    // number field at 13. The text then starts at 47.
    SmsVoiceMailReply vm;
    vm.count = 3;
    vm.stamp = Stamp();
    vm.number = "123";
    vm.text = "vm";
    vm.status = 0;

    // Slot n is bit n % 8 of map byte n / 8, and the map starts at offset 5. Slot 0 gives 0x01 at
    // 5, slot 9 gives 0x02 at 6, and slot 79 gives 0x80 at 14. Slot 79 is the last that fits the
    // ten map bytes of answer 93, so the same map serves both answers.
    SmsSlotMapReply map;
    map.box = 2;
    map.map.Set(0, true);
    map.map.Set(9, true);
    map.map.Set(79, true);
    map.status = 0;

    // Slots take one byte each here, and their number comes after the 80-byte list, at offset 84,
    // followed by the status. Three slots therefore give a 3 at 84.
    SmsNewList nl;
    nl.slots = {4, 17, 200};
    nl.status = 0;

    SmsSaveResult sr;
    sr.storage = kCard;
    sr.box = kUnsent;
    sr.reference = 0x0A0B0C0D;
    sr.slot = 0x0102;
    sr.status = 0;

    // The slot takes a single byte in this answer, unlike the two bytes in the save result, and it
    // precedes the storage and the box.
    SmsSendResult res;
    res.reference = 0x44332211;
    res.slot = 12;
    res.storage = kModem;
    res.box = kSent;
    res.status = 1;

    return {
        {"request 95", BuildSendHeader(sh),
         WithRecord(Golden(91, {{0, {0x4B, 0, 95, 0, 1, 0, 2, 0, 0x44, 0x33, 0x22, 0x11, 7, 8, 9}}}), 15)},
        {"request 96", BuildSendBody(sb),
         Golden(173, {{0, {0x4B, 0, 96, 0, 0x02, 0x01, 3, 0, 0xD4, 0xC3, 0xB2, 0xA1, 5}}, {13, Bytes("Hello")}})},
        {"request 98", BuildSaveHeader(save, Record()),
         WithRecord(Golden(87, {{0, {0x4B, 0, 98, 0, 4, 3, 2, 1, 1, 1, 1}}}), 11)},
        {"request 99", BuildSaveBody(save, "abc"),
         Golden(172, {{0, {0x4B, 0, 99, 0, 4, 3, 2, 1, 1, 1, 1, 3}}, {12, Bytes("abc")}})},
        {"request 100", BuildSlotRequest(kReqReadSmsHeader, {kCard, kInbox, 0x0150}),
         Golden(8, {{0, {0x4B, 0, 100, 0, 1, 0, 0x50, 0x01}}})},
        {"request 101", BuildSlotRequest(kReqReadSmsBody, {kModem, kSent, 199}),
         Golden(8, {{0, {0x4B, 0, 101, 0, 0, 1, 199, 0}}})},
        {"request 102", BuildSlotRequest(kReqDeleteSms, {kModem, kUnsent, 3}),
         Golden(8, {{0, {0x4B, 0, 102, 0, 0, 2, 3, 0}}})},
        {"request 104", BuildReadStatus({kCard, kInbox, 0x0203}, 1),
         Golden(9, {{0, {0x4B, 0, 104, 0, 1, 0, 0x03, 0x02, 1}}})},
        {"request 91", BuildBoxRequest(kReqSmsSlotMap, 2), Golden(5, {{0, {0x4B, 0, 91, 0, 2}}})},
        {"request 92", BuildBoxRequest(kReqSmsCapacity, 1), Golden(5, {{0, {0x4B, 0, 92, 0, 1}}})},
        {"request 93", BuildBoxRequest(kReqCardSmsMap, 0), Golden(5, {{0, {0x4B, 0, 93, 0, 0}}})},
        {"answer 91", BuildSlotMapReply(false, map),
         Golden(31, {{0, {0x4B, 0, 91, 0, 2, 0x01, 0x02}}, {14, {0x80}}})},
        {"answer 93", BuildSlotMapReply(true, map),
         Golden(16, {{0, {0x4B, 0, 93, 0, 2, 0x01, 0x02}}, {14, {0x80, 0}}})},
        {"answer 92", BuildCapacityReply({1, 0x0132, 6}), Golden(8, {{0, {0x4B, 0, 92, 0, 1, 0x32, 0x01, 6}}})},
        {"answer 94", BuildBoxCountReply({0, 2, 0x0304, 0}), Golden(9, {{0, {0x4B, 0, 94, 0, 0, 2, 4, 3, 0}}})},
        {"answer 95", BuildSendAck(kReqSendSmsHeader, {0x01020304, 2}), Golden(9, {{0, {0x4B, 0, 95, 0, 4, 3, 2, 1, 2}}})},
        {"answer 97", BuildSendResult(res), Golden(12, {{0, {0x4B, 0, 97, 0, 0x11, 0x22, 0x33, 0x44, 12, 0, 1, 1}}})},
        {"answer 99", BuildSaveResult(sr),
         Golden(13, {{0, {0x4B, 0, 99, 0, 1, 2, 0x0D, 0x0C, 0x0B, 0x0A, 0x02, 0x01, 0}}})},
        {"answer 100", BuildHeaderReply(hr), WithRecord(Golden(107, {{0, {0x4B, 0, 100, 0, 0, 0, 7, 1, 1}}}), 9)},
        {"answer 101", BuildBodyReply(br),
         Golden(170, {{0, {0x4B, 0, 101, 0, 2, 3, 9, 0, 8}}, {9, Bytes("Hi there")}, {169, {5}}})},
        {"answer 102", BuildDeleteResult({1, 0, 0x0102, 4}), Golden(9, {{0, {0x4B, 0, 102, 0, 1, 0, 2, 1, 4}}})},
        {"answer 107", BuildNewList(nl), Golden(86, {{0, {0x4B, 0, 107, 0, 4, 17, 200}}, {84, {3, 0}}})},
        {"answer 108", BuildVoiceMailReply(vm),
         Golden(208, {{0, {0x4B, 0, 108, 0, 3}}, {5, kStampBytes}, {13, Bytes("123")}, {45, {3, 2}},
                      {47, Bytes("vm")}})},
    };
}

} // namespace

TEST(SmsRecords, GoldenPackets)
{
    for (const GoldenCase& c : Cases())
        EXPECT_EQ(c.built, c.expected) << c.what;
}

// Encoding and decoding are each checked against the fixed bytes. A round trip alone would pass if
// both used the same wrong order.
TEST(SmsRecords, TimeStampIsEightBytesInOrder)
{
    uint8_t out[8] = {};
    Stamp().Encode(out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), kStampBytes);
    EXPECT_EQ(SmsTimeStamp::Decode(kStampBytes.data()), Stamp());
}

// Covers both directions of the 32-character limit: an overlong text is cut when encoded, and an
// overlong length byte is limited when decoded.
TEST(SmsRecords, RecipientRecordRoundTripAndBounds)
{
    SmsRecipientRecord r = Record();
    r.first = std::string(40, '1'); // sent as its first 32 characters
    uint8_t out[SmsRecipientRecord::kSize];
    r.Encode(out);
    // Offset 10 holds the length of the first text, which has to be that of the cut text and not
    // 40.
    EXPECT_EQ(out[10], 32);
    SmsRecipientRecord back = SmsRecipientRecord::Decode(out);
    EXPECT_EQ(back.first, std::string(32, '1'));
    EXPECT_EQ(back.second, "*89");
    EXPECT_EQ(back.kind, 2);
    EXPECT_EQ(back.priority, 1);
    EXPECT_EQ(back.stamp, Stamp());

    out[43] = 250; // a length above 32 is taken as 32
    back = SmsRecipientRecord::Decode(out);
    EXPECT_EQ(back.second.size(), 32u);
}

// The first case bounds a text that is too long to send. The others raise a length or count in a
// finished packet, and the parser has to accept the packet while limiting what it takes.
TEST(SmsRecords, TextLengthsAreBounded)
{
    SmsSendBody b;
    b.text = std::string(300, 'x');
    std::vector<uint8_t> p = BuildSendBody(b);
    EXPECT_EQ(p[12], 160);

    SmsBodyReply br;
    br.text = "short";
    p = BuildBodyReply(br);
    p[8] = 255; // the modem claims more than the record holds
    SmsBodyReply back;
    ASSERT_TRUE(ParseBodyReply(p.data(), p.size(), &back));
    // The size follows the limited length byte and not the five letters of "short", so the decoded
    // text also contains what comes after them in the field.
    EXPECT_EQ(back.text.size(), 160u);

    SmsNewList nl;
    p = BuildNewList(nl);
    // The list was empty when the packet was built, so the 80 slots found afterwards come from the
    // changed count alone, limited to the field size.
    p[84] = 200; // more slots than the list holds
    ASSERT_TRUE(ParseNewList(p.data(), p.size(), &nl));
    EXPECT_EQ(nl.slots.size(), 80u);

    SmsVoiceMailReply vm;
    p = BuildVoiceMailReply(vm);
    // The two lengths have separate limits: 99 is taken as 32 for the number and 170 as 160 for
    // the text.
    p[45] = 99;
    p[46] = 170;
    ASSERT_TRUE(ParseVoiceMailReply(p.data(), p.size(), &vm));
    EXPECT_EQ(vm.number.size(), 32u);
    EXPECT_EQ(vm.text.size(), 160u);
}

TEST(SmsRecords, ParsersRefuseShortAndForeignPackets)
{
    SmsHeaderReply hr;
    std::vector<uint8_t> p = BuildHeaderReply(hr);
    EXPECT_TRUE(ParseHeaderReply(p.data(), p.size(), &hr));
    // The full packet was accepted just above, so the one missing byte is what causes the refusal.
    EXPECT_FALSE(ParseHeaderReply(p.data(), p.size() - 1, &hr));
    SmsBodyReply br;
    // The packet still carries code 100 and 107 bytes, whereas a body answer has code 101 and 170
    // bytes.
    EXPECT_FALSE(ParseBodyReply(p.data(), p.size(), &br));

    SmsSlotMapReply mr;
    // Starts as false so that the true seen after parsing must have been set by the parser, which
    // tells answer 93 from answer 91.
    bool card = false;
    p = BuildSlotMapReply(true, mr);
    ASSERT_TRUE(ParseSlotMapReply(p.data(), p.size(), &card, &mr));
    EXPECT_TRUE(card);
    EXPECT_FALSE(ParseSlotMapReply(p.data(), 15, &card, &mr));

    uint16_t code = 0;
    SmsSlotRequest sr;
    // A box request is 5 bytes long with code 91, while the slot requests built above have 8 bytes
    // and other codes.
    p = BuildBoxRequest(kReqSmsSlotMap, 0);
    EXPECT_FALSE(ParseSlotRequest(p.data(), p.size(), &code, &sr));
    // The code occupies bytes 2 and 3, so with a stated size of 2 the result is 0, although the
    // buffer itself holds 91 there.
    EXPECT_EQ(PacketCode(p.data(), 2), 0);
}
