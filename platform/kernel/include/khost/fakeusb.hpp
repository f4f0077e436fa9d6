// khost/fakeusb.hpp - a fake USB device for driver tests: a physical device
// object that answers the USB request blocks a function or bus driver sends
// (descriptors, configuration selection, pipe resets, bulk and interrupt
// transfers, class and vendor requests), with descriptors given by the test
// and transfers the test drives.
//
// Completions of requests the device accepts run later, at DISPATCH_LEVEL,
// when the test thread next waits (as a real host controller completes them
// from its DPC). Data the test pushes completes a waiting IN transfer at once.
#pragma once

#include <khost/host.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace khost {

// Descriptor builders.
std::vector<uint8_t> UsbDeviceDescriptor(uint16_t vendor, uint16_t product, uint8_t configurations = 1);

class UsbConfiguration {
public:
    // An interface descriptor; its bNumEndpoints counts the endpoints that follow.
    UsbConfiguration &Interface(uint8_t number, uint8_t alternate, uint8_t cls, uint8_t subClass, uint8_t protocol);
    UsbConfiguration &Endpoint(uint8_t address, uint8_t attributes, uint16_t maxPacket, uint8_t interval = 0);
    UsbConfiguration &Raw(const std::vector<uint8_t> &descriptor);  // any other descriptor, as is
    std::vector<uint8_t> Build(uint8_t value = 1) const;           // wTotalLength, bNumInterfaces filled in

private:
    std::vector<std::vector<uint8_t>> parts_;
    std::vector<size_t> interfaces_;   // index into parts_ of each interface descriptor
};

struct UsbControlRequest {
    USHORT function = 0;               // URB_FUNCTION_CLASS_INTERFACE, ...
    UCHAR request = 0;
    USHORT value = 0;
    USHORT index = 0;
    ULONG flags = 0;
    std::vector<uint8_t> data;         // what the host sent (OUT requests)
};

class FakeUsbDevice {
public:
    FakeUsbDevice(KHost &host, std::vector<uint8_t> deviceDescriptor,
                  std::vector<std::vector<uint8_t>> configurations,
                  std::u16string instanceId = u"USB\\VID_1234&PID_5678\\6&1&1");
    ~FakeUsbDevice();
    FakeUsbDevice(const FakeUsbDevice &) = delete;
    FakeUsbDevice &operator=(const FakeUsbDevice &) = delete;

    PDEVICE_OBJECT Pdo() const { return pdo_; }
    std::u16string HardwareKey() const;   // PLUGPLAY_REGKEY_DEVICE of the device
    PVOID DeviceHandle() const { return deviceHandle_; }

    // IN endpoints (address with bit 7 set).
    void SendIn(uint8_t endpoint, const std::vector<uint8_t> &data);          // one transfer's worth
    void FailIn(uint8_t endpoint, NTSTATUS status, USBD_STATUS urbStatus);    // the waiting transfer fails
    size_t WaitingTransfers(uint8_t endpoint) const;
    size_t QueuedIn(uint8_t endpoint) const;

    // Every transfer on the endpoint fails with these statuses until cleared;
    // synchronous: inside the submission, else from the completion DPC.
    void FailTransfers(uint8_t endpoint, NTSTATUS status, USBD_STATUS urbStatus, bool synchronous);
    void ClearFailure(uint8_t endpoint);

    // OUT endpoints.
    void HoldOut(uint8_t endpoint, bool hold);    // OUT transfers wait until CompleteOut
    void CompleteOut(uint8_t endpoint, NTSTATUS status = STATUS_SUCCESS,
                     USBD_STATUS urbStatus = USBD_STATUS_SUCCESS);  // the oldest waiting one
    std::vector<uint8_t> TakeOut(uint8_t endpoint);                // bytes accepted so far

    int Submissions(uint8_t endpoint) const;     // transfers submitted on the endpoint
    int Resets(uint8_t endpoint) const;          // pipe resets
    int SelectCount() const { return selects_; }
    const std::vector<UsbControlRequest> &ControlRequests() const { return control_; }
    void ClearControlRequests() { control_.clear(); }
    void FailControlRequests(NTSTATUS status, USBD_STATUS urbStatus);

