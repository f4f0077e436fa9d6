// The toolkit's list view, the header that takes over a list's own header (column bitmaps, the
// sort arrow, columns that cannot be resized) and the sort of a list's rows by a column's text.
//
//     m_list.SubclassDlgItem(1030, this);
//     m_header.SubclassWindow(m_list.GetHeaderCtrl()->m_hWnd);
//     m_header.SetBitmap(0, IDB_NAME, RGB(255, 255, 255));
//     CXTSortClass sort(&m_list, column);
//     sort.Sort(ascending, xtSortString);
//     m_header.SetSortImage(column, ascending);
#pragma once

#include "afxwin.h"

#include <set>

/** @brief The list control of the toolkit (the framework's list view, report view). */
class CXTListCtrl : public CListCtrl {
public:
    /** @brief Full-row selection and, with bCheckBoxes, a check box in column 0. */
    void SetListStyle(BOOL bCheckBoxes);
};

/** @brief A list's header taken over with SubclassWindow. */
class CXTHeaderCtrl : public CHeaderCtrl {
public:
    CXTHeaderCtrl() = default;
    ~CXTHeaderCtrl() override;

    /** @brief Shows bitmap nBitmapID of the resource module left of column nCol's caption;
     *  crMask is its transparent colour. FALSE when the bitmap cannot be loaded. */
    BOOL SetBitmap(int nCol, UINT nBitmapID, COLORREF crMask);
    /** @brief Marks column nCol as sorted (the arrow points up when ascending); -1 clears it. */
    void SetSortImage(int nCol, BOOL bAscending);
    /** @brief The marked column (-1 for none) and its direction. */
    int GetSortColumn(BOOL *pbAscending = nullptr) const;
    /** @brief A frozen column keeps its width: its divider cannot be dragged or double-clicked. */
    void FreezeColumn(int nCol);
    void ThawColumn(int nCol) { m_frozen.erase(nCol); }
    BOOL IsColFrozen(int nCol) const { return m_frozen.count(nCol) != 0; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    /** The column whose right divider is under a client point, or -1. */
    int DividerAt(POINT pt) const;

    CImageList m_images;
    std::set<int> m_frozen;
    int m_sortColumn = -1;
    BOOL m_sortAscending = TRUE;
};

/** How CXTSortClass compares the texts of a column. */
enum XTSortType {
    xtSortString,    // case-insensitive, character by character in the code page (multi-byte)
    xtSortInt,       // whole numbers (leading sign allowed; text that is no number counts as 0)
    xtSortDecimal,   // numbers with a fraction
    xtSortDateTime,  // the numbers of a date and time in order ("2009-11-05 18:04:31", "09/11/05 18:04")
};

/** @brief Sorts a list's rows by the text of one column; each row keeps its data, check box,
 *  image and selection; rows with equal texts keep their order. */
class CXTSortClass {
public:
    CXTSortClass(CListCtrl *pList, int nCol) : m_pList(pList), m_nCol(nCol) {}
    void Sort(bool bAscending, XTSortType eType);

    /** @brief The order of two texts under a sort type (<0, 0, >0). */
    static int Compare(const CString &a, const CString &b, XTSortType eType);

private:
    CListCtrl *m_pList;
    int m_nCol;
};
