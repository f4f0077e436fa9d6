/*
 * khost/ddk.h - the kernel interfaces of the user-mode kernel host.
 *
 * Drivers built for the host (LUMO_KERNEL_HOST) include this through kdefs.h
 * in place of the kernel headers. It declares, under the kernel's names, the
 * types, constants and routines our drivers use, with the same meaning; the
 * layouts are the host's own (only field names and behaviour matter). The
 * routines are implemented by the khost library.
 *
 * Usable from C (the drivers) and C++ (the host and the tests).
 */
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- basics */

#define NTAPI
#define VOID void
#define IN
#define OUT
#define OPTIONAL
#define FASTCALL
/* Evaluates p and drops the value, which marks a parameter as used. A driver routine whose
   signature is fixed by one of the function types below needs this when it ignores an argument. */
#define UNREFERENCED_PARAMETER(p) ((void)(p))
/* Starts a member on a pointer-sized boundary. In a 64-bit build this puts InputBufferLength of
   DeviceIoControl at offset 8 and IoControlCode at 16, so that the arm's members line up with
   Argument1 to Argument4 of Others. */
#define POINTER_ALIGNMENT __attribute__((aligned(sizeof(void *))))

typedef char CHAR, *PCHAR;
typedef unsigned char UCHAR, *PUCHAR;
typedef signed char CCHAR;
typedef int16_t SHORT, CSHORT;
typedef uint16_t USHORT, *PUSHORT;
/* Fixed at 32 bits because long is 64 bits wide on many Unix hosts. NTSTATUS depends on this
   width: NT_SUCCESS tests the sign, and 0xC0000001 is negative only in a 32-bit integer. */
typedef int32_t LONG, *PLONG;
typedef uint32_t ULONG, *PULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR, *PULONG_PTR;
typedef size_t SIZE_T;
typedef UCHAR BOOLEAN, *PBOOLEAN;
typedef void *PVOID;
typedef void *HANDLE, **PHANDLE;
typedef LONG NTSTATUS;
typedef UCHAR KIRQL, *PKIRQL;
typedef LONG KPRIORITY;
typedef ULONG_PTR KSPIN_LOCK, *PKSPIN_LOCK;
typedef ULONG ACCESS_MASK;
typedef ULONG DEVICE_TYPE;
#ifdef __cplusplus
/* In C++ a u"..." literal has elements of the built-in type char16_t, which is distinct from
   uint16_t, so this choice lets KTEXT strings convert to PCWSTR without a cast. Both branches keep
   the character 16 bits wide, whatever the host's wchar_t is. */
typedef char16_t WCHAR;
#else
typedef uint16_t WCHAR;
#endif
typedef WCHAR *PWCHAR, *PWSTR;
typedef const WCHAR *PCWSTR;

/* The prefix is pasted on before s is expanded, so s must be a literal written in place and not
   the name of a macro. KTEXT("AB") becomes u"AB", which takes 6 bytes with its terminator. */
#define KTEXT(s) u##s

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define MAXULONG 0xFFFFFFFFu

/* Useful for sizing structures that end in a one-element array:
   FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data) is 12, so a value of n bytes needs 12 + n. */
#define FIELD_OFFSET(type, field) ((LONG)offsetof(type, field))
/* Steps back from a member to the structure that holds it; the cast to PCHAR makes the subtraction
   count bytes. A queued request is recovered with CONTAINING_RECORD(entry, IRP,
   Tail.Overlay.ListEntry). The address must really be that member: given a bare list head, the
   result points at no record. */
#define CONTAINING_RECORD(address, type, field) \
    ((type *)((PCHAR)(address) - offsetof(type, field)))

/* The two halves overlay QuadPart with the low one first, which matches a little-endian host. For
   example, QuadPart -10000 reads as LowPart 0xFFFFD8F0 and HighPart -1. */
