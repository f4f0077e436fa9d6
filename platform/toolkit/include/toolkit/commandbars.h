// Command bars: the frame's menu bar, made from a menu resource, and toolbars made from toolbar
// resources with one image strip per button state. The frame lays them out (WM_SIZEPARENT) and
// receives their commands. Every entry of a bar is a control, found by position or by id, which
// can be hidden; a bar lays itself out again when a control is hidden or shown.
//
// While a toolbar is loaded, its frame is asked for each button whether it wants a control of its
// own there (XTP_WM_CREATECONTROL with an XTPCreateControlInfo in lParam; return 1 and set
// pControl). Such a control may host a child window, which the toolbar then places on itself; a
// click on that window executes the control, whether the window takes the click itself (the
// control hooks its messages) or lets it through to the bar (as an animation control does).
#pragma once

#include "afxwin.h"

class CXTPCommandBar;
class CXTPCommandBars;
class CXTPToolBar;

// Notifications sent to the frame.
#define XTP_WM_UNINITCOMMANDSPOPUP 10332   // a popup of a bar goes away; lParam: the popup bar
#define XTP_WM_CREATECONTROL 10334         // lParam: XTPCreateControlInfo*; return 1 when answered

#define AFX_IDW_TOOLBAR 0xE800

/** @brief One entry of a command bar. */
class CXTPControl : public CObject {
    DECLARE_DYNAMIC(CXTPControl)
public:
    CXTPControl();
    ~CXTPControl() override;

    int GetID() const { return m_nID; }
    void SetID(int nID) { m_nID = nID; }
    const CString &GetCaption() const { return m_strCaption; }
    void SetCaption(LPCTSTR lpszCaption);
    BOOL IsVisible() const { return !m_bHidden; }
    /** @brief Hides or shows the control; its bar lays itself out again. */
    void SetVisible(BOOL bVisible);
    BOOL GetEnabled() const { return m_bEnabled; }
    void SetEnabled(BOOL bEnabled);
    BOOL GetChecked() const { return m_bChecked; }
    void SetChecked(BOOL bChecked);
    CXTPCommandBar *GetParent() const { return m_pParent; }
    /** @brief The submenu of a menu-bar entry, or null. */
    HMENU GetPopup() const { return m_hPopup; }

    /** @brief The user chose the control; the base sends its id to the frame as a command. */
    virtual void OnExecute();

protected:
    friend class CXTPCommandBar;
    friend class CXTPMenuBar;
    friend class CXTPToolBar;

    int m_nID = 0;
    CString m_strCaption;
    BOOL m_bHidden = FALSE;
    BOOL m_bEnabled = TRUE;
    BOOL m_bChecked = FALSE;
    CXTPCommandBar *m_pParent = nullptr;
    HMENU m_hPopup = nullptr;
};

/**
 * @brief A control that shows a window of its own on a toolbar. It records the hosted window's
 * handle, size and id, and hooks its messages: a click on the window executes the control.
 */
class CXTPControlCustom : public CXTPControl {
    DECLARE_DYNAMIC(CXTPControlCustom)
public:
    CXTPControlCustom();
    /** @brief Takes the hook off the hosted window (when it is still there). */
    ~CXTPControlCustom() override;

