// modemsim: the modem's user (requests 5, 6, 9), its option and lock items (36, 37, 150, 151),
// the message option (105), the activation and lock state (16) and the device value (4).
//
// Scenarios set through the control channel:
//   set user_mode 1          the modem reports no user and takes no login (answer 6 error)
//   set activation_state 2   a locked card ("Invalid Card."), with set lock_count N attempts left
//   set activation_state 3   a modem locked by the operator
//   delay MS                 a slow modem (every answer held MS milliseconds)
#include <algorithm>
#include <cstring>
#include <string>

#include "modem.h"

namespace {

constexpr size_t kUserField = 12;

struct SimUser {
    std::string user;             // the registered user; empty: none yet
    int userMode = 0;             // 0 normal, 1 never any user
    int registrationStatus = 0;   // byte 4 of answer 5 (0 accepted)
    uint8_t featureOptions = 0x07;   // bit n = option item n (0-4)
    uint8_t lockOptions = 0;         // bit n = lock item n (0-6)
    uint8_t smsOption = 1;           // answer 105 byte 4
    uint8_t smsSaveLocation = 2;     // answer 105 byte 5
    uint32_t activationState = 0;    // answer 16: 1 activation needed, 2 card locked, 3 modem locked
    uint32_t lockCount = 3;
    uint16_t deviceValue = 0x0102;   // answer 4
};

SimUser& User()
{
    static SimUser user;
    return user;
}

// Takes the text with a length prefix of lengthBytes at offset; "" when the request is short.
std::string TakeName(const uint8_t* req, size_t len, size_t offset, size_t lengthBytes)
{
    if (len < offset + lengthBytes) return std::string();
    size_t n = req[offset];
    if (lengthBytes == 2) n |= size_t(req[offset + 1]) << 8;
    n = std::min(n, kUserField);
    const size_t from = offset + lengthBytes;
    if (from + n > len) return std::string();
    return std::string(reinterpret_cast<const char*>(req + from), n);
}

// Answer 5: the user is registered (status in byte 4).
void OnRegistration(ModemState&, const uint8_t* req, size_t len, Answers& out)
{
    SimUser& u = User();
    if (u.userMode == 0 && u.registrationStatus == 0) u.user = TakeName(req, len, 4, 1);
    out.Add(MakeAnswer(kReqUserRegistration, {uint8_t(u.registrationStatus)}));
}

// Answer 6: length in byte 4, the name from byte 5 (12 bytes), error in byte 17.
void OnDeviceUser(ModemState&, const uint8_t*, size_t, Answers& out)
{
    SimUser& u = User();
    Bytes p = MakePacket(kReqDeviceUser, 18);
    if (u.userMode != 0) {
        p[17] = 1;
    } else {
        const size_t n = std::min(u.user.size(), kUserField);
        p[4] = uint8_t(n);
        std::memcpy(&p[5], u.user.data(), n);
    }
    out.Add(std::move(p));
}

// Answer 9: the login; the name becomes the modem's user unless the modem takes none.
void OnLogin(ModemState&, const uint8_t* req, size_t len, Answers& out)
{
    SimUser& u = User();
    if (u.userMode == 0) u.user = TakeName(req, len, 4, 2);
    out.Add(MakeAnswer(kReqUserLogin));
}

// Answers 36 and 150: item, value, error (item out of range: error 1).
void OnFeatureQuery(ModemState&, const uint8_t* req, size_t len, Answers& out)
{
    const uint8_t item = len > 4 ? req[4] : 0xFF;
    const bool ok = item <= 4;
    out.Add(MakeAnswer(kReqFeatureOption, {item, uint8_t(ok ? (User().featureOptions >> item) & 1 : 0), uint8_t(ok ? 0 : 1)}));
}

void OnFeatureSet(ModemState&, const uint8_t* req, size_t len, Answers& out)
{
    if (len > 5 && req[4] <= 4) {
        const uint8_t bit = uint8_t(1u << req[4]);
        User().featureOptions = uint8_t(req[5] ? User().featureOptions | bit : User().featureOptions & ~bit);
    }
    out.Add(MakeAnswer(kReqSetFeatureOption));
}

void OnLockQuery(ModemState&, const uint8_t* req, size_t len, Answers& out)
{
    const uint8_t item = len > 4 ? req[4] : 0xFF;
    const bool ok = item <= 6;
    out.Add(MakeAnswer(kReqLockOption, {item, uint8_t(ok ? (User().lockOptions >> item) & 1 : 0), uint8_t(ok ? 0 : 1)}));
}

void OnLockSet(ModemState&, const uint8_t* req, size_t len, Answers& out)
{
    if (len > 5 && req[4] <= 6) {
        const uint8_t bit = uint8_t(1u << req[4]);
        User().lockOptions = uint8_t(req[5] ? User().lockOptions | bit : User().lockOptions & ~bit);
    }
    out.Add(MakeAnswer(kReqSetLockOption));
}

// Answer 105: message option, save location, error.
void OnSmsOption(ModemState&, const uint8_t*, size_t, Answers& out)
{
    out.Add(MakeAnswer(kReqSmsOption, {User().smsOption, User().smsSaveLocation, 0}));
}

// Answer 16: 32-bit state at byte 4, 32-bit lock attempts at byte 8, error at byte 12.
void OnActivationState(ModemState&, const uint8_t*, size_t, Answers& out)
{
    Bytes p = MakePacket(kReqActivationState, 13);
    PutU32(&p[4], User().activationState);
    PutU32(&p[8], User().lockCount);
    out.Add(std::move(p));
}

// Answer 4: a 16-bit value and an error byte.
void OnDeviceValue(ModemState&, const uint8_t*, size_t, Answers& out)
{
    const uint16_t v = User().deviceValue;
    out.Add(MakeAnswer(kReqReply4, {uint8_t(v), uint8_t(v >> 8), 0}));
}

}  // namespace

