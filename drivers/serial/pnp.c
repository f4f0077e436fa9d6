/*++

Module Name:

    pnp.c

Abstract:

    Plug and Play: starting the port (USB configuration, port name, device-map
    value, COM link, WMI and the COM-port interface), stopping it, surprise
    removal, removal and the capabilities.

Environment:

    Kernel mode, passive level

--*/

#include "serial.h"

// Handles the port's Plug and Play requests, from start to removal. SerialDispatchPnp takes the
// remove lock for each request, and the path it chooses gives that reference back. Start sends the
// request down first, then configures the device and publishes the port through the device map, a
// symbolic link, WMI and the COM-port interface. Stop and surprise removal withdraw parts of this,
// while removal also waits for all other lock holders, frees the buffers and deletes the device
// object. The link name and interface name in the extension double as markers of what is
// published, so teardown steps can run more than once.
NTSTATUS
SerialSyncCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
{
    UNREFERENCED_PARAMETER(DeviceObject);
    UNREFERENCED_PARAMETER(Irp);

    KeSetEvent((PKEVENT)Context, IO_NO_INCREMENT, FALSE);
    // Stops completion processing here, so the waiting thread owns the IRP again and can still use
    // and complete it.
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// The caller must be able to block, and must complete the IRP itself afterwards, whether the lower
// device succeeded or failed.
static NTSTATUS
SerialForwardAndWait(
    PSERIAL_DEVICE_EXTENSION Extension,
    PIRP Irp
    )
/*++

Routine Description:

    Passes the request to the lower device and waits until it has completed
    there; the request comes back to the caller.

--*/
{
    NTSTATUS status;
    KEVENT event;

    KeInitializeEvent(&event, NotificationEvent, FALSE);
    IoCopyCurrentIrpStackLocationToNext(Irp);
    // The three TRUE values run the routine on success, error and cancellation alike, so the wait
    // below ends whatever the outcome. The event lives on this stack, so the function must not
    // return while the request is still pending below.
    IoSetCompletionRoutine(Irp, SerialSyncCompletion, &event, TRUE, TRUE, TRUE);
    status = IoCallDriver(Extension->LowerDevice, Irp);
    // Any other return value means the completion routine has already run and the value is final.
    // After STATUS_PENDING the real result is found only in the IRP.
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
        status = Irp->IoStatus.Status;
    }
    return status;
}

// The copy kept here is what SerialRequestDevicePower looks up to turn a system power state into a
// device state; with these values a sleep request for S3 becomes a device request for D3.
NTSTATUS
SerialQueryCapabilitiesCompletion(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp,
    PVOID Context
    )
/*++

Routine Description:

    Adjusts the lower driver's capabilities: the port may be surprise-removed,
    knows no D1, D2 or wake-up, and maps S1 to S5 to D3. Keeps a copy.

--*/
{
    PSERIAL_DEVICE_EXTENSION extension = Context;
    PDEVICE_CAPABILITIES capabilities;
    ULONG state;

    UNREFERENCED_PARAMETER(DeviceObject);

    // SerialDispatchPnp returns the lower driver's status unchanged, so a STATUS_PENDING from
    // below must be matched by a pending mark in this driver's own stack location.
    if (Irp->PendingReturned) {
        IoMarkIrpPending(Irp);
    }

    if (NT_SUCCESS(Irp->IoStatus.Status)) {
        capabilities = IoGetCurrentIrpStackLocation(Irp)->Parameters.DeviceCapabilities.Capabilities;
        capabilities->SurpriseRemovalOK = 1;
        capabilities->Removable = 1;
        capabilities->DeviceD1 = 0;
        capabilities->DeviceD2 = 0;
        capabilities->WakeFromD0 = 0;
        capabilities->WakeFromD1 = 0;
        capabilities->WakeFromD2 = 0;
        capabilities->WakeFromD3 = 0;
        capabilities->EjectSupported = 0;
        capabilities->HardwareDisabled = 0;
        capabilities->UniqueID = 0;
        capabilities->SilentInstall = 0;
        capabilities->DeviceState[PowerSystemWorking] = PowerDeviceD0;
        // PowerSystemShutdown is the last valid index of DeviceState, so the loop fills the array
        // to its end.
        for (state = PowerSystemSleeping1; state <= PowerSystemShutdown; state++) {
            capabilities->DeviceState[state] = PowerDeviceD3;
        }
        capabilities->SystemWake = PowerSystemUnspecified;
        capabilities->DeviceWake = PowerDeviceUnspecified;
        capabilities->D1Latency = 0;
        capabilities->D2Latency = 0;
        capabilities->D3Latency = 0;
        extension->Capabilities = *capabilities;
    }
    return STATUS_CONTINUE_COMPLETION;
}

