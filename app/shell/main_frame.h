// CMainFrame: the program's one top-level window.
//
// This is the frame's first form: it publishes its handle for a second start of the program,
// answers the restore command, takes the device events and saves the user's data when it goes.
// The command bars, status bar, tray icon, forms and the event dispatcher join it later.
#pragma once

#include "afxwin.h"

/** @brief The registered window message "LUMO CMD MSG": the device link's events. */
extern const UINT g_wmLumoCmd;

/** @brief The command that shows and activates the window (tray menu, a second start). */
#define ID_RESTORE_WINDOW 32795

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    /** @brief Menu and toolbar only: the width of the window and 90 pixels of client height. */
    void SetCompactSize();
    /** @brief Puts the toolbar's animation back to its idle clip (the status display owns it). */
    void ResetIdleAnimation() {}

    BOOL PreCreateWindow(CREATESTRUCT &cs) override;

    static const int kWidth = 512;
    static const int kCompactClientHeight = 90;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnRestore();
    afx_msg LRESULT OnLumoCmd(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    HANDLE m_hInstanceSection = nullptr;   // "LUMOTellaro", holding this window's handle
};
