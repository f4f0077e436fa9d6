// Test support: reading a list view's rows and columns and clicking its column headers, as a
// test of a form or dialog that holds one does it.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

inline int ListRows(HWND list) { return static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

inline std::string ListText(HWND list, int row, int col)
{
    char buf[512] = {};
    LVITEMA item = {};
    item.iSubItem = col;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buf;
}

inline std::vector<std::string> ListColumn(HWND list, int col)
{
    std::vector<std::string> out;
    for (int i = 0; i < ListRows(list); ++i)
        out.push_back(ListText(list, i, col));
    return out;
}

/** @brief The row's check box is ticked (LVS_EX_CHECKBOXES). */
inline bool ListChecked(HWND list, int row)
{
    return (::SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) >> 12) == 2;
}

/** @brief Tells the list's parent that a column header was clicked (LVN_COLUMNCLICK). */
inline void ListClickHeader(HWND parent, HWND list, int col)
{
    NMLISTVIEW nm = {};
    nm.hdr.hwndFrom = list;
    nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(list));
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = col;
    ::SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}
