// What each answer turns into: kept values, events (sent or posted, with their lParam),
// option bits; one table per family of answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "book_records.h"
#include "card_state.h"
#include "proto_answers.h"
#include "proto_records.h"
#include "recording_sink.h"

namespace {

// The actions are the sink's log joined with "; ", so a row fixes the order of the effects as well
// as their values. An empty string means that nothing was kept or sent.
struct Row {
    const char* name;
    PacketBytes packet;
    const char* actions;
    bool polling = false;
};

// Each call gets a new sink and dispatcher, so no status or log carries over between rows. The
// result of Dispatch is not looked at: an empty string fits both a refused packet and one accepted
// without effect.
std::string Dispatched(const PacketBytes& p, bool polling = false) {
    RecordingSink sink;
    sink.polling = polling;
    // Set before Dispatch because the sink logs while it runs. The expected texts name a pointer
    // by its place in the packet, as pkt or body+7/134, so they do not depend on addresses.
    sink.packet = p.data();
    CDeviceAnswers answers(sink);
    answers.Dispatch(p.data(), p.size());
    return sink.Joined();
}

void RunTable(const std::vector<Row>& rows) {
    for (const Row& r : rows) EXPECT_EQ(Dispatched(r.packet, r.polling), r.actions) << r.name;
}

}  // namespace

