// The skin manager: the colours that skinned windows draw with, loaded from a skin file.
//
// A skin file is text: the first line "LUMO SKIN 1", then lines "Name=R,G,B" for the colours
// below (blank lines and lines starting with ';' are skipped, unknown names ignored). A file that
// cannot be read or does not have this form is refused whole and the default look stays.
#pragma once

#include "afxwin.h"

enum XTPSkinColor {
    xtpSkinFace,        // window and bar background
    xtpSkinText,        // text
    xtpSkinHighlight,   // selection and hot items
    xtpSkinWindow,      // edit and list background
    xtpSkinBorder,      // frames
    xtpSkinColorCount
};

class CXTPSkinManager {
public:
    CXTPSkinManager();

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
    COLORREF GetColor(XTPSkinColor color) const { return m_colors[color]; }

private:
    DWORD m_dwApplyOptions = 0;
    BOOL m_bLoaded = FALSE;
    CString m_strPath;
    COLORREF m_colors[xtpSkinColorCount];
};

/** @brief The program's skin manager, created on first use. */
CXTPSkinManager *XTPSkinManager();
