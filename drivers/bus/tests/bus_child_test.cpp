// The children's Plug and Play, power and WMI answers, and the bus device's WMI.
#include "bus_fixture.hpp"

#include <cstring>
#include <optional>

namespace bustest {
namespace {

// Checks what the children of a started bus device answer to Plug and Play, power and WMI
// requests, and how the bus device handles its own power and WMI requests. The fixture plugs in
// one composite modem, starts it and keeps the four reported children, so each test begins with a
// working device tree. Requests go through the simulated kernel host, which hands back the
// finished request for its status and information to be checked. Requests to a child end there,
// while those the bus device passes down reach the fake USB device, whose log gives their order.
class BusChildTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        Plug(ModemComposite());
        ASSERT_EQ(Start(), STATUS_SUCCESS);
        children = Children();
        // The tests index this vector directly, so a wrong count has to stop here; a fatal failure
        // in SetUp keeps the test body from running.
        ASSERT_EQ(children.size(), 4u);
    }

    // The request points at the fixture's own structure, so the answer is read from the
    // capabilities member after the call, and each call overwrites the answer before it.
    khost::IrpRef QueryCapabilities(PDEVICE_OBJECT device, USHORT version, USHORT size)
    {
        return k.Send(device, IRP_MJ_PNP, IRP_MN_QUERY_CAPABILITIES, [&](PIRP, PIO_STACK_LOCATION stack) {
            // Filling with 0xFF first means that a field later found to be zero was really cleared
            // by the driver, not just left alone.
            memset(&capabilities, 0xFF, sizeof(capabilities));
            capabilities.Version = version;
            capabilities.Size = size;
            stack->Parameters.DeviceCapabilities.Capabilities = &capabilities;
        });
    }

    std::vector<PDEVICE_OBJECT> children;
    DEVICE_CAPABILITIES capabilities{};
};

TEST_F(BusChildTest, CapabilitiesOfARemovableDeviceWithoutWake)
{
    khost::IrpRef call = QueryCapabilities(children[0], 1, sizeof(DEVICE_CAPABILITIES));
    ASSERT_EQ(call->status, STATUS_SUCCESS);
    EXPECT_EQ(capabilities.DeviceState[PowerSystemWorking], PowerDeviceD0);
    EXPECT_EQ(capabilities.DeviceState[PowerSystemSleeping1], PowerDeviceD3);
    EXPECT_EQ(capabilities.DeviceState[PowerSystemSleeping2], PowerDeviceD3);
    EXPECT_EQ(capabilities.DeviceState[PowerSystemSleeping3], PowerDeviceD3);
    EXPECT_EQ(capabilities.SystemWake, PowerSystemUnspecified);
    EXPECT_EQ(capabilities.DeviceWake, PowerDeviceUnspecified);
    EXPECT_EQ(capabilities.DeviceD1, 0u);
    EXPECT_EQ(capabilities.DeviceD2, 0u);
    // The OR is zero only when each of the bits is zero, so one check covers all four.
    EXPECT_EQ(capabilities.WakeFromD0 | capabilities.WakeFromD1 | capabilities.WakeFromD2 | capabilities.WakeFromD3,
              0u);
    EXPECT_EQ(capabilities.EjectSupported | capabilities.HardwareDisabled | capabilities.SilentInstall, 0u);
    EXPECT_EQ(capabilities.UniqueID, 0u);
    EXPECT_EQ(capabilities.Removable, 1u);
    EXPECT_EQ(capabilities.SurpriseRemovalOK, 1u);
    EXPECT_EQ(capabilities.D1Latency | capabilities.D2Latency | capabilities.D3Latency, 0u);

    // Another version, or a structure too small, is refused.
    EXPECT_EQ(QueryCapabilities(children[0], 2, sizeof(DEVICE_CAPABILITIES))->status, STATUS_UNSUCCESSFUL);
    // 32 bytes end inside the DeviceState table, which starts at byte 16 and has seven entries of
    // four bytes.
    EXPECT_EQ(QueryCapabilities(children[0], 1, 32)->status, STATUS_UNSUCCESSFUL);
}