    /**
     * @brief The hosted window (not owned; its owner destroys it). Records its handle, its size (from
     * its window rectangle; empty when the handle is not a window) and its id, and hooks its messages.
     */
    void SetControl(CWnd *pWnd);
    CWnd *GetControl() const { return m_pControl; }
    HWND GetControlHandle() const { return m_hWndControl; }
    SIZE GetControlSize() const { return m_szControl; }
    int GetControlID() const { return m_nControlID; }
    /** @brief Whether the hosted window's messages pass through this control. */
    BOOL IsHooked() const { return m_bHooked; }
    /** @brief Room around the hosted window on the bar. */
    void SetBorders(int left, int top, int right, int bottom) { m_rcBorders = {left, top, right, bottom}; }
    const RECT &GetBorders() const { return m_rcBorders; }
    /** @brief Set: the control's face is its hosted window. */
    void SetHostsWindow(BOOL bHosts) { m_bHostsWindow = bHosts; }
    BOOL HostsWindow() const { return m_bHostsWindow; }

protected:
    /**
     * @brief A message of the hosted window, before the window sees it. TRUE when handled here (the
     * window then does not see it; the result goes in *pResult). The base executes the control when
     * the left button goes down and comes up again on the window, and lets every message through.
     */
    virtual BOOL OnHookMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);

    CWnd *m_pControl = nullptr;
    HWND m_hWndControl = nullptr;
    SIZE m_szControl = {0, 0};
    int m_nControlID = 0;
    RECT m_rcBorders = {0, 0, 0, 0};
    BOOL m_bHostsWindow = FALSE;

private:
    static LRESULT CALLBACK HookProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR uIdSubclass,
                                     DWORD_PTR dwRefData);
    void Unhook();

    BOOL m_bHooked = FALSE;
    BOOL m_bPressed = FALSE;   // the left button went down on the window
};

/** @brief What XTP_WM_CREATECONTROL asks. */
struct XTPCreateControlInfo {
    UINT nID;                        // the button's command id
    CXTPCommandBar *pCommandBar;     // the bar being loaded
    CXTPControl *pControl;           // out: a control allocated with new; the bar owns it
};

/** @brief The controls of a bar, in order. */
class CXTPControls {
public:
    ~CXTPControls();
    int GetCount() const { return static_cast<int>(m_items.GetSize()); }
    CXTPControl *GetAt(int nIndex) const;
    /** @brief The first control with the id, or null. */
    CXTPControl *FindControl(int nID) const;
    void Add(CXTPControl *pControl) { m_items.Add(pControl); }
    void RemoveAll();

private:
    CArray<CXTPControl *, CXTPControl *> m_items;
};

/** @brief A bar of controls. */
class CXTPCommandBar : public CWnd {
    DECLARE_DYNAMIC(CXTPCommandBar)
public:
    CXTPCommandBar();
    ~CXTPCommandBar() override;

    CXTPControls *GetControls() { return &m_controls; }
    const CString &GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
    CXTPCommandBars *GetCommandBars() const { return m_pCommandBars; }
    CFrameWnd *GetSite() const;

    void SetShowGripper(BOOL bShow) { m_bShowGripper = bShow; }
    BOOL GetShowGripper() const { return m_bShowGripper; }
    /** @brief Where the bar may be docked (0: fixed in place, no floating). */
    void EnableDocking(DWORD dwFlags) { m_dwDocking = dwFlags; }
    DWORD GetDocking() const { return m_dwDocking; }

    /** @brief Lays the bar out again after its controls changed. */
    virtual void OnControlsChanged();
    /** @brief The kind of bar (XTPBarType) the paint theme draws it as. */
    virtual int GetType() const { return 0; }

protected:
    friend class CXTPCommandBars;
    friend class CXTPControl;

    CXTPControls m_controls;
    CString m_strTitle;
    CXTPCommandBars *m_pCommandBars = nullptr;
    BOOL m_bShowGripper = TRUE;
    DWORD m_dwDocking = 0;
};

/** @brief The menu bar: the frame's window menu, one control per top-level entry. */
class CXTPMenuBar : public CXTPCommandBar {
    DECLARE_DYNAMIC(CXTPMenuBar)
public:
    ~CXTPMenuBar() override;
    /** @brief Makes the frame's menu from menu resource nID of the resource module. */
    BOOL LoadMenuBar(UINT nID);
    HMENU GetMenu() const { return m_hMenu; }
    void OnControlsChanged() override;

protected:
    HMENU m_hMenu = nullptr;   // the bar's menu (the frame's window menu)
};

