/*++

Module Name:

    enum.c

Abstract:

    Grouping the modem's interfaces into functions and creating one child
    device for each function.

    Descriptors come from the device and are not trusted: every walk moves by
    bLength, stops at a length below two and never reads past wTotalLength.

Environment:

    Kernel mode

--*/

#include "bus.h"

static ULONG BusAcmInterfaceSpan(PUSB_CONFIGURATION_DESCRIPTOR Config,
                                 PUSB_INTERFACE_DESCRIPTOR Interface,
                                 PULONG CdcVersion);
static PUSBD_INTERFACE_INFORMATION BusFindInterfaceInformation(PUSBD_INTERFACE_LIST_ENTRY List,
                                                               ULONG InterfaceNumber);
static VOID BusCopyFunctionPipes(PBUS_PDO_EXTENSION PdoExtension, PUSBD_INTERFACE_LIST_ENTRY List);
static VOID BusEnumerateFunctions(PBUS_FDO_EXTENSION FdoExtension, PUSBD_INTERFACE_LIST_ENTRY List);

ULONG
BusCheckConfiguration(
    PUSB_CONFIGURATION_DESCRIPTOR Config,
    ULONG Length
    )
/*++

Routine Description:

    Measures the well-formed part of a configuration read from the device:
    the header, then descriptors each at least two bytes long (interface
    descriptors at least 9, endpoint descriptors at least 7) and each inside
    both Length and wTotalLength. The first descriptor that breaks a rule ends
    the configuration.

Return Value:

    The number of well-formed bytes; 0 when even the header is not.

--*/
{
    PUCHAR bytes = (PUCHAR)Config;
    ULONG offset;
    ULONG length;

    if (Length < BUS_CONFIG_HEADER_SIZE ||
        bytes[0] < BUS_CONFIG_HEADER_SIZE ||
        bytes[1] != USB_CONFIGURATION_DESCRIPTOR_TYPE) {
        return 0;
    }
    if (Length > Config->wTotalLength) {
        Length = Config->wTotalLength;
    }
    if (bytes[0] > Length) {
        return 0;
    }

    offset = bytes[0];
    while (offset + 2 <= Length) {
        length = bytes[offset];
        if (length < 2 || offset + length > Length) {
            break;
        }
        if (bytes[offset + 1] == USB_INTERFACE_DESCRIPTOR_TYPE && length < BUS_INTERFACE_DESC_SIZE) {
            break;
        }
        if (bytes[offset + 1] == USB_ENDPOINT_DESCRIPTOR_TYPE && length < BUS_ENDPOINT_DESC_SIZE) {
            break;
        }
        offset += length;
    }
    return offset;
}

PUSB_INTERFACE_DESCRIPTOR
BusFindInterface(
    PUSB_CONFIGURATION_DESCRIPTOR Config,
    ULONG InterfaceNumber
    )
/*++

Return Value:

    The descriptor of the interface with that number and alternate setting 0,
    or NULL.

--*/
{
    PUCHAR bytes = (PUCHAR)Config;
    ULONG total = Config->wTotalLength;
    ULONG offset = Config->bLength;
    ULONG length;
    PUSB_INTERFACE_DESCRIPTOR descriptor;

    while (offset + 2 <= total) {
        length = bytes[offset];
        if (length < 2 || offset + length > total) {
            break;
        }
        if (bytes[offset + 1] == USB_INTERFACE_DESCRIPTOR_TYPE && length >= BUS_INTERFACE_DESC_SIZE) {
            descriptor = (PUSB_INTERFACE_DESCRIPTOR)(bytes + offset);
            if (descriptor->bInterfaceNumber == InterfaceNumber && descriptor->bAlternateSetting == 0) {
                return descriptor;
            }
        }
        offset += length;
    }
    return NULL;
}

static ULONG
BusAcmInterfaceSpan(
    PUSB_CONFIGURATION_DESCRIPTOR Config,
    PUSB_INTERFACE_DESCRIPTOR Interface,
    PULONG CdcVersion
    )
