/*
 * Fills request packets byte by byte. The builders get a packet from MakePacket, write their
 * payload from byte 4 on and return it by value, so calls share no state. Texts pass through
 * PutText and PINs through PutPin, which places the length byte itself. A constant table of
 * lengths and busy kinds serves RequestLength and RequestBusyKind, but many builders state their
 * length again, so a changed layout has to be updated in both places. ReadText works in the other
 * direction and takes a text out of a received packet.
 */
#include "proto_requests.h"

#include <algorithm>
#include <cstring>

namespace {

struct RequestShape {
    uint16_t code;
    // Counts the header too, so a request without payload has length 4.
    uint16_t length;
    // A BusyKind value; 0 is kBusyNone.
    uint32_t busy;
};

// Every request of the protocol with its packet length and the busy state it begins.
constexpr RequestShape kRequests[] = {
    {kReqStatus, 4, 0},
    {kReqDeviceText2, 4, 0},
    {kReqDeviceText3, 4, 0},
    {kReqReply4, 4, 0},
    {kReqUserRegistration, 30, 0},
    {kReqDeviceUser, 4, 0},
    {kReqHandshake, 13, 0},
    {kReqDeviceText8, 4, 0},
    {kReqUserLogin, 32, 0},
    {kReqDeviceText10, 4, 0},
    {kReqActivationResult, 4, 0},
    {kReqStartup12, 4, 0},
    {kReqPowerDown, 5, 0},
    {kReqDataCallState, 5, 0},
    {kReqActivationState, 4, 0},
    {kReqServiceInfo, 4, 0},
    {kReqDial, 37, 0},
    {kReqEndCall, 4, 0},
    {kReqAnswerCall, 4, 0},
    {kReqDtmf, 5, 0},
    {kReqReadVolume, 4, 0},
    {kReqSetVolume, 5, 0},
    {kReqFeatureOption, 5, 0},
    {kReqSetFeatureOption, 6, 0},
    {kReqCallerText, 4, 0},
    {kReqDeviceBookMap, 4, 0},
    {kReqCardBookCapacity, 4, 0},
    {kReqCardBookMap, 4, 0},
    {kReqBookWriteMain, 142, kBusyBookWrite},
    {kReqBookWriteNumbers, 172, 0},
    {kReqBookWriteMemo, 109, 0},
    {kReqBookReadMain, 7, kBusyRead},
    {kReqBookReadNumbers, 7, 0},
    {kReqBookReadMemo, 7, 0},
    {kReqBookDelete, 7, kBusyBookDelete},
    {kReqWriteCardGroupName, 38, 0},
    {kReqReadCardGroupName, 5, 0},
    {kReqSmsSlotMap, 5, 0},
    {kReqSmsCapacity, 5, 0},
    {kReqCardSmsMap, 5, 0},
    {kReqSendSmsHeader, 91, 0},
    {kReqSendSmsBody, 173, 0},
    {kReqSaveSmsHeader, 87, kBusySmsSave},
    {kReqSaveSmsBody, 172, 0},
    {kReqReadSmsHeader, 8, kBusyRead},
    {kReqReadSmsBody, 8, kBusyRead},
    {kReqDeleteSms, 8, kBusySmsDelete},
    {kReqCancelSms, 4, 0},
    {kReqSetSmsReadStatus, 9, 0},
    {kReqSmsOption, 4, 0},
    {kReqNewSmsList, 4, 0},
    {kReqVoiceMail, 4, 0},
    {kReqPinStatus, 4, 0},
    {kReqSetPinLock, 14, 0},
    {kReqVerifyPin, 13, 0},
    {kReqChangePin, 22, 0},
    {kReqUnblockPin, 22, 0},
    {kReqRejectCard, 4, 0},
    {kReqLockOption, 5, 0},
    {kReqSetLockOption, 6, 0},
    {kReqCallListCount, 5, 0},
    {kReqCallListMap, 5, 0},
    {kReqCallListEntry, 7, 0},
    {kReqCallListTaken, 7, 0},
    {kReqRingIndex, 4, 0},
};

// The bound is tested before the character is read, so text needs no terminator within max
// characters. The pointer must not be null; PutText checks that before calling.
size_t BoundedLength(const char* text, size_t max) {
    size_t n = 0;
    while (n < max && text[n]) ++n;
    return n;
}

// Linear search, so the rows may stand in any order. The result points into the constant table and
// must not be freed.
const RequestShape* FindRequest(uint16_t code) {
    for (const RequestShape& r : kRequests)
        if (r.code == code) return &r;
    return nullptr;
}

PacketBytes OneByte(uint16_t code, uint8_t value) {
    PacketBytes p = MakePacket(code, 5);
    p[4] = value;
    return p;
}

PacketBytes TwoBytes(uint16_t code, uint8_t first, uint8_t second) {
    PacketBytes p = MakePacket(code, 6);
    p[4] = first;
    p[5] = second;
    return p;
}

// Storage byte then 16-bit slot, as in the phone-book requests.
PacketBytes StorageSlot(uint16_t code, uint8_t storage, uint16_t slot) {
    // The length comes from the table here, so the code must have a row of at least 7 bytes: the
    // slot fills bytes 5 and 6.
    PacketBytes p = MakePacket(code, RequestLength(code));
    p[4] = storage;
    PutU16(&p[5], slot);
    return p;
}

void CopyBlock(uint8_t* dest, size_t size, const uint8_t* src) {
    // A null source leaves the block as MakePacket delivered it. Otherwise src must hold at least
    // size bytes, since its length can't be checked here.
    if (src) std::memcpy(dest, src, size);
}

// An 8-byte PIN or PUK field at offset followed by its length byte.
void PutPin(PacketBytes& p, size_t offset, const char* pin) {
    // One PIN takes nine bytes: at offset 4 the characters fill bytes 4 to 11 and the length goes
    // to byte 12, so a second PIN can start at 13.
    p[offset + kPinField] = uint8_t(PutText(&p[offset], kPinField, pin));
}

}  // namespace

