/*++

Module Name:

    serial.c

Abstract:

    Driver entry, unload and add-device of the USB serial-port driver, and the
    small helpers the other files share.

Environment:

    Kernel mode

--*/

#define KDEFS_INSTANTIATE_GUIDS
#include "serial.h"

/* Starts the driver by saving the registry path and filling the dispatch table, then builds one
   named device object for each call to add-device. The instance counter is shared by those calls
   and supplies the number in each name. Add-device allocates before it attaches, so a failure in
   either step is undone by freeing the extension's buffers and then deleting the device object.
   The remaining helpers complete requests, record and report power state, and wait for a time at
   passive level. */
LONG SerialInstanceCounter;
/* A copy is kept because the string passed to DriverEntry need not outlive that call. The buffer
   belongs to the driver until SerialUnload frees it. */
UNICODE_STRING SerialRegistryPath;

NTSTATUS
DriverEntry(
    PDRIVER_OBJECT DriverObject,
    PUNICODE_STRING RegistryPath
    )
/*++

Routine Description:

    Sets the dispatch table and keeps a copy of the registry path for WMI.

Return Value:

    STATUS_INSUFFICIENT_RESOURCES when the copy cannot be made.

--*/
{
    SerialInstanceCounter = 0;

    SerialRegistryPath.Length = 0;
    /* Lengths are in bytes. The extra WCHAR leaves room for a terminator: a path of 100 bytes gets
       a 102-byte buffer. */
    SerialRegistryPath.MaximumLength = RegistryPath->Length + sizeof(WCHAR);
    /* Paged pool means the path may be read only below DISPATCH_LEVEL. */
    SerialRegistryPath.Buffer = ExAllocatePoolWithTag(PagedPool,
                                                      SerialRegistryPath.MaximumLength,
                                                      SERIAL_REGPATH_TAG);
    if (SerialRegistryPath.Buffer == NULL) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    /* Zeroing first guarantees that the copied path ends in a null character, so Buffer can also
       be used as a plain C string. */
    RtlZeroMemory(SerialRegistryPath.Buffer, SerialRegistryPath.MaximumLength);
    RtlCopyUnicodeString(&SerialRegistryPath, RegistryPath);

    DriverObject->MajorFunction[IRP_MJ_CREATE] = SerialDispatchCreate;
    DriverObject->MajorFunction[IRP_MJ_CLEANUP] = SerialDispatchCleanup;
    DriverObject->MajorFunction[IRP_MJ_CLOSE] = SerialDispatchClose;
    DriverObject->MajorFunction[IRP_MJ_READ] = SerialDispatchRead;
    DriverObject->MajorFunction[IRP_MJ_WRITE] = SerialDispatchWrite;
    DriverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = SerialDispatchDeviceControl;
    DriverObject->MajorFunction[IRP_MJ_POWER] = SerialDispatchPower;
    DriverObject->MajorFunction[IRP_MJ_SYSTEM_CONTROL] = SerialDispatchSystemControl;
    DriverObject->MajorFunction[IRP_MJ_PNP] = SerialDispatchPnp;
    DriverObject->DriverExtension->AddDevice = SerialAddDevice;
    DriverObject->DriverUnload = SerialUnload;

    return STATUS_SUCCESS;
}

/* Frees only the registry path. Devices and their buffers are not touched here. */
VOID
SerialUnload(
    PDRIVER_OBJECT DriverObject
    )
{
    UNREFERENCED_PARAMETER(DriverObject);

    if (SerialRegistryPath.Buffer != NULL) {
        ExFreePool(SerialRegistryPath.Buffer);
        SerialRegistryPath.Buffer = NULL;
    }
}

VOID
SerialBuildDeviceName(
    ULONG Instance,
    PWCHAR Buffer,
    PUNICODE_STRING Name
    )
