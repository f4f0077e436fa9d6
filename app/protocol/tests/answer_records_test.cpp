// The named views of the answers handed to the main window read the bytes that the modem's
// layouts put there. The message and phone-book answers are built by their own record code (the
// simulator's side); the others are laid out here byte by byte. Every packet is cut to exactly
// its minimum length, so that a view reading past it shows under the address sanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "answer_records.h"
#include "book_records.h"
#include "sms_records.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The packet cut to the answer's minimum length (never longer than built).
Bytes Cut(const Bytes& packet)
{
    // The code is read back from the packet's own header, so the cut uses the length that belongs
    // to that answer. A result of 0 fails the check below.
    const size_t n = AnswerMinLength(PacketCode(packet.data(), packet.size()));
    EXPECT_NE(n, 0u);
    EXPECT_GE(packet.size(), n);
    // EXPECT checks report and carry on, so the min keeps the end iterator inside the packet even
    // when it came out too short.
    return Bytes(packet.begin(), packet.begin() + std::min(n, packet.size()));
}

// A packet of the code's minimum length with the given bytes set.
Bytes Laid(uint16_t code, std::initializer_list<std::pair<size_t, uint8_t>> bytes)
{
    // Bytes that a caller leaves out are expected to be zero; several checks of Ok() below rest on
    // an unlisted status byte.
    Bytes p = MakePacket(code, AnswerMinLength(code));
    // at() throws when an offset lies past the minimum length, so a mistyped offset fails the test
    // and does not write beyond the packet.
    for (const auto& b : bytes)
        p.at(b.first) = b.second;
    return p;
}

