// CStaticEx: a static text with its own font, text colour and background.
#pragma once

#include <windows.h>

class CStaticEx {
public:
    CStaticEx();
    ~CStaticEx();
    CStaticEx(const CStaticEx &) = delete;
    CStaticEx &operator=(const CStaticEx &) = delete;

    // Binds the label to a dialog's static control.
    void Attach(HWND dialog, int id);
    HWND Handle() const { return m_hWnd; }

    void SetText(const wchar_t *text);
    void SetTextColor(COLORREF color);
    void SetBkColor(COLORREF color);
    void SetFontName(const wchar_t *face);
    void SetFontSize(int pixels);     // the font's height in pixels
    void SetFontWeight(int weight);   // FW_NORMAL, FW_BOLD, ...
    void SetFontUnderline(bool underline);

    // The dialog hands the label's WM_CTLCOLORSTATIC here: the label's font and colour
    // go into the context, and the returned brush paints its background.
    HBRUSH CtlColor(HDC dc);

private:
    void ReconstructFont();
    void Redraw();

    HWND m_hWnd = NULL;
    COLORREF m_crText;
    HBRUSH m_hBackBrush;
    HBRUSH m_hDefaultBrush;
    LOGFONTW m_lf;
    HFONT m_font = NULL;
};
