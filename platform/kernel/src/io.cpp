// The I/O manager of the kernel host: device objects and stacks, requests with
// their stack locations, completion and cancellation, remove locks, work items,
// the power manager and WMI.
#include "state.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace khost::detail {

// Raises a fault when the current processor's IRQL is above the highest level the caller accepts.
// Lower levels pass, so a limit of DISPATCH_LEVEL also admits PASSIVE_LEVEL.
void CheckIrql(KIRQL maximum, const char *what)
{
    if (Self()->irql > maximum) {
        Fault("%s at IRQL %d", what, Self()->irql);
    }
}

// The host keeps its own bookkeeping in the DeviceObjectExtension field, which IoCreateDevice
// fills. Call this only for a device made there and not yet freed.
DeviceData *Data(PDEVICE_OBJECT device) { return (DeviceData *)device->DeviceObjectExtension; }

// Releases the object, its extension and its bookkeeping without checking whether that is allowed.
// The callers here first make sure that the device is deleted, has no references and has nothing
// attached above it.
void FreeDevice(PDEVICE_OBJECT device)
{
    DeviceData *data = Data(device);
    if (data->extensionSize != 0) {
        // Must run before the extension is freed, because it works on the address range that the
        // extension still occupies.
        ForgetObjectsIn(device->DeviceExtension, data->extensionSize, "a deleted device's extension");
    }
    S().devices.erase(device);
    free(device->DeviceExtension);
    delete data;
    free(device);
}

// Completion reached the top: hand the request back to whoever sent it.
static void Finalize(PIRP irp)
{
    State &s = S();
    auto it = s.irps.find(irp);
    IrpData &data = it->second;
    // A request that a driver allocated itself matches none of the branches below. It stays in the
    // table, marked completed, until the driver calls IoFreeIrp or IoReuseIrp.
    data.completed = true;

    // The results are copied into the caller's IrpCall first, since the request, its buffer and
    // its table entry are all released at the end of this branch.
    if (data.testOwned) {
        IrpCall &call = *data.call;
        call.done = true;
        call.status = irp->IoStatus.Status;
        call.information = irp->IoStatus.Information;
        call.pendingReturned = irp->PendingReturned != 0;
        call.systemBuffer = data.systemBuffer;
        if (!data.systemBuffer.empty() && irp->AssociatedIrp.SystemBuffer != nullptr) {
            memcpy(call.systemBuffer.data(), irp->AssociatedIrp.SystemBuffer, call.systemBuffer.size());
        }
        // A read is limited by the size of its system buffer, a device control by the output
        // length the caller gave.
        ULONG limit = call.major == IRP_MJ_READ ? (ULONG)data.systemBuffer.size() : data.outputLength;
        if ((call.major == IRP_MJ_READ || call.major == IRP_MJ_DEVICE_CONTROL ||
             call.major == IRP_MJ_INTERNAL_DEVICE_CONTROL) && limit != 0) {
            // With an output length of 16, an Information of 20 faults and no data is copied out.
            // An Information of 16 passes and yields all 16 bytes.
            if (call.information > limit) {
                Fault("request completed with Information %lu beyond its buffer of %lu",
                      (unsigned long)call.information, (unsigned long)limit);
            } else if (!NT_ERROR(call.status)) {
                // NT_ERROR is true only for error severity, so a warning status such as
                // STATUS_BUFFER_OVERFLOW still returns its data.
                call.data.assign(call.systemBuffer.begin(), call.systemBuffer.begin() + call.information);
            }
        }
        // The returned status is judged only once call.dispatched is set. PendingReturned was
        // settled by the walk in IoCompleteRequest, so a driver that returned STATUS_PENDING but
        // skipped IoMarkIrpPending shows up here.
        if (call.dispatched && call.returned == STATUS_PENDING && !call.pendingReturned) {
            Fault("dispatch routine returned STATUS_PENDING without marking the request pending");
        }
        call.irp = nullptr;
        free(irp->AssociatedIrp.SystemBuffer);
        s.irps.erase(it);
        free(irp);
    } else if (data.threaded) {
        // The status block and the output buffer are filled before the event is set, because a
        // waiter may use or release both as soon as it wakes.
        if (irp->UserIosb != nullptr) {
            *irp->UserIosb = irp->IoStatus;
        }
        if (data.threadedOutput != nullptr && irp->AssociatedIrp.SystemBuffer != nullptr &&
            NT_SUCCESS(irp->IoStatus.Status)) {
            // The copy is bounded by both sizes: with 64 bytes of output space and an Information
            // of 100, 64 bytes are copied. Statuses that fail NT_SUCCESS, warnings included, copy
            // nothing.
            memcpy(data.threadedOutput, irp->AssociatedIrp.SystemBuffer,
                   std::min<size_t>(data.outputLength, irp->IoStatus.Information));
        }
        // Read out now because the request is freed before the event is signalled.
        PKEVENT event = irp->UserEvent;
        // A non-empty data.systemBuffer records that IoBuildDeviceIoControlRequest allocated the
        // buffer, so only then is it freed here.
        free(data.systemBuffer.empty() ? nullptr : irp->AssociatedIrp.SystemBuffer);
        s.irps.erase(it);
        free(irp);
        if (event != nullptr) {
            KeSetEvent(event, IO_NO_INCREMENT, FALSE);
        }
    } else if (data.power) {
        // Everything the callback needs is copied to locals, since data lives in the table entry
        // erased below. The request is already gone when the callback runs, so a pointer obtained
        // through outIrp is no longer valid by then.
        IO_STATUS_BLOCK status = irp->IoStatus;
        PREQUEST_POWER_COMPLETE completion = data.powerCompletion;
        PVOID context = data.powerContext;
        PDEVICE_OBJECT target = data.powerTarget;
        UCHAR minor = data.powerMinor;
        POWER_STATE state = data.powerState;
        s.irps.erase(it);
        free(irp);
        if (completion != nullptr) {
            completion(target, minor, state, context, &status);
        }
    }
}