/*++

Routine Description:

    Walks the class-specific descriptors of an abstract-control-model
    interface up to the next interface descriptor. A union descriptor gives
    the number of interfaces of the function (its length minus 3: the
    control interface and its subordinates); a header descriptor gives the
    device's CDC version. A union too short to name even the control
    interface is ignored.

Return Value:

    The number of interfaces the function spans, at least 1.

--*/
{
    PUCHAR bytes = (PUCHAR)Config;
    ULONG total = Config->wTotalLength;
    ULONG offset = (ULONG)((PUCHAR)Interface - bytes) + Interface->bLength;
    ULONG span = 1;
    ULONG length;
    USHORT bcdCdc;

    while (offset + 2 <= total) {
        length = bytes[offset];
        if (length < 2 || offset + length > total) {
            break;
        }
        if (bytes[offset + 1] == USB_INTERFACE_DESCRIPTOR_TYPE) {
            break;
        }
        if (bytes[offset + 1] == BUS_DESC_CS_INTERFACE && length >= 3) {
            if (bytes[offset + 2] == BUS_CDC_SUBTYPE_UNION) {
                if (length >= 4) {
                    span = length - 3;
                }
            } else if (bytes[offset + 2] == BUS_CDC_SUBTYPE_HEADER && length >= 5) {
                bcdCdc = (USHORT)(bytes[offset + 3] | (bytes[offset + 4] << 8));
                if (bcdCdc == 0x0109) {
                    *CdcVersion = BUS_CDC_VERSION_109;
                } else if (bcdCdc == 0x0110) {
                    *CdcVersion = BUS_CDC_VERSION_110;
                } else {
                    *CdcVersion = BUS_CDC_VERSION_OTHER;
                }
            }
        }
        offset += length;
    }
    return span;
}

ULONG
BusGroupFunctions(
    PUSB_CONFIGURATION_DESCRIPTOR Config,
    PULONG FirstInterface,
    PULONG InterfaceCount,
    PULONG Class,
    PULONG SubClass,
    PULONG Protocol,
    PULONG CdcVersion
    )
/*++

Routine Description:

    Groups the interfaces into functions, visiting interface numbers from 0
    upwards until a number has no interface:
    - an abstract-control-model communication interface (class 2, subclass 2)
      forms a function with the interfaces its union descriptor counts, which
      are taken to be the next numbers;
    - another communication interface belongs to no function;
    - every other interface is a function of its own.

    A function holds at most BUS_MAX_FUNCTION_INTERFACES interfaces, all of
    them present in the configuration: a union that counts more, or counts
    interfaces that do not exist, is cut short. At most BUS_MAX_FUNCTIONS
    functions are recorded. The arrays have BUS_MAX_FUNCTIONS entries.

Return Value:

    The number of functions.

--*/
{
    PUSB_INTERFACE_DESCRIPTOR descriptor;
    ULONG functions = 0;
    ULONG number = 0;
    ULONG span;
    ULONG k;

    *CdcVersion = BUS_CDC_VERSION_OTHER;

    while (number <= BUS_MAX_INTERFACE_NUMBER && functions < BUS_MAX_FUNCTIONS) {
        descriptor = BusFindInterface(Config, number);
        if (descriptor == NULL) {
            break;
        }

        if (descriptor->bInterfaceClass != BUS_CLASS_COMM) {
            span = 1;
        } else if (descriptor->bInterfaceSubClass != BUS_SUBCLASS_ACM) {
            span = 0;
        } else {
            span = BusAcmInterfaceSpan(Config, descriptor, CdcVersion);
        }

        if (span == 0) {
            number++;
            continue;
        }

        if (span > BUS_MAX_FUNCTION_INTERFACES) {
            span = BUS_MAX_FUNCTION_INTERFACES;
        }
        for (k = 1; k < span; k++) {
            if (number + k > BUS_MAX_INTERFACE_NUMBER || BusFindInterface(Config, number + k) == NULL) {
                break;
            }
        }
        span = k;

        FirstInterface[functions] = number;
        InterfaceCount[functions] = span;
        Class[functions] = descriptor->bInterfaceClass;
        SubClass[functions] = descriptor->bInterfaceSubClass;
        Protocol[functions] = descriptor->bInterfaceProtocol;
        functions++;
        number += span;
    }
    return functions;
}

static PUSBD_INTERFACE_INFORMATION
BusFindInterfaceInformation(
    PUSBD_INTERFACE_LIST_ENTRY List,
    ULONG InterfaceNumber
    )
/*++

Return Value:

    What the select-configuration request returned for the interface with
    that number, or NULL when the list has no such interface.

--*/
{
    ULONG i;

    for (i = 0; List[i].InterfaceDescriptor != NULL; i++) {
        if (List[i].InterfaceDescriptor->bInterfaceNumber == InterfaceNumber &&
            List[i].Interface != NULL) {
            return List[i].Interface;
        }
    }
    return NULL;
}

static VOID
BusCopyFunctionPipes(
    PBUS_PDO_EXTENSION PdoExtension,
    PUSBD_INTERFACE_LIST_ENTRY List
    )
