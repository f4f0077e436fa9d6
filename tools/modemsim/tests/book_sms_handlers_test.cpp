// The simulator's phone books and message boxes, driven through its handler registry and its
// control commands with the request and answer records the program uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book_records.h"
#include "control.h"
#include "modem.h"
#include "no_line.h"
#include "sms_records.h"

namespace {

// Calls handlers directly and runs control commands against one ModemState. Each test gets a new
// fixture, but the card book and card box settings used below are not fields of ModemState, so a
// new fixture does not by itself restore them; tests that change them put them back at the end.
class SimTest : public testing::Test {
protected:
    // The answers of the registered handler to one request.
    std::vector<Bytes> Ask(const std::vector<uint8_t>& request)
    {
        // Looks the handler up by the code in the packet itself, as Modem::OnRequest does, but
        // bypasses the Modem: no framing, counters, faults or delays are involved.
        const uint16_t code = PacketCode(request.data(), request.size());
        const HandlerRegistry::Entry* e = HandlerRegistry::Find(code);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and the null entry is skipped below.
        EXPECT_NE(e, nullptr) << "no handler for " << code;
        Answers out;
        if (e != nullptr)
            e->handler(state, request.data(), request.size(), out);
        return out.packets;
    }
    // For requests that must give exactly one answer. With none, the failure is recorded and an
    // empty packet returned, so a[0] is not read from an empty vector.
    Bytes AskOne(const std::vector<uint8_t>& request)
    {
        std::vector<Bytes> a = Ask(request);
        EXPECT_EQ(a.size(), 1u);
        return a.empty() ? Bytes() : a[0];
    }
    // Runs a control command; true when it ended "ok".
    bool Command(const std::string& line, std::vector<std::string>* reply = nullptr)
    {
        SimContext ctx{state, modem, line_, 0};
        std::vector<std::string> r = ExecuteCommandLine(ctx, line);
        if (reply != nullptr)
            *reply = r;
        // The outcome is the last line of the reply, after any output lines; an empty reply counts
        // as failure.
        return !r.empty() && r.back() == "ok";
    }

    // Declared before modem, which keeps a reference to it and so must be constructed later and
    // destroyed earlier.
    ModemState state;
    Modem modem{state};
    NoLine line_;
};

} // namespace

