// Fixture of the serial-port driver tests: the driver of this build loaded
// into the kernel host, on a fake USB function, with helpers for the usual
// requests. Every test ends with an orderly teardown (outstanding requests
// cancelled as at process exit, port closed, device removed, driver unloaded)
// and the check that nothing is left and nothing was freed twice.
#pragma once

extern "C" {
#include "serial.h"
}

#include <khost/fakeusb.hpp>
#include <khost/host.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace serialtest {

constexpr uint8_t kBulkIn = 0x81;
constexpr uint8_t kBulkOut = 0x02;
constexpr uint8_t kInterrupt = 0x83;
constexpr bool kModemPort = SERIAL_MODEM_PORT != 0;

std::u16string ServiceName();
std::u16string DevicePrefix();
std::u16string DeviceName(int instance);
const std::u16string &DeviceMapKey();

// The modem function (CDC abstract control model with an interrupt endpoint and
// a data interface) and a diagnostic function (one vendor interface, bulk only).
std::vector<uint8_t> ModemConfiguration();
std::vector<uint8_t> DiagnosticConfiguration();
std::vector<uint8_t> UsualConfiguration();  // the one this build serves

std::vector<uint8_t> Bytes(const std::string &text);
std::string Text(const std::vector<uint8_t> &bytes);
std::vector<uint8_t> Ulong(ULONG value);
std::vector<uint8_t> Timeouts(ULONG ri, ULONG rm, ULONG rc, ULONG wm = 0, ULONG wc = 0);

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fake function plugged in and the port device added above it.
    std::unique_ptr<khost::FakeUsbDevice> Plug(const std::vector<uint8_t> &configuration,
                                               const std::u16string &portName = u"COM7");
    void Start();                         // capabilities, then START; expects success
    void Open();                          // expects success
    void CloseHandle();                   // cleanup and close
    void Remove();                        // REMOVE_DEVICE
    void Teardown();                      // what TearDown does, for tests that check after it

    PSERIAL_DEVICE_EXTENSION Ext() const { return (PSERIAL_DEVICE_EXTENSION)port->DeviceExtension; }
    khost::IrpRef Ioctl(ULONG code, const std::vector<uint8_t> &input = {}, ULONG outputLength = 0);
    void SetTimeouts(ULONG ri, ULONG rm, ULONG rc, ULONG wm = 0, ULONG wc = 0);
    void Receive(const std::string &bytes);
    std::vector<khost::UsbControlRequest> ClassRequests(UCHAR request) const;

    khost::KHost k;
    PDRIVER_OBJECT driver = nullptr;
    std::unique_ptr<khost::FakeUsbDevice> usb;
    PDEVICE_OBJECT port = nullptr;
    bool opened = false;
};

}  // namespace serialtest