// The length is passed in because the number and name fields are read by their stored length, not
// up to a terminating zero.
std::string Text(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Fields within a packet mostly get different values, so that a view reading a neighbouring byte
// is noticed. Each view receives a bare pointer without a length, so its packet stays in scope
// beside it.
TEST(AnswerRecords, MessageAnswersAsTheRecordCodeLaysThemOut)
{
    {
        sms::SmsSlotMapReply r;
        r.box = 2;
        // Slot 9 is 8 x 1 + 1, so it is bit 1 of map byte 1, which gives 0x02.
        r.map.Set(9, true);
        r.status = 0;
        const Bytes p = Cut(sms::BuildSlotMapReply(false, r));
        const answer::SmsSlotMap a(p.data());
        EXPECT_EQ(a.Box(), 2);
        EXPECT_EQ(a.SlotBits()[1], 0x02) << "slot 9";
        EXPECT_TRUE(a.Ok());
        r.status = 1;
        const Bytes failed = Cut(sms::BuildSlotMapReply(false, r));
        EXPECT_FALSE(answer::SmsSlotMap(failed.data()).Ok());
    }
    {
        sms::SmsSlotMapReply r;
        r.box = 1;
        // Slot 79 is 8 x 9 + 7: the top bit of the tenth and last byte of a card map.
        r.map.Set(79, true);
        // Any non-zero status has to count as failure, not just 1.
        r.status = 3;
        const Bytes p = Cut(sms::BuildSlotMapReply(true, r));
        const answer::CardSmsMap a(p.data());
        EXPECT_EQ(a.Box(), 1);
        EXPECT_EQ(a.SlotBits()[9], 0x80) << "slot 79";
        EXPECT_FALSE(a.Ok());
    }
    {
        // 0x0150 is stored as 0x50, 0x01; a view that took only the low byte would return 0x50.
        const Bytes p = Cut(sms::BuildCapacityReply({1, 0x0150, 0}));
        const answer::SmsCapacity a(p.data());
        EXPECT_EQ(a.Box(), 1);
        EXPECT_EQ(a.Capacity(), 0x0150);
        EXPECT_TRUE(a.Ok());
    }
    {
        const Bytes p = Cut(sms::BuildBoxCountReply({1, 5, 0x0203, 4}));
        const answer::SmsBoxCount a(p.data());
        EXPECT_EQ(a.Storage(), 1);
        EXPECT_EQ(a.Box(), 5);
        EXPECT_EQ(a.Count(), 0x0203);
        EXPECT_FALSE(a.Ok());
    }
    {
        // One builder makes both acknowledgements and only the code differs, yet each has its own
        // view, so both are checked.
        const Bytes header = Cut(sms::BuildSendAck(kReqSendSmsHeader, {0x01020304, 2}));
        EXPECT_EQ(answer::SmsSendAckHeader(header.data()).Reference(), 0x01020304u);
        EXPECT_EQ(answer::SmsSendAckHeader(header.data()).Status(), 2);
        // Every byte of this reference has its top bit set, so sign-extending one of the lower
        // bytes while joining them would change the result.
        const Bytes body = Cut(sms::BuildSendAck(kReqSendSmsBody, {0xA0B0C0D0, 0}));
        EXPECT_EQ(answer::SmsSendAckBody(body.data()).Reference(), 0xA0B0C0D0u);
        EXPECT_EQ(answer::SmsSendAckBody(body.data()).Status(), 0);
    }
    {
        // The values are reference, slot, storage, box and status, in that order. The slot is a
        // single byte in this answer, unlike the 16-bit slots of the header and text answers.
        const Bytes p = Cut(sms::BuildSendResult({0x11223344, 7, 1, 2, 0}));
        const answer::SmsSendResult a(p.data());
        EXPECT_EQ(a.Reference(), 0x11223344u);
        EXPECT_EQ(a.Slot(), 7);
        EXPECT_EQ(a.Storage(), 1);
        EXPECT_EQ(a.Box(), 2);
        EXPECT_TRUE(a.Sent());
        const Bytes failed = Cut(sms::BuildSendResult({1, 0, 0, 0, 9}));
        EXPECT_FALSE(answer::SmsSendResult(failed.data()).Sent());
    }
    {
        sms::SmsHeaderReply r;
        r.storage = 2;
        r.box = 3;
        r.slot = 0x0102;
        r.read = 1;
        r.record.first = "0123456789";
        const Bytes p = Cut(sms::BuildHeaderReply(r));
        const answer::SmsHeader a(p.data());
        EXPECT_EQ(a.Storage(), 2);
        EXPECT_EQ(a.Box(), 3);
        EXPECT_EQ(a.Slot(), 0x0102);
        EXPECT_EQ(a.ReadFlag(), 1);
        EXPECT_TRUE(a.Ok());
        uint8_t record[sms::SmsRecipientRecord::kSize];
        // The expected bytes come from the same Encode that the record code offers, so this
        // comparison pins where the record starts in the answer, not the layout inside it.
        r.record.Encode(record);
        EXPECT_EQ(0, std::memcmp(a.Record(), record, sizeof record)) << "the 76-byte record";
    }
    {
        sms::SmsBodyReply r;
        r.storage = 1;
        r.box = 0;
        r.slot = 79;
        r.text = "hello";
        r.status = 1;
        const Bytes p = Cut(sms::BuildBodyReply(r));
        const answer::SmsBody a(p.data());
        EXPECT_EQ(a.Storage(), 1);
        EXPECT_EQ(a.Box(), 0);
        EXPECT_EQ(a.Slot(), 79);
        // TextBlock() has to point at the length byte, not at the first character, because Decode
        // takes the length from there.
        EXPECT_EQ(sms::SmsText::Decode(a.TextBlock()), "hello");
        EXPECT_FALSE(a.Ok());
    }
    {
        sms::SmsNewList r;
        r.slots = {4, 9, 77};
        const Bytes p = Cut(sms::BuildNewList(r));
        const answer::NewSmsList a(p.data());
        EXPECT_EQ(a.Count(), 3);
        // Only the first Count() entries carry slots, so the comparison stops after three.
        EXPECT_EQ(Bytes(a.Slots(), a.Slots() + 3), r.slots);
        EXPECT_TRUE(a.Ok());
    }
    {
        sms::SmsVoiceMailReply r;
        r.count = 2;
        // 2026 is 0x07EA, stored as 0xEA, 0x07, so both bytes of the year matter.
        r.stamp.year = 2026;
        r.stamp.minute = 59;
        r.number = "+15551234";
        r.text = "call me";
        const Bytes p = Cut(sms::BuildVoiceMailReply(r));
        const answer::VoiceMail a(p.data());
        EXPECT_EQ(a.Count(), 2);
        EXPECT_EQ(sms::SmsTimeStamp::Decode(a.Stamp()), r.stamp);
        EXPECT_EQ(Text(a.Number(), a.NumberLength()), r.number);
        EXPECT_EQ(sms::SmsText::Decode(a.TextBlock()), r.text);
        EXPECT_TRUE(a.Ok());
    }
    {
        // Laid already gives the minimum length; Cut removes nothing here and only adds its check
        // that the code has one.
        const Bytes p = Cut(Laid(kAnsSmsNotice, {{4, 12}}));
        EXPECT_EQ(answer::SmsNotice(p.data()).Notice(), 12);
    }
}

TEST(AnswerRecords, PhoneBookAnswersAsTheRecordCodeLaysThemOut)
{
    {
        const uint8_t none[book::BookSlotMap::kCardBytes] = {};
        book::BookSlotMap map(none, book::BookSlotMap::kDeviceBytes, book::kDeviceBookSlots);
        // Slot 199 is 8 x 24 + 7, the top bit of map byte 24. The map starts from zero bytes, so
        // no other slot is set.
        map.Set(199, true);
        const Bytes p = Cut(book::BuildMapAnswer(book::kDeviceBook, map, 0));
        const answer::DeviceBookMap a(p.data());
        EXPECT_EQ(a.SlotBits()[24], 0x80) << "slot 199";
        EXPECT_TRUE(a.Ok());
    }
    {
        const uint8_t none[book::BookSlotMap::kCardBytes] = {};
        book::BookSlotMap map(none, book::BookSlotMap::kCardBytes, book::kCardBookMaxSlots);
        // Slot 249 is 8 x 31 + 1, so bit 1 of map byte 31 is set.
        map.Set(249, true);
        const Bytes p = Cut(book::BuildMapAnswer(book::kCardBook, map, 1));
        const answer::CardBookMap a(p.data());
        EXPECT_EQ(a.SlotBits()[31], 0x02) << "slot 249";
        EXPECT_FALSE(a.Ok());
    }
    {
        const Bytes p = Cut(book::BuildCapacityAnswer(250, 0));
        EXPECT_EQ(answer::CardBookCapacity(p.data()).Capacity(), 250);
        EXPECT_TRUE(answer::CardBookCapacity(p.data()).Ok());
    }
    {
        const Bytes ok = Cut(book::BuildGroupWriteAnswer(3, 0));
        EXPECT_TRUE(answer::CardGroupNameWritten(ok.data()).Ok());
        // Only the status differs from the packet above, so it alone must turn Ok() false.
        const Bytes failed = Cut(book::BuildGroupWriteAnswer(3, 1));
        EXPECT_FALSE(answer::CardGroupNameWritten(failed.data()).Ok());
    }
    {
        const Bytes p = Cut(book::BuildGroupReadAnswer(19, "Friends", 0));
        const answer::CardGroupName a(p.data());
        EXPECT_EQ(a.Index(), 19);
        EXPECT_EQ(Text(a.Name(), a.NameLength()), "Friends");
        EXPECT_TRUE(a.Ok());
    }
}

TEST(AnswerRecords, CardActivationAndCallHistoryAnswersByTheirOffsets)
{
    {
        // Piece texts start at byte 5 and are 32 bytes apart, so piece 1 is at 37. Four of them
        // end at byte 132, and their one-byte lengths follow from 133.
        const Bytes p = Laid(kReqActivationResult, {{4, 2}, {5, 'O'}, {6, 'K'}, {37, '!'}, {133, 2}, {134, 1}});
        const answer::ActivationResult a(p.data());
        EXPECT_EQ(a.PieceCount(), 2);
        EXPECT_EQ(Text(a.PieceText(0), a.PieceLength(0)), "OK");
        EXPECT_EQ(Text(a.PieceText(1), a.PieceLength(1)), "!");
        // Index 4 is the first one out of range: it must yield a null text and length 0, not the
        // bytes that follow the fourth piece.
        EXPECT_EQ(a.PieceText(4), nullptr) << "a fifth piece does not exist";
        EXPECT_EQ(a.PieceLength(4), 0);
        EXPECT_TRUE(a.Ok());
        // The temporary packet lives until the end of the full expression, so the pointer is still
        // valid when Ok() reads byte 188.
        EXPECT_FALSE(answer::ActivationResult(Laid(kReqActivationResult, {{188, 1}}).data()).Ok());
    }
    {
        // Bytes 8 and 9 hold 0x10 and 0x01, low byte first, which makes 0x0110.
        const Bytes p = Laid(kReqActivationState, {{4, 3}, {8, 0x10}, {9, 0x01}});
        EXPECT_EQ(answer::ActivationState(p.data()).State(), 3u);
        EXPECT_EQ(answer::ActivationState(p.data()).Attempts(), 0x0110u);
    }
    {
        // The numbers form one block from byte 4 with an entry every 10 bytes, hence the indexes
        // 0, 10 and 20 below.
        const Bytes p = Laid(kReqServiceInfo, {{4, '9'}, {14, '1'}, {24, '2'}, {34, 3}, {38, 0}});
        const answer::ServiceInfo a(p.data());
        EXPECT_EQ(a.Numbers()[0], '9');
        EXPECT_EQ(a.Numbers()[10], '1');
        EXPECT_EQ(a.Numbers()[20], '2');
        EXPECT_EQ(a.Count(), 3u);
        EXPECT_TRUE(a.Ok());
    }
    {
        const Bytes p = Laid(kReqPinStatus, {{5, 1}, {6, 3}, {7, 10}, {8, 0}});
        const answer::PinState a(p.data());
        EXPECT_EQ(a.LockState(), 1);
        EXPECT_EQ(a.PinAttemptsLeft(), 3);
        EXPECT_EQ(a.PukAttemptsLeft(), 10);
        EXPECT_TRUE(a.Ok());
        EXPECT_FALSE(answer::PinState(Laid(kReqPinStatus, {{8, 1}}).data()).Ok());
    }
    {
        const Bytes p = Laid(kReqCallListCount, {{4, 2}, {5, 0x28}, {7, 0}});
        EXPECT_EQ(answer::CallListCount(p.data()).List(), 2);
        EXPECT_EQ(answer::CallListCount(p.data()).Count(), 40);
        EXPECT_TRUE(answer::CallListCount(p.data()).Ok());
    }
    {
        // The map takes bytes 5 to 9, enough for 40 slots; the two bits set are the first and the
        // last, slots 0 and 39.
        const Bytes p = Laid(kReqCallListMap, {{4, 1}, {5, 0x01}, {9, 0x80}, {10, 2}});
        const answer::CallListMap a(p.data());
        EXPECT_EQ(a.List(), 1);
        EXPECT_EQ(a.SlotBits()[0], 0x01);
        EXPECT_EQ(a.SlotBits()[4], 0x80);
        EXPECT_FALSE(a.Ok());
    }
    // The Log form shows entries of kinds 0, 5 and 6 only.
    const struct {
        uint8_t kind;
        bool shown;
    } kinds[] = {{0, true}, {1, false}, {4, false}, {5, true}, {6, true}, {7, false}};
    // The hidden kinds 1, 4 and 7 border on the shown ones, so a plain range test such as 0 to 6
    // would fail here.
    for (const auto& k : kinds) {
        const Bytes p = Laid(kReqCallListEntry, {{4, 2}, {5, 39}, {52, k.kind}});
        const answer::CallListEntry a(p.data());
        EXPECT_EQ(a.List(), 2);
        EXPECT_EQ(a.Slot(), 39);
        // The cast makes a failure print the kind as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(a.IsShownKind(), k.shown) << int(k.kind);
    }
}

}  // namespace
