// khost/host.hpp - the user-mode kernel host as tests see it.
//
// One KHost object is the whole kernel for one test: pool with a tracker,
// dispatcher objects, cooperative kernel threads on a virtual clock, timers
// and DPCs, the I/O manager's request handling, an in-memory registry, symbolic
// links, device interfaces, the power manager and WMI. Drivers built against
// khost/ddk.h run inside it unchanged.
//
// Time stands still unless the test lets it pass (Advance) or the test thread
// waits inside a driver (a dispatch routine that waits lets the other kernel
// threads, DPCs and due timers run meanwhile). Nothing runs concurrently with
// the test thread: other threads, DPCs and deferred device completions run
// only while it waits, in Settle and in Advance. Races are staged explicitly
// (BeforeCancel, AfterRelease, AtDispatch).
#pragma once

#include <khost/ddk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace khost {

// What became of one request a test sent.
struct IrpCall {
    PIRP irp = nullptr;                  // valid until the request has completed
    uint64_t serial = 0;                 // order of sending
    UCHAR major = 0;
    UCHAR minor = 0;
    NTSTATUS returned = STATUS_PENDING;  // what the dispatch routine returned
    bool dispatched = false;             // the dispatch routine has returned
    bool done = false;                   // completed back to the sender
    NTSTATUS status = STATUS_PENDING;
    ULONG_PTR information = 0;
    bool pendingReturned = false;
    CCHAR boost = 0;
    std::vector<uint8_t> data;           // what the caller gets: read data, buffered output
    std::vector<uint8_t> systemBuffer;   // the whole system buffer as the driver left it
    DEVICE_CAPABILITIES capabilities{};  // the buffer of a QUERY_CAPABILITIES request
    GUID wmiGuid{};                      // the data path of a WMI request
    std::vector<uint8_t> wmiBuffer;

    ULONG Ulong(size_t offset = 0) const;  // a ULONG of data
};
using IrpRef = std::shared_ptr<IrpCall>;

struct RegValue {
    ULONG type = REG_NONE;
    std::vector<uint8_t> data;
};

struct WmiRegInfo {
    ULONG flags = 0;
    std::u16string registryPath;
    PDEVICE_OBJECT pdo = nullptr;
};

std::string Narrow(const std::u16string &text);
std::u16string Widen(const std::string &text);
std::string TagName(ULONG tag);

class KHost {
public:
    KHost();
    ~KHost();
    KHost(const KHost &) = delete;
    KHost &operator=(const KHost &) = delete;

    static KHost &Current();

    // ---- time and scheduling
    void Settle();                       // run what can run now; time stands still
    void Advance(uint64_t milliseconds); // let time pass, running what becomes due
    void AdvanceTicks(uint64_t ticks);   // the same in 100-ns units
    uint64_t NowMs() const;
    uint64_t NowTicks() const;
    void AtDispatch(const std::function<void()> &fn);  // run fn now at DISPATCH_LEVEL
    void Defer(std::function<void()> fn);             // run fn at DISPATCH_LEVEL when the test next waits
    int LiveThreads() const;                          // system threads and work items still running

