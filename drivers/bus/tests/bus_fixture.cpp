/*
 * Builds the modem's descriptor bytes and plays the Plug and Play manager towards the bus driver.
 * Plug appends one entry to usb and one to busDevices, so the same index names a fake modem and
 * the bus device on it in the other helpers. A null in busDevices means that no bus device is
 * there, because adding it failed or RemoveBus has run. Start, SurpriseRemove and RemoveBus need a
 * non-null entry, and TearDown removes what is left before it unloads the driver.
 */
#include "bus_fixture.hpp"

namespace bustest {

// The interface numbers follow first: with 0 the union names 0 as control and 1 as data. The
// endpoint addresses are fixed, so two such functions in one configuration would share them.
khost::UsbConfiguration &AddModemFunction(khost::UsbConfiguration &config, uint8_t first)
{
    return config.Interface(first, 0, 0x02, 0x02, 0x01)
        .Raw({5, 0x24, 0x00, 0x10, 0x01})                  // header, CDC 1.10
        .Raw({5, 0x24, 0x01, 0x00, (uint8_t)(first + 1)})  // call management
        .Raw({4, 0x24, 0x02, 0x02})                        // abstract control management
        .Raw({5, 0x24, 0x06, first, (uint8_t)(first + 1)}) // union: control and data
        .Endpoint(kModemInterrupt, USB_ENDPOINT_TYPE_INTERRUPT, 16, 9)
        .Interface((uint8_t)(first + 1), 0, 0x0A, 0x00, 0x00)
        .Endpoint(kModemIn, USB_ENDPOINT_TYPE_BULK, 64)
        .Endpoint(kModemOut, USB_ENDPOINT_TYPE_BULK, 64);
}

std::vector<uint8_t> ModemComposite()
{
    khost::UsbConfiguration config;
    AddModemFunction(config)
        .Interface(2, 0, 0xFF, 0x00, 0x00)
        .Endpoint(kPortIn, USB_ENDPOINT_TYPE_BULK, 64)
        .Endpoint(kPortOut, USB_ENDPOINT_TYPE_BULK, 64)
        .Interface(3, 0, 0xFF, 0xFF, 0xFF)
        .Endpoint(0x84, USB_ENDPOINT_TYPE_BULK, 64)
        .Endpoint(0x04, USB_ENDPOINT_TYPE_BULK, 64)
        .Interface(4, 0, 0x08, 0x06, 0x50)
        .Endpoint(kStorageIn, USB_ENDPOINT_TYPE_BULK, 64)
        .Endpoint(kStorageOut, USB_ENDPOINT_TYPE_BULK, 64);
    return config.Build();
}

std::u16string Utf16(const std::string &text) { return khost::Widen(text); }

void BusTest::SetUp()
{
    // Starts as a failure, so a load that never reports a status cannot pass the check below.
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    driver = k.LoadDriver(BusDriverEntry, u"vrdh_bus", &status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    ASSERT_NE(driver, nullptr);
}

void BusTest::TearDown()
{
    k.Settle();
    for (size_t i = 0; i < busDevices.size(); i++) {
        if (busDevices[i] != nullptr) {
            RemoveBus(i);
        }
    }
    // The fakes go only after the loop, because RemoveBus still reads the modem's Pdo.
    usb.clear();
    if (driver != nullptr) {
        k.UnloadDriver(driver);
        driver = nullptr;
    }
    k.Settle();
    std::string report;
    EXPECT_TRUE(k.Clean(&report)) << report;
}

// A descriptorConfigurations of 0 means the real number of configurations; another value makes the
// device descriptor claim a different one. The returned reference survives later calls, since the
// vector holds pointers.
khost::FakeUsbDevice &BusTest::Plug(const std::vector<std::vector<uint8_t>> &configurations,
                                    uint8_t descriptorConfigurations)
{
    // Counts on across the tests of one process, so no two modems get the same instance path.
    static int plugged;
    uint8_t count = descriptorConfigurations != 0 ? descriptorConfigurations : (uint8_t)configurations.size();
    std::u16string instance = u"USB\\VID_1234&PID_00AB\\5&1&" + khost::Widen(std::to_string(++plugged));
    usb.push_back(std::make_unique<khost::FakeUsbDevice>(k, khost::UsbDeviceDescriptor(kVendor, kProduct, count),
                                                         configurations, instance));
    khost::FakeUsbDevice &device = *usb.back();
    NTSTATUS status = k.AddDevice(driver, device.Pdo());
    PDEVICE_OBJECT top = khost::KHost::TopOfStack(device.Pdo());
    // A failed add still takes a slot, which keeps both lists in step.
    busDevices.push_back(NT_SUCCESS(status) && top != device.Pdo() ? top : nullptr);
    return device;
}

NTSTATUS BusTest::Start(size_t index)
{
    khost::IrpRef caps = k.QueryCapabilities(busDevices[index]);
    EXPECT_TRUE(caps->done);
    khost::IrpRef start = k.Pnp(busDevices[index], IRP_MN_START_DEVICE);
    EXPECT_TRUE(start->done);
    k.Settle();
    return start->status;
}

std::vector<PDEVICE_OBJECT> BusTest::Children(size_t index, NTSTATUS *status)
{
    return khost::QueryBusRelations(k, usb[index]->Pdo(), status);
}

void BusTest::SurpriseRemove(size_t index)
{
    // Unplugged first, so the driver handles the removal with the modem already gone. The bus
    // device stays in busDevices and still needs RemoveBus.
    usb[index]->Unplug();
    khost::IrpRef call = k.Pnp(busDevices[index], IRP_MN_SURPRISE_REMOVAL);
    EXPECT_TRUE(call->done);
    EXPECT_EQ(call->status, STATUS_SUCCESS);
}

void BusTest::RemoveBus(size_t index)
{
    khost::IrpRef call = k.Pnp(busDevices[index], IRP_MN_REMOVE_DEVICE);
    EXPECT_TRUE(call->done);
    EXPECT_EQ(call->status, STATUS_SUCCESS);
    // The modem's Pdo being the top of its own stack again shows that the bus device has detached.
    EXPECT_EQ(khost::KHost::TopOfStack(usb[index]->Pdo()), usb[index]->Pdo());
    busDevices[index] = nullptr;
}

std::u16string BusTest::QueryId(PDEVICE_OBJECT child, BUS_QUERY_ID_TYPE type, NTSTATUS *status)
{
    khost::IrpRef call = k.Pnp(khost::KHost::TopOfStack(child), IRP_MN_QUERY_ID,
                               [type](PIO_STACK_LOCATION stack) { stack->Parameters.QueryId.IdType = type; });
    EXPECT_TRUE(call->done);
    if (status != nullptr) {
        *status = call->status;
    }
    if (!NT_SUCCESS(call->status) || call->information == 0) {
        return u"";
    }
    // An identifier is a one-entry multi-string: the text, its NUL and one more.
    auto *text = (const WCHAR *)call->information;
    std::u16string answer(text);
    // For "ABC" the size is 3: text[3] is the first NUL and text[4] must be the second.
    EXPECT_EQ(text[answer.size() + 1], 0) << "identifier without its second NUL";
    ExFreePool((PVOID)call->information);
    return answer;
}

std::u16string BusTest::QueryText(PDEVICE_OBJECT child, DEVICE_TEXT_TYPE type, NTSTATUS *status)
{
    khost::IrpRef call = k.Pnp(khost::KHost::TopOfStack(child), IRP_MN_QUERY_DEVICE_TEXT,
                               [type](PIO_STACK_LOCATION stack) {
                                   stack->Parameters.QueryDeviceText.DeviceTextType = type;
                               });
    EXPECT_TRUE(call->done);
    if (status != nullptr) {
        *status = call->status;
    }
    if (!NT_SUCCESS(call->status) || call->information == 0) {
        return u"";
    }
    // A device text ends with a single NUL, so there is no second one to check as in QueryId.
    std::u16string answer((const WCHAR *)call->information);
    ExFreePool((PVOID)call->information);
    return answer;
}

}  // namespace bustest
