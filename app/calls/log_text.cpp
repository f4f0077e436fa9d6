/**
 * @file log_text.cpp
 * @brief The comma-separated lines of the log files and of the CSV export.
 */
#include "log_text.h"

#include <utility>

namespace logtext {

// The records are split into a local vector first and their fields moved out, not copied. Since
// the output list is emptied before the split, a false result leaves it empty rather than holding
// lines of an earlier file.
bool SplitLines(const std::string& text, std::vector<Fields>* lines)
{
    std::vector<csvtext::Record> records;
    lines->clear();
    if (!csvtext::SplitRecords(text, &records))
        return false;
    lines->reserve(records.size());
    for (csvtext::Record& r : records)
        lines->push_back(std::move(r.fields));
    return true;
}

// Joins the fields again through AppendField, so quoting is redone where needed: the fields a and
// b,c give a,"b,c" and a line break. Two empty fields give an empty string instead of a lone
// comma, so blank lines are not carried along from save to save.
std::string SkippedLine(const Fields& fields)
{
    bool any = false;
    for (const std::string& f : fields)
        any = any || !f.empty();
    if (!any)
        return std::string();
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        AppendField(line, fields[i]);
    }
    return line + "\r\n";
}

DataFileResult LoadLogFile(CDataFileKeeper& file, const CString& folder, const CString& fileName,
                           const std::function<void()>& clear, const std::function<bool(const std::string&)>& parse)
{
    constexpr ULONGLONG kMaxLogBytes = 16 * 1024 * 1024;
    // The parser runs only on bytes that were read successfully; any other read status goes back
    // to the keeper unchanged. Only a parser that returns false turns a good read into a damaged
    // file.
    return file.Load(folder, fileName.GetString(), clear, [&parse](const CString& path) {
        std::string bytes;
        DataFileResult r = ReadWholeFile(path, &bytes, kMaxLogBytes);
        if (r.status == DataFileResult::ok && !parse(bytes)) {
            r.status = DataFileResult::damaged;
            r.message = "it is not a log file this program wrote";
        }
        return r;
    });
}

DataFileResult SaveLogFile(CDataFileKeeper& file, LPCSTR what, const std::string& text)
{
    return file.Save(what, [&text](const CString& path) { return WriteWholeFile(path, text); });
}

void UnsavedLogs::BeforeLoad(CDataFileKeeper& file, const CString& folder, const CString& fileName,
                             const std::function<DataFileResult()>& save, const std::string& text)
{
    // Nothing needs rescuing when no file is loaded, when its last save succeeded, or when the
    // same file is about to be loaded again.
    if (!file.IsLoaded() || !file.LastSaveFailed() || file.Path() == DataFilePath(folder, fileName.GetString()))
        return;
    const CString path = file.Path();
    // The text must have been built from the list before this call, because the later load clears
    // the list. It is kept under the old path, read before Unload.
    if (!save().Succeeded())
        m_texts.emplace_back(path, text);
    file.Unload();
}

bool UnsavedLogs::Take(const CString& path, std::string* text)
{
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it) {
        if (it->first.CompareNoCase(path) != 0)
            continue;
        *text = it->second;
        // Erasing invalidates the iterator, so the text is copied out first and the loop is left
        // at once.
        m_texts.erase(it);
        return true;
    }
    return false;
}

std::vector<DataFileResult> UnsavedLogs::WriteAll()
{
    std::vector<DataFileResult> failed;
    std::vector<std::pair<CString, std::string>> left;
    for (const auto& t : m_texts) {
        DataFileResult r = WriteWholeFile(t.first, t.second);
        r.path = t.first;
        if (!r.Succeeded()) {
            failed.push_back(r);
            left.push_back(t);
        }
    }
    // Only the failed texts remain, so a later call tries just those again.
    m_texts.swap(left);
    return failed;
}

std::vector<DataFileResult> UnsavedLogs::WriteAllAndRetry(const CDataFileKeeper& file,
                                                          const std::function<DataFileResult()>& save)
{
    std::vector<DataFileResult> failed = WriteAll();
    if (file.LastSaveFailed()) {
        const DataFileResult r = save();
        if (!r.Succeeded())
            failed.push_back(r);
    }
    return failed;
}

DataFileResult LoadLogFileOrUnsaved(CDataFileKeeper& file, UnsavedLogs& unsaved, const CString& folder,
                                    const CString& fileName, const std::function<void()>& clear,
                                    const std::function<bool(const std::string&)>& parse,
                                    const std::function<DataFileResult()>& save)
{
    std::string text;
    if (!unsaved.Take(DataFilePath(folder, fileName.GetString()), &text))
        return LoadLogFile(file, folder, fileName, clear, parse);
    // The records that no file holds yet come back with their file and are written now; a
    // failure leaves the list unsaved, to be kept again.
    DataFileResult loaded = file.Load(folder, fileName.GetString(), clear, [&](const CString&) {
        DataFileResult r;
        r.status = parse(text) ? DataFileResult::ok : DataFileResult::damaged;
        return r;
    });
    // Saving comes after the load because the keeper must already hold the new path, and the list
    // the parsed records. A save problem outranks the load result, since these records are still
    // in no file.
    const DataFileResult saved = save();
    return saved.IsProblem() ? saved : loaded;
}

} // namespace logtext
