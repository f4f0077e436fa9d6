// CStaticEx: labels of the post-installation page.
#include "staticex.h"

#include <wchar.h>

// Starts a label with the system colours and the stock GUI font, so a setting that is never
// changed keeps the system look. Each font setter changes one field of m_lf and rebuilds the font
// from the whole record, which keeps the earlier settings.
CStaticEx::CStaticEx()
{
    m_crText = GetSysColor(COLOR_WINDOWTEXT);
    m_hBackBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    m_hDefaultBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    ZeroMemory(&m_lf, sizeof m_lf);
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof m_lf, &m_lf);
    m_font = CreateFontIndirectW(&m_lf);
}

CStaticEx::~CStaticEx()
{
    if (m_font)
        DeleteObject(m_font);
    if (m_hBackBrush)
        DeleteObject(m_hBackBrush);
    if (m_hDefaultBrush)
        DeleteObject(m_hDefaultBrush);
}

void CStaticEx::Attach(HWND dialog, int id)
{
    m_hWnd = GetDlgItem(dialog, id);
    if (m_hWnd)
        SendMessageW(m_hWnd, WM_SETFONT, (WPARAM)m_font, FALSE);
}

void CStaticEx::SetText(const wchar_t *text)
{
    SetWindowTextW(m_hWnd, text);
    Redraw();
}

void CStaticEx::SetTextColor(COLORREF color)
{
    m_crText = color;
    Redraw();
}

void CStaticEx::SetBkColor(COLORREF color)
{
    if (m_hBackBrush)
        DeleteObject(m_hBackBrush);
    m_hBackBrush = CreateSolidBrush(color);
    Redraw();
}

void CStaticEx::SetFontName(const wchar_t *face)
{
    // wcsncpy adds no terminator when the name fills the limit, so the last of the 32 units is set
    // by hand.
    wcsncpy(m_lf.lfFaceName, face, LF_FACESIZE - 1);
    m_lf.lfFaceName[LF_FACESIZE - 1] = 0;
    ReconstructFont();
}

void CStaticEx::SetFontSize(int pixels)
{
    m_lf.lfHeight = pixels;
    ReconstructFont();
}

void CStaticEx::SetFontWeight(int weight)
{
    m_lf.lfWeight = weight;
    ReconstructFont();
}

void CStaticEx::SetFontUnderline(bool underline)
{
    m_lf.lfUnderline = underline ? TRUE : FALSE;
    ReconstructFont();
}

HBRUSH CStaticEx::CtlColor(HDC dc)
{
    SelectObject(dc, m_font);
    ::SetTextColor(dc, m_crText);
    // Lets the background brush show between the letters. The brush stays the label's own, and the
    // caller must not delete it.
    SetBkMode(dc, TRANSPARENT);
    return m_hBackBrush;
}

void CStaticEx::ReconstructFont()
{
    HFONT font = CreateFontIndirectW(&m_lf);
    // On failure the previous font stays in use.
    if (!font)
        return;
    // The static control draws with its own font after asking for colours, so it is
    // given the label's font too; the old one goes once the control has let go of it.
    if (m_hWnd)
        SendMessageW(m_hWnd, WM_SETFONT, (WPARAM)font, FALSE);
    if (m_font)
        DeleteObject(m_font);
    // Must precede Redraw, which paints at once and has CtlColor select m_font; the old handle is
    // already deleted.
    m_font = font;
    Redraw();
}

void CStaticEx::Redraw()
{
    if (m_hWnd)
        RedrawWindow(m_hWnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
