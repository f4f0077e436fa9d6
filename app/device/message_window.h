// The link's message-only windows: events, timers and work handed to the thread that owns them,
// nothing on screen.
#pragma once

#include <windows.h>

// Creates a message-only window of class `className` on the calling thread, registering the
// class with `proc` the first time, and keeps `owner` in its GWLP_USERDATA for the procedure.
// Null when the class or the window cannot be made.
HWND CreateMessageWindow(const wchar_t* className, WNDPROC proc, const wchar_t* title, void* owner);
