// The bus device: configuring the modem, grouping its interfaces into
// functions, reporting one child per function, and the bus table.
#include "bus_fixture.hpp"

#include <cstring>
#include <functional>
#include <iterator>

namespace bustest {
namespace {

// Checks how the bus driver turns a USB configuration into children, and how start, restart and
// removal treat them when memory runs out or the device disappears. The grouping table calls the
// descriptor functions directly on built byte arrays; most other tests run the whole driver on a
// simulated kernel host with fake USB devices. Enumeration runs in a work item after the start
// request has completed, so several tests arm a failure or a removal between start and Settle. The
// count of invalidated relations then tells whether children were announced, and Children fetches
// them as Plug and Play would.
struct Function {
    ULONG first;
    ULONG count;
    ULONG cls;
    ULONG subClass;
    ULONG protocol;
    bool operator==(const Function &other) const
    {
        return first == other.first && count == other.count && cls == other.cls && subClass == other.subClass &&
               protocol == other.protocol;
    }
};

// GoogleTest prints a failed comparison through this operator. The numbers come out in decimal, so
// class 0xFF shows as 255.
std::ostream &operator<<(std::ostream &out, const Function &f)
{
    return out << "{" << f.first << "," << f.count << "," << f.cls << "/" << f.subClass << "/" << f.protocol << "}";
}

struct Grouping {
    std::vector<Function> functions;
    // BusGroupFunctions writes the version through a pointer to this field; 99 is what remains if
    // it does not.
    ULONG cdcVersion = 99;
};

// Groups a configuration as the enumeration does: well-formed part first.
Grouping Group(std::vector<uint8_t> bytes)
{
    // The bytes were passed by value because wTotalLength is overwritten below; the caller's table
    // entry stays as it was.
    auto *config = (PUSB_CONFIGURATION_DESCRIPTOR)bytes.data();
    ULONG length = BusCheckConfiguration(config, (ULONG)bytes.size());
    // The configuration descriptor itself takes 9 bytes, so the well-formed part cannot be shorter
    // than that.
    EXPECT_GE(length, 9u);
    // The grouping must see only the checked part. With a zero-length descriptor after one
    // interface, the faulty entry sits at byte 18 (9 + 9), and the interface behind it has to stay
    // out of reach.
    config->wTotalLength = (USHORT)length;
    ULONG first[BUS_MAX_FUNCTIONS], count[BUS_MAX_FUNCTIONS], cls[BUS_MAX_FUNCTIONS], sub[BUS_MAX_FUNCTIONS],
        prot[BUS_MAX_FUNCTIONS];
    Grouping result;
    // The function fills parallel arrays, one slot per function, and only the first n slots hold
    // values afterwards.
    ULONG n = BusGroupFunctions(config, first, count, cls, sub, prot, &result.cdcVersion);
    for (ULONG i = 0; i < n; i++) {
        result.functions.push_back({first[i], count[i], cls[i], sub[i], prot[i]});
    }
    return result;
}

khost::UsbConfiguration Acm(khost::UsbConfiguration config, uint8_t number, std::vector<uint8_t> unionDescriptor,
                            uint16_t bcdCdc = 0x0110)
{
    // The class-specific header stores its version low byte first, so 0x0110 becomes 0x10, 0x01.
    // It has to follow the interface descriptor it describes, before the endpoint.
    config.Interface(number, 0, 2, 2, 1).Raw({5, 0x24, 0x00, (uint8_t)(bcdCdc & 0xFF), (uint8_t)(bcdCdc >> 8)});
    // An empty vector builds an interface without a union descriptor, which is a case of its own
    // in the table.
    if (!unionDescriptor.empty()) {
        config.Raw(unionDescriptor);
    }
    return config.Endpoint(0x81, USB_ENDPOINT_TYPE_INTERRUPT, 16, 9);
}

TEST(BusGrouping, TableOfConfigurations)
{
    using khost::UsbConfiguration;
    // The expected version follows the header that Acm writes, 0x0110 or 0x0109; configurations
    // without a communication header expect BUS_CDC_VERSION_OTHER.
    struct Case {
        const char *name;
        std::vector<uint8_t> config;
        std::vector<Function> expected;
        ULONG cdcVersion;
    };
    // A union descriptor names its length minus 3 interfaces, so {5, 0x24, 0x06, 0, 1} names two
    // and gives {0, 2}. Length 9 names six, but only two exist, so the count is 2. Length 12 names
    // nine, the count stops at five, and interface 5 becomes a function of its own. Length 3 names
    // none and leaves control and data as separate functions.
    std::vector<Case> cases = {
        {"union of two, data, vendor, mass storage",
         Acm(UsbConfiguration(), 0, {5, 0x24, 0x06, 0, 1})
             .Interface(1, 0, 0x0A, 0, 0)
             .Interface(2, 0, 0xFF, 0xFF, 0xFF)
             .Interface(3, 0, 8, 6, 0x50)
             .Build(),
         {{0, 2, 2, 2, 1}, {2, 1, 0xFF, 0xFF, 0xFF}, {3, 1, 8, 6, 0x50}},
         BUS_CDC_VERSION_110},
        {"ACM without union: control and data apart",
         Acm(UsbConfiguration(), 0, {}, 0x0109).Interface(1, 0, 0x0A, 0, 0).Build(),
         {{0, 1, 2, 2, 1}, {1, 1, 0x0A, 0, 0}},
         BUS_CDC_VERSION_109},
        {"communication interface of another subclass belongs to nothing",
         UsbConfiguration().Interface(0, 0, 2, 6, 0).Interface(1, 0, 0xFF, 0, 0).Build(),
         {{1, 1, 0xFF, 0, 0}},
         BUS_CDC_VERSION_OTHER},
        {"a gap in the numbers ends the grouping",
         UsbConfiguration().Interface(0, 0, 0xFF, 0, 0).Interface(2, 0, 0xFF, 0, 0).Build(),
         {{0, 1, 0xFF, 0, 0}},
         BUS_CDC_VERSION_OTHER},
        {"a sixth function is not reported",
         UsbConfiguration()
             .Interface(0, 0, 0xFF, 0, 0)
             .Interface(1, 0, 0xFF, 0, 0)
             .Interface(2, 0, 0xFF, 0, 0)
             .Interface(3, 0, 0xFF, 0, 0)
             .Interface(4, 0, 0xFF, 0, 0)
             .Interface(5, 0, 0xFF, 0, 0)
             .Build(),
         {{0, 1, 0xFF, 0, 0}, {1, 1, 0xFF, 0, 0}, {2, 1, 0xFF, 0, 0}, {3, 1, 0xFF, 0, 0}, {4, 1, 0xFF, 0, 0}},
         BUS_CDC_VERSION_OTHER},
        {"alternate settings are not interfaces of their own",
         UsbConfiguration()
             .Interface(0, 0, 0xFF, 0, 0)
             .Interface(0, 1, 0xFF, 0, 0)
             .Interface(1, 0, 8, 6, 0x50)
             .Build(),
         {{0, 1, 0xFF, 0, 0}, {1, 1, 8, 6, 0x50}},
         BUS_CDC_VERSION_OTHER},
        // Device faults: the grouping must end and stay inside the configuration.
        {"union of length 3 names no interface: ignored",
         Acm(UsbConfiguration(), 0, {3, 0x24, 0x06}).Interface(1, 0, 0x0A, 0, 0).Build(),
         {{0, 1, 2, 2, 1}, {1, 1, 0x0A, 0, 0}},
         BUS_CDC_VERSION_110},
        {"union of length 2",
         Acm(UsbConfiguration(), 0, {2, 0x24}).Interface(1, 0, 0x0A, 0, 0).Build(),
         {{0, 1, 2, 2, 1}, {1, 1, 0x0A, 0, 0}},
         BUS_CDC_VERSION_110},
        {"union counting interfaces that do not exist",
         Acm(UsbConfiguration(), 0, {9, 0x24, 0x06, 0, 1, 2, 3, 4, 5}).Interface(1, 0, 0x0A, 0, 0).Build(),
         {{0, 2, 2, 2, 1}},
         BUS_CDC_VERSION_110},
        {"union counting more than five interfaces",
         Acm(UsbConfiguration(), 0, {12, 0x24, 0x06, 0, 1, 2, 3, 4, 5, 6, 7, 8})
             .Interface(1, 0, 0x0A, 0, 0)
             .Interface(2, 0, 0x0A, 0, 0)
             .Interface(3, 0, 0x0A, 0, 0)
             .Interface(4, 0, 0x0A, 0, 0)
             .Interface(5, 0, 0x0A, 0, 0)
             .Interface(6, 0, 0xFF, 0, 0)
             .Build(),
         {{0, 5, 2, 2, 1}, {5, 1, 0x0A, 0, 0}, {6, 1, 0xFF, 0, 0}},
         BUS_CDC_VERSION_110},
        {"a zero-length descriptor ends the configuration",
         UsbConfiguration()
             .Interface(0, 0, 0xFF, 0, 0)
             .Raw({0, 0x24, 0x06})
             .Interface(1, 0, 0xFF, 0, 0)
             .Build(),
         {{0, 1, 0xFF, 0, 0}},
         BUS_CDC_VERSION_OTHER},
        {"a descriptor running past the end",
         UsbConfiguration().Interface(0, 0, 0xFF, 0, 0).Raw({200, 0x24, 0x06, 0, 1}).Build(),
         {{0, 1, 0xFF, 0, 0}},
         BUS_CDC_VERSION_OTHER},
    };
    for (const Case &c : cases) {
        Grouping grouping = Group(c.config);
        // These are non-fatal checks that print the case name, so one failing row does not hide
        // the rows after it.
        EXPECT_EQ(grouping.functions, c.expected) << c.name;
        EXPECT_EQ(grouping.cdcVersion, c.cdcVersion) << c.name;
    }
}

TEST_F(BusTest, ModemBecomesOneChildPerFunctionWithItsIdentifiers)
{
    khost::FakeUsbDevice &device = Plug(ModemComposite());
    ASSERT_EQ(Start(), STATUS_SUCCESS);
    EXPECT_EQ(device.SelectCount(), 1);
    EXPECT_EQ(k.RecordedPowerState(busDevices[0]), PowerDeviceD0);
    // One invalidation announces all the children together, not one for each child.
    EXPECT_EQ(khost::InvalidatedRelations(device.Pdo()), 1);

    std::vector<PDEVICE_OBJECT> children = Children();
    ASSERT_EQ(children.size(), 4u);

    struct Expected {
        const char *hardware;
        const char *compatible;
        const char *description;
    };
    // The MI number is the first interface of a function. The modem function takes interfaces 0
    // and 1, so the next child is MI_02. The mass storage child carries the plain class
    // identifier, which the system's own storage driver matches.
    const Expected expected[] = {
        {"USB\\VID_1234&PID_00AB&MI_00", "USB\\QDR1_VRDH&Class_02&SubClass_02&Prot_01", "Norvane USB Modem"},
        {"USB\\VID_1234&PID_00AB&MI_02", "USB\\QDR1_VRDH&Class_FF&SubClass_00&Prot_00", "Norvane USB Port"},
        {"USB\\VID_1234&PID_00AB&MI_03", "USB\\QDR1_VRDH&Class_FF&SubClass_FF&Prot_FF", "Unknown Interface"},
        {"USB\\VID_1234&PID_00AB&MI_04", "USB\\Class_08&SubClass_06&Prot_50", "USB MassStorage Class Interface"},
    };
    for (size_t i = 0; i < children.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QueryId(children[i], BusQueryDeviceID), Utf16(expected[i].hardware));
        EXPECT_EQ(QueryId(children[i], BusQueryHardwareIDs), Utf16(expected[i].hardware));
        EXPECT_EQ(QueryId(children[i], BusQueryCompatibleIDs), Utf16(expected[i].compatible));
        // The children can share one instance identifier because their device identifiers differ
        // by MI number, and because they do not claim a system-wide unique one (UniqueID is 0), so
        // Plug and Play adds the parent's part itself.
        EXPECT_EQ(QueryId(children[i], BusQueryInstanceID), u"0000");
        EXPECT_EQ(QueryText(children[i]), Utf16(expected[i].description));
        EXPECT_EQ(Pdo(children[i])->CdcVersion, (ULONG)BUS_CDC_VERSION_110);
    }
    EXPECT_EQ(Pdo(children[0])->InterfaceCount, 2u);
    // The total runs over both interfaces of the function, not just the first.
    EXPECT_EQ(Pdo(children[0])->PipeTotal, 3u);
    // Every interface was selected: each child holds the modem's pipe handles.
    for (PDEVICE_OBJECT child : children) {
        for (ULONG i = 0; i < Pdo(child)->PipeTotal; i++) {
            EXPECT_NE(Pdo(child)->Pipes[i].PipeHandle, nullptr);
        }
    }
    EXPECT_EQ(Pdo(children[3])->PipeTotal, 2u);

