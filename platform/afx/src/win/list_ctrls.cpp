// Image lists, list views with their headers, tabs and trees.
#include "afxwin.h"

// Turns method calls on image lists, list views, tabs and trees into common control messages. Most
// calls fill an item structure whose mask tells the control which fields count, so a field without
// its mask bit is ignored. Texts are read through one shared helper that retries with larger
// buffers. An image list owns its handle and frees it before making a new one, while the window
// classes keep no copy of their items: the data lives in the control.
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

BOOL CreateChild(CWnd *pWnd, LPCSTR cls, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID)
{
    // The window classes must be registered before CreateEx can find them. Repeating the call for
    // each control does no harm, since registration only adds classes.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_TREEVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    return pWnd->CreateEx(0, cls, "", dwStyle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                          pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

// Reads a text that a control copies into a caller's buffer, growing the buffer until it fits.
template <typename Fill>
CString ReadText(Fill fill)
{
    // The sizes tried are 256, 1024, 4096, 16384 and 65536; a text too long even for the last one
    // comes back as an empty string.
    for (int size = 256; size <= 65536; size *= 4) {
        CString text;
        char *p = text.GetBuffer(size);
        // If the control writes nothing, the buffer still holds a valid empty string for
        // ReleaseBuffer to measure.
        p[0] = '\0';
        const int copied = fill(p, size);
        text.ReleaseBuffer();
        // A completely filled buffer may mean a cut text, so only a shorter result is accepted.
        // With 256 bytes, 254 characters are returned at once, while 255 cause another try with
        // 1024.
        if (copied < size - 1)
            return text;
    }
    return CString();
}

}  // namespace

// ---- CImageList --------------------------------------------------------------------------

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    // The object holds one handle, so an earlier list must be destroyed before the handle is
    // overwritten.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    DeleteImageList();
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nBitmapID), IMAGE_BITMAP,
                                                        0, 0, LR_CREATEDIBSECTION));
    if (bitmap == nullptr || cx <= 0)
        return FALSE;
    BITMAP info = {};
    ::GetObjectA(bitmap, sizeof info, &info);
    // The bitmap is a horizontal strip of images cx wide and as high as the bitmap: 64 pixels with
    // cx = 16 make room for 4 images.
    m_hImageList = ImageList_Create(cx, info.bmHeight, ILC_COLOR24 | ILC_MASK, info.bmWidth / cx, nGrow);
    // Pixels of colour crMask become transparent. The list copies the image data, so the bitmap
    // can be deleted afterwards.
    if (m_hImageList != nullptr)
        ImageList_AddMasked(m_hImageList, bitmap, crMask);
    ::DeleteObject(bitmap);
    return m_hImageList != nullptr;
}

BOOL CImageList::DeleteImageList()
{
    if (m_hImageList == nullptr)
        return FALSE;
    ImageList_Destroy(m_hImageList);
    // Clearing the handle makes a second call return FALSE instead of destroying the list twice.
    m_hImageList = nullptr;
    return TRUE;
}

// ---- CListCtrl ---------------------------------------------------------------------------

