// Named views of the answer packets that the device link hands whole to the main window.
//
// An event that carries a record passes the received packet itself (offsets count from its first
// byte, header included). Each view below names every byte that the main window reads from its
// answer. A view reads through AnswerRecord, which checks at compile time that each offset lies
// below the answer's minimum length (answer_lengths.h); CDeviceAnswers::Dispatch drops any packet
// shorter than that length before an event is sent. Together they make every read here safe.
//
// A "result" byte is 0 when the modem did what was asked; the main window ignores an answer
// whose result byte is not 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "answer_lengths.h"
#include "packet_header.h"
#include "proto_codes.h"

namespace answer {

template <uint16_t Code>
class AnswerRecord {
public:
    static constexpr uint16_t kCode = Code;
    static constexpr size_t kMinLength = AnswerMinLength(Code);
    static_assert(kMinLength >= kPacketHeaderSize, "an answer handed on has a minimum length");

    explicit AnswerRecord(const uint8_t* packet) : m_p(packet) {}
    // The whole packet, for the receivers that take the record as it is.
    const uint8_t* Packet() const { return m_p; }

protected:
    template <size_t At>
    uint8_t Byte() const
    {
        static_assert(At < kMinLength, "read past the answer's minimum length");
        return m_p[At];
    }
    template <size_t At>
    uint16_t U16() const
    {
        static_assert(At + 2 <= kMinLength, "read past the answer's minimum length");
        return GetU16(m_p + At);
    }
    template <size_t At>
    uint32_t U32() const
    {
        static_assert(At + 4 <= kMinLength, "read past the answer's minimum length");
        return GetU32(m_p + At);
    }
    // A field of Size bytes.
    template <size_t At, size_t Size>
    const uint8_t* Field() const
    {
        static_assert(At + Size <= kMinLength, "read past the answer's minimum length");
        return m_p + At;
    }
    // Item i of Count items of Size bytes; null for an index outside the table.
    template <size_t At, size_t Count, size_t Size>
    const uint8_t* Item(size_t i) const
    {
        static_assert(At + Count * Size <= kMinLength, "read past the answer's minimum length");
        return i < Count ? m_p + At + i * Size : nullptr;
    }

private:
    const uint8_t* m_p;
};

// ---- Card and activation --------------------------------------------------------------------

// Answer 11 (event 28681): the activation result text in up to four 32-byte pieces.
struct ActivationResult : AnswerRecord<kReqActivationResult> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kPieces = 4;
    static constexpr size_t kPieceSize = 32;
    uint8_t PieceCount() const { return Byte<4>(); }
    const uint8_t* PieceText(size_t i) const { return Item<5, kPieces, kPieceSize>(i); }
    uint8_t PieceLength(size_t i) const { return i < kPieces ? *Item<133, kPieces, 1>(i) : 0; }
    bool Ok() const { return Byte<188>() == 0; }
};

// Answer 16 (event 28678): the activation state (1 activation needed, 2 card locked, 3 modem
// locked) and the lock attempts. The link checks its result byte (12) before handing it on.
struct ActivationState : AnswerRecord<kReqActivationState> {
    using AnswerRecord::AnswerRecord;
    uint32_t State() const { return U32<4>(); }
    uint32_t Attempts() const { return U32<8>(); }
    bool Ok() const { return Byte<12>() == 0; }
};

// Answer 17 (event 28680): up to three 10-byte emergency numbers and their count.
struct ServiceInfo : AnswerRecord<kReqServiceInfo> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kNumbers = 3;
    static constexpr size_t kNumberSize = 10;
    const uint8_t* Numbers() const { return Field<4, kNumbers * kNumberSize>(); }
    uint32_t Count() const { return U32<34>(); }
    bool Ok() const { return Byte<38>() == 0; }
};

// Answer 120 (event 28673): the card's PIN state; the card is usable when the result is 0.
struct PinState : AnswerRecord<kReqPinStatus> {
    using AnswerRecord::AnswerRecord;
    uint8_t LockState() const { return Byte<5>(); }
    uint8_t PinAttemptsLeft() const { return Byte<6>(); }
    uint8_t PukAttemptsLeft() const { return Byte<7>(); }
    uint8_t Result() const { return Byte<8>(); }
    bool Ok() const { return Result() == 0; }
};

// ---- Call history ---------------------------------------------------------------------------

// The device keeps three call lists (0-2) of 40 slots each.
constexpr unsigned kCallLists = 3;
constexpr unsigned kCallListSlots = 40;