    // A later query reports the same children.
    EXPECT_EQ(Children(), children);
}

TEST_F(BusTest, SecondConfigurationIsUsedWhenTheFirstHasOneInterface)
{
    std::vector<uint8_t> reduced = khost::UsbConfiguration()
                                       .Interface(0, 0, 8, 6, 0x50)
                                       .Endpoint(kStorageIn, USB_ENDPOINT_TYPE_BULK, 64)
                                       .Endpoint(kStorageOut, USB_ENDPOINT_TYPE_BULK, 64)
                                       .Build(1);
    khost::FakeUsbDevice &device = Plug(std::vector<std::vector<uint8_t>>{reduced, ModemComposite()});
    ASSERT_EQ(Start(), STATUS_SUCCESS);
    // The first configuration has a single interface, so 5 shows that the descriptor kept is the
    // second one.
    EXPECT_EQ(Fdo()->ConfigDescriptor->bNumInterfaces, 5);
    EXPECT_EQ(Children().size(), 4u);
    // The first configuration is only read; the device sees a single selection, that of the
    // configuration finally used.
    EXPECT_EQ(device.SelectCount(), 1);
}

TEST_F(BusTest, SingleInterfaceDeviceWithOneConfigurationKeepsIt)
{
    std::vector<uint8_t> only = khost::UsbConfiguration()
                                    .Interface(0, 0, 0xFF, 0, 0)
                                    .Endpoint(kPortIn, USB_ENDPOINT_TYPE_BULK, 64)
                                    .Endpoint(kPortOut, USB_ENDPOINT_TYPE_BULK, 64)
                                    .Build();
    Plug(only);
    // Having one interface makes the driver look for another configuration, but it must not fail
    // the start when the device has none.
    ASSERT_EQ(Start(), STATUS_SUCCESS);
    std::vector<PDEVICE_OBJECT> children = Children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(QueryText(children[0]), u"Norvane USB Port");
}

TEST_F(BusTest, MalformedConfigurationStartsWithWhatIsWellFormed)
{
    // A union descriptor that names nothing, one that points past the last
    // interface, then a zero-length descriptor: the enumeration ends, and the
    // children keep inside what the device described.
    khost::UsbConfiguration config;
    // The union of length 3 names nothing and has to be passed over, so that the one after it
    // still joins interfaces 0 and 1.
    config.Interface(0, 0, 2, 2, 1)
        .Raw({3, 0x24, 0x06})
        .Raw({8, 0x24, 0x06, 0, 1, 2, 3, 4})
        .Endpoint(kModemInterrupt, USB_ENDPOINT_TYPE_INTERRUPT, 16, 9)
        .Interface(1, 0, 0x0A, 0, 0)
        .Endpoint(kModemIn, USB_ENDPOINT_TYPE_BULK, 64)
        .Endpoint(kModemOut, USB_ENDPOINT_TYPE_BULK, 64)
        .Raw({0, 0x24})
        .Interface(2, 0, 0xFF, 0, 0);
    Plug(config.Build());
    ASSERT_EQ(Start(), STATUS_SUCCESS);
    std::vector<PDEVICE_OBJECT> children = Children();
    ASSERT_EQ(children.size(), 1u);
    // The second union names five interfaces (8 - 3), but only 0 and 1 lie before the zero-length
    // descriptor, so the count is 2. Their endpoints add up to three pipes, 1 + 2. Interface 2
    // comes after the break and yields no child.
    EXPECT_EQ(Pdo(children[0])->InterfaceCount, 2u);
    EXPECT_EQ(Pdo(children[0])->PipeTotal, 3u);
}

TEST_F(BusTest, FailedDescriptorReadFailsStart)
{
    khost::FakeUsbDevice &device = Plug(ModemComposite());
    size_t driverBlocks = k.LivePoolBlocks(kPoolTag);   // the registry path copy and the bus table
    // The device goes away after the bus device was attached but before start, so reading its
    // descriptors fails, and start must return that same status.
    device.Unplug(STATUS_DEVICE_NOT_CONNECTED, USBD_STATUS_DEVICE_GONE);
    EXPECT_EQ(Start(), STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(Fdo()->DeviceDescriptor, nullptr);
    EXPECT_EQ(Fdo()->ConfigDescriptor, nullptr);
    // Back at the count taken before the start, so the failed start left no block behind.
    EXPECT_EQ(k.LivePoolBlocks(kPoolTag), driverBlocks);
    EXPECT_EQ(khost::InvalidatedRelations(device.Pdo()), 0);
}

TEST_F(BusTest, AllocationFailuresDuringStartFreeEverything)
{
    struct Case {
        const char *name;
        // Called right before the start request, after the capabilities query, so that the failure
        // hits an allocation of the start itself.
        std::function<void()> arm;
        NTSTATUS expected;
    };
    // Blocks with this tag are counted apart from the driver's own, so a leaked
    // select-configuration request would show up separately.
    const ULONG usbdTag = BUS_TAG('U', 'S', 'B', 'D');
    std::vector<Case> cases = {
        {"descriptor request", [&] { k.FailAllocations(kPoolTag, 1); }, STATUS_INSUFFICIENT_RESOURCES},
        {"select-configuration request", [&] { k.FailAllocations(usbdTag, 1); }, STATUS_UNSUCCESSFUL},
        {"enumeration work item", [&] { k.FailWorkItemAllocations(1); }, STATUS_INSUFFICIENT_RESOURCES},
    };
    // Taken before any device is plugged in, so the check in the loop also shows that a bus device
    // whose start failed holds no pool blocks with this tag.
    size_t driverBlocks = k.LivePoolBlocks(kPoolTag);   // the registry path copy and the bus table
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].name);
        // Each round plugs in a device of its own, which is why the loop index also selects the
        // bus device. RemoveBus at the end of the round clears it away before the next.
        khost::FakeUsbDevice &device = Plug(ModemComposite());
        khost::IrpRef caps = k.QueryCapabilities(busDevices[i]);
        ASSERT_TRUE(caps->done);
        cases[i].arm();
        khost::IrpRef start = k.Pnp(busDevices[i], IRP_MN_START_DEVICE);
        ASSERT_TRUE(start->done);
        EXPECT_EQ(start->status, cases[i].expected);
        // Work still queued has to finish before the counts below mean anything.
        k.Settle();
        EXPECT_EQ(Fdo(i)->DeviceDescriptor, nullptr);
        EXPECT_EQ(Fdo(i)->ConfigDescriptor, nullptr);
        EXPECT_EQ(k.LivePoolBlocks(kPoolTag), driverBlocks);
        EXPECT_EQ(k.LivePoolBlocks(usbdTag), 0u);
        EXPECT_FALSE(k.WmiRegistered(busDevices[i]));
        EXPECT_EQ(khost::InvalidatedRelations(device.Pdo()), 0);
        RemoveBus(i);
    }
}

