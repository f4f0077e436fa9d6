// The modem's phone state and sub-state as the status answer reports them, and the tests the
// program makes on them.
//
// The phone state says what the modem does; while it is kPhoneConnected the sub-state tells a
// voice call from a data session.
#pragma once

#include <cstdint>

/** @brief The status answer's phone state. */
enum PhoneState : uint8_t {
    kPhoneNoState = 0,    // nothing reported yet: the modem is still starting
    kPhoneSearching = 1,  // looking for service
    kPhoneIdle = 2,
    kPhoneDialling = 3,   // an outgoing call rings at the far end
    kPhoneConnected = 4,  // a call or a data session is up: the sub-state tells which
    kPhoneRinging = 5,    // an incoming call
    kPhoneState7 = 7,     // has a general text of its own
};

/** @brief The status answer's sub-state while the phone state is kPhoneConnected. */
enum PhoneSubState : uint8_t {
    kSubNone = 0,
    kSubVoiceCall = 1,
    kSubDataFast = 2,         // data session, first of the three (2 to 4)
    kSubData1x = 3,
    kSubDataEv = 4,           // data session, last of the three
    kSubCallEnding = 5,
    kSubVoiceCallOther = 6,   // a voice call with its in-call buttons, not counted as kSubVoiceCall
};

/** @brief A voice call is up (connected, sub-state kSubVoiceCall only). */
constexpr bool IsVoiceCall(int phoneState, int subState)
{
    return phoneState == kPhoneConnected && subState == kSubVoiceCall;
}

/** @brief A data session is up (connected, sub-state kSubDataFast to kSubDataEv). */
constexpr bool IsDataSession(int phoneState, int subState)
{
    return phoneState == kPhoneConnected && subState >= kSubDataFast && subState <= kSubDataEv;
}

/** @brief The in-call buttons belong to this sub-state (kSubVoiceCall or kSubVoiceCallOther). */
constexpr bool ShowsCallControls(int subState)
{
    return subState == kSubVoiceCall || subState == kSubVoiceCallOther;
}

/** @brief The record overloads: @p s is a DeviceStatusRecord (or anything with its two fields). */
template <typename Status>
constexpr bool IsIdle(const Status &s)
{
    return s.phoneState == kPhoneIdle;
}

template <typename Status>
constexpr bool IsConnected(const Status &s)
{
    return s.phoneState == kPhoneConnected;
}

template <typename Status>
constexpr bool IsRinging(const Status &s)
{
    return s.phoneState == kPhoneRinging;
}

template <typename Status>
constexpr bool IsVoiceCall(const Status &s)
{
    return IsVoiceCall(s.phoneState, s.subState);
}

template <typename Status>
constexpr bool IsDataSession(const Status &s)
{
    return IsDataSession(s.phoneState, s.subState);
}