TEST_F(BusChildTest, PlugAndPlayAnswers)
{
    // Bus information is not offered; the target relation is the child itself.
    khost::IrpRef bus = k.Pnp(children[1], IRP_MN_QUERY_BUS_INFORMATION);
    EXPECT_EQ(bus->status, STATUS_NOT_SUPPORTED);
    EXPECT_EQ(bus->information, 0u);

    khost::IrpRef target = k.Pnp(children[1], IRP_MN_QUERY_DEVICE_RELATIONS, [](PIO_STACK_LOCATION stack) {
        stack->Parameters.QueryDeviceRelations.Type = TargetDeviceRelation;
    });
    ASSERT_EQ(target->status, STATUS_SUCCESS);
    auto *relations = (PDEVICE_RELATIONS)target->information;
    ASSERT_EQ(relations->Count, 1u);
    EXPECT_EQ(relations->Objects[0], children[1]);
    // The answer carries one reference on the child. Whoever asked owns both that reference and
    // the pool block with the list, so the two lines after this give them back.
    EXPECT_EQ(khost::DeviceReferences(children[1]), 1);
    ObDereferenceObject(relations->Objects[0]);
    ExFreePool(relations);

    // Bus relations of a child, location text and unknown identifiers keep
    // the status they came with.
    NTSTATUS status = STATUS_SUCCESS;
    // The bus device still lists its four children; only the same question put to a child goes
    // unanswered.
    EXPECT_TRUE(Children(0).size() == 4u);
    khost::IrpRef childBus = k.Pnp(children[1], IRP_MN_QUERY_DEVICE_RELATIONS, [](PIO_STACK_LOCATION stack) {
        stack->Parameters.QueryDeviceRelations.Type = BusRelations;
    });
    EXPECT_EQ(childBus->status, STATUS_NOT_SUPPORTED);
    QueryText(children[1], DeviceTextLocationInformation, &status);
    EXPECT_EQ(status, STATUS_NOT_SUPPORTED);
    QueryId(children[1], (BUS_QUERY_ID_TYPE)5, &status);
    EXPECT_EQ(status, STATUS_NOT_SUPPORTED);

    // Requests the Plug and Play manager does not let fail succeed.
    for (UCHAR minor : {IRP_MN_QUERY_STOP_DEVICE, IRP_MN_CANCEL_STOP_DEVICE, IRP_MN_QUERY_REMOVE_DEVICE,
                        IRP_MN_CANCEL_REMOVE_DEVICE}) {
        EXPECT_EQ(k.Pnp(children[1], minor)->status, STATUS_SUCCESS) << (int)minor;
    }
    // Anything else keeps its status.
    EXPECT_EQ(k.Pnp(children[1], IRP_MN_QUERY_RESOURCES)->status, STATUS_NOT_SUPPORTED);

    // Opening a child is refused by the system's default; an internal request
    // to the bus device itself fails.
    EXPECT_EQ(k.Create(children[1])->status, STATUS_INVALID_DEVICE_REQUEST);
    khost::IrpRef internal =
        k.Send(busDevices[0], IRP_MJ_INTERNAL_DEVICE_CONTROL, 0, [](PIRP, PIO_STACK_LOCATION stack) {
            stack->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
        });
    EXPECT_EQ(internal->status, STATUS_UNSUCCESSFUL);
}

TEST_F(BusChildTest, StartHandsTheCdcVersionToTheDriverAbove)
{
    // The completion routine has to be a lambda without captures to convert to a function pointer,
    // so it hands its result out through a static, which is reset here because it outlives a
    // single run of the test.
    static ULONG seen;
    seen = 0;
    // The routine is written into the child's own stack location, where a driver above would have
    // placed it with IoSetCompletionRoutine. It therefore runs as the child completes the request.
    khost::IrpRef start = k.Send(children[0], IRP_MJ_PNP, IRP_MN_START_DEVICE, [](PIRP, PIO_STACK_LOCATION stack) {
        stack->CompletionRoutine = [](PDEVICE_OBJECT, PIRP irp, PVOID) -> NTSTATUS {
            seen = *(PULONG)irp->Tail.Overlay.DriverContext[0];
            return STATUS_SUCCESS;
        };
        // With this flag alone the routine runs only for a successful start; after a failed one
        // seen stays 0.
        stack->Control = SL_INVOKE_ON_SUCCESS;
    });
    EXPECT_EQ(start->status, STATUS_SUCCESS);
    EXPECT_EQ(seen, (ULONG)BUS_CDC_VERSION_110);
}

