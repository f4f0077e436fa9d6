/*
 * Loads the driver of this build into the kernel host and runs it against a fake USB device, once
 * per test. SetUp stops after the device is added, so a test calls Start and then Open itself when
 * it needs them. Requests go in through port, while usb plays the hardware below and records the
 * control requests it gets. Teardown undoes this in reverse order and uses port, opened and driver
 * to tell how far the test got.
 */
#include "serial_fixture.hpp"

#include <cstring>

namespace serialtest {

std::u16string ServiceName()
{
#if defined(SERIAL_BUILD_MDM)
    return u"vrdh_mdm";
#elif defined(SERIAL_BUILD_PRT)
    return u"vrdh_prt";
#else
    return u"vrd2_prt";
#endif
}

std::u16string DevicePrefix() { return SERIAL_DEVICE_PREFIX; }

std::u16string DeviceName(int instance)
{
    char digits[16];
    // Pads to at least four digits and never cuts: 7 gives 0007 and 12345 stays 12345.
    snprintf(digits, sizeof(digits), "%04d", instance);
    return DevicePrefix() + khost::Widen(digits);
}

const std::u16string &DeviceMapKey()
{
    static const std::u16string key = u"\\REGISTRY\\MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
    return key;
}

std::vector<uint8_t> ModemConfiguration()
{
    // The interrupt endpoint sits on interface 0 and both bulk endpoints on interface 1, so the
    // driver has to look through more than one interface to find its pipes.
    return khost::UsbConfiguration()
        .Interface(0, 0, 0x02, 0x02, 0x01)
        .Raw({5, 0x24, 0x00, 0x10, 0x01})     // header, CDC 1.10
        .Raw({5, 0x24, 0x01, 0x00, 0x01})     // call management
        .Raw({4, 0x24, 0x02, 0x02})           // abstract control management
        .Raw({5, 0x24, 0x06, 0x00, 0x01})     // union: 0 controls 1
        .Endpoint(kInterrupt, USB_ENDPOINT_TYPE_INTERRUPT, 16, 9)
        .Interface(1, 0, 0x0A, 0x00, 0x00)
        .Endpoint(kBulkIn, USB_ENDPOINT_TYPE_BULK, 64)
        .Endpoint(kBulkOut, USB_ENDPOINT_TYPE_BULK, 64)
        .Build();
}

std::vector<uint8_t> DiagnosticConfiguration()
{
    // The only interface has number 2 although it is first in the list, so a driver that mistakes
    // the list position for the interface number fails here.
    return khost::UsbConfiguration()
        .Interface(2, 0, 0xFF, 0xFF, 0xFF)
        .Endpoint(kBulkIn, USB_ENDPOINT_TYPE_BULK, 64)
        .Endpoint(kBulkOut, USB_ENDPOINT_TYPE_BULK, 64)
        .Build();
}

std::vector<uint8_t> UsualConfiguration() { return kModemPort ? ModemConfiguration() : DiagnosticConfiguration(); }

std::vector<uint8_t> Bytes(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string Text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<uint8_t> Ulong(ULONG value)
{
    std::vector<uint8_t> bytes(sizeof(value));
    memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
}

std::vector<uint8_t> Timeouts(ULONG ri, ULONG rm, ULONG rc, ULONG wm, ULONG wc)
{
    // The values fill SERIAL_TIMEOUTS in the order of its declaration, so the parameter order must
    // match it.
    SERIAL_TIMEOUTS timeouts = {ri, rm, rc, wm, wc};
    std::vector<uint8_t> bytes(sizeof(timeouts));
    memcpy(bytes.data(), &timeouts, sizeof(timeouts));
    return bytes;
}

void SerialTest::SetUp()
{
    // Starts as a failure so that a load which never sets the status does not pass for success.
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    driver = k.LoadDriver(DriverEntry, ServiceName(), &status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    ASSERT_NE(driver, nullptr);
    usb = Plug(UsualConfiguration());
    ASSERT_NE(port, nullptr);
}

std::unique_ptr<khost::FakeUsbDevice> SerialTest::Plug(const std::vector<uint8_t> &configuration,
                                                       const std::u16string &portName)
{
    // Counts over the whole test process, so two devices never share an instance path, even within
    // one test.
    static int plugged;
    int number = ++plugged;
    std::u16string instance = u"USB\\VID_1234&PID_5678&MI_00\\7&2&" + khost::Widen(std::to_string(number));
    auto device = std::make_unique<khost::FakeUsbDevice>(k, khost::UsbDeviceDescriptor(0x1234, 0x5678),
                                                         std::vector<std::vector<uint8_t>>{configuration},
                                                         instance);
    // The port name has to be in the registry before AddDevice runs the driver. An empty name
    // leaves the value out, for tests of a port without one.
    if (!portName.empty()) {
        k.SetString(device->HardwareKey(), u"PortName", portName);
    }
    EXPECT_EQ(k.AddDevice(driver, device->Pdo()), STATUS_SUCCESS);
    PDEVICE_OBJECT top = khost::KHost::TopOfStack(device->Pdo());
    // If the driver attached nothing, the top of the stack is the PDO itself and port keeps its
    // former value; SetUp relies on this to notice the failure. A second Plug moves port, and with
    // it the helpers, to the new device.
    if (top != device->Pdo()) {
        port = top;
    }
    return device;
}

void SerialTest::Start()
{
    khost::IrpRef caps = k.QueryCapabilities(port);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(caps->done);
    ASSERT_EQ(caps->status, STATUS_SUCCESS);
    khost::IrpRef start = k.Pnp(port, IRP_MN_START_DEVICE);
    ASSERT_TRUE(start->done);
    ASSERT_EQ(start->status, STATUS_SUCCESS);
}

void SerialTest::Open()
{
    khost::IrpRef create = k.Create(port);
    ASSERT_TRUE(create->done);
    ASSERT_EQ(create->status, STATUS_SUCCESS);
    // Reached only after a successful create, so Teardown sends no cleanup or close for an open
    // that failed.
    opened = true;
    k.Settle();
}

void SerialTest::CloseHandle()
{
    khost::IrpRef cleanup = k.Cleanup(port);
    EXPECT_TRUE(cleanup->done);
    EXPECT_EQ(cleanup->status, STATUS_SUCCESS);
    // The I/O manager sends the close once nothing holds the file any more.
    k.Settle();
    khost::IrpRef close = k.Close(port);
    EXPECT_TRUE(close->done);
    EXPECT_EQ(close->status, STATUS_SUCCESS);
    opened = false;
}

void SerialTest::Remove()
{
    khost::IrpRef remove = k.Pnp(port, IRP_MN_REMOVE_DEVICE);
    EXPECT_TRUE(remove->done);
    EXPECT_EQ(remove->status, STATUS_SUCCESS);
    // The device object must not be used after removal, and the null keeps Teardown from removing
    // it twice.
    port = nullptr;
}

void SerialTest::Teardown()
{
    // As at process exit: whatever is still outstanding is cancelled.
    k.Settle();
    for (const khost::IrpRef &call : k.Outstanding()) {
        k.Cancel(call);
    }
    k.Settle();
    if (port != nullptr && opened) {
        CloseHandle();
    }
    // A second pass for requests that were left or appeared while the port was closing; they must
    // be gone before the device is removed.
    for (const khost::IrpRef &call : k.Outstanding()) {
        k.Cancel(call);
    }
    k.Settle();
    if (port != nullptr) {
        Remove();
    }
    usb.reset();
    if (driver != nullptr) {
        k.UnloadDriver(driver);
        driver = nullptr;
    }
    k.Settle();
}

void SerialTest::TearDown()
{
    // A test that called Teardown itself has driver null by now, as does one whose driver failed
    // to load. The leak check below still runs for both.
    if (driver != nullptr) {
        Teardown();
    }
    std::string report;
    EXPECT_TRUE(k.Clean(&report)) << report;
}

khost::IrpRef SerialTest::Ioctl(ULONG code, const std::vector<uint8_t> &input, ULONG outputLength)
{
    return k.Ioctl(port, code, input, outputLength);
}

void SerialTest::SetTimeouts(ULONG ri, ULONG rm, ULONG rc, ULONG wm, ULONG wc)
{
    khost::IrpRef call = Ioctl(IOCTL_SERIAL_SET_TIMEOUTS, Timeouts(ri, rm, rc, wm, wc));
    ASSERT_EQ(call->status, STATUS_SUCCESS);
}

// Needs usb, which Teardown resets, so this works only before teardown.
void SerialTest::Receive(const std::string &bytes) { usb->SendIn(kBulkIn, Bytes(bytes)); }

std::vector<khost::UsbControlRequest> SerialTest::ClassRequests(UCHAR request) const
{
    std::vector<khost::UsbControlRequest> found;
    for (const auto &entry : usb->ControlRequests()) {
        // Request codes are reused between standard, class and vendor requests, so the code alone
        // would also match unrelated transfers.
        if (entry.function == URB_FUNCTION_CLASS_INTERFACE && entry.request == request) {
            found.push_back(entry);
        }
    }
    return found;
}

}  // namespace serialtest