/*++

Routine Description:

    Formats the device name: the build's prefix followed by the instance number
    with at least four digits ("%s%4.4d").

Arguments:

    Buffer - room for SERIAL_DEVICE_NAME_LENGTH characters.

--*/
{
    static const WCHAR prefix[] = SERIAL_DEVICE_PREFIX;
    WCHAR digits[10];
    ULONG count = 0;
    ULONG length = 0;
    ULONG i;

    for (i = 0; prefix[i] != 0; i++) {
        Buffer[length++] = prefix[i];
    }

    /* Digits come out lowest first, so they are collected in reverse and written back from the
       end. Instance 27 gives 7, 2, is padded with 0, 0, and is written as 0027; 12345 keeps all
       five digits. The do-while makes instance 0 yield one digit before padding, and ten slots
       hold the largest ULONG, 4294967295. */
    do {
        digits[count++] = (WCHAR)(KTEXT('0') + Instance % 10);
        Instance /= 10;
    } while (Instance != 0);
    while (count < 4) {
        digits[count++] = KTEXT('0');
    }
    while (count > 0) {
        Buffer[length++] = digits[--count];
    }
    Buffer[length] = 0;

    Name->Buffer = Buffer;
    /* Length leaves out the terminator, as a counted string requires. Name points into the
       caller's Buffer, so it is valid only as long as that buffer is. */
    Name->Length = (USHORT)(length * sizeof(WCHAR));
    Name->MaximumLength = (USHORT)(SERIAL_DEVICE_NAME_LENGTH * sizeof(WCHAR));
}

/* The timers are freed without being cancelled here, so the caller must ensure that neither timer
   nor DPC is still queued and that no transfer is using the buffers or request blocks. */
VOID
SerialFreeDeviceBuffers(
    PSERIAL_DEVICE_EXTENSION Extension
    )
/*++

Routine Description:

    Frees what add-device allocated: the receive ring, the reader buffers and
    request blocks, and the two timers with their DPCs. Each pointer is set to
    NULL, so calling this twice frees nothing twice.

--*/
{
    /* Holds the addresses of the extension's pointer fields, not their values, so that one loop
       can both free each block and clear its field. A new plain pool allocation in add-device
       needs an entry here. */
    PVOID *blocks[] = {
        (PVOID *)&Extension->BulkInBuffer,
        (PVOID *)&Extension->InterruptBuffer,
        (PVOID *)&Extension->InterruptUrb,
        (PVOID *)&Extension->BulkInUrb,
        (PVOID *)&Extension->ReadTimer,
        (PVOID *)&Extension->ReadTimerDpc,
        (PVOID *)&Extension->WriteTimer,
        (PVOID *)&Extension->WriteTimerDpc,
    };
    ULONG i;

    if (Extension->Ring != NULL) {
        SerialRingFree(Extension->Ring);
        Extension->Ring = NULL;
    }
    for (i = 0; i < sizeof(blocks) / sizeof(blocks[0]); i++) {
        if (*blocks[i] != NULL) {
            ExFreePool(*blocks[i]);
            *blocks[i] = NULL;
        }
    }
}

NTSTATUS
SerialAddDevice(
    PDRIVER_OBJECT DriverObject,
    PDEVICE_OBJECT PhysicalDeviceObject
    )
