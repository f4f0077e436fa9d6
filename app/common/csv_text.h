/**
 * @file csv_text.h
 * @brief Comma-separated text as spreadsheets write it: the lines of the log files and of the
 *        CSV exports and imports.
 *
 * A field that holds a comma, a double quote or a line break is written in double quotes with
 * its quotes doubled; every other field is written as it is, so files that never quoted read
 * the same. Bytes pass unchanged: the text is in the program's ANSI code page.
 */
#pragma once

#include <string>
#include <vector>

namespace csvtext {

/** The fields of one line. */
using Fields = std::vector<std::string>;

/** One record of a file with the number (from 1) of the text line it begins on. */
struct Record {
    Fields fields;
    size_t line = 0;
};

/** Appends @p field to @p line, quoted when it must be. */
void AppendField(std::string& line, const std::string& field);

/**
 * Like AppendField, for a file a spreadsheet opens: a field that begins with "=", "+", "-" or
 * "@" is written behind an apostrophe, so it is shown as text and never run as a formula.
 */
void AppendSheetField(std::string& line, const std::string& field);

/** A field as AppendSheetField wrote it, read back: the apostrophe it added is dropped. */
std::string SheetFieldValue(const std::string& field);

/**
 * Splits a whole text into records (CR LF or LF line ends; a quoted field may hold line
 * breaks); empty lines are skipped. Returns false when the text cannot be comma-separated
 * text: it holds a NUL byte or ends inside a quoted field; @p badLine is then the line where
 * the fault begins.
 */
bool SplitRecords(const std::string& text, std::vector<Record>* records, size_t* badLine = nullptr);

/** Field @p i of a line, empty when the line has fewer. */
std::string FieldAt(const Fields& fields, size_t i);

} // namespace csvtext
