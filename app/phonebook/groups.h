/**
 * @file groups.h
 * @brief The 20 phone-book group names and their file "group.dat".
 *
 * group.dat is one text line: the 20 names in index order, each followed by ",", then
 * "\r\r\n" (the line end written through a text-mode stream). A reader takes the first line
 * and splits it at ","; whatever follows the 20th comma is ignored. Group 0's stored text has
 * no meaning: it is always named by the default group's text.
 *
 * A name may therefore hold neither "," nor a line break: names are cleaned where they enter
 * the program (typed by the user, read from the card) and again when the file is written.
 */
#pragma once

#include <afxcore.h>

#include "data_file.h"
#include "person.h"

/** The characters a group name cannot hold: "," and the line-break characters. */
extern const char kGroupNameForbidden[];

/** @brief True when @p name holds none of kGroupNameForbidden (nor a NUL byte). */
bool IsValidGroupName(const CString& name);
/** @brief @p name with every forbidden character (and NUL) replaced by a blank. */
CString CleanGroupName(const CString& name);

/** The group names and member counts that the phone-book form shows. */
class CPhoneBookGroups {
public:
    CPhoneBookGroups() = default;

    /**
     * @brief Reads group.dat from the user's folder; zeroes the counters. Without a file the
     * names stay as they were; a damaged file is moved aside, one that cannot be opened is left
     * as it is (CDataFileKeeper). Names given before the first load stay over the file's.
     * Group 0 is named @p defaultGroupName in every case.
     */
    DataFileResult Load(const CString& userFolder, const CString& defaultGroupName);
    /** @brief Writes group.dat; refused while the names were not loaded for this user. */
    DataFileResult Save();
    bool IsLoaded() const { return m_file.IsLoaded(); }
    bool LastSaveFailed() const { return m_file.LastSaveFailed(); }
    /** @brief How many groups other than group 0 have a name. */
    int NamedGroups() const;
    /** @brief Forgets the user's names and blocks Save until the next Load. */
    void Unload();

    /** @brief The bytes of group.dat for the current names. */
    std::string FileBytes() const;
    /** @brief Takes the names from the bytes of a group.dat; false when it holds no line. */
    bool ParseFileBytes(const std::string& bytes);

    CString m_groupNames[kPhoneBookGroups];
    int m_groupCounts[kPhoneBookGroups] = {};
    CString m_filePath; ///< full path of group.dat, set by Load

private:
    CDataFileKeeper m_file;
};

/** The group names of the current user (shown and edited by the phone-book form). */
extern CPhoneBookGroups g_phoneBookGroups;