TEST_F(BusTest, CapabilitiesOfAFailedRequestAreNotUsedForPower)
{
    // The lower driver wrote a power table and then failed the request: the
    // bus keeps nothing of it and sleeps in D3.
    khost::FakeUsbDevice &device = Plug(ModemComposite());
    // If this entry were kept, BusRequestDevicePower would read D1 for S3 and the check for D3
    // below would fail. With nothing kept it finds an unspecified state and maps S0 to D0 and any
    // other system state to D3.
    device.Capabilities().DeviceState[PowerSystemSleeping3] = PowerDeviceD1;
    device.FailCapabilities(STATUS_UNSUCCESSFUL);
    khost::IrpRef caps = k.QueryCapabilities(busDevices[0]);
    ASSERT_TRUE(caps->done);
    EXPECT_EQ(caps->status, STATUS_UNSUCCESSFUL);
    ASSERT_EQ(k.Pnp(busDevices[0], IRP_MN_START_DEVICE)->status, STATUS_SUCCESS);
    k.Settle();

    khost::IrpRef sleep = k.SetSystemPower(busDevices[0], PowerSystemSleeping3);
    k.Settle();
    ASSERT_TRUE(sleep->done);
    EXPECT_EQ(Fdo()->DevicePowerState, PowerDeviceD3);
    EXPECT_EQ(k.RecordedPowerState(busDevices[0]), PowerDeviceD3);
    khost::IrpRef wake = k.SetSystemPower(busDevices[0], PowerSystemWorking);
    k.Settle();
    EXPECT_EQ(Fdo()->DevicePowerState, PowerDeviceD0);
}

