/**
 * @file csv_text.cpp
 * @brief Comma-separated text as spreadsheets write it.
 */
#include "csv_text.h"

#include <algorithm>

namespace csvtext {

// Turns fields into comma-separated text and back. The two append functions add one field to a
// line and leave commas and line ends to the caller; SplitRecords undoes the quoting in one pass
// over a whole text. The apostrophe guard is a separate layer that SplitRecords leaves in place,
// so a reader of guarded text still has to pass its fields through SheetFieldValue.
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

// A field a spreadsheet would run as a formula, also behind apostrophes (so that a field that
// itself begins with one reads back unchanged).
static bool NeedsGuard(const std::string& field)
{
    const size_t first = field.find_first_not_of('\'');
    if (first == std::string::npos)
        return false;
    const char c = field[first];
    return c == '=' || c == '+' || c == '-' || c == '@';
}

void AppendSheetField(std::string& line, const std::string& field)
{
    if (NeedsGuard(field))
        AppendField(line, "'" + field);
    else
        AppendField(line, field);
}

std::string SheetFieldValue(const std::string& field)
{
    // The apostrophe goes only when the rest would have been guarded: '=1 gives =1, while 'tis
    // stays whole.
    if (!field.empty() && field[0] == '\'' && NeedsGuard(field.substr(1)))
        return field.substr(1);
    return field;
}

bool SplitRecords(const std::string& text, std::vector<Record>* records, size_t* badLine)
{
    records->clear();
    size_t line = 1;        // text line of the current character
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        if (badLine != nullptr)
            *badLine = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(nul), '\n'));
        return false;
    }
    Record rec;
    std::string field;
    bool quoted = false;     // inside a quoted field
    bool lineStarted = false;
    size_t quoteLine = 0;    // where the open quoted field began
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A line break inside quotes belongs to the field but still counts, which keeps the
            // line numbers of later records right.
            if (c == '\n')
                ++line;
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                quoted = false;
            continue;
        }
        if (!lineStarted)
            rec.line = line;
        // A quote opens a quoted field only at the field's start; in a"b it is an ordinary
        // character.
        if (c == '"' && field.empty()) {
            quoted = true;
            quoteLine = line;
            // Without this flag a line holding just "" would pass for an empty line and be
            // skipped.
            lineStarted = true;
        } else if (c == ',') {
            rec.fields.push_back(field);
            field.clear();
            lineStarted = true;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r')
                ++i;
            if (lineStarted || !field.empty()) {
                rec.fields.push_back(field);
                records->push_back(rec);
            }
            ++line;
            rec = Record();
            field.clear();
            lineStarted = false;
        } else {
            field += c;
            lineStarted = true;
        }
    }
    if (quoted) {
        if (badLine != nullptr)
            *badLine = quoteLine;
        return false;
    }
    // The last record may lack a line end.
    if (lineStarted || !field.empty()) {
        rec.fields.push_back(field);
        records->push_back(rec);
    }
    return true;
}

std::string FieldAt(const Fields& fields, size_t i) { return i < fields.size() ? fields[i] : std::string(); }

} // namespace csvtext
