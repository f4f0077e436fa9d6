// CSplashWnd: the picture (bitmap 199 of the language library) shown in a borderless window with
// rounded corners over the main window while it is created: two seconds, or until the first key
// or mouse-button press, which the application object takes for it.
#pragma once

#include "afxwin.h"

class CSplashWnd : public CWnd {
public:
    static constexpr UINT_PTR kTimerHide = 1;
    /** @brief How long the picture stays (2000 ms; tests that look at it lengthen it). */
    static UINT s_nShowMs;

    CSplashWnd();
    ~CSplashWnd() override;   // clears g_splashWnd

    /** @brief Loads the picture and shows the window centred over @p pParent (or the work
     *  area); FALSE when the picture is missing or the window cannot be made. */
    BOOL ShowSplashScreen(CWnd *pParent);
    /** @brief Destroys the splash window (which deletes the object) and updates the main window. */
    static void HideSplashScreen();
    /** @brief The application's pre-translation: a key or mouse-button press while the splash is
     *  shown hides it and is taken; TRUE when it was. */
    static BOOL PreTranslateAppMessage(const MSG *pMsg);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    void PostNcDestroy() override;

    HBITMAP m_hBitmap = nullptr;
    SIZE m_size = {0, 0};

    DECLARE_MESSAGE_MAP()
};

/** @brief The one splash window, or null. */
extern CSplashWnd *g_splashWnd;
