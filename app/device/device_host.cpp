/*
 * Keeps the link's names under one mutex and its option bits in atomics, so reads and writes may
 * come from different threads.
 */
#include "device_host.h"

const char kLinkMessageCaption[] = "LUMO";
const char kModemDidNotAnswer[] = "The modem did not answer.";

void CDefaultLinkHost::SetDeviceUserName(const char* name) {
    std::lock_guard<std::mutex> hold(m_lock);
    // A null name is stored as empty.
    m_deviceUserName = name ? name : "";
}

std::string CDefaultLinkHost::DeviceUserName() {
    std::lock_guard<std::mutex> hold(m_lock);
    // The copy is made before the lock is released.
    return m_deviceUserName;
}

void CDefaultLinkHost::SetCurrentUserName(const char* name) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_currentUser = name ? name : "";
}

std::string CDefaultLinkHost::CurrentUserName() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_currentUser;
}

void CDefaultLinkHost::SetOptionBit(OptionBlock block, uint8_t bit, bool set) {
    std::atomic<uint8_t>& bits = m_options[int(block)];
    // One atomic step, so the other bits survive: clearing 0x04 in 0x05 leaves 0x01.
    if (set)
        bits.fetch_or(bit);
    else
        bits.fetch_and(uint8_t(~bit));
}

void CDefaultLinkHost::ShowMessage(const char* text) {
    MessageBoxA(nullptr, text, kLinkMessageCaption, MB_OK | MB_SETFOREGROUND);
}
