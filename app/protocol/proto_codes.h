// Device protocol: packet header, request and answer codes, device event codes, busy kinds.
//
// A request and its answer carry the same 16-bit code. Event codes are the wParam values of
// the registered window message "LUMO CMD MSG" that the device link delivers to the main window.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest request packet (send body, code 96).
constexpr size_t kMaxRequestSize = 173;

// Request and answer codes.
enum DeviceCode : uint16_t {
    kReqStatus = 1,
    kReqDeviceText2 = 2,
    kReqDeviceText3 = 3,
    kReqReply4 = 4,
    kReqUserRegistration = 5,
    kReqDeviceUser = 6,
    kReqHandshake = 7,
    kReqDeviceText8 = 8,
    kReqUserLogin = 9,
    kReqDeviceText10 = 10,
    kReqActivationResult = 11,
    kReqStartup12 = 12,
    kReqPowerDown = 14,
    kReqDataCallState = 15,
    kReqActivationState = 16,
    kReqServiceInfo = 17,
    kReqDial = 30,
    kReqEndCall = 31,
    kReqAnswerCall = 32,
    kReqDtmf = 33,
    kReqReadVolume = 34,
    kReqSetVolume = 35,
    kReqFeatureOption = 36,
    kReqSetFeatureOption = 37,
    kReqCallerText = 38,
    kReqDeviceBookMap = 61,
    kReqCardBookCapacity = 62,
    kReqCardBookMap = 63,
    kReqBookWriteMain = 64,
    kReqBookWriteNumbers = 65,
    kReqBookWriteMemo = 66,
    kReqBookReadMain = 67,
    kReqBookReadNumbers = 68,
    kReqBookReadMemo = 69,
    kReqBookDelete = 70,
    kReqWriteCardGroupName = 71,
    kReqReadCardGroupName = 72,
    kAnsBookNotice73 = 73,
    kAnsBookNotice74 = 74,
    kReqSmsSlotMap = 91,
    kReqSmsCapacity = 92,
    kReqCardSmsMap = 93,
    kAnsSmsBoxCount = 94,
    kReqSendSmsHeader = 95,
    kReqSendSmsBody = 96,
    kAnsSmsSendResult = 97,
    kReqSaveSmsHeader = 98,
    kReqSaveSmsBody = 99,
    kReqReadSmsHeader = 100,
    kReqReadSmsBody = 101,
    kReqDeleteSms = 102,
    kReqCancelSms = 103,
    kReqSetSmsReadStatus = 104,
    kReqSmsOption = 105,
    kAnsSmsNotice = 106,
    kReqNewSmsList = 107,
    kReqVoiceMail = 108,
    kReqPinStatus = 120,
    kReqSetPinLock = 122,
    kReqVerifyPin = 123,
    kReqChangePin = 124,
    kReqUnblockPin = 125,
    kReqRejectCard = 126,
    kReqLockOption = 150,
    kReqSetLockOption = 151,
    kReqCallListCount = 180,
    kReqCallListMap = 182,
    kReqCallListEntry = 183,
    kReqCallListTaken = 184,
    kReqRingIndex = 200,
};

// Highest code the answer dispatch knows.
constexpr uint16_t kMaxAnswerCode = 211;

// Name of the registered window message that carries the device events.
constexpr const char kDeviceEventMessageName[] = "LUMO CMD MSG";

// Device events (wParam of "LUMO CMD MSG").
enum DeviceEvent : uint32_t {
    kEvUserNameChanged = 16,        // the General settings page changed the user name
    kEvLinkStarted = 256,
    kEvLinkUp = 258,
    kEvLinkDown = 259,
    kEvDialUpConnected = 260,       // the dial-up notifier: connected
    kEvDialUpEnded = 261,           // the dial-up notifier: disconnected (lParam: error code or 0)
    kEvHandshakeAnswer = 262,
    kEvPortArrived = 263,           // the main window: the modem's COM port arrived
    kEvDeviceRemoved = 264,         // the main window: the modem was removed
    kEvPortsMissing = 265,
    kEvHandshakeSent = 272,
    kEvDriversMissing = 273,
    kEvStatus = 4096,
    kEvBeginBusy = 4352,
    kEvEndBusy = 4353,
    kEvBringForward = 4354,         // a popup was clicked (lParam 1 call, 2 message, 3 voice mail)
    kEvRingIndex = 4355,
    kEvTrayIcon = 4356,             // lParam 0 hides the tray icon, another value shows it
    kEvIncomingCall = 8192,
    kEvVolume = 8193,
    kEvCallWaiting = 8195,
    kEvCallListMap = 12289,
    kEvCallListEntry = 12290,
    kEvCallListCount = 12291,
    kEvCallListTaken = 12292,
    kEvDeviceUser = 16385,
    kEvUserRegistration = 16386,
    kEvDeviceBookMap = 20481,
    kEvBookEntryMain = 20482,
    kEvBookEntryNumbers = 20483,
    kEvBookEntryMemo = 20484,
    kEvCardGroupName = 20496,
    kEvCardBookMap = 20737,
    kEvBookWriteMain = 20738,
    kEvBookWriteNumbers = 20739,
    kEvBookWriteMemo = 20740,
    kEvBookDelete = 20741,
    kEvCardGroupNameWritten = 20742,
    kEvBookNotice73 = 20744,
    kEvBookNotice74 = 20745,
    kEvCardBookCapacity = 20746,
    kEvSmsSlotMap = 24577,
    kEvSmsBoxCount = 24579,
    kEvSmsHeader = 24580,
    kEvSmsBody = 24581,
    kEvSmsSendResult = 24582,
    kEvNewSmsList = 24584,
    kEvSmsCancel = 24585,
    kEvVoiceMail = 24586,
    kEvSmsSendAckHeader = 24592,
    kEvSmsSendAckBody = 24593,
    kEvSmsSaveHeader = 24594,
    kEvSmsSaveBody = 24595,
    kEvSmsDelete = 24596,
    kEvSmsReadStatus = 24597,
    kEvSmsNotice = 24598,
    kEvSmsCapacity = 24600,
    kEvCardCheck = 28673,
    kEvPinPrompt = 28674,
    kEvPukPrompt = 28675,
    kEvCardSmsMap = 28676,
    kEvConnecting = 28677,          // the main window: connecting state or reduced start
    kEvActivationState = 28678,
    kEvCardReady = 28679,
    kEvServiceInfo = 28680,
    kEvActivationResult = 28681,
    kEvCardRejected = 28682,
};

// Busy kinds of a long device operation (lParam of events 4352 and 4353).
enum BusyKind : uint32_t {
    kBusyNone = 0,
    kBusyRead = 0x2000,
    kBusyBookWrite = 0x3000,
    kBusySmsSave = 0x4000,
    kBusyBookDelete = 0x5000,
    kBusySmsDelete = 0x6000,
};

// Main-window timer started by a successful PIN check (its expiry asks for the activation state).
constexpr unsigned kTimerCardReady = 4098;
constexpr unsigned kCardReadyDelayMs = 4000;
// Main-window command that opens the settings sheet.
constexpr unsigned kCmdOpenSettings = 1006;
// The I/O thread waits this long before it delivers the send result (answer 97).
constexpr unsigned kSendResultPauseMs = 2000;
