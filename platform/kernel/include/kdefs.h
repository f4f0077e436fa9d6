/*++

Module Name:

    kdefs.h

Abstract:

    What a driver of ours includes for the kernel interfaces. A real driver
    build gets the kernel headers (ntddk, serial, USB, WMI); a build for the
    user-mode kernel host (LUMO_KERNEL_HOST) gets the host's declarations of
    the same names, so that one driver source compiles unchanged for both.

    KTEXT("...") makes a UTF-16 string literal in both builds.
    Define KDEFS_INSTANTIATE_GUIDS in exactly one source file of a driver.

--*/

#pragma once

#if defined(LUMO_KERNEL_HOST)

#include <khost/ddk.h>

#else

#include <ntddk.h>
#if defined(KDEFS_INSTANTIATE_GUIDS)
#include <initguid.h>
#endif
#include <ntddser.h>
#include <usb.h>
#include <usbdlib.h>
#include <usbioctl.h>
#include <wmilib.h>
#include <wmistr.h>

#define KTEXT(s) L##s

#endif

#ifndef _Dispatch_type_
#define _Dispatch_type_(type)
#endif
