// CLabel: a static text that paints itself with its own font weight and text colour, and can
// blink (the text and blank in turn, every 500 ms).
#pragma once

#include "afxwin.h"

class CLabel : public CStatic {
    DECLARE_DYNAMIC(CLabel)
public:
    CLabel();
    ~CLabel() override;

    CLabel &SetFontBold(BOOL bBold);
    CLabel &SetTextColor(COLORREF crText);
    /** @brief Starts (the text as it is now) or stops blinking; stopping shows the text again. */
    CLabel &FlashText(BOOL bActivate);
    CLabel &SetText(LPCTSTR lpszText);

    BOOL IsBold() const { return m_bBold; }
    COLORREF GetTextColor() const { return m_crText; }
    BOOL IsFlashing() const { return m_bFlashing; }

protected:
    void ApplyFont();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(HDC hDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    BOOL m_bBold = FALSE;
    COLORREF m_crText;
    BOOL m_bFlashing = FALSE;
    BOOL m_bBlankPhase = FALSE;
    CString m_strFlashText;
    HFONT m_hFont = nullptr;

    DECLARE_MESSAGE_MAP()
};
