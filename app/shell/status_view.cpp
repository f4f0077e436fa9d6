// The status display's rules (see status_view.h).
#include "status_view.h"

#include <cstdio>

using namespace status_ids;

namespace {

std::string Format2(const char *format, int value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

// The tests run from weakest to strongest and the first match wins: 101 to 105 gives kSignal1, 96
// to 100 kSignal2, 86 to 95 kSignal3 and 1 to 85 kSignal4.
int SignalIconOf(uint8_t rssi)
{
    // Zero has to be caught here, otherwise it would fall through to the strongest icon.
    if (rssi == 0 || rssi > 105)
        return kNoSignal;
    if (rssi >= 101)
        return kSignal1;
    if (rssi >= 96)
        return kSignal2;
    if (rssi >= 86)
        return kSignal3;
    return kSignal4;
}

int DataIconOf(const DeviceStatusRecord &s)
{
    // While connected the sub-state alone decides, so a voice call gets kNoData whatever
    // dataService says.
    if (IsConnected(s)) {
        switch (s.subState) {
        case kSubDataFast:
            return kDataFast;
        case kSubData1x:
            return kData1x;
        case kSubDataEv:
            return kDataEv;
        default:
            return kNoData;
        }
    }
    switch (s.dataService) {
    case 1:
        return kData1x;
    case 2:
        // This range is wider than the one in SignalIconOf: a reading of 107 picks kDataFast here
        // while the signal icon is kNoSignal.
        return s.signal >= 1 && s.signal <= 109 ? kDataFast : kData1x;
    case 3:
        return kDataEv;
    default:
        return kNoData;
    }
}

std::string RatesText(uint16_t rxRate, uint16_t txRate)
{
    char buf[64];
    // Dividing by 10.0 rather than 10 keeps the tenth: 1234 becomes 123.4.
    std::snprintf(buf, sizeof buf, "Rx : %3.1fKbps    Tx : %3.1fKbps", rxRate / 10.0, txRate / 10.0);
    return buf;
}

// The order of the steps matters: step 4 settles dataAnimShown before step 9 reads it, and step 5
// may change the phone state that steps 6, 9 and 13 then see.
StatusView ComputeStatusView(DeviceStatusRecord &status, StatusViewState &state, int unreadCount,
                             bool statusPollRunning)
{
    StatusView v;

    // 1. Texts.
    char clock[48];
    std::snprintf(clock, sizeof clock, "%02d-%02d-%04d %02d:%02d:%02d", status.day, status.month,
                  static_cast<int>(status.year), status.hour, status.minute, status.second);
    v.clock = clock;
    char callTime[32];
    std::snprintf(callTime, sizeof callTime, "%02d:%02d:%02d", static_cast<int>(status.connHours),
                  status.connMinutes, status.connSeconds);
    v.callTime = callTime;
    v.unread = Format2(":%02d", unreadCount);
    v.missed = Format2(":%02d", status.missedCalls);

    // 2. A call timer that stands still (read by the call history).
    if (IsConnected(status)) {
        // The texts are compared, so the resolution is one second: two refreshes within the same
        // second also count as a standing timer. Outside a call both fields keep their last
        // values.
        if (v.callTime != state.lastCallTime) {
            state.lastCallTime = v.callTime;
            state.callTimerStopped = 0;
        } else {
            state.callTimerStopped = 1;
        }
    }

    // 3. Data-service icon, loaded only when it changes.
    v.dataIconId = DataIconOf(status);
    // The state starts with 0, which is no icon's id, so the first refresh loads one.
    if (v.dataIconId != state.dataIconId) {
        v.loadDataIcon = true;
        state.dataIconId = v.dataIconId;
    }

    // 4. The toolbar's clip: started once when a data session begins, replaced once when it ends.
    const bool dataSession = IsDataSession(status);
    if (dataSession) {
        // The flag makes the clip change only at the edges of a session; later refreshes leave it
        // None, so the animation is not restarted.
        if (!state.dataAnimShown) {
            state.dataAnimShown = true;
            v.clip = StatusClip::PlayData;
        }
    } else if (state.dataAnimShown) {
        state.dataAnimShown = false;
        v.clip = StatusClip::PlayIdle;
    }

    // 5. General text by phone state.
    switch (status.phoneState) {
    case kPhoneSearching:
        if (statusPollRunning) {
            v.generalTextId = kTextSearching;
        } else {
            v.clearInternetMarks = true;
            // Overrides a clip chosen in step 4 and, unlike that step, is requested again on each
            // refresh in this state.
            v.clip = StatusClip::OpenIdleStopped;
        }
        break;
    case kPhoneIdle:
        v.tooltip = StatusTooltip::Idle;
        v.setIdleCallText = true;
        break;
    case kPhoneDialling:
        v.generalTextId = kTextState3;
        v.clearIdleCallText = true;
        break;
    case kPhoneConnected:
        if (dataSession) {
            // generalTextId stays 0, which makes the pane take this text.
            v.generalText = RatesText(status.rxRate, status.txRate);
            v.setInternetMark = true;
            v.tooltip = StatusTooltip::Connected;
        } else {
            if (status.subState != kSubNone && status.subState != kSubCallEnding)
                v.generalTextId = kTextInCall;
            if (ShowsCallControls(status.subState))
                v.voiceInCallButtons = true;
            // A record with phone state 4 and sub-state 5 leaves with state 2 and sub-state 5.
            // This refresh then takes the idle paths of steps 6 and 9, but the idle tooltip and
            // setIdleCallText wait for the next answer.
            if (status.subState == kSubCallEnding)
                status.phoneState = kPhoneIdle;   // the call is ending: idle from here on
        }
        break;
    case kPhoneRinging:
        v.generalTextId = kTextRinging;
        v.clearIdleCallText = true;
        break;
    case kPhoneState7:
        v.generalTextId = kTextState7;
        v.clearIdleCallText = true;
        break;
    default:
        break;
    }

    // 6. The Voice Call form repeats the general text outside calls.
    v.generalOnVoiceForm = !IsConnected(status);

    // 7. Signal icon, every refresh.
    v.signalIconId = SignalIconOf(status.signal);

    // 9. Forms.
    if (IsConnected(status)) {
        if (dataSession)
            v.refresh = StatusFormRefresh::InternetSession;
        else if (status.subState != kSubCallEnding)
            v.refresh = StatusFormRefresh::VoiceInCall;
    } else if (IsIdle(status) && state.dataAnimShown) {
        // After step 4 dataAnimShown equals dataSession, so this needs an idle record that still
        // counts as a data session.
        v.refresh = StatusFormRefresh::InternetSession;
    } else if (!IsRinging(status)) {
        // A ringing phone leaves refresh at None.
        v.refresh = StatusFormRefresh::VoiceIdle;
    }

    // 12. The device mode: the toolbar's logo follows it.
    if (status.deviceMode != state.lastDeviceMode) {
        state.lastDeviceMode = status.deviceMode;
        v.repaintToolbar = true;
    }

    // 13. Remembered for the Voice Call form.
    state.prevPhoneState = status.phoneState;
    // For an ending call this keeps kSubCallEnding beside the idle phone state.
    state.prevSubState = status.subState;
    return v;
}
