// The skin manager.
#include "toolkit/skin.h"

#include <cstdlib>

namespace {

// Keeps the toolkit's five colours and its message font, and reads colours from small text files
// of name=r,g,b lines. LoadSkin reads the file and passes the text to LoadSkinText, which takes
// over the colours only once the whole text has parsed. GetColor runs the stored colour through
// the filters at each call, so removing them brings the plain colour back. Changing a skin or
// filter redraws nothing by itself; RedrawAllControls does that.
const char *const kColorNames[xtpSkinColorCount] = {"Face", "Text", "Highlight", "Window", "Border"};
const char kSkinHeader[] = "LUMO SKIN 1";
// A skin is a few lines; anything much larger is not one.
const ULONGLONG kMaxSkinBytes = 64 * 1024;

// Accepts one to three digits with blanks around them, up to 255. " 20" gives 20, while "-1",
// "256" and an empty text fail.
bool ParseChannel(const CString &s, int &out)
{
    CString t(s);
    t.Trim();
    if (t.IsEmpty() || t.GetLength() > 3 || t.SpanIncluding("0123456789").GetLength() != t.GetLength())
        return false;
    out = std::atoi(t);
    return out <= 255;
}

}  // namespace

CXTPSkinManager::CXTPSkinManager() { ResetSkin(); }

CXTPSkinManager::~CXTPSkinManager()
{
    if (m_hFont != nullptr)
        ::DeleteObject(m_hFont);
}

// Created on the first call and kept, so callers must not delete it. If the system metrics or the
// font can't be had, a stock font stands in.
HFONT CXTPSkinManager::GetFont()
{
    if (m_hFont == nullptr) {
        NONCLIENTMETRICSA metrics = {};
        metrics.cbSize = sizeof metrics;
        if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            m_hFont = ::CreateFontIndirectA(&metrics.lfMessageFont);
        if (m_hFont == nullptr)
            m_hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }
    return m_hFont;
}

// Goes back to the system colours as they are now. Colour filters stay in place;
// RemoveColorFilters clears them.
void CXTPSkinManager::ResetSkin()
{
    m_colors[xtpSkinFace] = ::GetSysColor(COLOR_BTNFACE);
    m_colors[xtpSkinText] = ::GetSysColor(COLOR_BTNTEXT);
    m_colors[xtpSkinHighlight] = ::GetSysColor(COLOR_HIGHLIGHT);
    m_colors[xtpSkinWindow] = ::GetSysColor(COLOR_WINDOW);
    m_colors[xtpSkinBorder] = ::GetSysColor(COLOR_WINDOWFRAME);
    m_bLoaded = FALSE;
    m_strPath.Empty();
}

BOOL CXTPSkinManager::LoadSkin(LPCTSTR lpszResourcePath, LPCTSTR)
{
    CString text;
    try {
        CFile file;
        if (!file.Open(lpszResourcePath, CFile::modeRead))
            return FALSE;
        ULONGLONG size = file.GetLength();
        // Checked before the buffer is allocated, which also keeps the size well within the
        // narrower types below.
        if (size > kMaxSkinBytes)
            return FALSE;
        UINT n = static_cast<UINT>(size);
        char *p = text.GetBufferSetLength(static_cast<int>(n));
        UINT got = file.Read(p, n);
        // Cuts the string to the bytes really read, which may be fewer than asked for.
        text.ReleaseBuffer(static_cast<int>(got));
    } catch (CException *e) {
        e->Delete();
        return FALSE;
    }
    if (!LoadSkinText(text))
        return FALSE;
    m_strPath = lpszResourcePath;
    return TRUE;
}

// Colours the text doesn't name keep their current values, and if one is named twice the last line
// wins. On failure nothing changes.
BOOL CXTPSkinManager::LoadSkinText(const CString &text)
{
    COLORREF colors[xtpSkinColorCount];
    for (int i = 0; i < xtpSkinColorCount; ++i)
        colors[i] = m_colors[i];

    int pos = 0;
    bool first = true;
    CString rest(text);
    rest.Remove('\r');
    while (pos >= 0 && pos <= rest.GetLength()) {
        int nl = rest.Find('\n', pos);
        CString line = nl >= 0 ? rest.Mid(pos, nl - pos) : rest.Mid(pos);
        // -1 ends the loop after a last line without a newline. A text that ends in one gives an
        // empty last line, which is skipped.
        pos = nl >= 0 ? nl + 1 : -1;
        line.Trim();
        if (first) {
            // The header must be the very first line; a blank line or comment before it makes the
            // text fail.
            if (line != kSkinHeader)
                return FALSE;
            first = false;
            continue;
        }
        if (line.IsEmpty() || line[0] == ';')
            continue;
        int eq = line.Find('=');
        if (eq <= 0)
            return FALSE;
        CString name = line.Left(eq);
        name.Trim();
        CString value = line.Mid(eq + 1);
        // For "10, 20, 30" the commas are at 2 and 6, so the channels are "10", " 20" and " 30".
        int c1 = value.Find(','), c2 = c1 >= 0 ? value.Find(',', c1 + 1) : -1;
        int r, g, b;
        if (c1 < 0 || c2 < 0 || !ParseChannel(value.Left(c1), r) ||
            !ParseChannel(value.Mid(c1 + 1, c2 - c1 - 1), g) || !ParseChannel(value.Mid(c2 + 1), b))
            return FALSE;
        // An unknown name is ignored, though its value must still have parsed above.
        for (int i = 0; i < xtpSkinColorCount; ++i) {
            if (name.CompareNoCase(kColorNames[i]) == 0)
                colors[i] = RGB(r, g, b);
        }
    }
    if (first)
        return FALSE;
    for (int i = 0; i < xtpSkinColorCount; ++i)
        m_colors[i] = colors[i];
    m_bLoaded = TRUE;
    return TRUE;
}

namespace {

int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

BOOL CALLBACK RedrawThreadWindow(HWND hwnd, LPARAM)
{
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

}  // namespace

COLORREF CXTPSkinManagerColorFilterShiftRGB::ApplyColorFilter(COLORREF clr) const
{
    // Without the clamp, RGB would keep only the low byte: 250 + 20 = 270 would become 14 instead
    // of 255.
    return RGB(Clamp(GetRValue(clr) + m_nRed), Clamp(GetGValue(clr) + m_nGreen), Clamp(GetBValue(clr) + m_nBlue));
}

COLORREF CXTPSkinManager::GetColor(XTPSkinColor color) const
{
    COLORREF clr = m_colors[color];
    // Filters apply in the order they were added, and clamping makes that order count: 200 shifted
    // by +100 then -100 ends at 155, but the other way round at 200.
    for (const auto &filter : m_filters)
        clr = filter->ApplyColorFilter(clr);
    return clr;
}

void CXTPSkinManager::AddColorFilter(CXTPSkinManagerColorFilterShiftRGB *pFilter)
{
    // GetColor calls each filter without a check, so null must not get into the list.
    if (pFilter != nullptr)
        m_filters.emplace_back(pFilter);
}

void CXTPSkinManager::RemoveColorFilters() { m_filters.clear(); }

// Reaches only windows of the calling thread, so it has to be called on the thread that owns the
// user interface. Child windows are covered by RDW_ALLCHILDREN.
void CXTPSkinManager::RedrawAllControls() { ::EnumThreadWindows(::GetCurrentThreadId(), &RedrawThreadWindow, 0); }

CXTPSkinManager *XTPSkinManager()
{
    // Built on the first call, when the system colours are read, and shared by all callers, who
    // must not delete it.
    static CXTPSkinManager manager;
    return &manager;
}
