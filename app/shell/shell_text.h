// Texts of the application shell that need no window: the main window's title and the check of
// a dial string.
#pragma once

#include "afxcore.h"

/** @brief True when every character is a digit 0-9, '*', '+' or '#' (an empty text passes). */
bool IsDialDigits(LPCTSTR text);

/**
 * @brief The main window's title.
 *
 * "Modem Locked. Please contact service center." while the modem reports its card lock;
 * otherwise "<application> - [<device text A>:<user>]", or "<application> - [<user>]" when the
 * device text is empty.
 */
CString FormatMainTitle(const CString &appName, const CString &deviceTextA, const CString &userName,
                        bool modemLocked);

/**
 * @brief The hardware part of a device-interface name, upper-cased: from the character after the
 * first '#' (the start without one) up to the next '#' (the end without one); empty for a name
 * shorter than 5 characters. "\\?\USB#Vid_1a2b&Pid_0001#5&1#{guid}" gives "VID_1A2B&PID_0001".
 */
CString DeviceInterfaceHardwareId(LPCTSTR name);
