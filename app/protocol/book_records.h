/**
 * @file book_records.h
 * @brief The modem's phone-book records and the packets of requests and answers 61 to 72.
 *
 * The modem keeps two books of its own: the device book in its memory (200 slots) and the
 * card book on the identity card (at most 250 slots). A contact travels in up to three
 * records (main part, numbers, memo). Every packet starts with 0x4B, 0x00 and the 16-bit
 * little-endian code; all numbers are little-endian; positions count from the packet start.
 *
 * A text field is the raw ANSI bytes padded with zeros to the field's width, followed by a
 * length byte. A sender cuts a longer text to the width; a receiver takes a length above
 * the width as the width.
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

namespace book {

/** The book selector byte: the contact's storage code minus one. */
enum Selector : uint8_t { kDeviceBook = 0, kCardBook = 1 };

constexpr unsigned kDeviceBookSlots = 200;  ///< slots of the device book
constexpr unsigned kCardBookMaxSlots = 250; ///< most slots a card book may have
constexpr unsigned kGroupCount = 20;        ///< card groups 0-19

constexpr size_t kNumberWidth = 32; ///< name and number fields
constexpr size_t kTextWidth = 64;   ///< the two 64-byte text fields
constexpr size_t kMemoWidth = 100;  ///< the memo
constexpr size_t kGroupNameWidth = 32;

/** Writes @p text into a field of @p width bytes plus its length byte at out[width]. */
void PutText(uint8_t* out, size_t width, const std::string& text);
/** Reads a field of @p width bytes whose length byte is at in[width]. */
std::string GetText(const uint8_t* in, size_t width);
/** Reads a field whose length byte is elsewhere (the group-name answer). */
std::string GetText(const uint8_t* in, size_t width, uint8_t length);

/** First part of a contact (device and card book), 134 bytes. */
struct BookEntryMainRecord {
    static constexpr size_t kSize = 134;
    uint16_t slot = 0;
    uint8_t groupIndex = 0; ///< `m_groupIndex`
    std::string name;       ///< `m_name`, 32 bytes
    std::string mobile;     ///< `m_mobile`, 32 bytes
    std::string text;       ///< `m_text64b`, 64 bytes

    void Encode(uint8_t* out) const;
    static BookEntryMainRecord Decode(const uint8_t* in);
};

/** Second part of a contact (device book only), 164 bytes. */
struct BookEntryNumbersRecord {
    static constexpr size_t kSize = 164;
    std::string home;    ///< `m_home`
    std::string office;  ///< `m_office`
    std::string number4; ///< `m_number4`
    std::string text;    ///< `m_text64a`

    void Encode(uint8_t* out) const;
    static BookEntryNumbersRecord Decode(const uint8_t* in);
};

/** Third part of a contact (device book only), 101 bytes. */
struct BookEntryMemoRecord {
    static constexpr size_t kSize = 101;
    std::string memo; ///< `m_memo`

    void Encode(uint8_t* out) const;
    static BookEntryMemoRecord Decode(const uint8_t* in);
};

/**
 * A book's occupied slots: bit j (least significant first) of byte i stands for slot
 * 8 * i + j. The device map is 25 bytes; the card map is 32 bytes of which only slots
 * 0-249 count.
 */
class BookSlotMap {
public:
    static constexpr size_t kDeviceBytes = 25;
    static constexpr size_t kCardBytes = 32;
    static constexpr unsigned kMaxSlots = 256;

    BookSlotMap() = default;
    /** Takes @p bytes bytes from @p in; slots at or above @p slots are ignored. */
    BookSlotMap(const uint8_t* in, size_t bytes, unsigned slots);

    bool IsUsed(unsigned slot) const { return slot < m_slots && (m_bits[slot / 8] >> (slot % 8)) & 1; }
    void Set(unsigned slot, bool used);
    unsigned Slots() const { return m_slots; }
    unsigned UsedCount() const;
    /** Writes the first @p bytes bytes of the map. */
    void Encode(uint8_t* out, size_t bytes) const;

private:
    std::array<uint8_t, kMaxSlots / 8> m_bits{};
    unsigned m_slots = 0;
};

// ---------------------------------------------------------------------------------------
// Packets. Build* make a whole packet; Parse* check the length and the code and return
// false when the packet does not fit the layout.

// (MakePacket, PacketCode and HasPacketHeader of device_packet.h build and read the header.)

constexpr size_t kMapRequestSize = 4;    ///< requests 61, 62, 63
constexpr size_t kWriteMainSize = 142;   ///< request 64
constexpr size_t kWriteNumbersSize = 172;///< request 65
constexpr size_t kWriteMemoSize = 109;   ///< request 66
constexpr size_t kSlotRequestSize = 7;   ///< requests 67-70
constexpr size_t kGroupWriteSize = 38;   ///< request 71
constexpr size_t kGroupReadSize = 5;     ///< request 72