// Default dispatch routine that NewDriverObject puts in each slot. It returns the constant and not
// irp->IoStatus.Status, because completion may already have freed the request.
static NTSTATUS InvalidRequest(PDEVICE_OBJECT device, PIRP irp)
{
    (void)device;
    irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
}

// Builds a zeroed driver object that owns three allocations: itself, its extension and its name
// buffer. FreeDriverObject releases exactly these.
PDRIVER_OBJECT NewDriverObject(const std::u16string &name)
{
    auto *driver = (PDRIVER_OBJECT)calloc(1, sizeof(DRIVER_OBJECT));
    auto *extension = (PDRIVER_EXTENSION)calloc(1, sizeof(DRIVER_EXTENSION));
    extension->DriverObject = driver;
    driver->Type = 4;
    driver->Size = sizeof(DRIVER_OBJECT);
    driver->DriverExtension = extension;
    std::u16string full = u"\\Driver\\" + name;
    auto *buffer = (PWCHAR)calloc(full.size() + 1, sizeof(WCHAR));
    memcpy(buffer, full.c_str(), full.size() * sizeof(WCHAR));
    driver->DriverName.Buffer = buffer;
    // Length leaves out the terminator and MaximumLength includes it. For the name "abc" the full
    // name has 11 characters, which gives 22 and 24 bytes.
    driver->DriverName.Length = (USHORT)(full.size() * sizeof(WCHAR));
    driver->DriverName.MaximumLength = (USHORT)((full.size() + 1) * sizeof(WCHAR));
    // Filling the whole table lets IoCallDriver call through any slot without a null check. A
    // driver then overwrites the entries it handles.
    for (auto &routine : driver->MajorFunction) {
        routine = InvalidRequest;
    }
    return driver;
}

// Frees the driver's own memory and does not walk its device list, so devices still linked there
// would keep a dangling DriverObject.
void FreeDriverObject(PDRIVER_OBJECT driver)
{
    free(driver->DriverName.Buffer);
    free(driver->DriverExtension);
    free(driver);
}

}  // namespace khost::detail

using namespace khost::detail;

