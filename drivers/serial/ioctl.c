/*++

Module Name:

    ioctl.c

Abstract:

    The standard serial control requests as this port answers them, and the
    port's removal-notification request. Many settings are only stored and
    reported back; the line settings and lines reach the device through the
    CDC class requests of the modem port.

Environment:

    Kernel mode, passive level

--*/

#include "serial.h"

// SerialDispatchDeviceControl admits a request only while the port is open and not removed, and
// holds the remove lock while it works. Its switch then sets a status and a byte count, and the
// common tail completes the IRP and releases the lock. Wait-on-mask and removal-notify leave the
// switch early and hand the IRP to another routine. Input and output share the one system buffer,
// so a case checks the length before touching it and reads its input before writing a result.
// Settings live in the device extension; the modem status and the statistics are accessed here
// under its spin lock.
static NTSTATUS
SerialGetHandflow(
    PSERIAL_DEVICE_EXTENSION Extension,
    PIRP Irp,
    PULONG_PTR Information
    )
/*++

Routine Description:

    Reports the stored flow-control settings: what the last
    IOCTL_SERIAL_SET_HANDFLOW stored, or the values of the open.

--*/
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);

    if (stack->Parameters.DeviceIoControl.OutputBufferLength < sizeof(SERIAL_HANDFLOW)) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    // The structure is allocated by the open and freed by the close, so it exists only in between.
    if (Extension->HandFlow == NULL) {
        return STATUS_INVALID_DEVICE_STATE;
    }
    *(PSERIAL_HANDFLOW)Irp->AssociatedIrp.SystemBuffer = *Extension->HandFlow;
    *Information = sizeof(SERIAL_HANDFLOW);
    return STATUS_SUCCESS;
}

// All checks come before the store, so a refused request leaves the old settings whole. If sending
// the line state fails afterwards, the new settings stay stored although the request reports the
// failure.
static NTSTATUS
SerialSetHandflow(
    PSERIAL_DEVICE_EXTENSION Extension,
    PIRP Irp,
    PULONG_PTR Information
    )
/*++

Routine Description:

    Stores new flow-control settings. RTS control or DTR handshaking in them
    turns the line on (never off); the handshaking itself is not carried out.

    RTS control is the bit SERIAL_RTS_CONTROL (0x40), the one SetCommState
    sends for RTS_CONTROL_ENABLE. The value 0x80 is SERIAL_RTS_HANDSHAKE: a
    client that enables RTS expects the line on, and a test of 0x80 would
    never see its request.

--*/
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    PSERIAL_HANDFLOW handFlow = Irp->AssociatedIrp.SystemBuffer;
    NTSTATUS status = STATUS_SUCCESS;

    // An empty request is told apart from a short one: 0 bytes is an invalid parameter, 1 byte is
    // a buffer that is too small. Both tests must precede the first use of handFlow, since an
    // empty request may have no buffer.
    if (stack->Parameters.DeviceIoControl.InputBufferLength == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    if (stack->Parameters.DeviceIoControl.InputBufferLength < sizeof(SERIAL_HANDFLOW)) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    // Bits outside the defined set are refused, so they can never be reported back by a later get.
    if ((handFlow->ControlHandShake & SERIAL_CONTROL_INVALID) ||
        (handFlow->FlowReplace & SERIAL_FLOW_INVALID)) {
        return STATUS_INVALID_PARAMETER;
    }
    if (Extension->HandFlow == NULL) {
        return STATUS_INVALID_DEVICE_STATE;
    }

    *Extension->HandFlow = *handFlow;
    *Information = sizeof(SERIAL_HANDFLOW);

    // This tests one bit, not the whole two-bit RTS field: 0x40 and 0xC0 pass, 0x80 does not.
    if (handFlow->FlowReplace & SERIAL_RTS_CONTROL) {
        // The OR keeps the DTR bit as it was. ModemControl is also what
        // IOCTL_SERIAL_GET_MODEM_CONTROL reports, so it has to follow the change.
        Extension->ModemControl |= USB_CDC_CONTROL_LINE_RTS;
        status = SerialSendControlLineState(Irp, Extension);
    }
    if (handFlow->ControlHandShake & SERIAL_DTR_HANDSHAKE) {
        Extension->ModemControl |= USB_CDC_CONTROL_LINE_DTR;
        status = SerialSendControlLineState(Irp, Extension);
    }
    return status;
}