constexpr size_t kDeviceMapAnswerSize = 30; ///< answer 61: map 4-28, status 29
constexpr size_t kCapacityAnswerSize = 7;   ///< answer 62: capacity 4-5, status 6
constexpr size_t kCardMapAnswerSize = 37;   ///< answer 63: map 4-35, status 36
constexpr size_t kWriteAnswerSize = 9;      ///< answers 64-66: selector, slot, edit flag, result
constexpr size_t kReadMainAnswerSize = 142; ///< answer 67: record 7-140, status 141
constexpr size_t kReadNumbersAnswerSize = 172; ///< answer 68: record 7-170, status 171
constexpr size_t kReadMemoAnswerSize = 109; ///< answer 69: record 7-107, status 108
constexpr size_t kDeleteAnswerSize = 8;     ///< answer 70: selector, slot, result 7
constexpr size_t kGroupWriteAnswerSize = 6; ///< answer 71: result 5
constexpr size_t kGroupReadAnswerSize = 39; ///< answer 72: index, name, length, status 38

/** Requests 64, 65 and 66: which book and slot, and whether an occupied slot is rewritten. */
struct WriteHeader {
    uint8_t selector = 0;
    uint16_t slot = 0;
    uint8_t editFlag = 0; ///< 0 new contact, 1 rewrite of an occupied slot
};

std::vector<uint8_t> BuildWriteMain(const WriteHeader& h, const BookEntryMainRecord& r);
std::vector<uint8_t> BuildWriteNumbers(const WriteHeader& h, const BookEntryNumbersRecord& r);
std::vector<uint8_t> BuildWriteMemo(const WriteHeader& h, const BookEntryMemoRecord& r);
bool ParseWriteMain(const uint8_t* p, size_t n, WriteHeader* h, BookEntryMainRecord* r);
bool ParseWriteNumbers(const uint8_t* p, size_t n, WriteHeader* h, BookEntryNumbersRecord* r);
bool ParseWriteMemo(const uint8_t* p, size_t n, WriteHeader* h, BookEntryMemoRecord* r);

/** Requests 67-70 and the header of their answers: book selector and slot. */
struct SlotRef {
    uint8_t selector = 0;
    uint16_t slot = 0;
};
std::vector<uint8_t> BuildSlotRequest(uint16_t code, const SlotRef& ref);
bool ParseSlotRequest(const uint8_t* p, size_t n, uint16_t* code, SlotRef* ref);

/** Answers 64, 65 and 66 (result at byte 8) and 70 (result at byte 7). */
struct WriteResult {
    uint8_t selector = 0;
    uint16_t slot = 0;
    uint8_t editFlag = 0; ///< answers 64-66 only
    uint8_t result = 0;   ///< 0 success
};
std::vector<uint8_t> BuildWriteAnswer(uint16_t code, const WriteResult& r);
std::vector<uint8_t> BuildDeleteAnswer(const WriteResult& r);
bool ParseWriteAnswer(const uint8_t* p, size_t n, WriteResult* r);  ///< 64, 65, 66
bool ParseDeleteAnswer(const uint8_t* p, size_t n, WriteResult* r); ///< 70

/** Answers 61 and 63. */
std::vector<uint8_t> BuildMapAnswer(Selector book, const BookSlotMap& map, uint8_t status);
bool ParseMapAnswer(const uint8_t* p, size_t n, Selector* book, BookSlotMap* map, uint8_t* status);

/** Answer 62. */
std::vector<uint8_t> BuildCapacityAnswer(uint16_t capacity, uint8_t status);
bool ParseCapacityAnswer(const uint8_t* p, size_t n, uint16_t* capacity, uint8_t* status);

/** Answers 67, 68 and 69: the record follows the slot reference, the status the record. */
std::vector<uint8_t> BuildReadMainAnswer(const SlotRef& ref, const BookEntryMainRecord& r, uint8_t status);
std::vector<uint8_t> BuildReadNumbersAnswer(const SlotRef& ref, const BookEntryNumbersRecord& r, uint8_t status);
std::vector<uint8_t> BuildReadMemoAnswer(const SlotRef& ref, const BookEntryMemoRecord& r, uint8_t status);
bool ParseReadMainAnswer(const uint8_t* p, size_t n, SlotRef* ref, BookEntryMainRecord* r, uint8_t* status);
bool ParseReadNumbersAnswer(const uint8_t* p, size_t n, SlotRef* ref, BookEntryNumbersRecord* r, uint8_t* status);
bool ParseReadMemoAnswer(const uint8_t* p, size_t n, SlotRef* ref, BookEntryMemoRecord* r, uint8_t* status);

/** Requests 71 and 72 and their answers. An empty name clears the group. */
std::vector<uint8_t> BuildGroupWrite(uint8_t index, const std::string& name);
bool ParseGroupWrite(const uint8_t* p, size_t n, uint8_t* index, std::string* name);
std::vector<uint8_t> BuildGroupRead(uint8_t index);
bool ParseGroupRead(const uint8_t* p, size_t n, uint8_t* index);
std::vector<uint8_t> BuildGroupWriteAnswer(uint8_t index, uint8_t result);
bool ParseGroupWriteAnswer(const uint8_t* p, size_t n, uint8_t* result);
std::vector<uint8_t> BuildGroupReadAnswer(uint8_t index, const std::string& name, uint8_t status);
bool ParseGroupReadAnswer(const uint8_t* p, size_t n, uint8_t* index, std::string* name, uint8_t* status);

} // namespace book
