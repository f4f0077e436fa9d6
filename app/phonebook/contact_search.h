/**
 * @file contact_search.h
 * @brief Looking contacts up by one field, and what the search dialog hands on: the numbers of
 *        a contact by kind and the recipient text of the compose form.
 *
 * A search result is a copy of each contact found, not a reference into g_phoneBook: the book
 * can lose its modem and card contacts while a dialog shows the result (the modem goes away),
 * and a copy stays valid whatever happens to the book.
 */
#pragma once

#include <afxcore.h>

#include <vector>

#include "code_page.h"
#include "groups.h"
#include "person.h"

/** The fields a search can look in (the entries of the search dialog's field box, in order). */
enum ContactSearchField {
    kSearchName,
    kSearchAllNumbers, ///< the mobile number from its start, home and office anywhere in them
    kSearchMobile,
    kSearchGroup,      ///< the name of the contact's group
    kSearchText64a,
    kSearchHome,
    kSearchOffice,
    kSearchNumber4,
    kSearchText64b,
    kSearchMemo,
    kSearchFieldCount
};

/** Number kinds; a set of kinds is their sum (0 to 111). */
enum NumberKind { kKindMobile = 1, kKindHome = 10, kKindOffice = 100 };

/** @brief The name of group @p index, empty for an index outside 0-19. */
CString GroupNameOf(const CPhoneBookGroups& groups, int index);

/**
 * @brief The contacts of @p book, in list order, whose @p field begins with @p text (letter case
 * aside; an empty text finds every contact). For kSearchAllNumbers a contact is found when its
 * mobile number begins with the text or its home or office number holds it anywhere. Each
 * contact is found once.
 */
std::vector<CPerson> SearchContacts(const CPersonList& book, const CPhoneBookGroups& groups, int field,
                                    const CString& text, const CodePageRules& codePage = CodePageRules());

/** @brief The set of kinds whose number the contact has (1 mobile + 10 home + 100 office). */
int NumberKindsOf(const CPerson& contact);
/** @brief The contact's number of one kind (1, 10 or 100); empty for another value. */
CString NumberOfKind(const CPerson& contact, int kind);

/**
 * @brief A line of the compose form's recipient list: the number without "-", then, when the
 * contact has a name, a blank and the name in parentheses.
 */
CString RecipientText(const CString& number, const CString& name);
