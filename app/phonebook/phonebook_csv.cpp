/**
 * @file phonebook_csv.cpp
 * @brief The phone book as a comma-separated file: export, and import with a column mapping.
 */
#include "phonebook_csv.h"

#include <cstring>

const char kContactNumberChars[] = "0123456789#*+";
const char kDefaultCsvHeader[] = "Name,Group,Mobile,Home,Office,Fax,E-mail,Address,Memo";

namespace {

// How many bytes each field keeps (the widths of the modem's records).
constexpr int kFieldBytes[kCsvFieldCount] = {32, 32, 32, 32, 32, 32, 64, 64, 100};

const char* const kNumberNames[] = {"mobile", "home", "office", "fax"};

std::string Std(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

std::string Lower(const CString& s, const CodePageRules& codePage) { return LowerText(Std(s), codePage); }

// True when a row R duplicates the PC contact P: the same mobile number, or the same name
// (letter case aside) with the same home or office number.
bool Duplicates(const CPerson& r, const CPerson& p, const CodePageRules& codePage)
{
    if (!r.m_mobile.IsEmpty() && r.m_mobile == p.m_mobile)
        return true;
    if (Lower(r.m_name, codePage) != Lower(p.m_name, codePage))
        return false;
    return (!r.m_home.IsEmpty() && r.m_home == p.m_home) || (!r.m_office.IsEmpty() && r.m_office == p.m_office);
}

// The group index of @p name: the index that bears it, else the first free one, which gets
// it; -1 when every index is taken.
int GroupIndexFor(const CString& name, CPhoneBookGroups& groups, std::vector<int>& newGroups)
{
    for (int i = 0; i < kPhoneBookGroups; ++i)
        if (!groups.m_groupNames[i].IsEmpty() && groups.m_groupNames[i] == name)
            return i;
    for (int i = 1; i < kPhoneBookGroups; ++i) {
        if (groups.m_groupNames[i].IsEmpty()) {
            groups.m_groupNames[i] = name;
            newGroups.push_back(i);
            return i;
        }
    }
    return -1;
}

} // namespace

bool IsCsvNumberField(int field) { return field >= kCsvMobile && field <= kCsvNumber4; }

CString CsvNumber(const CString& text)
{
    CString number;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c != '-' && c != ' ' && c != '\t' && c != '(' && c != ')')
            number += c;
    }
    return number;
}

bool IsContactNumber(const CString& number)
{
    for (int i = 0; i < number.GetLength(); ++i)
        if (number[i] == '\0' || std::strchr(kContactNumberChars, number[i]) == nullptr)
            return false;
    return true;
}

CString CutToBytes(const CString& text, int maxBytes, const CodePageRules& codePage)
{
    if (text.GetLength() <= maxBytes)
        return text;
    int end = 0;
    while (end < maxBytes) {
        const bool lead = codePage.isLeadByte != nullptr && codePage.isLeadByte(static_cast<unsigned char>(text[end]));
        const int width = lead ? 2 : 1;
        if (end + width > maxBytes)
            break;
        end += width;
    }
    return text.Left(end);
}

std::string PhoneBookCsvText(const CPersonList& book, const CPhoneBookGroups& groups, const CString& headerText)
{
    std::string text = Std(headerText) + "\r\n";
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr;) {
        const CPerson& p = book.GetNext(pos);
        const bool named = p.m_groupIndex >= 0 && p.m_groupIndex < kPhoneBookGroups &&
                           !groups.m_groupNames[p.m_groupIndex].IsEmpty();
        const CString* fields[kCsvFieldCount] = {&p.m_name,   named ? &groups.m_groupNames[p.m_groupIndex] : &p.m_groupName,
                                                 &p.m_mobile, &p.m_home,
                                                 &p.m_office, &p.m_number4,
                                                 &p.m_text64a, &p.m_text64b,
                                                 &p.m_memo};
        for (int i = 0; i < kCsvFieldCount; ++i) {
            if (i > 0)
                text += ',';
            // A number is written as it stands (its "+" is part of it); the texts, and a number
            // field holding something no number holds, are kept from being read as formulas.
            if (IsCsvNumberField(i) && IsContactNumber(CsvNumber(*fields[i])))
                csvtext::AppendField(text, Std(*fields[i]));
            else
                csvtext::AppendSheetField(text, Std(*fields[i]));
        }
        text += "\r\n";
    }
    return text;
}