TEST(ProtoAnswers, StatusUserAndTexts) {
    // An error byte usually drops the value, but what the caller waits for still goes out: a
    // failed reply 4 logs no value yet ends busy, and a failed device user is stored as empty and
    // still posted. Result bytes are inverted: 0 posts 1, anything else tried here posts 0. Reply
    // 4 is low byte first, so 0x34, 0x12 gives 4660. A length byte of 200 cannot stretch a text
    // past its 24-byte field.
    RunTable({
        {"status kept then 4096", Answer(1, 49), "status; send 4096 0"},
        {"text B", WithText(Answer(2, 30), 4, "Model X", 7), "text B=Model X"},
        {"text B error", WithText(Answer(2, 30, {{29, 1}}), 4, "Model X", 7), ""},
        {"text C cut to 24", WithText(Answer(3, 30), 4, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 200, 24),
         "text C=ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"text A", WithText(Answer(8, 22), 4, "MERO 1.0", 8), "text A=MERO 1.0"},
        {"text A error byte 21", WithText(Answer(8, 22, {{21, 1}}), 4, "X", 1), ""},
        {"text A cut to 16", WithText(Answer(8, 22), 4, "0123456789ABCDEFGH", 18, 16), "text A=0123456789ABCDEF"},
        {"text A empty", Answer(8, 22), "text A="},
        {"text D", WithText(Answer(10, 38), 4, "5551234", 7), "text D=5551234"},
        {"text D error", WithText(Answer(10, 38, {{37, 2}}), 4, "5551234", 7), ""},
        {"reply 4 kept, busy ends", Answer(4, 7, {{4, 0x34}, {5, 0x12}}), "reply4=4660; send 4353 8192"},
        {"reply 4 error still ends busy", Answer(4, 7, {{4, 1}, {6, 1}}), "send 4353 8192"},
        {"registration accepted", Answer(5, 5), "post 16386 1"},
        {"registration refused", Answer(5, 5, {{4, 2}}), "post 16386 0"},
        {"device user", WithText(Answer(6, 18), 4, "MERO", 4), "user=MERO; post 16385 0"},
        {"device user error empties", WithText(Answer(6, 18, {{17, 1}}), 4, "MERO", 4),
         "user=; post 16385 0"},
        {"handshake accepted", Answer(7, 5), "post 262 1"},
        {"handshake refused", Answer(7, 5, {{4, 1}}), "post 262 0"},
    });
}

TEST(ProtoAnswers, CallsAndDeviceState) {
    // Answer 38 serves two events: byte 37 picks 8192 for an incoming call when it is 1 and 8195
    // for a waiting one when it is 0, and an error in byte 38 stops both. For a dial answer the
    // value 3 brings up the box, while 1 does nothing.
    RunTable({
        {"activation result", Answer(11, 189), "send 28681 pkt"},
        {"activation result error", Answer(11, 189, {{188, 1}}), ""},
        {"power down", Answer(14, 4), "power down done"},
        {"activation state", Answer(16, 13), "send 28678 pkt"},
        {"activation state error", Answer(16, 13, {{12, 1}}), ""},
        {"service info", Answer(17, 39), "send 28680 pkt"},
        {"service info error", Answer(17, 39, {{38, 1}}), ""},
        {"dial refused format", Answer(30, 5, {{4, 3}}), "box Invalid number format"},
        {"dial other value", Answer(30, 5, {{4, 1}}), ""},
        {"volume", Answer(34, 6, {{4, 5}}), "send 8193 5"},
        {"volume error", Answer(34, 6, {{4, 5}, {5, 1}}), ""},
        {"incoming call", WithText(Answer(38, 39, {{37, 1}}), 4, "5551234", 7), "send 8192 \"5551234\""},
        {"call waiting", WithText(Answer(38, 39), 4, "5551234", 7), "send 8195 \"5551234\""},
        {"caller error", WithText(Answer(38, 39, {{38, 1}}), 4, "5551234", 7), ""},
        {"ring index", Answer(200, 6, {{4, 7}}), "send 4355 7"},
        {"ring index error", Answer(200, 6, {{4, 7}, {5, 1}}), ""},
        {"card rejected", Answer(126, 4), "post 28682 0"},
        {"no effect 9", Answer(9, 4), ""},
        {"no effect 211", Answer(211, 40), ""},
    });
}

TEST(ProtoAnswers, ActivationResultIgnoredWhileCallEnds) {
    RecordingSink sink;
    CDeviceAnswers answers(sink);
    // Byte 15 is the sub-state and byte 16 the phone state, so this reports a connected phone in
    // sub-state 5. The dispatcher keeps the record and consults it when the activation result
    // arrives, so both packets must go through the same object, status first.
    PacketBytes status = Answer(1, 49, {{15, 5}, {16, 4}});
    answers.Dispatch(status.data(), status.size());
    PacketBytes p = Answer(11, 189);
    // The status packet has logged its own actions; without clearing, the empty log expected below
    // could not match.
    sink.log.clear();
    // Ignored is not refused: the packet counts as handled even though no event goes out.
    EXPECT_TRUE(answers.Dispatch(p.data(), p.size()));
    EXPECT_EQ(sink.Joined(), "");
}

TEST(ProtoAnswers, DeviceOptionBits) {
    // Items do not map to bits by one plain shift. Call items 0 to 2 are 08, 10 and 20, item 3
    // goes to the general options, and item 4 takes the next call bit, 40. Lock items do shift:
    // item 6 is 1 << 6 = 40. A non-zero value such as 9 counts as on. In the SMS option a location
    // of 9 is not saved, but the flag beside it still applies.
    RunTable({
        {"item 0", Answer(36, 7, {{4, 0}, {5, 1}}), "option call 08 on"},
        {"item 1 off", Answer(36, 7, {{4, 1}, {5, 0}}), "option call 10 off"},
        {"item 2", Answer(36, 7, {{4, 2}, {5, 9}}), "option call 20 on"},
        {"item 3 is general", Answer(36, 7, {{4, 3}, {5, 1}}), "option general 08 on"},
        {"item 4", Answer(36, 7, {{4, 4}, {5, 1}}), "option call 40 on"},
        {"item 7 ignored", Answer(36, 7, {{4, 7}, {5, 1}}), ""},
        {"error", Answer(36, 7, {{4, 0}, {5, 1}, {6, 1}}), ""},
        {"sms option", Answer(105, 7, {{4, 1}, {5, 2}}), "option sms 08 on; save location=2"},
        {"sms option bad location", Answer(105, 7, {{4, 0}, {5, 9}}), "option sms 08 off"},
        {"sms option error", Answer(105, 7, {{4, 1}, {6, 1}}), ""},
        {"lock item 6 cleared", Answer(150, 7, {{4, 6}, {5, 0}}), "option lock 40 off"},
        {"lock item 0 set", Answer(150, 7, {{4, 0}, {5, 1}}), "option lock 01 on"},
        {"lock item 7 ignored", Answer(150, 7, {{4, 7}, {5, 1}}), ""},
        {"lock error", Answer(150, 7, {{4, 1}, {5, 1}, {6, 3}}), ""},
    });
}

TEST(ProtoAnswers, PhoneBook) {
    // Write answers are unpacked into storage, slot, flag and status; slot bytes 0x05, 0x01 make
    // 261. Read answers pass the body by place and length: 142 bytes less the 7-byte header and
    // the status leave 134. Failures are sent on with their status instead of being dropped, so
    // the receiver must check it. Among these rows only the main write, the main read and the
    // delete also send 4353.
    RunTable({
        {"device map", Answer(61, 30), "send 20481 pkt"},
        {"card capacity", Answer(62, 7), "send 20746 pkt"},
        {"card map", Answer(63, 37), "send 20737 pkt"},
        {"write main", Answer(64, 9, {{4, 1}, {5, 0x05}, {6, 0x01}, {7, 2}, {8, 0}}),
         "send 20738 {1,261,2,0}; send 4353 12288"},
        {"write numbers failed", Answer(65, 9, {{4, 0}, {5, 9}, {7, 1}, {8, 4}}), "send 20739 {0,9,1,4}"},
        {"write memo", Answer(66, 9, {{5, 3}}), "send 20740 {0,3,0,0}"},
        {"read main", Answer(67, 142, {{4, 1}, {5, 7}, {141, 0}}),
         "send 20482 {1,7,body+7/134,0}; send 4353 8192"},
        {"read main invalid still ends busy", Answer(67, 142, {{141, 1}}),
         "send 20482 {0,0,body+7/134,1}; send 4353 8192"},
        {"read numbers", Answer(68, 172, {{5, 2}, {171, 0}}), "send 20483 {0,2,body+7/164,0}"},
        {"read memo", Answer(69, 109, {{5, 2}, {108, 5}}), "send 20484 {0,2,body+7/101,5}"},
        {"delete", Answer(70, 8, {{4, 1}, {5, 200}, {7, 0}}), "send 20741 {1,200,0,0}; send 4353 20480"},
        {"group written", Answer(71, 6), "send 20742 pkt"},
        {"group name", Answer(72, 39), "send 20496 pkt"},
        {"notice 73", Answer(73, 4), "send 20744 pkt"},
        {"notice 74", Answer(74, 4), "send 20745 pkt"},
    });
}

TEST(ProtoAnswers, Messages) {
    // Headers and bodies send 4353 only when the sink is not polling, which is why those two
    // answers appear twice. The pause of answer 97 must come before its event. The packets carry
    // no data beyond their header, so these rows check event numbers and order, not contents.
    RunTable({
        {"slot map", Answer(91, 31), "send 24577 pkt"},
        {"capacity", Answer(92, 8), "send 24600 pkt"},
        {"card map", Answer(93, 16), "send 28676 pkt"},
        {"box count", Answer(94, 9), "send 24579 pkt"},
        {"send ack header", Answer(95, 9), "send 24592 pkt"},
        {"send ack body", Answer(96, 9), "send 24593 pkt"},
        {"send result after a pause", Answer(97, 12), "pause 2000; send 24582 pkt"},
        {"save header", Answer(98, 4), "send 24594 pkt; send 4353 16384"},
        {"save body", Answer(99, 13), "send 24595 pkt"},
        {"header during start-up", Answer(100, 107), "send 24580 pkt; send 4353 8192"},
        {"header while polling", Answer(100, 107), "send 24580 pkt", true},
        {"body during start-up", Answer(101, 170), "send 24581 pkt; send 4353 8192"},
        {"body while polling", Answer(101, 170), "send 24581 pkt", true},
        {"delete", Answer(102, 9), "send 24596 pkt; send 4353 24576"},
        {"cancel", Answer(103, 170), "send 24585 pkt"},
        {"read status", Answer(104, 4), "send 24597 pkt"},
        {"notice", Answer(106, 5), "send 24598 pkt"},
        {"new list", Answer(107, 86), "send 24584 pkt"},
        {"voice mail", Answer(108, 208), "send 24586 pkt"},
        {"call count", Answer(180, 8), "send 12291 pkt"},
        {"call map", Answer(182, 11), "send 12289 pkt"},
        {"call entry", Answer(183, 53), "send 12290 pkt"},
        {"call taken", Answer(184, 4), "send 12292 pkt"},
    });
}

// A frame shorter than what its handling (or the receiver of its event) reads is dropped whole:
// nothing is kept or sent. The smallest answer is the highest byte offset read, plus one; one of
// exactly that length goes through.
TEST(ProtoAnswers, ShortAnswersAreDropped) {
    // Answers whose handling needs no more than the 4-byte header, such as 14, 98 and 104, have no
    // row, since one byte less would leave no complete header. When a handler starts to read a
    // later byte, its minimum here has to grow with it.
    const struct {
        uint16_t code;
        size_t minLength;
    } table[] = {
        {1, 49},    // the 49-byte status record
        {2, 30},    {3, 30},     // text 5-28, error 29
        {4, 7},     // value 4-5, error 6
        {5, 5},     {7, 5},      // result 4
        {6, 18},    // user 5-16, error 17
        {8, 22},    // text 5-20, error 21
        {10, 38},   // text 5-36, error 37
        {11, 189},  // pieces 5-132, lengths 133-136, error 188
        {16, 13},   // state 4, count 8, error 12
        {17, 39},   // numbers 4-33, count 34, error 38
        {30, 5},    // refusal 4
        {34, 6},    // volume 4, error 5
        {36, 7},    {105, 7},    {150, 7},  // item or flag 4, value 5, error 6
        {38, 39},   // text 5-36, incoming 37, error 38
        {61, 30},   // bitmap 4-28, error 29
        {62, 7},    // capacity 4-5, error 6
        {63, 37},   // bitmap 4-35, error 36
        {64, 9},    {65, 9},     {66, 9},   // storage 4, slot 5-6, flag 7, status 8
        {67, 142},  {68, 172},   {69, 109},  // body from 7, status 141 / 171 / 108
        {70, 8},    // storage 4, slot 5-6, status 7
        {71, 6},    // result 5
        {72, 39},   // name 5-36, length 37, error 38
        {91, 31},   // box 4, bitmap 5-29, error 30
        {92, 8},    // box 4, capacity 5-6, error 7
        {93, 16},   // box 4, bitmap 5-14, error 15
        {94, 9},    // 4, 5, value 6-7, error 8
        {95, 9},    {96, 9},     // value 4-7, status 8
        {97, 12},   // value 4-7, 8, 9, 10, success 11
        {99, 13},   // the saved part's record
        {100, 107}, // storage 4, box 5, slot 6-7, read 8, record 9-84, error 106
        {101, 170}, // storage 4, box 5, slot 6-7, text 8-168, error 169
        {102, 9},   // the deleted slot's record
        {103, 170}, // result 169
        {106, 5},   // count 4
        {107, 86},  // slots 4-83, count 84, error 85
        {108, 208}, // count 4 ... text 46-206, error 207
        {120, 9},   // lock 5, PIN left 6, PUK left 7, card problem 8
        {122, 6},   {123, 6},    {124, 6},  {125, 6},  // attempts 4, status 5
        {180, 8},   // list 4, count 5-6, error 7
        {182, 11},  // list 4, bitmap 5-9, error 10
        {183, 53},  // list 4 ... kind 52
        {200, 6},   // ring index 4, error 5
    };
    for (const auto& row : table) {
        // One byte short is the tightest case: for code 4 that is 6 bytes, which still hold the
        // value but not the error byte at 6.
        PacketBytes shorter = Answer(row.code, row.minLength - 1);
        RecordingSink sink;
        sink.packet = shorter.data();
        CDeviceAnswers answers(sink);
        // Both checks are needed, because a handler could send its event and then report failure,
        // or refuse the packet after keeping part of it.
        EXPECT_FALSE(answers.Dispatch(shorter.data(), shorter.size())) << row.code;
        EXPECT_EQ(sink.Joined(), "") << row.code;

        // A second sink and dispatcher keep the short packet from influencing this one. Only
        // acceptance is checked, which shows that the minimum is not set too high.
        PacketBytes whole = Answer(row.code, row.minLength);
        RecordingSink wholeSink;
        wholeSink.packet = whole.data();
        CDeviceAnswers wholeAnswers(wholeSink);
        EXPECT_TRUE(wholeAnswers.Dispatch(whole.data(), whole.size())) << row.code;
    }
}

TEST(ProtoAnswers, UnknownOrMalformedPacketsAreDropped) {
    for (uint16_t code : {0, 13, 18, 121, 212, 999, 0xFFFF}) {
        // 256 bytes is more than the longest minimum in the table above, 208, so the length cannot
        // be the reason for the drop.
        PacketBytes p = Answer(code, 256);
        EXPECT_EQ(Dispatched(p), "") << code;
    }
    // Code and length are those of a valid status, so only the class byte can cause the drop.
    PacketBytes wrongClass = Answer(1, 49, {{0, 0x4C}});
    EXPECT_EQ(Dispatched(wrongClass), "");
    RecordingSink sink;
    CDeviceAnswers answers(sink);
    EXPECT_FALSE(answers.Dispatch(nullptr, 0));
    // The code needs bytes 2 and 3, so this packet ends in the middle of it.
    uint8_t three[3] = {0x4B, 0, 1};
    EXPECT_FALSE(answers.Dispatch(three, 3));
}

TEST(ProtoAnswers, StatusRecordFields) {
    // Multi-byte fields are patched low byte first: 0xE9, 0x07 is 2025 and 0x10, 0x27 is 10000.
    // For the sent bytes only the lowest and highest of the eight are set, so a field read too
    // narrow or one byte off gives a different number; 0x7F on top keeps the signed value
    // positive.
    PacketBytes p = Answer(1, 49, {{4, 2},  {5, 0xE9}, {6, 0x07}, {7, 12}, {8, 31}, {9, 23},
                                   {10, 59}, {11, 58},  {13, 4},  {14, 3}, {15, 1}, {16, 4},
                                   {17, 2},  {18, 0x10}, {19, 0x27}, {22, 0xFF}, {29, 0x7F},
                                   {38, 1},  {40, 2},   {41, 3},  {43, 0x04}, {46, 0x80}, {47, 0x10}});
    RecordingSink sink;
    CDeviceAnswers answers(sink);
    answers.Dispatch(p.data(), p.size());
    const DeviceStatusRecord& r = sink.status;
    EXPECT_EQ(r.deviceMode, 2);
    // The cast makes a copy. The test macros take their arguments by reference, and a wide field
    // at an odd offset, like the year at byte 5, is not aligned for that.
    EXPECT_EQ(decltype(r.year)(r.year), 2025);
    EXPECT_EQ(r.month, 12);
    EXPECT_EQ(r.second, 58);
    EXPECT_EQ(r.signal, 4);
    EXPECT_EQ(r.missedCalls, 3);
    EXPECT_EQ(r.subState, 1);
    EXPECT_EQ(r.phoneState, 4);
    EXPECT_EQ(decltype(r.txRate)(r.txRate), 10000);
    EXPECT_EQ(decltype(r.sentBytes)(r.sentBytes), 0x7F000000000000FFll);
    EXPECT_EQ(decltype(r.connHours)(r.connHours), 1);
    EXPECT_EQ(r.connSeconds, 3);
    EXPECT_EQ(decltype(r.eventFlags)(r.eventFlags), 0x80000004u);
    EXPECT_EQ(r.statusBits, 0x10);
    // The dispatcher keeps its own copy besides the one given to the sink; later answers are
    // judged by it.
    EXPECT_EQ(answers.LastStatus().phoneState, 4);
}

// The typed views read what the device reports, and give no piece, number or slot outside
// their tables; the readers bound counts and lengths by the sizes the views name.
static std::string Text(const uint8_t* field, size_t length) {
    // Stops at the first zero or at the field's width, whichever comes first, so a full field
    // without a terminator is not read past its end.
    size_t n = 0;
    while (n < length && field[n]) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

TEST(ProtoRecords, DeviceCountsAndIndexesAreBounded) {
    // The count 200 and the second length 255 are far beyond the table. The view hands both back
    // as they are, so the reader has to bound them; only an index outside the four pieces is
    // caught by the view, with null and length 0.
    PacketBytes act = Answer(11, 189, {{4, 200}, {133, 3}, {134, 255}, {5, 'O'}, {6, 'K'}, {7, '!'}});
    // The second piece starts at 5 + 32 = 37 and is filled to its last byte, leaving no zero to
    // end it.
    for (int i = 0; i < 32; ++i) act[37 + i] = 'x';
    const answer::ActivationResult result(act.data());
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.PieceCount(), 200);  // 4 pieces at most, each at most 32
    ASSERT_EQ(answer::ActivationResult::kPieces, 4u);
    ASSERT_EQ(answer::ActivationResult::kPieceSize, 32u);
    EXPECT_EQ(result.PieceText(4), nullptr);
    EXPECT_EQ(result.PieceLength(4), 0);
    const uint8_t lengths[4] = {3, 255, 0, 0};
    const char* pieces[4] = {"OK!", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "", ""};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result.PieceLength(i), lengths[i]) << i;
        // The clamp turns the reported 255 into 32, so the text ends before the third piece at
        // byte 69.
        const size_t length = std::min<size_t>(result.PieceLength(i), answer::ActivationResult::kPieceSize);
        EXPECT_EQ(Text(result.PieceText(i), length), pieces[i]) << i;
    }
    act[188] = 1;
    EXPECT_FALSE(answer::ActivationResult(act.data()).Ok());

    // The numbers are 10 bytes each from byte 4, so the second starts at 14 and the third, left
    // zero, at 24. The count starts at 34 and reads as 65535 although there is room for three.
    PacketBytes svc = Answer(17, 39, {{4, '9'}, {5, '1'}, {6, '1'}, {14, '1'}, {15, '1'}, {16, '2'},
                                      {34, 0xFF}, {35, 0xFF}});
    const answer::ServiceInfo info(svc.data());
    ASSERT_TRUE(info.Ok());
    EXPECT_EQ(info.Count(), 0xFFFFu);  // at most kNumbers are kept
    ASSERT_EQ(answer::ServiceInfo::kNumbers, 3u);
    const char* numbers[3] = {"911", "112", ""};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Text(info.Numbers() + i * answer::ServiceInfo::kNumberSize, answer::ServiceInfo::kNumberSize),
                  numbers[i]) << i;

    // 0xE8, 0x03 is 1000, four times the slots kept, and the view passes it on unclamped.
    PacketBytes cap = Answer(62, 7, {{4, 0xE8}, {5, 0x03}});
    const answer::CardBookCapacity capacity(cap.data());
    ASSERT_TRUE(capacity.Ok());
    EXPECT_EQ(capacity.Capacity(), 1000u);  // at most 250 slots are kept
    EXPECT_EQ(book::kCardBookMaxSlots, 250u);

    // 19 is the last valid group. The length 99 is clamped to the field by the reader below, and
    // the text then ends at the zero after seven letters.
    PacketBytes group = Answer(72, 39, {{4, 19}, {37, 99}});
    for (int i = 0; i < 7; ++i) group[5 + i] = uint8_t("Friends"[i]);
    const answer::CardGroupName name(group.data());
    ASSERT_TRUE(name.Ok());
    EXPECT_EQ(name.Index(), 19u);
    EXPECT_LT(name.Index(), book::kGroupCount);
    EXPECT_EQ(name.NameLength(), 99);
    EXPECT_EQ(Text(name.Name(), std::min<size_t>(name.NameLength(), answer::CardGroupName::kNameSize)), "Friends");
    // 20 is the first index outside the groups. The view still returns it, so the receiver must
    // compare it with kGroupCount before using it.
    group[4] = 20;
    EXPECT_GE(answer::CardGroupName(group.data()).Index(), book::kGroupCount);

    CallListEntry entry;
    // Unlike the views, this decoder checks the ranges itself: list 2 and slot 39 are the last it
    // accepts, and list 3 or slot 40 makes it return false.
    PacketBytes call = Answer(183, 53, {{4, 2}, {5, 39}, {47, 200}, {52, 5}});
    ASSERT_TRUE(DecodeCallListEntry(call.data(), call.size(), entry));
    EXPECT_EQ(entry.slot, 39u);
    EXPECT_EQ(entry.kind, 5);
    call[4] = 3;
    EXPECT_FALSE(DecodeCallListEntry(call.data(), call.size(), entry));
    // Back to a valid list, so that the slot alone causes the next refusal.
    call[4] = 0;
    call[5] = 40;
    EXPECT_FALSE(DecodeCallListEntry(call.data(), call.size(), entry));
    EXPECT_FALSE(DecodeCallListEntry(call.data(), 52, entry));

    PacketBytes cnt = Answer(180, 8, {{4, 1}, {5, 0xFF}, {6, 0xFF}});
    const answer::CallListCount count(cnt.data());
    ASSERT_TRUE(count.Ok());
    EXPECT_EQ(count.List(), 1u);
    EXPECT_EQ(count.Count(), 0xFFFFu);  // the lists hold kCallListSlots at most
    EXPECT_EQ(answer::kCallListSlots, 40u);

    // The bitmap starts at byte 5, lowest bit first: 0x81 there gives slots 0 and 7, and 0x80 in
    // byte 9 gives 4 * 8 + 7 = 39, the last slot of a list.
    PacketBytes map = Answer(182, 11, {{4, 0}, {5, 0x81}, {9, 0x80}});
    const answer::CallListMap slotMap(map.data());
    ASSERT_TRUE(slotMap.Ok());
    EXPECT_EQ(slotMap.List(), 0u);
    std::vector<unsigned> slots;
    for (unsigned s = 0; s < answer::kCallListSlots; ++s)
        if (slotMap.SlotBits()[s / 8] & (1u << (s % 8))) slots.push_back(s);
    EXPECT_EQ(slots, (std::vector<unsigned>{0, 7, 39}));
    map[10] = 1;
    EXPECT_FALSE(answer::CallListMap(map.data()).Ok());

    // State and attempts start four bytes apart, at 4 and 8, and the error byte follows at 12.
    PacketBytes as = Answer(16, 13, {{4, 2}, {8, 3}});
    const answer::ActivationState state(as.data());
    ASSERT_TRUE(state.Ok());
    EXPECT_EQ(state.State(), 2u);
    EXPECT_EQ(state.Attempts(), 3u);
    as[12] = 1;
    EXPECT_FALSE(answer::ActivationState(as.data()).Ok());
}
