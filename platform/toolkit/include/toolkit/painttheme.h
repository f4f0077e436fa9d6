// The command bars' paint theme: how toolbars fill their backgrounds and frame their buttons, and
// how the status bar paints under its panes. One theme is current for the program; an
// application installs its own (derived from the default theme) at start-up, and the bars ask
// the current one whenever they paint.
#pragma once

#include "afxwin.h"

class CXTPCommandBar;
class CXTPStatusBar;

// Kinds of command bar, as the theme sees them.
enum XTPBarType { xtpBarTypeMenuBar = 0, xtpBarTypeNormal = 1, xtpBarTypePopup = 2 };

/** @brief A theme colour: a standard value, which a custom value overrides while it is set. */
class CXTPPaintManagerColor {
public:
    explicit CXTPPaintManagerColor(COLORREF standard = 0) : m_standard(standard) {}
    void SetStandardValue(COLORREF clr) { m_standard = clr; }
    void SetCustomValue(COLORREF clr) { m_custom = clr; }
    void ResetCustomValue() { m_custom = kUnset; }
    BOOL IsCustomValue() const { return m_custom != kUnset; }
    COLORREF GetStandardValue() const { return m_standard; }
    /** @brief The custom value when set, the standard one otherwise. */
    operator COLORREF() const { return IsCustomValue() ? m_custom : m_standard; }

private:
    static constexpr COLORREF kUnset = 0xFFFFFFFF;
    COLORREF m_standard;
    COLORREF m_custom = kUnset;
};

class CXTPPaintManager {
public:
    CXTPPaintManager();
    virtual ~CXTPPaintManager();

    /** @brief Fills a command bar's background (its client area). */
    virtual void FillCommandBar(CDC *pDC, CXTPCommandBar *pBar);
    /**
     * @brief Frames one control of a command bar before its image and label are drawn.
     * @param nSelected 0 not highlighted, 1 the mouse is over it, 2 marked (TB_MARKBUTTON), 3 both
     * @param nPressed 0 not pressed, 1 held down by the mouse, 2 held down while marked
     * @param bPopuped a drop-down of the control is open
     * @param barType the bar's XTPBarType
     */
    virtual void DrawRectangle(CDC *pDC, RECT rc, int nSelected, int nPressed, BOOL bEnabled, BOOL bChecked,
                               BOOL bPopuped, int barType);
    /** @brief Fills the status bar's background under its panes (only while m_bThemedStatusBar). */
    virtual void FillStatusBar(CDC *pDC, CXTPStatusBar *pBar);

    /** @brief Draws a 3-D frame: @p tl on the top and left edges, @p br on the bottom and right. */
    static void Draw3dRect(CDC *pDC, const RECT &rc, COLORREF tl, COLORREF br);

    // Colours of control frames.
    CXTPPaintManagerColor m_clrFill;        ///< a selected control's fill (popup bars)
    CXTPPaintManagerColor m_clrShadow;      ///< dark edge of a frame
    CXTPPaintManagerColor m_clrHighlight;   ///< light edge of a frame

    // Settings.
    BOOL m_bEmbossedDisabledText = TRUE;   ///< disabled toolbar labels etched (FALSE: plain grey)
    BOOL m_bThemedStatusBar = FALSE;       ///< the status bar painted by FillStatusBar (FALSE: by the system)
    BOOL m_bStatusPaneBorders = TRUE;      ///< themed status bar: a sunken frame around each text pane
    int m_nStatusBarMinHeight = 20;        ///< the least height of a status bar, in pixels

    /** @brief The current theme (the default theme until one is set). */
    static CXTPPaintManager *Get();
    /** @brief Makes @p pTheme current; the toolkit owns it from then on (null: the default). */
    static void SetCustomTheme(CXTPPaintManager *pTheme);
};

namespace XTPPaintThemes {
/** @brief The toolkit's own look: a soft blend on toolbars. */
class CXTPDefaultTheme : public CXTPPaintManager {};
}  // namespace XTPPaintThemes

inline CXTPPaintManager *XTPPaintManager() { return CXTPPaintManager::Get(); }
