// The checkable list of the Log form and of the call-history dialog: rows that carry their
// record's node, sorting by a column's text, ticks and the rows chosen for a command.
#pragma once

#include "afxwin.h"

#include <commctrl.h>

#include "toolkit/listctrl.h"

#include <vector>

namespace loglist {

/** @brief The text of a cell. */
CString ItemText(HWND list, int row, int column);
/** @brief Adds @p count left-aligned columns. */
void InsertColumns(HWND list, const CString *captions, const int *widths, int count);
/**
 * @brief Inserts a row at @p index with the texts of @p count columns and its record; with
 * @p images, each column's image (I_IMAGENONE: none) from the list's small images.
 */
void AddRow(HWND list, int index, LPARAM data, const CString *cols, int count, const int *images = nullptr);
/**
 * @brief Puts the header's sort mark on @p column and orders the rows by its text with the
 * toolkit's sort: 1 as whole numbers, 2 as date-times, 3 and 4 as text without case; other
 * columns only get the mark. Rows keep their records, images, ticks and selection.
 */
void Sort(CXTListCtrl &list, CXTHeaderCtrl &header, int column, bool ascending);
/**
 * @brief Takes over the list's header with @p header: columns 0 and 1 keep their widths, and
 * column i shows bitmaps[i] (white transparent), added to the header's images in that order.
 */
void SetUpHeader(CXTListCtrl &list, CXTHeaderCtrl &header, const UINT *bitmaps, int count);
/** @brief Shows image @p image of the header's images on @p column. */
void SetHeaderImage(CXTHeaderCtrl &header, int column, int image);
/** @brief The records of the ticked rows, top to bottom; of every row with @p allRows. */
std::vector<POSITION> Ticked(HWND list, bool allRows = false);
/** @brief The ticked records, or the selected one when no row is ticked. */
std::vector<POSITION> Chosen(HWND list);
/** @brief Ticks or clears every row. */
void SetAllTicks(HWND list, bool on);
/** @brief True when every character is 0-9, "*", "+" or "#" (an empty text too). */
bool IsDialDigits(const CString &s);

} // namespace loglist
