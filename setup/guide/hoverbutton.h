// CHoverButton: an owner-drawn push button painted from a strip of pictures, one frame
// each for normal, hovered, pressed and (in four-frame strips) disabled.
#pragma once

#include <windows.h>

class CHoverButton {
public:
    CHoverButton() = default;
    ~CHoverButton();
    CHoverButton(const CHoverButton &) = delete;
    CHoverButton &operator=(const CHoverButton &) = delete;

    // Takes over a dialog's button (which must have BS_OWNERDRAW).
    void SubclassDlgItem(HWND dialog, int id);
    HWND Handle() const { return m_hWnd; }

    void SetFrameCount(int frames) { m_frames = frames; }
    // Loads the strip and sizes the button to one frame; 1 when loaded.
    BOOL LoadBitmap(HINSTANCE instance, UINT id);
    // Paints the frame for the item's state; the dialog forwards WM_DRAWITEM here.
    void DrawItem(const DRAWITEMSTRUCT *item);

    // The frame to show: pressed 2; enabled: hovered 1, else 0; disabled: 3 when the
    // strip has four frames. -1: nothing to draw.
    static int FrameFor(UINT itemState, bool hovered, int frames);

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    void ReleaseStrip();

    HWND m_hWnd = NULL;
    bool m_hovered = false;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    HBITMAP m_strip = NULL;
    bool m_tracking = false;
    int m_frames = 4;
};
