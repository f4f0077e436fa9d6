// Device contexts: CDC wraps an HDC with the drawing operations the program uses; CPaintDC and
// CClientDC obtain one for a window and give it back.
#pragma once

#include "afx/wnd.h"

class CDC {
public:
    CDC() = default;
    explicit CDC(HDC hDC) : m_hDC(hDC) {}
    virtual ~CDC() = default;
    CDC(const CDC &) = delete;
    CDC &operator=(const CDC &) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    /** @brief A rectangle's outline: top and left in one colour, bottom and right in another. */
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(const RECT &rc, COLORREF clrTopLeft, COLORREF clrBottomRight)
    {
        Draw3dRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, clrTopLeft, clrBottomRight);
    }
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void FillSolidRect(const RECT &rc, COLORREF clr);
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    int SetBkMode(int nMode) { return ::SetBkMode(m_hDC, nMode); }
    COLORREF SetTextColor(COLORREF clr) { return ::SetTextColor(m_hDC, clr); }
    int DrawText(LPCTSTR text, int n, LPRECT lpRect, UINT nFormat)
    {
        return ::DrawTextA(m_hDC, text, n, lpRect, nFormat);
    }
    BOOL DrawIcon(int x, int y, HICON hIcon, int cx, int cy)
    {
        return ::DrawIconEx(m_hDC, x, y, hIcon, cx, cy, 0, nullptr, DI_NORMAL);
    }
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd *pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps = {};

private:
    HWND m_hWnd;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd *pWnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};