DataFileResult ExportPhoneBookCsv(const CString& path, const CPersonList& book, const CPhoneBookGroups& groups,
                                  const CString& headerText)
{
    return WriteWholeFile(path, PhoneBookCsvText(book, groups, headerText));
}

csvtext::Fields CsvHeaderColumns(const std::string& headerLine)
{
    std::vector<csvtext::Record> records;
    if (csvtext::SplitRecords(headerLine, &records) && records.size() == 1)
        return records[0].fields;
    // Not one well-formed line: split at every comma as it stands.
    csvtext::Fields columns(1);
    for (char c : headerLine) {
        if (c == ',')
            columns.emplace_back();
        else
            columns.back() += c;
    }
    return columns;
}

PhoneBookCsvFile ParsePhoneBookCsv(const std::string& bytes, const CString& headerText)
{
    PhoneBookCsvFile file;
    if (bytes.empty()) {
        file.status = PhoneBookCsvFile::empty;
        return file;
    }
    const size_t eol = bytes.find('\n');
    file.headerLine = bytes.substr(0, eol);
    if (!file.headerLine.empty() && file.headerLine.back() == '\r')
        file.headerLine.pop_back();
    const std::string header = Std(headerText);
    if (file.headerLine.compare(0, header.size(), header) != 0 || file.headerLine.size() < header.size()) {
        file.status = PhoneBookCsvFile::badHeader;
        file.message = "Invalid file format";
        return file;
    }
    if (bytes.size() > kMaxPhoneBookCsvBytes) {
        file.status = PhoneBookCsvFile::malformed;
        file.message.Format("Invalid file format: the file is larger than %u KB, more than a phone book holds.\n"
                            "No contact was imported.",
                            static_cast<unsigned>(kMaxPhoneBookCsvBytes / 1024));
        return file;
    }
    size_t badLine = 0;
    std::vector<csvtext::Record> records;
    if (!csvtext::SplitRecords(bytes, &records, &badLine)) {
        file.status = PhoneBookCsvFile::malformed;
        if (bytes.find('\0') != std::string::npos)
            file.message.Format("Invalid file format: line %u holds a NUL character, so this is not a text file.\n"
                                "No contact was imported.",
                                static_cast<unsigned>(badLine));
        else
            file.message.Format("Invalid file format: the quotation mark opened on line %u is never closed.\n"
                                "No contact was imported.",
                                static_cast<unsigned>(badLine));
        return file;
    }
    file.status = PhoneBookCsvFile::ok;
    file.columns = CsvHeaderColumns(file.headerLine);
    // The header is the record of line 1 (its text was checked above, so it is not empty).
    file.rows.assign(records.begin() + 1, records.end());
    return file;
}

PhoneBookCsvFile ReadPhoneBookCsv(const CString& path, const CString& headerText)
{
    std::string bytes;
    // One byte over the limit is enough to know the file is too long.
    const DataFileResult r = ReadWholeFile(path, &bytes, kMaxPhoneBookCsvBytes);
    if (r.status == DataFileResult::damaged) {
        // Longer than the limit: read as much as tells the header, then refuse the rest.
        PhoneBookCsvFile file;
        file.status = PhoneBookCsvFile::malformed;
        file.message.Format("Invalid file format: the file is larger than %u KB, more than a phone book holds.\n"
                            "No contact was imported.",
                            static_cast<unsigned>(kMaxPhoneBookCsvBytes / 1024));
        return file;
    }
    if (!r.Succeeded() || r.status == DataFileResult::missing) {
        PhoneBookCsvFile file;
        file.status = PhoneBookCsvFile::unreadable;
        file.message = "Can't read file";
        return file;
    }
    return ParsePhoneBookCsv(bytes, headerText);
}

