// KHost: the test's handle on the kernel host.
#include "state.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// A const object in C++ is private to its source file by default; extern "C" makes it visible to
// drivers that refer to it by name.
extern "C" const GUID GUID_DEVINTERFACE_COMPORT = {
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

namespace khost {

using namespace detail;

namespace {

// The one live host, set by the constructor and cleared by the destructor. Current relies on there
// being no more than one at a time.
KHost *g_host = nullptr;

// Ties an IRP to a shared record the test can read after the IRP is gone. testOwned and call are
// set together, so code that finds testOwned may use call. Serial numbers start at 1 and give the
// order of sending.
IrpRef NewCall(PIRP irp, UCHAR major, UCHAR minor)
{
    static uint64_t serial;
    auto call = std::make_shared<IrpCall>();
    call->serial = ++serial;
    call->irp = irp;
    call->major = major;
    call->minor = minor;
    IrpData &data = S().irps[irp];
    data.testOwned = true;
    data.call = call;
    return call;
}

// Sends a request built by the test, the way the I/O manager does, and checks
// that what the dispatch routine returned agrees with what became of it.
void Dispatch(PDEVICE_OBJECT device, const IrpRef &call)
{
    Thread *self = Self();
    if (self->irql != PASSIVE_LEVEL) {
        Fault("test request sent at IRQL %d", self->irql);
    }
    // The pointer and the call record are held apart from the IRP, since the driver may complete
    // it during IoCallDriver. All checks below use the record only.
    PIRP irp = call->irp;
    NTSTATUS returned = IoCallDriver(device, irp);
    call->returned = returned;
    call->dispatched = true;
    // With STATUS_PENDING a request may still be open, and only a finished one can be checked for
    // the pending mark. Any other return value must mean that the request is done and carries the
    // same status; STATUS_SUCCESS returned for one completed with an error is a fault.
    if (returned == STATUS_PENDING) {
        if (call->done && !call->pendingReturned) {
            Fault("dispatch routine returned STATUS_PENDING without marking the request pending");
        }
    } else if (!call->done) {
        Fault("dispatch routine returned 0x%08x but the request is still outstanding", (unsigned)returned);
    } else if (call->status != returned) {
        Fault("dispatch routine returned 0x%08x for a request it completed with 0x%08x", (unsigned)returned,
              (unsigned)call->status);
    }
}

PIRP NewIrp(PDEVICE_OBJECT device)
{
    // The test's own requests are not the drivers' allocations FailIrpAllocations aims at.
    int failIrps = S().failIrps;
    // Switches the armed failures off for this one allocation and restores the count, so a test
    // that arms one failure sees it hit the driver's next allocation and not its own request.
    S().failIrps = 0;
    PIRP irp = IoAllocateIrp(device->StackSize, FALSE);
    S().failIrps = failIrps;
    if (irp == nullptr) {
        Fatal("no request for a test (FailIrpAllocations still armed?)");
    }
    return irp;
}

// Gives the request one buffer for both directions. The input must fit in size, which the callers
// see to. With size 0 no buffer is made, as for an empty read or write.
void SetSystemBuffer(PIRP irp, size_t size, const std::vector<uint8_t> &input, ULONG outputLength)
{
    IrpData &data = S().irps[irp];
    data.outputLength = outputLength;
    if (size == 0) {
        return;
    }
    data.systemBuffer.assign(size, 0);
    irp->AssociatedIrp.SystemBuffer = malloc(size);
    // Filled with a pattern rather than zeros, so that output a driver forgot to write doesn't
    // pass for a valid zero. The input then covers the start.
    memset(irp->AssociatedIrp.SystemBuffer, 0xCC, size);
    if (!input.empty()) {
        memcpy(irp->AssociatedIrp.SystemBuffer, input.data(), input.size());
    }
}

}  // namespace

// For messages only: characters outside ASCII become '?', so the result can't be turned back. A
// character stored as two units gives two question marks.
std::string Narrow(const std::u16string &text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(c < 0x80 ? (char)c : '?');
    }
    return out;
}

std::u16string Widen(const std::string &text)
{
    std::u16string out;
    // Goes through unsigned char so that bytes from 0x80 up aren't sign-extended: 0xE9 becomes
    // U+00E9 and not U+FFE9.
    for (unsigned char c : text) {
        out.push_back((char16_t)c);
    }
    return out;
}

// Takes the lowest byte first, the order in which a tag lies in memory on a little-endian machine:
// 0x64636261 gives "abcd". Bytes that can't be printed become dots, so the name always has four
// characters.
std::string TagName(ULONG tag)
{
    std::string name;
    for (int i = 0; i < 4; i++) {
        char c = (char)((tag >> (8 * i)) & 0xFF);
        name.push_back(c >= 0x20 && c < 0x7F ? c : '.');
    }
    return name;
}

ULONG IrpCall::Ulong(size_t offset) const
{
    ULONG value = 0;
    // A value that doesn't fit entirely in the returned data reads as 0, so offset 2 in 4 bytes of
    // data gives 0. Check the data size where 0 is also a valid answer. Copying avoids any need
    // for alignment.
    if (offset + sizeof(value) <= data.size()) {
        memcpy(&value, data.data() + offset, sizeof(value));
    }
    return value;
}

KHost::KHost()
{
    StartScheduler();
    g_host = this;
    // Serial drivers publish their port names under this key, so it is made before any driver is
    // loaded.
    CreateKey(u"\\REGISTRY\\MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM");
}

// Frees what the test and its drivers left behind, without calling DriverUnload or completing
// requests. Check Clean or Leaks before this, because the evidence goes with it.
KHost::~KHost()
{
    State &s = S();
    for (auto &entry : s.pool) {
        free(const_cast<void *>(entry.first));
    }
    s.pool.clear();
    for (auto &entry : s.irps) {
        // The system buffer of a test request was allocated by SetSystemBuffer and is freed here.
        // For other requests the field may hold a driver's pointer, so it is left alone.
        if (entry.second.testOwned) {
            free(entry.first->AssociatedIrp.SystemBuffer);
        }
        free(entry.first);
    }
    s.irps.clear();
    for (PIO_WORKITEM item : s.workItems) {
        delete item;
    }
    for (PDEVICE_OBJECT device : std::vector<PDEVICE_OBJECT>(s.devices.begin(), s.devices.end())) {
        free(device->DeviceExtension);
        delete Data(device);
        free(device);
    }
    for (PDRIVER_OBJECT driver : s.drivers) {
        FreeDriverObject(driver);
    }
    for (PDRIVER_OBJECT driver : s.hostDrivers) {
        FreeDriverObject(driver);
    }
    // The scheduler stops last, after the final use of the state that s refers to.
    g_host = nullptr;
    StopScheduler();
}

// For code that has no host at hand. Calling it before a host is built or after it is destroyed
// ends the test through Fatal.
KHost &KHost::Current()
{
    if (g_host == nullptr) {
        Fatal("no KHost alive");
    }
    return *g_host;
}

// ---------------------------------------------------------------- time

void KHost::Settle()
{
    State &s = S();
    Thread *self = Self();
    // Runs deferred work, then lets the other threads run, and repeats, since each can create more
    // of the other. It returns when both are used up. The clock isn't moved here, so threads
    // waiting for a timeout stay asleep.
    for (;;) {
        RunDeferred();
        if (s.runQueue.empty()) {
            return;
        }
        // The caller puts itself back in the run queue before giving way; otherwise nothing would
        // bring it back to this loop.
        MakeRunnable(self);
        Reschedule();
    }
}

void KHost::AdvanceTicks(uint64_t ticks)
{
    // Work that is ready now runs first, so timers it starts count from the present time. The
    // block then lets the clock reach now + ticks, and the last Settle finishes what the elapsed
    // time set off.
    Settle();
    Block(nullptr, S().now + ticks);
    Settle();
}

void KHost::Advance(uint64_t milliseconds) { AdvanceTicks(milliseconds * kTicksPerMs); }

// Rounds down to whole milliseconds; use NowTicks where the fraction matters.
uint64_t KHost::NowMs() const { return S().now / kTicksPerMs; }
uint64_t KHost::NowTicks() const { return S().now; }

void KHost::AtDispatch(const std::function<void()> &fn) { RunAtDispatch(fn); }

// Only queues the function, which runs when deferred work is next processed, for example in
// Settle. FakeUsbDevice uses this to complete requests after their dispatch routine has returned,
// so anything captured must live until then.
void KHost::Defer(std::function<void()> fn) { S().deferred.push_back(std::move(fn)); }

int KHost::LiveThreads() const
{
    int count = 0;
    for (auto &t : S().threads) {
        if (!t->isMain && !t->finished) {
            count++;
        }
    }
    return count;
}

// ---------------------------------------------------------------- drivers and devices

PDRIVER_OBJECT KHost::LoadDriver(PDRIVER_INITIALIZE entry, const std::u16string &service, NTSTATUS *status)
{
    State &s = S();
    PDRIVER_OBJECT driver = NewDriverObject(service);
    std::u16string path = u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + service;
    CreateKey(path);
    // The map owns the characters and the string made below points into them. The text must
    // therefore be stored first and stay unchanged for as long as registryPaths holds the string.
    s.registryPathText[driver] = path;
    auto string = std::make_unique<UNICODE_STRING>();
    string->Buffer = (PWSTR)s.registryPathText[driver].c_str();
    string->Length = (USHORT)(path.size() * sizeof(WCHAR));
    // Lengths are in bytes, and the maximum also covers the terminator: a path of 60 characters
    // gives 120 and 122.
    string->MaximumLength = (USHORT)(string->Length + sizeof(WCHAR));
    PUNICODE_STRING registryPath = string.get();
    s.registryPaths[driver] = std::move(string);
    // Registered before the entry routine runs. Leaks uses this set to tell devices of drivers
    // under test from those of the host.
    s.drivers.insert(driver);

    NTSTATUS result = entry(driver, registryPath);
    if (status != nullptr) {
        *status = result;
    }
    // A driver that fails to load is taken out again without a call to DriverUnload, as in
    // Windows, so its entry routine has to clean up after itself. The caller gets null and finds
    // the reason in status.
    if (!NT_SUCCESS(result)) {
        s.drivers.erase(driver);
        s.registryPaths.erase(driver);
        s.registryPathText.erase(driver);
        FreeDriverObject(driver);
        return nullptr;
    }
    return driver;
}

// Devices should have been removed before this, so any still there is recorded as a fault, and the
// unload routine is called regardless. The driver pointer is invalid on return.
void KHost::UnloadDriver(PDRIVER_OBJECT driver)
{
    State &s = S();
    if (driver->DeviceObject != nullptr) {
        Fault("driver unloaded while it still has devices");
    }
    if (driver->DriverUnload != nullptr) {
        driver->DriverUnload(driver);
    }
    s.drivers.erase(driver);
    s.registryPaths.erase(driver);
    s.registryPathText.erase(driver);
    FreeDriverObject(driver);
}

// For driver objects that belong to the test host, such as the one below a FakeUsbDevice. They are
// kept apart from loaded drivers, so Leaks doesn't report their devices. Release them with
// DeleteDriverObject, not UnloadDriver.
PDRIVER_OBJECT KHost::CreateDriverObject(const std::u16string &name)
{
    PDRIVER_OBJECT driver = NewDriverObject(name);
    S().hostDrivers.insert(driver);
    return driver;
}

void KHost::DeleteDriverObject(PDRIVER_OBJECT driver)
{
    S().hostDrivers.erase(driver);
    FreeDriverObject(driver);
}

NTSTATUS KHost::AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo)
{
    // Compares the top of the stack before and after, so the flag is checked only if the driver
    // really attached a device. Succeeding without attaching anything is accepted.
    PDEVICE_OBJECT before = TopOfStack(pdo);
    NTSTATUS status = driver->DriverExtension->AddDevice(driver, pdo);
    PDEVICE_OBJECT after = TopOfStack(pdo);
    if (NT_SUCCESS(status) && after != before && (after->Flags & DO_DEVICE_INITIALIZING)) {
        Fault("AddDevice left DO_DEVICE_INITIALIZING set");
    }
    return status;
}

