/**
 * @file user_lists.h
 * @brief Loading and saving the current user's PC lists in one step: the contacts
 *        (pbook.dat), the group names (group.dat) and the messages (sms.dat).
 *
 * The application object calls LoadUserLists when a user's data is loaded and SaveUserLists
 * at exit and before a change of user. A list is saved only when it was loaded for the
 * current user, so an empty list never overwrites a file that was not read.
 */
#pragma once

#include <afxcore.h>

#include "data_file.h"

/** What became of the three files. */
struct UserListsReport {
    DataFileResult phoneBook;
    DataFileResult groups;
    DataFileResult messages;

    /** @brief True when no file was damaged and no read or write failed. */
    bool AllOk() const;
    /** @brief The messages of the files that were damaged or failed, one a line. */
    CString ErrorText() const;
};

/**
 * @brief Loads g_phoneBook, g_phoneBookGroups and g_smsList from the user's folder.
 * @param defaultGroupName the name of group 0 (the language library's default-group text)
 */
UserListsReport LoadUserLists(const CString& userFolder, const CString& defaultGroupName);

/** @brief Saves the lists that were loaded; lists that were not are left alone. */
UserListsReport SaveUserLists();
