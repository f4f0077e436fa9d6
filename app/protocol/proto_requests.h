// Device protocol: request packet layouts.
//
// Each Make* function returns one complete request packet (header included) with exactly the
// length of its code. Texts are plain 8-bit characters, not NUL-terminated inside their fields:
// a text longer than its field is cut to the field, the length field holds the number of
// characters copied and the rest of the field is zero. A null text counts as empty.
//
// The link's builders (CIOMan) and the modem simulator share these layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "book_records.h"
#include "device_packet.h"
#include "proto_codes.h"
#include "sms_records.h"

// Field sizes of the texts carried by requests.
constexpr size_t kUserNameField = 12;
constexpr size_t kPasswordField = 12;
constexpr size_t kAccessTextField = 6;
constexpr size_t kDialNumberField = 32;
constexpr size_t kPinField = 8;

// Length in bytes of the request packet of a code; 0 for a code that is no request.
size_t RequestLength(uint16_t code);

// Busy kind for which event 4352 follows a successful queue of the request (0 for none).
// Requests 100 and 101 begin a busy state only while the status poll is not running.
uint32_t RequestBusyKind(uint16_t code, bool statusPollRunning);

// Copies at most fieldSize characters of text into field (zero-filled) and returns the count.
size_t PutText(uint8_t* field, size_t fieldSize, const char* text);

// Header-only requests (1, 2, 3, 4, 6, 8, 10, 11, 12, 16, 17, 31, 32, 34, 38, 61, 62, 63, 103,
// 105, 107, 108, 120, 126, 200).
PacketBytes MakeHeaderOnly(uint16_t code);

PacketBytes MakeUserRegistration(const char* user, const char* password);   // 5
PacketBytes MakeHandshake(const char* accessText);                           // 7
PacketBytes MakeUserLogin(const char* user, const char* password);          // 9
PacketBytes MakePowerDown();                                                 // 14
PacketBytes MakeDataCallState(uint8_t state);                                // 15
PacketBytes MakeDial(const char* number);                                    // 30
PacketBytes MakeDtmf(uint8_t key);                                           // 33
PacketBytes MakeSetVolume(uint8_t volume);                                   // 35
PacketBytes MakeFeatureOptionQuery(uint8_t item);                            // 36
PacketBytes MakeSetFeatureOption(uint8_t item, uint8_t value);               // 37

// Phone book.
PacketBytes MakeDeleteBookEntry(uint8_t storage, uint16_t slot);             // 70
PacketBytes MakeWriteCardGroupName(uint8_t index, const char* name);         // 71
PacketBytes MakeReadCardGroupName(uint8_t index);                            // 72

// Messages. 91, 92 and 93 carry one byte (box or selector; 93 always 0).
PacketBytes MakeBoxRequest(uint16_t code, uint8_t box);
PacketBytes MakeSendSmsHeader(uint16_t part, uint16_t count, uint32_t reference, uint8_t a,
                              uint8_t b, uint8_t c, const uint8_t* record76);    // 95
PacketBytes MakeSendSmsBody(uint16_t part, uint16_t count, uint32_t reference,
                            const uint8_t* text161);                             // 96
PacketBytes MakeSaveSmsHeader(uint32_t value, uint8_t a, uint8_t b, uint8_t c,
                              const uint8_t* record76);                          // 98
PacketBytes MakeSaveSmsBody(uint32_t value, uint8_t a, uint8_t b, uint8_t c,
                            const uint8_t* text161);                             // 99
// 100 (read header), 101 (read body), 102 (delete): byte 4 storage, 5 box, 6-7 slot.
PacketBytes MakeSmsSlotRequest(uint16_t code, uint16_t slot, uint8_t storage, uint8_t box);
PacketBytes MakeSetSmsReadStatus(uint16_t slot, uint8_t storage, uint8_t box, uint8_t status); // 104

PacketBytes MakeLockOptionQuery(uint8_t item);                               // 150
PacketBytes MakeSetLockOption(uint8_t item, uint8_t value);                  // 151

// Device call history. 183 carries the slot first, 184 the list first.
PacketBytes MakeCallListCount(uint8_t list);                                 // 180
PacketBytes MakeCallListMap(uint8_t list);                                   // 182
PacketBytes MakeCallListEntry(uint16_t slot, uint8_t list);                  // 183
PacketBytes MakeCallListTaken(uint8_t list, uint16_t slot);                  // 184

// Card PIN. PIN and PUK fields are 8 bytes, each followed by its length byte.
PacketBytes MakeSetPinLock(uint8_t lockOff, const char* pin);                // 122
PacketBytes MakeVerifyPin(const char* pin);                                  // 123
PacketBytes MakeChangePin(const char* oldPin, const char* newPin);           // 124
PacketBytes MakeUnblockPin(const char* puk, const char* newPin);             // 125

// Reads a length-prefixed text of a request or answer: the length byte at lengthOffset, the
// characters at textOffset, at most fieldSize of them, and never past the end of the packet.
std::string ReadText(const uint8_t* packet, size_t length, size_t lengthOffset,
                     size_t textOffset, size_t fieldSize);