size_t RequestLength(uint16_t code) {
    const RequestShape* r = FindRequest(code);
    return r ? r->length : 0;
}

uint32_t RequestBusyKind(uint16_t code, bool statusPollRunning) {
    const RequestShape* r = FindRequest(code);
    if (!r) return 0;
    // The exception covers message reads only; kReqBookReadMain has the same kBusyRead kind and
    // reports it whether or not the poll runs.
    if ((code == kReqReadSmsHeader || code == kReqReadSmsBody) && statusPollRunning) return 0;
    return r->busy;
}

size_t PutText(uint8_t* field, size_t fieldSize, const char* text) {
    // Cleared before the null test, so a null text still leaves a field of zeros.
    std::memset(field, 0, fieldSize);
    if (!text) return 0;
    // With a 12-byte field, a 15-character text gives 12 here: the field is full and has no
    // terminator, so a reader depends on the stored length.
    size_t n = BoundedLength(text, fieldSize);
    std::memcpy(field, text, n);
    return n;
}

// The code is not checked; one that needs a payload would give a packet shorter than its table
// length.
PacketBytes MakeHeaderOnly(uint16_t code) { return MakePacket(code, kPacketHeaderSize); }

PacketBytes MakeUserRegistration(const char* user, const char* password) {
    PacketBytes p = MakePacket(kReqUserRegistration, 30);
    // Each length byte stands before its text: byte 4 counts bytes 5 to 16 and byte 17 counts
    // bytes 18 to 29, which fills the 30 bytes exactly.
    p[4] = uint8_t(PutText(&p[5], kUserNameField, user));
    p[17] = uint8_t(PutText(&p[18], kPasswordField, password));
    return p;
}

PacketBytes MakeHandshake(const char* accessText) {
    PacketBytes p = MakePacket(kReqHandshake, 13);
    // The text ends at byte 10; the last two of the 13 bytes are not written here.
    p[4] = uint8_t(PutText(&p[5], kAccessTextField, accessText));
    return p;
}

