// The notification-area (tray) icon: an entry of the shell's notification area with a tooltip, a
// context menu and a default command, an icon animation, and the hiding of a frame into the
// notification area and its restoring from there. A small hidden window of its own receives the
// shell's callbacks and owns hidden frames so that they leave the taskbar.
#pragma once

#include "afxwin.h"

class CXTTrayIcon : public CWnd {
    DECLARE_DYNAMIC(CXTTrayIcon)
public:
    // The shell call, replaceable by tests (the shell may refuse; a test can make it refuse).
    using NotifyIconFn = BOOL (*)(DWORD dwMessage, NOTIFYICONDATAA *pData);
    static NotifyIconFn s_pfnNotifyIcon;

    CXTTrayIcon();
    ~CXTTrayIcon() override;

    /** @brief Creates the callback window and adds the entry with the icon (owned from now on),
     *  the tooltip, menu resource nMenuID (its first submenu is the context menu) and the command
     *  a double click sends to the parent. FALSE only when the callback window cannot be made; a
     *  shell that refuses the entry leaves it hidden. */
    BOOL Create(LPCTSTR lpszTooltip, CWnd *pParentWnd, HICON hIcon, UINT nMenuID, UINT nDefaultCommand,
                UINT uID = 1);
    /** @brief Sets the icon (owned from now on); the shown entry is changed. */
    BOOL SetIcon(HICON hIcon);
    HICON GetIcon() const { return m_hIcon; }
    BOOL SetTooltipText(LPCTSTR lpszTooltip);
    const CString &GetTooltipText() const { return m_strTooltip; }
    /** @brief Icons the animation shows in turn (owned from now on). */
    void SetAnimationIcons(const HICON *phIcons, int nCount);
    BOOL StartAnimation(UINT nElapseMs = 500);
    /** @brief Stops the animation and shows the icon set last. */
    void StopAnimation();
    BOOL IsAnimating() const { return m_bAnimating; }

    /** @brief Removes the entry from the notification area; FALSE when the shell refused. */
    BOOL HideIcon();
    /** @brief Puts the entry (back) into the notification area; FALSE when the shell refused. */
    BOOL ShowIcon();
    BOOL IsHidden() const { return m_bHidden; }

    /** @brief Hides the window into the notification area (with the system's animation when it is
     *  on); the hidden helper window becomes its owner so that it leaves the taskbar. */
    void MinimizeToTray(CWnd *pWnd);
    /** @brief Brings the window back: animation, no owner, shown, redrawn, activated. */
    void MaximizeFromTray(CWnd *pWnd);
    HWND GetHelperWindow() const { return m_hHelper; }

protected:
    BOOL Notify(DWORD dwMessage);
    void ShowContextMenu();
    RECT TrayRect() const;
    void DestroyAnimationIcons();

    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    CWnd *m_pParent = nullptr;
    UINT m_uID = 1;
    UINT m_nMenuID = 0;
    UINT m_nDefaultCommand = 0;
    CString m_strTooltip;
    HICON m_hIcon = nullptr;
    HICON *m_phAnimIcons = nullptr;
    int m_nAnimIcons = 0;
    int m_nAnimFrame = 0;
    BOOL m_bAnimating = FALSE;
    BOOL m_bHidden = TRUE;
    HWND m_hHelper = nullptr;

    DECLARE_MESSAGE_MAP()
};
