/*
 * khost/pnp_bus.h - kernel names a bus driver and a filter driver use beyond
 * the serial-port driver's set: fast mutexes, a few statuses and limits, the
 * pageable-code check and the kernel's formatter. Included by khost/ddk.h;
 * implemented in src/pnp_bus.cpp.
 */
#pragma once

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const char *PCSTR;

#ifndef MAXUSHORT
#define MAXUSHORT 0xFFFF
#endif

#define STATUS_DEVICE_BUSY              ((NTSTATUS)0x80000011)
#define STATUS_INFO_LENGTH_MISMATCH     ((NTSTATUS)0xC0000004)

#ifndef FILE_REMOVABLE_MEDIA
#define FILE_REMOVABLE_MEDIA 0x00000001
#endif

/*
 * Pageable code must not run above APC_LEVEL; the host reports it when it does.
 */
void KhostCheckPagedCode(const char *routine);
#define PAGED_CODE() KhostCheckPagedCode(__func__)

/*
 * A fast mutex: not recursive, acquired at or below APC_LEVEL, held at
 * APC_LEVEL (so a routine that must run at passive level cannot run under it).
 */
typedef struct _FAST_MUTEX {
    LONG Count;             /* 1 free, 0 owned */
    PVOID Owner;            /* the owning thread */
    KEVENT Event;           /* signalled when the mutex is released */
    KIRQL OldIrql;
} FAST_MUTEX, *PFAST_MUTEX;

void ExInitializeFastMutex(PFAST_MUTEX mutex);
void ExAcquireFastMutex(PFAST_MUTEX mutex);
void ExReleaseFastMutex(PFAST_MUTEX mutex);

/*
 * Bytes of one interface record with that many pipes in a select request.
 */
#ifndef GET_USBD_INTERFACE_SIZE
#define GET_USBD_INTERFACE_SIZE(numEndpoints) \
    (sizeof(USBD_INTERFACE_INFORMATION) + sizeof(USBD_PIPE_INFORMATION) * (numEndpoints) - \
     sizeof(USBD_PIPE_INFORMATION))
#endif

/*
 * Bytes of a select-configuration or select-interface request.
 */
#ifndef GET_SELECT_CONFIGURATION_REQUEST_SIZE
#define GET_SELECT_CONFIGURATION_REQUEST_SIZE(totalInterfaces, totalPipes) \
    (sizeof(struct _URB_SELECT_CONFIGURATION) + \
     ((totalInterfaces) - 1) * sizeof(USBD_INTERFACE_INFORMATION) + \
     ((totalPipes) - (totalInterfaces)) * sizeof(USBD_PIPE_INFORMATION))
#endif
#ifndef GET_SELECT_INTERFACE_REQUEST_SIZE
#define GET_SELECT_INTERFACE_REQUEST_SIZE(totalPipes) \
    (sizeof(struct _URB_SELECT_INTERFACE) + ((totalPipes) - 1) * sizeof(USBD_PIPE_INFORMATION))
#endif

int _vsnprintf(char *buffer, size_t count, const char *format, va_list args);

#ifdef __cplusplus
}
#endif
