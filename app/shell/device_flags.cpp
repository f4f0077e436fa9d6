// The device event flags' rules (see device_flags.h).
#include "device_flags.h"

#include "phone_state.h"
#include "proto_requests.h"

using namespace device_flags;

namespace {

void Queue(std::vector<FlagAction> &out, PacketBytes packet) { out.push_back({FlagStep::Queue, std::move(packet)}); }
void Step(std::vector<FlagAction> &out, FlagStep step) { out.push_back({step, {}}); }

}  // namespace

std::vector<FlagAction> StepDeviceFlags(DeviceFlagsState &state, uint32_t flags, uint8_t phoneState,
                                        bool cardReady, bool messageSound)
{
    std::vector<FlagAction> out;
    const uint32_t prev = state.prevFlags;

    // 1. Nothing changed. A ring that goes on while the phone state moves away from ringing (the
    // call was answered elsewhere, or it is going) silences the ring and lets its popup go.
    if (flags == prev) {
        if (flags == kRinging && phoneState != state.prevPhoneState && phoneState != kPhoneRinging) {
            if (cardReady)
                Step(out, FlagStep::StopSounds);
            Step(out, FlagStep::CloseShownPopup);
        }
        state.prevPhoneState = phoneState;
        return out;
    }

    // 2. A message arrives during a ring: only the list; the ring stays the stored word.
    if (flags == (kRinging | kNewMessages) && prev == kRinging) {
        Queue(out, MakeHeaderOnly(kReqNewSmsList));
        state.prevPhoneState = phoneState;
        return out;
    }

    // A ring that goes on while other bits come or go is the same call: it is neither ended,
    // nor counted, nor started again.
    const bool ringGoesOn = (prev & kRinging) != 0 && (flags & kRinging) != 0;

    // 3. The end of a previous call indication.
    if ((prev & (kRinging | kCallWaiting)) != 0 && !ringGoesOn) {
        if (cardReady)
            Step(out, FlagStep::StopSounds);
        Step(out, FlagStep::EndCallIndication);
    }

    // 4. Every bit that is set, in this order. While the modem rings, a message or voice mail
    // does not chime: its chime would silence the ring.
    uint32_t kept = flags;
    const bool ringing = (flags & kRinging) != 0;
    if ((flags & kRinging) != 0 && !ringGoesOn) {
        ++state.incomingCallCount;
        Queue(out, MakeHeaderOnly(kReqCallerText));
        Step(out, FlagStep::PlayCallAlert);
    }
    if ((flags & kCallWaiting) != 0) {
        Queue(out, MakeHeaderOnly(kReqCallerText));
        state.callWaiting = 1;
    } else if (state.callWaiting != 0) {
        state.callWaiting = 0;
        Step(out, FlagStep::CallWaitingEnded);
    }
    if ((flags & kNewMessages) != 0) {
        kept &= ~kNewMessages;
        Queue(out, MakeHeaderOnly(kReqNewSmsList));
        if (cardReady && !ringing) {
            Step(out, FlagStep::StopSounds);
            if (messageSound)
                Step(out, FlagStep::PlayMessageTune);
        }
    }
    if ((flags & kActivation) != 0) {
        kept &= ~kActivation;
        Queue(out, MakeHeaderOnly(kReqActivationResult));
    }
    if ((flags & kStoreNotice) != 0)
        Step(out, FlagStep::StoreNotice);
    if ((flags & kVoiceMail) != 0) {
        kept &= ~kVoiceMail;
        Queue(out, MakeHeaderOnly(kReqVoiceMail));
        if (cardReady && !ringing) {
            Step(out, FlagStep::StopSounds);
            if (messageSound)
                Step(out, FlagStep::PlayMessageTune);
        }
    }
    if ((flags & kCallEnded) != 0) {
        kept &= ~kCallEnded;
        Step(out, FlagStep::CallEnded);
        for (uint8_t list = 0; list < 3; ++list)
            Queue(out, MakeCallListCount(list));
        state.incomingCallCount = 0;
    }

    // 5. Remembered for the next answer.
    state.prevFlags = kept;
    state.prevPhoneState = phoneState;
    return out;
}