    // ---- drivers and devices
    PDRIVER_OBJECT LoadDriver(PDRIVER_INITIALIZE entry, const std::u16string &service,
                              NTSTATUS *status = nullptr);
    void UnloadDriver(PDRIVER_OBJECT driver);
    PDRIVER_OBJECT CreateDriverObject(const std::u16string &name);  // for a fake driver of the host
    void DeleteDriverObject(PDRIVER_OBJECT driver);
    NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo);
    static PDEVICE_OBJECT TopOfStack(PDEVICE_OBJECT device);
    static PDEVICE_OBJECT LowerOf(PDEVICE_OBJECT device);
    std::optional<std::u16string> DeviceName(PDEVICE_OBJECT device) const;
    PDEVICE_OBJECT FindDevice(const std::u16string &name) const;
    DEVICE_POWER_STATE RecordedPowerState(PDEVICE_OBJECT device) const;  // last PoSetPowerState
    std::u16string DeviceKeyPath(PDEVICE_OBJECT pdo) const;              // PLUGPLAY_REGKEY_DEVICE

    // ---- requests (sent to a device at passive level from the test thread)
    IrpRef Create(PDEVICE_OBJECT device);
    IrpRef Cleanup(PDEVICE_OBJECT device);
    IrpRef Close(PDEVICE_OBJECT device);
    IrpRef Read(PDEVICE_OBJECT device, ULONG length);
    IrpRef Write(PDEVICE_OBJECT device, const std::vector<uint8_t> &data);
    IrpRef Ioctl(PDEVICE_OBJECT device, ULONG code, const std::vector<uint8_t> &input = {},
                 ULONG outputLength = 0, bool internal = false);
    IrpRef Pnp(PDEVICE_OBJECT device, UCHAR minor,
               const std::function<void(PIO_STACK_LOCATION)> &setup = {});
    IrpRef QueryCapabilities(PDEVICE_OBJECT device);
    IrpRef Power(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state);
    IrpRef SetSystemPower(PDEVICE_OBJECT device, SYSTEM_POWER_STATE state);
    IrpRef SetDevicePower(PDEVICE_OBJECT device, DEVICE_POWER_STATE state);
    IrpRef Wmi(PDEVICE_OBJECT device, UCHAR minor, ULONG_PTR providerId, const GUID &guid,
               ULONG bufferSize = 0);
    // A request built by hand: allocate, let setup fill the first stack location, send.
    IrpRef Send(PDEVICE_OBJECT device, UCHAR major, UCHAR minor,
                const std::function<void(PIRP, PIO_STACK_LOCATION)> &setup = {});

    bool Cancel(const IrpRef &call);  // IoCancelIrp on an outstanding request
    std::vector<IrpRef> Outstanding() const;  // test requests not yet completed, oldest first
    // Run fn inside the next IoCancelIrp of this request, before it does anything:
    // as if the request finished on another processor at that very moment.
    void BeforeCancel(PIRP irp, std::function<void()> fn);
    // Run fn right after the nth next release of this spin lock (1: the next
    // one): as if another processor had been spinning on the lock and got it
    // at that very moment. fn runs on a thread of its own while the releasing
    // thread stands still where it is; should fn need a spin lock that thread
    // still holds, it spins until the lock is let go (the releasing thread goes
    // on meanwhile and fn finishes when the baton next passes).
    void AfterRelease(PKSPIN_LOCK lock, int nth, std::function<void()> fn);
    // Run fn(irp) in the same manner, on another processor, right after a
    // driver next sets a cancel routine on a request whose current stack
    // location has this major function (and, when ioctlCode is not 0, this
    // control code): e.g. IoCancelIrp, as if the application cancelled the
    // request just as the driver made it cancelable.
    void AfterSetCancelRoutine(UCHAR major, ULONG ioctlCode, std::function<void(PIRP)> fn);
    // Run fn on a thread of its own right after a driver next reads the state
    // of this event (KeReadStateEvent, at passive level), while the reader
    // stands still until fn has ended: as if the reader lost its processor
    // between reading the event and acting on it. fn may send requests and
    // wait (KeDelayExecutionThread) to let queued work run meanwhile.
    void AfterReadEvent(PKEVENT event, std::function<void()> fn);
    // Run fn in the manner of AfterRelease (another processor; the creating
    // thread goes on once fn waits or ends) right after this driver next
    // creates a device object: e.g. a Plug and Play request arriving while a
    // bus driver is making its children.
    void AfterCreateDevice(PDRIVER_OBJECT driver, std::function<void()> fn);

    // ---- registry
    void SetValue(const std::u16string &key, const std::u16string &name, ULONG type,
                  const std::vector<uint8_t> &data);
    void SetString(const std::u16string &key, const std::u16string &name, const std::u16string &value);
    void DeleteValue(const std::u16string &key, const std::u16string &name);
    std::optional<RegValue> Value(const std::u16string &key, const std::u16string &name) const;
    std::optional<std::u16string> StringValue(const std::u16string &key, const std::u16string &name) const;
    std::vector<std::u16string> ValueNames(const std::u16string &key) const;
    bool KeyExists(const std::u16string &key) const;

    // ---- names, interfaces, WMI
    std::optional<std::u16string> SymbolicLinkTarget(const std::u16string &link) const;
    size_t SymbolicLinkCount() const;
    std::optional<bool> InterfaceState(PDEVICE_OBJECT pdo, const GUID &guid) const;  // nullopt: not registered
    bool WmiRegistered(PDEVICE_OBJECT device) const;
    std::optional<WmiRegInfo> LastWmiRegInfo(PDEVICE_OBJECT device) const;

    // ---- fault injection
    void FailAllocations(ULONG tag, int count = 1);  // the next allocations with this tag fail
    void FailIrpAllocations(int count = 1);      // the drivers' next IoAllocateIrp calls (not the test's requests)
    void FailWorkItemAllocations(int count = 1);
    void FailPowerRequests(int count = 1);

    // ---- checks
    std::vector<std::string> Faults() const;           // misuse the host detected
    std::vector<std::string> LivePool() const;         // "md02 4096" per block
    size_t LivePoolBytes(ULONG tag) const;
    size_t LivePoolBlocks(ULONG tag) const;
    std::vector<std::string> Leaks() const;            // pool, requests, threads, work items, handles, devices
    bool Clean(std::string *report = nullptr) const;   // no faults and nothing left over
    int CancelCalls() const;                           // IoCancelIrp calls so far
    int PoStartNextPowerIrpCalls() const;
};

}  // namespace khost
