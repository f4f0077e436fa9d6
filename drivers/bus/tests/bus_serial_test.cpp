// The serial-port driver (modem port build) bound on the modem's child, with
// the filter driver above it: data both ways through the bus to the modem,
// and the modem going away while the port is open.
#include "bus_fixture.hpp"

#include <khost/ntddser.h>

extern "C" {
// The serial-port driver's and the filter driver's entry points.
NTSTATUS DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath);
NTSTATUS FilterDriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath);
}

namespace bustest {
namespace {

const std::u16string kDeviceMap = u"\\REGISTRY\\MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
const std::u16string kPortDevice = u"\\Device\\BREVIK_TarnQDR1_DS_0001";
const std::u16string kPortName(u"COM9", 5);   // stored with its NUL

std::vector<uint8_t> Bytes(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class BusSerialTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        Plug(ModemComposite());
        ASSERT_EQ(Start(), STATUS_SUCCESS);
        children = Children();
        ASSERT_EQ(children.size(), 4u);
        modem = children[0];

        serial = k.LoadDriver(DriverEntry, u"vrdh_mdm");
        ASSERT_NE(serial, nullptr);
        filter = k.LoadDriver(FilterDriverEntry, u"vrdh_flt");
        ASSERT_NE(filter, nullptr);

        // What the installation does: the serial driver on the modem child,
        // the filter above it, the port's name in the child's hardware key.
        k.SetString(k.DeviceKeyPath(modem), u"PortName", u"COM9");
        ASSERT_EQ(k.AddDevice(serial, modem), STATUS_SUCCESS);
        ASSERT_EQ(k.AddDevice(filter, modem), STATUS_SUCCESS);
        top = khost::KHost::TopOfStack(modem);
        ASSERT_EQ(top->DriverObject, filter);

        ASSERT_TRUE(k.QueryCapabilities(top)->done);
        khost::IrpRef start = k.Pnp(top, IRP_MN_START_DEVICE);
        ASSERT_TRUE(start->done);
        ASSERT_EQ(start->status, STATUS_SUCCESS);
    }

    void TearDown() override
    {
        k.Settle();
        if (opened) {
            CloseHandle();
        }
        if (top != nullptr) {
            RemovePortStack();
        }
        for (PDEVICE_OBJECT child : children) {
            if (child != modem) {
                EXPECT_EQ(k.Pnp(child, IRP_MN_REMOVE_DEVICE)->status, STATUS_SUCCESS);
            }
        }
        if (serial != nullptr) {
            k.UnloadDriver(serial);
        }
        if (filter != nullptr) {
            k.UnloadDriver(filter);
        }
        BusTest::TearDown();
    }

    void Open()
    {
        khost::IrpRef create = k.Create(top);
        ASSERT_EQ(create->status, STATUS_SUCCESS);
        opened = true;
        k.Settle();
        SERIAL_TIMEOUTS timeouts = {MAXULONG, 0, 0, 0, 0};
        std::vector<uint8_t> input((uint8_t *)&timeouts, (uint8_t *)&timeouts + sizeof(timeouts));
        ASSERT_EQ(k.Ioctl(top, IOCTL_SERIAL_SET_TIMEOUTS, input)->status, STATUS_SUCCESS);
    }

    void CloseHandle()
    {
        EXPECT_EQ(k.Cleanup(top)->status, STATUS_SUCCESS);
        k.Settle();
        EXPECT_EQ(k.Close(top)->status, STATUS_SUCCESS);
        opened = false;
    }

    // The port's stack goes: the filter and the serial driver detach and
    // delete their devices; the child stays until the bus device goes.
    void RemovePortStack()
    {
        khost::IrpRef remove = k.Pnp(top, IRP_MN_REMOVE_DEVICE);
        EXPECT_TRUE(remove->done);
        EXPECT_EQ(remove->status, STATUS_SUCCESS);
        EXPECT_EQ(khost::KHost::TopOfStack(modem), modem);
        top = nullptr;
    }