// Describes fixed capabilities, independent of the port's current settings. The caller must have
// checked that the buffer holds a whole SERIAL_COMMPROP.
static VOID
SerialGetProperties(
    PSERIAL_COMMPROP Properties
    )
{
    // The buffer goes back to the client, so fields not set below must read as zero rather than as
    // leftover bytes.
    RtlZeroMemory(Properties, sizeof(SERIAL_COMMPROP));
    Properties->PacketLength = sizeof(SERIAL_COMMPROP);
    Properties->PacketVersion = 2;
    Properties->ServiceMask = SERIAL_SP_SERIALCOMM;
    Properties->MaxTxQueue = SERIAL_MAX_QUEUE;
    Properties->MaxRxQueue = SERIAL_MAX_QUEUE;
    // Says that the rate is programmable instead of naming a highest rate from the fixed list.
    Properties->MaxBaud = SERIAL_BAUD_USER;
    Properties->ProvSubType = SERIAL_SP_RS232;
    Properties->ProvCapabilities = SERIAL_PROV_CAPABILITIES;
    Properties->SettableParams = SERIAL_SETTABLE_PARAMS;
    Properties->SettableBaud = SERIAL_SETTABLE_BAUD;
    Properties->SettableData = SERIAL_SETTABLE_DATA;
    Properties->SettableStopParity = SERIAL_SETTABLE_STOP_PARITY;
}