// Must run where paged pool can be used. Callers get no result, so neither a failed allocation nor
// a failed registry write stops a start.
VOID
SerialWriteDeviceMap(
    PCWSTR ValueName,
    PCWSTR KeyPath,
    PWCHAR Data,
    ULONG DataSize
    )
/*++

Routine Description:

    Writes one REG_SZ value under an absolute key. Nothing is written when the
    key path cannot be copied.

--*/
{
    PWCHAR path;
    ULONG i;

    path = ExAllocatePoolWithTag(PagedPool, SERIAL_MAP_PATH_SIZE, SERIAL_TAG_MAP_PATH);
    if (path == NULL) {
        return;
    }
    RtlZeroMemory(path, SERIAL_MAP_PATH_SIZE);
    // The limit leaves the last character of the zeroed buffer untouched, so the path is
    // terminated even when a longer one is cut short.
    for (i = 0; KeyPath[i] != 0 && i < SERIAL_MAP_PATH_SIZE / sizeof(WCHAR) - 1; i++) {
        path[i] = KeyPath[i];
    }
    RtlWriteRegistryValue(RTL_REGISTRY_ABSOLUTE | RTL_REGISTRY_OPTIONAL, path, ValueName, REG_SZ,
                          Data, DataSize);
    ExFreePool(path);
}

// LinkName is written only after every check has passed, so a failure leaves its previous content
// as it was.
static NTSTATUS
SerialReadPortName(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Reads "PortName" from the port device's hardware key and makes the link name
    "\DosDevices\" + port name from it. A port name the link cannot hold (more
    than SERIAL_MAX_PORT_NAME_LENGTH characters), an empty one or one that is not
    a string fails.

--*/
{
    PKEY_VALUE_PARTIAL_INFORMATION info = NULL;
    static const WCHAR dosDevices[] = SERIAL_DOS_DEVICES;
    UNICODE_STRING valueName;
    HANDLE key;
    NTSTATUS status;
    ULONG resultLength;
    ULONG length;
    PWCHAR name;
    ULONG i;

    status = IoOpenDeviceRegistryKey(Extension->PhysicalDevice, PLUGPLAY_REGKEY_DEVICE, KEY_READ, &key);
    if (!NT_SUCCESS(status)) {
        return status;
    }

    info = ExAllocatePoolWithTag(PagedPool, SERIAL_PORT_NAME_VALUE_SIZE, SERIAL_TAG_PORT_NAME);
    if (info == NULL) {
        ZwClose(key);
        return STATUS_INSUFFICIENT_RESOURCES;
    }

    RtlInitUnicodeString(&valueName, KTEXT("PortName"));
    status = ZwQueryValueKey(key, &valueName, KeyValuePartialInformation, info,
                             SERIAL_PORT_NAME_VALUE_SIZE, &resultLength);
    ZwClose(key);
    if (!NT_SUCCESS(status)) {
        ExFreePool(info);
        return status;
    }
    // The type and length come from the registry and are checked before Data is read as
    // characters.
    if (info->Type != REG_SZ ||
        info->DataLength > SERIAL_PORT_NAME_VALUE_SIZE - FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data)) {
        ExFreePool(info);
        return STATUS_UNSUCCESSFUL;
    }

    //
    // The stored string may or may not carry its NUL.
    //
    name = (PWCHAR)info->Data;
    // Counts characters, then cuts at the first NUL. "COM3" stored with its NUL has 10 bytes,
    // giving 5 characters that the loop reduces to 4; stored without it, 8 bytes give 4 at once.
    length = info->DataLength / sizeof(WCHAR);
    for (i = 0; i < length; i++) {
        if (name[i] == 0) {
            length = i;
            break;
        }
    }
    // This bound is what keeps the prefix, the name and the final NUL within LinkName in the
    // copies below.
    if (length == 0 || length > SERIAL_MAX_PORT_NAME_LENGTH) {
        ExFreePool(info);
        return STATUS_UNSUCCESSFUL;
    }

    for (i = 0; i < SERIAL_DOS_DEVICES_LENGTH; i++) {
        Extension->LinkName[i] = dosDevices[i];
    }
    for (i = 0; i < length; i++) {
        Extension->LinkName[SERIAL_DOS_DEVICES_LENGTH + i] = name[i];
    }
    Extension->LinkName[SERIAL_DOS_DEVICES_LENGTH + length] = 0;

    ExFreePool(info);
    return STATUS_SUCCESS;
}

