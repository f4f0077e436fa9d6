// CFrameWnd: a top-level window whose caption, icon and menu come from one resource id, and which
// routes commands it does not handle to the application object.
#pragma once

#include "afx/winapp.h"

// Frame style flags kept by the frame, not given to the window.
#define FWS_ADDTOTITLE 0x00008000L

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();

    /** @brief Creates the frame: caption from string nIDResource (up to its first '\n'), icon and
     *  menu nIDResource from the resource module when they exist. */
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd *pParentWnd = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT &cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode) override;
    BOOL PreTranslateMessage(MSG *pMsg) override;

    UINT m_nIDResource = 0;
    DWORD m_dwFrameStyle = 0;   // the FWS_ flags given to LoadFrame

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnClose();
    void PostNcDestroy() override;

    HACCEL m_hAccelTable = nullptr;

    DECLARE_MESSAGE_MAP()
};
