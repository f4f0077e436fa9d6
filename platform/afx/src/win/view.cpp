// CView, CFormView and the static splitter.
#include "afxwin.h"

#include <cstring>
#include <vector>

// Provides views that paint through OnDraw, views built from a dialog template, and a splitter
// that lays out a fixed grid of panes. A view is created on the heap, deletes itself after its
// window is gone, and before that makes its frame forget it. The form view overrides Create to
// build its window from an altered template copy, so the splitter can make either kind through the
// same virtual call. The splitter finds its panes by control id and places them again on every
// size change.
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

// ---------------------------------------------------------------------------------------------
// CView

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::CView() = default;

BOOL CView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                   CWnd *pParentWnd, UINT nID, CCreateContext *pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

void CView::OnInitialUpdate() {}

void CView::OnActivateView(BOOL bActivate, CView *, CView *)
{
    // The newly active view takes the focus unless one of its own children has it.
    if (bActivate && m_hWnd != nullptr && ::IsWindowVisible(m_hWnd)) {
        // Taking the focus from a child, such as an edit field, would lose the user's place in the
        // view.
        HWND focus = ::GetFocus();
        if (focus != m_hWnd && !::IsChild(m_hWnd, focus))
            ::SetFocus(m_hWnd);
    }
}

void CView::OnDraw(CDC *) {}

// Lets the first update be started by a window message, so the sender needs only the window and
// not a CView pointer.
LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnPaint()
{
    // The paint DC must exist even if OnDraw does nothing: BeginPaint validates the update region,
    // and without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    OnDraw(&dc);
}

void CView::OnDestroy()
{
    CFrameWnd *pFrame = GetParentFrame();
    // The view is deleted once its window is gone, so the frame must not keep pointing to it.
    if (pFrame != nullptr && pFrame->GetActiveView() == this)
        pFrame->SetActiveView(nullptr, FALSE);
    Default();
}

// Views are created with new and go with their window.
void CView::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------------------------------------
// CFormView

BEGIN_MESSAGE_MAP(CFormView, CView)
END_MESSAGE_MAP()

namespace {

// FALSE leaves every message to the default dialog handling; the form's own behaviour comes from
// the view attached to the window.
INT_PTR CALLBACK AfxFormDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Offsets of the style words in the two template layouts.
bool IsExtendedTemplate(const BYTE *p) { return p[2] == 0xFF && p[3] == 0xFF; }

}  // namespace

CFormView::CFormView(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate) {}

BOOL CFormView::Create(LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID,
                       CCreateContext *)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCEA(m_nIDTemplate), reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (hRes == nullptr)
        return FALSE;
    HGLOBAL hData = ::LoadResource(hInst, hRes);
    DWORD size = ::SizeofResource(hInst, hRes);
    const BYTE *src = hData != nullptr ? static_cast<const BYTE *>(::LockResource(hData)) : nullptr;
    // The size check also covers the extended layout, whose style words end at byte 16, within the
    // 18 bytes of DLGTEMPLATE.
    if (src == nullptr || size < sizeof(DLGTEMPLATE))
        return FALSE;

    // A copy of the template made into a child of the parent, without caption or frame.
    std::vector<BYTE> copy(src, src + size);
    BYTE *p = copy.data();
    // A plain template starts with style and then extended style, at 0 and 4. The extended one has
    // version, signature and help id first, then extended style at 8 and style at 12.
    size_t styleAt = IsExtendedTemplate(p) ? 12 : 0;
    size_t exStyleAt = IsExtendedTemplate(p) ? 8 : 4;
    DWORD style, exStyle;
    std::memcpy(&style, p + styleAt, sizeof style);
    std::memcpy(&exStyle, p + exStyleAt, sizeof exStyle);
    const DWORD removed = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX |
                          WS_MAXIMIZEBOX | WS_VISIBLE | WS_DISABLED | DS_MODALFRAME | DS_SYSMODAL |
                          DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN;
    // The caller's bits are added after the removal, so a WS_BORDER from CreateView survives
    // although WS_CAPTION, which contains that bit, was stripped from the template. Visible and
    // disabled are held back until the window is in place.
    style = (style & ~removed) | WS_CHILD | DS_CONTROL | (dwStyle & ~(WS_VISIBLE | WS_DISABLED));
    // WS_EX_CONTROLPARENT lets Tab navigation of an outer dialog enter the form's controls.
    exStyle = (exStyle & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE)) | WS_EX_CONTROLPARENT;
    std::memcpy(p + styleAt, &style, sizeof style);
    std::memcpy(p + exStyleAt, &exStyle, sizeof exStyle);

    // The hook attaches this view to the dialog while it is being created, so the view already
    // receives creation messages. It must be removed on failure too, or the next window created
    // would be affected.
    AfxHookWindowCreate(this);
    HWND h = ::CreateDialogIndirectParamA(hInst, reinterpret_cast<LPCDLGTEMPLATE>(p),
                                          pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                                          &AfxFormDlgProc, 0);
    AfxUnhookWindowCreate();
    // A dialog that failed after it was attached (a control that could not be made) was
    // destroyed again, and this view went with it: nothing of it is read any more.
    if (h == nullptr)
        return FALSE;
    ::SetWindowLongPtrA(h, GWLP_ID, static_cast<LONG_PTR>(nID));
    ::SetWindowPos(h, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if ((dwStyle & WS_DISABLED) != 0)
        ::EnableWindow(h, FALSE);
    // Shown last, so the form never appears at the template's own position, and without taking
    // activation.
    if ((dwStyle & WS_VISIBLE) != 0)
        ::ShowWindow(h, SW_SHOWNOACTIVATE);
    return TRUE;
}