typedef union _LARGE_INTEGER {
    struct {
        ULONG LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct _GUID {
    ULONG Data1;
    USHORT Data2;
    USHORT Data3;
    UCHAR Data4[8];
} GUID, *PGUID;
typedef const GUID *LPCGUID;

/* A link embedded in the record it chains, and also the head of the circular list. The links hold
   one position, so a record can be in one list at a time per LIST_ENTRY it has. The helpers below
   take no lock; callers must serialise access to a shared list. */
typedef struct _LIST_ENTRY {
    struct _LIST_ENTRY *Flink;
    struct _LIST_ENTRY *Blink;
} LIST_ENTRY, *PLIST_ENTRY;

/* A counted string: code must go by Length and not look for a NUL. "COM3" has Length 8, and
   MaximumLength 10 if its buffer also holds the terminator. Both are 16-bit byte counts, which
   limits a string to 32767 characters. */
typedef struct _UNICODE_STRING {
    USHORT Length;          /* bytes, without a terminating NUL */
    USHORT MaximumLength;   /* bytes */
    PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING *PCUNICODE_STRING;

/* ---------------------------------------------------------------- status */

#define NT_SUCCESS(s) ((NTSTATUS)(s) >= 0)
/* The top two bits are the severity, and the cast to ULONG keeps the shift from copying the sign.
   STATUS_INVALID_PARAMETER gives 3, an error; STATUS_BUFFER_OVERFLOW gives 2, a warning, so it
   fails NT_SUCCESS without being an NT_ERROR. */
#define NT_ERROR(s) ((ULONG)(s) >> 30 == 3)

#define STATUS_SUCCESS                  ((NTSTATUS)0x00000000)
/* Non-negative, like STATUS_PENDING, so NT_SUCCESS accepts both. After a timed wait or a call that
   may pend, compare with the exact code. */
#define STATUS_TIMEOUT                  ((NTSTATUS)0x00000102)
#define STATUS_PENDING                  ((NTSTATUS)0x00000103)
/* What a completion routine returns to let completion go on to the drivers above. */
#define STATUS_CONTINUE_COMPLETION      STATUS_SUCCESS
#define STATUS_BUFFER_OVERFLOW          ((NTSTATUS)0x80000005)
#define STATUS_DEVICE_POWERED_OFF       ((NTSTATUS)0x8000000F)
#define STATUS_UNSUCCESSFUL             ((NTSTATUS)0xC0000001)
#define STATUS_NOT_IMPLEMENTED          ((NTSTATUS)0xC0000002)
#define STATUS_INVALID_PARAMETER        ((NTSTATUS)0xC000000D)
#define STATUS_NO_SUCH_DEVICE           ((NTSTATUS)0xC000000E)
#define STATUS_INVALID_DEVICE_REQUEST   ((NTSTATUS)0xC0000010)
/* Returned by a completion routine, this stops the completion at that point, and the driver holds
   the request again until it completes it anew or, if it allocated it, frees it. */
#define STATUS_MORE_PROCESSING_REQUIRED ((NTSTATUS)0xC0000016)
#define STATUS_NO_MEMORY                ((NTSTATUS)0xC0000017)
#define STATUS_ACCESS_DENIED            ((NTSTATUS)0xC0000022)
#define STATUS_BUFFER_TOO_SMALL         ((NTSTATUS)0xC0000023)
#define STATUS_OBJECT_NAME_INVALID      ((NTSTATUS)0xC0000033)
#define STATUS_OBJECT_NAME_NOT_FOUND    ((NTSTATUS)0xC0000034)
#define STATUS_OBJECT_NAME_COLLISION    ((NTSTATUS)0xC0000035)
#define STATUS_DELETE_PENDING           ((NTSTATUS)0xC0000056)
#define STATUS_INSUFFICIENT_RESOURCES   ((NTSTATUS)0xC000009A)
#define STATUS_DEVICE_NOT_CONNECTED     ((NTSTATUS)0xC000009D)
#define STATUS_NOT_SUPPORTED            ((NTSTATUS)0xC00000BB)
#define STATUS_CANCELLED                ((NTSTATUS)0xC0000120)
#define STATUS_INVALID_DEVICE_STATE     ((NTSTATUS)0xC0000184)
#define STATUS_DEVICE_REMOVED           ((NTSTATUS)0xC00002B6)
#define STATUS_WMI_GUID_NOT_FOUND       ((NTSTATUS)0xC0000295)

/* ---------------------------------------------------------------- lists */

static inline void InitializeListHead(PLIST_ENTRY head) { head->Flink = head->Blink = head; }
static inline BOOLEAN IsListEmpty(const LIST_ENTRY *head) { return head->Flink == head; }
/* Joins the two neighbours and returns TRUE when they are the same node, which means that the list
   is now empty. The entry keeps its old pointers, so removing it twice would corrupt the list
   unless InitializeListHead was called on it in between. */
static inline BOOLEAN RemoveEntryList(PLIST_ENTRY entry)
{
    PLIST_ENTRY flink = entry->Flink, blink = entry->Blink;
    blink->Flink = flink;
    flink->Blink = blink;
    return flink == blink;
}
/* On an empty list this returns the head itself and not NULL, so test IsListEmpty first, under the
   same lock as the removal. */
static inline PLIST_ENTRY RemoveHeadList(PLIST_ENTRY head)
{
    PLIST_ENTRY entry = head->Flink;
    RemoveEntryList(entry);
    return entry;
}
/* Together with RemoveHeadList this gives a first-in, first-out queue. */
static inline void InsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry)
{
    entry->Flink = head;
    entry->Blink = head->Blink;
    /* Must come before head->Blink is overwritten, since it reaches the old last entry through it.
       In an empty list head->Blink is the head, so this line sets head->Flink as well. */
    head->Blink->Flink = entry;
    head->Blink = entry;
}
static inline void InsertHeadList(PLIST_ENTRY head, PLIST_ENTRY entry)
{
    entry->Flink = head->Flink;
    entry->Blink = head;
    /* The old first entry is reached through head->Flink, so its back link has to be set before
       head->Flink changes. */
    head->Flink->Blink = entry;
    head->Flink = entry;
}

/* ---------------------------------------------------------------- interlocked */

static inline LONG InterlockedIncrement(LONG volatile *p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
/* Returns the value after the change, as the increment does, so the caller that gets 0 from a
   reference count dropped the last reference. The exchange functions return the value from before. */
static inline LONG InterlockedDecrement(LONG volatile *p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
static inline LONG InterlockedExchange(LONG volatile *p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
/* The new value comes before the comparand here, the reverse of the builtin's order. The store
   took place exactly when the result equals the cmp that was passed. */
static inline LONG InterlockedCompareExchange(LONG volatile *p, LONG v, LONG cmp)
{
    /* On a mismatch the builtin writes the value it found into cmp; on a match cmp already equals
       the old value. Either way cmp ends up as the old value. With *p at 5, cmp 5 and v 7 store 7
       and return 5; cmp 4 leaves 5 in place and also returns 5. */
    __atomic_compare_exchange_n(p, &cmp, v, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return cmp;
}
static inline PVOID InterlockedExchangePointer(PVOID volatile *p, PVOID v)
{
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
static inline PVOID InterlockedCompareExchangePointer(PVOID volatile *p, PVOID v, PVOID cmp)
{
    __atomic_compare_exchange_n(p, &cmp, v, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return cmp;
}

/* ---------------------------------------------------------------- memory and strings */

#define RtlZeroMemory(d, n) memset((d), 0, (n))
/* The length comes before the fill byte, the opposite of memset; the macro swaps them. */
#define RtlFillMemory(d, n, c) memset((d), (c), (n))
/* The regions must not overlap, as for memcpy; use RtlMoveMemory when they may. */
#define RtlCopyMemory(d, s, n) memcpy((d), (s), (n))
#define RtlMoveMemory(d, s, n) memmove((d), (s), (n))
#define RtlEqualMemory(a, b, n) (memcmp((a), (b), (n)) == 0)
SIZE_T RtlCompareMemory(const void *a, const void *b, SIZE_T length);

/* Makes the string refer to source without copying it, so source must outlive the string and the
   string must not be passed to RtlFreeUnicodeString. */
void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source);
void RtlCopyUnicodeString(PUNICODE_STRING destination, PCUNICODE_STRING source);
void RtlFreeUnicodeString(PUNICODE_STRING string);
/* Appends within MaximumLength and does not enlarge the buffer: when the text does not fit, the
   kernel's contract is STATUS_BUFFER_TOO_SMALL with the destination unchanged. Buffer and
   MaximumLength must be set up beforehand. */
NTSTATUS RtlAppendUnicodeToString(PUNICODE_STRING destination, PCWSTR source);
NTSTATUS RtlAppendUnicodeStringToString(PUNICODE_STRING destination, PCUNICODE_STRING source);
BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive);

ULONG DbgPrint(const char *format, ...);

/* ---------------------------------------------------------------- IRQL, pool */

#define PASSIVE_LEVEL 0
#define APC_LEVEL 1
/* The level at which DPCs run and spin locks are held. Code at this level must not block or touch
   paged memory. */
#define DISPATCH_LEVEL 2

KIRQL KeGetCurrentIrql(void);
void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql);
void KeLowerIrql(KIRQL newIrql);

typedef enum _POOL_TYPE {
    NonPagedPool = 0,
    PagedPool = 1,
    NonPagedPoolNx = 512
} POOL_TYPE;

/* Returns NULL when there is no memory, and the block's contents are not initialised. Free the
   block with the same tag. Data reached at DISPATCH_LEVEL has to come from a non-paged type. */
PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T size, ULONG tag);
void ExFreePoolWithTag(PVOID block, ULONG tag);
void ExFreePool(PVOID block);

/* ---------------------------------------------------------------- dispatcher objects */

enum {
    /* The two event values equal NotificationEvent and SynchronizationEvent of EVENT_TYPE below;
       keep the pairs in step. */
    KHOST_EVENT_NOTIFICATION = 0,
    KHOST_EVENT_SYNCHRONIZATION = 1,
    KHOST_MUTEX = 2,
    KHOST_THREAD = 6,
    KHOST_TIMER = 8
};

/* The first member of KEVENT, KMUTEX and KTIMER, so a pointer to one of these is also a pointer to
   its header. KeWaitForSingleObject takes a PVOID and relies on such a common start, so the header
   must stay first. */
typedef struct _DISPATCHER_HEADER {
    UCHAR Type;
    LONG SignalState;
} DISPATCHER_HEADER;

/* A notification event stays signalled until it is cleared and releases all its waiters; a
   synchronization event releases one waiter and resets itself. */
typedef enum _EVENT_TYPE { NotificationEvent, SynchronizationEvent } EVENT_TYPE;
typedef enum _KWAIT_REASON { Executive = 0, Suspended = 5, UserRequest = 6 } KWAIT_REASON;
typedef enum _MODE { KernelMode, UserMode } MODE;
typedef CCHAR KPROCESSOR_MODE;

typedef struct _KEVENT {
    DISPATCHER_HEADER Header;
} KEVENT, *PKEVENT, *PRKEVENT;

typedef struct _KTHREAD *PKTHREAD, *PRKTHREAD;
typedef struct _ETHREAD *PETHREAD;

/* Belongs to the thread that acquired it. That thread may acquire it again, and must then release
   it as many times. */
typedef struct _KMUTANT {
    DISPATCHER_HEADER Header;
    PKTHREAD OwnerThread;
    ULONG Level;
} KMUTEX, *PKMUTEX, *PRKMUTEX;

struct _KDPC;
/* Runs at DISPATCH_LEVEL, so it must not wait; work that has to block can be passed on to a work
   item. */
typedef VOID KDEFERRED_ROUTINE(struct _KDPC *Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                               PVOID SystemArgument2);
typedef KDEFERRED_ROUTINE *PKDEFERRED_ROUTINE;

typedef struct _KDPC {
    UCHAR Type;
    PKDEFERRED_ROUTINE DeferredRoutine;
    PVOID DeferredContext;
    PVOID SystemArgument1;
    PVOID SystemArgument2;
    PVOID DpcData;              /* non-NULL while queued */
} KDPC, *PKDPC, *PRKDPC;

typedef struct _KTIMER {
    DISPATCHER_HEADER Header;
    ULONGLONG DueTime;          /* host time of expiry, 100-ns units */
    PKDPC Dpc;
    BOOLEAN Inserted;           /* in the host's timer list */
} KTIMER, *PKTIMER, *PRKTIMER;

void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state);
/* Returns the previous state. Pass TRUE for wait only when a wait call follows at once. */
LONG KeSetEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait);
void KeClearEvent(PRKEVENT event);
LONG KeResetEvent(PRKEVENT event);
LONG KeReadStateEvent(PRKEVENT event);

void KeInitializeMutex(PRKMUTEX mutex, ULONG level);
LONG KeReleaseMutex(PRKMUTEX mutex, BOOLEAN wait);

/* A NULL timeout waits without limit and zero polls. A negative value is relative and a positive
   one absolute, both in 100-ns units: -10000000 is one second from now. A wait that can block must
   be made below DISPATCH_LEVEL. */
NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON reason, KPROCESSOR_MODE mode, BOOLEAN alertable,
                               PLARGE_INTEGER timeout);
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE mode, BOOLEAN alertable, PLARGE_INTEGER interval);