BOOL CListCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID)
{
    return CreateChild(this, WC_LISTVIEWA, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.fmt = nFormat;
    column.pszText = const_cast<char *>(lpszHeading);
    // A negative width or subitem leaves its mask bit out, so the control uses its own default
    // instead of the negative number.
    if (nWidth >= 0) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem >= 0) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<char *>(lpszItem);
    // A negative image index is not passed on at all, so the item is inserted without an image
    // field.
    if (nImage >= 0) {
        item.mask |= LVIF_IMAGE;
        item.iImage = nImage;
    }
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    // LVM_SETITEMTEXT takes the row from wParam and needs no mask; subitem 0 is the item's own
    // label.
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<char *>(lpszText);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // This message returns the number of characters copied, which is just what ReadText needs. A
    // row that does not exist copies nothing and gives an empty string.
    return ReadText([&](char *p, int size) {
        LVITEMA item = {};
        item.iSubItem = nSubItem;
        item.pszText = p;
        item.cchTextMax = size;
        return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
    });
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEMA item = {};
    // With only LVIF_PARAM set, the item's text, image and state stay as they are.
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // Zero means either that the item could not be read or that zero was stored; callers cannot
    // tell these apart.
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    // Only the bits in nMask change. Row -1 addresses all items, so state 0 with mask
    // LVIS_SELECTED and row -1 clears the selection.
    LVITEMA item = {};
    item.state = nState;
    item.stateMask = nMask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    // A position is the row number plus one, so that row 0 differs from the null that ends the
    // iteration: row 0 becomes 1, and -1 for no selection becomes null.
    const int row = GetNextItem(-1, LVNI_SELECTED);
    return reinterpret_cast<POSITION>(static_cast<INT_PTR>(row + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION &pos) const
{
    // Returns the row held in pos and moves pos to the next selected one. With rows 2 and 5
    // selected, pos goes 3, 6, null while 2 and 5 are returned. Call it only with a non-null pos,
    // as null would start again from the top. Deleting the returned row shifts the later rows, but
    // pos does not follow.
    const int row = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
    pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(row, LVNI_SELECTED) + 1));
    return row;
}

HIMAGELIST CListCtrl::SetImageList(CImageList *pImageList, int nImageList)
{
    // Passing null takes the image list off the control. The result is the handle of the list set
    // before. A list view without the LVS_SHAREIMAGELISTS style destroys its image lists along
    // with itself.
    return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(nImageList),
                                                    reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr)));
}

CHeaderCtrl *CListCtrl::GetHeaderCtrl() const
{
    HWND header = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0));
    return header != nullptr ? static_cast<CHeaderCtrl *>(CWnd::FromHandle(header)) : nullptr;
}

int CListCtrl::HitTest(POINT pt, UINT *pFlags) const
{
    LVHITTESTINFO info = {};
    // The point is in client coordinates; a miss returns -1, and the flags then tell where the
    // point lay.
    info.pt = pt;
    const int row = static_cast<int>(::SendMessageA(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return row;
}

// ---- CTabCtrl ----------------------------------------------------------------------------

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID)
{
    return CreateChild(this, WC_TABCONTROLA, dwStyle, rect, pParentWnd, nID);
}

int CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    TCITEMA item = {};
    // The image field is sent every time, so a tab without an image needs nImage = -1; 0 would
    // mean the first image.
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<char *>(lpszItem);
    item.iImage = nImage;
    return static_cast<int>(SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CTabCtrl::SetItemText(int nItem, LPCTSTR lpszText)
{
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char *>(lpszText);
    return static_cast<BOOL>(SendMessage(TCM_SETITEMA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CTabCtrl::GetItemText(int nItem) const
{
    return ReadText([&](char *p, int size) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = p;
        item.cchTextMax = size;
        ::SendMessageA(m_hWnd, TCM_GETITEMA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
        // TCM_GETITEM reports only success or failure, so the length is measured from the text
        // itself.
        return static_cast<int>(lstrlenA(item.pszText));
    });
}

// ---- CTreeCtrl ---------------------------------------------------------------------------

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID)
{
    return CreateChild(this, WC_TREEVIEWA, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    // Both image fields are sent: iImage shows while the item is not selected, iSelectedImage
    // while it is.
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char *>(lpszItem);
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    return ReadText([&](char *p, int size) {
        TVITEMA item = {};
        // The item is found by its handle alone, and only its text is asked for; as with tabs, the
        // length has to be measured afterwards.
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = p;
        item.cchTextMax = size;
        ::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return static_cast<int>(lstrlenA(item.pszText));
    });
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem)
{
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = const_cast<char *>(lpszItem);
    return static_cast<BOOL>(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEMA item = {};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    // A failed lookup gives 0, the same value as an item whose data is 0.
    if (!::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return 0;
    return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TVITEMA item = {};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return static_cast<BOOL>(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

HTREEITEM CTreeCtrl::HitTest(POINT pt, UINT *pFlags) const
{
    TVHITTESTINFO info = {};
    info.pt = pt;
    // The point is in client coordinates; null means that no item was hit, and the flags are
    // filled in either way.
    HTREEITEM item = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return item;
}