CsvColumnMap DefaultCsvColumnMap(int columnCount)
{
    CsvColumnMap map;
    for (int i = 0; i < kCsvFieldCount; ++i)
        map.column[i] = i <= columnCount ? i : -1;
    return map;
}

CString CsvImportResult::UserText() const
{
    CString text;
    if (!refused.empty()) {
        CString head;
        head.Format("%u line(s) of the file were not imported:\n", static_cast<unsigned>(refused.size()));
        text += head;
        constexpr size_t kShown = 10;
        for (size_t i = 0; i < refused.size() && i < kShown; ++i)
            text += CString(refused[i].c_str()) + "\n";
        if (refused.size() > kShown) {
            CString more;
            more.Format("... and %u more.\n", static_cast<unsigned>(refused.size() - kShown));
            text += more;
        }
    }
    if (noGroupRoom > 0) {
        CString more;
        more.Format("%d contact(s) went to the default group: the phone book has no room for more groups.\n",
                    noGroupRoom);
        text += more;
    }
    return text;
}

CsvImportResult ImportPhoneBookCsv(const PhoneBookCsvFile& file, const CsvColumnMap& map, CPersonList& book,
                                   CPhoneBookGroups& groups, const CodePageRules& codePage)
{
    CsvImportResult result;
    if (file.status != PhoneBookCsvFile::ok)
        return result;
    const int columnCount = static_cast<int>(file.columns.size());
    for (const csvtext::Record& row : file.rows) {
        CString value[kCsvFieldCount];
        for (int i = 0; i < kCsvFieldCount; ++i) {
            const int c = map.column[i];
            // "Not Use" and no choice give nothing, whatever the line holds past the header.
            if (c >= 0 && c < columnCount)
                value[i] = CString(csvtext::SheetFieldValue(csvtext::FieldAt(row.fields, static_cast<size_t>(c))).c_str());
            if (IsCsvNumberField(i))
                value[i] = CsvNumber(value[i]);
            value[i] = CutToBytes(value[i], kFieldBytes[i], codePage);
        }
        if (value[kCsvName].IsEmpty()) {
            ++result.withoutName;
            continue;
        }
        std::string why;
        for (int n = 0; n < 4 && why.empty(); ++n) {
            const CString& number = value[kCsvMobile + n];
            if (!IsContactNumber(number))
                why = "line " + std::to_string(row.line) + ": the " + kNumberNames[n] + " number \"" + Std(number) +
                      "\" holds characters other than 0-9, #, * and +";
        }
        if (!why.empty()) {
            result.refused.push_back(why);
            continue;
        }

        CPerson r;
        r.m_storage = kStoragePc;
        r.m_slot = 0;
        r.m_name = value[kCsvName];
        if (value[kCsvGroup].IsEmpty()) {
            r.m_groupIndex = 0;
        } else {
            const int index = GroupIndexFor(CleanGroupName(value[kCsvGroup]), groups, result.newGroups);
            if (index < 0)
                ++result.noGroupRoom;
            r.m_groupIndex = index < 0 ? 0 : index;
        }
        r.m_groupName = groups.m_groupNames[r.m_groupIndex];
        r.m_mobile = value[kCsvMobile];
        r.m_home = value[kCsvHome];
        r.m_office = value[kCsvOffice];
        r.m_number4 = value[kCsvNumber4];
        r.m_text64a = value[kCsvText64a];
        r.m_text64b = value[kCsvText64b];
        r.m_memo = value[kCsvMemo];

        POSITION dup = nullptr;
        for (POSITION pos = book.GetHeadPosition(); pos != nullptr && dup == nullptr;) {
            const POSITION at = pos;
            const CPerson& p = book.GetNext(pos);
            if (p.m_storage == kStoragePc && Duplicates(r, p, codePage))
                dup = at;
        }
        if (dup != nullptr) {
            book.GetAt(dup) = r;
            ++result.replaced;
        } else {
            book.AddTail(r);
            ++result.added;
        }
    }
    return result;
}
