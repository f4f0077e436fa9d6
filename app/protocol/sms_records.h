/**
 * @file sms_records.h
 * @brief The modem's message records: the time stamp, the 76-byte addressing record and the
 *        packets of the message requests and answers.
 *
 * Packets start with 0x4B, 0x00 and the 16-bit little-endian code; payloads start at byte 4;
 * all numbers are little-endian. Lengths that the modem reports are bounded by their
 * fields: a number length above 32 is taken as 32, a text length above 160 as 160.
 *
 * Portable: used by the program and by the modem simulator.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device_packet.h"
#include "proto_codes.h"

namespace sms {

/** Storage codes of a message. */
enum Storage : uint8_t { kModem = 0, kCard = 1, kPc = 2, kPcPending = 3 };
/** Box codes of a message. */
enum Box : uint8_t { kInbox = 0, kSent = 1, kUnsent = 2, kSpam = 3, kVoiceMailBox = 5 };

constexpr unsigned kModemBoxSlots = 200; ///< slots of a modem box
constexpr unsigned kCardBoxSlots = 80;   ///< slots of a card box
constexpr size_t kNumberWidth = 32;      ///< numbers in the records
constexpr size_t kTextWidth = 160;       ///< message text in one record
constexpr size_t kNewListSlots = 80;     ///< slots in one new-message list

/** True for a known box code (0, 1, 2, 3 or 5). */
bool IsKnownBox(unsigned box);

/**
 * The message time: 16-bit year, then month, day, hour, minute, second and an extra byte.
 * The same 8 bytes in the modem's records, in memory and in the message file.
 */
struct SmsTimeStamp {
    static constexpr size_t kSize = 8;
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t extra = 0;

    void Encode(uint8_t* out) const;
    static SmsTimeStamp Decode(const uint8_t* in);
    bool operator==(const SmsTimeStamp& o) const;
    bool operator!=(const SmsTimeStamp& o) const { return !(*this == o); }
};

/**
 * The 76-byte addressing part of a message, used in both directions: request 95 at bytes
 * 15-90, request 98 at 11-86, answer 100 at 9-84. When sending, byte 8 (the stamp's
 * second) carries the deferral index and byte 9 (its extra byte) the deferred flag.
 */
struct SmsRecipientRecord {
    static constexpr size_t kSize = 76;
    uint8_t kind = 0;     ///< `kind` of the message
    uint8_t priority = 0; ///< `priority` of the message
    SmsTimeStamp stamp;
    std::string first;    ///< `to_number`, at most 32 characters
    std::string second;   ///< `from_number`, at most 32 characters

    void Encode(uint8_t* out) const;
    static SmsRecipientRecord Decode(const uint8_t* in);
};

/** A message text as the modem carries it: a length byte, then at most 160 characters. */
struct SmsText {
    static constexpr size_t kSize = 161;
    static void Encode(uint8_t* out, const std::string& text);
    static std::string Decode(const uint8_t* in);
};

/** Bitmap of a box's slots: bit b of byte k stands for slot 8k + b. */
class SmsSlotMap {
public:
    static constexpr size_t kModemBytes = 25;
    static constexpr size_t kCardBytes = 10;

    SmsSlotMap() = default;
    SmsSlotMap(const uint8_t* in, size_t bytes);
    bool IsUsed(unsigned slot) const { return slot < kModemBoxSlots && (m_bits[slot / 8] >> (slot % 8)) & 1; }
    void Set(unsigned slot, bool used);
    std::vector<unsigned> UsedSlots(unsigned slots) const;
    void Encode(uint8_t* out, size_t bytes) const;

private:
    std::array<uint8_t, kModemBytes> m_bits{};
};

// ---------------------------------------------------------------------------------------
// Packets. Build* make a whole packet; Parse* check the length and the code and return
// false when the packet does not fit the layout.

// (MakePacket, PacketCode and HasPacketHeader of device_packet.h build and read the header.)

constexpr size_t kBoxRequestSize = 5;    ///< requests 91, 92, 93
constexpr size_t kSendHeaderSize = 91;   ///< request 95
constexpr size_t kSendBodySize = 173;    ///< request 96
constexpr size_t kSaveHeaderSize = 87;   ///< request 98
constexpr size_t kSaveBodySize = 172;    ///< request 99
constexpr size_t kSlotRequestSize = 8;   ///< requests 100, 101, 102
constexpr size_t kReadStatusSize = 9;    ///< request 104
constexpr size_t kBareRequestSize = 4;   ///< requests 103, 107, 108

