/**
 * @file log_text.h
 * @brief The comma-separated lines of the log files (calllog.dat, the monthly usage files) and
 *        of the CSV export.
 *
 * A field that holds a comma, a double quote or a line break is written in double quotes with
 * its quotes doubled, as spreadsheets do; every other field is written as it is, so files of
 * earlier versions (which never quoted) read the same.
 */
#pragma once

#include <afxcore.h>

#include <functional>
#include <string>
#include <vector>

#include "csv_text.h"
#include "data_file.h"

namespace logtext {

/** The fields of one line. */
using Fields = csvtext::Fields;

using csvtext::AppendField;
using csvtext::AppendSheetField;
using csvtext::FieldAt;

/**
 * Splits a whole file into lines of fields (see csvtext::SplitRecords). Returns false when
 * the text cannot be a log file: it holds a NUL byte or ends inside a quoted field.
 */
bool SplitLines(const std::string& text, std::vector<Fields>* lines);

/**
 * A line the reader skips (it holds no record the program can show), as the file held it, so
 * that a save writes it again. Empty for a line with no text in any field.
 */
std::string SkippedLine(const Fields& fields);

/**
 * Reads the text log @p fileName of @p folder under @p file's rule: @p clear empties the list,
 * @p parse fills it (false: the file is damaged, and @p file moves it aside; the log then
 * starts from what @p parse kept and can be saved as a new file).
 */
DataFileResult LoadLogFile(CDataFileKeeper& file, const CString& folder, const CString& fileName,
                           const std::function<void()>& clear, const std::function<bool(const std::string&)>& parse);
/** Writes @p text under @p file's rule; @p what names the records in a refusal. */
DataFileResult SaveLogFile(CDataFileKeeper& file, LPCSTR what, const std::string& text);

/**
 * A log whose last save failed holds records no file has. Before the list takes another file
 * (another month, another user) it is written once more; when that fails too its text is kept
 * here, written again when its file is loaded next and at exit, so that it is never dropped.
 */
class UnsavedLogs {
public:
    /**
     * @brief Before @p file loads @p folder / @p fileName: a failed list of another file is
     * saved with @p save again, or kept with its @p text; @p file then forgets it.
     */
    void BeforeLoad(CDataFileKeeper& file, const CString& folder, const CString& fileName,
                    const std::function<DataFileResult()>& save, const std::string& text);
    /** @brief The kept text of a file (removed from here), or false when none is kept. */
    bool Take(const CString& path, std::string* text);
    /** @brief Writes every kept text; those that fail stay. The failures, for the user. */
    std::vector<DataFileResult> WriteAll();
    /** @brief WriteAll, then the list of @p file once more with @p save when its last save
     *  failed. The failures, for the user. */
    std::vector<DataFileResult> WriteAllAndRetry(const CDataFileKeeper& file,
                                                 const std::function<DataFileResult()>& save);
    bool Empty() const { return m_texts.empty(); }

private:
    std::vector<std::pair<CString, std::string>> m_texts;
};

/**
 * Loads @p fileName of @p folder into a list: the text @p unsaved kept for that file when there
 * is one (and then saves the list at once with @p save), else the file.
 */
DataFileResult LoadLogFileOrUnsaved(CDataFileKeeper& file, UnsavedLogs& unsaved, const CString& folder,
                                    const CString& fileName, const std::function<void()>& clear,
                                    const std::function<bool(const std::string&)>& parse,
                                    const std::function<DataFileResult()>& save);

inline std::string Std(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

} // namespace logtext