    // Plug and Play and power as the device saw them, in order ("PNP 0x09",
    // "POWER S4", "POWER D3", ...).
    const std::vector<std::string> &Log() const { return log_; }
    DEVICE_CAPABILITIES &Capabilities() { return capabilities_; }   // answered to QUERY_CAPABILITIES
    // QUERY_CAPABILITIES still fills in the answer but ends with this status,
    // as a lower driver that gave up half-way (STATUS_SUCCESS again: as usual).
    void FailCapabilities(NTSTATUS status) { capabilitiesStatus_ = status; }
    DEVICE_POWER_STATE PowerState() const { return power_; }

    // The device is gone: waiting transfers fail now, later requests at once.
    void Unplug(NTSTATUS status = STATUS_DEVICE_NOT_CONNECTED, USBD_STATUS urbStatus = USBD_STATUS_DEVICE_GONE);

    // Internal: dispatch and cancel entry points of the fake driver.
    NTSTATUS Dispatch(PIRP irp);
    void CancelTransfer(PIRP irp);

private:
    struct Pipe {
        uint8_t endpoint = 0;
        USBD_PIPE_TYPE type = UsbdPipeTypeBulk;
        bool active = true;
    };
    struct Endpoint {
        std::deque<PIRP> waiting;
        std::deque<std::vector<uint8_t>> inData;
        std::vector<uint8_t> outData;
        bool hold = false;
        bool failing = false;
        bool failSynchronously = false;
        NTSTATUS failStatus = STATUS_SUCCESS;
        USBD_STATUS failUrbStatus = USBD_STATUS_SUCCESS;
        int submissions = 0;
        int resets = 0;
    };

    NTSTATUS HandleUrb(PIRP irp, PURB urb);
    NTSTATUS SelectConfiguration(PIRP irp, PURB urb);
    NTSTATUS SelectInterface(PIRP irp, PURB urb);
    NTSTATUS Transfer(PIRP irp, PURB urb);
    NTSTATUS Later(PIRP irp, NTSTATUS status);
    NTSTATUS Now(PIRP irp, NTSTATUS status, USBD_STATUS urbStatus);
    NTSTATUS Wait(PIRP irp, Endpoint &endpoint);
    void Serve(uint8_t endpoint);
    void Finish(PIRP irp, NTSTATUS status, USBD_STATUS urbStatus, ULONG length);
    bool TakeWaiting(PIRP irp);
    void FailAllWaiting(NTSTATUS status, USBD_STATUS urbStatus);
    bool FillInterface(PUSB_CONFIGURATION_DESCRIPTOR config, PUSBD_INTERFACE_INFORMATION info, size_t room);
    Pipe *FindPipe(USBD_PIPE_HANDLE handle);

    KHost &host_;
    PDRIVER_OBJECT driver_ = nullptr;
    PDEVICE_OBJECT pdo_ = nullptr;
    PVOID deviceHandle_ = nullptr;
    std::vector<uint8_t> deviceDescriptor_;
    std::vector<std::vector<uint8_t>> configurations_;
    std::vector<std::unique_ptr<Pipe>> pipes_;
    std::map<uint8_t, Endpoint> endpoints_;
    std::vector<UsbControlRequest> control_;
    NTSTATUS controlStatus_ = STATUS_SUCCESS;
    USBD_STATUS controlUrbStatus_ = USBD_STATUS_SUCCESS;
    std::vector<std::string> log_;
    DEVICE_CAPABILITIES capabilities_{};
    NTSTATUS capabilitiesStatus_ = STATUS_SUCCESS;
    DEVICE_POWER_STATE power_ = PowerDeviceD0;
    bool unplugged_ = false;
    NTSTATUS unplugStatus_ = STATUS_SUCCESS;
    USBD_STATUS unplugUrbStatus_ = USBD_STATUS_SUCCESS;
    int selects_ = 0;
};

}  // namespace khost