extern "C" {

// ---------------------------------------------------------------- devices

NTSTATUS IoCreateDevice(PDRIVER_OBJECT driver, ULONG extensionSize, PUNICODE_STRING name, DEVICE_TYPE type,
                        ULONG characteristics, BOOLEAN exclusive, PDEVICE_OBJECT *device)
{
    (void)exclusive;
    CheckIrql(PASSIVE_LEVEL, "IoCreateDevice");
    State &s = S();
    std::u16string deviceName = ToString(name);
    // A generated name is used only when the caller passed none. An explicit name wins even if the
    // flag is set.
    if (deviceName.empty() && (characteristics & FILE_AUTOGENERATED_DEVICE_NAME)) {
        deviceName = AutogeneratedDeviceName();
    }
    // Names are stored in lower case, so two names that differ only in case collide. The check
    // comes before any allocation, which leaves nothing to undo on this path.
    if (!deviceName.empty() && s.deviceNames.count(Lower(deviceName)) != 0) {
        return STATUS_OBJECT_NAME_COLLISION;
    }
    auto *object = (PDEVICE_OBJECT)calloc(1, sizeof(DEVICE_OBJECT));
    auto *data = new DeviceData;
    data->name = deviceName;
    data->extensionSize = extensionSize;
    // The counter advances for named devices too, so each device gets its own instance ID.
    data->instanceId = u"KHOST\\DEVICE\\" + khost::Widen(std::to_string(++s.unnamedDevices));
    // Devices of the host's own drivers count as known to Plug and Play. IoGetDeviceProperty turns
    // down devices without this mark.
    data->reported = s.hostDrivers.count(driver) != 0;
    data->file.Type = 5;
    data->file.DeviceObject = object;
    object->Type = 3;
    object->Size = sizeof(DEVICE_OBJECT);
    object->DriverObject = driver;
    object->Flags = DO_DEVICE_INITIALIZING;
    object->Characteristics = characteristics;
    object->DeviceType = type;
    // A lone device needs one stack location. IoAttachDeviceToDeviceStack raises the number when
    // the device is placed above another.
    object->StackSize = 1;
    object->DeviceExtension = extensionSize != 0 ? calloc(1, extensionSize) : nullptr;
    object->DeviceObjectExtension = data;
    // New devices go to the head of the driver's list, so driver->DeviceObject is the one created
    // last.
    object->NextDevice = driver->DeviceObject;
    driver->DeviceObject = object;
    if (!deviceName.empty()) {
        s.deviceNames[Lower(deviceName)] = object;
    }
    s.devices.insert(object);
    *device = object;
    // Runs at most one waiting hook for this driver, at a point where the device is fully
    // registered and already handed to the caller's pointer, but the caller has not regained
    // control. This lets a test act in that window.
    for (auto hook = s.afterCreateDevice.begin(); hook != s.afterCreateDevice.end(); ++hook) {
        if (hook->first == driver) {
            // The hook is moved out and erased before it runs, so it fires once. The break is
            // needed because erasing invalidates the iterator.
            std::function<void()> fn = std::move(hook->second);
            s.afterCreateDevice.erase(hook);
            RunOnOtherProcessor("after create device", std::move(fn));
            break;
        }
    }
    return STATUS_SUCCESS;
}

void IoDeleteDevice(PDEVICE_OBJECT device)
{
    CheckIrql(PASSIVE_LEVEL, "IoDeleteDevice");
    State &s = S();
    DeviceData *data = Data(device);
    if (data->deleted) {
        Fault("IoDeleteDevice on a deleted device");
        return;
    }
    // A device still attached above is deleted as the kernel does: its object
    // stays until the device above detaches (a stack's remove request reaches
    // the lower drivers first, and each deletes its device before the driver
    // above detaches from it).
    if (data->lower != nullptr) {
        Fault("IoDeleteDevice before IoDetachDevice");
    }
    if (s.wmiRegistered.count(device) != 0) {
        Fault("IoDeleteDevice while still registered with WMI");
        s.wmiRegistered.erase(device);
    }
    // The name is released at once, even if the object must live on, so a new device can take it
    // straight away.
    if (!data->name.empty()) {
        s.deviceNames.erase(Lower(data->name));
    }
    // The walk holds the address of the link and not the previous device, so removing the list
    // head needs no special case.
    PDEVICE_OBJECT *link = &device->DriverObject->DeviceObject;
    while (*link != nullptr && *link != device) {
        link = &(*link)->NextDevice;
    }
    if (*link == device) {
        *link = device->NextDevice;
    }
    data->deleted = true;
    // The object is freed here only if no work item refers to it and nothing is attached above.
    // Otherwise the last work item to finish or the later IoDetachDevice frees it.
    if (data->references == 0 && device->AttachedDevice == nullptr) {
        FreeDevice(device);
    }
}

// Attaches source above the topmost device of target's stack, which need not be target itself. The
// returned device is the one directly below source, to be used for passing requests down and for
// IoDetachDevice.
PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT source, PDEVICE_OBJECT target)
{
    PDEVICE_OBJECT top = target;
    while (top->AttachedDevice != nullptr) {
        top = top->AttachedDevice;
    }
    // A deleted top device accepts no attachment, and both devices are left unchanged.
    if (Data(top)->deleted) {
        return nullptr;
    }
    top->AttachedDevice = source;
    Data(source)->lower = top;
    // Each layer needs one more stack location than the one below: a bottom device with 1 gives a
    // filter 2 and the next driver 3.
    source->StackSize = (CCHAR)(top->StackSize + 1);
    return top;
}

// Takes the lower device, the one returned by the attach call, and not the device that is leaving.
void IoDetachDevice(PDEVICE_OBJECT target)
{
    PDEVICE_OBJECT above = target->AttachedDevice;
    if (above == nullptr) {
        Fault("IoDetachDevice on a device with nothing attached");
        return;
    }
    Data(above)->lower = nullptr;
    target->AttachedDevice = nullptr;
    // Finishes a deletion that IoDeleteDevice had to put off because of the attachment. The target
    // may be gone after this call, so the caller must not use it again.
    if (Data(target)->deleted && Data(target)->references == 0) {
        FreeDevice(target);
    }
}

PDEVICE_OBJECT IoGetAttachedDeviceReference(PDEVICE_OBJECT device)
{
    return khost::KHost::TopOfStack(device);
}

// Reports versions up to 1.0x20 as available: 1.0x10 gives true, 1.0x30 and any major version of 2
// or more give false.
BOOLEAN IoIsWdmVersionAvailable(UCHAR major, UCHAR minor)
{
    return major < 1 || (major == 1 && minor <= 0x20);
}

