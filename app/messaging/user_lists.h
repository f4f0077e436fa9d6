/**
 * @file user_lists.h
 * @brief Loading and saving the current user's PC lists in one step: the contacts
 *        (pbook.dat), the group names (group.dat) and the messages (sms.dat).
 *
 * The application object calls LoadUserLists when a user's data is loaded and SaveUserLists
 * at exit and before a change of user. Each file follows the rule of CDataFileKeeper: a damaged
 * file is moved aside and reported, one that cannot be opened is reported and left as it is, a
 * save that fails is reported, and a list whose save failed is kept rather than read again.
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
    /**
     * @brief What the user is told about the files that could not be read or written, one
     * paragraph each; the phone book's begins with @p phoneBookLead when that is not empty.
     */
    CString ErrorText(const CString& phoneBookLead = CString()) const;
};

/**
 * @brief Loads g_phoneBook, g_phoneBookGroups and g_smsList from the user's folder.
 * @param defaultGroupName the name of group 0 (the language library's default-group text)
 */
UserListsReport LoadUserLists(const CString& userFolder, const CString& defaultGroupName);

/**
 * @brief Saves the lists that were loaded. A list that was never loaded is not saved; when it
 * holds PC entries all the same (entered with no user folder), that is reported as a failure.
 */
UserListsReport SaveUserLists();

/**
 * @brief True when a list was never loaded but holds PC entries or group names (they need a load
 * and a save).
 */
bool UserListsHoldUnloadedEntries();
