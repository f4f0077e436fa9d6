// The toolkit's list view, header and row sort.
#include "toolkit/listctrl.h"

#include <algorithm>
#include <cstdlib>
#include <mbstring.h>
#include <vector>

// Gives a list view its styles, puts pictures and sort arrows in its header, and sorts its rows by
// the text of one column. The header subclass keeps frozen columns at their width by swallowing
// mouse messages on their dividers before the base class sees them. Showing an arrow and sorting
// are separate: SetSortImage only records and draws the order, while CXTSortClass::Sort moves the
// rows. Sort copies the texts into a table first, and the callback compares table entries without
// asking the control again.
void CXTListCtrl::SetListStyle(BOOL bCheckBoxes)
{
    DWORD style = GetExtendedStyle() | LVS_EX_FULLROWSELECT;
    if (bCheckBoxes)
        style |= LVS_EX_CHECKBOXES;
    SetExtendedStyle(style);
}

// ---- CXTHeaderCtrl -----------------------------------------------------------------------

CXTHeaderCtrl::~CXTHeaderCtrl()
{
    // The list owns the header window; only our routing goes.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        UnsubclassWindow();
}

// Loads the bitmap, adds it to the header's shared image list and points the column at it. FALSE
// means the resource, the image list or the column refused.
BOOL CXTHeaderCtrl::SetBitmap(int nCol, UINT nBitmapID, COLORREF crMask)
{
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nBitmapID), IMAGE_BITMAP,
                                                        0, 0, LR_CREATEDIBSECTION));
    if (bitmap == nullptr)
        return FALSE;
    BITMAP info = {};
    ::GetObjectA(bitmap, sizeof info, &info);
    if (m_images.GetSafeHandle() == nullptr) {
        // Every column's picture takes the size of the first; a header holds a handful.
        m_images.Create(info.bmWidth, info.bmHeight, ILC_COLOR24 | ILC_MASK, 4, 4);
        SetImageList(m_images.GetSafeHandle());
    }
    // Add copies the pixels, with crMask as the transparent colour, so the loaded bitmap can be
    // deleted whether or not it worked.
    const int image = m_images.Add(bitmap, crMask);
    ::DeleteObject(bitmap);
    if (image < 0)
        return FALSE;
    HDITEMA item = {};
    // The current format is read first because SetItem replaces all its flags; the text alignment
    // would be lost if HDF_IMAGE were written alone.
    item.mask = HDI_FORMAT;
    if (!GetItem(nCol, &item))
        return FALSE;
    item.mask = HDI_FORMAT | HDI_IMAGE;
    item.fmt |= HDF_IMAGE;
    item.iImage = image;
    return SetItem(nCol, &item);
}

// Marks nCol as the sorted column and clears the arrow on the others. An nCol that matches no
// column, such as -1, leaves no arrow at all.
void CXTHeaderCtrl::SetSortImage(int nCol, BOOL bAscending)
{
    m_sortColumn = nCol;
    m_sortAscending = bAscending;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        HDITEMA item = {};
        item.mask = HDI_FORMAT;
        GetItem(i, &item);
        const int before = item.fmt;
        // Both flags go first, so a column that changes direction doesn't end up with two arrows.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == nCol)
            item.fmt |= bAscending ? HDF_SORTUP : HDF_SORTDOWN;
        // Items whose format stays the same are not written, which spares the header needless
        // repaints.
        if (item.fmt != before)
            SetItem(i, &item);
    }
}

int CXTHeaderCtrl::GetSortColumn(BOOL *pbAscending) const
{
    if (pbAscending != nullptr)
        *pbAscending = m_sortAscending;
    return m_sortColumn;
}

void CXTHeaderCtrl::FreezeColumn(int nCol)
{
    if (nCol >= 0)
        m_frozen.insert(nCol);
}

// Returns the column whose divider lies under a client point, or -1. HHT_ONDIVOPEN is the divider
// of a column with zero width, so a hidden frozen column can't be dragged open.
int CXTHeaderCtrl::DividerAt(POINT pt) const
{
    HDHITTESTINFO info = {};
    info.pt = pt;
    ::SendMessageA(m_hWnd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    if ((info.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) == 0)
        return -1;
    return info.iItem;
}

LRESULT CXTHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_frozen.empty()) {
        POINT pt = {};
        bool mouse = false;
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
            // Client coordinates are signed: a low word of 0xFFFB means -5, not 65531.
            pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            mouse = true;
        } else if (message == WM_SETCURSOR) {
            ::GetCursorPos(&pt);
            ::ScreenToClient(m_hWnd, &pt);
            mouse = true;
        }
        if (mouse) {
            const int column = DividerAt(pt);
            if (column >= 0 && IsColFrozen(column)) {
                if (message == WM_SETCURSOR) {
                    ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // the arrow
                    // TRUE keeps the base class from replacing the arrow with its resize cursor.
                    return TRUE;
                }
                return 0;  // no drag, no fit-to-contents on this divider
            }
        }
    }
    return CHeaderCtrl::WindowProc(message, wParam, lParam);
}

