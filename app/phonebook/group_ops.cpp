/**
 * @file group_ops.cpp
 * @brief The phone book's group commands without their window.
 */
#include "group_ops.h"

#include "book_records.h"
#include "contact_search.h"

// Changes the group table and the contacts' group indexes together, and sends the changes on
// through callbacks and the book's request queue. A new or changed name passes one check before it
// is stored, and the writer is called after the table has changed. A contact gets its new group
// before its main part is sent, because the rewrite reads the group from the contact. A refused
// command leaves the table and the book as they were.
CString GroupNameProblemText(GroupNameProblem problem)
{
    switch (problem) {
    case GroupNameProblem::Empty: return "A group needs a name.";
    case GroupNameProblem::Forbidden: return "You can't use ',' or a line break in a group name.";
    case GroupNameProblem::Taken: return "Group name already exist";
    default: return CString();
    }
}

GroupNameProblem CheckGroupName(const CPhoneBookGroups& groups, const CString& name, int index)
{
    if (name.IsEmpty())
        return GroupNameProblem::Empty;
    if (!IsValidGroupName(name))
        return GroupNameProblem::Forbidden;
    // With index -1 no group is left out, so a new name is compared with all of them, the default
    // group's included.
    for (int i = 0; i < kPhoneBookGroups; ++i)
        if (i != index && groups.m_groupNames[i] == name)
            return GroupNameProblem::Taken;
    return GroupNameProblem::Ok;
}

CString GroupLabel(const CString& name, int count)
{
    CString label;
    label.Format("%s (%d)", name.GetString(), count);
    return label;
}

CString GroupNameFromLabel(const CString& label)
{
    // The last "(" is searched for because the name may hold one itself: in "Work (Home) (3)" it
    // is at 12, and Left(11) gives "Work (Home)".
    const int open = label.ReverseFind('(');
    if (open <= 0)
        return label;
    return label.Left(open - 1);
}

int FirstFreeGroup(const CPhoneBookGroups& groups)
{
    for (int i = 1; i < kPhoneBookGroups; ++i)
        if (groups.m_groupNames[i].IsEmpty())
            return i;
    return -1;
}

int CreateGroup(CPhoneBookGroups& groups, const CString& name, const GroupNameWriter& writeName,
                GroupNameProblem* problem)
{
    const GroupNameProblem p = CheckGroupName(groups, name, -1);
    // Set before the search's result is looked at, so a caller that gets -1 with Ok knows that no
    // index was free.
    if (problem != nullptr)
        *problem = p;
    const int index = FirstFreeGroup(groups);
    if (p != GroupNameProblem::Ok || index < 0)
        return -1;
    groups.m_groupNames[index] = name;
    groups.m_groupCounts[index] = 0;
    if (writeName)
        writeName(index, name);
    return index;
}

bool RenameGroup(CPhoneBookGroups& groups, int index, const CString& text, const GroupNameWriter& writeName,
                 GroupNameProblem* problem)
{
    if (problem != nullptr)
        *problem = GroupNameProblem::Ok;
    // These cases return false with the problem still Ok, so the caller has no error to show.
    if (index <= 0 || index >= kPhoneBookGroups || groups.m_groupNames[index].IsEmpty() || text.IsEmpty() ||
        text == groups.m_groupNames[index])
        return false;
    // Passing the group's own index keeps its present name from counting as taken.
    const GroupNameProblem p = CheckGroupName(groups, text, index);
    if (problem != nullptr)
        *problem = p;
    if (p != GroupNameProblem::Ok)
        return false;
    groups.m_groupNames[index] = text;
    if (writeName)
        writeName(index, text);
    return true;
}

// Writes a modem or card contact's main part again, with its (new) group.
static void RewriteMain(CPersonList& book, const CPerson& c, const SlotMarker& markSlot)
{
    const uint8_t selector = c.m_storage == kStorageDevice ? book::kDeviceBook : book::kCardBook;
    // The slot is marked only when the request was accepted by the queue; the 1 is the edit flag
    // for a rewrite.
    if (book.SendBookEntryMain(selector, 1, c.m_slot, c.m_groupIndex, c.m_name, c.m_mobile, c.m_text64b) && markSlot)
        markSlot(selector, c.m_slot);
}

int DeleteGroup(CPersonList& book, CPhoneBookGroups& groups, int index, const GroupNameWriter& writeName,
                const SlotMarker& markSlot)
{
    if (index <= 0 || index >= kPhoneBookGroups)
        return -1;
    int moved = 0;
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr;) {
        CPerson& c = book.GetNext(pos);
        if (c.m_groupIndex != index)
            continue;
        // The index must change before RewriteMain, which sends c.m_groupIndex.
        c.m_groupIndex = 0;
        ++moved;
        ++groups.m_groupCounts[0];
        if (c.m_storage == kStorageDevice || c.m_storage == kStorageCard)
            RewriteMain(book, c, markSlot);
    }
    groups.m_groupNames[index].Empty();
    groups.m_groupCounts[index] = 0;
    if (writeName)
        writeName(index, CString());
    return moved;
}

int MoveContactsToGroup(CPersonList& book, const std::vector<POSITION>& contacts, int index, const CString& name,
                        const SlotMarker& markSlot)
{
    int oldGroup = -1;
    if (index < 0 || index >= kPhoneBookGroups)
        return oldGroup;
    // The test comes before the decrement because size_t can't go below zero: three contacts are
    // handled as 2, 1, 0.
    for (size_t i = contacts.size(); i-- > 0;) {
        CPerson& c = book.GetAt(contacts[i]);
        if (c.m_storage == kStorageCard)
            continue;
        // Overwritten for each contact changed, so the value returned belongs to the one nearest
        // the front of the vector. Card contacts are skipped before this and don't affect it.
        oldGroup = c.m_groupIndex;
        c.m_groupIndex = index;
        c.m_groupName = name;
        if (c.m_storage == kStorageDevice)
            RewriteMain(book, c, markSlot);
    }
    return oldGroup;
}

std::vector<CString> GroupRecipients(const CPersonList& book, int index, int storage)
{
    std::vector<CString> lines;
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr;) {
        const CPerson& c = book.GetNext(pos);
        // A negative storage switches the storage test off.
        if (c.m_groupIndex != index || (storage >= 0 && c.m_storage != storage) || c.m_mobile.IsEmpty())
            continue;
        lines.push_back(RecipientText(c.m_mobile, c.m_name));
    }
    return lines;
}
