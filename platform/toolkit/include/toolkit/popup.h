// Popup notification windows: a small topmost tool window of positioned items (filled and framed
// rectangles, texts, image buttons) that fades in (or slides up where the system has no layered
// windows) above the notification area, stays for its show time (longer while the mouse is over
// it) and goes again. Its owner is told of item clicks, state changes and moves through
// XTP_WM_POPUPNOTIFY; the owner may close or delete the popup from inside that notification only
// by deferring the delete (the popup is still on the stack).
#pragma once

#include "afxwin.h"

// Sent to the owner: wParam one of XTPPopupNotify, lParam the item (click) or the popup.
#define XTP_WM_POPUPNOTIFY 10061

enum XTPPopupNotify { xtpPopupItemClick = 1, xtpPopupStateChanged = 2, xtpPopupMoved = 3 };
enum XTPPopupState { xtpPopupStateClosed, xtpPopupStateExpanding, xtpPopupStateShow, xtpPopupStateCollapsing };
enum XTPPopupAnimation { xtpPopupAnimationNone, xtpPopupAnimationFade, xtpPopupAnimationSlide };

class CXTPPopupControl;

/** @brief One item of a popup, in popup coordinates. */
class CXTPPopupItem : public CObject {
    DECLARE_DYNAMIC(CXTPPopupItem)
public:
    /** @brief An item over @p rc; a colour of (COLORREF)-1 is not drawn. */
    CXTPPopupItem(LPCRECT rc, LPCTSTR lpszText = nullptr, COLORREF clrBack = static_cast<COLORREF>(-1),
                  COLORREF clrBorder = static_cast<COLORREF>(-1));
    ~CXTPPopupItem() override;

    const RECT &GetRect() const { return m_rc; }
    const CString &GetCaption() const { return m_strCaption; }
    COLORREF GetBackgroundColor() const { return m_clrBack; }
    COLORREF GetBorderColor() const { return m_clrBorder; }
    void SetTextColor(COLORREF clr) { m_clrText = clr; }
    COLORREF GetTextColor() const { return m_clrText; }
    void SetBold(BOOL bBold) { m_bBold = bBold; }
    BOOL IsBold() const { return m_bBold; }
    /** @brief DrawText flags of the caption (DT_CENTER | DT_WORDBREAK by default). */
    void SetTextAlignment(UINT nFormat) { m_nFormat = nFormat; }
    UINT GetTextAlignment() const { return m_nFormat; }
    void SetID(int nID) { m_nID = nID; }
    int GetID() const { return m_nID; }
    /** @brief Shows a bitmap of three equal-width images (normal, hot, pressed) as a button; the
     *  item owns it. */
    void SetIcons(HBITMAP hBitmap);
    HBITMAP GetIcons() const { return m_hIcons; }
    void SetHyperLink(BOOL bLink) { m_bLink = bLink; }
    BOOL IsHyperLink() const { return m_bLink; }
    /** @brief Fits the item's height to its caption at its width (on the popup's font). */
    void CalculateHeight();
    CXTPPopupControl *GetPopup() const { return m_pPopup; }

private:
    friend class CXTPPopupControl;
    friend class CXTPPopupThemeOffice2000;
    RECT m_rc;
    CString m_strCaption;
    COLORREF m_clrBack, m_clrBorder;
    COLORREF m_clrText = RGB(0, 0, 0);
    BOOL m_bBold = FALSE;
    UINT m_nFormat = DT_CENTER | DT_WORDBREAK;
    int m_nID = 0;
    HBITMAP m_hIcons = nullptr;
    BOOL m_bLink = FALSE;
    CXTPPopupControl *m_pPopup = nullptr;
};

/** @brief How a popup draws its items. */
class CXTPPopupThemeOffice2000 {
public:
    virtual ~CXTPPopupThemeOffice2000() = default;
    virtual void DrawItem(CDC *pDC, CXTPPopupItem *pItem, int nButtonState);
};

class CXTPPopupControl : public CWnd {
    DECLARE_DYNAMIC(CXTPPopupControl)
public:
    static constexpr UINT_PTR kTimerAnimate = 1;
    static constexpr UINT_PTR kTimerShow = 2;
    static constexpr UINT kAnimateSteps = 10;

    CXTPPopupControl();
    ~CXTPPopupControl() override;

    void SetPopupSize(SIZE size) { m_size = size; }
    SIZE GetPopupSize() const { return m_size; }
    void SetTransparency(BYTE alpha) { m_nAlpha = alpha; }
    BYTE GetTransparency() const { return m_nAlpha; }
    /** @brief The popup owns the theme. */
    void SetTheme(CXTPPopupThemeOffice2000 *pTheme);
    void SetShowDelay(UINT ms) { m_nShowDelay = ms; }
    UINT GetShowDelay() const { return m_nShowDelay; }
    void SetAnimateDelay(UINT ms) { m_nAnimateDelay = ms; }
    void SetPopupAnimation(XTPPopupAnimation animation) { m_animation = animation; }
    XTPPopupAnimation GetPopupAnimation() const { return m_animation; }
    void AllowMove(BOOL bAllow) { m_bAllowMove = bAllow; }

    /** @brief Adds an item on top of the others; the popup owns it. */
    CXTPPopupItem *AddItem(CXTPPopupItem *pItem);
    int GetItemCount() const { return static_cast<int>(m_items.GetSize()); }
    CXTPPopupItem *GetItem(int nIndex) const;

    /** @brief The bottom-right corner of the popup on the screen; by default the work area's. */
    void SetPopupPos(POINT ptAnchor) { m_ptAnchor = ptAnchor; m_bAnchorSet = TRUE; }
    POINT GetPopupPos() const;
    /** @brief The popup's rectangle on the screen (anchor minus size). */
    RECT GetPopupRect() const;

    /** @brief Creates the window (topmost tool window owned by @p pParent) and starts the opening
     *  animation; FALSE when the window cannot be made. */
    BOOL Show(CWnd *pParent);
    /** @brief Stops the show timer and starts the closing animation. */
    void Hide();
    /** @brief Closes at once, without animation. */
    void Close();
    XTPPopupState GetPopupState() const { return m_state; }

    /** @brief Whether a system with layered windows fades (tests switch it off to see slides). */
    static BOOL s_bLayeredWindows;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(HDC hDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);

    CXTPPopupItem *ItemAt(POINT pt) const;
    void SetState(XTPPopupState state);
    void Notify(UINT code, LPARAM lParam);
    void ApplyStep();
    void RunOpeningAnimation();

    CArray<CXTPPopupItem *, CXTPPopupItem *> m_items;
    CXTPPopupThemeOffice2000 *m_pTheme = nullptr;
    HWND m_hOwner = nullptr;
    SIZE m_size = {170, 130};
    BYTE m_nAlpha = 255;
    UINT m_nShowDelay = 30000;
    UINT m_nAnimateDelay = 100;
    XTPPopupAnimation m_animation = xtpPopupAnimationFade;
    BOOL m_bAllowMove = FALSE;
    POINT m_ptAnchor = {0, 0};
    BOOL m_bAnchorSet = FALSE;
    XTPPopupState m_state = xtpPopupStateClosed;
    UINT m_nStep = 0;
    CXTPPopupItem *m_pPressed = nullptr;
    CXTPPopupItem *m_pHot = nullptr;
    BOOL m_bDragging = FALSE;
    BOOL m_bMoved = FALSE;
    POINT m_ptDrag = {0, 0};

    DECLARE_MESSAGE_MAP()
};
