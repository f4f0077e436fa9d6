// The checkable list of the Log form and of the call-history dialog: rows that carry their
// record's node, sorting by a column's text, ticks and the rows chosen for a command.
#pragma once

#include "afxwin.h"

#include <commctrl.h>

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
 * @brief Orders the rows by a column's text (1 as whole numbers, 2 as date-times, others as
 * text without case; 0 not at all), keeping records, images, ticks and selection, and marks the header.
 */
void Sort(HWND list, int column, bool ascending, int columnCount);
/** @brief The records of the ticked rows, top to bottom; of every row with @p allRows. */
std::vector<POSITION> Ticked(HWND list, bool allRows = false);
/** @brief The ticked records, or the selected one when no row is ticked. */
std::vector<POSITION> Chosen(HWND list);
/** @brief Ticks or clears every row. */
void SetAllTicks(HWND list, bool on);
/** @brief True when every character is 0-9, "*", "+" or "#" (an empty text too). */
bool IsDialDigits(const CString &s);

} // namespace loglist