TEST_F(BusTest, EnumerationFailureLeavesChildrenUnreported)
{
    khost::FakeUsbDevice &device = Plug(ModemComposite());
    khost::IrpRef caps = k.QueryCapabilities(busDevices[0]);
    ASSERT_TRUE(caps->done);
    khost::IrpRef start = k.Pnp(busDevices[0], IRP_MN_START_DEVICE);
    // Start succeeds before the enumeration has run, so a later enumeration failure cannot show in
    // this status, only in the missing children.
    ASSERT_EQ(start->status, STATUS_SUCCESS);

    // The enumeration has not run yet: the first child's descriptor copy fails.
    k.FailAllocations(kPoolTag, 1);
    k.Settle();
    EXPECT_EQ(khost::InvalidatedRelations(device.Pdo()), 0);
    EXPECT_TRUE(Children().empty());
    // ChildCount covers only children ready to be reported, while Children[] also holds one that
    // was made and left unfinished. Removal has to go by the array, or that object would be left
    // over.
    EXPECT_EQ(Fdo()->ChildCount, 0u);
    EXPECT_NE(Fdo()->Children[0], nullptr);   // made, not reported; removal deletes it
    // The enumeration stops at the first failure and does not try the remaining functions.
    EXPECT_EQ(Fdo()->Children[1], nullptr);
}