constexpr size_t kSlotMapAnswerSize = 31;     ///< answer 91: status 30
constexpr size_t kCapacityAnswerSize = 8;     ///< answer 92: status 7
constexpr size_t kCardSlotMapAnswerSize = 16; ///< answer 93: status 15
constexpr size_t kBoxCountAnswerSize = 9;     ///< answer 94: status 8
constexpr size_t kSendAckSize = 9;            ///< answers 95, 96: status 8
constexpr size_t kSendResultSize = 12;        ///< answer 97: status 11
constexpr size_t kSaveHeaderAnswerSize = 5;   ///< answer 98: nothing read
constexpr size_t kSaveResultSize = 13;        ///< answer 99: status 12
constexpr size_t kHeaderReplySize = 107;      ///< answer 100: status 106
constexpr size_t kBodyReplySize = 170;        ///< answer 101: status 169
constexpr size_t kDeleteResultSize = 9;       ///< answer 102: status 8
constexpr size_t kCancelAnswerSize = 170;     ///< answer 103
constexpr size_t kReadStatusAnswerSize = 5;   ///< answer 104: nothing read
constexpr size_t kNewListSize = 86;           ///< answer 107: status 85
constexpr size_t kVoiceMailReplySize = 208;   ///< answer 108: status 207

/** Requests 100, 101 and 102 (and the head of request 104): where a message is. */
struct SmsSlotRequest {
    uint8_t storage = 0;
    uint8_t box = 0;
    uint16_t slot = 0;
};
std::vector<uint8_t> BuildSlotRequest(uint16_t code, const SmsSlotRequest& r);
bool ParseSlotRequest(const uint8_t* p, size_t n, uint16_t* code, SmsSlotRequest* r);

/** Requests 91, 92 and 93: byte 4 names the box. */
std::vector<uint8_t> BuildBoxRequest(uint16_t code, uint8_t box);
bool ParseBoxRequest(const uint8_t* p, size_t n, uint16_t* code, uint8_t* box);

/** Request 104: set a message's read status (0 unread, 1 read). */
std::vector<uint8_t> BuildReadStatus(const SmsSlotRequest& r, uint8_t status);
bool ParseReadStatus(const uint8_t* p, size_t n, SmsSlotRequest* r, uint8_t* status);

/** Request 95: one step of a send, with the addressing record. */
struct SmsSendHeader {
    uint16_t step = 0;
    uint16_t total = 0;
    uint32_t reference = 0;
    std::array<uint8_t, 3> options{};
    SmsRecipientRecord record;
};
std::vector<uint8_t> BuildSendHeader(const SmsSendHeader& h);
bool ParseSendHeader(const uint8_t* p, size_t n, SmsSendHeader* h);

/** Request 96: the text of one send step. */
struct SmsSendBody {
    uint16_t step = 0;
    uint16_t total = 0;
    uint32_t reference = 0;
    std::string text;
};
std::vector<uint8_t> BuildSendBody(const SmsSendBody& b);
bool ParseSendBody(const uint8_t* p, size_t n, SmsSendBody* b);

/** Requests 98 and 99: save a message into a modem or card box. */
struct SmsSaveHead {
    uint32_t reference = 0;
    uint8_t storage = 0;
    uint8_t box = 0;
    uint8_t read = 0; ///< the low byte of `read`
};
std::vector<uint8_t> BuildSaveHeader(const SmsSaveHead& h, const SmsRecipientRecord& r);
bool ParseSaveHeader(const uint8_t* p, size_t n, SmsSaveHead* h, SmsRecipientRecord* r);
std::vector<uint8_t> BuildSaveBody(const SmsSaveHead& h, const std::string& text);
bool ParseSaveBody(const uint8_t* p, size_t n, SmsSaveHead* h, std::string* text);

/** Answers 91 and 93. */
struct SmsSlotMapReply {
    uint8_t box = 0;
    SmsSlotMap map;
    uint8_t status = 0;
};
std::vector<uint8_t> BuildSlotMapReply(bool card, const SmsSlotMapReply& r);
bool ParseSlotMapReply(const uint8_t* p, size_t n, bool* card, SmsSlotMapReply* r);