// A non-empty LinkName stands for an existing link. Clearing its first character makes a later
// call do nothing, as when removal follows a surprise removal.
static VOID
SerialDeleteLink(
    PSERIAL_DEVICE_EXTENSION Extension
    )
{
    UNICODE_STRING link;

    if (Extension->LinkName[0] != 0) {
        RtlInitUnicodeString(&link, Extension->LinkName);
        IoDeleteSymbolicLink(&link);
        Extension->LinkName[0] = 0;
    }
}

// A non-NULL Buffer stands for a registered interface. The fields are cleared after the free so
// that the next call neither disables nor frees the name again.
static VOID
SerialDropInterface(
    PSERIAL_DEVICE_EXTENSION Extension
    )
{
    if (Extension->InterfaceName.Buffer != NULL) {
        IoSetDeviceInterfaceState(&Extension->InterfaceName, FALSE);
        RtlFreeUnicodeString(&Extension->InterfaceName);
        Extension->InterfaceName.Buffer = NULL;
        Extension->InterfaceName.Length = 0;
        Extension->InterfaceName.MaximumLength = 0;
    }
}

// Owns the IRP and the remove-lock reference taken at dispatch; both the success and failure exits
// complete the one and release the other.
static NTSTATUS
SerialStartDevice(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    WCHAR nameBuffer[SERIAL_DEVICE_NAME_LENGTH];
    UNICODE_STRING deviceName;
    UNICODE_STRING link;
    PWCHAR portName;
    ULONG portNameLength;
    NTSTATUS status;

    // The USB device below must have started before it can be configured. If it fails, nothing has
    // been set up here yet, so there is nothing to undo.
    status = SerialForwardAndWait(extension, Irp);
    if (!NT_SUCCESS(status)) {
        SerialCompleteRequest(Irp, status, 0);
        IoReleaseRemoveLock(&extension->RemoveLock, Irp);
        return status;
    }

    status = SerialConfigureDevice(extension);
    if (!NT_SUCCESS(status)) {
        goto Failed;
    }

    SerialSetPowerState(extension, PowerDeviceD0);

    status = SerialReadPortName(extension);
    if (!NT_SUCCESS(status)) {
        goto Failed;
    }

    SerialBuildDeviceName(extension->Instance, nameBuffer, &deviceName);
    portName = &extension->LinkName[SERIAL_DOS_DEVICES_LENGTH];
    for (portNameLength = 0; portName[portNameLength] != 0; portNameLength++) {
    }
    // The value is named after the device and holds the port name. The size is in bytes and
    // includes the NUL: "COM3" gives 4 * 2 + 2 = 10.
    SerialWriteDeviceMap(deviceName.Buffer, SERIAL_DEVICE_MAP_KEY, portName,
                         portNameLength * sizeof(WCHAR) + sizeof(WCHAR));

    RtlInitUnicodeString(&link, extension->LinkName);
    status = IoCreateUnprotectedSymbolicLink(&link, &deviceName);
    if (!NT_SUCCESS(status)) {
        // No link was made, so the name is cleared to keep SerialDeleteLink from deleting one
        // later.
        extension->LinkName[0] = 0;
        goto Failed;
    }

    SerialWmiRegister(DeviceObject);

    // Frees a name left by an earlier start before registration overwrites it. A failed
    // registration is tolerated: status still holds the link's success, and the port starts
    // without the interface.
    SerialDropInterface(extension);
    if (NT_SUCCESS(IoRegisterDeviceInterface(extension->PhysicalDevice, &GUID_DEVINTERFACE_COMPORT,
                                             NULL, &extension->InterfaceName))) {
        IoSetDeviceInterfaceState(&extension->InterfaceName, TRUE);
    }

    if (extension->HasInterruptPipe) {
        SerialResetPipe(extension, SerialFindPipe(extension, SERIAL_PIPE_TYPE_INTERRUPT, SERIAL_PIPE_IN));
    }

    SerialCompleteRequest(Irp, status, 0);
    IoReleaseRemoveLock(&extension->RemoveLock, Irp);
    return status;

// Reached only after the lower device has started. The specific error is replaced by
// STATUS_UNSUCCESSFUL.
Failed:
    //
    // The receive ring, reader buffers and timers stay: they belong to the
    // device from add-device to removal, which frees them once.
    //
    SerialFreeDescriptors(extension);
    SerialSetPowerState(extension, PowerDeviceD3);
    SerialWmiDeregister(extension);
    SerialCompleteRequest(Irp, STATUS_UNSUCCESSFUL, 0);
    IoReleaseRemoveLock(&extension->RemoveLock, Irp);
    return STATUS_UNSUCCESSFUL;
}