TEST_F(BusTest, RestartAfterALowMemoryEnumerationReportsOnlyWholeChildren)
{
    // The first enumeration ends with the first child made but without its
    // descriptor copies; the enumeration of the next start completes it before
    // reporting it.
    khost::FakeUsbDevice &device = Plug(ModemComposite());
    k.QueryCapabilities(busDevices[0]);
    ASSERT_EQ(k.Pnp(busDevices[0], IRP_MN_START_DEVICE)->status, STATUS_SUCCESS);
    k.FailAllocations(kPoolTag, 1);
    k.Settle();
    ASSERT_NE(Fdo()->Children[0], nullptr);
    EXPECT_TRUE(Children().empty());

    EXPECT_EQ(k.Pnp(busDevices[0], IRP_MN_QUERY_STOP_DEVICE)->status, STATUS_SUCCESS);
    // Stopping keeps the unfinished child, so the next enumeration finds it in its slot.
    EXPECT_EQ(k.Pnp(busDevices[0], IRP_MN_STOP_DEVICE)->status, STATUS_SUCCESS);
    ASSERT_EQ(Start(), STATUS_SUCCESS);
    EXPECT_EQ(khost::InvalidatedRelations(device.Pdo()), 1);
    std::vector<PDEVICE_OBJECT> children = Children();
    ASSERT_EQ(children.size(), 4u);
    // The unfinished object is completed and reported; a second object for the same function would
    // leave the first one orphaned.
    EXPECT_EQ(children[0], Fdo()->Children[0]);
    for (PDEVICE_OBJECT child : children) {
        // Fatal checks, because the comparisons below read through both pointers.
        ASSERT_NE(Pdo(child)->DeviceDescriptor, nullptr);
        ASSERT_NE(Pdo(child)->ConfigDescriptor, nullptr);
        EXPECT_EQ(memcmp(Pdo(child)->DeviceDescriptor, Fdo()->DeviceDescriptor, BUS_DEVICE_DESCRIPTOR_SIZE), 0);
        EXPECT_EQ(memcmp(Pdo(child)->ConfigDescriptor, Fdo()->ConfigDescriptor, Fdo()->ConfigDescriptor->wTotalLength),
                  0);
    }
}