void KeInitializeTimer(PKTIMER timer);
/* Setting a timer that is already set replaces its due time, and the result tells whether it was
   set. The due time follows the same sign rule as a wait's timeout. */
BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc);
/* FALSE means the timer was not set, for instance because it had expired. Its DPC may then still
   be queued or running, so flush the queued DPCs before freeing what the DPC uses. */
BOOLEAN KeCancelTimer(PKTIMER timer);
BOOLEAN KeReadStateTimer(PKTIMER timer);

void KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE routine, PVOID context);
/* Returns FALSE when the DPC is already queued, and the new arguments are then dropped. Two
   inserts before it runs give one call, so the routine must handle all the work it finds and not
   one item per insert. */
BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID argument1, PVOID argument2);
BOOLEAN KeRemoveQueueDpc(PRKDPC dpc);
void KeFlushQueuedDpcs(void);

void KeInitializeSpinLock(PKSPIN_LOCK lock);
/* Raises to DISPATCH_LEVEL and saves the former level, which must be given back to
   KeReleaseSpinLock. The lock is not recursive: acquiring it twice on one thread deadlocks. The
   AtDpcLevel pair omits the level change and suits code already at DISPATCH_LEVEL. */
void KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL oldIrql);
void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL newIrql);
void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock);
void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock);

PKTHREAD KeGetCurrentThread(void);
KPRIORITY KeSetPriorityThread(PKTHREAD thread, KPRIORITY priority);

/* ---------------------------------------------------------------- threads and objects */

typedef struct _OBJECT_TYPE *POBJECT_TYPE;
typedef struct _OBJECT_ATTRIBUTES {
    ULONG Length;
    HANDLE RootDirectory;
    PUNICODE_STRING ObjectName;
    ULONG Attributes;
    PVOID SecurityDescriptor;
    PVOID SecurityQualityOfService;
} OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;

#define OBJ_INHERIT 0x00000002
#define OBJ_CASE_INSENSITIVE 0x00000040
#define OBJ_KERNEL_HANDLE 0x00000200

/* The loop that runs once makes the assignments a single statement, so the macro works under an if
   without braces. It evaluates p several times and stores only the pointer to the name, which must
   stay valid while the attributes are in use. */
#define InitializeObjectAttributes(p, n, a, r, s) \
    do { \
        (p)->Length = sizeof(OBJECT_ATTRIBUTES); \
        (p)->RootDirectory = (r); \
        (p)->Attributes = (a); \
        (p)->ObjectName = (n); \
        (p)->SecurityDescriptor = (s); \
        (p)->SecurityQualityOfService = NULL; \
    } while (0)
typedef struct _CLIENT_ID *PCLIENT_ID;
typedef VOID KSTART_ROUTINE(PVOID StartContext);
typedef KSTART_ROUTINE *PKSTART_ROUTINE;

#define THREAD_ALL_ACCESS 0x001FFFFF
#define KEY_READ 0x00020019
#define KEY_WRITE 0x00020006
#define KEY_ALL_ACCESS 0x000F003F

/* A pointer to the type pointer, so a caller passes *PsThreadType to ObReferenceObjectByHandle. */
extern POBJECT_TYPE *PsThreadType;

/* The handle must be closed with ZwClose. To wait for the thread's end, turn the handle into an
   object with ObReferenceObjectByHandle first, wait on that, then dereference it. */
NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ULONG desiredAccess, POBJECT_ATTRIBUTES attributes,
                              HANDLE process, PCLIENT_ID clientId, PKSTART_ROUTINE startRoutine,
                              PVOID startContext);
/* Ends the calling thread, so a thread calls it on itself after its own cleanup. */
NTSTATUS PsTerminateSystemThread(NTSTATUS exitStatus);
NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK access, POBJECT_TYPE type,
                                   KPROCESSOR_MODE mode, PVOID *object, PVOID handleInformation);
LONG_PTR ObfReferenceObject(PVOID object);
LONG_PTR ObfDereferenceObject(PVOID object);
#define ObReferenceObject(o) ObfReferenceObject(o)
#define ObDereferenceObject(o) ObfDereferenceObject(o)
NTSTATUS ZwClose(HANDLE handle);

/* ---------------------------------------------------------------- I/O basics */

#define CTL_CODE(type, function, method, access) \
    (((ULONG)(type) << 16) | ((ULONG)(access) << 14) | ((ULONG)(function) << 2) | (ULONG)(method))
/* The method occupies the two lowest bits of a control code, so code & 3 recovers it. For example,
   CTL_CODE(0x22, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS) is 0x220000 | 0x2000 = 0x222000;
   FILE_WRITE_ACCESS would add 0x8000. */
#define METHOD_BUFFERED 0
#define METHOD_IN_DIRECT 1
#define METHOD_OUT_DIRECT 2
/* The caller's own addresses arrive in Type3InputBuffer and UserBuffer, so the driver has to check
   them and access them in the caller's context. */
#define METHOD_NEITHER 3
#define FILE_ANY_ACCESS 0
#define FILE_READ_ACCESS 1
#define FILE_WRITE_ACCESS 2

