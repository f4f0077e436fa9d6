/**
 * @file usage_log.h
 * @brief The data-usage log: one CInternetLog per finished data connection, kept in one text
 *        file per month ("log200911.dat" in the user's folder), and the month's totals and CSV
 *        export shown by the Log form.
 *
 * A line holds start, duration in seconds, bytes received, bytes sent and profile, separated by
 * commas and ending with CR LF. Byte counts are unsigned 64-bit decimals; lines written by
 * earlier versions with negative 32-bit counts are read as the unsigned value they stood for.
 */
#pragma once

#include <afxcore.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data_file.h"
#include "log_text.h"

/** One finished data connection. */
class CInternetLog : public CObject {
public:
    CInternetLog();
    CInternetLog(const CInternetLog& other);
    ~CInternetLog() override;
    CInternetLog& operator=(const CInternetLog& other);

    /** @brief Empties the five texts. */
    void Clear();

    CString m_strStart;    ///< local start "2009-11-30 23:50:00"
    CString m_strDuration; ///< whole seconds
    CString m_strRx;       ///< bytes received
    CString m_strTx;       ///< bytes sent
    CString m_strProfile;  ///< connection profile name
};

/** Totals of a month: seconds, bytes received and sent. */
struct UsageTotals {
    int64_t seconds = 0;
    uint64_t rx = 0;
    uint64_t tx = 0;
};

/** The records of one month. */
class CUsageLogList : public CList<CInternetLog, const CInternetLog&> {
public:
    CUsageLogList() : CList<CInternetLog, const CInternetLog&>(10) {}

    /**
     * @brief Replaces the list with the month's file. A missing file gives an empty month. A
     * damaged file loads nothing and is moved aside (reported); the month then starts empty.
     * A month whose last save failed is saved again first, or kept until its file can be
     * written; its records never go into another month's file.
     */
    DataFileResult Load(const CString& userFolder, int year, int month);
    /** @brief Writes the month's file (an empty month writes an empty file). */
    DataFileResult Save();
    /** @brief Writes again what failed to save (this month, months left before); the failures. */
    std::vector<DataFileResult> SaveUnsaved();
    /** @brief The file's text for the list as it is now. */
    std::string FileText() const;
    /** @brief Replaces the list with the records of a file's text; false when it is damaged. */
    bool ParseFileText(const std::string& text);
    /** @brief The month's totals. */
    UsageTotals Totals() const;
    /** @brief The CSV export: header, one row per record, the total line (CR LF ends). */
    std::string CsvText() const;

    /** @brief The full path of the month's file, set by Load. */
    const CString& FilePath() const { return m_file.Path(); }

private:
    CDataFileKeeper m_file;
    logtext::UnsavedLogs m_unsaved;
    std::string m_skippedLines; ///< lines of the file that hold no record, written back as they were
};

/** @brief "log200911.dat". */
CString UsageFileName(int year, int month);
/** @brief Steps @p month of @p year by @p delta months (-1 or 1), wrapping the year. */
void StepMonth(int& year, int& month, int delta);
/**
 * @brief The local calendar time of @p utcSeconds; false when it cannot be converted.
 * Fields: year, month 1-12, day, hour, minute, second.
 */
bool LocalTimeOf(int64_t utcSeconds, int fields[6]);
/**
 * @brief The record of a connection. Its month goes to @p year / @p month: that of the start
 * time, or the current month when the start cannot be converted (the start then reads
 * "0000-00-00 00:00:00").
 */
CInternetLog MakeInternetLog(uint64_t rx, uint64_t tx, int64_t startUtc, int32_t durationSeconds,
                             const char* profile, int& year, int& month);
/** @brief "%02d:%02d:%02d" of a number of seconds (hours not wrapped). */
CString LengthText(int64_t seconds);
/** @brief A stored duration in seconds, taken as 0 to 2^31-1 (so a month's sum cannot overflow). */
int64_t UsageSeconds(const CString& text);
/** @brief A stored byte count; old negative 32-bit counts give their unsigned value. */
uint64_t ParseByteCount(const CString& text);
/** @brief "2009-11  Time 01:01:01  \r\n Rx 300, Tx 30". */
CString UsageSummaryText(int year, int month, const UsageTotals& totals);