// ---- CXTSortClass ------------------------------------------------------------------------

namespace {

// The numbers of a text in order, for dates and times.
std::vector<long> NumbersOf(const CString &s)
{
    // "2024-03-05 9:07" gives 2024, 3, 5, 9, 7. Everything but digits only separates, so a hyphen
    // is no minus sign.
    std::vector<long> out;
    const char *p = s.GetString();
    while (*p != '\0') {
        if (*p >= '0' && *p <= '9') {
            char *end = nullptr;
            out.push_back(std::strtol(p, &end, 10));
            // strtol has consumed at least one digit, so the loop moves on at each pass.
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

// Compares instead of subtracting, since a difference of large values could overflow and turn the
// sign.
template <typename T>
int Order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// One row as it was before the sort: the text compared, the caller's item data and the old
// position.
struct SortRow {
    CString text;
    LPARAM data;
    size_t index;
};

struct SortContext {
    const std::vector<SortRow> *rows;
    XTSortType type;
    bool ascending;
};

// The list passes the item data of two rows, which during Sort are indexes into the table.
int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM context)
{
    const SortContext &ctx = *reinterpret_cast<const SortContext *>(context);
    const SortRow &ra = (*ctx.rows)[static_cast<size_t>(a)];
    const SortRow &rb = (*ctx.rows)[static_cast<size_t>(b)];
    int c = CXTSortClass::Compare(ra.text, rb.text, ctx.type);
    // Only the text order is reversed. The tie-break on the old index stays outside, so equal rows
    // keep their order in a descending sort too.
    if (!ctx.ascending)
        c = -c;
    return c != 0 ? c : Order(ra.index, rb.index);  // equal texts keep their order
}

}  // namespace

int CXTSortClass::Compare(const CString &a, const CString &b, XTSortType eType)
{
    switch (eType) {
    case xtSortInt:
        // Leading digits count and the rest is ignored: "12 KB" is 12, and text without a number
        // is 0.
        return Order(std::strtoll(a.GetString(), nullptr, 10), std::strtoll(b.GetString(), nullptr, 10));
    case xtSortDecimal:
        return Order(std::strtod(a.GetString(), nullptr), std::strtod(b.GetString(), nullptr));
    case xtSortDateTime: {
        const std::vector<long> na = NumbersOf(a), nb = NumbersOf(b);
        // Vectors compare number by number from the left, so 2024, 3, 5 comes before 2024, 11, 1,
        // where plain text would put "11" before "3". If one list is the start of the other, the
        // shorter comes first.
        if (na < nb)
            return -1;
        return nb < na ? 1 : 0;
    }
    case xtSortString:
    default:
        // Character by character in the code page, case folded; no word-sort rules that would
        // skip hyphens.
        return Order(_mbsicmp(reinterpret_cast<const unsigned char *>(a.GetString()),
                              reinterpret_cast<const unsigned char *>(b.GetString())), 0);
    }
}

// Sorts all rows by column m_nCol; without a list or its window nothing happens.
void CXTSortClass::Sort(bool bAscending, XTSortType eType)
{
    if (m_pList == nullptr || m_pList->m_hWnd == nullptr)
        return;
    const int count = m_pList->GetItemCount();
    std::vector<SortRow> rows(static_cast<size_t>(count));
    // Each row's data is swapped for its place in the table while the list sorts, then put back.
    for (int i = 0; i < count; ++i) {
        SortRow &row = rows[static_cast<size_t>(i)];
        row.text = m_pList->GetItemText(i, m_nCol);
        row.data = static_cast<LPARAM>(m_pList->GetItemData(i));
        row.index = static_cast<size_t>(i);
        m_pList->SetItemData(i, static_cast<DWORD_PTR>(i));
    }
    SortContext context = {&rows, eType, bAscending};
    m_pList->SortItems(CompareRows, reinterpret_cast<DWORD_PTR>(&context));
    for (int i = 0; i < count; ++i) {
        // The item data still holds the row's old index. If rows B, A were sorted to A, B, row 0
        // now holds 1 and gets back rows[1].data, so the caller's data travels with its row.
        const size_t from = static_cast<size_t>(m_pList->GetItemData(i));
        m_pList->SetItemData(i, static_cast<DWORD_PTR>(rows[from].data));
    }
}
