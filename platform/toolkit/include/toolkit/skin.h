// The skin manager: the colours that skinned windows draw with, loaded from a skin file.
//
// A skin file is text: the first line "LUMO SKIN 1", then lines "Name=R,G,B" for the colours
// below (blank lines and lines starting with ';' are skipped, unknown names ignored). A file that
// cannot be read or does not have this form is refused whole and the default look stays.
#pragma once

#include "afxwin.h"

#include <memory>
#include <vector>

enum XTPSkinColor {
    xtpSkinFace,        // window and bar background
    xtpSkinText,        // text
    xtpSkinHighlight,   // selection and hot items
    xtpSkinWindow,      // edit and list background
    xtpSkinBorder,      // frames
    xtpSkinColorCount
};

/** @brief A colour filter that shifts red, green and blue by fixed amounts (each kept in 0-255). */
class CXTPSkinManagerColorFilterShiftRGB {
public:
    CXTPSkinManagerColorFilterShiftRGB(int nRed, int nGreen, int nBlue) : m_nRed(nRed), m_nGreen(nGreen), m_nBlue(nBlue) {}
    COLORREF ApplyColorFilter(COLORREF clr) const;

private:
    int m_nRed;
    int m_nGreen;
    int m_nBlue;
};

class CXTPSkinManager {
public:
    CXTPSkinManager();
    ~CXTPSkinManager();
    CXTPSkinManager(const CXTPSkinManager &) = delete;
    CXTPSkinManager &operator=(const CXTPSkinManager &) = delete;

    /** @brief How the skin is applied (bits of the toolkit's apply options; kept for the windows). */
    void SetApplyOptions(DWORD dwOptions) { m_dwApplyOptions = dwOptions; }
    DWORD GetApplyOptions() const { return m_dwApplyOptions; }

    /** @brief Loads a skin file; FALSE (and the default look) when it cannot be read or is not a skin. */
    BOOL LoadSkin(LPCTSTR lpszResourcePath, LPCTSTR lpszIniFileName = nullptr);
    /** @brief Parses skin text; FALSE when it is not a skin (nothing changes then). */
    BOOL LoadSkinText(const CString &text);
    /** @brief Back to the system's look. */
    void ResetSkin();

    BOOL IsSkinLoaded() const { return m_bLoaded; }
    CString GetSkinPath() const { return m_strPath; }
    /** @brief A colour of the skin, through the colour filters. */
    COLORREF GetColor(XTPSkinColor color) const;

    /** @brief Adds a filter that every colour of the skin goes through (the manager owns it). */
    void AddColorFilter(CXTPSkinManagerColorFilterShiftRGB *pFilter);
    /** @brief Removes and deletes every colour filter. */
    void RemoveColorFilters();
    int GetColorFilterCount() const { return static_cast<int>(m_filters.size()); }
    /** @brief Repaints every window of the calling thread, so that the filters show. */
    void RedrawAllControls();

    /**
     * @brief The font of the skin's metrics, which skinned windows show their text in: the
     * system's message font, made on first use and kept by the manager.
     */
    HFONT GetFont();

private:
    HFONT m_hFont = nullptr;
    DWORD m_dwApplyOptions = 0;
    BOOL m_bLoaded = FALSE;
    CString m_strPath;
    COLORREF m_colors[xtpSkinColorCount];
    std::vector<std::unique_ptr<CXTPSkinManagerColorFilterShiftRGB>> m_filters;
};

/** @brief The program's skin manager, created on first use. */
CXTPSkinManager *XTPSkinManager();