PDEVICE_OBJECT KHost::TopOfStack(PDEVICE_OBJECT device)
{
    while (device->AttachedDevice != nullptr) {
        device = device->AttachedDevice;
    }
    return device;
}

PDEVICE_OBJECT KHost::LowerOf(PDEVICE_OBJECT device) { return Data(device)->lower; }

std::optional<std::u16string> KHost::DeviceName(PDEVICE_OBJECT device) const
{
    if (Data(device)->name.empty()) {
        return std::nullopt;
    }
    return Data(device)->name;
}

// Names are stored in lower case, so the lookup ignores case. An unknown name gives null.
PDEVICE_OBJECT KHost::FindDevice(const std::u16string &name) const
{
    auto it = S().deviceNames.find(Lower(name));
    return it != S().deviceNames.end() ? it->second : nullptr;
}

DEVICE_POWER_STATE KHost::RecordedPowerState(PDEVICE_OBJECT device) const { return Data(device)->power; }

// Only builds the path; it neither creates the key nor checks that it exists. An instance id of
// USB\A\1 gives a path ending in Enum\USB\A\1\Device Parameters.
std::u16string KHost::DeviceKeyPath(PDEVICE_OBJECT pdo) const
{
    return u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\" + Data(pdo)->instanceId +
           u"\\Device Parameters";
}

