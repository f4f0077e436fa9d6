// The layout tree.
#include "rcframework.h"

#include <vector>

#include "rctabwnd.h"

// Builds the windows of a frame from a tree of nodes, then finds, activates and destroys them
// through the same nodes. AddRoot and AddChild enter a node both in the tree, which gives the
// order of creation, and in the id map, which serves lookups and the final deletion. Nodes must be
// added before Create, which walks the roots and lets CreateNode recurse, each new window becoming
// the parent of its children's windows. Activation goes the other way, climbing the parent links
// to learn which tabs enclose a view.
IMPLEMENT_DYNAMIC(RCFramework, CCmdTarget)

namespace {

// Control id of a tab window made outside a tab window.
const UINT kTabWindowId = 9592;

// A null window counts as no container, so callers test for null themselves.
bool IsContainer(const CWnd *pWnd)
{
    return pWnd != nullptr &&
           (pWnd->IsKindOf(RUNTIME_CLASS(CSplitterWnd)) || pWnd->IsKindOf(RUNTIME_CLASS(RCTabWnd)));
}

// Null for a null window as well as for one of another class, so one test covers both.
RCTabWnd *AsTabWnd(CWnd *pWnd) { return DYNAMIC_DOWNCAST(RCTabWnd, pWnd); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// RCObject

RCObject::RCObject(int nID, LPCTSTR lpszCaption, CCreateContext *pContext, CRuntimeClass *pRuntimeClass,
                   DWORD dwFlags)
    : m_nID(nID), m_strCaption(lpszCaption), m_pContext(pContext), m_pRuntimeClass(pRuntimeClass),
      m_dwFlags(dwFlags)
{
    // Splitter, pane and frame-view kinds cannot be told from the class, so whoever builds the
    // node sets m_nKind and the grid fields afterwards. Without a known class the kind stays
    // kindNone, which Create refuses for a root and CreateNode skips for a child.
    if (pRuntimeClass != nullptr) {
        if (pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(RCTabWnd)))
            m_nKind = kindTabWindow;
        else if (pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CView)))
            m_nKind = kindTabPage;
    }
}

// The children are deleted through the framework's id map; deleting them here as well would free
// them twice.
RCObject::~RCObject() { m_children.RemoveAll(); }

// ---------------------------------------------------------------------------------------------
// Registry

RCFramework::RCFramework() = default;

RCFramework::~RCFramework()
{
    // Called from a destructor, this runs the Destroy of this class even if a derived class
    // overrides it.
    if (!m_idMap.empty() && !m_roots.IsEmpty())
        Destroy();
    m_idMap.clear();
    m_roots.RemoveAll();
}

BOOL RCFramework::AddRoot(RCObject *pNode)
{
    if (pNode == nullptr || m_idMap.count(pNode->m_nID) != 0)
        return FALSE;
    m_roots.AddTail(pNode);
    pNode->m_pFramework = this;
    m_idMap[pNode->m_nID] = pNode;
    return TRUE;
}

BOOL RCFramework::AddChild(RCObject *pParent, RCObject *pChild)
{
    // Ids are unique over the whole tree, not just among siblings, since all nodes share one map.
    if (pParent == nullptr || pChild == nullptr || m_idMap.count(pChild->m_nID) != 0)
        return FALSE;
    pParent->m_children.AddTail(pChild);
    pChild->m_pParent = pParent;
    pChild->m_pFramework = this;
    m_idMap[pChild->m_nID] = pChild;
    return TRUE;
}

RCObject *RCFramework::FindById(int nID) const
{
    // A lookup with the index operator would insert a null node for an unknown id, and the loops
    // over the map follow every entry.
    auto it = m_idMap.find(nID);
    return it != m_idMap.end() ? it->second : nullptr;
}

RCObject *RCFramework::FindByWnd(const CWnd *pWnd) const
{
    // Without this test a null argument would match the first node that has no window yet.
    if (pWnd == nullptr)
        return nullptr;
    for (const auto &entry : m_idMap) {
        if (entry.second->m_pWnd == pWnd)
            return entry.second;
    }
    return nullptr;
}

// The caller owns the object; CreateNode deletes it when its window cannot be made.
CSplitterWnd *RCFramework::CreateSplitter(int) { return new CSplitterWnd; }

// ---------------------------------------------------------------------------------------------
// Creation