#define FILE_DEVICE_BUS_EXTENDER 0x0000002a
#define FILE_DEVICE_SERIAL_PORT 0x0000001b
#define FILE_DEVICE_UNKNOWN 0x00000022
#define FILE_DEVICE_USB FILE_DEVICE_UNKNOWN

#define FILE_DEVICE_SECURE_OPEN 0x00000100
#define FILE_AUTOGENERATED_DEVICE_NAME 0x00000080

/* Selects how read and write data arrive: here in AssociatedIrp.SystemBuffer, with DO_DIRECT_IO
   through MdlAddress. A filter copies these two flags from the device below it, so that both find
   the data in the same place. */
#define DO_BUFFERED_IO 0x00000004
#define DO_EXCLUSIVE 0x00000008
#define DO_DIRECT_IO 0x00000010
/* Set on a new device; an AddDevice routine clears it once the device is ready for requests. */
#define DO_DEVICE_INITIALIZING 0x00000080
#define DO_BUS_ENUMERATED_DEVICE 0x00001000
#define DO_POWER_PAGABLE 0x00002000
#define DO_POWER_INRUSH 0x00004000

#define IO_NO_INCREMENT 0
#define IO_SERIAL_INCREMENT 2

typedef struct _IO_STATUS_BLOCK {
    NTSTATUS Status;
    /* Usually the number of bytes transferred, but some PnP requests return a pointer here, such
       as a DEVICE_RELATIONS block, hence the pointer-sized type. */
    ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

typedef struct _MDL *PMDL;
typedef struct _FILE_OBJECT {
    CSHORT Type;
    struct _DEVICE_OBJECT *DeviceObject;
    PVOID FsContext;
    PVOID FsContext2;
} FILE_OBJECT, *PFILE_OBJECT;

#define IRP_MJ_CREATE 0x00
#define IRP_MJ_CLOSE 0x02
#define IRP_MJ_READ 0x03
#define IRP_MJ_WRITE 0x04
#define IRP_MJ_QUERY_INFORMATION 0x05
#define IRP_MJ_SET_INFORMATION 0x06
#define IRP_MJ_FLUSH_BUFFERS 0x09
#define IRP_MJ_DEVICE_CONTROL 0x0e
#define IRP_MJ_INTERNAL_DEVICE_CONTROL 0x0f
#define IRP_MJ_SHUTDOWN 0x10
#define IRP_MJ_CLEANUP 0x12
#define IRP_MJ_POWER 0x16
#define IRP_MJ_SYSTEM_CONTROL 0x17
#define IRP_MJ_PNP 0x1b
#define IRP_MJ_MAXIMUM_FUNCTION 0x1b

/* Minor codes have a meaning only together with the major code: 0x02 is REMOVE_DEVICE under
   IRP_MJ_PNP, SET_POWER under IRP_MJ_POWER and CHANGE_SINGLE_INSTANCE under IRP_MJ_SYSTEM_CONTROL. */
#define IRP_MN_START_DEVICE 0x00
#define IRP_MN_QUERY_REMOVE_DEVICE 0x01
#define IRP_MN_REMOVE_DEVICE 0x02
#define IRP_MN_CANCEL_REMOVE_DEVICE 0x03
#define IRP_MN_STOP_DEVICE 0x04
#define IRP_MN_QUERY_STOP_DEVICE 0x05
#define IRP_MN_CANCEL_STOP_DEVICE 0x06
#define IRP_MN_QUERY_DEVICE_RELATIONS 0x07
#define IRP_MN_QUERY_INTERFACE 0x08
#define IRP_MN_QUERY_CAPABILITIES 0x09
#define IRP_MN_QUERY_RESOURCES 0x0A
#define IRP_MN_QUERY_RESOURCE_REQUIREMENTS 0x0B
#define IRP_MN_QUERY_DEVICE_TEXT 0x0C
#define IRP_MN_QUERY_ID 0x13
#define IRP_MN_QUERY_PNP_DEVICE_STATE 0x14
#define IRP_MN_QUERY_BUS_INFORMATION 0x15
#define IRP_MN_DEVICE_USAGE_NOTIFICATION 0x16
#define IRP_MN_SURPRISE_REMOVAL 0x17

#define IRP_MN_WAIT_WAKE 0x00
#define IRP_MN_POWER_SEQUENCE 0x01
#define IRP_MN_SET_POWER 0x02
#define IRP_MN_QUERY_POWER 0x03

#define IRP_MN_QUERY_ALL_DATA 0x00
#define IRP_MN_QUERY_SINGLE_INSTANCE 0x01
#define IRP_MN_CHANGE_SINGLE_INSTANCE 0x02
#define IRP_MN_CHANGE_SINGLE_ITEM 0x03
#define IRP_MN_ENABLE_EVENTS 0x04
#define IRP_MN_DISABLE_EVENTS 0x05
#define IRP_MN_ENABLE_COLLECTION 0x06
#define IRP_MN_DISABLE_COLLECTION 0x07
#define IRP_MN_REGINFO 0x08
#define IRP_MN_EXECUTE_METHOD 0x09
#define IRP_MN_REGINFO_EX 0x0b

#define SL_PENDING_RETURNED 0x01
#define SL_INVOKE_ON_CANCEL 0x20
#define SL_INVOKE_ON_SUCCESS 0x40
#define SL_INVOKE_ON_ERROR 0x80

/* ---------------------------------------------------------------- power */

typedef enum _SYSTEM_POWER_STATE {
    PowerSystemUnspecified = 0,
    PowerSystemWorking,
    PowerSystemSleeping1,
    PowerSystemSleeping2,
    PowerSystemSleeping3,
    PowerSystemHibernate,
    PowerSystemShutdown,
    PowerSystemMaximum
} SYSTEM_POWER_STATE;
/* Must equal PowerSystemMaximum, which is 7 because seven states, 0 to 6, come before it. It sizes
   DEVICE_CAPABILITIES.DeviceState, which is indexed by system state. */
#define POWER_SYSTEM_MAXIMUM 7

/* A larger value means less power: D0, fully on, is 1 and D3 is 4. A test such as state >
   PowerDeviceD0 therefore asks for a reduced state. */
typedef enum _DEVICE_POWER_STATE {
    PowerDeviceUnspecified = 0,
    PowerDeviceD0,
    PowerDeviceD1,
    PowerDeviceD2,
    PowerDeviceD3,
    PowerDeviceMaximum
} DEVICE_POWER_STATE;

/* Nothing in the union tells which member is valid; the POWER_STATE_TYPE that travels with it
   does. */
typedef union _POWER_STATE {
    SYSTEM_POWER_STATE SystemState;
    DEVICE_POWER_STATE DeviceState;
} POWER_STATE;

typedef enum _POWER_STATE_TYPE { SystemPowerState = 0, DevicePowerState } POWER_STATE_TYPE;
typedef enum { PowerActionNone = 0, PowerActionSleep = 2, PowerActionShutdown = 4 } POWER_ACTION;

/* Whoever sends a capabilities query fills in Size and Version first and sets Address and UINumber
   to MAXULONG, which stands for unknown. */
typedef struct _DEVICE_CAPABILITIES {
    USHORT Size;
    USHORT Version;
    ULONG DeviceD1 : 1;
    ULONG DeviceD2 : 1;
    ULONG LockSupported : 1;
    ULONG EjectSupported : 1;
    ULONG Removable : 1;
    ULONG DockDevice : 1;
    ULONG UniqueID : 1;
    ULONG SilentInstall : 1;
    ULONG RawDeviceOK : 1;
    ULONG SurpriseRemovalOK : 1;
    ULONG WakeFromD0 : 1;
    ULONG WakeFromD1 : 1;
    ULONG WakeFromD2 : 1;
    ULONG WakeFromD3 : 1;
    ULONG HardwareDisabled : 1;
    ULONG NonDynamic : 1;
    ULONG WarmEjectSupported : 1;
    ULONG NoDisplayInUI : 1;
    /* Fills the 18 one-bit flags above up to 32 bits; a new flag must take its bit from here. */
    ULONG Reserved : 14;
    ULONG Address;
    ULONG UINumber;
    DEVICE_POWER_STATE DeviceState[POWER_SYSTEM_MAXIMUM];
    SYSTEM_POWER_STATE SystemWake;
    DEVICE_POWER_STATE DeviceWake;
    ULONG D1Latency;
    ULONG D2Latency;
    ULONG D3Latency;
} DEVICE_CAPABILITIES, *PDEVICE_CAPABILITIES;

/* ---------------------------------------------------------------- PnP request parameters */

typedef enum _DEVICE_RELATION_TYPE {
    BusRelations,
    EjectionRelations,
    PowerRelations,
    RemovalRelations,
    TargetDeviceRelation
} DEVICE_RELATION_TYPE;

/* Has room for one pointer; a longer list is allocated as FIELD_OFFSET of Objects plus Count
   pointers. With 8-byte pointers, three devices take 8 + 3 * 8 = 32 bytes. The block comes from
   pool, and each device in it carries a reference that the receiver drops. */
typedef struct _DEVICE_RELATIONS {
    ULONG Count;
    struct _DEVICE_OBJECT *Objects[1];
} DEVICE_RELATIONS, *PDEVICE_RELATIONS;

typedef enum _BUS_QUERY_ID_TYPE {
    BusQueryDeviceID = 0,
    /* Hardware and compatible IDs are answered with a list of strings closed by an extra NUL; the
       device and instance IDs are single strings. */
    BusQueryHardwareIDs,
    BusQueryCompatibleIDs,
    BusQueryInstanceID,
    BusQueryDeviceSerialNumber
} BUS_QUERY_ID_TYPE;

typedef enum { DeviceTextDescription = 0, DeviceTextLocationInformation } DEVICE_TEXT_TYPE;
typedef enum _DEVICE_USAGE_NOTIFICATION_TYPE {
    DeviceUsageTypeUndefined,
    DeviceUsageTypePaging,
    DeviceUsageTypeHibernation,
    DeviceUsageTypeDumpFile
} DEVICE_USAGE_NOTIFICATION_TYPE;

/* ---------------------------------------------------------------- devices, drivers, requests */

struct _IRP;
struct _DEVICE_OBJECT;
struct _DRIVER_OBJECT;

/* A function type and not a pointer, so a driver can declare its routine with it (DRIVER_DISPATCH
   MyRead;) and have the compiler check the definition. The P name is the pointer kept in tables. */
typedef NTSTATUS DRIVER_DISPATCH(struct _DEVICE_OBJECT *DeviceObject, struct _IRP *Irp);
typedef DRIVER_DISPATCH *PDRIVER_DISPATCH;
typedef NTSTATUS IO_COMPLETION_ROUTINE(struct _DEVICE_OBJECT *DeviceObject, struct _IRP *Irp, PVOID Context);
typedef IO_COMPLETION_ROUTINE *PIO_COMPLETION_ROUTINE;
/* Called with the cancel spin lock held; the routine must release it with the request's CancelIrql
   before it completes the request. */
typedef VOID DRIVER_CANCEL(struct _DEVICE_OBJECT *DeviceObject, struct _IRP *Irp);
typedef DRIVER_CANCEL *PDRIVER_CANCEL;
typedef NTSTATUS DRIVER_ADD_DEVICE(struct _DRIVER_OBJECT *DriverObject, struct _DEVICE_OBJECT *PhysicalDeviceObject);
typedef DRIVER_ADD_DEVICE *PDRIVER_ADD_DEVICE;
typedef VOID DRIVER_UNLOAD(struct _DRIVER_OBJECT *DriverObject);
typedef DRIVER_UNLOAD *PDRIVER_UNLOAD;
typedef NTSTATUS DRIVER_INITIALIZE(struct _DRIVER_OBJECT *DriverObject, PUNICODE_STRING RegistryPath);
typedef DRIVER_INITIALIZE *PDRIVER_INITIALIZE;
typedef VOID IO_WORKITEM_ROUTINE(struct _DEVICE_OBJECT *DeviceObject, PVOID Context);
typedef IO_WORKITEM_ROUTINE *PIO_WORKITEM_ROUTINE;
typedef VOID REQUEST_POWER_COMPLETE(struct _DEVICE_OBJECT *DeviceObject, UCHAR MinorFunction,
                                    POWER_STATE PowerState, PVOID Context, PIO_STATUS_BLOCK IoStatus);
typedef REQUEST_POWER_COMPLETE *PREQUEST_POWER_COMPLETE;

typedef struct _DEVICE_OBJECT {
    CSHORT Type;
    USHORT Size;
    struct _DRIVER_OBJECT *DriverObject;
    /* Links the devices of one driver, starting at DRIVER_OBJECT.DeviceObject. AttachedDevice
       links the devices of one stack instead, which may belong to different drivers. */
    struct _DEVICE_OBJECT *NextDevice;
    struct _DEVICE_OBJECT *AttachedDevice;   /* the device attached above, if any */
    ULONG Flags;
    ULONG Characteristics;
    PVOID DeviceExtension;
    DEVICE_TYPE DeviceType;
    /* How many stack locations a request sent to this device needs, one for each device from here
       down. A device attached above one with a value of 2 has 3. */
    CCHAR StackSize;
    PVOID DeviceObjectExtension;             /* the host's bookkeeping */
} DEVICE_OBJECT, *PDEVICE_OBJECT;

typedef struct _DRIVER_EXTENSION {
    struct _DRIVER_OBJECT *DriverObject;
    PDRIVER_ADD_DEVICE AddDevice;
    ULONG Count;
    UNICODE_STRING ServiceKeyName;
} DRIVER_EXTENSION, *PDRIVER_EXTENSION;

typedef struct _DRIVER_OBJECT {
    CSHORT Type;
    CSHORT Size;
    PDEVICE_OBJECT DeviceObject;
    ULONG Flags;
    PDRIVER_EXTENSION DriverExtension;
    UNICODE_STRING DriverName;
    PDRIVER_INITIALIZE DriverInit;
    PDRIVER_UNLOAD DriverUnload;
    /* The maximum is the highest index, hence the + 1: 28 entries, 0 to 0x1b. */
    PDRIVER_DISPATCH MajorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1];
} DRIVER_OBJECT, *PDRIVER_OBJECT;