// ---------------------------------------------------------------- requests

IrpRef KHost::Send(PDEVICE_OBJECT device, UCHAR major, UCHAR minor,
                   const std::function<void(PIRP, PIO_STACK_LOCATION)> &setup)
{
    PIRP irp = NewIrp(device);
    IrpRef call = NewCall(irp, major, minor);
    // Fills the next stack location, because IoCallDriver steps to it before the driver looks. The
    // sender has no location of its own.
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = major;
    stack->MinorFunction = minor;
    // The file object comes from the top of the stack, so create, read, cleanup and close sent to
    // the same stack all carry the same one.
    stack->FileObject = &Data(TopOfStack(device))->file;
    irp->Tail.Overlay.OriginalFileObject = stack->FileObject;
    // PnP, power and WMI requests start as not supported, so a driver that doesn't handle one can
    // pass it down or complete it with the status unchanged.
    irp->IoStatus.Status = (major == IRP_MJ_PNP || major == IRP_MJ_POWER || major == IRP_MJ_SYSTEM_CONTROL)
                               ? STATUS_NOT_SUPPORTED
                               : STATUS_SUCCESS;
    // Runs after the defaults are in place, so it can replace any of them, including the status.
    if (setup) {
        setup(irp, stack);
    }
    Dispatch(device, call);
    return call;
}