/*++

Routine Description:

    Creates the port device for a modem function, allocates its receive ring,
    reader buffers and timers, and attaches it above the function's device.

Return Value:

    STATUS_SUCCESS, the status of IoCreateDevice, or STATUS_UNSUCCESSFUL when an
    allocation or the attachment fails; nothing is left behind on failure.

--*/
{
    WCHAR nameBuffer[SERIAL_DEVICE_NAME_LENGTH];
    UNICODE_STRING deviceName;
    PDEVICE_OBJECT deviceObject = NULL;
    PSERIAL_DEVICE_EXTENSION extension;
    NTSTATUS status;
    ULONG instance;

    /* The interlocked increment returns the new value, so concurrent calls get different numbers
       and the first device is instance 1, named with 0001. A number is not given back when a later
       step fails, which leaves a gap. */
    instance = (ULONG)InterlockedIncrement(&SerialInstanceCounter);
    SerialBuildDeviceName(instance, nameBuffer, &deviceName);

    status = IoCreateDevice(DriverObject,
                            sizeof(SERIAL_DEVICE_EXTENSION),
                            &deviceName,
                            FILE_DEVICE_SERIAL_PORT,
                            0,
                            FALSE,
                            &deviceObject);
    if (!NT_SUCCESS(status)) {
        return status;
    }

    extension = deviceObject->DeviceExtension;
    RtlZeroMemory(extension, sizeof(SERIAL_DEVICE_EXTENSION));
    extension->Instance = instance;
    extension->Self = deviceObject;

    /* The results are not checked one by one; a single test after the last allocation covers them
       all. The blocks are nonpaged because timers, DPCs and transfer buffers must stay resident at
       raised IRQL. */
    extension->Ring = SerialRingAllocate();
    extension->BulkInBuffer = ExAllocatePoolWithTag(NonPagedPool, SERIAL_BULKIN_BUFFER_SIZE,
                                                    SERIAL_TAG_BULKIN_BUFFER);
    extension->InterruptBuffer = ExAllocatePoolWithTag(NonPagedPool, SERIAL_INT_BUFFER_SIZE,
                                                       SERIAL_TAG_INT_BUFFER);
    extension->InterruptUrb = ExAllocatePoolWithTag(NonPagedPool,
                                                    sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER),
                                                    SERIAL_TAG_INT_URB);
    extension->BulkInUrb = ExAllocatePoolWithTag(NonPagedPool,
                                                 sizeof(struct _URB_BULK_OR_INTERRUPT_TRANSFER),
                                                 SERIAL_TAG_BULKIN_URB);
    extension->ReadTimer = ExAllocatePoolWithTag(NonPagedPool, sizeof(KTIMER), SERIAL_TAG_READ_TIMER);
    extension->ReadTimerDpc = ExAllocatePoolWithTag(NonPagedPool, sizeof(KDPC), SERIAL_TAG_READ_DPC);
    extension->WriteTimer = ExAllocatePoolWithTag(NonPagedPool, sizeof(KTIMER), SERIAL_TAG_WRITE_TIMER);
    extension->WriteTimerDpc = ExAllocatePoolWithTag(NonPagedPool, sizeof(KDPC), SERIAL_TAG_WRITE_DPC);

    if (extension->Ring == NULL || extension->BulkInBuffer == NULL ||
        extension->InterruptBuffer == NULL || extension->InterruptUrb == NULL ||
        extension->BulkInUrb == NULL || extension->ReadTimer == NULL ||
        extension->ReadTimerDpc == NULL || extension->WriteTimer == NULL ||
        extension->WriteTimerDpc == NULL) {
        /* Buffers go first, because their pointers live in the extension, which IoDeleteDevice
           releases with the device object. Allocations that failed are NULL and are skipped. */
        SerialFreeDeviceBuffers(extension);
        IoDeleteDevice(deviceObject);
        return STATUS_UNSUCCESSFUL;
    }

    KeInitializeTimer(extension->ReadTimer);
    /* The extension is the context each timeout DPC receives. Nothing is started here; the timers
       are only made ready. */
    KeInitializeDpc(extension->ReadTimerDpc, SerialReadTimeoutDpc, extension);
    KeInitializeTimer(extension->WriteTimer);
    KeInitializeDpc(extension->WriteTimerDpc, SerialWriteTimeoutDpc, extension);
    KeInitializeEvent(&extension->EventThreadStopEvent, NotificationEvent, FALSE);

    extension->WaitMask = 0;
    extension->Removed = 0;
    extension->HasInterruptPipe = FALSE;
    /* The starting line settings are 9600 baud, 8 data bits, no parity and one stop bit. They are
       only recorded in the extension; nothing is sent to the device at this point. */
    extension->BaudRate = 9600;
    extension->StopBits = STOP_BIT_1;
    extension->Parity = NO_PARITY;
    extension->WordLength = 8;

    deviceObject->Flags &= ~DO_DEVICE_INITIALIZING;
    /* With buffered I/O, read and write requests carry a system buffer, so their data can be
       reached in any thread context. */
    deviceObject->Flags |= DO_BUFFERED_IO;
    extension->PhysicalDevice = PhysicalDeviceObject;

    /* The returned device is the one that was on top of the stack, which need not be
       PhysicalDeviceObject itself when another driver attached earlier. Both pointers are
       therefore kept. */
    extension->LowerDevice = IoAttachDeviceToDeviceStack(deviceObject, PhysicalDeviceObject);
    /* NULL means the device never joined the stack, so there is nothing to detach before deleting
       it. */
    if (extension->LowerDevice == NULL) {
        SerialFreeDeviceBuffers(extension);
        IoDeleteDevice(deviceObject);
        return STATUS_UNSUCCESSFUL;
    }

    /* The port is recorded and reported as D3, unpowered, until a later call sets another state. */
    SerialSetPowerState(extension, PowerDeviceD3);
    /* The power flags are taken from the device below so that power requests are handled under the
       same paging and inrush rules through the stack. */
    deviceObject->Flags |= extension->LowerDevice->Flags & (DO_POWER_PAGABLE | DO_POWER_INRUSH);

    extension->Opened = 0;
    extension->OpenCount = 0;
    extension->ModemStatus = 0;
    extension->ModemControl = 0;
    extension->RemovalNotifyIrp = NULL;
    extension->BulkInIrp = NULL;
    extension->InterruptIrp = NULL;

    /* These are notification events that start unsignaled: a wait blocks until the event is set,
       and it then stays set for all waiters until it is reset explicitly. */
    KeInitializeEvent(&extension->TimersIdleEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&extension->BulkInStoppedEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&extension->InterruptStoppedEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&extension->InterruptStopEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&extension->BulkInStopEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&extension->ClassRequestDoneEvent, NotificationEvent, FALSE);
    KeInitializeMutex(&extension->ClassRequestMutex, 1);
    KeInitializeMutex(&extension->ReaderMutex, 0);
    KeInitializeSpinLock(&extension->SpinLock);
    /* Each queue has its own list head and spin lock, so reads, writes and waits are queued
       independently of one another. */
    SerialQueueInitialize(&extension->ReadQueue);
    SerialQueueInitialize(&extension->WriteQueue);
    SerialQueueInitialize(&extension->WaitQueue);
    IoInitializeRemoveLock(&extension->RemoveLock, SERIAL_REMOVE_LOCK_TAG, 0, 0);

    return STATUS_SUCCESS;
}

