// The layout tree of the main window: a tree of RCObject nodes that describes the windows filling
// a frame's client area (tab windows, static splitters and views), creates all of them in one
// call, and then serves as the registry through which every part of the program reaches a form
// by its id (RCFramework::FindById).
#pragma once

#include <map>

#include "afxwin.h"

class RCFramework;
class RCTabWnd;

/** @brief One node of the layout tree. */
class RCObject {
public:
    // Node kinds, as RCFramework::Create makes them.
    enum Kind {
        kindNone = 0,
        kindSplitter = 1,       // a static splitter in a tab window or a frame
        kindSplitterPane = 2,   // a view in a pane of the enclosing splitter
        kindNestedSplitter = 3, // a static splitter in a pane of the enclosing splitter
        kindTabWindow = 4,      // a tab window (a tab of a tab window, or a child of any window)
        kindTabPage = 5,        // a view added as a tab of the enclosing tab window
        kindFrameView = 6,      // the frame's view
    };

    // Flags of a node.
    enum Flags : DWORD {
        flagTabStyle0 = 0x1,    // a tab window made for this node gets tab style 0
        flagTabStyle1 = 0x2,    // ... style 1 (flagTabStyle0 wins)
        flagSelectTab = 0x4,    // created inside a tab window, this node's tab becomes the selected one
    };

    /** @brief The kind follows from the class: 4 for a tab window, 5 for a view, else 0. */
    RCObject(int nID, LPCTSTR lpszCaption, CCreateContext *pContext, CRuntimeClass *pRuntimeClass,
             DWORD dwFlags = 0);
    /** @brief Empties the children list; frees nothing else. */
    virtual ~RCObject();
    RCObject(const RCObject &) = delete;
    RCObject &operator=(const RCObject &) = delete;

    int m_nKind = kindNone;
    int m_nID;
    CWnd *m_pWnd = nullptr;            // the node's window; null before Create and after Destroy
    CWnd *m_pParentWnd = nullptr;      // the window the node's window was created in
    CString m_strCaption;              // the tab's text
    int m_nRows = 0, m_nCols = 0;      // grid of a splitter node
    int m_nRow = 0, m_nCol = 0;        // the pane of the enclosing splitter
    CCreateContext *m_pContext;        // not owned
    CRuntimeClass *m_pRuntimeClass;
    SIZE m_sizeInit = {0, 0};          // initial pane size of a splitter-pane view
    int m_bActivatable = 1;
    DWORD m_dwFlags;
    signed char m_chHotKey = 0;        // with Alt, activates the node; 0: none
    RCObject *m_pParent = nullptr;
    RCFramework *m_pFramework = nullptr;
    CList<RCObject *, RCObject *> m_children;   // in the order added; not owned
};

/** @brief The registry of the layout tree; owns its nodes. */
class RCFramework : public CCmdTarget {
    DECLARE_DYNAMIC(RCFramework)
public:
    RCFramework();
    /** @brief Destroys the tree unless Destroy already did. */
    ~RCFramework() override;

    /** @brief Makes the windows of the whole tree inside the frame and activates the first view. */
    virtual BOOL Create(CFrameWnd *pFrame);
    /** @brief Destroys the container windows and deletes every node. */
    virtual void Destroy();
    /** @brief A new splitter object, not yet created; the id is for derived frameworks. */
    virtual CSplitterWnd *CreateSplitter(int nID);
    /** @brief Ctrl+Tab, Ctrl+Shift+Tab and Alt+hot key switch tabs; TRUE when the message was used. */
    virtual BOOL PreTranslateMessage(MSG *pMsg);

    /** @brief Registers a root; FALSE (nothing changes) when its id is taken. */
    BOOL AddRoot(RCObject *pNode);
    /** @brief Adds a child to a parent (registered or not); FALSE when the child's id is taken. */
    BOOL AddChild(RCObject *pParent, RCObject *pChild);
    /** @brief The node registered under the id, or null. */
    RCObject *FindById(int nID) const;
    /** @brief The first node (in ascending id order) whose window is pWnd, or null. */
    RCObject *FindByWnd(const CWnd *pWnd) const;
    /** @brief Selects the node's tab in its tab window without telling the frame. */
    void ActivateObject(RCObject *pNode);
    /** @brief Selects the node's tab and every enclosing tab from the root down, then makes the
     *  node's window the frame's active view. */
    BOOL ActivateChain(RCObject *pNode);

    CFrameWnd *GetFrame() const { return m_pFrame; }

protected:
    /** @brief Makes one node's window by its kind, then its children; FALSE when the window could
     *  not be made. */
    BOOL CreateNode(CWnd *pParentWnd, RCObject *pNode);
    void DestroyNode(RCObject *pNode);

    CFrameWnd *m_pFrame = nullptr;
    CList<RCObject *, RCObject *> m_roots;
    std::map<int, RCObject *> m_idMap;   // ascending ids
    int m_bTabCycling = 1;               // keyboard tab cycling
};
