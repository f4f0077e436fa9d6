// The framework's collections: the doubly linked list CList and the growable array CArray, and the
// named kinds built on them (CObList, CPtrList, CStringList, CStringArray, CDWordArray, CPtrArray,
// CByteArray).
//
// A POSITION names a node of one list; it stays valid until that node is removed. Loops go
//     for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) { T &x = list.GetNext(pos); }
// Lists of pointers (CObList, CPtrList) do not own what they point to.
//
// Misuse that the framework would only assert on (a null POSITION, an index outside an array)
// throws std::out_of_range here rather than touching memory it does not own.
#pragma once

#include "afx/cstring.h"
#include "afx/object.h"

#include <stdexcept>
#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE &>
class CList : public CObject {
    // Elements are default-constructed, then assigned: element classes need a default
    // constructor and an assignment operator, not a copy constructor (CObject has none).
    struct CNode {
        CNode *pNext = nullptr;
        CNode *pPrev = nullptr;
        TYPE data{};
    };

public:
    /** @brief nBlockSize is the framework's allocation granularity; nodes are allocated singly. */
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE &GetHead() { return Need(m_pHead)->data; }
    const TYPE &GetHead() const { return Need(m_pHead)->data; }
    TYPE &GetTail() { return Need(m_pTail)->data; }
    const TYPE &GetTail() const { return Need(m_pTail)->data; }

    TYPE RemoveHead()
    {
        CNode *n = Need(m_pHead);
        TYPE v = n->data;
        Unlink(n);
        return v;
    }
    TYPE RemoveTail()
    {
        CNode *n = Need(m_pTail);
        TYPE v = n->data;
        Unlink(n);
        return v;
    }

    POSITION AddHead(ARG_TYPE newElement) { return Pos(LinkAfter(nullptr, newElement)); }
    POSITION AddTail(ARG_TYPE newElement) { return Pos(LinkAfter(m_pTail, newElement)); }
    void AddTail(const CList *pNewList)
    {
        for (CNode *n = pNewList->m_pHead; n != nullptr; n = n->pNext)
            AddTail(n->data);
    }
    void AddHead(const CList *pNewList)
    {
        for (CNode *n = pNewList->m_pTail; n != nullptr; n = n->pPrev)
            AddHead(n->data);
    }

    void RemoveAll()
    {
        CNode *n = m_pHead;
        while (n != nullptr) {
            CNode *next = n->pNext;
            delete n;
            n = next;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return Pos(m_pHead); }
    POSITION GetTailPosition() const { return Pos(m_pTail); }

    TYPE &GetNext(POSITION &rPosition)
    {
        CNode *n = Node(rPosition);
        rPosition = Pos(n->pNext);
        return n->data;
    }
    const TYPE &GetNext(POSITION &rPosition) const
    {
        CNode *n = Node(rPosition);
        rPosition = Pos(n->pNext);
        return n->data;
    }
    TYPE &GetPrev(POSITION &rPosition)
    {
        CNode *n = Node(rPosition);
        rPosition = Pos(n->pPrev);
        return n->data;
    }
    const TYPE &GetPrev(POSITION &rPosition) const
    {
        CNode *n = Node(rPosition);
        rPosition = Pos(n->pPrev);
        return n->data;
    }

    TYPE &GetAt(POSITION position) { return Node(position)->data; }
    const TYPE &GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Node(position)); }

    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        if (position == nullptr)
            return AddHead(newElement);
        return Pos(LinkAfter(Node(position)->pPrev, newElement));
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        if (position == nullptr)
            return AddTail(newElement);
        return Pos(LinkAfter(Node(position), newElement));
    }

    /** @brief The first node after startAfter (or from the head) holding an equal value. */
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode *n = startAfter == nullptr ? m_pHead : Node(startAfter)->pNext;
        for (; n != nullptr; n = n->pNext) {
            if (n->data == searchValue)
                return Pos(n);
        }
        return nullptr;
    }
    /** @brief The node at a zero-based index, or null when there is none. */
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode *n = m_pHead;
        while (nIndex-- > 0)
            n = n->pNext;
        return Pos(n);
    }

