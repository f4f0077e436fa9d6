// What the device link reads and writes in the settings object and the main window.
//
// The device link reaches the program's settings and main window only through this interface:
// the application installs its own implementation (CIOMan::SetHost); until it does, the link
// keeps the values itself in CDefaultLinkHost. Every call is made on the UI thread except the
// two flag reads marked below, which the I/O thread makes.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "proto_answers.h"

class IDeviceLinkHost {
public:
    virtual ~IDeviceLinkHost() = default;

    // Settings object.
    virtual void SetDeviceUserName(const char* name) = 0;   // answer 6
    virtual void SetOptionBit(OptionBlock block, uint8_t bit, bool set) = 0;  // answers 36, 105, 150
    virtual void SetSmsSaveLocation(uint8_t location) = 0;  // answer 105
    virtual void SetCardRejected(bool rejected) = 0;
    // The settings' flag of the short watchdog (set by the start-up queries) goes off.
    virtual void ClearFastWatchdog() {}
    virtual std::string CurrentUserName() = 0;               // shown in the window title

    // Main window. IsStatusPollRunning and IsNotPoweringDown are read on the I/O thread too.
    virtual bool IsStatusPollRunning() = 0;
    virtual bool IsNotPoweringDown() = 0;
    virtual void SetNotPoweringDown(bool notPoweringDown) = 0;
    virtual void SetOpenCardPage(bool open) = 0;

    // A message box with an OK button and no icon, shown on the calling thread (the I/O thread
    // for the dial and PIN results); returns when the user has closed it.
    virtual void ShowMessage(const char* text) = 0;
};

// The values the link writes, kept in place until the settings object and the main window own them.
class CDefaultLinkHost : public IDeviceLinkHost {
public:
    void SetDeviceUserName(const char* name) override;
    void SetOptionBit(OptionBlock block, uint8_t bit, bool set) override;
    void SetSmsSaveLocation(uint8_t location) override { m_smsSaveLocation = location; }
    void SetCardRejected(bool rejected) override { m_cardRejected = rejected; }
    std::string CurrentUserName() override;
    bool IsStatusPollRunning() override { return m_statusPollRunning; }
    bool IsNotPoweringDown() override { return m_notPoweringDown; }
    void SetNotPoweringDown(bool v) override { m_notPoweringDown = v; }
    void SetOpenCardPage(bool open) override { m_openCardPage = open; }
    void ShowMessage(const char* text) override;

    std::string DeviceUserName();
    uint8_t OptionBits(OptionBlock block) const { return m_options[int(block)]; }
    uint8_t SmsSaveLocation() const { return m_smsSaveLocation; }
    bool CardRejected() const { return m_cardRejected; }
    bool OpenCardPage() const { return m_openCardPage; }
    void SetStatusPollRunning(bool running) { m_statusPollRunning = running; }
    void SetCurrentUserName(const char* name);

private:
    std::mutex m_lock;
    std::string m_deviceUserName;
    std::string m_currentUser = "MERO";
    std::atomic<uint8_t> m_options[4] = {};
    std::atomic<uint8_t> m_smsSaveLocation{2};
    std::atomic<bool> m_cardRejected{false};
    std::atomic<bool> m_statusPollRunning{false};
    std::atomic<bool> m_notPoweringDown{true};
    std::atomic<bool> m_openCardPage{false};
};

// Caption of the message boxes that the device link shows.
extern const char kLinkMessageCaption[];
// What the link shows when it gives up a request that it does not repeat.
extern const char kModemDidNotAnswer[];
