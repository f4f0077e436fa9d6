// modemsim: the identity card's PIN and PUK (requests 120 and 122 to 126).
//
// A wrong PIN costs a try; the last wrong try blocks the PIN (status 3) and only the PUK helps.
// A wrong PUK costs a PUK try; the last one blocks the card for good (status 3 from then on).
#include <string>

#include "device_settings.h"
#include "proto_requests.h"

namespace {

constexpr uint8_t kStatusOk = 0;
constexpr uint8_t kStatusWrong = 1;
constexpr uint8_t kStatusBlocked = 3;

// The 8-byte PIN field at offset and its length byte behind it.
std::string PinAt(const uint8_t* r, size_t offset) {
    size_t len = r[offset + kPinField] < kPinField ? r[offset + kPinField] : kPinField;
    return std::string(reinterpret_cast<const char*>(r + offset), len);
}

Bytes Reply(uint16_t code, uint8_t left, uint8_t status) {
    Bytes p = SimAnswer(code);
    p[4] = left;
    p[5] = status;
    return p;
}

// Checks a PIN against the card, counting a wrong one. Status of the check, tries left in left.
uint8_t CheckPin(SimCard& card, const std::string& pin, uint8_t& left) {
    if (!card.present || card.pinLeft == 0) {
        left = 0;
        return kStatusBlocked;
    }
    if (pin == card.pin) {
        card.pinLeft = SimCard::kPinTries;
        left = card.pinLeft;
        return kStatusOk;
    }
    --card.pinLeft;
    left = card.pinLeft;
    return card.pinLeft == 0 ? kStatusBlocked : kStatusWrong;
}

// Request 120: PIN-lock state (0 = the PIN must be entered), PIN tries, PUK tries, card problem.
void OnPinStatus(ModemState& s, const uint8_t*, size_t, Answers& out) {
    const SimCard& card = Device(s).card;
    Bytes p = SimAnswer(kReqPinStatus);
    if (!card.present) {
        p[8] = 1;
    } else {
        p[5] = card.pinLockOn ? 0 : 1;
        p[6] = card.pinLeft;
        p[7] = card.pukLeft;
    }
    out.Add(p);
}

// Request 122: switch the PIN lock (byte 4: 1 off, 0 on) with the PIN.
void OnSetPinLock(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (n < RequestLength(122)) return;
    SimCard& card = Device(s).card;
    uint8_t left = 0;
    uint8_t status = CheckPin(card, PinAt(r, 5), left);
    if (status == kStatusOk) card.pinLockOn = r[4] == 0;
    out.Add(Reply(122, left, status));
}

void OnVerifyPin(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (n < RequestLength(123)) return;
    uint8_t left = 0;
    uint8_t status = CheckPin(Device(s).card, PinAt(r, 4), left);
    out.Add(Reply(123, left, status));
}

void OnChangePin(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (n < RequestLength(124)) return;
    SimCard& card = Device(s).card;
    uint8_t left = 0;
    uint8_t status = CheckPin(card, PinAt(r, 4), left);
    if (status == kStatusOk) card.pin = PinAt(r, 13);
    out.Add(Reply(124, left, status));
}

void OnUnblockPin(ModemState& s, const uint8_t* r, size_t n, Answers& out) {
    if (n < RequestLength(125)) return;
    SimCard& card = Device(s).card;
    if (!card.present || card.pukLeft == 0) {
        out.Add(Reply(125, 0, kStatusBlocked));
        return;
    }
    if (PinAt(r, 4) == card.puk) {
        card.pin = PinAt(r, 13);
        card.pinLeft = SimCard::kPinTries;
        card.pukLeft = SimCard::kPukTries;
        out.Add(Reply(125, card.pukLeft, kStatusOk));
        return;
    }
    --card.pukLeft;
    out.Add(Reply(125, card.pukLeft, card.pukLeft == 0 ? kStatusBlocked : kStatusWrong));
}

void OnRejectCard(ModemState& s, const uint8_t*, size_t, Answers& out) {
    Device(s).card.rejected = true;
    out.Add(SimAnswer(kReqRejectCard));
}

}  // namespace

MODEMSIM_HANDLER(kReqPinStatus, OnPinStatus);
MODEMSIM_HANDLER(kReqSetPinLock, OnSetPinLock);
MODEMSIM_HANDLER(kReqVerifyPin, OnVerifyPin);
MODEMSIM_HANDLER(kReqChangePin, OnChangePin);
MODEMSIM_HANDLER(kReqUnblockPin, OnUnblockPin);
MODEMSIM_HANDLER(kReqRejectCard, OnRejectCard);

MODEMSIM_DEVICE_INT_SETTING("card_present", card.present);
MODEMSIM_DEVICE_INT_SETTING("pin_lock", card.pinLockOn);
MODEMSIM_DEVICE_TEXT_SETTING("pin", card.pin);
MODEMSIM_DEVICE_TEXT_SETTING("puk", card.puk);
MODEMSIM_DEVICE_INT_SETTING("pin_left", card.pinLeft);
MODEMSIM_DEVICE_INT_SETTING("puk_left", card.pukLeft);
MODEMSIM_DEVICE_INT_SETTING("card_rejected", card.rejected);