IrpRef KHost::Create(PDEVICE_OBJECT device) { return Send(device, IRP_MJ_CREATE, 0); }
IrpRef KHost::Cleanup(PDEVICE_OBJECT device) { return Send(device, IRP_MJ_CLEANUP, 0); }
IrpRef KHost::Close(PDEVICE_OBJECT device) { return Send(device, IRP_MJ_CLOSE, 0); }

IrpRef KHost::Read(PDEVICE_OBJECT device, ULONG length)
{
    // No input is given, so the buffer holds only the fill pattern until the driver writes to it.
    // A length of 0 sends a request without a buffer.
    return Send(device, IRP_MJ_READ, 0, [&](PIRP irp, PIO_STACK_LOCATION stack) {
        SetSystemBuffer(irp, length, {}, length);
        stack->Parameters.Read.Length = length;
    });
}

IrpRef KHost::Write(PDEVICE_OBJECT device, const std::vector<uint8_t> &data)
{
    return Send(device, IRP_MJ_WRITE, 0, [&](PIRP irp, PIO_STACK_LOCATION stack) {
        SetSystemBuffer(irp, data.size(), data, 0);
        stack->Parameters.Write.Length = (ULONG)data.size();
    });
}

IrpRef KHost::Ioctl(PDEVICE_OBJECT device, ULONG code, const std::vector<uint8_t> &input, ULONG outputLength,
                    bool internal)
{
    // The low two bits of a control code give the transfer method. The others need memory
    // descriptor lists or raw user pointers, which this method doesn't set up.
    if ((code & 3) != METHOD_BUFFERED) {
        Fatal("KHost::Ioctl sends buffered requests only");
    }
    UCHAR major = internal ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
    return Send(device, major, 0, [&](PIRP irp, PIO_STACK_LOCATION stack) {
        // Input and output share one buffer, sized for the larger. With 4 bytes in and 16 out, it
        // has 16 bytes: the input, then 12 bytes of fill pattern.
        SetSystemBuffer(irp, std::max<size_t>(input.size(), outputLength), input, outputLength);
        stack->Parameters.DeviceIoControl.IoControlCode = code;
        stack->Parameters.DeviceIoControl.InputBufferLength = (ULONG)input.size();
        stack->Parameters.DeviceIoControl.OutputBufferLength = outputLength;
    });
}

