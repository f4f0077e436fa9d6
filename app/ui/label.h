// CLabel: a static text with its own font (the GUI font, bold or of a chosen height) and text
// colour, which can blink (the text and blank in turn, every 500 ms) and can act as a link.
#pragma once

#include "afxwin.h"

class CLabel : public CStatic {
    DECLARE_DYNAMIC(CLabel)
public:
    CLabel();
    ~CLabel() override;

    /** @brief Bold (weight 700) or normal; remakes the font and redraws. */
    CLabel &SetFontBold(BOOL bBold);
    /** @brief The font's height in logical units (as a character height); remakes it and redraws. */
    CLabel &SetFontHeight(int nHeight);
    CLabel &SetTextColor(COLORREF crText);
    /**
     * @brief Stops any blinking (the saved text is shown again); with TRUE, starts blinking the text
     * as it is now. The first tick, 500 ms on, blanks the label.
     */
    CLabel &FlashText(BOOL bActivate);
    /** @brief Shows a text; while blinking, it is the text the label blinks from then on. */
    CLabel &SetText(LPCTSTR lpszText);
    /** @brief Link mode: a click opens the label's text when it is a web address. */
    CLabel &SetLink(BOOL bLink);

    BOOL IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
    COLORREF GetTextColor() const { return m_crText; }
    /** @brief Whether the label blinks now. */
    BOOL IsFlashing() const { return m_bTimerRunning; }
    BOOL IsLink() const { return m_bLink; }
    const LOGFONTA &GetLogFont() const { return m_lf; }
    HFONT GetLabelFont() const { return m_hFont; }

protected:
    void ApplyFont();
    void Redraw();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(HDC hDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

    LOGFONTA m_lf = {};           // the font description, from the GUI font
    COLORREF m_crText;
    HFONT m_hFont = nullptr;      // made from m_lf, owned
    CString m_strFlashText;       // the text blinking alternates with blank
    int m_nBlinkPhase = 0;        // 1 while the blank is shown
    BOOL m_bBlinking = FALSE;     // set once blinking was ever started
    BOOL m_bTimerRunning = FALSE;
    BOOL m_bLink = FALSE;

    DECLARE_MESSAGE_MAP()
};
