// The editable list box: a list box whose entries are edited in place. The Insert key starts a
// new entry; the owner hears of it first and may refuse it.
//
// Notifications to the owner (WM_COMMAND, the code in the high word):
//   XTP_LBN_ENDEDIT (10031)  an in-place edit changed the text of the entry at the edit index;
//   XTP_LBN_NEWITEM (10038)  the list is about to start a new entry of its own (Insert key);
//                            the owner calls RefuseNewItem() to keep it from doing so.
#pragma once

#include "afxwin.h"

#define XTP_LBN_ENDEDIT 10031
#define XTP_LBN_NEWITEM 10038

class CXTPEditListBox : public CListBox {
public:
    CXTPEditListBox();
    ~CXTPEditListBox() override;

    /** @brief Starts editing entry nIndex in place (the entry becomes the edit index). */
    void EditItem(int nIndex);
    /** @brief Ends an edit in progress, keeping (commit) or dropping the typed text. */
    void EndEdit(bool commit);
    /** @brief The entry being (or last) edited; -1 when none. */
    int GetEditIndex() const { return m_nEditIndex; }
    void SetEditIndex(int nIndex) { m_nEditIndex = nIndex; }
    /** @brief The text the entry at the edit index had before the last edit. */
    const CString &GetTextBeforeEdit() const { return m_strBeforeEdit; }
    /** @brief The in-place edit while an edit is in progress, else null. */
    CEdit *GetEditCtrl() { return m_edit.m_hWnd != nullptr ? &m_edit : nullptr; }
    /** @brief Called by the owner while it handles XTP_LBN_NEWITEM: no new entry is started. */
    void RefuseNewItem() { m_bNewItemRefused = true; }
    /** @brief Starts a new entry at the end, as the Insert key does (the owner may refuse it). */
    void NewItem();
    /** @brief Replaces the text of an entry, keeping the selection. */
    void SetItemText(int nIndex, LPCTSTR text);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class InPlaceEdit : public CEdit {
    public:
        CXTPEditListBox *m_pList = nullptr;

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    };
    void Notify(UINT code);

    InPlaceEdit m_edit;
    int m_nEditIndex = -1;
    CString m_strBeforeEdit;
    bool m_bNewItemRefused = false;
    bool m_bEnding = false;
};

/** @brief The program's name for the toolkit's editable list box. */
class CMyEditListBox : public CXTPEditListBox {};