IrpRef KHost::Pnp(PDEVICE_OBJECT device, UCHAR minor, const std::function<void(PIO_STACK_LOCATION)> &setup)
{
    return Send(device, IRP_MJ_PNP, minor, [&](PIRP, PIO_STACK_LOCATION stack) {
        if (setup) {
            setup(stack);
        }
    });
}

// Doesn't use Send, because the stack location has to point into the call record, which must exist
// first. The record outlives a pending request, so the driver can fill it in later.
IrpRef KHost::QueryCapabilities(PDEVICE_OBJECT device)
{
    PIRP irp = NewIrp(device);
    IrpRef call = NewCall(irp, IRP_MJ_PNP, IRP_MN_QUERY_CAPABILITIES);
    call->capabilities.Size = sizeof(DEVICE_CAPABILITIES);
    call->capabilities.Version = 1;
    // All ones is the customary way to say that address and number are not known yet, so a value
    // set by the bus can be told apart.
    call->capabilities.Address = MAXULONG;
    call->capabilities.UINumber = MAXULONG;
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = IRP_MJ_PNP;
    stack->MinorFunction = IRP_MN_QUERY_CAPABILITIES;
    stack->Parameters.DeviceCapabilities.Capabilities = &call->capabilities;
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    Dispatch(device, call);
    return call;
}

// Returns without waiting, so a driver may still hold the request. Call Settle or advance the
// clock, then look at done in the result.
IrpRef KHost::Power(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state)
{
    return Send(device, IRP_MJ_POWER, minor, [&](PIRP, PIO_STACK_LOCATION stack) {
        stack->Parameters.Power.Type = type;
        stack->Parameters.Power.State = state;
    });
}

IrpRef KHost::SetSystemPower(PDEVICE_OBJECT device, SYSTEM_POWER_STATE state)
{
    POWER_STATE power;
    power.SystemState = state;
    return Power(device, IRP_MN_SET_POWER, SystemPowerState, power);
}

IrpRef KHost::SetDevicePower(PDEVICE_OBJECT device, DEVICE_POWER_STATE state)
{
    POWER_STATE power;
    power.DeviceState = state;
    return Power(device, IRP_MN_SET_POWER, DevicePowerState, power);
}

IrpRef KHost::Wmi(PDEVICE_OBJECT device, UCHAR minor, ULONG_PTR providerId, const GUID &guid, ULONG bufferSize)
{
    PIRP irp = NewIrp(device);
    IrpRef call = NewCall(irp, IRP_MJ_SYSTEM_CONTROL, minor);
    // The GUID and the buffer are kept in the call record, because the request holds pointers to
    // them. The caller's GUID may be a temporary that is gone while the request is still pending.
    call->wmiGuid = guid;
    call->wmiBuffer.assign(bufferSize, 0);
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = IRP_MJ_SYSTEM_CONTROL;
    stack->MinorFunction = minor;
    stack->Parameters.WMI.ProviderId = providerId;
    stack->Parameters.WMI.DataPath = &call->wmiGuid;
    stack->Parameters.WMI.BufferSize = bufferSize;
    stack->Parameters.WMI.Buffer = call->wmiBuffer.empty() ? nullptr : call->wmiBuffer.data();
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    Dispatch(device, call);
    return call;
}

bool KHost::Cancel(const IrpRef &call)
{
    // A completed request is turned away before its IRP is touched, since that may already be
    // freed. True means that a cancel routine was called; whether the request has completed is
    // shown by done.
    if (call->done || call->irp == nullptr) {
        return false;
    }
    return IoCancelIrp(call->irp) != 0;
}

std::vector<IrpRef> KHost::Outstanding() const
{
    std::vector<IrpRef> calls;
    for (auto &entry : S().irps) {
        if (entry.second.testOwned) {
            calls.push_back(entry.second.call);
        }
    }
    // The table is keyed by IRP address, which says nothing about age. Sorting by serial number
    // gives the order in which the test sent the requests.
    std::sort(calls.begin(), calls.end(), [](const IrpRef &a, const IrpRef &b) { return a->serial < b->serial; });
    return calls;
}

// This and the hooks below only record a function for the host to run at the named point, which
// lets a test force a race. Each call adds an entry, so several can be armed together. Objects the
// functions capture must outlive the hook.
void KHost::BeforeCancel(PIRP irp, std::function<void()> fn) { S().beforeCancel.emplace_back(irp, std::move(fn)); }

