// CFrameWnd: a top-level window whose caption, icon and menu come from one resource id, and which
// routes commands it does not handle to the application object. It lays out its control bars and
// its client (the views) through WM_SIZEPARENT, and keeps the active view.
#pragma once

#include "afx/winapp.h"

// The framework's help commands.
#define ID_HELP_FINDER 0xE143
#define ID_CONTEXT_HELP 0xE145
#define ID_HELP 0xE146
#define ID_DEFAULT_HELP 0xE147

// Frame style flags kept by the frame, not given to the window.
#define FWS_ADDTOTITLE 0x00008000L

class CView;
struct CCreateContext;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();

    /** @brief Creates the frame: caption from string nIDResource (up to its first '\n'), icon and
     *  menu nIDResource from the resource module when they exist. The context is handed to
     *  OnCreateClient; without one, every view gets WM_INITIALUPDATE once the frame exists. */
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd *pParentWnd = nullptr, CCreateContext *pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT &cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra = nullptr) override;
    BOOL PreTranslateMessage(MSG *pMsg) override;

    /** @brief Makes the client area's windows while the frame is created; the base creates the
     *  context's view class (if any) as pane AFX_IDW_PANE_FIRST. FALSE fails the creation. */
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext *pContext);
    /** @brief Creates a view of the context's class as a child with the given id; null on failure. */
    CWnd *CreateView(CCreateContext *pContext, UINT nID = AFX_IDW_PANE_FIRST);
    CView *GetActiveView() const { return m_pViewActive; }
    /** @brief Makes a view the active one; with bNotify the views are told and the new one gets
     *  the focus. */
    virtual void SetActiveView(CView *pViewNew, BOOL bNotify = TRUE);
    /** @brief Lays out the control bars and the client pane again. */
    virtual void RecalcLayout(BOOL bNotify = TRUE);

    UINT m_nIDResource = 0;
    DWORD m_dwFrameStyle = 0;   // the FWS_ flags given to LoadFrame

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnClose();
    /** @brief A menu is about to open: its items run their update handlers. */
    afx_msg LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    /** @brief Idle time: the window menu's items and the bars (WM_IDLEUPDATECMDUI to each of the
     *  frame's children) run their update handlers. */
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    /** @brief The framework's help commands (finder, context help, default help): the application's help. */
    afx_msg void OnHelpCommand(UINT nID);
    void PostNcDestroy() override;

    HACCEL m_hAccelTable = nullptr;
    CView *m_pViewActive = nullptr;
    BOOL m_bInRecalcLayout = FALSE;

    DECLARE_MESSAGE_MAP()
};

/** @brief A frame for several documents. Frames of this program make their own client area
 *  (OnCreateClient), so the MDI client window is made only by the base OnCreateClient. */
class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext *pContext) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND m_hWndMDIClient = nullptr;
};

/** @brief A child frame of a multiple-document frame (known here by its class only). */
class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
};