// Writes one entry as three separate parts to the same slot, checks that the slot map shows it,
// reads each part back and deletes the entry.
TEST_F(SimTest, DeviceBookWriteReadDelete)
{
    book::BookEntryMainRecord main;
    main.name = "Zoe";
    main.mobile = "0170123";
    main.groupIndex = 4;
    main.text = "t64b";
    book::BookEntryNumbersRecord nums;
    nums.home = "1";
    nums.office = "2";
    nums.number4 = "3";
    nums.text = "t64a";
    book::BookEntryMemoRecord memo;
    memo.memo = "memo";

    book::WriteResult wr;
    Bytes a = AskOne(book::BuildWriteMain({book::kDeviceBook, 120, 0}, main));
    // Parsing is asserted because the checks that follow read what the parser filled in; a wrong
    // value there only needs an expectation.
    ASSERT_TRUE(book::ParseWriteAnswer(a.data(), a.size(), &wr));
    EXPECT_EQ(wr.slot, 120);
    EXPECT_EQ(wr.result, 0);
    a = AskOne(book::BuildWriteNumbers({book::kDeviceBook, 120, 0}, nums));
    ASSERT_TRUE(book::ParseWriteAnswer(a.data(), a.size(), &wr));
    EXPECT_EQ(wr.result, 0);
    a = AskOne(book::BuildWriteMemo({book::kDeviceBook, 120, 0}, memo));
    ASSERT_TRUE(book::ParseWriteAnswer(a.data(), a.size(), &wr));
    EXPECT_EQ(wr.result, 0);

    book::Selector sel;
    book::BookSlotMap map;
    // Starts at a value no check expects, so a parser that leaves it untouched cannot pass for
    // success.
    uint8_t status = 9;
    a = AskOne(MakePacket(kReqDeviceBookMap, 4));
    ASSERT_TRUE(book::ParseMapAnswer(a.data(), a.size(), &sel, &map, &status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(map.IsUsed(120));

    book::SlotRef ref;
    book::BookEntryMainRecord gotMain;
    a = AskOne(book::BuildSlotRequest(kReqBookReadMain, {book::kDeviceBook, 120}));
    ASSERT_TRUE(book::ParseReadMainAnswer(a.data(), a.size(), &ref, &gotMain, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gotMain.slot, 120);
    EXPECT_EQ(gotMain.name, "Zoe");
    EXPECT_EQ(gotMain.groupIndex, 4);
    EXPECT_EQ(gotMain.text, "t64b");
    // The main and numbers records each have a text field. Their different values, t64b and t64a,
    // show that neither part was stored over the other.
    book::BookEntryNumbersRecord gotNums;
    a = AskOne(book::BuildSlotRequest(kReqBookReadNumbers, {book::kDeviceBook, 120}));
    ASSERT_TRUE(book::ParseReadNumbersAnswer(a.data(), a.size(), &ref, &gotNums, &status));
    EXPECT_EQ(gotNums.number4, "3");
    EXPECT_EQ(gotNums.text, "t64a");
    book::BookEntryMemoRecord gotMemo;
    a = AskOne(book::BuildSlotRequest(kReqBookReadMemo, {book::kDeviceBook, 120}));
    ASSERT_TRUE(book::ParseReadMemoAnswer(a.data(), a.size(), &ref, &gotMemo, &status));
    EXPECT_EQ(gotMemo.memo, "memo");

    // One delete request is sent for the slot, not one for each part, and the main part then reads
    // as absent.
    a = AskOne(book::BuildSlotRequest(kReqBookDelete, {book::kDeviceBook, 120}));
    ASSERT_TRUE(book::ParseDeleteAnswer(a.data(), a.size(), &wr));
    EXPECT_EQ(wr.result, 0);
    a = AskOne(book::BuildSlotRequest(kReqBookDelete, {book::kDeviceBook, 120}));
    ASSERT_TRUE(book::ParseDeleteAnswer(a.data(), a.size(), &wr));
    EXPECT_EQ(wr.result, 1); // nothing left to delete
    // An empty slot still gets an answer that parses; its absence is told by status 1, not by
    // silence.
    a = AskOne(book::BuildSlotRequest(kReqBookReadMain, {book::kDeviceBook, 120}));
    ASSERT_TRUE(book::ParseReadMainAnswer(a.data(), a.size(), &ref, &gotMain, &status));
    EXPECT_EQ(status, 1);
    a = AskOne(book::BuildSlotRequest(kReqBookReadMain, {book::kDeviceBook, 200}));
    ASSERT_TRUE(book::ParseReadMainAnswer(a.data(), a.size(), &ref, &gotMain, &status));
    EXPECT_EQ(status, 1); // past the device book
}

// Covers the limits of the card book, group names, an injected failure and a missing card book.
// The steps build on each other, as the entry written at slot 249 is used again after the capacity
// shrinks.
TEST_F(SimTest, CardBookCapacityGroupsAndFaults)
{
    uint16_t capacity = 0;
    uint8_t status = 9;
    Bytes a = AskOne(MakePacket(kReqCardBookCapacity, 4));
    ASSERT_TRUE(book::ParseCapacityAnswer(a.data(), a.size(), &capacity, &status));
    EXPECT_EQ(capacity, 250);

    book::WriteResult wr;
    book::BookEntryMainRecord main;
    main.name = "Card";
    // Slots count from 0, so with a capacity of 250 this is the last one.
    a = AskOne(book::BuildWriteMain({book::kCardBook, 249, 0}, main));
    ASSERT_TRUE(book::ParseWriteAnswer(a.data(), a.size(), &wr));
    EXPECT_EQ(wr.result, 0);
    a = AskOne(book::BuildWriteNumbers({book::kCardBook, 249, 0}, {}));
    ASSERT_TRUE(book::ParseWriteAnswer(a.data(), a.size(), &wr));
    EXPECT_EQ(wr.result, 1); // the card keeps no numbers part

    // Leaves slots 0 to 99. Slot 150, valid under the old capacity, must now be refused, and the
    // entry already at 249 must vanish from the map.
    ASSERT_TRUE(Command("set card_book_capacity 100"));
    a = AskOne(book::BuildWriteMain({book::kCardBook, 150, 0}, main));
    ASSERT_TRUE(book::ParseWriteAnswer(a.data(), a.size(), &wr));
    EXPECT_EQ(wr.result, 1);
    book::Selector sel;
    book::BookSlotMap map;
    a = AskOne(MakePacket(kReqCardBookMap, 4));
    ASSERT_TRUE(book::ParseMapAnswer(a.data(), a.size(), &sel, &map, &status));
    // The answer names its book, which shows that the card's map came back and not the device's.
    EXPECT_EQ(sel, book::kCardBook);
    EXPECT_FALSE(map.IsUsed(249)); // beyond the capacity now

    a = AskOne(book::BuildGroupWrite(7, "Club"));
    uint8_t result = 9;
    ASSERT_TRUE(book::ParseGroupWriteAnswer(a.data(), a.size(), &result));
    EXPECT_EQ(result, 0);
    uint8_t index = 0;
    std::string name;
    a = AskOne(book::BuildGroupRead(7));
    ASSERT_TRUE(book::ParseGroupReadAnswer(a.data(), a.size(), &index, &name, &status));
    EXPECT_EQ(index, 7);
    EXPECT_EQ(name, "Club");
    // Group 7 was accepted above; index 20 is refused with status 1, again in an answer that
    // parses.
    a = AskOne(book::BuildGroupRead(20));
    ASSERT_TRUE(book::ParseGroupReadAnswer(a.data(), a.size(), &index, &name, &status));
    EXPECT_EQ(status, 1);

    // Status 5 differs from the 0 and 1 that the handlers give elsewhere in these tests, so it can
    // only come from the injected failure.
    ASSERT_TRUE(Command("book-fail 67 5"));
    book::SlotRef ref;
    a = AskOne(book::BuildSlotRequest(kReqBookReadMain, {book::kDeviceBook, 0}));
    ASSERT_TRUE(book::ParseReadMainAnswer(a.data(), a.size(), &ref, &main, &status));
    EXPECT_EQ(status, 5);

    // With the card book switched off, the capacity request is still answered, but with status 1.
    ASSERT_TRUE(Command("set card_book 0"));
    a = AskOne(MakePacket(kReqCardBookCapacity, 4));
    ASSERT_TRUE(book::ParseCapacityAnswer(a.data(), a.size(), &capacity, &status));
    EXPECT_EQ(status, 1);
    // Puts back the values the test began with, since they are kept outside the fixture's state.
    ASSERT_TRUE(Command("set card_book 1"));
    ASSERT_TRUE(Command("set card_book_capacity 250"));
    // 250 is also the upper limit of the setting, so one more is refused.
    EXPECT_FALSE(Command("set card_book_capacity 251"));
}

// Saving takes two requests, header then body, joined by the reference in head. The body's answer
// carries the outcome and the slot, which the later read, mark and delete requests need.
TEST_F(SimTest, MessageSaveReadDelete)
{
    sms::SmsRecipientRecord rec;
    rec.first = "5551234";
    rec.second = "5550100";
    rec.priority = 1;
    sms::SmsSaveHead head;
    // Four different bytes, so that a swapped byte order would show when the reference comes back.
    head.reference = 0x01020304;
    head.storage = sms::kModem;
    head.box = sms::kUnsent;
    EXPECT_EQ(AskOne(sms::BuildSaveHeader(head, rec)).size(), sms::kSaveHeaderAnswerSize);
    Bytes a = AskOne(sms::BuildSaveBody(head, "draft"));
    sms::SmsSaveResult saved;
    ASSERT_TRUE(sms::ParseSaveResult(a.data(), a.size(), &saved));
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(saved.reference, 0x01020304u);
    // The modem picks the slot, so the test takes it from the answer and assumes no number.
    const uint16_t slot = saved.slot;

    // Starts true so that the expected false must have been written by the parser.
    bool card = true;
    sms::SmsSlotMapReply map;
    a = AskOne(sms::BuildBoxRequest(kReqSmsSlotMap, sms::kUnsent));
    ASSERT_TRUE(sms::ParseSlotMapReply(a.data(), a.size(), &card, &map));
    EXPECT_FALSE(card);
    EXPECT_TRUE(map.map.IsUsed(slot));

    sms::SmsHeaderReply header;
    a = AskOne(sms::BuildSlotRequest(kReqReadSmsHeader, {sms::kModem, sms::kUnsent, slot}));
    ASSERT_TRUE(sms::ParseHeaderReply(a.data(), a.size(), &header));
    EXPECT_EQ(header.status, 0);
    EXPECT_EQ(header.record.first, "5551234");
    EXPECT_EQ(header.record.priority, 1);
    sms::SmsBodyReply body;
    a = AskOne(sms::BuildSlotRequest(kReqReadSmsBody, {sms::kModem, sms::kUnsent, slot}));
    ASSERT_TRUE(sms::ParseBodyReply(a.data(), a.size(), &body));
    EXPECT_EQ(body.text, "draft");

    // The answers to this request are not examined; its effect is checked by reading the header
    // again.
    Ask(sms::BuildReadStatus({sms::kModem, sms::kUnsent, slot}, 1));
    a = AskOne(sms::BuildSlotRequest(kReqReadSmsHeader, {sms::kModem, sms::kUnsent, slot}));
    ASSERT_TRUE(sms::ParseHeaderReply(a.data(), a.size(), &header));
    EXPECT_EQ(header.read, 1);

    sms::SmsDeleteResult del;
    a = AskOne(sms::BuildSlotRequest(kReqDeleteSms, {sms::kModem, sms::kUnsent, slot}));
    ASSERT_TRUE(sms::ParseDeleteResult(a.data(), a.size(), &del));
    EXPECT_EQ(del.status, 0);
    // The slot is free again, so the header read reports status 1 in a normal answer.
    a = AskOne(sms::BuildSlotRequest(kReqReadSmsHeader, {sms::kModem, sms::kUnsent, slot}));
    ASSERT_TRUE(sms::ParseHeaderReply(a.data(), a.size(), &header));
    EXPECT_EQ(header.status, 1);

    // A body without its header, and a full card box.
    head.reference = 77;
    // No header was sent with reference 77, so the body has nothing to join. Status 2 keeps this
    // case apart from a full box, which gives 1 below.
    a = AskOne(sms::BuildSaveBody(head, "orphan"));
    ASSERT_TRUE(sms::ParseSaveResult(a.data(), a.size(), &saved));
    EXPECT_EQ(saved.status, 2);
    // Room for one message, which slot 0 already takes, so the next save must fail.
    ASSERT_TRUE(Command("set card_box_capacity 1"));
    head.storage = sms::kCard;
    head.box = sms::kInbox; // slot 0 already holds a message
    // The header must still get its one answer; the lack of room is checked on the body's answer.
    AskOne(sms::BuildSaveHeader(head, rec));
    a = AskOne(sms::BuildSaveBody(head, "no room"));
    ASSERT_TRUE(sms::ParseSaveResult(a.data(), a.size(), &saved));
    EXPECT_EQ(saved.status, 1);
    sms::SmsCapacityReply cap;
    // The reported capacity follows the setting just made.
    a = AskOne(sms::BuildBoxRequest(kReqSmsCapacity, 0));
    ASSERT_TRUE(sms::ParseCapacityReply(a.data(), a.size(), &cap));
    EXPECT_EQ(cap.capacity, 1);
    ASSERT_TRUE(Command("set card_box_capacity 50"));
}

// Follows an incoming message from its event flag through the new-message list to the header and
// body, then checks a voice mail notice.
TEST_F(SimTest, NewMessageReachesThePc)
{
    std::vector<std::string> reply;
    ASSERT_TRUE(Command("sms-incoming 01799999999 Hello PC", &reply));
    // The command raises this flag, and asking for the list clears it again, as checked below. The
    // order matters: the flag has to be tested before the list request.
    EXPECT_NE(state.eventFlags & 0x02u, 0u);
    Bytes a = AskOne(MakePacket(kReqNewSmsList, 4));
    sms::SmsNewList list;
    ASSERT_TRUE(sms::ParseNewList(a.data(), a.size(), &list));
    // Asserted, because slots[0] is read next.
    ASSERT_EQ(list.slots.size(), 1u);
    EXPECT_EQ(state.eventFlags & 0x02u, 0u);
    const uint16_t slot = list.slots[0];

    sms::SmsHeaderReply header;
    a = AskOne(sms::BuildSlotRequest(kReqReadSmsHeader, {sms::kPc, sms::kSpam, slot}));
    ASSERT_TRUE(sms::ParseHeaderReply(a.data(), a.size(), &header));
    EXPECT_EQ(header.status, 0);
    // Being listed does not mark the message as read.
    EXPECT_EQ(header.read, 0);
    // The sender's number arrives in second, whereas the save test checks the number it stored in
    // first.
    EXPECT_EQ(header.record.second, "01799999999");
    sms::SmsBodyReply body;
    a = AskOne(sms::BuildSlotRequest(kReqReadSmsBody, {sms::kPc, sms::kSpam, slot}));
    ASSERT_TRUE(sms::ParseBodyReply(a.data(), a.size(), &body));
    EXPECT_EQ(body.text, "Hello PC");
    // Handed to the PC: gone from the modem.
    a = AskOne(sms::BuildSlotRequest(kReqReadSmsHeader, {sms::kModem, sms::kInbox, slot}));
    ASSERT_TRUE(sms::ParseHeaderReply(a.data(), a.size(), &header));
    EXPECT_EQ(header.status, 1);

    // The words after the number form one text, spaces included, as with the incoming message
    // above.
    ASSERT_TRUE(Command("voice-mail 2 5550199 Call back"));
    a = AskOne(MakePacket(kReqVoiceMail, 4));
    sms::SmsVoiceMailReply vm;
    ASSERT_TRUE(sms::ParseVoiceMailReply(a.data(), a.size(), &vm));
    EXPECT_EQ(vm.count, 2);
    EXPECT_EQ(vm.number, "5550199");
    EXPECT_EQ(vm.text, "Call back");
    EXPECT_FALSE(Command("sms-put modem 4 1 x"));
}
