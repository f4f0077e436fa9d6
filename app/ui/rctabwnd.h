// The tab window that holds the program's forms on top of one another, its tabs, and the base
// class of the tab forms. The tab window draws no tab buttons: exactly one view is shown and
// enabled at a time, and the program switches them (RCTabWnd::SetActiveView).
#pragma once

#include "afxwin.h"

/** @brief One tab: its view and a label that is never sized (it shows nothing). */
class RCTabItem {
public:
    RCTabItem();
    /** @brief Deletes the label, never the view. */
    virtual ~RCTabItem();
    RCTabItem(const RCTabItem &) = delete;
    RCTabItem &operator=(const RCTabItem &) = delete;

    CWnd *m_pView = nullptr;        // not owned
    CStatic *m_pLabel = nullptr;    // owned
    int m_bEnabledWhenShown = 1;    // the view is enabled on selection only when set
    int m_bShown = 1;               // a tab with 0 can neither be selected nor hit
    int m_bSelectable = 1;          // the same
    int m_nLeft = 0, m_nRight = 0;  // horizontal extent of the tab's button, for hit testing
};

class RCTabWnd : public CWnd {
    DECLARE_DYNCREATE(RCTabWnd)
public:
    // Control id of the first view; the n-th tab's view gets kFirstViewId + n.
    static constexpr UINT kFirstViewId = 13576;

    RCTabWnd();
    ~RCTabWnd() override;

    /** @brief Creates the window (without WS_BORDER); under a frame it takes the frame's client
     *  edge away and has the frame lay out again. */
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                        CWnd *pParentWnd, UINT nID, CCreateContext *pContext = nullptr);
    /** @brief Places the tab window and its views; (-1, -1) takes the size from the parent. */
    virtual void RecalcLayout(int cx, int cy);
    /** @brief Adds a static splitter as a new tab; null when it cannot be created. */
    virtual RCTabItem *AddWindow(LPCTSTR lpszCaption, int nRows, int nCols, CSplitterWnd *pSplitter, UINT nID);
    /** @brief Creates a view of the class as a new tab; null when it cannot be created. */
    virtual RCTabItem *AddView(LPCTSTR lpszCaption, CRuntimeClass *pViewClass, CCreateContext *pContext);
    virtual int HitTestPoint(POINT pt);
    /** @brief The tab whose button is at the point, or -1 (the tab row has no height). */
    virtual int HitTest(int x, int y);
    /** @brief Shows tab nIndex (hiding and disabling the old one); with bNotifyFrame its view
     *  becomes the frame's active view. FALSE when the tab cannot be selected. */
    virtual BOOL SetActiveView(int nIndex, BOOL bNotifyFrame);
    /** @brief Asked before every change; the base agrees. */
    virtual BOOL CanChangeView(CWnd *pOldView, CWnd *pNewView);
    /** @brief Told after every change; the base does nothing. */
    virtual void OnViewChanged(CWnd *pOldView, CWnd *pNewView);

    RCTabItem *GetItem(int nIndex) const;
    /** @brief Index of the first tab whose view is the window, or -1. */
    int IndexOfView(const CWnd *pView) const;
    /** @brief The view of the tab when it has a window, else null. */
    CWnd *GetView(int nIndex) const;
    int GetCount() const { return static_cast<int>(m_tabs.GetCount()); }
    int GetCurrent() const { return m_nCurrent; }
    int GetTabStyle() const { return m_nStyle; }
    /** @brief Style 0: a margin on all four sides, etched edge at the top; style 1: margins left
     *  and right only, etched edge at the bottom. */
    void SetTabStyle(int nStyle) { m_nStyle = nStyle == 0 ? 0 : 1; }

protected:
    /** @brief Appends a tab for the view; every tab but the first starts hidden and disabled. */
    RCTabItem *AddItem(CWnd *pView, LPCTSTR lpszCaption);
    /** @brief The view the frame should make active for a tab's window, or null. */
    static CView *ActivatableView(CWnd *pWnd);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnEraseBkgnd(HDC hDC);
    afx_msg void OnPaint();
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();

    int m_nCurrent = 0;                     // selected tab; -1 none
    int m_bInLayout = 0;                    // set while placing itself or its views
    CList<RCTabItem *, RCTabItem *> m_tabs; // owned, in the order added
    int m_nStyle = 1;

    DECLARE_MESSAGE_MAP()
};

/**
 * @brief Base of the tab forms: enabling or disabling the form does the same to every control on
 * it; once the controls are enabled again, the form re-applies its own states
 * (ReapplyControlStates), so that a control it keeps disabled on purpose stays so.
 */
class RCFormView : public CFormView {
    DECLARE_DYNAMIC(RCFormView)
public:
    explicit RCFormView(UINT nIDTemplate);

    /** @brief Called after every control of the form was enabled: the form disables again what
     *  its own state keeps disabled. The base does nothing. */
    virtual void ReapplyControlStates() {}

protected:
    afx_msg void OnEnable(BOOL bEnable);

    DECLARE_MESSAGE_MAP()
};

/** @brief Enumeration callback: enables (lParam non-zero) or disables the window; always goes on. */
BOOL CALLBACK EnableChildProc(HWND hWnd, LPARAM lParam);