TEST_F(BusTest, SurpriseRemovalDuringTheEnumerationReportsNothingAfterIt)
{
    // The modem is pulled, on another processor, while the enumeration makes
    // its first child: the enumeration either finishes first or makes no
    // child; nothing is reported once the surprise removal has been answered.
    khost::FakeUsbDevice &device = Plug(ModemComposite());
    k.QueryCapabilities(busDevices[0]);
    ASSERT_EQ(k.Pnp(busDevices[0], IRP_MN_START_DEVICE)->status, STATUS_SUCCESS);
    // Stays -1 if the hook below never runs, and ASSERT_GE then fails, so the test cannot pass
    // without the removal having happened.
    int reportedAtRemoval = -1;
    // The hook fires when the driver has created a device object, here the first child, which puts
    // the removal in the middle of the enumeration.
    k.AfterCreateDevice(driver, [&] {
        SurpriseRemove(0);
        // Sampled as soon as the surprise removal returns. A report made before that point is
        // allowed, so the later check asks only that the number has not grown.
        reportedAtRemoval = khost::InvalidatedRelations(device.Pdo());
    });
    k.Settle();
    ASSERT_GE(reportedAtRemoval, 0);
    EXPECT_EQ(khost::InvalidatedRelations(device.Pdo()), reportedAtRemoval);
    RemoveBus(0);
    EXPECT_EQ(k.Faults(), std::vector<std::string>());
}