/* Returns the Status argument instead of reading it back from the request, because the request may
   already be freed once IoCompleteRequest has been called. Callers must not touch the Irp
   afterwards either, but can return this result directly from a dispatch routine. */
NTSTATUS
SerialCompleteRequest(
    PIRP Irp,
    NTSTATUS Status,
    ULONG_PTR Information
    )
{
    Irp->IoStatus.Status = Status;
    Irp->IoStatus.Information = Information;
    IoCompleteRequest(Irp, SERIAL_IO_BOOST);
    return Status;
}

/* Keeps the extension's copy and the power manager's view in step. It only records and reports the
   state and sends no request to the lower device. */
VOID
SerialSetPowerState(
    PSERIAL_DEVICE_EXTENSION Extension,
    DEVICE_POWER_STATE State
    )
{
    POWER_STATE powerState;

    Extension->DevicePowerState = State;
    powerState.DeviceState = State;
    PoSetPowerState(Extension->Self, DevicePowerState, powerState);
}

VOID
SerialSleepMs(
    ULONG Milliseconds
    )
/*++

Routine Description:

    Waits the given time on an event that nobody signals. Passive level.

--*/
{
    KEVENT never;
    LARGE_INTEGER timeout;

    KeInitializeEvent(&never, NotificationEvent, FALSE);
    /* A negative value is a relative time in units of 100 ns, 10000 to the millisecond: 5 ms
       becomes -50000. Casting before the multiplication keeps it in 64 bits, so long waits do not
       overflow. Zero returns at once. */
    timeout.QuadPart = -(LONGLONG)Milliseconds * 10000;
    /* The wait is non-alertable and in kernel mode, so only the timeout ends it. The event can
       live on the stack because the function does not return before then. */
    KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, &timeout);
}
