/* Shared by the setup programs' dialogs. */
#pragma once
#include <windows.h>

/* Paints a dialog's icon centred in its client area while the dialog is minimised.
   Returns FALSE when the dialog is not minimised, so the caller paints as usual. */
static inline BOOL PaintIconWhileMinimized(HWND window, HICON icon)
{
    if (!IsIconic(window))
        return FALSE;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    SendMessage(window, WM_ICONERASEBKGND, (WPARAM)dc, 0);
    RECT client;
    GetClientRect(window, &client);
    int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, icon);
    EndPaint(window, &paint);
    return TRUE;
}