typedef struct _IO_STACK_LOCATION {
    UCHAR MajorFunction;
    UCHAR MinorFunction;
    UCHAR Flags;
    UCHAR Control;
    /* MajorFunction, and for some requests MinorFunction, tell which arm is valid. The arms share
       storage, so reading another one gives the wrong fields without any error. */
    union {
        struct {
            PVOID SecurityContext;
            ULONG Options;
            USHORT POINTER_ALIGNMENT FileAttributes;
            USHORT ShareAccess;
            ULONG POINTER_ALIGNMENT EaLength;
        } Create;
        struct {
            ULONG Length;
            ULONG POINTER_ALIGNMENT Key;
            LARGE_INTEGER ByteOffset;
        } Read;
        /* Has the same layout as Read, so one routine can serve both kinds of transfer. */
        struct {
            ULONG Length;
            ULONG POINTER_ALIGNMENT Key;
            LARGE_INTEGER ByteOffset;
        } Write;
        struct {
            ULONG OutputBufferLength;
            ULONG POINTER_ALIGNMENT InputBufferLength;
            ULONG POINTER_ALIGNMENT IoControlCode;
            PVOID Type3InputBuffer;
        } DeviceIoControl;
        struct {
            DEVICE_RELATION_TYPE Type;
        } QueryDeviceRelations;
        struct {
            PDEVICE_CAPABILITIES Capabilities;
        } DeviceCapabilities;
        struct {
            DEVICE_TEXT_TYPE DeviceTextType;
            ULONG POINTER_ALIGNMENT LocaleId;
        } QueryDeviceText;
        struct {
            BUS_QUERY_ID_TYPE IdType;
        } QueryId;
        struct {
            BOOLEAN InPath;
            BOOLEAN Reserved[3];
            DEVICE_USAGE_NOTIFICATION_TYPE POINTER_ALIGNMENT Type;
        } UsageNotification;
        struct {
            ULONG SystemContext;
            POWER_STATE_TYPE POINTER_ALIGNMENT Type;
            POWER_STATE POINTER_ALIGNMENT State;
            POWER_ACTION POINTER_ALIGNMENT ShutdownType;
        } Power;
        struct {
            ULONG_PTR ProviderId;
            PVOID DataPath;
            ULONG BufferSize;
            PVOID Buffer;
        } WMI;
        struct {
            PVOID Argument1;
            PVOID Argument2;
            PVOID Argument3;
            PVOID Argument4;
        } Others;
    } Parameters;
    PDEVICE_OBJECT DeviceObject;
    PFILE_OBJECT FileObject;
    /* This and Context must stay last. IoCopyCurrentIrpStackLocationToNext copies up to this
       member, so a field placed after it would not reach the lower driver. */
    PIO_COMPLETION_ROUTINE CompletionRoutine;
    PVOID Context;
} IO_STACK_LOCATION, *PIO_STACK_LOCATION;