NTSTATUS IoGetDeviceProperty(PDEVICE_OBJECT device, DEVICE_REGISTRY_PROPERTY property, ULONG bufferLength,
                             PVOID buffer, PULONG resultLength)
{
    // Membership in the device set is tested first, so Data is not applied to a pointer the host
    // does not know.
    if (S().devices.count(device) == 0 || !Data(device)->reported) {
        // The kernel stops the machine here (PNP_DETECTED_FATAL_ERROR, invalid
        // PDO): only a PDO that Plug and Play has been told about has properties.
        Fault("IoGetDeviceProperty on %p, which is no physical device object known to Plug and Play",
              (void *)device);
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    if (property != DevicePropertyPhysicalDeviceObjectName) {
        return STATUS_INVALID_PARAMETER;
    }
    std::u16string name = Data(device)->name;
    // The size counts the terminator, so an unnamed device still needs one WCHAR. It is reported
    // before the length check, which lets a caller ask with a short buffer, allocate and call
    // again.
    ULONG bytes = (ULONG)((name.size() + 1) * sizeof(WCHAR));
    *resultLength = bytes;
    if (bufferLength < bytes) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    memcpy(buffer, name.c_str(), bytes);
    return STATUS_SUCCESS;
}

// ---------------------------------------------------------------- requests

void IoInitializeIrp(PIRP irp, USHORT packetSize, CCHAR stackSize)
{
    // The stack locations lie directly behind the IRP header, so packetSize must cover both for
    // them to be cleared.
    memset(irp, 0, packetSize);
    irp->Type = 6;
    irp->Size = packetSize;
    irp->StackCount = stackSize;
    // The request starts one past its last location, meaning that no driver holds it yet. With 2
    // locations it starts at 3, the first IoCallDriver moves it to 2 and the next to 1.
    irp->CurrentLocation = (CCHAR)(stackSize + 1);
    irp->Tail.Overlay.CurrentStackLocation = (PIO_STACK_LOCATION)(irp + 1) + stackSize;
}

PIRP IoAllocateIrp(CCHAR stackSize, BOOLEAN chargeQuota)
{
    (void)chargeQuota;
    State &s = S();
    // Makes the next failIrps allocations fail, so a test can exercise out-of-memory paths.
    // IoBuildDeviceIoControlRequest and PoRequestPowerIrp allocate here too and use up the same
    // count.
    if (s.failIrps > 0) {
        s.failIrps--;
        return nullptr;
    }
    if (stackSize < 1) {
        Fault("IoAllocateIrp with %d stack locations", stackSize);
        stackSize = 1;
    }
    size_t size = sizeof(IRP) + (size_t)stackSize * sizeof(IO_STACK_LOCATION);
    auto *irp = (PIRP)malloc(size);
    IoInitializeIrp(irp, (USHORT)size, stackSize);
    // The table entry is what makes a request valid: IoCallDriver, IoCompleteRequest and IoFreeIrp
    // report a request that is missing from it.
    s.irps[irp] = IrpData{};
    return irp;
}

void IoReuseIrp(PIRP irp, NTSTATUS status)
{
    auto it = S().irps.find(irp);
    if (it == S().irps.end()) {
        Fault("IoReuseIrp on an unknown request");
        return;
    }
    if (irp->CancelRoutine != nullptr) {
        Fault("IoReuseIrp on a request that still has a cancel routine");
    }
    // Resets the request in place with its own size and location count, keeping the allocation and
    // table entry. The status must be set afterwards because this call clears it.
    IoInitializeIrp(irp, irp->Size, irp->StackCount);
    irp->IoStatus.Status = status;
    it->second.completed = false;
}

void IoFreeIrp(PIRP irp)
{
    State &s = S();
    auto it = s.irps.find(irp);
    if (it == s.irps.end()) {
        Fault("IoFreeIrp on a request that is not allocated (freed twice?)");
        return;
    }
    // Finalize frees these three kinds itself, so freeing them here would release them twice.
    if (it->second.testOwned || it->second.threaded || it->second.power) {
        Fault("IoFreeIrp on a request the I/O manager owns");
        return;
    }
    // A location within the stack means some driver is still processing the request. A request
    // never sent, or one completed back past its top location, stands at StackCount + 1 and
    // passes. Its originator can therefore free it from its own completion routine.
    if (irp->CurrentLocation <= irp->StackCount) {
        Fault("IoFreeIrp on a request a driver still holds");
    }
    if (irp->CancelRoutine != nullptr) {
        Fault("IoFreeIrp on a request with a cancel routine");
    }
    s.irps.erase(it);
    free(irp);
}

PIRP IoBuildDeviceIoControlRequest(ULONG ioControlCode, PDEVICE_OBJECT device, PVOID inputBuffer,
                                   ULONG inputBufferLength, PVOID outputBuffer, ULONG outputBufferLength,
                                   BOOLEAN internal, PKEVENT event, PIO_STATUS_BLOCK ioStatus)
{
    CheckIrql(PASSIVE_LEVEL, "IoBuildDeviceIoControlRequest");
    PIRP irp = IoAllocateIrp(device->StackSize, FALSE);
    if (irp == nullptr) {
        return nullptr;
    }
    IrpData &data = S().irps[irp];
    // Marks the request as one that Finalize frees and whose event it signals. The caller must not
    // pass it to IoFreeIrp.
    data.threaded = true;
    // The parameters go into the next location because no driver holds the request yet.
    // IoCallDriver makes that location current for the receiver.
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = internal ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = ioControlCode;
    next->Parameters.DeviceIoControl.InputBufferLength = inputBufferLength;
    next->Parameters.DeviceIoControl.OutputBufferLength = outputBufferLength;
    // The low two bits of a control code select the transfer method.
    if ((ioControlCode & 3) == METHOD_BUFFERED) {
        // Buffered requests share one buffer for both directions, so the larger length counts.
        // With 8 bytes in and 32 out, 32 bytes are allocated, the first 8 hold the input and the
        // rest are zero.
        size_t size = std::max(inputBufferLength, outputBufferLength);
        if (size != 0) {
            data.systemBuffer.resize(size);
            irp->AssociatedIrp.SystemBuffer = calloc(1, size);
            if (inputBuffer != nullptr) {
                memcpy(irp->AssociatedIrp.SystemBuffer, inputBuffer, inputBufferLength);
            }
        }
        // Remembered for Finalize, which copies the result from the system buffer to the caller
        // once the request succeeds.
        data.threadedOutput = outputBuffer;
        data.outputLength = outputBufferLength;
    } else {
        // The other methods hand the driver the caller's pointers unchanged, with no copy on the
        // way in or out.
        next->Parameters.DeviceIoControl.Type3InputBuffer = inputBuffer;
        irp->UserBuffer = outputBuffer;
    }
    irp->UserEvent = event;
    irp->UserIosb = ioStatus;
    irp->IoStatus.Status = STATUS_SUCCESS;
    return irp;
}

NTSTATUS IoCallDriver(PDEVICE_OBJECT device, PIRP irp)
{
    CheckIrql(DISPATCH_LEVEL, "IoCallDriver");
    if (S().irps.count(irp) == 0) {
        Fault("IoCallDriver with a request that is not allocated");
        return STATUS_INVALID_PARAMETER;
    }
    if (Data(device)->deleted) {
        Fault("IoCallDriver to a deleted device");
    }
    // Moves to the location prepared for the receiving driver. A request with 1 location starts at
    // 2, so a first call reaches 1, and a second call without skipping a location reaches 0 and is
    // fatal.
    irp->CurrentLocation--;
    if (irp->CurrentLocation <= 0) {
        Fatal("request passed below its last stack location");
    }
    irp->Tail.Overlay.CurrentStackLocation--;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    // Recorded for later: IoCancelIrp and the completion walk take the device they pass to a
    // driver's routine from here.
    stack->DeviceObject = device;
    if (stack->MajorFunction > IRP_MJ_MAXIMUM_FUNCTION) {
        Fatal("request with major function %d", stack->MajorFunction);
    }
    // The dispatch routine may complete and free the request before it returns, so nothing after
    // this call may touch irp.
    return device->DriverObject->MajorFunction[stack->MajorFunction](device, irp);
}

void IoCompleteRequest(PIRP irp, CCHAR priorityBoost)
{
    State &s = S();
    CheckIrql(DISPATCH_LEVEL, "IoCompleteRequest");
    auto it = s.irps.find(irp);
    if (it == s.irps.end()) {
        Fault("IoCompleteRequest on a request that is not allocated (completed twice?)");
        return;
    }
    // Catches a second completion of a request that is still in the table, such as one a driver
    // allocated itself. Requests that Finalize freed are caught by the lookup above.
    if (irp->CurrentLocation > irp->StackCount) {
        Fault("IoCompleteRequest on a request that has already completed");
        return;
    }
    if (irp->IoStatus.Status == STATUS_PENDING) {
        Fault("request completed with STATUS_PENDING");
    }
    if (irp->CancelRoutine != nullptr) {
        Fault("request completed with its cancel routine still set");
        irp->CancelRoutine = nullptr;
    }
    if (it->second.testOwned && it->second.call) {
        it->second.call->boost = priorityBoost;
    }

    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    // Walks from the current location up to the sender. With 2 locations and the lower driver
    // completing at 1, the first pass runs the routine stored in location 1 for the device in
    // location 2. The second pass runs the routine in location 2 with a null device, as the sender
    // has no location, and then the walk ends.
    for (;;) {
        // The pending mark of the location being left is shown to the routine above through
        // PendingReturned.
        irp->PendingReturned = (stack->Control & SL_PENDING_RETURNED) ? TRUE : FALSE;
        PIO_COMPLETION_ROUTINE routine = stack->CompletionRoutine;
        PVOID context = stack->Context;
        UCHAR control = stack->Control;
        // The location is cleared after its values are saved, so a routine that keeps the request
        // and sends it again does not carry over the old routine or flags.
        stack->CompletionRoutine = nullptr;
        stack->Context = nullptr;
        stack->Control = 0;
        // Advancing before the routine is called gives it its own driver's location as the current
        // one, not the lower driver's.
        irp->CurrentLocation++;
        irp->Tail.Overlay.CurrentStackLocation++;
        stack++;

        NTSTATUS status = irp->IoStatus.Status;
        // The three flags are independent: a cancelled request runs a routine set for cancellation
        // whatever its status is.
        bool invoke = routine != nullptr &&
                      ((NT_SUCCESS(status) && (control & SL_INVOKE_ON_SUCCESS)) ||
                       (!NT_SUCCESS(status) && (control & SL_INVOKE_ON_ERROR)) ||
                       (irp->Cancel && (control & SL_INVOKE_ON_CANCEL)));
        if (invoke) {
            PDEVICE_OBJECT device = irp->CurrentLocation <= irp->StackCount ? stack->DeviceObject : nullptr;
            // The routine has taken the request back and may already have freed it, so the walk
            // must stop without touching it. A later IoCompleteRequest resumes from the current
            // location.
            if (routine(device, irp, context) == STATUS_MORE_PROCESSING_REQUIRED) {
                return;
            }
        } else if (irp->PendingReturned && irp->CurrentLocation <= irp->StackCount) {
            IoMarkIrpPending(irp);
        }
        if (irp->CurrentLocation > irp->StackCount) {
            break;
        }
    }
    Finalize(irp);
}

// Lets a test act right after a driver has set a cancel routine. The first hook matching the
// current location's major function and control code runs, where a hook code of 0 matches any.
void KhostCancelRoutineSet(PIRP irp)
{
    State &s = S();
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    for (auto hook = s.afterSetCancelRoutine.begin(); hook != s.afterSetCancelRoutine.end(); ++hook) {
        if (stack->MajorFunction == hook->major &&
            (hook->ioctlCode == 0 || stack->Parameters.DeviceIoControl.IoControlCode == hook->ioctlCode)) {
            std::function<void(PIRP)> fn = std::move(hook->fn);
            // Erased before it runs so that it fires once, even if its work leads to another
            // cancel routine being set.
            s.afterSetCancelRoutine.erase(hook);
            RunOnOtherProcessor("after cancel routine set", [fn, irp] { fn(irp); });
            return;
        }
    }
}

BOOLEAN IoCancelIrp(PIRP irp)
{
    State &s = S();
    s.cancelCalls++;
    // A test's hook for this request runs before anything is checked or locked, so it can play out
    // a race in which the driver gets there first.
    for (auto hook = s.beforeCancel.begin(); hook != s.beforeCancel.end(); ++hook) {
        if (hook->first == irp) {
            std::function<void()> fn = std::move(hook->second);
            s.beforeCancel.erase(hook);
            fn();
            break;
        }
    }
    // Checked after the hook, since the hook may have completed the request and so removed it from
    // the table.
    if (s.irps.count(irp) == 0) {
        Fault("IoCancelIrp on a request that has already completed");
        return FALSE;
    }
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    // The flag is set before the routine is taken, so a driver that has no cancel routine in place
    // can still see the cancellation later.
    irp->Cancel = TRUE;
    PDRIVER_CANCEL routine = IoSetCancelRoutine(irp, nullptr);
    if (routine != nullptr) {
        // The cancel routine is entered with the cancel spin lock held and must release it using
        // CancelIrql, so this path does not release it. The request may be gone once the routine
        // returns.
        irp->CancelIrql = irql;
        routine(IoGetCurrentIrpStackLocation(irp)->DeviceObject, irp);
        return TRUE;
    }
    // Without a routine the lock is released here. FALSE means that no cancel routine was called,
    // although the Cancel flag stays set.
    IoReleaseCancelSpinLock(irql);
    return FALSE;
}

// ---------------------------------------------------------------- remove locks

void IoInitializeRemoveLockEx(PIO_REMOVE_LOCK lock, ULONG tag, ULONG maxLockedMinutes, ULONG highWatermark,
                              ULONG size)
{
    (void)maxLockedMinutes;
    (void)highWatermark;
    (void)size;
    lock->Removed = FALSE;
    // The count starts at 1 for the lock itself, so it cannot reach zero through balanced acquires
    // and releases before removal begins.
    lock->IoCount = 1;
    lock->Tag = tag;
    KeInitializeEvent(&lock->RemoveEvent, NotificationEvent, FALSE);
    // Drops tags left from an earlier lock at the same address.
    S().removeLockTags[lock].clear();
}

NTSTATUS IoAcquireRemoveLockEx(PIO_REMOVE_LOCK lock, PVOID tag, const char *file, ULONG line, ULONG size)
{
    (void)file;
    (void)line;
    (void)size;
    // The reference is taken before Removed is tested, so a removal starting in between waits for
    // this caller too.
    InterlockedIncrement(&lock->IoCount);
    if (lock->Removed) {
        // A refused acquire gives its reference back, and if that was the last one it must wake
        // the waiting removal itself.
        if (InterlockedDecrement(&lock->IoCount) == 0) {
            KeSetEvent(&lock->RemoveEvent, IO_NO_INCREMENT, FALSE);
        }
        return STATUS_DELETE_PENDING;
    }
    S().removeLockTags[lock].insert(tag);
    return STATUS_SUCCESS;
}

void IoReleaseRemoveLockEx(PIO_REMOVE_LOCK lock, PVOID tag, ULONG size)
{
    (void)size;
    // The tag must match one recorded by a successful acquire. An unknown tag faults and leaves
    // the count alone.
    auto &tags = S().removeLockTags[lock];
    auto it = tags.find(tag);
    if (it == tags.end()) {
        Fault("remove lock released with tag %p that holds no reference", tag);
        return;
    }
    tags.erase(it);
    LONG count = InterlockedDecrement(&lock->IoCount);
    if (count < 0) {
        Fault("remove lock released more often than acquired");
    }
    if (count == 0) {
        KeSetEvent(&lock->RemoveEvent, IO_NO_INCREMENT, FALSE);
    }
}

void IoReleaseRemoveLockAndWaitEx(PIO_REMOVE_LOCK lock, PVOID tag, ULONG size)
{
    CheckIrql(PASSIVE_LEVEL, "IoReleaseRemoveLockAndWait");
    // Set before any reference is dropped, so new acquires are refused while the count runs down.
    lock->Removed = TRUE;
    // With one other request in progress the count is 3: initial, removal and request. This makes
    // it 2, the release below 1, and the request's own release 0, which sets the event.
    InterlockedDecrement(&lock->IoCount);  // the initial reference
    IoReleaseRemoveLockEx(lock, tag, size);
    // The event is a notification event and stays set, so the wait returns at once if the count
    // had already reached zero.
    KeWaitForSingleObject(&lock->RemoveEvent, Executive, KernelMode, FALSE, nullptr);
}

// ---------------------------------------------------------------- work items

PIO_WORKITEM IoAllocateWorkItem(PDEVICE_OBJECT device)
{
    State &s = S();
    // Makes the next failWorkItems allocations fail, for testing a driver's error path.
    if (s.failWorkItems > 0) {
        s.failWorkItems--;
        return nullptr;
    }
    auto *item = new _IO_WORKITEM{device, false};
    s.workItems.insert(item);
    return item;
}

void IoQueueWorkItem(PIO_WORKITEM item, PIO_WORKITEM_ROUTINE routine, WORK_QUEUE_TYPE queue, PVOID context)
{
    (void)queue;
    CheckIrql(DISPATCH_LEVEL, "IoQueueWorkItem");
    if (S().workItems.count(item) == 0) {
        Fault("IoQueueWorkItem on a freed work item");
        return;
    }
    if (item->Queued) {
        Fault("work item queued while already queued");
        return;
    }
    item->Queued = true;
    PDEVICE_OBJECT device = item->Device;
    // Keeps the device object alive until the routine has returned, even if the driver deletes the
    // device meanwhile.
    Data(device)->references++;
    CreateThread("work item", [item, routine, context, device] {
        // Cleared before the routine runs so that the routine may queue the item again or free it.
        // The item is not touched afterwards for the same reason.
        item->Queued = false;
        routine(device, context);
        DeviceData *data = Data(device);
        // If the device was deleted while this item was its last reference, IoDeleteDevice left
        // the object in place and it is freed here, unless a device is still attached above.
        if (--data->references == 0 && data->deleted && device->AttachedDevice == nullptr) {
            FreeDevice(device);
        }
    });
}

void IoFreeWorkItem(PIO_WORKITEM item)
{
    State &s = S();
    // Erasing from the set doubles as the validity check, so an item already freed is reported
    // without being dereferenced.
    if (s.workItems.erase(item) == 0) {
        Fault("IoFreeWorkItem on a work item that is not allocated");
        return;
    }
    if (item->Queued) {
        Fault("IoFreeWorkItem on a queued work item");
    }
    delete item;
}

// ---------------------------------------------------------------- power manager

POWER_STATE PoSetPowerState(PDEVICE_OBJECT device, POWER_STATE_TYPE type, POWER_STATE state)
{
    POWER_STATE old{};
    // Only the device power state is tracked. For another type nothing is stored and the returned
    // old state is all zero.
    if (type == DevicePowerState) {
        old.DeviceState = Data(device)->power;
        Data(device)->power = state.DeviceState;
    }
    return old;
}

void PoStartNextPowerIrp(PIRP irp)
{
    (void)irp;
    // Only counts the call; the request itself is not looked at.
    S().startNextPowerCalls++;
}

NTSTATUS PoCallDriver(PDEVICE_OBJECT device, PIRP irp)
{
    // The check looks at the next location because the request has not been passed on yet. It must
    // come before IoCallDriver, after which the request may no longer exist.
    if (IoGetNextIrpStackLocation(irp)->MajorFunction != IRP_MJ_POWER) {
        Fault("PoCallDriver with a request that is not a power request");
    }
    return IoCallDriver(device, irp);
}

NTSTATUS PoRequestPowerIrp(PDEVICE_OBJECT device, UCHAR minorFunction, POWER_STATE state,
                           PREQUEST_POWER_COMPLETE completion, PVOID context, PIRP *outIrp)
{
    State &s = S();
    CheckIrql(DISPATCH_LEVEL, "PoRequestPowerIrp");
    if (s.failPowerRequests > 0) {
        s.failPowerRequests--;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The request enters at the top of the stack even when a lower driver asks for it, so each
    // driver above gets to see it.
    PDEVICE_OBJECT top = khost::KHost::TopOfStack(device);
    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    if (irp == nullptr) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    IrpData &data = s.irps[irp];
    data.power = true;
    data.powerCompletion = completion;
    data.powerContext = context;
    // The callback receives the device that asked, not the top device the request was sent to.
    data.powerTarget = device;
    data.powerMinor = minorFunction;
    data.powerState = state;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_POWER;
    next->MinorFunction = minorFunction;
    next->Parameters.Power.Type = DevicePowerState;
    next->Parameters.Power.State = state;
    // This is the result the callback sees if no driver in the stack sets another status.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    // Stored before the request is sent, since IoCallDriver may complete and free it before
    // returning.
    if (outIrp != nullptr) {
        *outIrp = irp;
    }
    IoCallDriver(top, irp);
    // The dispatch result is dropped and the outcome reaches the caller through the completion
    // callback, which may already have run by now.
    return STATUS_PENDING;
}

// ---------------------------------------------------------------- WMI

NTSTATUS IoWMIRegistrationControl(PDEVICE_OBJECT device, ULONG action)
{
    State &s = S();
    switch (action) {
    case WMIREG_ACTION_REGISTER:
        // Registering twice fails, as does deregistering a device that is not registered. Other
        // actions just require an existing registration.
        return s.wmiRegistered.insert(device).second ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
    case WMIREG_ACTION_DEREGISTER:
        return s.wmiRegistered.erase(device) != 0 ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
    default:
        return s.wmiRegistered.count(device) != 0 ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
    }
}

NTSTATUS WmiCompleteRequest(PDEVICE_OBJECT device, PIRP irp, NTSTATUS status, ULONG bufferUsed,
                            CCHAR priorityBoost)
{
    (void)device;
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = bufferUsed;
    IoCompleteRequest(irp, priorityBoost);
    // Returns the argument and not the request's field, because completion may have freed the
    // request.
    return status;
}

NTSTATUS WmiSystemControl(PWMILIB_CONTEXT context, PDEVICE_OBJECT device, PIRP irp,
                          PSYSCTL_IRP_DISPOSITION disposition)
{
    State &s = S();
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    UCHAR minor = stack->MinorFunction;

    // The request is left uncompleted and its status unchanged. The caller must act on the
    // disposition.
    if (minor > IRP_MN_REGINFO_EX || minor == 0x0a) {
        *disposition = IrpNotWmi;
        return irp->IoStatus.Status;
    }
    // ProviderId carries the address of the device the request is meant for. A mismatch means it
    // belongs to another device in the stack, so the caller has to pass it down.
    if (stack->Parameters.WMI.ProviderId != (ULONG_PTR)device || s.wmiRegistered.count(device) == 0) {
        *disposition = IrpForward;
        return irp->IoStatus.Status;
    }

    if (minor == IRP_MN_REGINFO || minor == IRP_MN_REGINFO_EX) {
        WmiRegInfo info;
        UNICODE_STRING instanceName{};
        UNICODE_STRING mofName{};
        PUNICODE_STRING registryPath = nullptr;
        NTSTATUS status = STATUS_SUCCESS;
        // Without a callback the registration info keeps its defaults and the request succeeds.
        if (context->QueryWmiRegInfo != nullptr) {
            status = context->QueryWmiRegInfo(device, &info.flags, &instanceName, &registryPath, &mofName,
                                              &info.pdo);
        }
        info.registryPath = ToString(registryPath);
        // The answer is recorded whatever status the callback gave, and before the request is
        // completed.
        s.wmiRegInfo[device] = info;
        *disposition = IrpProcessed;
        return WmiCompleteRequest(device, irp, status, 0, IO_NO_INCREMENT);
    }

    // Finds the data block by comparing GUID contents. The position in GuidList is the index the
    // callbacks receive, and reaching GuidCount means no match, which includes an empty list.
    ULONG index = 0;
    while (index < context->GuidCount &&
           memcmp(context->GuidList[index].Guid, stack->Parameters.WMI.DataPath, sizeof(GUID)) != 0) {
        index++;
    }
    if (index == context->GuidCount) {
        *disposition = IrpProcessed;
        return WmiCompleteRequest(device, irp, STATUS_WMI_GUID_NOT_FOUND, 0, IO_NO_INCREMENT);
    }

    auto *buffer = (PUCHAR)stack->Parameters.WMI.Buffer;
    ULONG size = stack->Parameters.WMI.BufferSize;
    // Returned when the driver lacks the callback for this minor function. The request is then
    // still open, and the driver must complete it.
    NTSTATUS status = STATUS_INVALID_DEVICE_REQUEST;
    bool called = false;
    switch (minor) {
    case IRP_MN_QUERY_ALL_DATA:
    case IRP_MN_QUERY_SINGLE_INSTANCE:
        if (context->QueryWmiDataBlock != nullptr) {
            ULONG length = 0;
            // Both query kinds ask for one instance, number 0, so length is a single value and not
            // an array.
            status = context->QueryWmiDataBlock(device, irp, index, 0, 1, &length, size, buffer);
            called = true;
        }
        break;
    case IRP_MN_CHANGE_SINGLE_INSTANCE:
        if (context->SetWmiDataBlock != nullptr) {
            status = context->SetWmiDataBlock(device, irp, index, 0, size, buffer);
            called = true;
        }
        break;
    case IRP_MN_CHANGE_SINGLE_ITEM:
        if (context->SetWmiDataItem != nullptr) {
            status = context->SetWmiDataItem(device, irp, index, 0, 0, size, buffer);
            called = true;
        }
        break;
    case IRP_MN_EXECUTE_METHOD:
        if (context->ExecuteWmiMethod != nullptr) {
            // The same buffer serves as input and output, so its size is passed for both.
            status = context->ExecuteWmiMethod(device, irp, index, 0, 0, size, size, buffer);
            called = true;
        }
        break;
    default:
        if (context->WmiFunctionControl != nullptr) {
            // Two independent choices: IRP_MN_ENABLE_EVENTS gives enable with WmiEventControl,
            // while IRP_MN_DISABLE_COLLECTION gives disable with WmiDataBlockControl.
            BOOLEAN enable = minor == IRP_MN_ENABLE_EVENTS || minor == IRP_MN_ENABLE_COLLECTION;
            WMIENABLEDISABLECONTROL function =
                (minor == IRP_MN_ENABLE_EVENTS || minor == IRP_MN_DISABLE_EVENTS) ? WmiEventControl
                                                                                  : WmiDataBlockControl;
            status = context->WmiFunctionControl(device, irp, index, function, enable);
            called = true;
        }
        break;
    }
    // A callback completes the request itself (WmiCompleteRequest); without one
    // the driver is left to complete it.
    *disposition = called ? IrpProcessed : IrpNotCompleted;
    // After a callback the request may already be freed, so this uses the local status and does
    // not read irp.
    return status;
}

}  // extern "C"