// Answer 180 (event 12291): the entry count of a call list.
struct CallListCount : AnswerRecord<kReqCallListCount> {
    using AnswerRecord::AnswerRecord;
    uint8_t List() const { return Byte<4>(); }
    uint16_t Count() const { return U16<5>(); }
    bool Ok() const { return Byte<7>() == 0; }
};

// Answer 182 (event 12289): the occupied slots of a call list, a 5-byte bitmap.
struct CallListMap : AnswerRecord<kReqCallListMap> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kSlotBitsSize = kCallListSlots / 8;
    uint8_t List() const { return Byte<4>(); }
    const uint8_t* SlotBits() const { return Field<5, kSlotBitsSize>(); }
    bool Ok() const { return Byte<10>() == 0; }
};

// Answer 183 (event 12290): one call-list entry.
struct CallListEntry : AnswerRecord<kReqCallListEntry> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kNumberSize = 32;
    uint8_t List() const { return Byte<4>(); }
    uint16_t Slot() const { return U16<5>(); }
    uint16_t Year() const { return U16<7>(); }
    uint8_t Month() const { return Byte<9>(); }
    uint8_t Day() const { return Byte<10>(); }
    uint8_t Hour() const { return Byte<11>(); }
    uint8_t Minute() const { return Byte<12>(); }
    uint8_t Second() const { return Byte<13>(); }
    const uint8_t* Number() const { return Field<15, kNumberSize>(); }
    // The length as reported; a reader takes at most kNumberSize.
    uint8_t NumberLength() const { return Byte<47>(); }
    uint16_t DurationHours() const { return U16<48>(); }
    uint8_t DurationMinutes() const { return Byte<50>(); }
    uint8_t DurationSeconds() const { return Byte<51>(); }
    // 0, 5 and 6 are the kinds of entry the Log form shows.
    uint8_t Kind() const { return Byte<52>(); }
    bool IsShownKind() const { return Kind() == 0 || Kind() == 5 || Kind() == 6; }
};

// ---- Phone book -----------------------------------------------------------------------------

// Answer 61 (event 20481): the device book's slot map, 25 bytes (200 slots).
struct DeviceBookMap : AnswerRecord<kReqDeviceBookMap> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kSlotBitsSize = 25;
    const uint8_t* SlotBits() const { return Field<4, kSlotBitsSize>(); }
    bool Ok() const { return Byte<29>() == 0; }
};

// Answer 62 (event 20746): the card book's capacity; 0 when the card did not report it.
struct CardBookCapacity : AnswerRecord<kReqCardBookCapacity> {
    using AnswerRecord::AnswerRecord;
    uint16_t Capacity() const { return U16<4>(); }
    bool Ok() const { return Byte<6>() == 0; }
};

// Answer 63 (event 20737): the card book's slot map, 32 bytes (at most 250 slots are used).
struct CardBookMap : AnswerRecord<kReqCardBookMap> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kSlotBitsSize = 32;
    const uint8_t* SlotBits() const { return Field<4, kSlotBitsSize>(); }
    bool Ok() const { return Byte<36>() == 0; }
};

// Answer 71 (event 20742): a card group name was written.
struct CardGroupNameWritten : AnswerRecord<kReqWriteCardGroupName> {
    using AnswerRecord::AnswerRecord;
    bool Ok() const { return Byte<5>() == 0; }
};

// Answer 72 (event 20496): a card group's name, up to 32 characters.
struct CardGroupName : AnswerRecord<kReqReadCardGroupName> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kNameSize = 32;
    uint8_t Index() const { return Byte<4>(); }
    const uint8_t* Name() const { return Field<5, kNameSize>(); }
    // The length as reported; a reader takes at most kNameSize.
    uint8_t NameLength() const { return Byte<37>(); }
    bool Ok() const { return Byte<38>() == 0; }
};

// ---- Messages -------------------------------------------------------------------------------

// Answer 91 (event 24577): a modem box's slot map, 25 bytes (200 slots).
struct SmsSlotMap : AnswerRecord<kReqSmsSlotMap> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kSlotBitsSize = 25;
    uint8_t Box() const { return Byte<4>(); }
    const uint8_t* SlotBits() const { return Field<5, kSlotBitsSize>(); }
    bool Ok() const { return Byte<30>() == 0; }
};

// Answer 92 (event 24600): the capacity of a card box; 0 when not reported.
struct SmsCapacity : AnswerRecord<kReqSmsCapacity> {
    using AnswerRecord::AnswerRecord;
    uint8_t Box() const { return Byte<4>(); }
    uint16_t Capacity() const { return U16<5>(); }
    bool Ok() const { return Byte<7>() == 0; }
};

