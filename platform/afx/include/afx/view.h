// Views: the windows that fill a frame's client area. CView is a child window that its frame can
// make active; CFormView shows a dialog template of the resource module as a child window;
// CSplitterWnd divides its area into a grid of panes. Views are created with new and delete
// themselves when their window is destroyed.
#pragma once

#include "afx/frame.h"

class CDC;

/** @brief What a frame hands to the views it creates. */
struct CCreateContext {
    CRuntimeClass *m_pNewViewClass = nullptr;   // class of the view to create
    CView *m_pLastView = nullptr;
    CFrameWnd *m_pCurrentFrame = nullptr;
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();

    /** @brief Creates the view as a child window. */
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                        CWnd *pParentWnd, UINT nID, CCreateContext *pContext = nullptr);
    /** @brief Called once after the frame was created (WM_INITIALUPDATE). */
    virtual void OnInitialUpdate();
    /** @brief The frame made this view active (or another one). */
    virtual void OnActivateView(BOOL bActivate, CView *pActivateView, CView *pDeactiveView);
    /** @brief Paints the view; the base paints nothing. */
    virtual void OnDraw(CDC *pDC);

protected:
    void PostNcDestroy() override;
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

class CFormView : public CView {
    DECLARE_DYNAMIC(CFormView)
public:
    /** @brief A form shown from dialog template nIDTemplate of the resource module. */
    explicit CFormView(UINT nIDTemplate);

    /** @brief Creates the form from its template as a child window with the given style, place
     *  and id; FALSE when the template is missing or the window cannot be made. */
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                CWnd *pParentWnd, UINT nID, CCreateContext *pContext = nullptr) override;
    BOOL PreTranslateMessage(MSG *pMsg) override;
    UINT GetTemplateId() const { return m_nIDTemplate; }

protected:
    UINT m_nIDTemplate;

    DECLARE_MESSAGE_MAP()
};

/** @brief A static splitter: a fixed grid of panes, each a child with id IdFromRowCol(row, col). */
class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    static constexpr int kMaxRows = 16;
    static constexpr int kMaxCols = 16;

    BOOL CreateStatic(CWnd *pParentWnd, int nRows, int nCols,
                      DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = AFX_IDW_PANE_FIRST);
    /** @brief Creates a view of the class in pane (row, col) with its initial size. */
    virtual BOOL CreateView(int row, int col, CRuntimeClass *pViewClass, SIZE sizeInit,
                            CCreateContext *pContext);
    CWnd *GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    /** @brief The pane that has the focus (its row and column when asked), or null. */
    CWnd *GetActivePane(int *pRow = nullptr, int *pCol = nullptr);
    /** @brief Places the panes: every row and column but the last keeps its initial size. */
    virtual void RecalcLayout();

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);

    int m_nRows = 0;
    int m_nCols = 0;
    int m_rowHeight[kMaxRows] = {};
    int m_colWidth[kMaxCols] = {};

    DECLARE_MESSAGE_MAP()
};
