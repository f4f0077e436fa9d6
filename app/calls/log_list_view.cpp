// The checkable list of the Log form and of the call-history dialog.
#include "log_list_view.h"

#include <algorithm>
#include <cstdlib>

namespace loglist {

namespace {

/** Orders two texts of a column: 1 as whole numbers, 2 as date-times, others without case. */
int CompareColumn(int column, const CString &a, const CString &b)
{
    if (column == 1) {
        const long la = std::strtol(a.GetString(), nullptr, 10), lb = std::strtol(b.GetString(), nullptr, 10);
        return la < lb ? -1 : (la > lb ? 1 : 0);
    }
    if (column == 2)
        return a.Compare(b); // "2009-11-05 18:04:31" orders as text
    return a.CompareNoCase(b);
}

POSITION RowRecord(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return reinterpret_cast<POSITION>(item.lParam);
}

int RowCount(HWND list) { return static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

void SetRowData(HWND list, int row, LPARAM data)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = data;
    ::SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

} // namespace

CString ItemText(HWND list, int row, int column)
{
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
    const int row = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    for (int i = 1; i < count; ++i) {
        LVITEMA sub = {};
        sub.iSubItem = i;
        sub.pszText = const_cast<char *>(cols[i].GetString());
        ::SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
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

namespace {

struct SortRow {
    CString text;
    LPARAM data;
    int index;
};

struct SortContext {
    const std::vector<SortRow> *rows;
    int column;
    bool ascending;
};

int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM context)
{
    const SortContext &ctx = *reinterpret_cast<const SortContext *>(context);
    const SortRow &ra = (*ctx.rows)[static_cast<size_t>(a)];
    const SortRow &rb = (*ctx.rows)[static_cast<size_t>(b)];
    int c = CompareColumn(ctx.column, ra.text, rb.text);
    if (!ctx.ascending)
        c = -c;
    return c != 0 ? c : (ra.index < rb.index ? -1 : (ra.index > rb.index ? 1 : 0));  // equal texts keep their order
}

} // namespace

void Sort(HWND list, int column, bool ascending, int columnCount)
{
    HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
    for (int i = 0; i < columnCount; ++i) {
        HDITEMA h = {};
        h.mask = HDI_FORMAT;
        ::SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&h));
        h.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == column)
            h.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
        ::SendMessageA(header, HDM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&h));
    }
    if (column < 1 || column >= columnCount)
        return;
    // The list orders its own rows, so that each keeps its record, images, check box and
    // selection; while it sorts, a row's data is its place in the table of texts.
    const int count = RowCount(list);
    std::vector<SortRow> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        SortRow &r = rows[static_cast<size_t>(i)];
        r.text = ItemText(list, i, column);
        r.data = reinterpret_cast<LPARAM>(RowRecord(list, i));
        r.index = i;
        SetRowData(list, i, i);
    }
    SortContext context = {&rows, column, ascending};
    ::SendMessageA(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&context), reinterpret_cast<LPARAM>(&CompareRows));
    for (int i = 0; i < count; ++i) {
        const LPARAM from = reinterpret_cast<LPARAM>(RowRecord(list, i));
        SetRowData(list, i, rows[static_cast<size_t>(from)].data);
    }
}

std::vector<POSITION> Ticked(HWND list, bool allRows)
{
    std::vector<POSITION> out;
    const int rows = RowCount(list);
    for (int row = 0; row < rows; ++row) {
        const UINT state =
            static_cast<UINT>(::SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
        if (allRows || (state >> 12) == 2)
            out.push_back(RowRecord(list, row));
    }
    return out;
}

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

void SetAllTicks(HWND list, bool on)
{
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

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
