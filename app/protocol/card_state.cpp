/*
 * Defines the card globals and packs the lock state into bits 0-7, PIN attempts into 8-15 and PUK
 * attempts into 16-23.
 */
#include "card_state.h"

std::atomic<int> g_cardReady{0};
AtomicPinStatus g_pinStatus;
std::atomic<int> g_pinVerifyMode{0};

PinStatus AtomicPinStatus::Get() const {
    uint32_t w = m_word.load();
    return PinStatus{uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16)};
}

void AtomicPinStatus::Set(PinStatus s) {
    m_word.store(uint32_t(s.lockState) | (uint32_t(s.pinLeft) << 8) | (uint32_t(s.pukLeft) << 16));
}

void AtomicPinStatus::SetPinLeft(uint8_t left) {
    // A failed exchange reloads w, so a concurrent Set keeps its other two bytes.
    uint32_t w = m_word.load();
    while (!m_word.compare_exchange_weak(w, (w & ~0xFF00u) | (uint32_t(left) << 8))) {
    }
}
