// Device protocol: answer records and the answer dispatch of the device link.
//
// CDeviceAnswers turns each checked answer packet into what the program does with it: values
// kept for the UI thread, device events for the main window, the card state, message boxes and
// follow-up requests. It knows nothing of windows; everything it does outside itself goes
// through IDeviceLinkSink, which the I/O manager implements on Windows and tests implement to
// record. All of it runs on the I/O thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "answer_lengths.h"
#include "phone_state.h"
#include "proto_codes.h"
#include "proto_requests.h"

#pragma pack(push, 1)
// The 49 bytes of answer 1 (header included), kept whole.
struct DeviceStatusRecord {
    uint8_t header[4];
    uint8_t deviceMode;
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t reserved12;
    uint8_t signal;
    uint8_t missedCalls;
    uint8_t subState;    // PhoneSubState, read while the phone state is kPhoneConnected
    uint8_t phoneState;  // PhoneState
    uint8_t dataService;
    uint16_t txRate;     // kbit/s x 10
    uint16_t rxRate;
    int64_t sentBytes;
    int64_t receivedBytes;
    uint16_t connHours;
    uint8_t connMinutes;
    uint8_t connSeconds;
    uint8_t reserved42;
    uint32_t eventFlags;
    uint8_t statusBits;
    uint8_t reserved48;
};
#pragma pack(pop)
static_assert(sizeof(DeviceStatusRecord) == 49, "the status answer is 49 bytes");

// Passed (by pointer, valid during the call) with the phone-book write and delete events.
struct BookEntryResult {
    uint8_t storage;  // 0 device memory, 1 card
    uint16_t slot;
    uint8_t flag;     // byte 7 of answers 64-66 as sent; 0 for answer 70
    uint8_t status;   // 0 = success
};

// Passed with the phone-book read events; body points into the received packet.
struct BookEntryRef {
    uint8_t storage;
    uint16_t slot;
    const uint8_t* body;  // answer byte 7, where the entry part begins
    uint8_t status;       // 0 = valid
    uint16_t bodyLength;  // bytes from body up to the status byte
};

enum class DeviceText { A, B, C, D };  // answers 8, 2, 3 and 10

// Settings blocks whose option bits the device reports (answers 36, 105, 150).
enum class OptionBlock { Call, General, Sms, Lock };

// Everything the answer handling does outside itself.
class IDeviceLinkSink {
public:
    virtual ~IDeviceLinkSink() = default;

    // Device events to the main window: sent (the handler runs while the caller waits, so a
    // pointer in lParam stays valid for it) or posted (lParam carries no pointer).
    virtual void SendEvent(uint32_t code, intptr_t lParam) = 0;
    virtual void PostEvent(uint32_t code, intptr_t lParam) = 0;
    // A message box with an OK button and no icon; returns when the user has closed it.
    virtual void ShowMessage(const char* text) = 0;

    // Values that the UI thread reads, handed over whole.
    virtual void StoreStatus(const DeviceStatusRecord& record) = 0;
    virtual void StoreText(DeviceText which, const char* text) = 0;  // text A also sets the title
    virtual void StoreReply4(uint16_t value) = 0;
    virtual void StoreDeviceUser(const char* name) = 0;
    virtual void ApplyOptionBit(OptionBlock block, uint8_t bit, bool set) = 0;
    virtual void StoreSmsSaveLocation(uint8_t location) = 0;
    virtual void SetCardRejected(bool rejected) = 0;

    // Main-window state and actions.
    virtual bool IsStatusPollRunning() = 0;
    virtual void OnPowerDownDone() = 0;  // closes the main window unless no power-down is pending
    virtual void OpenSettingsAtCardPage() = 0;
    virtual void StartTimer(unsigned id, unsigned ms) = 0;

    // Pause of the I/O thread before an event.
    virtual void Pause(unsigned ms) = 0;
    // Follow-up request; false when it could not be queued.
    virtual bool QueueRequest(PacketBytes packet) = 0;
};

class CDeviceAnswers {
public:
    explicit CDeviceAnswers(IDeviceLinkSink& sink);

    // Handles one answer packet that passed the frame check (without its FCS). Returns false
    // when it was dropped: unknown code, or shorter than what its handling reads.
    bool Dispatch(const uint8_t* packet, size_t length);

    // The last status answer as this handler has seen it.
    const DeviceStatusRecord& LastStatus() const { return m_status; }

    // PIN fields, filled on the UI thread before the request that reads them is queued.
    void SetOldPin(const char* pin);
    void SetNewPin(const char* pin);
    void StorePins(const char* oldPin, const char* newPin);
    void ClearPins();
    void SetPinChangePending(bool pending) { m_pinChangePending = pending; }
    bool PinChangePending() const { return m_pinChangePending; }
    const char* OldPin() const { return m_oldPin; }
    const char* NewPin() const { return m_newPin; }
    bool PukLastChance() const { return m_pukLastChance; }
    // A new card check begins (request 120 after a handshake): its answer always reports.
    void BeginCardCheck() { m_cardCheckPending = true; }

    // Packets built from the PIN fields (requests 123 and 124).
    PacketBytes BuildVerifyPin() const;
    PacketBytes BuildChangePin() const;

    // Answer handlers; the packet has passed the length check of its code.
    void OnDeviceStatus(const uint8_t* p, size_t n);
    void OnDeviceText2(const uint8_t* p, size_t n);
    void OnDeviceText3(const uint8_t* p, size_t n);
    void OnUserText(const uint8_t* p, size_t n);
    void OnDeviceText8(const uint8_t* p, size_t n);
    void OnDeviceText10(const uint8_t* p, size_t n);
    void OnFeatureOption(const uint8_t* p, size_t n);
    void OnCallerText(const uint8_t* p, size_t n);
    void OnBookWriteReply(const uint8_t* p, size_t n);
    void OnBookEntry(const uint8_t* p, size_t n);
    void OnBookDeleteReply(const uint8_t* p, size_t n);
    void OnLockOptionReply(const uint8_t* p, size_t n);
    void OnPinStatus(const uint8_t* p, size_t n);
    void OnPinLockReply(const uint8_t* p, size_t n);
    void OnVerifyPinReply(const uint8_t* p, size_t n);
    void OnChangePinReply(const uint8_t* p, size_t n);
    void OnUnblockPinReply(const uint8_t* p, size_t n);

private:
    // Copies a length-prefixed text into the scratch buffer and returns it, NUL-terminated.
    const char* TakeText(const uint8_t* p, size_t n, size_t lengthOffset, size_t fieldSize);
    void SendPacket(uint32_t event, const uint8_t* p);
    void EndBusy(uint32_t kind);
    void ShowFormatted(const char* format, int value);
    void ClearPinChange();

    IDeviceLinkSink& m_sink;
    DeviceStatusRecord m_status{};
    char m_text[1024] = {};
    char m_oldPin[kPinField + 1] = {};
    char m_newPin[kPinField + 1] = {};
    bool m_pinChangePending = false;
    bool m_pukLastChance = false;
    bool m_cardCheckPending = false;
};
