// Lists and arrays: positions through insertions and removals, searching, misuse.
#include "afxcore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the list and array classes through insertions, removals and lookups, and checks the
// contents between the steps. Join walks a list of strings from head to tail and concatenates
// them, so one comparison verifies both the order and the links. The list tests hold POSITION
// values while other nodes come and go; the array test follows sizes, zero filling and index
// limits. Misuse is expected to end in std::out_of_range.
template <class L>
std::string Join(const L &list)
{
    std::string s;
    // GetNext returns the current element and moves pos on by reference, so the loop has no step
    // of its own; an empty list starts with a null position.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        s += list.GetNext(pos);
    return s;
}

TEST(CList, PositionsSurviveOtherChanges)
{
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    POSITION b = list.AddTail("b");
    list.AddHead("a");
    POSITION d = list.AddTail("d");
    list.InsertAfter(b, "c");
    list.InsertBefore(list.GetHeadPosition(), "0");
    EXPECT_EQ(Join(list), "0abcd");
    EXPECT_EQ(list.GetCount(), 5);

    // The node at b goes while d is still held; d must go on naming its own node, which is then
    // read and overwritten through it.
    list.RemoveAt(b);
    EXPECT_EQ(Join(list), "0acd");
    EXPECT_STREQ(list.GetAt(d), "d");
    list.SetAt(d, "D");
    EXPECT_STREQ(list.GetTail(), "D");

    // Removing the current node while walking, as callers do: step first, then remove.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        // After GetNext, pos already names the following node, so removing here does not break the
        // walk. v may refer into the removed node and is read only before the removal.
        POSITION here = pos;
        const CString &v = list.GetNext(pos);
        if (v == "a" || v == "D")
            list.RemoveAt(here);
    }
    EXPECT_EQ(Join(list), "0c");

    // Backwards.
    std::string rev;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;)
        rev += list.GetPrev(pos);
    EXPECT_EQ(rev, "c0");

    EXPECT_STREQ(list.RemoveHead(), "0");
    EXPECT_STREQ(list.RemoveTail(), "c");
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(CList, FindAndFindIndex)
{
    CStringList list;
    for (const char *s : {"x", "y", "x", "z"})
        list.AddTail(s);
    POSITION first = list.Find("x");
    // The search starts behind the given position, not at it: after first it finds the x at index
    // 2, after second nothing.
    POSITION second = list.Find("x", first);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(list.Find("x", second), nullptr);
    EXPECT_EQ(list.Find("q"), nullptr);
    EXPECT_EQ(list.FindIndex(2), second);
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
}

TEST(CList, MisuseThrowsInsteadOfTouchingMemory)
{
    CPtrList list;
    POSITION none = nullptr;
    EXPECT_THROW(list.GetHead(), std::out_of_range);
    EXPECT_THROW(list.RemoveTail(), std::out_of_range);
    EXPECT_THROW(list.GetNext(none), std::out_of_range);
    EXPECT_THROW(list.RemoveAt(nullptr), std::out_of_range);
}

// An element type like the program's records: a CObject with assignment but no copy constructor.
class Record : public CObject {
public:
    Record() = default;
    Record &operator=(const Record &o)
    {
        value = o.value;
        return *this;
    }
    int value = 0;
};

TEST(CList, HoldsValuesOfObjectsWithoutCopyConstructor)
{
    CList<Record, Record &> list(10);
    Record r;
    for (int i = 1; i <= 3; ++i) {
        // The same r is added three times with a new value, so 1 + 2 + 3 = 6 needs a separate copy
        // per node; shared references would give 9.
        r.value = i;
        list.AddTail(r);
    }
    int sum = 0;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        sum += list.GetNext(pos).value;
    EXPECT_EQ(sum, 6);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(CObList, HoldsPointersWithoutOwningThem)
{
    Record a, b;
    CObList list;
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_NE(list.Find(&b), nullptr);
    list.RemoveAll();
    // Both records live on the stack, so RemoveAll may drop only the pointers.
    a.value = 1;  // still alive
    EXPECT_EQ(a.value, 1);
}

TEST(CArray, GrowInsertRemove)
{
    CDWordArray a;
    EXPECT_EQ(a.Add(10), 0);
    EXPECT_EQ(a.Add(30), 1);
    a.InsertAt(1, 20);
    // Index 5 lies past the end, so the array grows to six elements and the gap from index 3 is
    // zero.
    a.SetAtGrow(5, 60);
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[3], 0u);
    EXPECT_EQ(a.GetUpperBound(), 5);
    // Takes out the two gap elements, which moves 60 from index 5 to index 3.
    a.RemoveAt(3, 2);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[1], 20u);
    EXPECT_EQ(a[3], 60u);
    EXPECT_THROW(a.GetAt(4), std::out_of_range);
    EXPECT_THROW(a.GetAt(-1), std::out_of_range);
    // Index 3 is valid, but only one element is left from there, so a count of 2 is refused.
    EXPECT_THROW(a.RemoveAt(3, 2), std::out_of_range);

    CStringArray s;
    s.Add("one");
    s.Add(CString("two"));
    CStringArray t;
    t.Copy(s);
    t.Append(s);
    EXPECT_EQ(t.GetSize(), 4);
    EXPECT_STREQ(t[3], "two");
    s.SetSize(0);
    EXPECT_TRUE(s.IsEmpty());

    CByteArray bytes;
    bytes.SetSize(3);
    EXPECT_EQ(bytes[2], 0);
    CPtrArray ptrs;
    ptrs.Add(&bytes);
    EXPECT_EQ(ptrs[0], &bytes);
}

}  // namespace
