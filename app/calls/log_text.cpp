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

std::string FieldAt(const Fields& fields, size_t i) { return i < fields.size() ? fields[i] : std::string(); }

} // namespace logtext