/** @brief A toolbar: a row of buttons with images and texts at the top of the frame. */
class CXTPToolBar : public CXTPCommandBar {
    DECLARE_DYNAMIC(CXTPToolBar)
public:
    enum ImageState { imageNormal, imageHot, imageDisabled, imagePressed, imageStateCount };

    CXTPToolBar();
    ~CXTPToolBar() override;

    /** @brief Creates the buttons of toolbar resource nID (texts from the string table). */
    BOOL LoadToolBar(UINT nID);
    /** @brief The narrowest and widest a button may be (its label is cut beyond that). */
    void SetButtonWidth(int nMin, int nMax);
    /** @brief Loads the images of one state from a PNG strip resource of the resource module. */
    BOOL SetImageStrip(ImageState state, UINT nID);
    /** @brief The system toolbar control that shows the buttons. */
    HWND GetToolBarCtrl() const { return m_hToolBar; }
    /** @brief Height the bar takes at the top of its frame. */
    int GetHeight() const { return m_nHeight; }
    int GetType() const override { return 1; }
    void OnControlsChanged() override;

protected:
    friend class CXTPCommandBars;
    BOOL CreateBar(CFrameWnd *pFrame);
    void Layout();

    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(HDC hDC);
    /** @brief The toolbar control's custom draw: the theme frames each button (DrawRectangle). */
    afx_msg LRESULT OnNotifyMsg(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
    /** @brief Idle time: every button's update handler in the frame enables, checks and relabels it. */
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    /** @brief The enabled, visible control whose hosted window lies under a point of the bar, or null. */
    CXTPControlCustom *HostedControlAt(POINT ptClient) const;

    HWND m_hToolBar = nullptr;
    CXTPControlCustom *m_pPressed = nullptr;   // the hosted window the left button went down on
    HIMAGELIST m_images[imageStateCount] = {};
    int m_nHeight = 0;
    SIZE m_sizeImage = {32, 32};

    DECLARE_MESSAGE_MAP()
};

enum XTPBarPosition { xtpBarTop = 0 };

/** @brief The command bars of a frame. */
class CXTPCommandBars : public CCmdTarget {
    DECLARE_DYNAMIC(CXTPCommandBars)
public:
    explicit CXTPCommandBars(CFrameWnd *pFrame);
    ~CXTPCommandBars() override;

    /** @brief Adds the menu bar from menu resource nID; null on failure. */
    CXTPMenuBar *SetMenu(LPCTSTR lpszName, UINT nID);
    /** @brief Adds an (empty) toolbar of class @p pToolBarClass (a creatable CXTPToolBar kind);
     *  null on failure. */
    CXTPToolBar *Add(LPCTSTR lpszName, XTPBarPosition position, CRuntimeClass *pToolBarClass = nullptr);
    CXTPMenuBar *GetMenuBar() const { return m_pMenuBar; }
    int GetCount() const { return static_cast<int>(m_toolBars.GetSize()); }
    CXTPToolBar *GetAt(int nIndex) const;
    CFrameWnd *GetSite() const { return m_pFrame; }
    /** @brief Has the frame lay out its bars again. */
    void RecalcFrameLayout();

private:
    CFrameWnd *m_pFrame;
    CXTPMenuBar *m_pMenuBar = nullptr;
    CArray<CXTPToolBar *, CXTPToolBar *> m_toolBars;
};

/** @brief A multiple-document frame with command bars. */
class CXTPMDIFrameWnd : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CXTPMDIFrameWnd)
public:
    CXTPMDIFrameWnd();
    ~CXTPMDIFrameWnd() override;

    /** @brief Creates the frame's command bars; FALSE when they exist already. */
    BOOL InitCommandBars();
    CXTPCommandBars *GetCommandBars() const { return m_pCommandBars; }

protected:
    CXTPCommandBars *m_pCommandBars = nullptr;
};
