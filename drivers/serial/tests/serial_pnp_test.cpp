// Device creation, naming, START and what it publishes, STOP, surprise removal,
// removal, capabilities and WMI.
#include "serial_fixture.hpp"

#include <cstring>

namespace serialtest {
namespace {

using PnpTest = SerialTest;

// Builds the bytes of a REG_SZ value including its NUL, which c_str() guarantees is there to copy.
// "COM7" gives (4 + 1) * 2 = 10 bytes.
std::vector<uint8_t> PortNameData(const std::u16string &name)
{
    std::vector<uint8_t> data((name.size() + 1) * sizeof(char16_t));
    memcpy(data.data(), name.c_str(), data.size());
    return data;
}

TEST_F(PnpTest, DevicesAreNumberedFromOneAndAgainAfterTheDriverReloads)
{
    EXPECT_EQ(k.DeviceName(port), DeviceName(1));
    // Plug makes the new port the current one, so the first must be remembered to be removed
    // later.
    PDEVICE_OBJECT first = port;
    std::unique_ptr<khost::FakeUsbDevice> second = Plug(UsualConfiguration(), u"COM8");
    EXPECT_EQ(k.DeviceName(port), DeviceName(2));

    // Remove acts on the current port, which is the second one here. Both ports must be gone
    // before the driver is unloaded.
    Remove();
    second.reset();
    port = first;
    Remove();
    usb.reset();
    k.UnloadDriver(driver);

    driver = k.LoadDriver(DriverEntry, ServiceName());
    usb = Plug(UsualConfiguration());
    // The numbering starts over because the driver was loaded anew.
    EXPECT_EQ(k.DeviceName(port), DeviceName(1));
}

TEST_F(PnpTest, StartPublishesThePortAndRemoveTakesItBack)
{
    Start();
    std::u16string name = DeviceName(1);

    // In the device map the device name is the value's name and the port name is its data.
    std::optional<khost::RegValue> value = k.Value(DeviceMapKey(), name);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, (ULONG)REG_SZ);
    EXPECT_EQ(value->data, PortNameData(u"COM7"));  // with its terminating NUL
    EXPECT_EQ(k.SymbolicLinkTarget(u"\\DosDevices\\COM7"), name);
    EXPECT_EQ(k.InterfaceState(usb->Pdo(), GUID_DEVINTERFACE_COMPORT), std::optional<bool>(true));
    EXPECT_TRUE(k.WmiRegistered(port));
    EXPECT_EQ(k.RecordedPowerState(port), PowerDeviceD0);
    EXPECT_EQ(Ext()->InterfaceNumber, kModemPort ? 0 : 2);

