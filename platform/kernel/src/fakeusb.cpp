// A fake USB device below a driver under test.
#include <khost/fakeusb.hpp>

#include "state.hpp"

#include <algorithm>
#include <cstring>

namespace khost {

using namespace detail;

namespace {

// The device extension holds nothing but a pointer back to the C++ object, which the constructor
// stores there. The read is valid only between the end of the constructor and the deletion of the
// device object.
FakeUsbDevice *DeviceOf(PDEVICE_OBJECT device) { return *(FakeUsbDevice **)device->DeviceExtension; }

NTSTATUS FakeDispatch(PDEVICE_OBJECT device, PIRP irp) { return DeviceOf(device)->Dispatch(irp); }

// Installed by Wait on queued transfers. IoCancelIrp calls it with the cancel spin lock held, so
// the lock goes first, at the IRQL saved in the request. Completing the request under the lock
// would run the driver's completion routine with it held.
void FakeCancel(PDEVICE_OBJECT device, PIRP irp)
{
    IoReleaseCancelSpinLock(irp->CancelIrql);
    DeviceOf(device)->CancelTransfer(irp);
}

// Reads the current stack location, which belongs to this device only until the request is
// completed. Fetch the URB before IoCompleteRequest and don't go back for it afterwards.
PURB UrbOf(PIRP irp) { return (PURB)IoGetCurrentIrpStackLocation(irp)->Parameters.Others.Argument1; }

// Pads to two digits so that log entries have a fixed form: minor code 0 gives "0x00" and 0x17
// gives "0x17". Tests that compare log text depend on this.
std::string Hex(unsigned value)
{
    char text[16];
    snprintf(text, sizeof(text), "0x%02x", value);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- descriptors

std::vector<uint8_t> UsbDeviceDescriptor(uint16_t vendor, uint16_t product, uint8_t configurations)
{
    // Descriptor fields of two bytes go low byte first, so vendor 0x1234 is stored as 0x34, 0x12.
    // The leading 18 is the descriptor's own length and has to match the number of bytes listed.
    return {18,   USB_DEVICE_DESCRIPTOR_TYPE, 0x00, 0x02, 0x00, 0x00, 0x00, 64, (uint8_t)vendor,
            (uint8_t)(vendor >> 8), (uint8_t)product, (uint8_t)(product >> 8), 0x00, 0x01, 1, 2, 0,
            configurations};
}

UsbConfiguration &UsbConfiguration::Interface(uint8_t number, uint8_t alternate, uint8_t cls, uint8_t subClass,
                                              uint8_t protocol)
{
    // Keeps the index of the part rather than a pointer, because parts_ moves its elements as it
    // grows. Endpoint uses the index to raise the endpoint count, Build to read the interface
    // number.
    interfaces_.push_back(parts_.size());
    parts_.push_back({9, USB_INTERFACE_DESCRIPTOR_TYPE, number, alternate, 0, cls, subClass, protocol, 0});
    return *this;
}

UsbConfiguration &UsbConfiguration::Endpoint(uint8_t address, uint8_t attributes, uint16_t maxPacket,
                                             uint8_t interval)
{
    // Byte 4 of an interface descriptor is its endpoint count. It starts at 0 and goes up by one
    // here for the interface added last, so calls must follow the order interface, then its
    // endpoints. An endpoint added before any interface is emitted but not counted.
    if (!interfaces_.empty()) {
        parts_[interfaces_.back()][4]++;
    }
    parts_.push_back({7, USB_ENDPOINT_DESCRIPTOR_TYPE, address, attributes, (uint8_t)maxPacket,
                      (uint8_t)(maxPacket >> 8), interval});
    return *this;
}

// Appends the bytes as they are, for descriptors the other methods don't make. Nothing is counted
// or checked, so an endpoint or interface passed in this way changes neither the endpoint count
// nor the interface count.
UsbConfiguration &UsbConfiguration::Raw(const std::vector<uint8_t> &descriptor)
{
    parts_.push_back(descriptor);
    return *this;
}

std::vector<uint8_t> UsbConfiguration::Build(uint8_t value) const
{
    // The header counts distinct interface numbers, since alternate settings share one. Interface
    // 0 with alternates 0 and 1 plus interface 1 gives three descriptors but a count of 2.
    std::vector<uint8_t> numbers;
    for (size_t index : interfaces_) {
        if (std::find(numbers.begin(), numbers.end(), parts_[index][2]) == numbers.end()) {
            numbers.push_back(parts_[index][2]);
        }
    }
    std::vector<uint8_t> out = {9, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, (uint8_t)numbers.size(), value, 0,
                                0x80, 50};
    for (const auto &part : parts_) {
        out.insert(out.end(), part.begin(), part.end());
    }
    // The total length can be filled in only when all parts are in. One interface with two
    // endpoints gives 9 + 9 + 7 + 7 = 32, stored as 32, 0; a total of 300 would be stored as 0x2C,
    // 0x01.
    out[2] = (uint8_t)out.size();
    out[3] = (uint8_t)(out.size() >> 8);
    return out;
}

// ---------------------------------------------------------------- the device

FakeUsbDevice::FakeUsbDevice(KHost &host, std::vector<uint8_t> deviceDescriptor,
                             std::vector<std::vector<uint8_t>> configurations, std::u16string instanceId)
    : host_(host), deviceDescriptor_(std::move(deviceDescriptor)), configurations_(std::move(configurations))
{
    // Shared by all fake devices in the process and never reset, so names and handles don't repeat
    // from one test to the next. The first device gets \Device\USBPDO-1 and the handle 0xD0000001.
    static int counter;
    driver_ = host_.CreateDriverObject(u"khostusb");
    // Every major function leads to the same routine, so Dispatch sees all requests and must
    // complete each of them, including the kinds it doesn't know.
    for (auto &routine : driver_->MajorFunction) {
        routine = FakeDispatch;
    }
    std::u16string name = u"\\Device\\USBPDO-" + Widen(std::to_string(++counter));
    UNICODE_STRING unicodeName;
    // The string borrows the characters of the local name and counts no terminator in either
    // length. It is good only for the IoCreateDevice call below.
    unicodeName.Buffer = (PWSTR)name.c_str();
    unicodeName.Length = (USHORT)(name.size() * sizeof(WCHAR));
    unicodeName.MaximumLength = unicodeName.Length;
    IoCreateDevice(driver_, sizeof(FakeUsbDevice *), &unicodeName, FILE_DEVICE_UNKNOWN, 0, FALSE, &pdo_);
    *(FakeUsbDevice **)pdo_->DeviceExtension = this;
    // IoCreateDevice hands out devices with DO_DEVICE_INITIALIZING set, and the creator has to
    // clear it once the extension is filled in.
    pdo_->Flags = (pdo_->Flags & ~DO_DEVICE_INITIALIZING) | DO_BUS_ENUMERATED_DEVICE | DO_POWER_PAGABLE;
    Data(pdo_)->instanceId = instanceId;
    deviceHandle_ = (PVOID)(uintptr_t)(0xD0000000u + counter);

    capabilities_.Size = sizeof(DEVICE_CAPABILITIES);
    capabilities_.Version = 1;
    capabilities_.DeviceD1 = 1;
    capabilities_.DeviceD2 = 1;
    capabilities_.WakeFromD0 = 1;
    capabilities_.WakeFromD1 = 1;
    capabilities_.WakeFromD2 = 1;
    capabilities_.WakeFromD3 = 1;
    capabilities_.Removable = 0;
    capabilities_.SurpriseRemovalOK = 0;
    capabilities_.UniqueID = 1;
    capabilities_.DeviceState[PowerSystemUnspecified] = PowerDeviceUnspecified;
    capabilities_.DeviceState[PowerSystemWorking] = PowerDeviceD0;
    // S1 maps to D1, and S2 through shutdown map to D2. This agrees with the wake settings below,
    // where the device can wake the system from S3 while it is in D2.
    for (int state = PowerSystemSleeping1; state <= PowerSystemShutdown; state++) {
        capabilities_.DeviceState[state] = state == PowerSystemSleeping1 ? PowerDeviceD1 : PowerDeviceD2;
    }
    capabilities_.SystemWake = PowerSystemSleeping3;
    capabilities_.DeviceWake = PowerDeviceD2;
    capabilities_.D1Latency = 10;
    capabilities_.D2Latency = 20;
    capabilities_.D3Latency = 30;
}

FakeUsbDevice::~FakeUsbDevice()
{
    // The host's destructor frees the device and driver objects that are left. If it ran first,
    // pdo_ and driver_ point to freed memory and must not be touched.
    if (!HostAlive()) {
        return;
    }
    for (auto &entry : endpoints_) {
        // Takes the cancel routine off each queued request, because a later cancel would otherwise
        // call into this destroyed object. The requests aren't completed here, so KHost::Leaks
        // still reports them.
        for (PIRP irp : entry.second.waiting) {
            IoSetCancelRoutine(irp, nullptr);
        }
        entry.second.waiting.clear();
    }
    if (pdo_->AttachedDevice != nullptr) {
        Fault("fake USB device destroyed while a device is attached to it");
        pdo_->AttachedDevice = nullptr;
    }
    // The device goes before the driver object it was created for, which it refers to.
    IoDeleteDevice(pdo_);
    host_.DeleteDriverObject(driver_);
}

std::u16string FakeUsbDevice::HardwareKey() const { return host_.DeviceKeyPath(pdo_); }

// Completes the request at the bottom of the stack. URBs go to HandleUrb, which completes them now
// or later; every other request is completed at the end of this method with the status left in the
// request.
NTSTATUS FakeUsbDevice::Dispatch(PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    switch (stack->MajorFunction) {
    case IRP_MJ_INTERNAL_DEVICE_CONTROL:
        if (stack->Parameters.DeviceIoControl.IoControlCode == IOCTL_INTERNAL_USB_SUBMIT_URB) {
            // Returns instead of breaking out of the switch, because HandleUrb takes over
            // completion. Falling through to the common end would complete the request twice.
            return HandleUrb(irp, UrbOf(irp));
        }
        irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
        break;

    case IRP_MJ_PNP:
        log_.push_back("PNP " + Hex(stack->MinorFunction));
        switch (stack->MinorFunction) {
        case IRP_MN_QUERY_CAPABILITIES: {
            PDEVICE_CAPABILITIES out = stack->Parameters.DeviceCapabilities.Capabilities;
            // The whole structure is overwritten, so the caller's size and version are saved and
            // put back. The data is filled in even when capabilitiesStatus_ is a failure, so a
            // driver has to go by the status.
            USHORT size = out->Size;
            USHORT version = out->Version;
            *out = capabilities_;
            out->Size = size;
            out->Version = version;
            irp->IoStatus.Status = capabilitiesStatus_;
            break;
        }
        case IRP_MN_START_DEVICE:
        case IRP_MN_STOP_DEVICE:
        case IRP_MN_QUERY_STOP_DEVICE:
        case IRP_MN_CANCEL_STOP_DEVICE:
        case IRP_MN_QUERY_REMOVE_DEVICE:
        case IRP_MN_CANCEL_REMOVE_DEVICE:
        case IRP_MN_SURPRISE_REMOVAL:
        case IRP_MN_REMOVE_DEVICE:
            irp->IoStatus.Status = STATUS_SUCCESS;
            break;
        default:
            // The status set by the sender stays, which for requests sent through KHost is
            // STATUS_NOT_SUPPORTED unless a driver above changed it.
            break;  // as it came
        }
        break;

    case IRP_MJ_POWER:
        if (stack->MinorFunction == IRP_MN_SET_POWER) {
            if (stack->Parameters.Power.Type == DevicePowerState) {
                DEVICE_POWER_STATE state = stack->Parameters.Power.State.DeviceState;
                // The enumeration starts with an unspecified state at 0, so D0 is 1 and D3 is 4.
                // Subtracting one gives the usual name, and S0 to S5 are handled the same way
                // below.
                log_.push_back("POWER D" + std::to_string((int)state - 1));
                // Takes effect at once, so a transfer submitted after this point is refused by
                // Transfer, even before the waiting ones have been ended.
                power_ = state;
                if (state != PowerDeviceD0) {
                    // Transfers still waiting end as the device goes down.
                    host_.Defer([this] { FailAllWaiting(STATUS_DEVICE_POWERED_OFF, USBD_STATUS_DEV_NOT_RESPONDING); });
                }
            } else {
                log_.push_back("POWER S" + std::to_string((int)stack->Parameters.Power.State.SystemState - 1));
            }
        } else {
            log_.push_back("POWER " + Hex(stack->MinorFunction));
        }
        // Must come before completion, since the power request may be gone once IoCompleteRequest
        // returns.
        PoStartNextPowerIrp(irp);
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;

    case IRP_MJ_SYSTEM_CONTROL:
        break;  // not a WMI provider: as it came

    case IRP_MJ_CREATE:
    case IRP_MJ_CLOSE:
    case IRP_MJ_CLEANUP:
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;

    default:
        irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
        break;
    }
    // Copied out first, because the request may be freed during completion and can't be read for
    // the return value afterwards.
    NTSTATUS status = irp->IoStatus.Status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// Completes the request inside the dispatch call and returns the same status, so it is not marked
// pending. For a failed bulk or interrupt transfer the length is set to 0 to show that nothing
// moved; other URBs have no such field to clear, hence the check of the function code.
NTSTATUS FakeUsbDevice::Now(PIRP irp, NTSTATUS status, USBD_STATUS urbStatus)
{
    PURB urb = UrbOf(irp);
    urb->UrbHeader.Status = urbStatus;
    if (urb->UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER && !NT_SUCCESS(status)) {
        urb->UrbBulkOrInterruptTransfer.TransferBufferLength = 0;
    }
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// Marks the request pending and completes it from deferred work, so the driver sees STATUS_PENDING
// first, as with a real bus. Only the IRP status is set here: the caller must have written the URB
// status and lengths already.
NTSTATUS FakeUsbDevice::Later(PIRP irp, NTSTATUS status)
{
    IoMarkIrpPending(irp);
    host_.Defer([irp, status] {
        irp->IoStatus.Status = status;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
    });
    return STATUS_PENDING;
}

NTSTATUS FakeUsbDevice::HandleUrb(PIRP irp, PURB urb)
{
    // Checked before the function code, so after Unplug no URB gets through, not even an abort or
    // a configuration request.
    if (unplugged_) {
        return Now(irp, unplugStatus_, unplugUrbStatus_);
    }
    urb->UrbHeader.UsbdDeviceHandle = deviceHandle_;
    switch (urb->UrbHeader.Function) {
    case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE: {
        auto &request = urb->UrbControlDescriptorRequest;
        const std::vector<uint8_t> *source = nullptr;
        if (request.DescriptorType == USB_DEVICE_DESCRIPTOR_TYPE) {
            source = &deviceDescriptor_;
        } else if (request.DescriptorType == USB_CONFIGURATION_DESCRIPTOR_TYPE &&
                   request.Index < configurations_.size()) {
            source = &configurations_[request.Index];
        }
        // An unknown descriptor type or a configuration index past the end is answered like a
        // stalled control request, with length 0.
        if (source == nullptr) {
            request.TransferBufferLength = 0;
            urb->UrbHeader.Status = USBD_STATUS_STALL_PID;
            return Later(irp, STATUS_UNSUCCESSFUL);
        }
        // Copies at most what the caller has room for and reports the number of bytes copied. With
        // a 9-byte buffer a driver gets only the configuration header, from which it can read the
        // total length for a second request.
        ULONG length = std::min<ULONG>(request.TransferBufferLength, (ULONG)source->size());
        memcpy(request.TransferBuffer, source->data(), length);
        request.TransferBufferLength = length;
        urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
        return Later(irp, STATUS_SUCCESS);
    }

    case URB_FUNCTION_SELECT_CONFIGURATION:
        return SelectConfiguration(irp, urb);

    case URB_FUNCTION_SELECT_INTERFACE:
        return SelectInterface(irp, urb);

    case URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL:
    case URB_FUNCTION_ABORT_PIPE: {
        Pipe *pipe = FindPipe(urb->UrbPipeRequest.PipeHandle);
        if (pipe == nullptr) {
            return Now(irp, STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PIPE_HANDLE);
        }
        if (urb->UrbHeader.Function == URB_FUNCTION_ABORT_PIPE) {
            Endpoint &endpoint = endpoints_[pipe->endpoint];
            // Ends the queued transfers before the abort itself, which completes from deferred
            // work. TakeWaiting removes the entry whatever it returns, so each turn shortens the
            // queue.
            while (!endpoint.waiting.empty()) {
                PIRP waiting = endpoint.waiting.front();
                if (TakeWaiting(waiting)) {
                    Finish(waiting, STATUS_CANCELLED, USBD_STATUS_CANCELED, 0);
                }
            }
        } else {
            // A reset leaves waiting transfers and queued data alone; it is only counted, for
            // Resets.
            endpoints_[pipe->endpoint].resets++;
        }
        urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
        return Later(irp, STATUS_SUCCESS);
    }

    case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER:
        return Transfer(irp, urb);

    case URB_FUNCTION_CLASS_DEVICE:
    case URB_FUNCTION_CLASS_INTERFACE:
    case URB_FUNCTION_CLASS_ENDPOINT:
    case URB_FUNCTION_VENDOR_DEVICE:
    case URB_FUNCTION_VENDOR_INTERFACE:
    case URB_FUNCTION_VENDOR_ENDPOINT: {
        auto &request = urb->UrbControlVendorClassRequest;
        UsbControlRequest record;
        record.function = urb->UrbHeader.Function;
        record.request = request.Request;
        record.value = request.Value;
        record.index = request.Index;
        record.flags = request.TransferFlags;
        // Only data going to the device is recorded, as a copy, because the driver's buffer may be
        // gone when the test looks. For requests in the other direction the buffer is left as the
        // driver set it.
        if (!(request.TransferFlags & USBD_TRANSFER_DIRECTION_IN) && request.TransferBuffer != nullptr) {
            auto *bytes = (const uint8_t *)request.TransferBuffer;
            record.data.assign(bytes, bytes + request.TransferBufferLength);
        }
        // Recorded before the outcome is decided, so requests made to fail by FailControlRequests
        // show up in the record too.
        control_.push_back(record);
        urb->UrbHeader.Status = controlUrbStatus_;
        return Later(irp, controlStatus_);
    }

    default:
        return Now(irp, STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_URB_FUNCTION);
    }
}

// Looks up the interface and alternate setting named in info, fills in its class data and makes a
// Pipe for each endpoint that fits. Returns false when the configuration has no such setting. On
// return NumberOfPipes is the number of pipes filled in.
bool FakeUsbDevice::FillInterface(PUSB_CONFIGURATION_DESCRIPTOR config, PUSBD_INTERFACE_INFORMATION info,
                                  size_t room)
{
    PUSB_INTERFACE_DESCRIPTOR descriptor = USBD_ParseConfigurationDescriptorEx(
        config, config, info->InterfaceNumber, info->AlternateSetting, -1, -1, -1);
    if (descriptor == nullptr) {
        return false;
    }
    size_t fixed = offsetof(USBD_INTERFACE_INFORMATION, Pipes);
    // The number of pipe entries the caller's memory can hold: the bytes after the fixed part,
    // divided by the entry size. Room no larger than the fixed part gives 0, which also avoids
    // wrapping below zero in the subtraction.
    size_t pipeRoom = room > fixed ? (room - fixed) / sizeof(USBD_PIPE_INFORMATION) : 0;
    info->Class = descriptor->bInterfaceClass;
    info->SubClass = descriptor->bInterfaceSubClass;
    info->Protocol = descriptor->bInterfaceProtocol;
    info->InterfaceHandle = (PVOID)(uintptr_t)(0x1000 + descriptor->bInterfaceNumber);

    auto *position = (PUCHAR)descriptor + descriptor->bLength;
    PUCHAR end = (PUCHAR)config + config->wTotalLength;
    ULONG pipe = 0;
    // Walks the descriptors that follow the interface, up to the next interface descriptor or the
    // end. Class-specific ones are stepped over by their length. A length below 2 ends the walk,
    // since a length of 0 would never move on.
    while (position + 2 <= end && position[0] >= 2 && position + position[0] <= end &&
           position[1] != USB_INTERFACE_DESCRIPTOR_TYPE) {
        if (position[1] == USB_ENDPOINT_DESCRIPTOR_TYPE && position[0] >= sizeof(USB_ENDPOINT_DESCRIPTOR) &&
            pipe < info->NumberOfPipes && pipe < pipeRoom) {
            auto *endpoint = (PUSB_ENDPOINT_DESCRIPTOR)position;
            auto created = std::make_unique<Pipe>();
            created->endpoint = endpoint->bEndpointAddress;
            // The low two bits of the attributes use the same values as USBD_PIPE_TYPE, so 2
            // becomes a bulk pipe and 3 an interrupt pipe.
            created->type = (USBD_PIPE_TYPE)(endpoint->bmAttributes & USB_ENDPOINT_TYPE_MASK);
            PUSBD_PIPE_INFORMATION out = &info->Pipes[pipe];
            out->MaximumPacketSize = endpoint->wMaxPacketSize;
            out->EndpointAddress = endpoint->bEndpointAddress;
            out->Interval = endpoint->bInterval;
            out->PipeType = created->type;
            // The handle is the address of the heap object. It stays the same when pipes_ grows,
            // because only the owning pointers move.
            out->PipeHandle = created.get();
            pipes_.push_back(std::move(created));
            pipe++;
        }
        position += position[0];
    }
    info->NumberOfPipes = pipe;
    return true;
}

NTSTATUS FakeUsbDevice::SelectConfiguration(PIRP irp, PURB urb)
{
    auto &select = urb->UrbSelectConfiguration;
    selects_++;
    // Old pipes are retired but not freed. A driver that goes on using an old handle is turned
    // away by FindPipe, and a new pipe can't get the same address.
    for (auto &pipe : pipes_) {
        pipe->active = false;
    }
    // No descriptor means the driver is unconfiguring the device. The pipes are already retired,
    // so there is nothing more to do, and the call still counts in selects_.
    if (select.ConfigurationDescriptor == nullptr) {
        urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
        return Later(irp, STATUS_SUCCESS);
    }
    auto *position = (PUCHAR)&select.Interface;
    PUCHAR end = (PUCHAR)urb + urb->UrbHeader.Length;
    // The URB carries interface blocks one after another, each as long as its own Length. The walk
    // ends at the URB's length, or at a block too short for the fixed part or running past the
    // end.
    while (position + offsetof(USBD_INTERFACE_INFORMATION, Pipes) <= end) {
        auto *info = (PUSBD_INTERFACE_INFORMATION)position;
        if (info->Length < offsetof(USBD_INTERFACE_INFORMATION, Pipes) || position + info->Length > end) {
            break;
        }
        if (!FillInterface(select.ConfigurationDescriptor, info, info->Length)) {
            return Now(irp, STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER);
        }
        position += info->Length;
    }
    select.ConfigurationHandle = (PVOID)(uintptr_t)0xC0F1;
    urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
    return Later(irp, STATUS_SUCCESS);
}

NTSTATUS FakeUsbDevice::SelectInterface(PIRP irp, PURB urb)
{
    auto &select = urb->UrbSelectInterface;
    if (configurations_.empty()) {
        return Now(irp, STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER);
    }
    auto *config = (PUSB_CONFIGURATION_DESCRIPTOR)configurations_[0].data();
    // A single interface block ends the URB, so its room comes from the URB's length and not from
    // the block's Length field as in SelectConfiguration.
    size_t room = urb->UrbHeader.Length - offsetof(struct _URB_SELECT_INTERFACE, Interface);
    if (!FillInterface(config, &select.Interface, room)) {
        return Now(irp, STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PARAMETER);
    }
    urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
    return Later(irp, STATUS_SUCCESS);
}

// Compares addresses without following the handle, so any value a driver passes can be looked up.
// Unknown and retired handles both give null.
FakeUsbDevice::Pipe *FakeUsbDevice::FindPipe(USBD_PIPE_HANDLE handle)
{
    for (auto &pipe : pipes_) {
        if (pipe.get() == handle && pipe->active) {
            return pipe.get();
        }
    }
    return nullptr;
}

NTSTATUS FakeUsbDevice::Wait(PIRP irp, Endpoint &endpoint)
{
    // The routine is installed before Cancel is tested. A cancel that came earlier found no
    // routine to call and is caught by the test; getting the routine back shows that it hasn't
    // been taken, so the request may be completed here.
    IoSetCancelRoutine(irp, FakeCancel);
    if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr) {
        return Now(irp, STATUS_CANCELLED, USBD_STATUS_CANCELED);
    }
    IoMarkIrpPending(irp);
    endpoint.waiting.push_back(irp);
    return STATUS_PENDING;
}

NTSTATUS FakeUsbDevice::Transfer(PIRP irp, PURB urb)
{
    auto &transfer = urb->UrbBulkOrInterruptTransfer;
    Pipe *pipe = FindPipe(transfer.PipeHandle);
    if (pipe == nullptr) {
        return Now(irp, STATUS_INVALID_PARAMETER, USBD_STATUS_INVALID_PIPE_HANDLE);
    }
    // Endpoint state is keyed by address and not by pipe, so counters, queued data and armed
    // failures carry over when the driver selects a configuration again.
    Endpoint &endpoint = endpoints_[pipe->endpoint];
    // Counted before the power and failure checks, so refused transfers are included. Those with a
    // bad pipe handle, or sent after Unplug, are not.
    endpoint.submissions++;
    if (power_ != PowerDeviceD0) {
        return Now(irp, STATUS_DEVICE_POWERED_OFF, USBD_STATUS_DEV_NOT_RESPONDING);
    }
    if (endpoint.failing) {
        if (endpoint.failSynchronously) {
            return Now(irp, endpoint.failStatus, endpoint.failUrbStatus);
        }
        IoMarkIrpPending(irp);
        // Copied now, so that ClearFailure or a new FailTransfers before the deferred work runs
        // doesn't change the outcome of this transfer.
        NTSTATUS status = endpoint.failStatus;
        USBD_STATUS urbStatus = endpoint.failUrbStatus;
        host_.Defer([this, irp, status, urbStatus] { Finish(irp, status, urbStatus, 0); });
        return STATUS_PENDING;
    }

    bool in = (pipe->endpoint & USB_ENDPOINT_DIRECTION_MASK) != 0;
    if (in) {
        NTSTATUS status = Wait(irp, endpoint);
        // Wait may already have completed a cancelled request, so delivery is scheduled only if it
        // is still pending. Data queued earlier is handed over from deferred work, after the
        // driver has seen STATUS_PENDING.
        if (status == STATUS_PENDING && !endpoint.inData.empty()) {
            uint8_t address = pipe->endpoint;
            host_.Defer([this, address] { Serve(address); });
        }
        return status;
    }
    if (endpoint.hold) {
        return Wait(irp, endpoint);
    }
    auto *bytes = (const uint8_t *)transfer.TransferBuffer;
    // The bytes are taken at submission although completion comes later, so TakeOut may return
    // them before the driver learns that the transfer is done.
    endpoint.outData.insert(endpoint.outData.end(), bytes, bytes + transfer.TransferBufferLength);
    urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
    return Later(irp, STATUS_SUCCESS);
}

// Removes the request from its queue and claims it by taking off the cancel routine. Only a true
// result lets the caller complete it; on false the routine was already taken by a cancel. The
// entry is erased in both cases, which the loops calling this rely on to end.
bool FakeUsbDevice::TakeWaiting(PIRP irp)
{
    for (auto &entry : endpoints_) {
        auto &waiting = entry.second.waiting;
        auto it = std::find(waiting.begin(), waiting.end(), irp);
        if (it != waiting.end()) {
            waiting.erase(it);
            return IoSetCancelRoutine(irp, nullptr) != nullptr;
        }
    }
    return false;
}

void FakeUsbDevice::Finish(PIRP irp, NTSTATUS status, USBD_STATUS urbStatus, ULONG length)
{
    PURB urb = UrbOf(irp);
    urb->UrbHeader.Status = urbStatus;
    urb->UrbBulkOrInterruptTransfer.TransferBufferLength = length;
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

// Searches the queues itself instead of using TakeWaiting: IoCancelIrp has already taken the
// cancel routine off, so TakeWaiting would report false here.
void FakeUsbDevice::CancelTransfer(PIRP irp)
{
    for (auto &entry : endpoints_) {
        auto &waiting = entry.second.waiting;
        auto it = std::find(waiting.begin(), waiting.end(), irp);
        if (it != waiting.end()) {
            waiting.erase(it);
            Finish(irp, STATUS_CANCELLED, USBD_STATUS_CANCELED, 0);
            return;
        }
    }
}

// Pairs the oldest waiting transfer with the oldest chunk until either runs out. A transfer never
// gets bytes from two chunks: with 100 bytes queued and 64-byte buffers, the first transfer gets
// 64 and the second 36, even if another chunk follows.
void FakeUsbDevice::Serve(uint8_t address)
{
    Endpoint &endpoint = endpoints_[address];
    while (!endpoint.waiting.empty() && !endpoint.inData.empty()) {
        PIRP irp = endpoint.waiting.front();
        if (!TakeWaiting(irp)) {
            continue;
        }
        auto &transfer = UrbOf(irp)->UrbBulkOrInterruptTransfer;
        std::vector<uint8_t> &chunk = endpoint.inData.front();
        ULONG length = std::min<ULONG>(transfer.TransferBufferLength, (ULONG)chunk.size());
        if (length != 0) {
            memcpy(transfer.TransferBuffer, chunk.data(), length);
        }
        chunk.erase(chunk.begin(), chunk.begin() + length);
        // The queue is brought up to date before Finish, because the completion routine may submit
        // the next transfer from inside it. An empty chunk is used up too, completing one transfer
        // with length 0.
        if (chunk.empty()) {
            endpoint.inData.pop_front();
        }
        Finish(irp, STATUS_SUCCESS, USBD_STATUS_SUCCESS, length);
    }
}

void FakeUsbDevice::FailAllWaiting(NTSTATUS status, USBD_STATUS urbStatus)
{
    for (auto &entry : endpoints_) {
        auto &waiting = entry.second.waiting;
        while (!waiting.empty()) {
            PIRP irp = waiting.front();
            if (TakeWaiting(irp)) {
                Finish(irp, status, urbStatus, 0);
            }
        }
    }
}

// The data stays queued when no transfer is waiting and is delivered on the next submission. The
// lambda refers to the parameters, so it has to run before AtDispatch returns.
void FakeUsbDevice::SendIn(uint8_t endpoint, const std::vector<uint8_t> &data)
{
    endpoints_[endpoint].inData.push_back(data);
    host_.AtDispatch([&] { Serve(endpoint); });
}

// Fails only the oldest waiting transfer and does nothing when there is none. Later transfers are
// unaffected; use FailTransfers for those.
void FakeUsbDevice::FailIn(uint8_t endpoint, NTSTATUS status, USBD_STATUS urbStatus)
{
    auto &waiting = endpoints_[endpoint].waiting;
    if (waiting.empty()) {
        return;
    }
    PIRP irp = waiting.front();
    host_.AtDispatch([&] {
        if (TakeWaiting(irp)) {
            Finish(irp, status, urbStatus, 0);
        }
    });
}

size_t FakeUsbDevice::WaitingTransfers(uint8_t endpoint) const
{
    // Uses find, since this is a const method and indexing would add an entry for an endpoint
    // never used.
    auto it = endpoints_.find(endpoint);
    return it != endpoints_.end() ? it->second.waiting.size() : 0;
}

size_t FakeUsbDevice::QueuedIn(uint8_t endpoint) const
{
    auto it = endpoints_.find(endpoint);
    return it != endpoints_.end() ? it->second.inData.size() : 0;
}

// Applies to every later submission on the endpoint until ClearFailure. Transfers already waiting
// are left alone. The synchronous form fails inside the dispatch call, the other returns
// STATUS_PENDING first.
void FakeUsbDevice::FailTransfers(uint8_t endpoint, NTSTATUS status, USBD_STATUS urbStatus, bool synchronous)
{
    Endpoint &entry = endpoints_[endpoint];
    entry.failing = true;
    entry.failStatus = status;
    entry.failUrbStatus = urbStatus;
    entry.failSynchronously = synchronous;
}

void FakeUsbDevice::ClearFailure(uint8_t endpoint) { endpoints_[endpoint].failing = false; }

// Turning the hold off affects new transfers only. Those already held keep waiting until
// CompleteOut, an abort, a cancel, a power change or Unplug ends them.
void FakeUsbDevice::HoldOut(uint8_t endpoint, bool hold) { endpoints_[endpoint].hold = hold; }

void FakeUsbDevice::CompleteOut(uint8_t endpoint, NTSTATUS status, USBD_STATUS urbStatus)
{
    Endpoint &entry = endpoints_[endpoint];
    if (entry.waiting.empty()) {
        Fault("CompleteOut with no OUT transfer waiting");
        return;
    }
    PIRP irp = entry.waiting.front();
    host_.AtDispatch([&] {
        if (!TakeWaiting(irp)) {
            return;
        }
        auto &transfer = UrbOf(irp)->UrbBulkOrInterruptTransfer;
        // Held bytes reach outData only on success, so TakeOut doesn't show them before this. On
        // failure the length is 0 and the data is dropped.
        ULONG length = NT_SUCCESS(status) ? transfer.TransferBufferLength : 0;
        if (length != 0) {
            auto *bytes = (const uint8_t *)transfer.TransferBuffer;
            entry.outData.insert(entry.outData.end(), bytes, bytes + length);
        }
        Finish(irp, status, urbStatus, length);
    });
}

// Hands over everything sent so far and leaves the endpoint empty for the next call. The bytes
// form one run, without the borders between transfers.
std::vector<uint8_t> FakeUsbDevice::TakeOut(uint8_t endpoint)
{
    std::vector<uint8_t> data;
    data.swap(endpoints_[endpoint].outData);
    return data;
}

int FakeUsbDevice::Submissions(uint8_t endpoint) const
{
    auto it = endpoints_.find(endpoint);
    return it != endpoints_.end() ? it->second.submissions : 0;
}

int FakeUsbDevice::Resets(uint8_t endpoint) const
{
    auto it = endpoints_.find(endpoint);
    return it != endpoints_.end() ? it->second.resets : 0;
}

// Holds for all later class and vendor requests until called again with success codes. Descriptor
// and configuration requests don't use these values.
void FakeUsbDevice::FailControlRequests(NTSTATUS status, USBD_STATUS urbStatus)
{
    controlStatus_ = status;
    controlUrbStatus_ = urbStatus;
}

void FakeUsbDevice::Unplug(NTSTATUS status, USBD_STATUS urbStatus)
{
    // Set before the waiting transfers are failed, so that a driver which resubmits from its
    // completion routine is refused with the same status.
    unplugged_ = true;
    unplugStatus_ = status;
    unplugUrbStatus_ = urbStatus;
    host_.AtDispatch([&] { FailAllWaiting(status, urbStatus); });
}

}  // namespace khost
