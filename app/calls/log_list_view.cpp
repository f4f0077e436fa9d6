// The checkable list of the Log form and of the call-history dialog.
#include "log_list_view.h"

#include <algorithm>
#include <cstdlib>

namespace loglist {

namespace {

// Reads back the node that AddRow stored in the row's lParam. The item starts zeroed, so a row the
// control can't find gives a null POSITION as long as the control leaves the item untouched.
POSITION RowRecord(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return reinterpret_cast<POSITION>(item.lParam);
}

int RowCount(HWND list) { return static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

} // namespace

CString ItemText(HWND list, int row, int column)
{
    // Holds at most 511 characters and the terminator, so longer cell text comes back cut.
    char buf[512] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buf;
}

void InsertColumns(HWND list, const CString *captions, const int *widths, int count)
{
    for (int i = 0; i < count; ++i) {
        LVCOLUMNA c = {};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        c.fmt = LVCFMT_LEFT;
        c.cx = widths[i];
        c.pszText = const_cast<char *>(captions[i].GetString());
        c.iSubItem = i;
        ::SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
    }
}

// Needs at least one column, since cols[0] goes in with the row itself; when images is given it
// must hold count entries.
void AddRow(HWND list, int index, LPARAM data, const CString *cols, int count, const int *images)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.lParam = data;
    item.pszText = const_cast<char *>(cols[0].GetString());
    if (images != nullptr) {
        item.mask |= LVIF_IMAGE;
        item.iImage = images[0];
    }
    // The control reports where the row really landed, which can differ from index (one past the
    // end is appended), so the other cells are set on the returned row.
    const int row = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    for (int i = 1; i < count; ++i) {
        LVITEMA sub = {};
        sub.iSubItem = i;
        sub.pszText = const_cast<char *>(cols[i].GetString());
        ::SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
        // LVM_SETITEMTEXTA sets text only, so a subitem's image needs its own message.
        if (images != nullptr && images[i] != I_IMAGENONE) {
            LVITEMA image = {};
            image.mask = LVIF_IMAGE;
            image.iItem = row;
            image.iSubItem = i;
            image.iImage = images[i];
            ::SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&image));
        }
    }
}

// Column 1 is compared as integers because text order would put "10" before "9".
void Sort(CXTListCtrl &list, CXTHeaderCtrl &header, int column, bool ascending)
{
    if (header.m_hWnd != nullptr)
        header.SetSortImage(column, ascending ? TRUE : FALSE);
    if (column < 1 || column > 4)
        return;
    // The toolkit's sort keeps each row's record, images, check box and selection.
    const XTSortType type = column == 1 ? xtSortInt : column == 2 ? xtSortDateTime : xtSortString;
    CXTSortClass(&list, column).Sort(ascending, type);
}

void SetUpHeader(CXTListCtrl &list, CXTHeaderCtrl &header, const UINT *bitmaps, int count)
{
    // Subclassing happens only on the first call; a header that is already attached goes straight
    // to the column setup.
    if (header.m_hWnd == nullptr) {
        CHeaderCtrl *own = list.GetHeaderCtrl();
        if (own == nullptr || !header.SubclassWindow(own->m_hWnd))
            return;
    }
    header.FreezeColumn(0);
    header.FreezeColumn(1);
    for (int i = 0; i < count; ++i)
        header.SetBitmap(i, bitmaps[i], RGB(255, 255, 255));
}

void SetHeaderImage(CXTHeaderCtrl &header, int column, int image)
{
    HDITEMA item = {};
    item.mask = HDI_FORMAT;
    // The current format is fetched first so that adding HDF_IMAGE keeps the column's alignment
    // and sort flags.
    if (header.m_hWnd == nullptr || !header.GetItem(column, &item))
        return;
    item.mask = HDI_FORMAT | HDI_IMAGE;
    item.fmt |= HDF_IMAGE;
    item.iImage = image;
    header.SetItem(column, &item);
}

std::vector<POSITION> Ticked(HWND list, bool allRows)
{
    std::vector<POSITION> out;
    const int rows = RowCount(list);
    for (int row = 0; row < rows; ++row) {
        const UINT state =
            static_cast<UINT>(::SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
        // The state image index sits in bits 12 to 15: 1 is an empty box, 2 a ticked one, so a
        // ticked row gives 0x2000 >> 12 = 2.
        if (allRows || (state >> 12) == 2)
            out.push_back(RowRecord(list, row));
    }
    return out;
}

// Ticks win over the selection. With no ticks only the first selected row counts, and with no
// selection either the result is empty.
std::vector<POSITION> Chosen(HWND list)
{
    std::vector<POSITION> out = Ticked(list);
    if (out.empty()) {
        const int sel =
            static_cast<int>(::SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (sel >= 0)
            out.push_back(RowRecord(list, sel));
    }
    return out;
}

// Row -1 addresses all items in one message, and the mask limits the change to the check box,
// leaving selection and focus alone.
void SetAllTicks(HWND list, bool on)
{
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

// Checks characters, not their order: "12+3" passes, "12 34" fails at the space. A caller that
// needs a number must test for empty text itself.
bool IsDialDigits(const CString &s)
{
    for (int i = 0; i < s.GetLength(); ++i) {
        const char c = s[i];
        if (!((c >= '0' && c <= '9') || c == '*' || c == '+' || c == '#'))
            return false;
    }
    return true;
}

} // namespace loglist