// Answer 93 (event 28676): a card box's slot map, 10 bytes (80 slots).
struct CardSmsMap : AnswerRecord<kReqCardSmsMap> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kSlotBitsSize = 10;
    uint8_t Box() const { return Byte<4>(); }
    const uint8_t* SlotBits() const { return Field<5, kSlotBitsSize>(); }
    bool Ok() const { return Byte<15>() == 0; }
};

// Answer 94 (event 24579): the number of messages in a box.
struct SmsBoxCount : AnswerRecord<kAnsSmsBoxCount> {
    using AnswerRecord::AnswerRecord;
    uint8_t Storage() const { return Byte<4>(); }
    uint8_t Box() const { return Byte<5>(); }
    uint16_t Count() const { return U16<6>(); }
    bool Ok() const { return Byte<8>() == 0; }
};

// Answers 95 and 96 (events 24592 and 24593): a part of a message was taken for sending.
template <uint16_t Code>
struct SmsSendAckOf : AnswerRecord<Code> {
    using AnswerRecord<Code>::AnswerRecord;
    uint32_t Reference() const { return this->template U32<4>(); }
    uint8_t Status() const { return this->template Byte<8>(); }
};
using SmsSendAckHeader = SmsSendAckOf<kReqSendSmsHeader>;
using SmsSendAckBody = SmsSendAckOf<kReqSendSmsBody>;

// Answer 97 (event 24582): the outcome of sending a message.
struct SmsSendResult : AnswerRecord<kAnsSmsSendResult> {
    using AnswerRecord::AnswerRecord;
    uint32_t Reference() const { return U32<4>(); }
    uint8_t Slot() const { return Byte<8>(); }
    uint8_t Storage() const { return Byte<9>(); }
    uint8_t Box() const { return Byte<10>(); }
    bool Sent() const { return Byte<11>() == 0; }
};

// Answer 100 (event 24580): a message's header with its 76-byte addressing record.
struct SmsHeader : AnswerRecord<kReqReadSmsHeader> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kRecordSize = 76;
    uint8_t Storage() const { return Byte<4>(); }
    uint8_t Box() const { return Byte<5>(); }
    uint16_t Slot() const { return U16<6>(); }
    uint8_t ReadFlag() const { return Byte<8>(); }
    const uint8_t* Record() const { return Field<9, kRecordSize>(); }
    bool Ok() const { return Byte<106>() == 0; }
};

// Answer 101 (event 24581): a message's text block (161 bytes).
struct SmsBody : AnswerRecord<kReqReadSmsBody> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kTextBlockSize = 161;
    uint8_t Storage() const { return Byte<4>(); }
    uint8_t Box() const { return Byte<5>(); }
    uint16_t Slot() const { return U16<6>(); }
    const uint8_t* TextBlock() const { return Field<8, kTextBlockSize>(); }
    bool Ok() const { return Byte<169>() == 0; }
};

// Answer 106 (event 24598): a notice of the modem's message service; 0 is none.
struct SmsNotice : AnswerRecord<kAnsSmsNotice> {
    using AnswerRecord::AnswerRecord;
    uint8_t Notice() const { return Byte<4>(); }
};

// Answer 107 (event 24584): the slots of newly arrived messages (up to 80) and their count.
struct NewSmsList : AnswerRecord<kReqNewSmsList> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kSlots = 80;
    const uint8_t* Slots() const { return Field<4, kSlots>(); }
    // The count as reported; a reader takes at most kSlots.
    uint8_t Count() const { return Byte<84>(); }
    bool Ok() const { return Byte<85>() == 0; }
};

// Answer 108 (event 24586): the voice-mail notice.
struct VoiceMail : AnswerRecord<kReqVoiceMail> {
    using AnswerRecord::AnswerRecord;
    static constexpr size_t kStampSize = 8;
    static constexpr size_t kNumberSize = 32;
    static constexpr size_t kTextBlockSize = 161;
    uint8_t Count() const { return Byte<4>(); }
    const uint8_t* Stamp() const { return Field<5, kStampSize>(); }
    const uint8_t* Number() const { return Field<13, kNumberSize>(); }
    // The length as reported; a reader takes at most kNumberSize.
    uint8_t NumberLength() const { return Byte<45>(); }
    const uint8_t* TextBlock() const { return Field<46, kTextBlockSize>(); }
    bool Ok() const { return Byte<207>() == 0; }
};

}  // namespace answer
