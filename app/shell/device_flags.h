// The device event flags' rules, apart from any window: a status answer's flag word, compared
// with the previous answer's, becomes an ordered list of steps (follow-up requests, sounds,
// popups, form changes). The main window (CMainFrame::OnDeviceFlags) performs them; the rules
// are tested natively.
#pragma once

#include <cstdint>
#include <vector>

#include "device_packet.h"

// Bits of the flag word (bytes 43-46 of the status answer).
namespace device_flags {
constexpr uint32_t kRinging = 0x01;       // an incoming call rings (kept)
constexpr uint32_t kNewMessages = 0x02;   // new messages arrived
constexpr uint32_t kActivation = 0x04;    // the activation result is ready
constexpr uint32_t kStoreNotice = 0x08;   // a notice about the modem's message store (kept)
constexpr uint32_t kVoiceMail = 0x10;     // new voice mail
constexpr uint32_t kCallEnded = 0x40;     // a call ended: the call lists changed
constexpr uint32_t kCallWaiting = 0x80;   // a second call waits (kept)
// Bits handled on every answer that carries them: they are not kept in the stored word.
constexpr uint32_t kNotKept = kNewMessages | kActivation | kVoiceMail | kCallEnded;
}  // namespace device_flags

/** @brief What the flag handling keeps between answers. */
struct DeviceFlagsState {
    uint32_t prevFlags = 0;         ///< the last word, without the bits that are not kept
    uint8_t prevPhoneState = 0;     ///< the last answer's phone state
    int incomingCallCount = 0;      ///< incoming-call indications since the last ended call
    int callWaiting = 0;            ///< a call-waiting indication is active
};

/** @brief What the main window does for one step. */
enum class FlagStep {
    StopSounds,          ///< every alert sound stops
    CloseShownPopup,     ///< the current popup, when fully shown, starts to close
    EndCallIndication,   ///< the tray icon is reset and the first call popup closes
    Queue,               ///< the packet is queued
    PlayCallAlert,       ///< the ring starts
    CallWaitingEnded,    ///< the Voice Call form shows its multi-call text
    PlayMessageTune,     ///< the message chime plays once (sounds were stopped just before)
    StoreNotice,         ///< message 153 with the device inbox's free share (Inbox form only)
    CallEnded,           ///< the Voice Call form returns to its idle buttons, idle texts allowed
};

struct FlagAction {
    FlagStep step;
    PacketBytes packet;   ///< for Queue
};

/**
 * @brief The steps for one status answer's flag word @p flags with phone state @p phoneState.
 * @p cardReady gates the sounds (requests go out regardless); @p messageSound is the message
 * option bit 0x04.
 */
std::vector<FlagAction> StepDeviceFlags(DeviceFlagsState &state, uint32_t flags, uint8_t phoneState,
                                        bool cardReady, bool messageSound);
