/**
 * @file log_text.cpp
 * @brief The comma-separated lines of the log files and of the CSV export.
 */
#include "log_text.h"

#include <utility>

namespace logtext {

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

DataFileResult LoadLogFile(const CString& folder, const CString& fileName, CString& path, bool& loaded,
                           const std::function<bool(const std::string&)>& parse)
{
    constexpr ULONGLONG kMaxLogBytes = 16 * 1024 * 1024;
    loaded = false;
    path.Empty();
    DataFileResult r = CheckUserFolder(folder, fileName.GetString());
    if (!r.Succeeded())
        return r;
    path = DataFilePath(folder, fileName.GetString());
    std::string bytes;
    r = ReadWholeFile(path, &bytes, kMaxLogBytes);
    if (r.status == DataFileResult::missing) {
        loaded = true;
        return r;
    }
    if (!r.Succeeded())
        return r;
    if (!parse(bytes)) {
        r.status = DataFileResult::damaged;
        r.message.Format("%s is damaged and was not read; it is left as it is.", path.GetString());
        return r;
    }
    loaded = true;
    return r;
}

DataFileResult SaveLogFile(bool loaded, const CString& path, const std::string& text)
{
    if (!loaded) {
        DataFileResult r;
        r.status = DataFileResult::notLoaded;
        r.path = path;
        return r;
    }
    return WriteWholeFile(path, text);
}

} // namespace logtext
