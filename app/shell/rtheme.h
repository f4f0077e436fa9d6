// RTheme: the program's paint theme of the command bars, the toolkit's default theme with a
// bitmap background on toolbars and, while the modem is in device mode 2, the operator's logo in
// the toolbar's bottom-right corner. The application installs it when it loads the skin; the
// status display has the toolbar repaint when the device mode changes.
#pragma once

#include <functional>

#include "toolkit/painttheme.h"

class RTheme : public XTPPaintThemes::CXTPDefaultTheme {
public:
    /** @brief Reads the modem's device mode (byte 4 of the last status answer). */
    using DeviceModeFn = std::function<int()>;

    /** @brief Loads bitmaps 309 (toolbar background) and 188 (logo) from the language library;
     *  a missing bitmap leaves its drawing out. */
    explicit RTheme(DeviceModeFn deviceMode);
    ~RTheme() override;

    /** @brief Toolbars: bitmap 309 at its own size from the top-left corner, then the logo 8
     *  pixels from the right and 6 from the bottom while the device mode is 2. Other bars: the
     *  default fill. */
    void FillCommandBar(CDC *pDC, CXTPCommandBar *pBar) override;

    HBITMAP ToolbarBitmap() const { return m_hToolbar; }
    HBITMAP LogoBitmap() const { return m_hLogo; }

private:
    DeviceModeFn m_deviceMode;
    HBITMAP m_hToolbar = nullptr;   // 309
    HBITMAP m_hLogo = nullptr;      // 188
};