// Skipping the stack location is possible because no completion routine is set. After IoCallDriver
// the IRP may already be gone, so its pointer serves only as the lock's tag.
static NTSTATUS
SerialPassDown(
    PSERIAL_DEVICE_EXTENSION Extension,
    PIRP Irp
    )
{
    NTSTATUS status;

    IoSkipCurrentIrpStackLocation(Irp);
    status = IoCallDriver(Extension->LowerDevice, Irp);
    IoReleaseRemoveLock(&Extension->RemoveLock, Irp);
    return status;
}

static NTSTATUS
SerialRemoveDevice(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    WCHAR nameBuffer[SERIAL_DEVICE_NAME_LENGTH];
    UNICODE_STRING deviceName;
    PDEVICE_OBJECT lower = extension->LowerDevice;
    NTSTATUS status;
    KIRQL irql;

    // The readers must end before the wait below, since the bulk-in reader is started with a
    // remove-lock reference of its own.
    SerialStopReaders(extension);

    //
    // A removal-notification request kept without a surprise removal would hold
    // the removal forever.
    //
    SerialEndRemovalNotify(extension, STATUS_CANCELLED);

    // Gives up the reference taken at dispatch and waits for the others, such as those of pending
    // reads and queued power-up work. New acquisitions fail from here on, and this path must not
    // release the lock again.
    IoReleaseRemoveLockAndWait(&extension->RemoveLock, Irp);
    InterlockedExchange(&extension->Removed, 1);

    SerialDropInterface(extension);
    SerialDeleteLink(extension);

    SerialBuildDeviceName(extension->Instance, nameBuffer, &deviceName);
    RtlDeleteRegistryValue(RTL_REGISTRY_DEVICEMAP, SERIAL_DEVICE_MAP_RELATIVE, deviceName.Buffer);

    //
    // Nothing may still use the timers, DPCs or the event thread.
    //
    SerialStopEventThread(extension);
    // SerialCancelTimer needs the device lock. A timer DPC already waiting for that lock then
    // finds its timer disarmed, and the flush, made after the lock is dropped, waits for it to
    // finish before the buffers are freed.
    KeAcquireSpinLock(&extension->SpinLock, &irql);
    SerialCancelTimer(extension, extension->ReadTimer, extension->ReadTimerDpc);
    SerialCancelTimer(extension, extension->WriteTimer, extension->WriteTimerDpc);
    KeReleaseSpinLock(&extension->SpinLock, irql);
    KeFlushQueuedDpcs();

    SerialFreeDescriptors(extension);
    SerialFreeDeviceBuffers(extension);

    //
    // Close frees the flow-control settings; a port removed while still open
    // never sees it.
    //
    if (extension->HandFlow != NULL) {
        ExFreePool(extension->HandFlow);
        extension->HandFlow = NULL;
    }

    SerialSetPowerState(extension, PowerDeviceD3);
    SerialWmiDeregister(extension);

    Irp->IoStatus.Status = STATUS_SUCCESS;
    IoSkipCurrentIrpStackLocation(Irp);
    status = IoCallDriver(lower, Irp);

    // Detaching waits until the request has been sent down. The device object goes last because
    // the extension is part of it.
    IoDetachDevice(lower);
    IoDeleteDevice(DeviceObject);
    return status;
}