PacketBytes MakeUserLogin(const char* user, const char* password) {
    PacketBytes p = MakePacket(kReqUserLogin, 32);
    // Login has 16-bit lengths where registration has single bytes. That moves the texts to bytes
    // 6 and 20 and makes the packet 32 bytes long instead of 30.
    PutU16(&p[4], uint16_t(PutText(&p[6], kUserNameField, user)));
    PutU16(&p[18], uint16_t(PutText(&p[20], kPasswordField, password)));
    return p;
}

PacketBytes MakePowerDown() { return OneByte(kReqPowerDown, 0); }
PacketBytes MakeDataCallState(uint8_t state) { return OneByte(kReqDataCallState, state); }

PacketBytes MakeDial(const char* number) {
    PacketBytes p = MakePacket(kReqDial, 37);
    p[4] = uint8_t(PutText(&p[5], kDialNumberField, number));
    return p;
}

PacketBytes MakeDtmf(uint8_t key) { return OneByte(kReqDtmf, key); }
PacketBytes MakeSetVolume(uint8_t volume) { return OneByte(kReqSetVolume, volume); }
PacketBytes MakeFeatureOptionQuery(uint8_t item) { return OneByte(kReqFeatureOption, item); }
PacketBytes MakeSetFeatureOption(uint8_t item, uint8_t value) {
    return TwoBytes(kReqSetFeatureOption, item, value);
}

PacketBytes MakeDeleteBookEntry(uint8_t storage, uint16_t slot) {
    return StorageSlot(kReqBookDelete, storage, slot);
}

PacketBytes MakeWriteCardGroupName(uint8_t index, const char* name) {
    PacketBytes p = MakePacket(kReqWriteCardGroupName, 38);
    p[4] = index;
    // Here the length follows the text, in the last byte of the packet, while the index stands in
    // front.
    p[37] = uint8_t(PutText(&p[5], book::kGroupNameWidth, name));
    return p;
}

PacketBytes MakeReadCardGroupName(uint8_t index) { return OneByte(kReqReadCardGroupName, index); }

PacketBytes MakeBoxRequest(uint16_t code, uint8_t box) {
    // Any other code gives an empty packet, so a caller that passes a variable code must test for
    // that before sending.
    if (code != kReqSmsSlotMap && code != kReqSmsCapacity && code != kReqCardSmsMap)
        return PacketBytes();
    return OneByte(code, code == kReqCardSmsMap ? 0 : box);
}

PacketBytes MakeSendSmsHeader(uint16_t part, uint16_t count, uint32_t reference, uint8_t a,
                              uint8_t b, uint8_t c, const uint8_t* record76) {
    PacketBytes p = MakePacket(kReqSendSmsHeader, 91);
    PutU16(&p[4], part);
    PutU16(&p[6], count);
    PutU32(&p[8], reference);
    p[12] = a;
    p[13] = b;
    p[14] = c;
    // The record closes the packet: 15 + 76 = 91 bytes.
    CopyBlock(&p[15], sms::SmsRecipientRecord::kSize, record76);
    return p;
}

PacketBytes MakeSendSmsBody(uint16_t part, uint16_t count, uint32_t reference,
                            const uint8_t* text161) {
    PacketBytes p = MakePacket(kReqSendSmsBody, 173);
    PutU16(&p[4], part);
    PutU16(&p[6], count);
    PutU32(&p[8], reference);
    CopyBlock(&p[12], sms::SmsText::kSize, text161);
    return p;
}

PacketBytes MakeSaveSmsHeader(uint32_t value, uint8_t a, uint8_t b, uint8_t c,
                              const uint8_t* record76) {
    PacketBytes p = MakePacket(kReqSaveSmsHeader, 87);
    // Save requests have no part and count fields, so the 32-bit value moves up to byte 4 and the
    // record starts at byte 11: 11 + 76 = 87.
    PutU32(&p[4], value);
    p[8] = a;
    p[9] = b;
    p[10] = c;
    CopyBlock(&p[11], sms::SmsRecipientRecord::kSize, record76);
    return p;
}

