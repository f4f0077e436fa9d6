// CHoverButton: picture buttons that light up while the mouse is over them.
#include "hoverbutton.h"

#include <commctrl.h>

// Turns a dialog button into a picture button: the subclass procedure records hovering and
// invalidates the window, and the repaint comes back through the dialog to DrawItem, which copies
// one frame of the strip. SubclassDlgItem and SetFrameCount must come before LoadBitmap, which
// sizes the window from the frame count.
CHoverButton::~CHoverButton() { ReleaseStrip(); }

void CHoverButton::SubclassDlgItem(HWND dialog, int id)
{
    m_hWnd = GetDlgItem(dialog, id);
    // The window keeps a bare pointer to this object, so the object must stay in place while the
    // window is subclassed.
    if (m_hWnd)
        SetWindowSubclass(m_hWnd, SubclassProc, 1, (DWORD_PTR)this);
}

BOOL CHoverButton::LoadBitmap(HINSTANCE instance, UINT id)
{
    HBITMAP strip = (HBITMAP)LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS);
    if (!strip)
        return 0;
    // The old strip goes only after the new one has loaded, so a failed load keeps the previous
    // picture.
    ReleaseStrip();
    m_strip = strip;
    BITMAP info;
    GetObjectW(strip, sizeof info, &info);
    // A strip 1200 pixels wide with three frames gives 400 each; a remainder is dropped.
    m_frameWidth = info.bmWidth / (m_frames > 0 ? m_frames : 1);
    m_frameHeight = info.bmHeight;
    SetWindowPos(m_hWnd, NULL, 0, 0, m_frameWidth, m_frameHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}

int CHoverButton::FrameFor(UINT itemState, bool hovered, int frames)
{
    // Tested first, so pressed wins over hovered and disabled.
    if (itemState & ODS_SELECTED)
        return 2;
    if (!(itemState & ODS_DISABLED))
        return hovered ? 1 : 0;
    return frames == 4 ? 3 : -1;
}

void CHoverButton::DrawItem(const DRAWITEMSTRUCT *item)
{
    if (!m_strip) {
        // No picture: an ordinary button face with the button's text.
        RECT r = item->rcItem;
        UINT state = DFCS_BUTTONPUSH | ((item->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0);
        DrawFrameControl(item->hDC, &r, DFC_BUTTON, state);
        wchar_t text[64];
        GetWindowTextW(m_hWnd, text, 64);
        SetBkMode(item->hDC, TRANSPARENT);
        DrawTextW(item->hDC, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    int frame = FrameFor(item->itemState, m_hovered, m_frames);
    if (frame < 0)
        return;
    HDC memory = CreateCompatibleDC(item->hDC);
    HGDIOBJ old = SelectObject(memory, m_strip);
    // Frames lie side by side: with 400-pixel frames, frame 1 is copied from x = 400.
    BitBlt(item->hDC, 0, 0, m_frameWidth, m_frameHeight, memory, frame * m_frameWidth, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void CHoverButton::ReleaseStrip()
{
    if (m_strip)
        DeleteObject(m_strip);
    m_strip = NULL;
}

LRESULT CALLBACK CHoverButton::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR param)
{
    CHoverButton *self = (CHoverButton *)param;
    switch (message) {
    case WM_MOUSEMOVE:
        // One request lasts until the mouse leaves; the flag avoids a new one on each move.
        if (!self->m_tracking) {
            TRACKMOUSEEVENT track;
            track.cbSize = sizeof track;
            track.dwFlags = TME_HOVER | TME_LEAVE;
            track.hwndTrack = window;
            track.dwHoverTime = 1;
            self->m_tracking = TrackMouseEvent(&track) != FALSE;
        }
        break;
    case WM_MOUSEHOVER:
        self->m_hovered = true;
        InvalidateRect(window, NULL, FALSE);
        break;
    case WM_MOUSELEAVE:
        self->m_tracking = false;
        self->m_hovered = false;
        InvalidateRect(window, NULL, FALSE);
        break;
    case WM_DESTROY:
        // ReleaseStrip clears the handle, so the destructor's later call does nothing.
        self->ReleaseStrip();
        RemoveWindowSubclass(window, SubclassProc, 1);
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}