/*++

Routine Description:

    Copies the interface records and pipes that the select-configuration
    request returned for the child's interfaces: each interface record with
    room for one pipe, then every pipe, in interface order, up to
    BUS_MAX_FUNCTION_PIPES in all.

--*/
{
    PUSBD_INTERFACE_INFORMATION info;
    PUSBD_PIPE_INFORMATION pipes;
    ULONG pipeCount;
    ULONG room;
    ULONG j;
    ULONG k;

    PdoExtension->PipeTotal = 0;
    for (j = 0; j < PdoExtension->InterfaceCount; j++) {
        RtlZeroMemory(&PdoExtension->Interfaces[j], sizeof(USBD_INTERFACE_INFORMATION));
        PdoExtension->PipeCounts[j] = 0;

        info = BusFindInterfaceInformation(List, PdoExtension->FirstInterface + j);
        if (info == NULL) {
            PdoExtension->Interfaces[j].Length = (USHORT)GET_USBD_INTERFACE_SIZE(0);
            PdoExtension->Interfaces[j].InterfaceNumber = (UCHAR)(PdoExtension->FirstInterface + j);
            continue;
        }
        RtlCopyMemory(&PdoExtension->Interfaces[j], info, sizeof(USBD_INTERFACE_INFORMATION));

        //
        // Never more pipes than the record's own length holds.
        //
        pipeCount = info->NumberOfPipes;
        room = 0;
        if (info->Length > FIELD_OFFSET(USBD_INTERFACE_INFORMATION, Pipes)) {
            room = (info->Length - FIELD_OFFSET(USBD_INTERFACE_INFORMATION, Pipes)) /
                   sizeof(USBD_PIPE_INFORMATION);
        }
        if (pipeCount > room) {
            pipeCount = room;
        }

        pipes = &info->Pipes[0];
        for (k = 0; k < pipeCount && PdoExtension->PipeTotal < BUS_MAX_FUNCTION_PIPES; k++) {
            PdoExtension->Pipes[PdoExtension->PipeTotal] = pipes[k];
            PdoExtension->PipeTotal++;
            PdoExtension->PipeCounts[j]++;
        }
    }
}

static VOID
BusEnumerateFunctions(
    PBUS_FDO_EXTENSION FdoExtension,
    PUSBD_INTERFACE_LIST_ENTRY List
    )