// TRUE means that the message was already handled and must not be translated or dispatched again.
// Only keyboard messages for the form or its children go through the dialog manager.
BOOL CFormView::PreTranslateMessage(MSG *pMsg)
{
    // Keyboard navigation between the form's controls.
    if (m_hWnd != nullptr && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
        return ::IsDialogMessageA(m_hWnd, pMsg);
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// CSplitterWnd

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
const int kSplitterGap = 4;   // room between panes
}

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd() = default;

BOOL CSplitterWnd::CreateStatic(CWnd *pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    // The upper limits protect the row and column size arrays, which CreateView and RecalcLayout
    // index without further checks.
    if (nRows < 1 || nCols < 1 || nRows > kMaxRows || nCols > kMaxCols || pParentWnd == nullptr)
        return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    return CreateEx(0, nullptr, "", dwStyle | WS_CLIPCHILDREN, 0, 0, 0, 0, pParentWnd->m_hWnd,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass *pViewClass, SIZE sizeInit,
                              CCreateContext *pContext)
{
    // A cell takes one view only, and the class must derive from CView, because the created object
    // is cast without another check.
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || GetPane(row, col) != nullptr ||
        pViewClass == nullptr || !pViewClass->IsDerivedFrom(RUNTIME_CLASS(CView)))
        return FALSE;
    CView *pView = static_cast<CView *>(pViewClass->CreateObject());
    if (pView == nullptr)
        return FALSE;
    // Sizes belong to whole columns and rows, so the last view created in a column sets its width
    // for all rows.
    m_colWidth[col] = sizeInit.cx;
    m_rowHeight[row] = sizeInit.cy;
    RECT rc = {0, 0, sizeInit.cx, sizeInit.cy};
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rc, this,
                       static_cast<UINT>(IdFromRowCol(row, col)), pContext)) {
        if (pView->m_hWnd == nullptr)
            delete pView;
        return FALSE;
    }
    RecalcLayout();
    return TRUE;
}

CWnd *CSplitterWnd::GetPane(int row, int col) const
{
    // Panes are not stored: a cell is empty when no child window has its id.
    HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
    return h != nullptr ? FromHandle(h) : nullptr;
}

CWnd *CSplitterWnd::GetActivePane(int *pRow, int *pCol)
{
    HWND focus = ::GetFocus();
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nCols; ++c) {
            CWnd *pane = GetPane(r, c);
            // A pane counts as active if it or one of its descendants has the focus; when none
            // does, pRow and pCol stay unchanged.
            if (pane != nullptr && focus != nullptr && (pane->m_hWnd == focus || ::IsChild(pane->m_hWnd, focus))) {
                if (pRow != nullptr)
                    *pRow = r;
                if (pCol != nullptr)
                    *pCol = c;
                return pane;
            }
        }
    }
    return nullptr;
}

void CSplitterWnd::RecalcLayout()
{
    if (m_hWnd == nullptr)
        return;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    int y = 0;
    for (int r = 0; r < m_nRows; ++r) {
        int h = r == m_nRows - 1 ? rc.bottom - y : m_rowHeight[r];
        int x = 0;
        for (int c = 0; c < m_nCols; ++c) {
            // The last column takes what is left, whatever width was stored. In a client area 300
            // wide with a first column of 100, the second starts at 104 and gets 196; at a width
            // of 80 it would get -24, which is clamped to 0 below.
            int w = c == m_nCols - 1 ? rc.right - x : m_colWidth[c];
            if (CWnd *pane = GetPane(r, c))
                ::MoveWindow(pane->m_hWnd, x, y, w > 0 ? w : 0, h > 0 ? h : 0, TRUE);
            // An empty cell still takes up its space, so the other panes keep their places.
            x += w + kSplitterGap;
        }
        y += h + kSplitterGap;
    }
}

void CSplitterWnd::OnSize(UINT, int, int)
{
    Default();
    RecalcLayout();
}