TEST_F(BusTest, RemovalAsksNoPropertyOfAChildPlugAndPlayNeverSaw)
{
    // Children that no bus-relations answer has listed yet are unknown to Plug
    // and Play; asking for their object name stops a real machine.
    struct Case {
        // The two rows stop at different points: one child made and nothing announced, or all
        // children announced but not yet fetched.
        const char *what;
        bool lowMemory;     // the enumeration ends after making the first child
    } cases[] = {
        {"enumeration ended by low memory", true},
        {"enumerated, relations not fetched yet", false},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].what);
        khost::FakeUsbDevice &device = Plug(ModemComposite());
        khost::IrpRef caps = k.QueryCapabilities(busDevices[i]);
        ASSERT_TRUE(caps->done);
        ASSERT_EQ(k.Pnp(busDevices[i], IRP_MN_START_DEVICE)->status, STATUS_SUCCESS);
        if (cases[i].lowMemory) {
            k.FailAllocations(kPoolTag, 1);
        }
        k.Settle();
        ASSERT_NE(Fdo(i)->Children[0], nullptr);
        // The announcement count tells the two rows apart. Children() is not called in this test,
        // since fetching the relations would make the children known to Plug and Play and take
        // away the condition under test.
        EXPECT_EQ(khost::InvalidatedRelations(device.Pdo()), cases[i].lowMemory ? 0 : 1);

        SurpriseRemove(i);
        RemoveBus(i);
        // The host collects forbidden calls as faults, so an empty list shows that removal did not
        // ask for a property of these children.
        EXPECT_EQ(k.Faults(), std::vector<std::string>());
    }
}

TEST_F(BusTest, RestartKeepsTheChildrenWithTheNewPipes)
{
    khost::FakeUsbDevice &device = Plug(ModemComposite());
    ASSERT_EQ(Start(), STATUS_SUCCESS);
    std::vector<PDEVICE_OBJECT> children = Children();
    ASSERT_EQ(children.size(), 4u);
    // The pipe handle belongs to the current configuration selection; the restart selects again,
    // so this one goes stale.
    USBD_PIPE_HANDLE before = Pdo(children[0])->Pipes[1].PipeHandle;
    // Counted with the children complete, so the check after the restart finds both leaked blocks
    // and descriptor copies made twice.
    size_t blocks = k.LivePoolBlocks(kPoolTag);

    EXPECT_EQ(k.Pnp(busDevices[0], IRP_MN_QUERY_STOP_DEVICE)->status, STATUS_SUCCESS);
    EXPECT_EQ(k.Pnp(busDevices[0], IRP_MN_STOP_DEVICE)->status, STATUS_SUCCESS);
    ASSERT_EQ(Start(), STATUS_SUCCESS);

    EXPECT_EQ(device.SelectCount(), 2);
    EXPECT_EQ(Children(), children);
    // The child object stays but its handles must be refreshed, because requests on a handle from
    // the earlier selection would no longer reach a valid pipe.
    EXPECT_NE(Pdo(children[0])->Pipes[1].PipeHandle, before);
    EXPECT_EQ(k.LivePoolBlocks(kPoolTag), blocks);
}

TEST(BusTrace, LongLinesEndInALineFeed)
{
    khost::KHost k;
    // The level is a global that outlives this test, so it is saved here and put back before the
    // final check.
    ULONG level = BusDebugLevel;
    // At level 3 the messages of level 1 and 3 are written, while the one of level 4 is dropped
    // before formatting.
    BusDebugLevel = 3;
    std::string longText(2000, 'x');
    BusDebugPrint(1, "%s %u\n", longText.c_str(), 7u);
    BusDebugPrint(3, "Device Descriptor bLength = %X\n", 18);
    BusDebugPrint(4, "not formatted %s\n", "at all");
    BusDebugLevel = level;
    EXPECT_TRUE(k.Clean());
}

