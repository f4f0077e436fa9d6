/**
 * @file contact_rules.h
 * @brief What the add/edit dialog accepts, and the contact it stores, without any window.
 *
 * Each storage keeps its own fields: the PC and the device book keep every field; the card
 * keeps the name, the mobile number and the second 64-byte text only (its contacts are in the
 * default group). Fields a storage cannot keep neither count for its rules nor reach it.
 *
 * The checks, in order: a name; no "," in the name; a number (the card: a mobile number; the
 * others: one of mobile, home and office); the mobile number not already held by another
 * contact of the same storage ("0123" and "123" are one number).
 */
#pragma once

#include <afxcore.h>

#include "person.h"

/** Why a contact is refused, or Ok. */
enum class ContactProblem { Ok, NoName, CommaInName, NoMobile, NoNumber, Registered };

/** What the user typed (and chose) in the dialog. */
struct ContactInput {
    int storage = kStoragePc;
    CString name;
    int groupIndex = 0; ///< the group chosen, or -1 for none
    CString groupName;
    CString mobile;
    CString home;
    CString office;
    CString number4;
    CString text64a;
    CString text64b;
    CString memo;
};

/** @brief True when storage @p storage keeps the fields beyond name, mobile and text64b. */
inline bool StorageKeepsExtraFields(int storage)
{
    return storage != kStorageCard;
}

/**
 * @brief Whether @p number (leading zeros aside) is a mobile, home or office number of a
 * contact of @p storage in @p book. An empty number never is. @p except (a contact being
 * edited) is not looked at.
 */
bool IsNumberRegistered(const CPersonList& book, int storage, const CString& number, POSITION except = nullptr);

/**
 * @brief The first check the input fails, or Ok.
 * @param editing the contact being edited (its position in @p book), or null for a new one
 * @param mobileBefore the edited contact's mobile number as it was loaded
 */
ContactProblem CheckContact(const ContactInput& in, const CPersonList& book, POSITION editing = nullptr,
                            const CString& mobileBefore = CString());

/**
 * @brief The contact to store: @p base (the edited contact, or an empty one) with the input's
 * fields that its storage keeps; the others are empty. Every storage keeps the group; one
 * outside 0-19 is group 0.
 */
CPerson BuildContact(const ContactInput& in, const CPerson& base);