PacketBytes MakeSaveSmsBody(uint32_t value, uint8_t a, uint8_t b, uint8_t c,
                            const uint8_t* text161) {
    PacketBytes p = MakePacket(kReqSaveSmsBody, 172);
    PutU32(&p[4], value);
    p[8] = a;
    p[9] = b;
    p[10] = c;
    CopyBlock(&p[11], sms::SmsText::kSize, text161);
    return p;
}

PacketBytes MakeSmsSlotRequest(uint16_t code, uint16_t slot, uint8_t storage, uint8_t box) {
    // As in MakeBoxRequest, a code of another layout yields an empty packet.
    if (code != kReqReadSmsHeader && code != kReqReadSmsBody && code != kReqDeleteSms)
        return PacketBytes();
    PacketBytes p = MakePacket(code, 8);
    p[4] = storage;
    p[5] = box;
    PutU16(&p[6], slot);
    return p;
}

PacketBytes MakeSetSmsReadStatus(uint16_t slot, uint8_t storage, uint8_t box, uint8_t status) {
    PacketBytes p = MakePacket(kReqSetSmsReadStatus, 9);
    p[4] = storage;
    p[5] = box;
    PutU16(&p[6], slot);
    p[8] = status;
    return p;
}

PacketBytes MakeLockOptionQuery(uint8_t item) { return OneByte(kReqLockOption, item); }
PacketBytes MakeSetLockOption(uint8_t item, uint8_t value) {
    return TwoBytes(kReqSetLockOption, item, value);
}

PacketBytes MakeCallListCount(uint8_t list) { return OneByte(kReqCallListCount, list); }
PacketBytes MakeCallListMap(uint8_t list) { return OneByte(kReqCallListMap, list); }

PacketBytes MakeCallListEntry(uint16_t slot, uint8_t list) {
    PacketBytes p = MakePacket(kReqCallListEntry, 7);
    // kReqCallListTaken is also 7 bytes long but has the list in front, so a mixed-up order would
    // not show in the packet length.
    PutU16(&p[4], slot);
    p[6] = list;
    return p;
}

PacketBytes MakeCallListTaken(uint8_t list, uint16_t slot) {
    PacketBytes p = MakePacket(kReqCallListTaken, 7);
    p[4] = list;
    PutU16(&p[5], slot);
    return p;
}

PacketBytes MakeSetPinLock(uint8_t lockOff, const char* pin) {
    PacketBytes p = MakePacket(kReqSetPinLock, 14);
    p[4] = lockOff;
    // The flag in byte 4 pushes the PIN to bytes 5 to 12 and its length to byte 13, the last one.
    PutPin(p, 5, pin);
    return p;
}

PacketBytes MakeVerifyPin(const char* pin) {
    PacketBytes p = MakePacket(kReqVerifyPin, 13);
    PutPin(p, 4, pin);
    return p;
}

PacketBytes MakeChangePin(const char* oldPin, const char* newPin) {
    PacketBytes p = MakePacket(kReqChangePin, 22);
    // Two nine-byte PIN fields follow the header: 4 + 9 + 9 = 22.
    PutPin(p, 4, oldPin);
    PutPin(p, 13, newPin);
    return p;
}

PacketBytes MakeUnblockPin(const char* puk, const char* newPin) {
    PacketBytes p = MakePacket(kReqUnblockPin, 22);
    PutPin(p, 4, puk);
    PutPin(p, 13, newPin);
    return p;
}

std::string ReadText(const uint8_t* packet, size_t length, size_t lengthOffset,
                     size_t textOffset, size_t fieldSize) {
    // Both offsets must lie inside the packet. This also keeps the subtraction below from wrapping
    // around.
    if (lengthOffset >= length || textOffset >= length) return std::string();
    size_t n = std::min<size_t>(packet[lengthOffset], fieldSize);
    // In a 20-byte packet with the text at 18, a length byte of 12 is reduced to the 2 characters
    // that are there.
    n = std::min(n, length - textOffset);
    const char* text = reinterpret_cast<const char*>(packet + textOffset);
    // A NUL inside the counted characters ends the text, as it would for the C string it becomes.
    return std::string(text, BoundedLength(text, n));
}