typedef struct _IRP {
    CSHORT Type;
    USHORT Size;
    PMDL MdlAddress;
    ULONG Flags;
    union {
        struct _IRP *MasterIrp;
        /* With METHOD_BUFFERED the input and the output use this one buffer, so a handler must
           take what it needs of the input before it writes output. */
        PVOID SystemBuffer;
    } AssociatedIrp;
    IO_STATUS_BLOCK IoStatus;
    KPROCESSOR_MODE RequestorMode;
    /* Tells a completion routine that a lower driver pended the request. A routine that lets
       completion go on must then call IoMarkIrpPending itself, to pass the fact upwards. */
    BOOLEAN PendingReturned;
    CCHAR StackCount;
    /* Moves in step with CurrentStackLocation; the helpers below change both together. It falls as
       the request goes down the stack. */
    CCHAR CurrentLocation;
    BOOLEAN Cancel;
    KIRQL CancelIrql;
    UCHAR AllocationFlags;
    PIO_STATUS_BLOCK UserIosb;
    PKEVENT UserEvent;
    PDRIVER_CANCEL CancelRoutine;
    PVOID UserBuffer;
    union {
        struct {
            PVOID DriverContext[4];
            PETHREAD Thread;
            PCHAR AuxiliaryBuffer;
            /* Lets the driver that holds the request queue it without allocating anything. It is
               free for use only while that driver holds the request. */
            LIST_ENTRY ListEntry;
            struct _IO_STACK_LOCATION *CurrentStackLocation;
            PFILE_OBJECT OriginalFileObject;
        } Overlay;
    } Tail;
} IRP, *PIRP;

static inline PIO_STACK_LOCATION IoGetCurrentIrpStackLocation(PIRP irp)
{
    return irp->Tail.Overlay.CurrentStackLocation;
}
/* The locations of lower drivers lie at lower addresses. The request must have a location left,
   which it does when it was allocated with at least the target's StackSize. */
static inline PIO_STACK_LOCATION IoGetNextIrpStackLocation(PIRP irp)
{
    return irp->Tail.Overlay.CurrentStackLocation - 1;
}
/* Undoes in advance the step down that IoCallDriver makes, so the lower driver gets this driver's
   own location: from 2 it goes to 3, and the call brings it back to 2. Don't set a completion
   routine afterwards, since the next location is then this driver's own and holds the routine of
   the driver above. */
static inline void IoSkipCurrentIrpStackLocation(PIRP irp)
{
    irp->CurrentLocation++;
    irp->Tail.Overlay.CurrentStackLocation++;
}
/* Steps down without calling a driver. The creator of a request can use this to claim a location
   for itself, which it must have allowed for in the stack size. */
static inline void IoSetNextIrpStackLocation(PIRP irp)
{
    irp->CurrentLocation--;
    irp->Tail.Overlay.CurrentStackLocation--;
}
static inline void IoCopyCurrentIrpStackLocationToNext(PIRP irp)
{
    PIO_STACK_LOCATION current = IoGetCurrentIrpStackLocation(irp);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    /* Leaves out CompletionRoutine and Context, which belong to the driver above; copied down,
       that driver's routine would run once more for the lower location. */
    memcpy(next, current, offsetof(IO_STACK_LOCATION, CompletionRoutine));
    /* Drops the pending and invoke bits that the copy brought along. For this reason
       IoSetCompletionRoutine must come after the copy: in the reverse order its bits would be lost
       and the routine not called. */
    next->Control = 0;
}
/* Stores the routine in the next location, so one must exist below the caller. The flags choose
   the outcomes on which it runs: TRUE, TRUE, FALSE gives a Control of 0x40 | 0x80 = 0xC0. */
static inline void IoSetCompletionRoutine(PIRP irp, PIO_COMPLETION_ROUTINE routine, PVOID context,
                                          BOOLEAN onSuccess, BOOLEAN onError, BOOLEAN onCancel)
{
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->CompletionRoutine = routine;
    next->Context = context;
    next->Control = 0;
    if (onSuccess) next->Control |= SL_INVOKE_ON_SUCCESS;
    if (onError) next->Control |= SL_INVOKE_ON_ERROR;
    if (onCancel) next->Control |= SL_INVOKE_ON_CANCEL;
}
/* Call this before the request is queued or otherwise handed on, since it may be completed and
   freed at once by another thread. The dispatch routine must then return STATUS_PENDING. */
static inline void IoMarkIrpPending(PIRP irp)
{
    IoGetCurrentIrpStackLocation(irp)->Control |= SL_PENDING_RETURNED;
}
void KhostCancelRoutineSet(PIRP irp);   /* the host's hook (KHost::AfterSetCancelRoutine) */

/* Swaps the routine atomically, so a driver and a canceller can't both take it. A driver that
   passes NULL to take a request back and gets NULL has lost the race: the cancel routine has been
   taken and will finish the request. After setting a routine, check irp->Cancel, as the cancel may
   have come earlier. */
static inline PDRIVER_CANCEL IoSetCancelRoutine(PIRP irp, PDRIVER_CANCEL routine)
{
    PDRIVER_CANCEL old = __atomic_exchange_n(&irp->CancelRoutine, routine, __ATOMIC_SEQ_CST);
    /* The hook runs after the exchange, so the host finds the routine in place. Clearing the
       routine does not call it. */
    if (routine != NULL) {
        KhostCancelRoutineSet(irp);
    }
    return old;
}