NTSTATUS
SerialDispatchDeviceControl(
    PDEVICE_OBJECT DeviceObject,
    PIRP Irp
    )
{
    PSERIAL_DEVICE_EXTENSION extension = DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    ULONG inLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    ULONG outLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    PVOID buffer = Irp->AssociatedIrp.SystemBuffer;
    ULONG_PTR information = 0;
    NTSTATUS status;
    // Scratch for several cases: an input value, or the count from SerialImmediateChar.
    ULONG value;
    KIRQL irql;

    // Tested before the remove lock is taken, so this path has nothing to release.
    if (!extension->Opened) {
        return SerialCompleteRequest(Irp, STATUS_ACCESS_DENIED, 0);
    }
    // Holds off the device's removal while the extension is in use. The IRP serves as the tag, so
    // the release must name the same IRP.
    status = IoAcquireRemoveLock(&extension->RemoveLock, Irp);
    if (!NT_SUCCESS(status)) {
        return SerialCompleteRequest(Irp, status, 0);
    }
    // The lock is already held here, so this exit must release it, unlike the two above. The
    // status is returned as a constant because the IRP is gone after completion.
    if (extension->Removed) {
        SerialCompleteRequest(Irp, STATUS_NOT_SUPPORTED, 0);
        IoReleaseRemoveLock(&extension->RemoveLock, Irp);
        return STATUS_NOT_SUPPORTED;
    }

// The break leaves the switch for the common tail, so these macros work only directly in a case;
// inside a nested loop they would leave just the loop.
#define NEED_IN(size)   if (inLength < (size)) { status = STATUS_BUFFER_TOO_SMALL; break; }
#define NEED_OUT(size)  if (outLength < (size)) { status = STATUS_BUFFER_TOO_SMALL; break; }

    status = STATUS_SUCCESS;
    switch (stack->Parameters.DeviceIoControl.IoControlCode) {

    case IOCTL_SERIAL_SET_BAUD_RATE:
        NEED_IN(sizeof(SERIAL_BAUD_RATE));
        value = ((PSERIAL_BAUD_RATE)buffer)->BaudRate;
        // Only a change goes to the device. The open stores rate 0, so a first request for 9600 is
        // sent, and a second one for 9600 is not.
        if (value != extension->BaudRate) {
            extension->BaudRate = value;
            SerialSendLineCoding(extension);
        }
        information = sizeof(ULONG);
        break;

    // These requests are accepted without effect: the status stays STATUS_SUCCESS and the byte
    // count 0. Without their labels they would reach the default case and fail.
    case IOCTL_SERIAL_SET_QUEUE_SIZE:
    case IOCTL_SERIAL_SET_BREAK_ON:
    case IOCTL_SERIAL_SET_BREAK_OFF:
    case IOCTL_SERIAL_RESET_DEVICE:
    case IOCTL_SERIAL_SET_XOFF:
    case IOCTL_SERIAL_SET_XON:
    case IOCTL_SERIAL_XOFF_COUNTER:
    case IOCTL_SERIAL_LSRMST_INSERT:
    case IOCTL_SERIAL_SET_FIFO_CONTROL:
        break;

    case IOCTL_SERIAL_SET_LINE_CONTROL: {
        PSERIAL_LINE_CONTROL lineControl = buffer;

        NEED_IN(sizeof(SERIAL_LINE_CONTROL));
        // The open stores a word length of 7, so a first request for 8 data bits, no parity and
        // one stop bit differs and is sent. Repeating it sends nothing.
        if (lineControl->StopBits != extension->StopBits ||
            lineControl->Parity != extension->Parity ||
            lineControl->WordLength != extension->WordLength) {
            // All three values are stored before the one send, so the device is not given a mix of
            // old and new settings.
            extension->StopBits = lineControl->StopBits;
            extension->Parity = lineControl->Parity;
            extension->WordLength = lineControl->WordLength;
            SerialSendLineCoding(extension);
        }
        break;
    }

    case IOCTL_SERIAL_IMMEDIATE_CHAR:
        // The length must be exactly one byte; a longer buffer is refused too, where most set
        // requests here accept one.
        if (inLength != sizeof(UCHAR)) {
            status = STATUS_INVALID_PARAMETER;
            break;
        }
        SerialImmediateChar(extension, *(PUCHAR)buffer, &value);
        information = value;
        break;

    case IOCTL_SERIAL_SET_TIMEOUTS:
        NEED_IN(sizeof(SERIAL_TIMEOUTS));
        // Stored whole and kept over close and reopen, since the open does not reset it.
        extension->Timeouts = *(PSERIAL_TIMEOUTS)buffer;
        break;

    case IOCTL_SERIAL_GET_TIMEOUTS:
        NEED_OUT(sizeof(SERIAL_TIMEOUTS));
        *(PSERIAL_TIMEOUTS)buffer = extension->Timeouts;
        information = sizeof(SERIAL_TIMEOUTS);
        break;

    case IOCTL_SERIAL_SET_DTR:
        // Only the DTR bit changes. With DTR as bit 0 and RTS as bit 1, a value of 2 becomes 3 and
        // RTS stays on.
        extension->ModemControl |= USB_CDC_CONTROL_LINE_DTR;
        status = SerialSendControlLineState(Irp, extension);
        break;

    case IOCTL_SERIAL_CLR_DTR:
        // The cast comes before the complement, giving a 32-bit mask that clears this bit alone: 3
        // becomes 2.
        extension->ModemControl &= ~(ULONG)USB_CDC_CONTROL_LINE_DTR;
        status = SerialSendControlLineState(Irp, extension);
        break;

    case IOCTL_SERIAL_SET_RTS:
        extension->ModemControl |= USB_CDC_CONTROL_LINE_RTS;
        status = SerialSendControlLineState(Irp, extension);
        break;

    case IOCTL_SERIAL_CLR_RTS:
        extension->ModemControl &= ~(ULONG)USB_CDC_CONTROL_LINE_RTS;
        status = SerialSendControlLineState(Irp, extension);
        break;

    case IOCTL_SERIAL_GET_WAIT_MASK:
        NEED_OUT(sizeof(ULONG));
        *(PULONG)buffer = extension->WaitMask;
        information = sizeof(ULONG);
        break;

    case IOCTL_SERIAL_SET_WAIT_MASK:
        NEED_IN(sizeof(ULONG));
        status = SerialSetWaitMask(extension, *(PULONG)buffer);
        break;

    case IOCTL_SERIAL_WAIT_ON_MASK:
        // Returns past the common tail with the remove lock still held, so completing the IRP and
        // releasing the lock are left to SerialWaitOnMask. Touching the IRP after this call would
        // be unsafe, as it may already be complete.
        return SerialWaitOnMask(extension, Irp);

    case IOCTL_SERIAL_PURGE:
        NEED_IN(sizeof(ULONG));
        // The bits are independent and may be combined: 0x0A is RXABORT with RXCLEAR, which purges
        // the read queue and empties the ring but leaves the write queue alone.
        value = *(PULONG)buffer;
        if (value & SERIAL_PURGE_RXABORT) {
            SerialPurgeQueue(extension, &extension->ReadQueue, TRUE);
        }
        if (value & SERIAL_PURGE_TXABORT) {
            SerialPurgeQueue(extension, &extension->WriteQueue, FALSE);
        }
        if (value & SERIAL_PURGE_RXCLEAR) {
            SerialRingClear(extension->Ring);
        }
        information = sizeof(ULONG);
        break;

    case IOCTL_SERIAL_GET_BAUD_RATE:
        // Reads 0 after an open until the client has set a rate.
        NEED_OUT(sizeof(SERIAL_BAUD_RATE));
        ((PSERIAL_BAUD_RATE)buffer)->BaudRate = extension->BaudRate;
        information = sizeof(SERIAL_BAUD_RATE);
        break;

    case IOCTL_SERIAL_GET_LINE_CONTROL: {
        PSERIAL_LINE_CONTROL lineControl = buffer;

        //
        // Always reported as 8 data bits, no parity, one stop bit. One stop
        // bit is the value STOP_BIT_1 (0); the value 1 would mean one and a
        // half (STOP_BITS_1_5), which no client opens this port with (the
        // program sets 8N1).
        //
        NEED_OUT(sizeof(SERIAL_LINE_CONTROL));
        lineControl->StopBits = STOP_BIT_1;
        lineControl->Parity = NO_PARITY;
        lineControl->WordLength = 8;
        information = sizeof(SERIAL_LINE_CONTROL);
        break;
    }

    case IOCTL_SERIAL_GET_CHARS:
        NEED_OUT(sizeof(SERIAL_CHARS));
        *(PSERIAL_CHARS)buffer = extension->SpecialChars;
        information = sizeof(SERIAL_CHARS);
        break;

    case IOCTL_SERIAL_SET_CHARS:
        NEED_IN(sizeof(SERIAL_CHARS));
        extension->SpecialChars = *(PSERIAL_CHARS)buffer;
        information = sizeof(SERIAL_CHARS);
        break;

    case IOCTL_SERIAL_GET_HANDFLOW:
        // The helper makes its own length checks and sets the byte count through the pointer; the
        // tail clears that count if it fails.
        status = SerialGetHandflow(extension, Irp, &information);
        break;

    case IOCTL_SERIAL_SET_HANDFLOW:
        status = SerialSetHandflow(extension, Irp, &information);
        break;

    case IOCTL_SERIAL_GET_MODEMSTATUS:
        NEED_OUT(sizeof(ULONG));
        // Reading and clearing must be one step; a change recorded between them would be lost
        // before any client saw it.
        KeAcquireSpinLock(&extension->SpinLock, &irql);
        *(PULONG)buffer = (extension->ModemStatus & 0xFF) | SERIAL_MSR_CTS;
        // Clearing the change bits makes each reading report what changed since the one before. A
        // stored 0x22 (DSR and its change bit) is reported as 0x32 with CTS added; if nothing
        // happens, the next reading is 0x30.
        extension->ModemStatus &= ~(ULONG)(SERIAL_MSR_DDCD | SERIAL_MSR_DDSR | SERIAL_MSR_CTS | SERIAL_MSR_DCTS);
        KeReleaseSpinLock(&extension->SpinLock, irql);
        information = sizeof(ULONG);
        break;

    case IOCTL_SERIAL_GET_COMMSTATUS: {
        PSERIAL_STATUS commStatus = buffer;

        NEED_OUT(sizeof(SERIAL_STATUS));
        // Only the input count is filled in below, so errors, hold reasons and the output count
        // read as zero.
        RtlZeroMemory(commStatus, sizeof(SERIAL_STATUS));
        commStatus->AmountInInQueue = SerialRingCount(extension->Ring);
        information = sizeof(SERIAL_STATUS);
        break;
    }

    case IOCTL_SERIAL_GET_PROPERTIES:
        NEED_OUT(sizeof(SERIAL_COMMPROP));
        SerialGetProperties(buffer);
        information = sizeof(SERIAL_COMMPROP);
        break;

    case IOCTL_SERIAL_GET_DTRRTS:
        NEED_OUT(sizeof(ULONG));
        *(PULONG)buffer = 0xFFFFFFFF;
        information = sizeof(ULONG);
        break;

    case IOCTL_SERIAL_CONFIG_SIZE:
        // A size of 0 tells the client that there is no configuration data to fetch.
        NEED_OUT(sizeof(ULONG));
        *(PULONG)buffer = 0;
        information = sizeof(ULONG);
        break;

    case IOCTL_SERIAL_GET_STATS:
        NEED_OUT(sizeof(SERIALPERF_STATS));
        // The lock keeps the copied counters consistent with each other while transfers may be
        // updating them.
        KeAcquireSpinLock(&extension->SpinLock, &irql);
        *(PSERIALPERF_STATS)buffer = extension->PerfStats;
        KeReleaseSpinLock(&extension->SpinLock, irql);
        information = sizeof(SERIALPERF_STATS);
        break;

    case IOCTL_SERIAL_CLEAR_STATS:
        // Taken so that a concurrent IOCTL_SERIAL_GET_STATS cannot copy one counter cleared and
        // the other not. The other statistics keep their values.
        KeAcquireSpinLock(&extension->SpinLock, &irql);
        extension->PerfStats.ReceivedCount = 0;
        extension->PerfStats.TransmittedCount = 0;
        KeReleaseSpinLock(&extension->SpinLock, irql);
        break;

    case IOCTL_SERIAL_GET_MODEM_CONTROL:
        NEED_OUT(sizeof(ULONG));
        *(PULONG)buffer = extension->ModemControl;
        information = sizeof(ULONG);
        break;

    case IOCTL_SERIAL_SET_MODEM_CONTROL:
        NEED_IN(sizeof(ULONG));
        // Replaces the whole value, unlike the set and clear requests above: writing 1 leaves DTR
        // on and turns RTS off.
        extension->ModemControl = *(PULONG)buffer;
        status = SerialSendControlLineState(Irp, extension);
        information = sizeof(ULONG);
        break;

    case IOCTL_PORT_REMOVAL_NOTIFY:
        // Like the wait above, this skips the common tail, so the IRP and the held remove lock
        // pass to SerialRemovalNotify.
        return SerialRemovalNotify(extension, Irp);

#if SERIAL_REFUSE_PRIVATE_CODES
    // With the switch off these codes reach the default case, so the setting only decides which
    // error the client gets.
    case IOCTL_SERIAL_PRIVATE_A:
    case IOCTL_SERIAL_PRIVATE_B:
        status = STATUS_NOT_SUPPORTED;
        break;
#endif

    default:
        status = STATUS_INVALID_PARAMETER;
        break;
    }

#undef NEED_IN
#undef NEED_OUT

    // A case may have set a byte count although its status is a failure, as
    // IOCTL_SERIAL_SET_MODEM_CONTROL does when the send fails. Clearing it here keeps a failed
    // request from claiming transferred bytes.
    if (!NT_SUCCESS(status)) {
        information = 0;
    }
    // Completion comes before the release, so the device cannot be removed while the request is
    // still being finished. From here on the IRP pointer serves only as the lock's tag, and the
    // result is returned from the local status.
    SerialCompleteRequest(Irp, status, information);
    IoReleaseRemoveLock(&extension->RemoveLock, Irp);
    return status;
}