BOOL RCFramework::Create(CFrameWnd *pFrame)
{
    // Stored first because ActivateChain below needs the frame.
    m_pFrame = pFrame;
    // In an MDI program Ctrl+Tab already moves between the child windows, so tab cycling is
    // switched off there.
    if (pFrame != nullptr && pFrame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
        m_bTabCycling = 0;

    for (POSITION pos = m_roots.GetHeadPosition(); pos != nullptr;) {
        RCObject *root = m_roots.GetNext(pos);
        if (root->m_nKind < RCObject::kindSplitter || root->m_nKind > RCObject::kindFrameView)
            return FALSE;
        // After a failure the windows made so far stay recorded in their nodes, where Destroy
        // finds them.
        if (!CreateNode(pFrame, root))
            return FALSE;
    }

    // The first view in id order becomes the shown tab and the frame's active view.
    for (const auto &entry : m_idMap) {
        RCObject *node = entry.second;
        // With a tab window under id 100 and views under 101 and 102, view 101 is taken. The
        // search ends there even if its activation is refused.
        if (node->m_pWnd != nullptr && !IsContainer(node->m_pWnd)) {
            ActivateChain(node);
            break;
        }
    }
    return TRUE;
}

BOOL RCFramework::CreateNode(CWnd *pParentWnd, RCObject *pNode)
{
    // At most one of these two is set; both are null when the parent is a frame or another plain
    // window.
    RCTabWnd *parentTab = AsTabWnd(pParentWnd);
    CSplitterWnd *parentSplitter = DYNAMIC_DOWNCAST(CSplitterWnd, pParentWnd);
    CWnd *made = nullptr;

    switch (pNode->m_nKind) {
    case RCObject::kindSplitter: {
        CSplitterWnd *splitter = CreateSplitter(pNode->m_nID);
        BOOL ok = FALSE;
        if (parentTab != nullptr) {
            // AddWindow creates the splitter's window itself, so the object is handed over without
            // one.
            ok = parentTab->AddWindow(pNode->m_strCaption, pNode->m_nRows, pNode->m_nCols, splitter,
                                      AFX_IDW_PANE_FIRST) != nullptr;
        } else if (pParentWnd != nullptr && pParentWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
            ok = splitter->CreateStatic(pParentWnd, pNode->m_nRows, pNode->m_nCols, WS_CHILD | WS_VISIBLE,
                                        AFX_IDW_PANE_FIRST);
        }
        // Also reached when the parent is neither a tab window nor a frame, as ok then stays
        // FALSE.
        if (!ok) {
            delete splitter;
            return FALSE;
        }
        made = splitter;
        break;
    }
    case RCObject::kindSplitterPane:
        if (parentSplitter == nullptr ||
            !parentSplitter->CreateView(pNode->m_nRow, pNode->m_nCol, pNode->m_pRuntimeClass,
                                        pNode->m_sizeInit, pNode->m_pContext))
            return FALSE;
        made = parentSplitter->GetPane(pNode->m_nRow, pNode->m_nCol);
        break;
    case RCObject::kindNestedSplitter: {
        if (parentSplitter == nullptr)
            return FALSE;
        CSplitterWnd *splitter = CreateSplitter(pNode->m_nID);
        // A splitter finds its panes by their child window ids, so the nested one must carry the
        // id of the cell it fills.
        if (!splitter->CreateStatic(parentSplitter, pNode->m_nRows, pNode->m_nCols,
                                    WS_CHILD | WS_VISIBLE | WS_BORDER,
                                    static_cast<UINT>(parentSplitter->IdFromRowCol(pNode->m_nRow, pNode->m_nCol)))) {
            delete splitter;
            return FALSE;
        }
        made = splitter;
        break;
    }
    case RCObject::kindTabWindow:
        if (parentTab != nullptr) {
            RCTabItem *item = parentTab->AddView(pNode->m_strCaption, pNode->m_pRuntimeClass, pNode->m_pContext);
            // AddView appends, so the new tab is the last one. GetView gives null if its window no
            // longer exists, and the node then fails below.
            made = item != nullptr ? parentTab->GetView(parentTab->GetCount() - 1) : nullptr;
        } else {
            CObject *object = pNode->m_pRuntimeClass != nullptr ? pNode->m_pRuntimeClass->CreateObject() : nullptr;
            // The class may be missing or be no window at all; each cast passes null on, and the
            // object is deleted below in that case.
            RCTabWnd *tab = DYNAMIC_DOWNCAST(RCTabWnd, static_cast<CWnd *>(dynamic_cast<CWnd *>(object)));
            RECT empty = {0, 0, 0, 0};
            // The empty rectangle is enough under a frame, where RCTabWnd::Create lays the window
            // out itself.
            if (tab == nullptr || !tab->Create(nullptr, "", WS_CHILD | WS_VISIBLE, empty, pParentWnd, kTabWindowId)) {
                delete object;
                return FALSE;
            }
            made = tab;
        }
        break;
    case RCObject::kindTabPage:
        // Without an enclosing tab window nothing is made, and the null check after the switch
        // reports the failure.
        if (parentTab != nullptr &&
            parentTab->AddView(pNode->m_strCaption, pNode->m_pRuntimeClass, pNode->m_pContext) != nullptr)
            made = parentTab->GetView(parentTab->GetCount() - 1);
        break;
    case RCObject::kindFrameView: {
        CFrameWnd *frame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
        if (frame == nullptr)
            return FALSE;
        CCreateContext local;
        CCreateContext *context = pNode->m_pContext != nullptr ? pNode->m_pContext : &local;
        // A context supplied by the node is changed here: its view class is replaced by the node's
        // own. The local one lives only until this case ends.
        context->m_pNewViewClass = pNode->m_pRuntimeClass;
        made = frame->CreateView(context, AFX_IDW_PANE_FIRST);
        break;
    }
    default:
        return FALSE;
    }

    // Recorded before the children are made, so that Destroy can reach this window even if one of
    // them fails.
    pNode->m_pWnd = made;
    pNode->m_pParentWnd = pParentWnd;
    if (made == nullptr)
        return FALSE;

    if (pNode->m_nKind != RCObject::kindNestedSplitter) {
        if (RCTabWnd *tab = AsTabWnd(made)) {
            if ((pNode->m_dwFlags & RCObject::flagTabStyle0) != 0)
                tab->SetTabStyle(0);
            else if ((pNode->m_dwFlags & RCObject::flagTabStyle1) != 0)
                tab->SetTabStyle(1);
        }
        // A refused selection does not fail the node; its window is kept as an unselected tab.
        if (parentTab != nullptr && (pNode->m_dwFlags & RCObject::flagSelectTab) != 0)
            parentTab->SetActiveView(parentTab->IndexOfView(made), TRUE);
    }

    // Covers kinds 1 to 4. A splitter pane is among them because the window in it may itself be a
    // tab window with tabs of its own; children of tab pages and frame views are not created.
    if (pNode->m_nKind >= RCObject::kindSplitter && pNode->m_nKind <= RCObject::kindTabWindow) {
        for (POSITION pos = pNode->m_children.GetHeadPosition(); pos != nullptr;) {
            RCObject *child = pNode->m_children.GetNext(pos);
            // A child of unknown kind is passed over with its whole subtree, while a known kind
            // that fails stops the creation.
            if (child->m_nKind < RCObject::kindSplitter || child->m_nKind > RCObject::kindFrameView)
                continue;
            if (!CreateNode(made, child))
                return FALSE;
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Activation

BOOL RCFramework::ActivateChain(RCObject *pNode)
{
    if (pNode == nullptr || pNode->m_pWnd == nullptr || IsContainer(pNode->m_pWnd) || !pNode->m_bActivatable)
        return FALSE;

    // Root first. For a view V in tab window B, itself a tab of tab window A, the chain is A, B,
    // V.
    std::vector<RCObject *> chain;
    for (RCObject *n = pNode; n != nullptr; n = n->m_pParent)
        chain.insert(chain.begin(), n);

    // In that example A selects the tab of B, then B selects the tab of V. Going from the outside
    // in, the outer tabs are already shown when an inner one takes the focus. Nodes whose parent
    // is a splitter have no tab to select.
    for (RCObject *n : chain) {
        if (n->m_pParent == nullptr)
            continue;
        RCTabWnd *tab = AsTabWnd(n->m_pParent->m_pWnd);
        if (tab == nullptr)
            continue;
        // A tab that is already current counts as success. After a refusal the outer tabs already
        // switched stay switched.
        if (!tab->SetActiveView(tab->IndexOfView(n->m_pWnd), TRUE))
            return FALSE;
    }
    // Needed even after the loop, since SetActiveView returns early for a current tab without
    // telling the frame.
    if (m_pFrame != nullptr)
        m_pFrame->SetActiveView(DYNAMIC_DOWNCAST(CView, pNode->m_pWnd), TRUE);
    return TRUE;
}

void RCFramework::ActivateObject(RCObject *pNode)
{
    if (pNode == nullptr)
        return;
    // Only the window directly around the node counts: for a view in a splitter pane that is the
    // splitter, and nothing happens.
    RCTabWnd *tab = AsTabWnd(pNode->m_pParentWnd);
    if (tab == nullptr)
        return;
    tab->SetActiveView(tab->IndexOfView(pNode->m_pWnd), FALSE);
}

// ---------------------------------------------------------------------------------------------
// Destruction

void RCFramework::DestroyNode(RCObject *pNode)
{
    // Only container windows are ours to destroy and delete; views go with their parent windows
    // and delete themselves, so their pointers are dropped without being followed.
    const bool container = pNode->m_nKind == RCObject::kindSplitter ||
                           pNode->m_nKind == RCObject::kindNestedSplitter ||
                           pNode->m_nKind == RCObject::kindTabWindow;
    if (!container || pNode->m_pWnd == nullptr) {
        pNode->m_pWnd = nullptr;
        return;
    }
    // Children first, so that an inner container is destroyed and deleted while the window around
    // it still exists.
    for (POSITION pos = pNode->m_children.GetHeadPosition(); pos != nullptr;)
        DestroyNode(pNode->m_children.GetNext(pos));
    CWnd *wnd = pNode->m_pWnd;
    // The window may already have gone with the frame; the C++ object is still left to delete.
    if (wnd->m_hWnd != nullptr && ::IsWindow(wnd->m_hWnd))
        wnd->DestroyWindow();
    delete wnd;
    pNode->m_pWnd = nullptr;
}

void RCFramework::Destroy()
{
    for (POSITION pos = m_roots.GetHeadPosition(); pos != nullptr;)
        DestroyNode(m_roots.GetNext(pos));
    // Nodes are deleted only after all windows are gone, because DestroyNode walks the children
    // lists. The map holds each node once.
    for (auto &entry : m_idMap)
        delete entry.second;
    m_idMap.clear();
    m_roots.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Keyboard

BOOL RCFramework::PreTranslateMessage(MSG *pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && m_bTabCycling == 1 &&
        ::GetAsyncKeyState(VK_CONTROL) != 0) {
        CWnd *wnd = CWnd::FromHandle(pMsg->hwnd);
        if (wnd == nullptr || wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return FALSE;
        // The view that holds the window, then the tab window that holds the view.
        CView *view = nullptr;
        for (HWND h = pMsg->hwnd; h != nullptr; h = ::GetParent(h)) {
            // Looks only at windows that already have a lasting object. A temporary wrapper would
            // be a plain CWnd and never pass the CView test.
            CWnd *p = CWnd::FromHandlePermanent(h);
            if (p != nullptr && p->IsKindOf(RUNTIME_CLASS(CView))) {
                view = static_cast<CView *>(p);
                break;
            }
        }
        if (view == nullptr)
            return FALSE;
        RCObject *node = FindByWnd(view);
        RCTabWnd *tab = nullptr;
        // Starts above the view and stops at the nearest tab window, so a view in a splitter
        // cycles the tabs that hold the splitter.
        for (RCObject *n = node != nullptr ? node->m_pParent : nullptr; n != nullptr; n = n->m_pParent) {
            if ((tab = AsTabWnd(n->m_pWnd)) != nullptr)
                break;
        }
        if (tab == nullptr)
            return FALSE;
        const int count = tab->GetCount();
        const int start = tab->GetCurrent();
        const bool backwards = ::GetAsyncKeyState(VK_SHIFT) != 0;
        if (count > 0) {
            int index = start;
            for (;;) {
                // Wraps at both ends: with three tabs, forwards from 2 gives 0 and backwards from
                // 0 gives 2. A tab that refuses is stepped over, and coming back to the starting
                // tab ends the search.
                index = backwards ? (index <= 0 ? count - 1 : index - 1) : (index + 1 >= count ? 0 : index + 1);
                if (index == start || tab->SetActiveView(index, TRUE))
                    break;
            }
        }
        // The key is used up even if no other tab accepted, so the control with the focus does not
        // see it.
        return TRUE;
    }
    if (pMsg->message == WM_SYSKEYDOWN) {
        for (const auto &entry : m_idMap) {
            RCObject *node = entry.second;
            // The message carries a virtual-key code, so a letter must be stored in upper case. If
            // activation fails the search goes on, and another node with the same key may answer.
            if (node->m_chHotKey != 0 &&
                static_cast<WPARAM>(static_cast<LONG_PTR>(node->m_chHotKey)) == pMsg->wParam &&
                ActivateChain(node))
                return TRUE;
        }
    }
    return FALSE;
}