    // Removal must undo everything START published. The interface stays registered but is
    // disabled, and the device below is left at the top of its own stack, which shows that the
    // port has detached.
    Remove();
    EXPECT_FALSE(k.Value(DeviceMapKey(), name).has_value());
    EXPECT_FALSE(k.SymbolicLinkTarget(u"\\DosDevices\\COM7").has_value());
    EXPECT_EQ(k.InterfaceState(usb->Pdo(), GUID_DEVINTERFACE_COMPORT), std::optional<bool>(false));
    EXPECT_EQ(k.FindDevice(name), nullptr);
    EXPECT_EQ(khost::KHost::TopOfStack(usb->Pdo()), usb->Pdo());
}

// One way in which the port name in the registry can be unusable. The function writes the bad
// value; for the missing name it does nothing, because the test has already deleted the value.
struct BadPortName {
    const char *what;
    std::function<void(khost::KHost &, const std::u16string &key)> set;
};

class PortNameTest : public SerialTest, public ::testing::WithParamInterface<BadPortName> {};

TEST_P(PortNameTest, StartFailsAndPublishesNothingAndRemoveFreesOnce)
{
    // Deleting the usual name first means that nothing valid remains if the case writes nothing.
    k.DeleteValue(usb->HardwareKey(), u"PortName");
    GetParam().set(k, usb->HardwareKey());

    k.QueryCapabilities(port);
    // START is sent directly, as its failure is the expected result. Nothing may be visible
    // afterwards: no map value, link or WMI registration, and the recorded power state stays D3.
    khost::IrpRef start = k.Pnp(port, IRP_MN_START_DEVICE);
    EXPECT_EQ(start->status, STATUS_UNSUCCESSFUL);
    EXPECT_FALSE(k.Value(DeviceMapKey(), DeviceName(1)).has_value());
    EXPECT_EQ(k.SymbolicLinkCount(), 0u);
    EXPECT_FALSE(k.WmiRegistered(port));
    EXPECT_EQ(k.RecordedPowerState(port), PowerDeviceD3);
    // The removal that follows a failed start frees each buffer once (checked at teardown).
}

INSTANTIATE_TEST_SUITE_P(
    Names, PortNameTest,
    ::testing::Values(
        BadPortName{"missing", [](khost::KHost &, const std::u16string &) {}},
        BadPortName{"empty", [](khost::KHost &k, const std::u16string &key) { k.SetString(key, u"PortName", u""); }},
        BadPortName{"longer than the link can hold",
                    [](khost::KHost &k, const std::u16string &key) {
                        // One character over the limit. LongestPortNameTheLinkHoldsIsAccepted
                        // covers the limit itself.
                        k.SetString(key, u"PortName", std::u16string(SERIAL_MAX_PORT_NAME_LENGTH + 1, u'C'));
                    }},
        BadPortName{"not a string",
                    [](khost::KHost &k, const std::u16string &key) {
                        // The value exists but has the wrong type, so START must check the type
                        // and not just that the value can be read.
                        k.SetValue(key, u"PortName", REG_DWORD, Ulong(7));
                    }}),
    [](const ::testing::TestParamInfo<BadPortName> &info) {
        std::string name;
        for (const char *c = info.param.what; *c != 0; c++) {
            // Test names may hold only letters and digits here, so "not a string" becomes
            // "notastring". The cast is needed because isalnum is undefined for negative char
            // values.
            if (isalnum((unsigned char)*c)) {
                name.push_back(*c);
            }
        }
        return name;
    });

TEST_F(PnpTest, LongestPortNameTheLinkHoldsIsAccepted)
{
    // Three letters and SERIAL_MAX_PORT_NAME_LENGTH - 3 digits make a name of exactly the greatest
    // length.
    std::u16string longest = u"COM" + std::u16string(SERIAL_MAX_PORT_NAME_LENGTH - 3, u'9');
    k.SetString(usb->HardwareKey(), u"PortName", longest);
    Start();
    EXPECT_EQ(k.SymbolicLinkTarget(u"\\DosDevices\\" + longest), DeviceName(1));
    EXPECT_EQ(k.Value(DeviceMapKey(), DeviceName(1))->data, PortNameData(longest));
}

TEST_F(PnpTest, StartFailsWhenTheLinkExistsAndTheMapValueStaysUntilRemoval)
{
    std::u16string linkText = u"\\DosDevices\\COM7";
    std::u16string other = u"\\Device\\Other";
    UNICODE_STRING link, target;
    // These strings point into linkText and other instead of copying them, so both must live until
    // the link is deleted at the end.
    RtlInitUnicodeString(&link, linkText.c_str());
    RtlInitUnicodeString(&target, other.c_str());
    ASSERT_EQ(IoCreateSymbolicLink(&link, &target), STATUS_SUCCESS);

    k.QueryCapabilities(port);
    EXPECT_EQ(k.Pnp(port, IRP_MN_START_DEVICE)->status, STATUS_UNSUCCESSFUL);
    // The map value is written before the link is made and stays when the link fails. Remove has
    // to take it back.
    EXPECT_TRUE(k.Value(DeviceMapKey(), DeviceName(1)).has_value());
    EXPECT_EQ(k.SymbolicLinkTarget(linkText), other);

    Remove();
    EXPECT_FALSE(k.Value(DeviceMapKey(), DeviceName(1)).has_value());
    // The link belongs to someone else: neither the failed start nor the removal may delete or
    // redirect it. The test deletes it itself.
    EXPECT_EQ(k.SymbolicLinkTarget(linkText), other);
    IoDeleteSymbolicLink(&link);
}

TEST_F(PnpTest, FailedConfigurationFailsStart)
{
    // Makes the allocation of the interface list fail, so START can't select a configuration and
    // must fail before it creates the link.
    k.FailAllocations(SERIAL_TAG_INTERFACE_LIST);
    k.QueryCapabilities(port);
    EXPECT_EQ(k.Pnp(port, IRP_MN_START_DEVICE)->status, STATUS_UNSUCCESSFUL);
    EXPECT_EQ(k.SymbolicLinkCount(), 0u);
}

TEST_F(PnpTest, CapabilitiesAreAdjusted)
{
    // An unusual value in an entry the driver should leave alone. It must come back as D2, while
    // the entries for S1 to S5 are all set to D3.
    usb->Capabilities().DeviceState[PowerSystemUnspecified] = PowerDeviceD2;
    khost::IrpRef call = k.QueryCapabilities(port);
    ASSERT_EQ(call->status, STATUS_SUCCESS);
    const DEVICE_CAPABILITIES &caps = call->capabilities;
    EXPECT_EQ(caps.SurpriseRemovalOK, 1u);
    EXPECT_EQ(caps.Removable, 1u);
    EXPECT_EQ(caps.DeviceD1 | caps.DeviceD2, 0u);
    EXPECT_EQ(caps.WakeFromD0 | caps.WakeFromD1 | caps.WakeFromD2 | caps.WakeFromD3, 0u);
    EXPECT_EQ(caps.UniqueID | caps.SilentInstall | caps.EjectSupported | caps.HardwareDisabled, 0u);
    EXPECT_EQ(caps.DeviceState[PowerSystemWorking], PowerDeviceD0);
    for (int state = PowerSystemSleeping1; state <= PowerSystemShutdown; state++) {
        EXPECT_EQ(caps.DeviceState[state], PowerDeviceD3) << "S" << state - 1;
    }
    EXPECT_EQ(caps.DeviceState[PowerSystemUnspecified], PowerDeviceD2);
    EXPECT_EQ(caps.SystemWake, PowerSystemUnspecified);
    EXPECT_EQ(caps.DeviceWake, PowerDeviceUnspecified);
    EXPECT_EQ(caps.D1Latency + caps.D2Latency + caps.D3Latency, 0u);
    // The driver keeps its own copy of the answer, which must match the final, adjusted values
    // byte for byte.
    EXPECT_EQ(memcmp(&Ext()->Capabilities, &caps, sizeof(caps)), 0);
}

TEST_F(PnpTest, StopThenStartConfiguresAgainUnderTheSameNames)
{
    Start();
    // STOP takes back the link, the interface, the WMI registration and the descriptor. The map
    // value stays, as only removal deletes it.
    EXPECT_EQ(k.Pnp(port, IRP_MN_STOP_DEVICE)->status, STATUS_SUCCESS);
    EXPECT_FALSE(k.SymbolicLinkTarget(u"\\DosDevices\\COM7").has_value());
    EXPECT_EQ(k.InterfaceState(usb->Pdo(), GUID_DEVINTERFACE_COMPORT), std::optional<bool>(false));
    EXPECT_FALSE(k.WmiRegistered(port));
    EXPECT_EQ(Ext()->DeviceDescriptor, nullptr);
    EXPECT_TRUE(k.Value(DeviceMapKey(), DeviceName(1)).has_value());

    EXPECT_EQ(k.Pnp(port, IRP_MN_START_DEVICE)->status, STATUS_SUCCESS);
    // The configuration was selected a second time. The read below then proves that the new pipes
    // carry data.
    EXPECT_EQ(usb->SelectCount(), 2);
    EXPECT_EQ(k.SymbolicLinkTarget(u"\\DosDevices\\COM7"), DeviceName(1));
    EXPECT_EQ(k.InterfaceState(usb->Pdo(), GUID_DEVINTERFACE_COMPORT), std::optional<bool>(true));
    Open();
    Receive("after restart");
    khost::IrpRef read = k.Read(port, 64);
    EXPECT_EQ(Text(read->data), "after restart");
}

TEST_F(PnpTest, SurpriseRemovalEndsPendingRequestsAndKeepsTheMapValueUntilRemoval)
{
    Start();
    Open();
    // The 5000 is the time-out that ends the current read further down, when the test advances by
    // the same amount.
    SetTimeouts(0, 0, 5000, 0, 0);
    ASSERT_EQ(Ioctl(IOCTL_SERIAL_SET_WAIT_MASK, Ulong(SERIAL_EV_RXCHAR))->status, STATUS_SUCCESS);
    khost::IrpRef notify = Ioctl(IOCTL_PORT_REMOVAL_NOTIFY, {}, sizeof(ULONG));
    khost::IrpRef wait = Ioctl(IOCTL_SERIAL_WAIT_ON_MASK, {}, sizeof(ULONG));
    khost::IrpRef read = k.Read(port, 10);
    // With the first read in progress this one waits behind it, so the two must end in different
    // ways.
    khost::IrpRef queued = k.Read(port, 10);
    // Holds the write at the device, so that it is still pending when the device is unplugged.
    usb->HoldOut(kBulkOut, true);
    khost::IrpRef write = k.Write(port, Bytes("lost"));
    EXPECT_FALSE(notify->done || wait->done || read->done || queued->done || write->done);

    usb->Unplug();
    khost::IrpRef surprise = k.Pnp(port, IRP_MN_SURPRISE_REMOVAL);
    EXPECT_EQ(surprise->status, STATUS_SUCCESS);
    EXPECT_TRUE(notify->done);
    EXPECT_EQ(notify->status, STATUS_SUCCESS);
    EXPECT_EQ(notify->information, sizeof(ULONG));
    EXPECT_EQ(notify->Ulong(), (ULONG)SERIAL_REMOVAL_NOTIFY_REMOVED);
    EXPECT_TRUE(write->done);  // the device failed it
    EXPECT_EQ(write->information, 0u);
    EXPECT_FALSE(k.SymbolicLinkTarget(u"\\DosDevices\\COM7").has_value());
    EXPECT_EQ(k.InterfaceState(usb->Pdo(), GUID_DEVINTERFACE_COMPORT), std::optional<bool>(false));
    EXPECT_TRUE(k.Value(DeviceMapKey(), DeviceName(1)).has_value());

    // Once the port is gone, new requests are refused at once, and a new open gets a different
    // status from the rest.
    EXPECT_EQ(k.Read(port, 1)->status, STATUS_NOT_SUPPORTED);
    EXPECT_EQ(k.Write(port, Bytes("x"))->status, STATUS_NOT_SUPPORTED);
    EXPECT_EQ(Ioctl(IOCTL_SERIAL_GET_BAUD_RATE, {}, 4)->status, STATUS_NOT_SUPPORTED);
    EXPECT_EQ(k.Create(port)->status, STATUS_ACCESS_DENIED);

    // The current read ends by its time-out; the application's exit cancels the rest.
    k.Advance(5000);
    EXPECT_TRUE(read->done);
    EXPECT_EQ(read->status, STATUS_SUCCESS);
    EXPECT_EQ(read->information, 0u);
    // The time-out ended the current read alone; the one queued behind it is still pending and has
    // to be cancelled.
    EXPECT_FALSE(queued->done);
    k.Cancel(queued);
    EXPECT_EQ(queued->status, STATUS_CANCELLED);
    // Closing the handle is what ends the pending wait; surprise removal left it alone.
    CloseHandle();
    EXPECT_EQ(wait->status, STATUS_CANCELLED);

    Remove();
    EXPECT_FALSE(k.Value(DeviceMapKey(), DeviceName(1)).has_value());
    // The driver's threads must have ended by the time removal returns.
    EXPECT_EQ(k.LiveThreads(), 0);
}

TEST_F(PnpTest, CleanupCancelsAKeptNotification)
{
    Start();
    Open();
    khost::IrpRef notify = Ioctl(IOCTL_PORT_REMOVAL_NOTIFY, {}, sizeof(ULONG));
    // The port keeps one notification request at a time, so a second is refused while the first is
    // pending.
    khost::IrpRef second = Ioctl(IOCTL_PORT_REMOVAL_NOTIFY, {}, sizeof(ULONG));
    // Refused with no output: a failed request's output never reaches the caller.
    EXPECT_EQ(second->status, STATUS_UNSUCCESSFUL);
    EXPECT_EQ(second->information, 0u);

    // Cleanup and close are sent separately to show that cleanup already cancels the notification,
    // without waiting for close.
    khost::IrpRef cleanup = k.Cleanup(port);
    EXPECT_EQ(cleanup->status, STATUS_SUCCESS);
    ASSERT_TRUE(notify->done);
    EXPECT_EQ(notify->status, STATUS_CANCELLED);
    EXPECT_EQ(k.Close(port)->status, STATUS_SUCCESS);
    // CloseHandle was bypassed, so the fixture's record of the open handle is updated by hand.
    opened = false;

    // The next open may keep one again.
    Open();
    khost::IrpRef kept = Ioctl(IOCTL_PORT_REMOVAL_NOTIFY, {}, sizeof(ULONG));
    EXPECT_FALSE(kept->done);
    CloseHandle();
    EXPECT_EQ(kept->status, STATUS_CANCELLED);
}

TEST_F(PnpTest, CancellingTheNotificationReleasesIt)
{
    Start();
    Open();
    khost::IrpRef notify = Ioctl(IOCTL_PORT_REMOVAL_NOTIFY, {}, sizeof(ULONG));
    EXPECT_TRUE(k.Cancel(notify));
    EXPECT_EQ(notify->status, STATUS_CANCELLED);
    // Staying pending shows that the place is free again; a request still on record would make
    // this one fail as in the test above.
    khost::IrpRef again = Ioctl(IOCTL_PORT_REMOVAL_NOTIFY, {}, sizeof(ULONG));
    EXPECT_FALSE(again->done);
}

TEST_F(PnpTest, OtherRequestsPassToTheDevice)
{
    // The port hasn't been started, so requests must be passed down in that state too.
    khost::IrpRef query = k.Pnp(port, IRP_MN_QUERY_STOP_DEVICE);
    EXPECT_EQ(query->status, STATUS_SUCCESS);
    khost::IrpRef text = k.Pnp(port, IRP_MN_QUERY_DEVICE_TEXT);
    EXPECT_EQ(text->status, STATUS_NOT_SUPPORTED);  // untouched on the way
    // The last entry in the device's log is the text query, minor code 0x0c, which proves that it
    // arrived below.
    EXPECT_EQ(usb->Log().back(), "PNP 0x0c");
}

TEST_F(PnpTest, WmiRequestsAreAnsweredOrPassedOn)
{
    Start();
    // The provider is given as the port's own device object. That is how the driver tells its
    // requests from those meant for others.
    khost::IrpRef reginfo = k.Wmi(port, IRP_MN_REGINFO, (ULONG_PTR)port, GUID{}, 0);
    EXPECT_EQ(reginfo->status, STATUS_SUCCESS);
    std::optional<khost::WmiRegInfo> info = k.LastWmiRegInfo(port);
    ASSERT_TRUE(info.has_value());
    // Instance names come from the physical device object, so that object must be handed over
    // along with the flag.
    EXPECT_EQ(info->flags, (ULONG)WMIREG_FLAG_INSTANCE_PDO);
    EXPECT_EQ(info->pdo, usb->Pdo());
    EXPECT_EQ(info->registryPath, u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + ServiceName());

    // The port's own GUID has no data block: the library leaves the request to the driver.
    GUID ours = *Ext()->WmiLibInfo.GuidList[0].Guid;
    khost::IrpRef query = k.Wmi(port, IRP_MN_QUERY_ALL_DATA, (ULONG_PTR)port, ours, 64);
    EXPECT_EQ(query->status, STATUS_INVALID_DEVICE_REQUEST);
    EXPECT_EQ(query->boost, kModemPort ? 2 : 0);

    // A GUID the port never registered. The answer differs from that for its own GUID, which is
    // known but has no data.
    GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(k.Wmi(port, IRP_MN_QUERY_ALL_DATA, (ULONG_PTR)port, unknown, 64)->status,
              STATUS_WMI_GUID_NOT_FOUND);

    // Another provider's request, and a minor code that is not WMI's, go to the device below.
    EXPECT_EQ(k.Wmi(port, IRP_MN_QUERY_ALL_DATA, (ULONG_PTR)usb->Pdo(), ours, 64)->status, STATUS_NOT_SUPPORTED);
    EXPECT_EQ(k.Wmi(port, 0x0a, (ULONG_PTR)port, ours, 0)->status, STATUS_NOT_SUPPORTED);
}

}  // namespace
}  // namespace serialtest