NTSTATUS IoCreateDevice(PDRIVER_OBJECT driver, ULONG extensionSize, PUNICODE_STRING name, DEVICE_TYPE type,
                        ULONG characteristics, BOOLEAN exclusive, PDEVICE_OBJECT *device);
void IoDeleteDevice(PDEVICE_OBJECT device);
/* Returns the device that was on top of the stack before, which need not be target, or NULL on
   failure. Keep the result: requests are forwarded to it, and it is what IoDetachDevice takes. */
PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT source, PDEVICE_OBJECT target);
void IoDetachDevice(PDEVICE_OBJECT target);
/* Adds a reference, which the caller must drop with ObDereferenceObject. */
PDEVICE_OBJECT IoGetAttachedDeviceReference(PDEVICE_OBJECT device);

/* The caller gives up the request with this call. It may be completed and freed before the call
   returns, so don't read it afterwards unless a completion routine keeps it. */
NTSTATUS IoCallDriver(PDEVICE_OBJECT device, PIRP irp);
/* Set IoStatus and clear the cancel routine before this call, and don't touch the request after
   it. */
void IoCompleteRequest(PIRP irp, CCHAR priorityBoost);
#define IofCallDriver IoCallDriver
#define IofCompleteRequest IoCompleteRequest
PIRP IoAllocateIrp(CCHAR stackSize, BOOLEAN chargeQuota);
void IoFreeIrp(PIRP irp);
void IoReuseIrp(PIRP irp, NTSTATUS status);
void IoInitializeIrp(PIRP irp, USHORT packetSize, CCHAR stackSize);
/* The event and the status block are written on completion, so they must stay valid until then; on
   STATUS_PENDING, wait for the event. Completion frees the request, so it must not be passed to
   IoFreeIrp. The internal argument selects IRP_MJ_INTERNAL_DEVICE_CONTROL. */
PIRP IoBuildDeviceIoControlRequest(ULONG ioControlCode, PDEVICE_OBJECT device, PVOID inputBuffer,
                                   ULONG inputBufferLength, PVOID outputBuffer, ULONG outputBufferLength,
                                   BOOLEAN internal, PKEVENT event, PIO_STATUS_BLOCK ioStatus);
BOOLEAN IoCancelIrp(PIRP irp);
void IoAcquireCancelSpinLock(PKIRQL irql);
void IoReleaseCancelSpinLock(KIRQL irql);
BOOLEAN IoIsWdmVersionAvailable(UCHAR major, UCHAR minor);

/* Remove locks. */
typedef struct _IO_REMOVE_LOCK {
    BOOLEAN Removed;
    LONG IoCount;
    KEVENT RemoveEvent;
    ULONG Tag;
} IO_REMOVE_LOCK, *PIO_REMOVE_LOCK;

void IoInitializeRemoveLockEx(PIO_REMOVE_LOCK lock, ULONG tag, ULONG maxLockedMinutes, ULONG highWatermark,
                              ULONG size);
NTSTATUS IoAcquireRemoveLockEx(PIO_REMOVE_LOCK lock, PVOID tag, const char *file, ULONG line, ULONG size);
void IoReleaseRemoveLockEx(PIO_REMOVE_LOCK lock, PVOID tag, ULONG size);
/* Called once, by the remove handler, which must hold the lock itself: this gives up its own hold,
   then waits for the others. The device can be detached and deleted after it returns. */
void IoReleaseRemoveLockAndWaitEx(PIO_REMOVE_LOCK lock, PVOID tag, ULONG size);
#define IoInitializeRemoveLock(lock, tag, minutes, high) \
    IoInitializeRemoveLockEx((lock), (tag), (minutes), (high), sizeof(IO_REMOVE_LOCK))
#define IoAcquireRemoveLock(lock, tag) \
    IoAcquireRemoveLockEx((lock), (PVOID)(tag), __FILE__, __LINE__, sizeof(IO_REMOVE_LOCK))
#define IoReleaseRemoveLock(lock, tag) IoReleaseRemoveLockEx((lock), (PVOID)(tag), sizeof(IO_REMOVE_LOCK))
#define IoReleaseRemoveLockAndWait(lock, tag) \
    IoReleaseRemoveLockAndWaitEx((lock), (PVOID)(tag), sizeof(IO_REMOVE_LOCK))

/* Work items. */
typedef struct _IO_WORKITEM *PIO_WORKITEM;
typedef enum _WORK_QUEUE_TYPE { CriticalWorkQueue, DelayedWorkQueue, HyperCriticalWorkQueue } WORK_QUEUE_TYPE;
/* Moves work from DISPATCH_LEVEL to a thread at PASSIVE_LEVEL. An item must not be queued again or
   freed while it is still waiting in the queue. */
PIO_WORKITEM IoAllocateWorkItem(PDEVICE_OBJECT device);
void IoQueueWorkItem(PIO_WORKITEM item, PIO_WORKITEM_ROUTINE routine, WORK_QUEUE_TYPE queue, PVOID context);
void IoFreeWorkItem(PIO_WORKITEM item);

/* Power manager. */
POWER_STATE PoSetPowerState(PDEVICE_OBJECT device, POWER_STATE_TYPE type, POWER_STATE state);
void PoStartNextPowerIrp(PIRP irp);
NTSTATUS PoCallDriver(PDEVICE_OBJECT device, PIRP irp);
/* Success is reported as STATUS_PENDING; the outcome arrives later in the completion callback's
   status block. */
NTSTATUS PoRequestPowerIrp(PDEVICE_OBJECT device, UCHAR minorFunction, POWER_STATE state,
                           PREQUEST_POWER_COMPLETE completion, PVOID context, PIRP *irp);

/* Names and interfaces. */
NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING link, PUNICODE_STRING device);
NTSTATUS IoCreateUnprotectedSymbolicLink(PUNICODE_STRING link, PUNICODE_STRING device);
NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING link);
/* Allocates the buffer of symbolicLinkName, to be freed with RtlFreeUnicodeString. The interface
   stays disabled until IoSetDeviceInterfaceState enables it. */
NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT physicalDevice, const GUID *interfaceClass,
                                   PUNICODE_STRING reference, PUNICODE_STRING symbolicLinkName);
NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING symbolicLinkName, BOOLEAN enable);
/* Asks for a new IRP_MN_QUERY_DEVICE_RELATIONS; a bus driver calls it when a child has come or
   gone and reports the change in its answer to that request. */
void IoInvalidateDeviceRelations(PDEVICE_OBJECT device, DEVICE_RELATION_TYPE type);

typedef enum {
    DevicePropertyDeviceDescription = 0,
    DevicePropertyHardwareID = 1,
    DevicePropertyPhysicalDeviceObjectName = 9
} DEVICE_REGISTRY_PROPERTY;
/* When the buffer is too small, the status is STATUS_BUFFER_TOO_SMALL and resultLength holds the
   size needed, so a caller can ask, allocate and ask again. */
NTSTATUS IoGetDeviceProperty(PDEVICE_OBJECT device, DEVICE_REGISTRY_PROPERTY property, ULONG bufferLength,
                             PVOID buffer, PULONG resultLength);

