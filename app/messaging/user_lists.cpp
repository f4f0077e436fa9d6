/**
 * @file user_lists.cpp
 * @brief Loading and saving the current user's PC lists.
 */
#include "user_lists.h"

#include "groups.h"
#include "person.h"
#include "sms_list.h"

namespace {

// Loads and saves the three global lists one after another and gathers a separate result for each,
// so trouble with one does not keep the others from their turn. After a save, a list that was
// refused as not loaded is looked at again: if it holds entries of the PC, the refusal becomes a
// failure with a message. Only PC entries are counted, since the lists can also hold entries of
// other storages.
int PcContacts()
{
    int n = 0;
    for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;)
        n += g_phoneBook.GetNext(pos).m_storage == kStoragePc ? 1 : 0;
    return n;
}

int PcMessages()
{
    int n = 0;
    for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;)
        n += g_smsList.GetNext(pos).IsOnPc() ? 1 : 0;
    return n;
}

// A refused save is a loss to report when the list holds entries of the PC.
void RefusedWithEntries(DataFileResult* r, int entries, LPCSTR what)
{
    // Any other status is the save's real result and is kept. With nothing to lose, notLoaded
    // stands and does not count as a problem.
    if (r->status != DataFileResult::notLoaded || entries == 0)
        return;
    r->status = DataFileResult::failed;
    r->message.Format("%d %s were not saved: no user's data was loaded to save them with.", entries, what);
}

} // namespace

bool UserListsReport::AllOk() const
{
    return !phoneBook.IsProblem() && !groups.IsProblem() && !messages.IsProblem();
}

CString UserListsReport::ErrorText(const CString& phoneBookLead) const
{
    CString text;
    // Puts a blank line between paragraphs but none before the first.
    auto add = [&text](const CString& part) {
        if (part.IsEmpty())
            return;
        if (!text.IsEmpty())
            text += "\r\n\r\n";
        text += part;
    };
    CString book = phoneBook.UserText("contacts");
    // The lead is added only to an existing phone book text, so it never stands alone.
    if (!book.IsEmpty() && !phoneBookLead.IsEmpty())
        book = phoneBookLead + "\r\n" + book;
    add(book);
    add(groups.UserText("group names"));
    add(messages.UserText("messages"));
    return text;
}

UserListsReport LoadUserLists(const CString& userFolder, const CString& defaultGroupName)
{
    UserListsReport report;
    report.phoneBook = g_phoneBook.Load(userFolder);
    report.groups = g_phoneBookGroups.Load(userFolder, defaultGroupName);
    report.messages = g_smsList.Load(userFolder);
    return report;
}

UserListsReport SaveUserLists()
{
    UserListsReport report;
    report.phoneBook = g_phoneBook.Save();
    report.groups = g_phoneBookGroups.Save();
    report.messages = g_smsList.Save();
    // These checks need the statuses set by the saves above, so they come last.
    RefusedWithEntries(&report.phoneBook, PcContacts(), "contacts");
    RefusedWithEntries(&report.messages, PcMessages(), "messages");
    RefusedWithEntries(&report.groups, g_phoneBookGroups.NamedGroups(), "group names");
    return report;
}

// Changes nothing, so it can be asked before deciding on a load.
bool UserListsHoldUnloadedEntries()
{
    return (!g_phoneBook.IsLoaded() && PcContacts() > 0) || (!g_smsList.IsLoaded() && PcMessages() > 0) ||
           (!g_phoneBookGroups.IsLoaded() && g_phoneBookGroups.NamedGroups() > 0);
}
