// The command bars' paint theme: how toolbars fill their backgrounds. One
// theme is current for the program; an application installs its own (derived from the default
// theme) at start-up, and the bars ask the current one whenever they paint.
#pragma once

#include "afxwin.h"

class CXTPCommandBar;

// Kinds of command bar, as the theme sees them.
enum XTPBarType { xtpBarTypeMenuBar = 0, xtpBarTypeNormal = 1, xtpBarTypePopup = 2 };

class CXTPPaintManager {
public:
    virtual ~CXTPPaintManager();

    /** @brief Fills a command bar's background (its client area). */
    virtual void FillCommandBar(CDC *pDC, CXTPCommandBar *pBar);

    /** @brief The current theme (the default theme until one is set). */
    static CXTPPaintManager *Get();
    /** @brief Makes @p pTheme current; the toolkit owns it from then on (null: the default). */
    static void SetCustomTheme(CXTPPaintManager *pTheme);
};

namespace XTPPaintThemes {
/** @brief The toolkit's own look: a soft blend on toolbars. */
class CXTPDefaultTheme : public CXTPPaintManager {};
}  // namespace XTPPaintThemes

inline CXTPPaintManager *XTPPaintManager() { return CXTPPaintManager::Get(); }