/** Answer 92. */
struct SmsCapacityReply {
    uint8_t box = 0;
    uint16_t capacity = 0;
    uint8_t status = 0;
};
std::vector<uint8_t> BuildCapacityReply(const SmsCapacityReply& r);
bool ParseCapacityReply(const uint8_t* p, size_t n, SmsCapacityReply* r);

/** Answer 94. */
struct SmsBoxCountReply {
    uint8_t storage = 0;
    uint8_t box = 0;
    uint16_t count = 0;
    uint8_t status = 0;
};
std::vector<uint8_t> BuildBoxCountReply(const SmsBoxCountReply& r);
bool ParseBoxCountReply(const uint8_t* p, size_t n, SmsBoxCountReply* r);

/** Answers 95 and 96. */
struct SmsSendAck {
    uint32_t reference = 0;
    uint8_t status = 0;
};
std::vector<uint8_t> BuildSendAck(uint16_t code, const SmsSendAck& a);
bool ParseSendAck(const uint8_t* p, size_t n, uint16_t* code, SmsSendAck* a);

/** Answer 97: the outcome of a send step. */
struct SmsSendResult {
    uint32_t reference = 0;
    uint8_t slot = 0;
    uint8_t storage = 0;
    uint8_t box = 0;
    uint8_t status = 0; ///< 0: sent
};
std::vector<uint8_t> BuildSendResult(const SmsSendResult& r);
bool ParseSendResult(const uint8_t* p, size_t n, SmsSendResult* r);

/** Answer 99. */
struct SmsSaveResult {
    uint8_t storage = 0;
    uint8_t box = 0;
    uint32_t reference = 0;
    uint16_t slot = 0;
    uint8_t status = 0;
};
std::vector<uint8_t> BuildSaveResult(const SmsSaveResult& r);
bool ParseSaveResult(const uint8_t* p, size_t n, SmsSaveResult* r);

/** Answer 100: a message's header. */
struct SmsHeaderReply {
    uint8_t storage = 0;
    uint8_t box = 0;
    uint16_t slot = 0;
    uint8_t read = 0;
    SmsRecipientRecord record;
    uint8_t status = 0;
};
std::vector<uint8_t> BuildHeaderReply(const SmsHeaderReply& r);
bool ParseHeaderReply(const uint8_t* p, size_t n, SmsHeaderReply* r);

/** Answer 101: a message's text. */
struct SmsBodyReply {
    uint8_t storage = 0;
    uint8_t box = 0;
    uint16_t slot = 0;
    std::string text;
    uint8_t status = 0;
};
std::vector<uint8_t> BuildBodyReply(const SmsBodyReply& r);
bool ParseBodyReply(const uint8_t* p, size_t n, SmsBodyReply* r);

/** Answer 102. */
struct SmsDeleteResult {
    uint8_t storage = 0;
    uint8_t box = 0;
    uint16_t slot = 0;
    uint8_t status = 0;
};
std::vector<uint8_t> BuildDeleteResult(const SmsDeleteResult& r);
bool ParseDeleteResult(const uint8_t* p, size_t n, SmsDeleteResult* r);

/** Answer 107: slots of new messages (at most 80). */
struct SmsNewList {
    std::vector<uint8_t> slots;
    uint8_t status = 0;
};
std::vector<uint8_t> BuildNewList(const SmsNewList& r);
bool ParseNewList(const uint8_t* p, size_t n, SmsNewList* r);

/** Answer 108: voice-mail notice. */
struct SmsVoiceMailReply {
    uint8_t count = 0;
    SmsTimeStamp stamp;
    std::string number;
    std::string text;
    uint8_t status = 0;
};
std::vector<uint8_t> BuildVoiceMailReply(const SmsVoiceMailReply& r);
bool ParseVoiceMailReply(const uint8_t* p, size_t n, SmsVoiceMailReply* r);

/** Answers that carry only a status (98, 103, 104): the code and @p size - 4 zero bytes. */
std::vector<uint8_t> BuildEmptyAnswer(uint16_t code, size_t size);

} // namespace sms
