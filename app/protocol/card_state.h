// Program-wide state of the modem's identity card, written by the device link and read by the forms.
#pragma once

#include <atomic>
#include <cstdint>

// Answer 120 bytes 5, 6 and 7.
struct PinStatus {
    uint8_t lockState;  // 0: the PIN lock is on and the PIN must be entered
    uint8_t pinLeft;    // PIN attempts left
    uint8_t pukLeft;    // PUK attempts left
};

// The three bytes of PinStatus in one word, so that either thread reads a whole value.
class AtomicPinStatus {
public:
    PinStatus Get() const;
    void Set(PinStatus status);
    void SetPinLeft(uint8_t left);

private:
    std::atomic<uint32_t> m_word{0};
};

extern std::atomic<int> g_cardReady;
extern AtomicPinStatus g_pinStatus;
extern std::atomic<int> g_pinVerifyMode;
