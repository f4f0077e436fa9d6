// Fixture of the bus driver tests: the bus driver loaded into the kernel host,
// a fake modem on USB whose composite configuration the test chooses, and the
// Plug and Play manager's part played by helpers (add the bus device, start it,
// query its children, ask the children for identifiers and texts, remove).
// Every test ends with the bus removed, the driver unloaded and the check that
// no pool, request, device or work item is left and nothing was misused.
#pragma once

extern "C" {
#include "bus.h"
NTSTATUS BusDriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath);
}

#include <khost/fakeusb.hpp>
#include <khost/host.hpp>
#include <khost/pnp_bus.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bustest {

constexpr uint16_t kVendor = 0x1234;
constexpr uint16_t kProduct = 0x00AB;

// Endpoints of the modem's composite configuration.
constexpr uint8_t kModemInterrupt = 0x81;
constexpr uint8_t kModemIn = 0x82;
constexpr uint8_t kModemOut = 0x02;
constexpr uint8_t kPortIn = 0x83;
constexpr uint8_t kPortOut = 0x03;
constexpr uint8_t kStorageIn = 0x85;
constexpr uint8_t kStorageOut = 0x05;

const ULONG kPoolTag = BUS_POOL_TAG;

// The modem's functions: the modem (CDC abstract control model, interfaces 0
// and 1, union and CDC 1.10 header), a diagnostic port (2, vendor 0xFF/0/0), a
// second diagnostic port (3, vendor 0xFF/0xFF/0xFF) and mass storage (4, 8/6/0x50).
std::vector<uint8_t> ModemComposite();
// The communication interface of the modem function with its class descriptors.
khost::UsbConfiguration &AddModemFunction(khost::UsbConfiguration &config, uint8_t first = 0);

std::u16string Utf16(const std::string &text);

class BusTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fake modem plugged in and a bus device added on it.
    khost::FakeUsbDevice &Plug(const std::vector<std::vector<uint8_t>> &configurations,
                               uint8_t descriptorConfigurations = 0);
    khost::FakeUsbDevice &Plug(const std::vector<uint8_t> &configuration)
    {
        return Plug(std::vector<std::vector<uint8_t>>{configuration});
    }
    NTSTATUS Start(size_t index = 0);                 // capabilities, START, then the enumeration runs
    std::vector<PDEVICE_OBJECT> Children(size_t index = 0, NTSTATUS *status = nullptr);
    void SurpriseRemove(size_t index = 0);
    void RemoveBus(size_t index = 0);                 // REMOVE_DEVICE to the bus device, then unplugged

    // Answers of a child; the answer buffers are checked and freed as the
    // Plug and Play manager frees them.
    std::u16string QueryId(PDEVICE_OBJECT child, BUS_QUERY_ID_TYPE type, NTSTATUS *status = nullptr);
    std::u16string QueryText(PDEVICE_OBJECT child, DEVICE_TEXT_TYPE type = DeviceTextDescription,
                             NTSTATUS *status = nullptr);

    PBUS_FDO_EXTENSION Fdo(size_t index = 0) const
    {
        return (PBUS_FDO_EXTENSION)busDevices[index]->DeviceExtension;
    }
    static PBUS_PDO_EXTENSION Pdo(PDEVICE_OBJECT child) { return (PBUS_PDO_EXTENSION)child->DeviceExtension; }

    khost::KHost k;
    PDRIVER_OBJECT driver = nullptr;
    std::vector<std::unique_ptr<khost::FakeUsbDevice>> usb;
    std::vector<PDEVICE_OBJECT> busDevices;           // NULL once removed
};

}  // namespace bustest