protected:
    INT_PTR m_nBlockSize;

private:
    static POSITION Pos(CNode *n) { return reinterpret_cast<POSITION>(n); }
    static CNode *Node(POSITION p)
    {
        if (p == nullptr)
            throw std::out_of_range("CList: null POSITION");
        return reinterpret_cast<CNode *>(p);
    }
    static CNode *Need(CNode *n)
    {
        if (n == nullptr)
            throw std::out_of_range("CList: the list is empty");
        return n;
    }
    CNode *LinkAfter(CNode *prev, ARG_TYPE v)
    {
        CNode *n = new CNode;
        try {
            n->data = v;
        } catch (...) {
            delete n;
            throw;
        }
        n->pPrev = prev;
        n->pNext = prev != nullptr ? prev->pNext : m_pHead;
        if (n->pNext != nullptr)
            n->pNext->pPrev = n;
        else
            m_pTail = n;
        if (prev != nullptr)
            prev->pNext = n;
        else
            m_pHead = n;
        ++m_nCount;
        return n;
    }
    void Unlink(CNode *n)
    {
        if (n->pPrev != nullptr)
            n->pPrev->pNext = n->pNext;
        else
            m_pHead = n->pNext;
        if (n->pNext != nullptr)
            n->pNext->pPrev = n->pPrev;
        else
            m_pTail = n->pPrev;
        --m_nCount;
        delete n;
    }

    CNode *m_pHead = nullptr;
    CNode *m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

template <class TYPE, class ARG_TYPE = const TYPE &>
class CArray : public CObject {
public:
    CArray() = default;
    ~CArray() override = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    /** @brief Sets the number of elements; new ones are value-initialised. */
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        (void)nGrowBy;
        m_data.resize(static_cast<size_t>(nNewSize < 0 ? 0 : nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE &GetAt(INT_PTR nIndex) const { return m_data.at(Index(nIndex)); }
    TYPE &GetAt(INT_PTR nIndex) { return m_data.at(Index(nIndex)); }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data.at(Index(nIndex)) = newElement; }
    TYPE &ElementAt(INT_PTR nIndex) { return m_data.at(Index(nIndex)); }
    const TYPE &operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE &operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    const TYPE *GetData() const { return m_data.data(); }
    TYPE *GetData() { return m_data.data(); }

    /** @brief Sets an element, growing the array when the index is past its end. */
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        size_t i = Index(nIndex);
        if (i >= m_data.size())
            m_data.resize(i + 1);
        m_data[i] = newElement;
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        m_data.push_back(newElement);
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray &src)
    {
        INT_PTR old = GetSize();
        m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        return old;
    }
    void Copy(const CArray &src) { m_data = src.m_data; }
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nCount <= 0)
            return;
        size_t i = Index(nIndex);
        if (i > m_data.size())
            m_data.resize(i);
        m_data.insert(m_data.begin() + static_cast<std::ptrdiff_t>(i), static_cast<size_t>(nCount),
                      newElement);
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        size_t i = Index(nIndex);
        if (nCount < 0 || i + static_cast<size_t>(nCount) > m_data.size())
            throw std::out_of_range("CArray: removal past the end");
        m_data.erase(m_data.begin() + static_cast<std::ptrdiff_t>(i),
                     m_data.begin() + static_cast<std::ptrdiff_t>(i + static_cast<size_t>(nCount)));
    }

private:
    static size_t Index(INT_PTR nIndex)
    {
        if (nIndex < 0)
            throw std::out_of_range("CArray: negative index");
        return static_cast<size_t>(nIndex);
    }

    std::vector<TYPE> m_data;
};

class CObList : public CList<CObject *, CObject *> {
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

class CPtrList : public CList<void *, void *> {
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

class CStringList : public CList<CString, const CString &> {
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

class CStringArray : public CArray<CString, const CString &> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CPtrArray : public CArray<void *, void *> {};
class CByteArray : public CArray<BYTE, BYTE> {};
