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

} // namespace logtext
