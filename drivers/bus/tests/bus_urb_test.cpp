// USB requests of a child's function driver: answered from the saved
// configuration with only the function's interfaces, or passed to the modem.
#include "bus_fixture.hpp"

#include <cstring>

namespace bustest {
namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardSize = 64;

// A request block in a buffer with guard bytes after the length it claims.
struct GuardedUrb {
    // The initialisers read the parameter size, not the member, which is set after bytes. The
    // first size bytes are then zeroed, so the guard fill remains only in the 64 bytes behind
    // them.
    explicit GuardedUrb(size_t size) : bytes(size + kGuardSize, kGuard), size(size)
    {
        memset(bytes.data(), 0, size);
    }
    // Points into bytes, so bytes must not be resized while a request is in use.
    PURB Urb() { return (PURB)bytes.data(); }
    // Notices a write past size only within the 64 guard bytes, and only if it changes their
    // value.
    bool GuardIntact() const
    {
        for (size_t i = size; i < bytes.size(); i++) {
            if (bytes[i] != kGuard) {
                return false;
            }
        }
        return true;
    }
    std::vector<uint8_t> bytes;
    size_t size;
};

// Each test starts with a started modem and its four children. children[0] has interfaces 0 and 1,
// children[1] has interface 2 and children[3] has interface 4.
class BusUrbTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        Plug(ModemComposite());
        ASSERT_EQ(Start(), STATUS_SUCCESS);
        children = Children();
        ASSERT_EQ(children.size(), 4u);
    }

    // Returns the status of the IRP; the one in the URB header is separate and is left for the
    // caller to check. The URB often lives on the caller's stack, so the request has to be
    // finished before this returns.
    NTSTATUS Submit(PDEVICE_OBJECT child, PURB urb)
    {
        khost::IrpRef call =
            k.Send(child, IRP_MJ_INTERNAL_DEVICE_CONTROL, 0, [urb](PIRP, PIO_STACK_LOCATION stack) {
                // The USB stack takes the URB pointer of this control code from Argument1, not
                // from an input buffer.
                stack->Parameters.Others.Argument1 = urb;
                stack->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
            });
        k.Settle();
        EXPECT_TRUE(call->done);
        return call->status;
    }

    // The size of buffer is the length asked for, and on return it is the length the answer
    // reported. A 64-byte buffer comes back as 18 bytes for a device descriptor.
    NTSTATUS GetDescriptor(PDEVICE_OBJECT child, UCHAR type, std::vector<uint8_t> &buffer)
    {
        URB request{};
        UsbBuildGetDescriptorRequest(&request, (USHORT)sizeof(struct _URB_CONTROL_DESCRIPTOR_REQUEST), type, 0, 0,
                                     buffer.data(), nullptr, (ULONG)buffer.size(), nullptr);
        NTSTATUS status = Submit(child, &request);
        buffer.resize(request.UrbControlDescriptorRequest.TransferBufferLength);
        return status;
    }

    // The configuration a child shows, read as a function driver reads it.
    std::vector<uint8_t> FunctionConfiguration(PDEVICE_OBJECT child)
    {
        // The 9 bytes are the configuration descriptor alone; its wTotalLength then gives the size
        // for the second read. The checks are EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        std::vector<uint8_t> header(9);
        EXPECT_EQ(GetDescriptor(child, USB_CONFIGURATION_DESCRIPTOR_TYPE, header), STATUS_SUCCESS);
        std::vector<uint8_t> full(((PUSB_CONFIGURATION_DESCRIPTOR)header.data())->wTotalLength);
        EXPECT_EQ(GetDescriptor(child, USB_CONFIGURATION_DESCRIPTOR_TYPE, full), STATUS_SUCCESS);
        return full;
    }

    std::vector<PDEVICE_OBJECT> children;
};