/* ---------------------------------------------------------------- registry */

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define RTL_REGISTRY_ABSOLUTE 0
#define RTL_REGISTRY_SERVICES 1
#define RTL_REGISTRY_CONTROL 2
#define RTL_REGISTRY_WINDOWS_NT 3
#define RTL_REGISTRY_DEVICEMAP 4
#define RTL_REGISTRY_USER 5
/* A flag and not a base: the path argument then carries an open key handle. RTL_REGISTRY_OPTIONAL
   is likewise combined with one of the values above. */
#define RTL_REGISTRY_HANDLE 0x40000000
#define RTL_REGISTRY_OPTIONAL 0x80000000

#define PLUGPLAY_REGKEY_DEVICE 1
#define PLUGPLAY_REGKEY_DRIVER 2

typedef enum _KEY_VALUE_INFORMATION_CLASS {
    KeyValueBasicInformation,
    KeyValueFullInformation,
    KeyValuePartialInformation
} KEY_VALUE_INFORMATION_CLASS;

/* Data runs on past the declared byte for DataLength bytes. A REG_DWORD needs a buffer of 12 + 4 =
   16 bytes. */
typedef struct _KEY_VALUE_PARTIAL_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    ULONG DataLength;
    UCHAR Data[1];
} KEY_VALUE_PARTIAL_INFORMATION, *PKEY_VALUE_PARTIAL_INFORMATION;

NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT device, ULONG keyType, ACCESS_MASK access, PHANDLE key);
NTSTATUS ZwQueryValueKey(HANDLE key, PUNICODE_STRING valueName, KEY_VALUE_INFORMATION_CLASS infoClass,
                         PVOID information, ULONG length, PULONG resultLength);
NTSTATUS ZwSetValueKey(HANDLE key, PUNICODE_STRING valueName, ULONG titleIndex, ULONG type, PVOID data,
                       ULONG dataSize);
/* The length is in bytes and, for string types, includes the terminator: "COM3" takes 10. */
NTSTATUS RtlWriteRegistryValue(ULONG relativeTo, PCWSTR path, PCWSTR valueName, ULONG valueType,
                               PVOID valueData, ULONG valueLength);
NTSTATUS RtlDeleteRegistryValue(ULONG relativeTo, PCWSTR path, PCWSTR valueName);

/* ---------------------------------------------------------------- WMI */

#define WMIREG_ACTION_REGISTER 1
#define WMIREG_ACTION_DEREGISTER 2
#define WMIREG_ACTION_REREGISTER 3
#define WMIREG_ACTION_UPDATE_GUIDS 4
#define WMIREG_FLAG_INSTANCE_PDO 0x00000020
#define WMIREG_FLAG_EVENT_ONLY_GUID 0x00000040

/* Register once the device can answer WMI requests, and deregister before it is detached and
   deleted. */
NTSTATUS IoWMIRegistrationControl(PDEVICE_OBJECT device, ULONG action);

typedef enum { WmiEventControl, WmiDataBlockControl } WMIENABLEDISABLECONTROL;

typedef struct {
    LPCGUID Guid;
    ULONG InstanceCount;
    ULONG Flags;
} WMIGUIDREGINFO, *PWMIGUIDREGINFO;

typedef NTSTATUS WMI_QUERY_REGINFO_CALLBACK(PDEVICE_OBJECT DeviceObject, PULONG RegFlags,
                                            PUNICODE_STRING InstanceName, PUNICODE_STRING *RegistryPath,
                                            PUNICODE_STRING MofResourceName, PDEVICE_OBJECT *Pdo);
typedef WMI_QUERY_REGINFO_CALLBACK *PWMI_QUERY_REGINFO;
typedef NTSTATUS WMI_QUERY_DATABLOCK_CALLBACK(PDEVICE_OBJECT DeviceObject, PIRP Irp, ULONG GuidIndex,
                                              ULONG InstanceIndex, ULONG InstanceCount,
                                              PULONG InstanceLengthArray, ULONG BufferAvail, PUCHAR Buffer);
typedef WMI_QUERY_DATABLOCK_CALLBACK *PWMI_QUERY_DATABLOCK;
typedef NTSTATUS WMI_SET_DATABLOCK_CALLBACK(PDEVICE_OBJECT DeviceObject, PIRP Irp, ULONG GuidIndex,
                                            ULONG InstanceIndex, ULONG BufferSize, PUCHAR Buffer);
typedef WMI_SET_DATABLOCK_CALLBACK *PWMI_SET_DATABLOCK;
typedef NTSTATUS WMI_SET_DATAITEM_CALLBACK(PDEVICE_OBJECT DeviceObject, PIRP Irp, ULONG GuidIndex,
                                           ULONG InstanceIndex, ULONG DataItemId, ULONG BufferSize,
                                           PUCHAR Buffer);
typedef WMI_SET_DATAITEM_CALLBACK *PWMI_SET_DATAITEM;
typedef NTSTATUS WMI_EXECUTE_METHOD_CALLBACK(PDEVICE_OBJECT DeviceObject, PIRP Irp, ULONG GuidIndex,
                                             ULONG InstanceIndex, ULONG MethodId, ULONG InBufferSize,
                                             ULONG OutBufferSize, PUCHAR Buffer);
typedef WMI_EXECUTE_METHOD_CALLBACK *PWMI_EXECUTE_METHOD;
typedef NTSTATUS WMI_FUNCTION_CONTROL_CALLBACK(PDEVICE_OBJECT DeviceObject, PIRP Irp, ULONG GuidIndex,
                                               WMIENABLEDISABLECONTROL Function, BOOLEAN Enable);
typedef WMI_FUNCTION_CONTROL_CALLBACK *PWMI_FUNCTION_CONTROL;

/* GuidIndex in the callbacks is a position in GuidList, so the order of that array must match the
   cases the callbacks handle. The two query callbacks are required; the others may be NULL. */
typedef struct _WMILIB_CONTEXT {
    ULONG GuidCount;
    PWMIGUIDREGINFO GuidList;
    PWMI_QUERY_REGINFO QueryWmiRegInfo;
    PWMI_QUERY_DATABLOCK QueryWmiDataBlock;
    PWMI_SET_DATABLOCK SetWmiDataBlock;
    PWMI_SET_DATAITEM SetWmiDataItem;
    PWMI_EXECUTE_METHOD ExecuteWmiMethod;
    PWMI_FUNCTION_CONTROL WmiFunctionControl;
} WMILIB_CONTEXT, *PWMILIB_CONTEXT;

/* Tells the dispatch routine what is left to do: nothing for IrpProcessed, complete the request
   for IrpNotCompleted, and pass it to the lower driver for the other two. */
typedef enum { IrpProcessed, IrpNotCompleted, IrpNotWmi, IrpForward } SYSCTL_IRP_DISPOSITION,
    *PSYSCTL_IRP_DISPOSITION;

NTSTATUS WmiSystemControl(PWMILIB_CONTEXT context, PDEVICE_OBJECT device, PIRP irp,
                          PSYSCTL_IRP_DISPOSITION disposition);
/* A data callback ends its request with this. When the buffer is too small, it passes
   STATUS_BUFFER_TOO_SMALL and gives the size needed as bufferUsed. */
NTSTATUS WmiCompleteRequest(PDEVICE_OBJECT device, PIRP irp, NTSTATUS status, ULONG bufferUsed,
                            CCHAR priorityBoost);

#ifdef __cplusplus
}
#endif

#include <khost/usb.h>
#include <khost/ntddser.h>
#include <khost/pnp_bus.h>
