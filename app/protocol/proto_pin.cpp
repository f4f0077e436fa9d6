// Card PIN answers (120 to 125): the card state, the result messages and the next step.
//
// The PIN and PUK prompts and the settings sheet are modal, so the events that open them
// are posted: the link keeps running while the user types.
#include <cstring>

#include "card_state.h"
#include "proto_answers.h"

namespace {

void CopyPin(char* dest, const char* pin) {
    std::memset(dest, 0, kPinField + 1);
    if (!pin) return;
    for (size_t i = 0; i < kPinField && pin[i]; ++i) dest[i] = pin[i];
}

}  // namespace

void CDeviceAnswers::SetOldPin(const char* pin) { CopyPin(m_oldPin, pin); }
void CDeviceAnswers::SetNewPin(const char* pin) { CopyPin(m_newPin, pin); }

void CDeviceAnswers::StorePins(const char* oldPin, const char* newPin) {
    ClearPins();
    SetOldPin(oldPin);
    SetNewPin(newPin);
}

void CDeviceAnswers::ClearPins() {
    // Wipe the whole fields, not just the first byte: they held a secret.
    volatile char* o = m_oldPin;
    volatile char* w = m_newPin;
    for (size_t i = 0; i <= kPinField; ++i) o[i] = w[i] = 0;
}

void CDeviceAnswers::ClearPinChange() {
    m_pinChangePending = false;
    ClearPins();
}

PacketBytes CDeviceAnswers::BuildVerifyPin() const { return MakeVerifyPin(m_oldPin); }
PacketBytes CDeviceAnswers::BuildChangePin() const { return MakeChangePin(m_oldPin, m_newPin); }

void CDeviceAnswers::OnPinStatus(const uint8_t* p, size_t) {
    bool checkPending = m_cardCheckPending;
    m_cardCheckPending = false;
    if (p[8] != 0) {
        g_cardReady = 0;
        SendPacket(kEvCardCheck, p);
        return;
    }
    g_pinStatus.Set(PinStatus{p[5], p[6], p[7]});
    bool wasReady = g_cardReady.exchange(1) != 0;
    if (p[6] == 0) {
        m_sink.PostEvent(kEvPukPrompt, 0);
    } else if (!wasReady || checkPending) {
        SendPacket(kEvCardCheck, p);
    }
}

void CDeviceAnswers::OnPinLockReply(const uint8_t* p, size_t) {
    uint8_t left = p[4], status = p[5];
    if (status == 0) {
        m_sink.QueueRequest(MakeHeaderOnly(kReqPinStatus));
        return;
    }
    // The card counts a wrong PIN here as at any other check.
    g_pinStatus.SetPinLeft(left);
    if (status == 1)
        m_sink.ShowMessage("Invalid PIN code");
    else
        ShowFormatted("Fail to update a PIN-enable/disable.\n Left count(s) are %d.", left);
    if (left == 0)
        m_sink.PostEvent(kEvPinPrompt, 1);
    else
        m_sink.OpenSettingsAtCardPage();
}

void CDeviceAnswers::OnVerifyPinReply(const uint8_t* p, size_t) {
    uint8_t left = p[4], status = p[5];
    bool verifyMode = g_pinVerifyMode != 0;
    if (status == 0) {
        if (verifyMode) {
            g_pinVerifyMode = 0;
            m_sink.StartTimer(kTimerCardReady, kCardReadyDelayMs);
        } else if (m_pinChangePending) {
            m_pinChangePending = false;
            m_sink.QueueRequest(BuildChangePin());
        }
        // The PIN has done its work; it is not kept in memory.
        ClearPins();
        return;
    }
    // A failed check drops a pending change and the PINs kept for it.
    ClearPinChange();
    if (status == 3) {
        m_sink.ShowMessage("RUIM Card is Blocked.Please enter PUK code");
        m_sink.PostEvent(kEvPukPrompt, 0);
        return;
    }
    if (verifyMode) g_pinStatus.SetPinLeft(left);
    ShowFormatted("Invalid PIN code. Left PIN count(s) is %d.", left);
    if (verifyMode) m_sink.PostEvent(kEvPinPrompt, 0);
    m_sink.OpenSettingsAtCardPage();
}

void CDeviceAnswers::OnChangePinReply(const uint8_t* p, size_t) {
    uint8_t left = p[4], status = p[5];
    if (status == 0) {
        m_sink.ShowMessage("Success to change PIN code.");
        return;
    }
    ShowFormatted("Fail to change PIN code. Left PIN count(s) is %d.", left);
    m_sink.OpenSettingsAtCardPage();
}

void CDeviceAnswers::OnUnblockPinReply(const uint8_t* p, size_t) {
    uint8_t left = p[4], status = p[5];
    bool verifyMode = g_pinVerifyMode != 0;
    if (status == 0) {
        m_pukLastChance = false;
        m_sink.ShowMessage("Success to unblock PIN.");
        if (verifyMode) {
            g_pinVerifyMode = 0;
            m_sink.SendEvent(kEvCardReady, 0);
        }
        return;
    }
    if (status == 3 || m_pukLastChance || left == 0) {
        m_pukLastChance = false;
        m_sink.ShowMessage("RUIM Card has been rejected.");
        if (verifyMode) {
            g_pinVerifyMode = 0;
            m_sink.SetCardRejected(true);
            m_sink.QueueRequest(MakeHeaderOnly(kReqRejectCard));
            g_cardReady = 0;
        }
        return;
    }
    ShowFormatted("Fail to unblock PIN. Left PUK-count(s) is(are) %d.", left);
    if (left <= 1) m_pukLastChance = true;
    m_sink.PostEvent(kEvPukPrompt, 0);
}