TEST_F(BusUrbTest, DeviceDescriptorIsTheDevicesOwn)
{
    // Larger than the descriptor and filled with 0xEE, so comparing whole vectors checks the
    // returned length as well as the contents.
    std::vector<uint8_t> buffer(64, 0xEE);
    ASSERT_EQ(GetDescriptor(children[0], USB_DEVICE_DESCRIPTOR_TYPE, buffer), STATUS_SUCCESS);
    EXPECT_EQ(buffer, khost::UsbDeviceDescriptor(kVendor, kProduct, 1));

    // A buffer shorter than the descriptor is no error: the request succeeds and 8 bytes are
    // reported.
    std::vector<uint8_t> small(8);
    ASSERT_EQ(GetDescriptor(children[0], USB_DEVICE_DESCRIPTOR_TYPE, small), STATUS_SUCCESS);
    EXPECT_EQ(small.size(), 8u);
}

TEST_F(BusUrbTest, ConfigurationShowsOnlyTheFunctionsInterfaces)
{
    std::vector<uint8_t> header(9);
    ASSERT_EQ(GetDescriptor(children[0], USB_CONFIGURATION_DESCRIPTOR_TYPE, header), STATUS_SUCCESS);
    ASSERT_EQ(header.size(), 9u);

    // The same builder made this part of the composite, so the child must show identical bytes
    // under a header of its own: 2 interfaces instead of 5, and a total length to match.
    khost::UsbConfiguration modem;
    std::vector<uint8_t> expected = AddModemFunction(modem).Build();
    EXPECT_EQ(((PUSB_CONFIGURATION_DESCRIPTOR)header.data())->wTotalLength, expected.size());
    EXPECT_EQ(((PUSB_CONFIGURATION_DESCRIPTOR)header.data())->bNumInterfaces, 2);
    EXPECT_EQ(FunctionConfiguration(children[0]), expected);

    // The interface keeps its number 2 from the modem and is not renumbered from 0.
    EXPECT_EQ(FunctionConfiguration(children[1]), khost::UsbConfiguration()
                                                      .Interface(2, 0, 0xFF, 0x00, 0x00)
                                                      .Endpoint(kPortIn, USB_ENDPOINT_TYPE_BULK, 64)
                                                      .Endpoint(kPortOut, USB_ENDPOINT_TYPE_BULK, 64)
                                                      .Build());
    // The last interface reaches to the end of the configuration.
    EXPECT_EQ(FunctionConfiguration(children[3]), khost::UsbConfiguration()
                                                      .Interface(4, 0, 0x08, 0x06, 0x50)
                                                      .Endpoint(kStorageIn, USB_ENDPOINT_TYPE_BULK, 64)
                                                      .Endpoint(kStorageOut, USB_ENDPOINT_TYPE_BULK, 64)
                                                      .Build());
}

TEST_F(BusUrbTest, StringDescriptorsAreRefused)
{
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(GetDescriptor(children[0], USB_STRING_DESCRIPTOR_TYPE, buffer), STATUS_UNSUCCESSFUL);
}