MODEMSIM_HANDLER(kReqReply4, OnDeviceValue);
MODEMSIM_HANDLER(kReqUserRegistration, OnRegistration);
MODEMSIM_HANDLER(kReqDeviceUser, OnDeviceUser);
MODEMSIM_HANDLER(kReqUserLogin, OnLogin);
MODEMSIM_HANDLER(kReqActivationState, OnActivationState);
MODEMSIM_HANDLER(kReqFeatureOption, OnFeatureQuery);
MODEMSIM_HANDLER(kReqSetFeatureOption, OnFeatureSet);
MODEMSIM_HANDLER(kReqSmsOption, OnSmsOption);
MODEMSIM_HANDLER(kReqLockOption, OnLockQuery);
MODEMSIM_HANDLER(kReqSetLockOption, OnLockSet);

// Settings of this file's state ("set NAME VALUE", shown by "dump").
#define USER_INT_SETTING(name, field)                                                              \
    static const SettingRegistration MODEMSIM_CONCAT(userSetting_, __LINE__)(                      \
        (name), [](ModemState&, const std::string& v) { return ParseIntSetting(v, User().field); }, \
        [](const ModemState&) { return std::to_string(static_cast<long long>(User().field)); })

USER_INT_SETTING("user_mode", userMode);
USER_INT_SETTING("registration_status", registrationStatus);
USER_INT_SETTING("feature_options", featureOptions);
USER_INT_SETTING("lock_options", lockOptions);
USER_INT_SETTING("sms_option", smsOption);
USER_INT_SETTING("sms_save_location", smsSaveLocation);
USER_INT_SETTING("activation_state", activationState);
USER_INT_SETTING("lock_count", lockCount);
USER_INT_SETTING("device_value", deviceValue);

static const SettingRegistration userNameSetting(
    "user", [](ModemState&, const std::string& v) {
        if (v.size() > kUserField) return false;
        User().user = v == "-" ? std::string() : v;
        return true;
    },
    [](const ModemState&) { return User().user.empty() ? std::string("-") : User().user; });
