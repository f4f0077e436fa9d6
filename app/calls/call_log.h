/**
 * @file call_log.h
 * @brief The call log: the record CCallLog, the one list theCallLogList and its file calllog.dat.
 *
 * calllog.dat is a text file in the user's folder, one line per record in list order:
 * type, name, number, date-time and duration, separated by commas, each line ending with CR LF.
 * The slot is not saved. Fields holding a comma, quote or line break are quoted (log_text.h).
 */
#pragma once

#include <afxcore.h>

#include <string>
#include <vector>

#include "data_file.h"
#include "log_text.h"

/** The party text of a record whose number is empty (and the phone book is not). */
extern const char kIdUnavailable[];
/** The type of a modem entry of a kind the program does not know is this plus its kind (it is
 *  kept in the log, shown on the all-calls tab without a picture). */
constexpr int kUnknownKindType = 100;
/** Durations of the entries of a three-way call and of a waiting call. */
extern const char kThreeWayCall[];
extern const char kCallWaiting[];

/** One call of the call history. */
class CCallLog : public CObject {
public:
    CCallLog();
    CCallLog(const CCallLog& other);
    ~CCallLog() override;
    CCallLog& operator=(const CCallLog& other);

    /** @brief Empties the four texts and sets slot and type to 0. */
    void Clear();

    CString m_strName;     ///< empty for records from the device; filled when saved
    CString m_strNumber;   ///< the other party's number (at most 32 characters)
    CString m_strDateTime; ///< "2009-11-05 18:04:31"
    CString m_strDuration; ///< "01:02:03", "3-way call" or "Call waiting"
    int m_nSlot;           ///< slot in the device list (0-39); never saved
    int m_nType;           ///< device list 0, 1 or 2 (2 = missed); kUnknownKindType + the kind for an
                           ///< entry of a kind the program does not know; from the file any integer
};

/** The call log of the current user, in arrival order. */
class CCallLogList : public CList<CCallLog, const CCallLog&> {
public:
    CCallLogList() : CList<CCallLog, const CCallLog&>(10) {}

    /**
     * @brief Replaces the list with the user's calllog.dat. A missing file gives an empty log
     * (never the previous user's calls). A damaged or unreadable file loads nothing and is moved
     * aside (reported); the log then starts empty. While the last save of the same file failed,
     * the list in memory is kept instead of being read again; another user's unsaved list is
     * saved again first, or kept until its file can be written.
     */
    DataFileResult Load(const CString& userFolder);
    /** @brief Writes the whole list, naming unnamed records from the phone book. */
    DataFileResult Save();
    /** @brief Writes again what failed to save (this list, another user's left before); the
     *  failures. */
    std::vector<DataFileResult> SaveUnsaved();
    /** @brief True once Load has read the user's file (or found none). */
    bool IsLoaded() const { return m_file.IsLoaded(); }
    /** @brief Forgets the user: empties the list and blocks Save until the next Load. */
    void Unload();

    /** @brief The file's text for the list as it is now. */
    std::string FileText() const;
    /** @brief Replaces the list with the records of a file's text; false when it is damaged. */
    bool ParseFileText(const std::string& text);

    /** @brief True when @p pos is a record of the list now (a row filled before a reload is not). */
    bool Holds(POSITION pos) const;
    /** @brief Removes the records at @p positions (any order, duplicates allowed). */
    void RemovePositions(const std::vector<POSITION>& positions);

    /** @brief The full path of calllog.dat, set by Load. */
    const CString& FilePath() const { return m_file.Path(); }

private:
    CDataFileKeeper m_file;
    logtext::UnsavedLogs m_unsaved;
    std::string m_skippedLines; ///< lines of the file that hold no record, written back as they were
};

/** The one call log of the program. */
extern CCallLogList theCallLogList;

/**
 * @brief Whether two numbers are the same line: each without a leading "+" and the zeros after
 * it, they are equal, or the shorter (of at least 7 characters) is the end of the longer. So
 * "+82 1012345678", "00821012345678" and "01012345678" are one line; a blank breaks the match.
 */
bool SameCaller(const CString& a, const CString& b);

/**
 * @brief The name of the caller of @p number from g_phoneBook, the one rule for every place
 * that names a caller: empty when nobody matches or the book is empty, kIdUnavailable for an
 * empty number. Contacts in book order, each its mobile, home and office number (SameCaller);
 * the first match wins. @p pKind, when given, receives which number matched: 0 mobile, 1 home,
 * 2 office, -1 none.
 */
CString LookupCallerName(const CString& number, int* pKind = nullptr);

/** @brief The party text of a record: "(name) number", the number, or kIdUnavailable. */
CString CallPartyText(const CCallLog& record);

/** @brief The sort label of a type on the all-calls tab: "   1" to "   5", "   ?" beyond. */
const char* CallTypeLabel(int type);