TEST_F(BusUrbTest, SelectConfigurationGivesTheRealPipes)
{
    std::vector<uint8_t> config = FunctionConfiguration(children[0]);
    auto *descriptor = (PUSB_CONFIGURATION_DESCRIPTOR)config.data();
    // Two entries for the two interfaces; the third stays zero and ends the list for
    // USBD_CreateConfigurationRequestEx.
    USBD_INTERFACE_LIST_ENTRY list[3] = {};
    list[0].InterfaceDescriptor = USBD_ParseConfigurationDescriptorEx(descriptor, descriptor, -1, -1, -1, -1, -1);
    // Each -1 matches anything, so the search returns the next interface descriptor. Starting 9
    // bytes on, the length of the first one, keeps it from finding that one again.
    list[1].InterfaceDescriptor = USBD_ParseConfigurationDescriptorEx(
        descriptor, (PUCHAR)list[0].InterfaceDescriptor + 9, -1, -1, -1, -1, -1);
    PURB built = USBD_CreateConfigurationRequestEx(descriptor, list);
    ASSERT_NE(built, nullptr);

    // The copy is exactly as long as the request claims, so a driver writing beyond that length
    // hits the guard. The pool block must be freed here, as TearDown checks for leftovers.
    GuardedUrb urb(built->UrbHeader.Length);
    memcpy(urb.Urb(), built, built->UrbHeader.Length);
    ExFreePool(built);
    urb.Urb()->UrbSelectConfiguration.ConfigurationDescriptor = descriptor;
    // This handle and the status below are junk, so the null and the success checked later must
    // have been written by the driver.
    urb.Urb()->UrbSelectConfiguration.ConfigurationHandle = (USBD_CONFIGURATION_HANDLE)1;
    urb.Urb()->UrbHeader.Status = (USBD_STATUS)0xDEAD;

    ASSERT_EQ(Submit(children[0], urb.Urb()), STATUS_SUCCESS);
    EXPECT_TRUE(urb.GuardIntact());
    EXPECT_EQ(urb.Urb()->UrbHeader.Status, USBD_STATUS_SUCCESS);
    EXPECT_EQ(urb.Urb()->UrbSelectConfiguration.ConfigurationHandle, nullptr);
    // The one selection counted was made before this request.
    EXPECT_EQ(usb[0]->SelectCount(), 1);   // answered here, not by the modem

    auto *control = &urb.Urb()->UrbSelectConfiguration.Interface;
    EXPECT_EQ(control->InterfaceNumber, 0);
    EXPECT_EQ(control->Class, 2);
    ASSERT_EQ(control->NumberOfPipes, 1u);
    EXPECT_EQ(control->Pipes[0].EndpointAddress, kModemInterrupt);
    EXPECT_EQ(control->Pipes[0].MaximumTransferSize, (ULONG)BUS_SINGLE_PIPE_TRANSFER);
    EXPECT_NE(control->Pipes[0].PipeHandle, nullptr);

    // Interface entries vary in size with their pipes, so the next one is found by adding the
    // Length of the current one.
    auto *data = (PUSBD_INTERFACE_INFORMATION)((PUCHAR)control + control->Length);
    EXPECT_EQ(data->InterfaceNumber, 1);
    ASSERT_EQ(data->NumberOfPipes, 2u);
    // Pipes is declared with one element, so the second pipe is reached through a pointer to the
    // first.
    PUSBD_PIPE_INFORMATION pipes = &data->Pipes[0];
    EXPECT_EQ(pipes[0].EndpointAddress, kModemIn);
    EXPECT_EQ(pipes[1].EndpointAddress, kModemOut);
    EXPECT_EQ(pipes[1].MaximumTransferSize, (ULONG)BUS_LARGE_TRANSFER);

    // The handles are the modem's own: a transfer on one reaches the modem.
    std::vector<uint8_t> bytes = {'A', 'T', '\r'};
    URB transfer{};
    // Transfer flags of 0 leave out the IN direction bit, which makes this a write.
    UsbBuildInterruptOrBulkTransferRequest(&transfer, (USHORT)sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER),
                                           pipes[1].PipeHandle, bytes.data(), nullptr, (ULONG)bytes.size(), 0,
                                           nullptr);
    EXPECT_EQ(Submit(children[0], &transfer), STATUS_SUCCESS);
    EXPECT_EQ(usb[0]->TakeOut(kModemOut), bytes);
}