void KHost::AfterRelease(PKSPIN_LOCK lock, int nth, std::function<void()> fn)
{
    S().afterRelease.push_back({lock, nth, std::move(fn)});
}

void KHost::AfterReadEvent(PKEVENT event, std::function<void()> fn)
{
    S().afterReadEvent.emplace_back(event, std::move(fn));
}

void KHost::AfterCreateDevice(PDRIVER_OBJECT driver, std::function<void()> fn)
{
    S().afterCreateDevice.emplace_back(driver, std::move(fn));
}

void KHost::AfterSetCancelRoutine(UCHAR major, ULONG ioctlCode, std::function<void(PIRP)> fn)
{
    S().afterSetCancelRoutine.push_back({major, ioctlCode, std::move(fn)});
}

// ---------------------------------------------------------------- registry

void KHost::SetValue(const std::u16string &key, const std::u16string &name, ULONG type,
                     const std::vector<uint8_t> &data)
{
    RegValue value;
    value.type = type;
    value.data = data;
    // Creates the key if needed. Values are found by lower-case name, with the name as written
    // kept beside them, so "PortName" and "PORTNAME" are one value and the last write decides the
    // spelling that ValueNames returns.
    CreateKey(key).values[Lower(name)] = {name, value};
}

void KHost::SetString(const std::u16string &key, const std::u16string &name, const std::u16string &value)
{
    // The stored data includes the terminator, as registry strings should: "COM3" takes (4 + 1) *
    // 2 = 10 bytes.
    std::vector<uint8_t> data((value.size() + 1) * sizeof(char16_t));
    memcpy(data.data(), value.c_str(), data.size());
    SetValue(key, name, REG_SZ, data);
}

void KHost::DeleteValue(const std::u16string &key, const std::u16string &name)
{
    // A missing key or value is not an error; the outcome is the same.
    if (RegKey *regKey = FindKey(key)) {
        regKey->values.erase(Lower(name));
    }
}

// Gives a copy, so later registry changes don't show in it. A missing key and a missing value look
// alike; use KeyExists to tell them apart.
std::optional<RegValue> KHost::Value(const std::u16string &key, const std::u16string &name) const
{
    RegKey *regKey = FindKey(key);
    if (regKey == nullptr) {
        return std::nullopt;
    }
    auto it = regKey->values.find(Lower(name));
    if (it == regKey->values.end()) {
        return std::nullopt;
    }
    return it->second.second;
}

std::optional<std::u16string> KHost::StringValue(const std::u16string &key, const std::u16string &name) const
{
    std::optional<RegValue> value = Value(key, name);
    // A value of another type is treated as missing, so a test can't mistake binary data or a
    // number for text.
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    std::u16string text(value->data.size() / sizeof(char16_t), u'\0');
    memcpy(text.data(), value->data.data(), text.size() * sizeof(char16_t));
    return text;
}

std::vector<std::u16string> KHost::ValueNames(const std::u16string &key) const
{
    std::vector<std::u16string> names;
    if (RegKey *regKey = FindKey(key)) {
        for (auto &entry : regKey->values) {
            names.push_back(entry.second.first);
        }
    }
    return names;
}

bool KHost::KeyExists(const std::u16string &key) const { return FindKey(key) != nullptr; }

// ---------------------------------------------------------------- names, interfaces, WMI

std::optional<std::u16string> KHost::SymbolicLinkTarget(const std::u16string &link) const
{
    auto it = S().links.find(Lower(link));
    if (it == S().links.end()) {
        return std::nullopt;
    }
    return it->second;
}

size_t KHost::SymbolicLinkCount() const { return S().links.size(); }

// Has three outcomes: no value if the interface was never registered for this device, false if it
// is registered but disabled, and true if it is enabled.
std::optional<bool> KHost::InterfaceState(PDEVICE_OBJECT pdo, const GUID &guid) const
{
    for (auto &entry : S().interfaces) {
        if (entry.pdo == pdo && memcmp(&entry.guid, &guid, sizeof(GUID)) == 0) {
            return entry.enabled;
        }
    }
    return std::nullopt;
}

bool KHost::WmiRegistered(PDEVICE_OBJECT device) const { return S().wmiRegistered.count(device) != 0; }

std::optional<WmiRegInfo> KHost::LastWmiRegInfo(PDEVICE_OBJECT device) const
{
    auto it = S().wmiRegInfo.find(device);
    if (it == S().wmiRegInfo.end()) {
        return std::nullopt;
    }
    return it->second;
}

