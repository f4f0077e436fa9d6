// The registered window message that carries the device link's events to the main window:
// wParam the event code (DeviceEvent), lParam a value or, for a sent event, a pointer that is
// valid during the call.
#pragma once

#include <windows.h>

// The message "LUMO CMD MSG", registered on first use.
UINT LumoCmdMessage();
#define WM_LUMO_CMD (LumoCmdMessage())