TEST_F(BusUrbTest, SelectConfigurationTooShortIsRefusedUntouched)
{
    // Built for the data interface only, while the function has two.
    size_t size = GET_SELECT_CONFIGURATION_REQUEST_SIZE(1, 2);
    // Room for one interface entry and two pipes, while the function needs two entries and three
    // pipes.
    GuardedUrb urb(size);
    std::vector<uint8_t> config = FunctionConfiguration(children[0]);
    urb.Urb()->UrbHeader.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    urb.Urb()->UrbHeader.Length = (USHORT)size;
    urb.Urb()->UrbSelectConfiguration.ConfigurationDescriptor = (PUSB_CONFIGURATION_DESCRIPTOR)config.data();
    std::vector<uint8_t> before = urb.bytes;

    EXPECT_EQ(Submit(children[0], urb.Urb()), STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(urb.GuardIntact());
    // Compares from behind the URB header, because the driver may set the status in it. Everything
    // after it, guard bytes included, must be as before.
    EXPECT_TRUE(std::equal(before.begin() + sizeof(struct _URB_HEADER), before.end(),
                           urb.bytes.begin() + sizeof(struct _URB_HEADER)));
}

TEST_F(BusUrbTest, SelectInterfaceAnswersTheInterfaceItNames)
{
    size_t size = GET_SELECT_INTERFACE_REQUEST_SIZE(2);
    GuardedUrb urb(size);
    urb.Urb()->UrbHeader.Function = URB_FUNCTION_SELECT_INTERFACE;
    urb.Urb()->UrbHeader.Length = (USHORT)size;
    urb.Urb()->UrbSelectInterface.Interface.Length = (USHORT)GET_USBD_INTERFACE_SIZE(2);
    // Only the length and the number are filled in; the pipe count is still 0, so the 2 read back
    // comes from the driver.
    urb.Urb()->UrbSelectInterface.Interface.InterfaceNumber = 1;
    ASSERT_EQ(Submit(children[0], urb.Urb()), STATUS_SUCCESS);
    EXPECT_TRUE(urb.GuardIntact());
    EXPECT_EQ(urb.Urb()->UrbSelectInterface.Interface.InterfaceNumber, 1);
    ASSERT_EQ(urb.Urb()->UrbSelectInterface.Interface.NumberOfPipes, 2u);
    PUSBD_PIPE_INFORMATION pipes = &urb.Urb()->UrbSelectInterface.Interface.Pipes[0];
    EXPECT_EQ(pipes[0].EndpointAddress, kModemIn);
    EXPECT_EQ(pipes[1].EndpointAddress, kModemOut);

    // Too short for the interface's two pipes, or an interface of another
    // function: refused, nothing written past the request.
    GuardedUrb shortUrb(GET_SELECT_INTERFACE_REQUEST_SIZE(1));
    // One pipe fits here, but interface 1 has two, kModemIn and kModemOut.
    shortUrb.Urb()->UrbHeader.Function = URB_FUNCTION_SELECT_INTERFACE;
    shortUrb.Urb()->UrbHeader.Length = (USHORT)shortUrb.size;
    shortUrb.Urb()->UrbSelectInterface.Interface.InterfaceNumber = 1;
    EXPECT_EQ(Submit(children[0], shortUrb.Urb()), STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(shortUrb.GuardIntact());

    GuardedUrb other(size);
    other.Urb()->UrbHeader.Function = URB_FUNCTION_SELECT_INTERFACE;
    other.Urb()->UrbHeader.Length = (USHORT)size;
    // Interface 2 exists in the modem and also has two pipes, so the request is long enough, but
    // it belongs to children[1]. The number has to be matched against the child's own interfaces.
    other.Urb()->UrbSelectInterface.Interface.InterfaceNumber = 2;
    EXPECT_EQ(Submit(children[0], other.Urb()), STATUS_INVALID_PARAMETER);
}

TEST_F(BusUrbTest, UnconfigureAndOtherRequestsReachTheModem)
{
    // The zeroed request leaves ConfigurationDescriptor null, which asks to unconfigure the device
    // and not to select a configuration.
    URB unconfigure{};
    unconfigure.UrbHeader.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    unconfigure.UrbHeader.Length = (USHORT)sizeof(struct _URB_SELECT_CONFIGURATION);
    EXPECT_EQ(Submit(children[1], &unconfigure), STATUS_SUCCESS);
    // One selection from before the test and this one, so unlike a select with a descriptor it was
    // passed on.
    EXPECT_EQ(usb[0]->SelectCount(), 2);

    URB classRequest{};
    classRequest.UrbHeader.Function = URB_FUNCTION_CLASS_INTERFACE;
    classRequest.UrbHeader.Length = (USHORT)sizeof(struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST);
    classRequest.UrbControlVendorClassRequest.Request = 0x22;
    classRequest.UrbControlVendorClassRequest.Value = 3;
    EXPECT_EQ(Submit(children[0], &classRequest), STATUS_SUCCESS);
    // Exactly one entry, so neither the start nor the unconfigure request above shows up in this
    // list.
    ASSERT_EQ(usb[0]->ControlRequests().size(), 1u);
    EXPECT_EQ(usb[0]->ControlRequests()[0].request, 0x22);
}

}  // namespace
}  // namespace bustest