    std::vector<PDEVICE_OBJECT> children;
    PDEVICE_OBJECT modem = nullptr;
    PDEVICE_OBJECT top = nullptr;
    PDRIVER_OBJECT serial = nullptr;
    PDRIVER_OBJECT filter = nullptr;
    bool opened = false;
};

TEST_F(BusSerialTest, WriteAndReadPassThroughTheBus)
{
    EXPECT_EQ(k.StringValue(kDeviceMap, kPortDevice), kPortName);
    Open();

    khost::IrpRef write = k.Write(top, Bytes("ATI\r"));
    k.Settle();
    ASSERT_TRUE(write->done);
    EXPECT_EQ(write->status, STATUS_SUCCESS);
    EXPECT_EQ(write->information, 4u);
    EXPECT_EQ(usb[0]->TakeOut(kModemOut), Bytes("ATI\r"));

    usb[0]->SendIn(kModemIn, Bytes("OK\r\n"));
    k.Settle();
    khost::IrpRef read = k.Read(top, 16);
    k.Settle();
    ASSERT_TRUE(read->done);
    EXPECT_EQ(read->status, STATUS_SUCCESS);
    EXPECT_EQ(read->data, Bytes("OK\r\n"));

    // The serial driver's line settings went to the modem as class requests
    // for the function's first interface.
    bool sawLineState = false;
    for (const khost::UsbControlRequest &request : usb[0]->ControlRequests()) {
        if (request.function == URB_FUNCTION_CLASS_INTERFACE && request.request == 0x22) {
            sawLineState = true;
            EXPECT_EQ(request.index, 0);
        }
    }
    EXPECT_TRUE(sawLineState);

    // An orderly removal: the handle closes, the port's stack is removed, then the bus.
    CloseHandle();
    EXPECT_EQ(k.Pnp(top, IRP_MN_QUERY_REMOVE_DEVICE)->status, STATUS_SUCCESS);
    RemovePortStack();
    EXPECT_FALSE(k.StringValue(kDeviceMap, kPortDevice).has_value());
}

TEST_F(BusSerialTest, SurpriseRemovalWithThePortOpen)
{
    Open();
    khost::IrpRef pendingRead;
    {
        SERIAL_TIMEOUTS timeouts = {0, 0, 5000, 0, 0};
        std::vector<uint8_t> input((uint8_t *)&timeouts, (uint8_t *)&timeouts + sizeof(timeouts));
        ASSERT_EQ(k.Ioctl(top, IOCTL_SERIAL_SET_TIMEOUTS, input)->status, STATUS_SUCCESS);
        pendingRead = k.Read(top, 16);
        EXPECT_FALSE(pendingRead->done);
    }

    // Values an earlier naming of the ports left in the device map, named after
    // the children's object names; the bus device deletes them when the modem goes.
    std::vector<std::u16string> oldValues;
    for (size_t i = 0; i < 2; i++) {
        ULONG length = 0;
        WCHAR name[128] = {};
        ASSERT_EQ(IoGetDeviceProperty(children[i], DevicePropertyPhysicalDeviceObjectName, sizeof(name), name,
                                      &length),
                  STATUS_SUCCESS);
        std::u16string objectName(name);
        ASSERT_EQ(objectName.size(), 16u);
        std::u16string value = (i == 0 ? u"\\Device\\TarnQDR1_DS_" : u"\\Device\\TarnQDR1_DM_") +
                               objectName.substr(12);
        k.SetString(kDeviceMap, value, u"COM3");
        oldValues.push_back(value);
    }

    // The modem is pulled: the Plug and Play manager tells the children's
    // stacks first, then the bus device.
    usb[0]->Unplug();
    EXPECT_EQ(k.Pnp(top, IRP_MN_SURPRISE_REMOVAL)->status, STATUS_SUCCESS);
    for (size_t i = 1; i < children.size(); i++) {
        EXPECT_EQ(k.Pnp(children[i], IRP_MN_SURPRISE_REMOVAL)->status, STATUS_SUCCESS);
    }
    SurpriseRemove();
    EXPECT_EQ(BusPendingRemovals, 1);
    for (const std::u16string &value : oldValues) {
        EXPECT_FALSE(k.StringValue(kDeviceMap, value).has_value()) << khost::Narrow(value);
    }
    EXPECT_EQ(k.StringValue(kDeviceMap, kPortDevice), kPortName);   // the serial driver's own, until removal

    // The program's event wait keeps being retried: each one is held back by
    // the filter before the port refuses it.
    uint64_t before = k.NowMs();
    khost::IrpRef wait = k.Ioctl(top, IOCTL_SERIAL_WAIT_ON_MASK, {}, sizeof(ULONG));
    ASSERT_TRUE(wait->done);
    EXPECT_NE(wait->status, STATUS_SUCCESS);
    EXPECT_GE(k.NowMs() - before, 300u);

    // The program closes the port; then the stacks are removed, children first.
    k.Cancel(pendingRead);
    k.Settle();
    EXPECT_TRUE(pendingRead->done);
    CloseHandle();
    RemovePortStack();
    for (size_t i = 1; i < children.size(); i++) {
        EXPECT_EQ(k.Pnp(children[i], IRP_MN_REMOVE_DEVICE)->status, STATUS_SUCCESS);
    }
    children.clear();
    RemoveBus();
    EXPECT_EQ(BusPendingRemovals, 0);

    // A modem plugged in again is enumerated at once.
    khost::FakeUsbDevice &again = Plug(ModemComposite());
    ASSERT_EQ(Start(1), STATUS_SUCCESS);
    EXPECT_EQ(khost::InvalidatedRelations(again.Pdo()), 1);
}

}  // namespace
}  // namespace bustest