TEST_F(BusChildTest, ChildRemovalWhileTheBusIsPresentDeletesNothing)
{
    EXPECT_EQ(k.Pnp(children[2], IRP_MN_REMOVE_DEVICE)->status, STATUS_SUCCESS);
    // The text query after the removal shows that the child object still answers, and the count
    // below shows that it is still listed.
    EXPECT_EQ(QueryText(children[2]), u"Unknown Interface");
    EXPECT_EQ(Children().size(), 4u);
    // The child is deleted with the bus device.
}

TEST_F(BusChildTest, ChildPowerIsRecorded)
{
    POWER_STATE d3;
    d3.DeviceState = PowerDeviceD3;
    // Only a device set-power reaches PoSetPowerState in BusPdoDispatchPower; the system requests
    // further down succeed without changing the recorded state.
    khost::IrpRef set = k.Power(children[0], IRP_MN_SET_POWER, DevicePowerState, d3);
    EXPECT_EQ(set->status, STATUS_SUCCESS);
    EXPECT_EQ(k.RecordedPowerState(children[0]), PowerDeviceD3);

    POWER_STATE s3;
    s3.SystemState = PowerSystemSleeping3;
    EXPECT_EQ(k.Power(children[0], IRP_MN_SET_POWER, SystemPowerState, s3)->status, STATUS_SUCCESS);
    EXPECT_EQ(k.Power(children[0], IRP_MN_QUERY_POWER, SystemPowerState, s3)->status, STATUS_SUCCESS);
    // Wait-wake falls into the default branch of BusPdoDispatchPower, which completes the request
    // with the status it came with.
    EXPECT_EQ(k.Power(children[0], IRP_MN_WAIT_WAKE, SystemPowerState, s3)->status, STATUS_NOT_SUPPORTED);
}

TEST_F(BusChildTest, BusDevicePowerFollowsTheSystem)
{
    khost::FakeUsbDevice &device = *usb[0];
    // BusRequestDevicePower holds this request and asks for a device set-power request.
    // BusSystemPowerCompletion sends the held one down once that is done, so completion can be
    // checked only after Settle.
    khost::IrpRef sleep = k.SetSystemPower(busDevices[0], PowerSystemSleeping3);
    k.Settle();
    ASSERT_TRUE(sleep->done);
    EXPECT_EQ(sleep->status, STATUS_SUCCESS);
    // The state the modem's capabilities give for S3.
    DEVICE_POWER_STATE low = device.Capabilities().DeviceState[PowerSystemSleeping3];
    // For an unspecified state BusRequestDevicePower would fall back to D3, and the comparisons
    // with low below would no longer test the table.
    ASSERT_NE(low, PowerDeviceUnspecified);
    EXPECT_EQ(Fdo()->DevicePowerState, low);
    // BusDevicePowerCompletion keeps the state twice, in the extension and through
    // PoSetPowerState, and the two must agree.
    EXPECT_EQ(k.RecordedPowerState(busDevices[0]), low);

    khost::IrpRef wake = k.SetSystemPower(busDevices[0], PowerSystemWorking);
    k.Settle();
    ASSERT_TRUE(wake->done);
    EXPECT_EQ(Fdo()->DevicePowerState, PowerDeviceD0);

    // The device saw the device request before the system request each time.
    std::vector<std::string> power;
    for (const std::string &entry : device.Log()) {
        // rfind with position 0 tests for a prefix, which picks the power entries out of the log.
        if (entry.rfind("POWER", 0) == 0) {
            power.push_back(entry);
        }
    }
    // PowerDeviceD0 has the value 1, so the number in the name is one less than the enumeration
    // value: PowerDeviceD3 is 4 and gives "POWER D3".
    std::string lowName = "POWER D" + std::to_string((int)low - 1);
    EXPECT_EQ(power, (std::vector<std::string>{lowName, "POWER S3", "POWER D0", "POWER S0"}));
}

