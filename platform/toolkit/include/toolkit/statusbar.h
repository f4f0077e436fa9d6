// The status bar: a system status bar at the bottom of the frame, divided into panes of fixed
// width that show a text, or a child window (an icon pane) placed over the pane. The current
// paint theme may take over its painting (toolkit/painttheme.h).
#pragma once

#include "afxwin.h"

class CXTPStatusBar;

/** @brief A child window over a status-bar pane that draws one icon. */
class CXTPStatusBarIconPane : public CWnd {
    DECLARE_DYNAMIC(CXTPStatusBarIconPane)
public:
    CXTPStatusBarIconPane();
    ~CXTPStatusBarIconPane() override;

    /** @brief Creates the pane window as a child of the status bar. */
    BOOL Create(LPCTSTR lpszText, CWnd *pParentWnd, UINT nID);
    /** @brief Shows an icon (the pane owns it from now on); null shows none. */
    void SetIcon(HICON hIcon, int cx = 16, int cy = 16);
    HICON GetIcon() const { return m_hIcon; }

    /** @brief Paints the pane's content into the rectangle; the base draws the icon centred. */
    virtual void DrawContent(CDC *pDC, RECT &rc);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(HDC hDC);

    HICON m_hIcon = nullptr;
    int m_cxIcon = 16, m_cyIcon = 16;

    DECLARE_MESSAGE_MAP()
};

/** @brief One pane of the status bar. */
class CXTPStatusBarPane {
public:
    UINT GetID() const { return m_nID; }
    int GetIndex() const { return m_nIndex; }
    int GetWidth() const { return m_nWidth; }
    void SetWidth(int nWidth);
    const CString &GetText() const { return m_strText; }
    void SetText(LPCTSTR lpszText);
    const CString &GetTooltip() const { return m_strTooltip; }
    /** @brief The text shown while the mouse rests on the pane (or its window); empty: none. */
    void SetTooltip(LPCTSTR lpszTooltip);
    /** @brief A window shown over the pane (not owned), or null. */
    void SetChild(CWnd *pChild);
    CWnd *GetChild() const { return m_pChild; }

private:
    friend class CXTPStatusBar;
    CXTPStatusBar *m_pBar = nullptr;
    UINT m_nID = 0;
    int m_nIndex = 0;
    int m_nWidth = 0;
    CString m_strText;
    CString m_strTooltip;
    CWnd *m_pChild = nullptr;
};

class CXTPStatusBar : public CWnd {
    DECLARE_DYNAMIC(CXTPStatusBar)
public:
    CXTPStatusBar();
    ~CXTPStatusBar() override;

    /** @brief Creates the system status bar as a child of the frame (no own placing: the frame
     *  lays it out). */
    BOOL Create(CWnd *pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | CCS_NOPARENTALIGN |
                                                  CCS_NORESIZE | CCS_NOMOVEY,
                UINT nID = AFX_IDW_STATUS_BAR);
    /** @brief Appends a pane with the id; its width and text start empty. */
    CXTPStatusBarPane *AddIndicator(UINT nID);
    int GetPaneCount() const { return static_cast<int>(m_panes.GetSize()); }
    CXTPStatusBarPane *GetPane(int nIndex) const;
    CXTPStatusBarPane *FindPane(UINT nID) const;
    void SetPaneText(int nIndex, LPCTSTR lpszText);
    CString GetPaneText(int nIndex) const;
    /** @brief The pane's rectangle in the bar's client coordinates. */
    BOOL GetPaneRect(int nIndex, RECT *pRect) const;

    /** @brief The bar's height (and width) in the frame's layout. */
    virtual SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    /** @brief Applies the panes' widths and places their windows and tooltips. */
    void UpdatePanes();
    /** @brief The tooltip control of the panes (null until the bar has panes with tooltips). */
    HWND GetToolTipCtrl() const { return m_hToolTip; }

protected:
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    /** @brief With a themed status bar (the paint theme's m_bThemedStatusBar) the bar paints
     *  itself: the theme's background, pane frames, pane texts, the size grip; otherwise the
     *  system control paints. Icon panes paint over it afterwards. */
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(HDC hDC);

    void UpdateToolTips();

    CArray<CXTPStatusBarPane *, CXTPStatusBarPane *> m_panes;
    HWND m_hToolTip = nullptr;

    DECLARE_MESSAGE_MAP()
};
