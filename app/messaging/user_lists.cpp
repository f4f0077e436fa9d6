/**
 * @file user_lists.cpp
 * @brief Loading and saving the current user's PC lists.
 */
#include "user_lists.h"

#include "groups.h"
#include "person.h"
#include "sms_list.h"

namespace {

bool IsError(const DataFileResult& r)
{
    return r.status == DataFileResult::damaged || r.status == DataFileResult::failed;
}

} // namespace

bool UserListsReport::AllOk() const
{
    return !IsError(phoneBook) && !IsError(groups) && !IsError(messages);
}

CString UserListsReport::ErrorText() const
{
    CString text;
    for (const DataFileResult* r : {&phoneBook, &groups, &messages}) {
        if (!IsError(*r))
            continue;
        if (!text.IsEmpty())
            text += "\r\n";
        text += r->message;
    }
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
    return report;
}
