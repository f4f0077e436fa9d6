// The main window's status bar (CMyStatusBar) and its icon panes (CMyStatusPane): the toolkit's
// status bar at a fixed height of at least 23 pixels, and panes that paint their 16 x 16 icon
// over the bar without a background of their own. A double click on the unread-message pane
// opens the inbox, one on the missed-call pane the log.
#pragma once

#include "toolkit/statusbar.h"

class CMyStatusBar : public CXTPStatusBar {
    DECLARE_DYNAMIC(CMyStatusBar)
public:
    static constexpr int kHeight = 23;
    /** @brief The full width and 23 pixels, or the bar's own minimum height when that is more. */
    SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

protected:
    afx_msg LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    /** @brief The bar paints under its icon panes; they draw their icons over it afterwards. */
    afx_msg void OnPaint();
    /** @brief The icon panes take their panes' full width and the bar's inside height. */
    afx_msg void OnSize(UINT nType, int cx, int cy);
    void PlaceIconPanes();

    DECLARE_MESSAGE_MAP()
};

class CMyStatusPane : public CXTPStatusBarIconPane {
    DECLARE_DYNAMIC(CMyStatusPane)
public:
    // Skin hit-testing asks a pane whether it counts as part of its parent.
    static constexpr UINT kWmSkinHitTest = 0x2A48;

    /** @brief Loads icon @p nIconId of the language library at 16 x 16 (the size arguments are
     *  not used). A missing icon leaves the pane without one. */
    void SetIcon(UINT nIconId, int cx, int cy);
    using CXTPStatusBarIconPane::SetIcon;
    /** @brief Draws the icon 2 pixels lower than centred (the rectangle's top moves down). */
    void DrawContent(CDC *pDC, RECT &rc) override;

    int m_nIconId = 0;        ///< 193 unread messages, 187 missed calls: what a double click opens
    UINT m_nLoadedIconId = 0; ///< the icon SetIcon loaded last (0: none, or it is missing)

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(HDC hDC);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg LRESULT OnSkinHitTest(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