// Once removal has begun waiting, the lock can no longer be acquired, and later requests are
// completed here with that error.
NTSTATUS
SerialDispatchPnp(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    NTSTATUS status;

    status = IoAcquireRemoveLock(&extension->RemoveLock, Irp);
    if (!NT_SUCCESS(status)) {
        return SerialCompleteRequest(Irp, status, 0);
    }

    switch (stack->MinorFunction) {

    case IRP_MN_START_DEVICE:
        return SerialStartDevice(DeviceObject, Irp);

    // Withdraws what a start published, so that a later start can publish it afresh; the receive
    // ring and reader buffers are not freed here.
    case IRP_MN_STOP_DEVICE:
        SerialFreeDescriptors(extension);
        SerialDeleteLink(extension);
        SerialWmiDeregister(extension);
        SerialDropInterface(extension);
        Irp->IoStatus.Status = STATUS_SUCCESS;
        return SerialPassDown(extension, Irp);

    case IRP_MN_SURPRISE_REMOVAL:
        // Only disables the interface; its name stays allocated until SerialRemoveDevice drops it.
        if (extension->InterfaceName.Buffer != NULL) {
            IoSetDeviceInterfaceState(&extension->InterfaceName, FALSE);
        }
        // A kept notification request succeeds here, as the event it waited for has happened;
        // plain removal ends it with STATUS_CANCELLED instead.
        SerialEndRemovalNotify(extension, STATUS_SUCCESS);
        extension->ModemControl &= ~(ULONG)USB_CDC_CONTROL_LINE_DTR;
        SerialSetModemStatus(extension, 0);
        SerialDeleteLink(extension);
        KeSetEvent(&extension->EventThreadStopEvent, IO_NO_INCREMENT, FALSE);
        SerialStopReaders(extension);
        // From now on SerialDispatchRead turns new reads away with STATUS_NOT_SUPPORTED.
        InterlockedExchange(&extension->Removed, 1);
        Irp->IoStatus.Status = STATUS_SUCCESS;
        return SerialPassDown(extension, Irp);

    case IRP_MN_REMOVE_DEVICE:
        return SerialRemoveDevice(DeviceObject, Irp);

    case IRP_MN_QUERY_CAPABILITIES:
        // Copied rather than skipped, because the completion routine needs this driver's own stack
        // location to find the capabilities.
        IoCopyCurrentIrpStackLocationToNext(Irp);
        IoSetCompletionRoutine(Irp, SerialQueryCapabilitiesCompletion, extension, TRUE, TRUE, TRUE);
        status = IoCallDriver(extension->LowerDevice, Irp);
        IoReleaseRemoveLock(&extension->RemoveLock, Irp);
        return status;

    default:
        return SerialPassDown(extension, Irp);
    }
}