TEST_F(BusChildTest, WmiOfTheBusDevice)
{
    static const GUID deviceEnable = {0x827C0A6F, 0xFEB0, 0x11D0, {0xBD, 0x26, 0x00, 0xAA, 0x00, 0xB7, 0xB3, 0x2A}};
    static const GUID first = {0xBBA21300, 0x6DD3, 0x11D2, {0xB8, 0x44, 0x00, 0xC0, 0x4F, 0xAD, 0x51, 0x71}};
    PDEVICE_OBJECT bus = busDevices[0];
    ASSERT_TRUE(k.WmiRegistered(bus));
    // WMI names a provider by its device object pointer; a request with any other value, such as
    // provider + 1 below, belongs to another device.
    ULONG_PTR provider = (ULONG_PTR)bus;

    khost::IrpRef reginfo = k.Wmi(bus, IRP_MN_REGINFO, provider, first);
    EXPECT_EQ(reginfo->status, STATUS_SUCCESS);
    std::optional<khost::WmiRegInfo> info = k.LastWmiRegInfo(bus);
    ASSERT_TRUE(info.has_value());
    // This flag makes WMI derive the instance names from the physical device object returned with
    // it, which is why the next check wants the modem's own.
    EXPECT_EQ(info->flags, (ULONG)WMIREG_FLAG_INSTANCE_PDO);
    EXPECT_EQ(info->pdo, usb[0]->Pdo());
    EXPECT_NE(khost::Narrow(info->registryPath).find("vrdh_bus"), std::string::npos);

    EXPECT_EQ(k.Wmi(bus, IRP_MN_QUERY_SINGLE_INSTANCE, provider, first, 8)->status, STATUS_WMI_GUID_NOT_FOUND);

    // The block is a single byte, so a buffer of 8 returns 1 byte of information and a buffer of 0
    // is too small. It reads 0 here and 1 after the change below.
    khost::IrpRef before = k.Wmi(bus, IRP_MN_QUERY_SINGLE_INSTANCE, provider, deviceEnable, 8);
    ASSERT_EQ(before->status, STATUS_SUCCESS);
    EXPECT_EQ(before->information, 1u);
    EXPECT_EQ(before->wmiBuffer[0], 0);
    EXPECT_EQ(k.Wmi(bus, IRP_MN_QUERY_SINGLE_INSTANCE, provider, deviceEnable, 0)->status, STATUS_BUFFER_TOO_SMALL);

    static UCHAR value[1] = {1};
    khost::IrpRef set = k.Send(bus, IRP_MJ_SYSTEM_CONTROL, IRP_MN_CHANGE_SINGLE_ITEM,
                               [&](PIRP, PIO_STACK_LOCATION stack) {
                                   stack->Parameters.WMI.ProviderId = provider;
                                   stack->Parameters.WMI.DataPath = (PVOID)&deviceEnable;
                                   stack->Parameters.WMI.BufferSize = sizeof(value);
                                   stack->Parameters.WMI.Buffer = value;
                               });
    EXPECT_EQ(set->status, STATUS_SUCCESS);
    khost::IrpRef after = k.Wmi(bus, IRP_MN_QUERY_SINGLE_INSTANCE, provider, deviceEnable, 8);
    EXPECT_EQ(after->wmiBuffer[0], 1);

    // Not for this device: passed down, where the fake device leaves it as it came.
    EXPECT_EQ(k.Wmi(bus, IRP_MN_QUERY_SINGLE_INSTANCE, provider + 1, deviceEnable, 8)->status,
              STATUS_NOT_SUPPORTED);

    // A child completes WMI requests with the status they came with.
    EXPECT_EQ(k.Wmi(children[0], IRP_MN_QUERY_SINGLE_INSTANCE, (ULONG_PTR)children[0], first, 8)->status,
              STATUS_NOT_SUPPORTED);

    // The registration must be gone as soon as the surprise removal is answered, without waiting
    // for the remove request.
    SurpriseRemove();
    EXPECT_FALSE(k.WmiRegistered(bus));
}

}  // namespace
}  // namespace bustest