/*++

Routine Description:

    Creates one child per function and reports them. Any failure ends the
    enumeration at once: the children made so far stay unreported (they are
    deleted with the bus device). A child of an earlier start that such a
    failure left without its descriptor copies gets them now, before any
    child is reported.

--*/
{
    ULONG firstInterface[BUS_MAX_FUNCTIONS];
    ULONG interfaceCount[BUS_MAX_FUNCTIONS];
    ULONG interfaceClass[BUS_MAX_FUNCTIONS];
    ULONG interfaceSubClass[BUS_MAX_FUNCTIONS];
    ULONG interfaceProtocol[BUS_MAX_FUNCTIONS];
    PUSB_CONFIGURATION_DESCRIPTOR config = FdoExtension->ConfigDescriptor;
    PBUS_PDO_EXTENSION pdoExtension;
    PBUS_TABLE_ENTRY entry;
    PDEVICE_OBJECT child;
    ULONG cdcVersion;
    ULONG functions;
    ULONG i;
    ULONG k;
    NTSTATUS status;

    functions = BusGroupFunctions(config, firstInterface, interfaceCount, interfaceClass,
                                  interfaceSubClass, interfaceProtocol, &cdcVersion);
    BusDebugPrint(1, "BusEnumerateFunctions: %u functions\n", functions);
    if (functions == 0) {
        return;
    }

    entry = BusFindTableEntry(FdoExtension->Self);

    for (i = 0; i < functions; i++) {
        child = FdoExtension->Children[i];
        if (child == NULL) {
            status = IoCreateDevice(FdoExtension->Self->DriverObject,
                                    sizeof(BUS_PDO_EXTENSION),
                                    NULL,
                                    FILE_DEVICE_UNKNOWN,
                                    FILE_AUTOGENERATED_DEVICE_NAME,
                                    FALSE,
                                    &child);
            if (!NT_SUCCESS(status)) {
                BusDebugPrint(1, "BusEnumerateFunctions: IoCreateDevice failed %08X\n", status);
                return;
            }

            if (entry != NULL) {
                ExAcquireFastMutex(&entry->Lock);
                for (k = 0; k < BUS_TABLE_CHILDREN; k++) {
                    if (entry->Children[k] == NULL) {
                        entry->Children[k] = child;
                        break;
                    }
                }
                ExReleaseFastMutex(&entry->Lock);
            }

            //
            // Requests the child passes on go straight to the bus device's
            // lower device, hence the extra stack locations.
            //
            child->Flags |= FdoExtension->PhysicalDevice->Flags & (DO_POWER_PAGABLE | DO_POWER_INRUSH);
            child->Flags &= ~DO_DEVICE_INITIALIZING;
            child->StackSize = (CCHAR)(FdoExtension->Self->StackSize + 2);

            pdoExtension = child->DeviceExtension;
            RtlZeroMemory(pdoExtension, sizeof(BUS_PDO_EXTENSION));
            pdoExtension->Kind = BUS_KIND_PDO;
            pdoExtension->Parent = FdoExtension->Self;
            pdoExtension->Class = interfaceClass[i];
            pdoExtension->SubClass = interfaceSubClass[i];
            pdoExtension->Protocol = interfaceProtocol[i];
            pdoExtension->FirstInterface = firstInterface[i];
            pdoExtension->InterfaceCount = interfaceCount[i];
            pdoExtension->CdcVersion = cdcVersion;
            pdoExtension->PipeTotal = 0;
            pdoExtension->Self = child;
            pdoExtension->DevicePowerState = PowerDeviceD3;
            IoInitializeRemoveLock(&pdoExtension->RemoveLock, BUS_POOL_TAG, 0, 0);
            FdoExtension->Children[i] = child;
        }

        //
        // A child of an earlier start of this device is the same function,
        // with the pipes of the new configuration; one that start left
        // half-made gets its descriptor copies now.
        //
        pdoExtension = child->DeviceExtension;
        if (pdoExtension->DeviceDescriptor == NULL) {
            pdoExtension->DeviceDescriptor = BusAllocatePool(NonPagedPool, BUS_DEVICE_DESCRIPTOR_SIZE);
            if (pdoExtension->DeviceDescriptor == NULL) {
                return;
            }
            RtlCopyMemory(pdoExtension->DeviceDescriptor, FdoExtension->DeviceDescriptor,
                          BUS_DEVICE_DESCRIPTOR_SIZE);
        }
        if (pdoExtension->ConfigDescriptor == NULL) {
            pdoExtension->ConfigDescriptor = BusAllocatePool(NonPagedPool, config->wTotalLength);
            if (pdoExtension->ConfigDescriptor == NULL) {
                return;
            }
            RtlCopyMemory(pdoExtension->ConfigDescriptor, config, config->wTotalLength);
        }

        BusCopyFunctionPipes(pdoExtension, List);
    }

    InterlockedExchange((PLONG)&FdoExtension->ChildCount, (LONG)functions);
    IoInvalidateDeviceRelations(FdoExtension->PhysicalDevice, BusRelations);
}

VOID
BusEnumerateFunctionsWorkItem(
    PDEVICE_OBJECT DeviceObject,
    PVOID Context
    )
/*++

Routine Description:

    Delayed-work-queue routine queued by START. Waits while any bus device is
    between its surprise removal and its removal (unless this device itself
    is going away), enumerates the functions, then frees the select-
    configuration request and the interface list (Context) and releases the
    remove-lock reference that START took for it.

--*/
{
    PBUS_FDO_EXTENSION fdoExtension = DeviceObject->DeviceExtension;
    PIO_WORKITEM workItem = fdoExtension->EnumWorkItem;
    LARGE_INTEGER interval;

    interval.QuadPart = BUS_ENUM_WAIT_100NS;
    while (*(volatile LONG *)&BusPendingRemovals > 0 &&
           *(volatile LONG *)&fdoExtension->Removing == 0) {
        KeDelayExecutionThread(KernelMode, FALSE, &interval);
    }

    //
    // Surprise removal walks the children under the same lock: it either
    // waits for the whole enumeration or comes first, and then this sees
    // Removing and makes no child.
    //
    KeWaitForSingleObject(&fdoExtension->EnumLock, Executive, KernelMode, FALSE, NULL);
    if (*(volatile LONG *)&fdoExtension->Removing == 0) {
        BusEnumerateFunctions(fdoExtension, (PUSBD_INTERFACE_LIST_ENTRY)Context);
    }
    KeReleaseMutex(&fdoExtension->EnumLock, FALSE);

    BusFreeSelectConfiguration(fdoExtension);
    InterlockedExchange(&fdoExtension->EnumPending, 0);
    IoReleaseRemoveLock(&fdoExtension->RemoveLock, workItem);
}
