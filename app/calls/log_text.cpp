/**
 * @file log_text.cpp
 * @brief The comma-separated lines of the log files and of the CSV export.
 */
#include "log_text.h"

namespace logtext {

void AppendField(std::string& line, const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

void AppendSheetField(std::string& line, const std::string& field)
{
    if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@'))
        AppendField(line, "'" + field);
    else
        AppendField(line, field);
}

bool SplitLines(const std::string& text, std::vector<Fields>* lines)
{
    lines->clear();
    if (text.find('\0') != std::string::npos)
        return false;
    Fields fields;
    std::string field;
    bool quoted = false;     // inside a quoted field
    bool lineStarted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                quoted = false;
            continue;
        }
        if (c == '"' && field.empty()) {
            quoted = true;
            lineStarted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
            lineStarted = true;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r')
                ++i;
            if (lineStarted || !field.empty()) {
                fields.push_back(field);
                lines->push_back(fields);
            }
            fields.clear();
            field.clear();
            lineStarted = false;
        } else {
            field += c;
            lineStarted = true;
        }
    }
    if (quoted)
        return false;
    if (lineStarted || !field.empty()) {
        fields.push_back(field);
        lines->push_back(fields);
    }
    return true;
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

std::string FieldAt(const Fields& fields, size_t i) { return i < fields.size() ? fields[i] : std::string(); }

} // namespace logtext
