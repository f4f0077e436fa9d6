// RTheme: the program's paint theme of the command bars, the toolkit's default theme with a
// bitmap background on toolbars and on the status bar and, while the modem is in device mode 2,
// the operator's logo in the toolbar's bottom-right corner. The application installs it when it
// loads the skin; the status display has the toolbar repaint when the device mode changes.
//
// RToolbar: a toolbar that paints a bitmap of its own, stretched over it (the program's toolbars
// are the toolkit's own; it is there for toolbars made by runtime class).
#pragma once

#include <functional>

#include "toolkit/commandbars.h"
#include "toolkit/painttheme.h"

class RTheme : public XTPPaintThemes::CXTPDefaultTheme {
public:
    /** @brief Reads the modem's device mode (byte 4 of the last status answer). */
    using DeviceModeFn = std::function<int()>;

    /** @brief How a command-bar control is framed. */
    enum class Frame { None, Fill, Sunken, Raised };

    /** @brief Loads bitmaps 309 (toolbar background), 188 (logo) and 183 (status bar) from the
     *  language library; a missing bitmap leaves its drawing out. Embossed disabled labels off,
     *  the status bar themed without pane frames, at least 18 pixels high. */
    explicit RTheme(DeviceModeFn deviceMode);
    ~RTheme() override;

    /** @brief Toolbars: bitmap 309 at its own size from the top-left corner, then the logo 8
     *  pixels from the right and 6 from the bottom while the device mode is 2. Other bars: the
     *  default fill. */
    void FillCommandBar(CDC *pDC, CXTPCommandBar *pBar) override;
    /** @brief The frame FrameFor chooses, in the fill, shadow and highlight colours. */
    void DrawRectangle(CDC *pDC, RECT rc, int nSelected, int nPressed, BOOL bEnabled, BOOL bChecked,
                       BOOL bPopuped, int barType) override;
    /** @brief Bitmap 183 stretched over the whole bar; without it, the default theme's face. */
    void FillStatusBar(CDC *pDC, CXTPStatusBar *pBar) override;

    /** @brief The frame of a control: selection, pressed state, enabled, checked, drop-down open,
     *  bar type (the values DrawRectangle receives). */
    static Frame FrameFor(int nSelected, int nPressed, BOOL bEnabled, BOOL bChecked, BOOL bPopuped, int barType);

    HBITMAP ToolbarBitmap() const { return m_hToolbar; }
    HBITMAP LogoBitmap() const { return m_hLogo; }
    HBITMAP StatusBarBitmap() const { return m_hStatusBar; }

private:
    DeviceModeFn m_deviceMode;
    HBITMAP m_hToolbar = nullptr;     // 309
    HBITMAP m_hLogo = nullptr;        // 188
    HBITMAP m_hStatusBar = nullptr;   // 183
};

class RToolbar : public CXTPToolBar {
    DECLARE_DYNCREATE(RToolbar)
public:
    ~RToolbar() override;
    /** @brief The bitmap painted over the bar (owned from now on; null: the theme's fill). */
    void SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const { return m_hBitmap; }

protected:
    afx_msg BOOL OnEraseBkgnd(HDC hDC);

    HBITMAP m_hBitmap = nullptr;

    DECLARE_MESSAGE_MAP()
};