// ---------------------------------------------------------------- fault injection

void KHost::FailAllocations(ULONG tag, int count) { S().failTags[tag] += count; }
// These counts add up rather than replace each other: arming 1 and then 2 makes three failures.
// Requests built by the test don't use up this one, because NewIrp sets it aside.
void KHost::FailIrpAllocations(int count) { S().failIrps += count; }
void KHost::FailWorkItemAllocations(int count) { S().failWorkItems += count; }
void KHost::FailPowerRequests(int count) { S().failPowerRequests += count; }

// ---------------------------------------------------------------- checks

std::vector<std::string> KHost::Faults() const { return S().faults; }

// Lists each block as tag and size, for example "abcd 64", for use in a failure report.
std::vector<std::string> KHost::LivePool() const
{
    std::vector<std::string> blocks;
    for (auto &entry : S().pool) {
        blocks.push_back(TagName(entry.second.tag) + " " + std::to_string(entry.second.size));
    }
    return blocks;
}

// Counts the sizes recorded for blocks with this tag only. A test can compare the figure before
// and after an operation to see whether it lost memory.
size_t KHost::LivePoolBytes(ULONG tag) const
{
    size_t bytes = 0;
    for (auto &entry : S().pool) {
        if (entry.second.tag == tag) {
            bytes += entry.second.size;
        }
    }
    return bytes;
}

size_t KHost::LivePoolBlocks(ULONG tag) const
{
    size_t count = 0;
    for (auto &entry : S().pool) {
        if (entry.second.tag == tag) {
            count++;
        }
    }
    return count;
}

// Takes a snapshot and runs nothing, so work that is merely unfinished is listed as well. Let the
// host settle, remove the devices and unload the drivers first.
std::vector<std::string> KHost::Leaks() const
{
    State &s = S();
    std::vector<std::string> leaks;
    for (const std::string &block : LivePool()) {
        leaks.push_back("pool block " + block);
    }
    for (auto &entry : s.irps) {
        const IrpData &data = entry.second;
        // Test requests are still in the table because no one completed them. For a driver's own
        // requests the wording depends on how they were made, since built ones are to be completed
        // and allocated ones freed.
        if (data.testOwned) {
            leaks.push_back("request never completed (major " + std::to_string(data.call->major) + ")");
        } else {
            leaks.push_back(data.threaded ? "built request never completed" : "allocated request never freed");
        }
    }
    for (auto &t : s.threads) {
        // The main thread is the test itself and is always running, so it is passed over. Another
        // thread can be listed twice, once for running and once for a reference still held on it.
        if (t->isMain) {
            continue;
        }
        if (!t->finished) {
            leaks.push_back(t->name + " still running");
        }
        if (t->references > 0) {
            leaks.push_back(t->name + " object still referenced");
        }
    }
    if (!s.workItems.empty()) {
        leaks.push_back(std::to_string(s.workItems.size()) + " work item(s) never freed");
    }
    for (auto &entry : s.handles) {
        leaks.push_back(entry.second.kind == Handle::Key ? "registry key handle still open"
                                                         : "thread handle still open");
    }
    for (PDEVICE_OBJECT device : s.devices) {
        // Only devices of loaded drivers count. A fake bus device belongs to a host driver and may
        // rightly outlive the check.
        if (s.drivers.count(device->DriverObject) != 0) {
            leaks.push_back("device " + Narrow(Data(device)->name) + " never deleted");
        }
    }
    if (!s.dpcs.empty()) {
        leaks.push_back("DPC still queued");
    }
    return leaks;
}

// Puts faults first and then leaks, one per line. The report is cleared even if there is nothing
// to say, so text from an earlier call doesn't remain. True means that both lists are empty.
bool KHost::Clean(std::string *report) const
{
    std::vector<std::string> problems = Faults();
    for (const std::string &leak : Leaks()) {
        problems.push_back(leak);
    }
    if (report != nullptr) {
        report->clear();
        for (const std::string &problem : problems) {
            *report += problem + "\n";
        }
    }
    return problems.empty();
}

int KHost::CancelCalls() const { return S().cancelCalls; }
int KHost::PoStartNextPowerIrpCalls() const { return S().startNextPowerCalls; }

}  // namespace khost
