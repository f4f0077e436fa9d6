/**
 * @file group_ops.h
 * @brief The phone book's group commands without their window: naming, renaming and deleting
 *        a group, putting contacts into a group, and the recipients of a group's message.
 *
 * Group 0 is the default group: it keeps its name and cannot be deleted. A group's name holds
 * no "," and no line break (group.dat separates the names by ","); the card keeps 32 bytes of
 * it. Names reach the card through request 71, and contacts of the modem's memory and of the
 * card that change group are written again (request 64), so that the next connect reads back
 * what the PC shows.
 */
#pragma once

#include <afxcore.h>

#include <functional>
#include <vector>

#include "groups.h"
#include "person.h"

/** Writes a group name to the card (request 71); false when it could not be sent (link down). */
using GroupNameWriter = std::function<bool(int index, const CString& name)>;
/** Marks a book's slot as written (a rewrite of that slot went out). */
using SlotMarker = std::function<void(int selector, int slot)>;

/** Why a name cannot be a group's name. */
enum class GroupNameProblem { Ok, Empty, Forbidden, Taken };

/** The texts of the problems (Taken: "Group name already exist"). */
CString GroupNameProblemText(GroupNameProblem problem);

/** @brief Whether @p name may name group @p index (-1: a new group): not empty, clean, not another group's. */
GroupNameProblem CheckGroupName(const CPhoneBookGroups& groups, const CString& name, int index);

/** @brief A group's label in the tree: "name (count)". */
CString GroupLabel(const CString& name, int count);
/**
 * @brief The bare name of a tree label, for editing: the text before the last "(" without the
 * blank before it; a label without a "(" past its start (a new group's) is returned whole.
 */
CString GroupNameFromLabel(const CString& label);

/** @brief The first index without a name (1-19), or -1 when all 20 groups exist. */
int FirstFreeGroup(const CPhoneBookGroups& groups);

/**
 * @brief Names a new group: the first free index gets @p name (and the card gets it through
 * @p writeName). Returns the index, or -1 when the name is refused (@p problem says why) or
 * all groups exist (@p problem Ok).
 */
int CreateGroup(CPhoneBookGroups& groups, const CString& name, const GroupNameWriter& writeName,
                GroupNameProblem* problem = nullptr);

/**
 * @brief Renames group @p index. An empty text (also a cancelled edit) or the same name keeps
 * the name; a name that is another group's or holds "," or a line break is refused (the name
 * stays). True when the name changed.
 */
bool RenameGroup(CPhoneBookGroups& groups, int index, const CString& text, const GroupNameWriter& writeName,
                 GroupNameProblem* problem = nullptr);

/**
 * @brief Deletes group @p index (1-19): its contacts of every storage join the default group;
 * those of the modem's memory and of the card are written again with group 0 (request 64,
 * a rewrite), the name is emptied and an empty name goes to the card. Returns the number of
 * contacts that changed group; -1 for group 0 or an index out of range (nothing changes).
 */
int DeleteGroup(CPersonList& book, CPhoneBookGroups& groups, int index, const GroupNameWriter& writeName,
                const SlotMarker& markSlot);

/**
 * @brief Drop of contacts on group @p index named @p name: each contact not on the card takes
 * the group; one of the modem's memory is written again (request 64 with the new group).
 * Contacts are handled from the last to the first. Returns the old group of the last contact
 * changed, or -1 when none changed.
 */
int MoveContactsToGroup(CPersonList& book, const std::vector<POSITION>& contacts, int index, const CString& name,
                        const SlotMarker& markSlot);

/**
 * @brief The recipient lines of a message to group @p index: the mobile number of each of the
 * group's contacts (of @p storage, -1 for every storage) that has one, in list order.
 */
std::vector<CString> GroupRecipients(const CPersonList& book, int index, int storage);