TEST_F(BusTest, HundredAndFirstBusDeviceIsRefused)
{
    // Fills the bus table to its limit. A refused device leaves a null entry in busDevices, which
    // the assertion would catch at once.
    for (int i = 0; i < BUS_MAX_DEVICES; i++) {
        Plug(ModemComposite());
        ASSERT_NE(busDevices.back(), nullptr) << i;
    }
    khost::FakeUsbDevice &extra = Plug(ModemComposite());
    EXPECT_EQ(busDevices.back(), nullptr);
    // The device is the top of its own stack, so the refused attempt left no bus device attached
    // to it.
    EXPECT_EQ(khost::KHost::TopOfStack(extra.Pdo()), extra.Pdo());

    // A removed device's place is taken again.
    RemoveBus(0);
    // AddDevice is called again for the device that was refused, so its success comes from the
    // place that RemoveBus has just freed.
    EXPECT_EQ(k.AddDevice(driver, extra.Pdo()), STATUS_SUCCESS);
    // Replaces the null entry from the refused attempt, so that the list names the bus device now
    // attached.
    busDevices.back() = khost::KHost::TopOfStack(extra.Pdo());
}

TEST_F(BusTest, PendingSurpriseRemovalHoldsOtherEnumerationsBack)
{
    Plug(ModemComposite());
    khost::FakeUsbDevice &second = Plug(ModemComposite());
    ASSERT_EQ(Start(0), STATUS_SUCCESS);
    ASSERT_EQ(Children(0).size(), 4u);

    SurpriseRemove(0);
    // The counter rises at the surprise removal and falls at the remove request that follows. It
    // is shared by all bus devices, which is how the first one holds back the second.
    EXPECT_EQ(BusPendingRemovals, 1);

    // While the first is between surprise removal and removal, the second's
    // enumeration waits and its relations query passes down unanswered.
    ASSERT_EQ(Start(1), STATUS_SUCCESS);
    k.Advance(1000);
    EXPECT_EQ(khost::InvalidatedRelations(second.Pdo()), 0);
    // Preset to success, so the status checked below must come from the relations query itself.
    NTSTATUS status = STATUS_SUCCESS;
    EXPECT_TRUE(Children(1, &status).empty());
    EXPECT_EQ(status, STATUS_NOT_SUPPORTED);

    RemoveBus(0);
    EXPECT_EQ(BusPendingRemovals, 0);
    // No new start is sent: the waiting enumeration carries on by itself once the counter is back
    // at 0 and time moves on.
    k.Advance(100);
    EXPECT_EQ(khost::InvalidatedRelations(second.Pdo()), 1);
    EXPECT_EQ(Children(1).size(), 4u);
}

TEST_F(BusTest, RemovalWithoutSurpriseLeavesTheCounterAlone)
{
    Plug(ModemComposite());
    ASSERT_EQ(Start(), STATUS_SUCCESS);
    RemoveBus(0);
    // Only a surprise removal raises the counter, so a removal that lowered it regardless would
    // leave -1 here and upset the wait of other bus devices.
    EXPECT_EQ(BusPendingRemovals, 0);
}

TEST_F(BusTest, RemovalRightAfterStartWaitsForTheEnumeration)
{
    // The enumeration is queued but has not run when the remove request comes.
    khost::FakeUsbDevice &device = Plug(ModemComposite());
    khost::IrpRef caps = k.QueryCapabilities(busDevices[0]);
    khost::IrpRef start = k.Pnp(busDevices[0], IRP_MN_START_DEVICE);
    ASSERT_EQ(start->status, STATUS_SUCCESS);
    // Sent without a Settle in between, so the work item is still queued. The removal has to wait
    // for it, because the enumeration uses the extension that goes away with the bus device.
    RemoveBus(0);
    // No thread of the host is left, neither the enumeration's nor one still waiting in the
    // removal.
    EXPECT_EQ(k.LiveThreads(), 0);
    (void)device;
}

}  // namespace
}  // namespace bustest
