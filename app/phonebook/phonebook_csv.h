/**
 * @file phonebook_csv.h
 * @brief The phone book as a comma-separated file, for other programs: export, and import
 *        with a column mapping.
 *
 * The file is text in the ANSI code page, lines ended by CR LF. The first line is the header
 * (the export writes the program's header text, which an import must find at the file's
 * start); every further line is one contact in nine columns: name, group, mobile, home,
 * office, fourth number, first text, second text, memo. Fields are written as spreadsheets
 * write them (csv_text.h), so commas, quotes and line breaks survive the round trip; a text
 * field that a spreadsheet would run as a formula is written behind an apostrophe, which the
 * import drops again. Numbers are written as they stand (a number field holding what no number
 * holds is guarded like a text). The import takes a number without its
 * dashes, blanks and brackets ("+1 (555) 123-45" is "+155512345").
 *
 * An import adds the rows to the PC's contacts: a row that duplicates a PC contact replaces
 * it, the others are appended. A file that is not a phone-book file imports nothing.
 */
#pragma once

#include <afxcore.h>

#include <string>
#include <vector>

#include "code_page.h"
#include "csv_text.h"
#include "data_file.h"
#include "groups.h"
#include "person.h"

/** The columns of a phone-book file, in the order the export writes them. */
enum PhoneBookCsvField {
    kCsvName,
    kCsvGroup,
    kCsvMobile,
    kCsvHome,
    kCsvOffice,
    kCsvNumber4,
    kCsvText64a,
    kCsvText64b,
    kCsvMemo,
    kCsvFieldCount
};

/**
 * The header line the export writes when the language library has none of its own (the
 * English library's text); the import then looks for the same.
 */
extern const char kDefaultCsvHeader[];

/** A file longer than this is not taken for a phone book (about 20000 contacts). */
constexpr size_t kMaxPhoneBookCsvBytes = 2 * 1024 * 1024;

/** The characters a contact's number may hold (those the contact dialog lets the user type). */
extern const char kContactNumberChars[];
/** @brief True when every character of @p number is one of kContactNumberChars. */
bool IsContactNumber(const CString& number);
/** @brief True for the columns that hold numbers (mobile, home, office, fourth number). */
bool IsCsvNumberField(int field);
/** @brief A number column's text as a contact's number: without "-", blanks and brackets. */
CString CsvNumber(const CString& text);

/** @brief @p text cut to at most @p maxBytes bytes, never inside a double-byte character. */
CString CutToBytes(const CString& text, int maxBytes, const CodePageRules& codePage);

/**
 * @brief The bytes of the export: the header line @p headerText, then every contact of
 * @p book, PC, device and card alike, in list order. The group column holds the current name
 * of the contact's group (its own group text when the group has none).
 */
std::string PhoneBookCsvText(const CPersonList& book, const CPhoneBookGroups& groups, const CString& headerText);
/** @brief Writes the export to @p path (by way of a temporary file); the result says why not. */
DataFileResult ExportPhoneBookCsv(const CString& path, const CPersonList& book, const CPhoneBookGroups& groups,
                                  const CString& headerText);

/** A phone-book file read and checked, before any contact is taken from it. */
struct PhoneBookCsvFile {
    enum Status {
        ok,
        empty,      ///< no line at all: the import ends quietly
        badHeader,  ///< the first line is not the header
        malformed,  ///< not comma-separated text (a NUL byte, a quote never closed), or too long
        unreadable, ///< the file could not be opened or read
    };
    Status status = empty;
    CString message;                       ///< what the user is told (empty for ok and empty)
    std::string headerLine;                ///< the first line as it is in the file
    csvtext::Fields columns;               ///< the header's column names
    std::vector<csvtext::Record> rows;     ///< the contact lines, header excluded
};

/** @brief Checks and splits the bytes of a file; @p headerText is the header the export writes. */
PhoneBookCsvFile ParsePhoneBookCsv(const std::string& bytes, const CString& headerText);
/** @brief Reads @p path (at most kMaxPhoneBookCsvBytes) and parses it. */
PhoneBookCsvFile ReadPhoneBookCsv(const CString& path, const CString& headerText);

/**
 * @brief The column names of a header line: the items between commas, empty ones included,
 * and the rest after the last comma (a quoted name may hold a comma).
 */
csvtext::Fields CsvHeaderColumns(const std::string& headerLine);

/**
 * The column feeding each of the nine fields: 0 to N - 1 a column of a header of N columns;
 * any other value (N for "Not Use", -1 for none chosen) leaves the field empty on every line.
 */
struct CsvColumnMap {
    int column[kCsvFieldCount];
};
/** @brief The mapping the dialog opens with: field i from column i, "Not Use" at N, none past it. */
CsvColumnMap DefaultCsvColumnMap(int columnCount);

/** What an import did. */
struct CsvImportResult {
    int added = 0;            ///< rows appended as new PC contacts
    int replaced = 0;         ///< rows that replaced a PC contact they duplicate
    int withoutName = 0;      ///< rows skipped because their name is empty
    int noGroupRoom = 0;      ///< rows whose new group found no free index (put in group 0)
    std::vector<std::string> refused; ///< "line N: why" of each row not imported
    std::vector<int> newGroups;       ///< group indices the import named

    /** @brief What the user must be told: the rows refused and groups that found no room; else empty. */
    CString UserText() const;
};

/**
 * @brief Takes the contact rows of @p file into @p book through @p map. A row without a name
 * is skipped; a row whose numbers hold other characters than kContactNumberChars is refused
 * and told in the result. Texts longer than a field keeps are cut (name, group and numbers 32
 * bytes, texts 64, memo 100). An empty group is the default group 0; a group named by no index
 * takes the first free one (its name is cleaned of commas and line breaks).
 */
CsvImportResult ImportPhoneBookCsv(const PhoneBookCsvFile& file, const CsvColumnMap& map, CPersonList& book,
                                   CPhoneBookGroups& groups, const CodePageRules& codePage = CodePageRules());
