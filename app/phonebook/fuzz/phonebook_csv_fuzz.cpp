// libFuzzer: any bytes as a phone-book CSV file. What the import takes keeps its limits, and its
// export reads back field for field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "phonebook_csv.h"

// Puts the default header line before the input bytes, so that they reach the parser as data rows,
// and imports the parsed rows into an empty book. The contacts kept are checked against the
// limits, then written out as CSV and parsed again. The second parse must give one row for each
// contact, in list order, with equal fields; a broken rule ends the run with abort, while input
// the parser refuses is simply skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CString header = kDefaultCsvHeader;
    const std::string bytes = std::string(header.GetString()) + "\r\n" +
                              std::string(reinterpret_cast<const char*>(data), size);
    const PhoneBookCsvFile file = ParsePhoneBookCsv(bytes, header);
    if (file.status != PhoneBookCsvFile::ok)
        return 0;
    CPersonList book;
    CPhoneBookGroups groups;
    groups.m_groupNames[0] = "Default";
    ImportPhoneBookCsv(file, DefaultCsvColumnMap(static_cast<int>(file.columns.size())), book, groups);
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr;) {
        const CPerson& p = book.GetNext(pos);
        // The group index is checked here because the comparison below uses it to look up the
        // group's name.
        if (p.m_name.IsEmpty() || p.m_name.GetLength() > 32 || p.m_memo.GetLength() > 100 ||
            !IsContactNumber(p.m_mobile) || p.m_groupIndex < 0 || p.m_groupIndex >= kPhoneBookGroups)
            std::abort();
    }
    const std::string once = PhoneBookCsvText(book, groups, header);
    const PhoneBookCsvFile again = ParsePhoneBookCsv(once, header);
    if (again.status != PhoneBookCsvFile::ok || again.rows.size() != static_cast<size_t>(book.GetCount()))
        std::abort();
    POSITION pos = book.GetHeadPosition();
    // The row count was checked against the book, so pos moves in step with the rows and can't run
    // past the end.
    for (const csvtext::Record& row : again.rows) {
        const CPerson& p = book.GetNext(pos);
        const CString* fields[] = {&p.m_name,   &groups.m_groupNames[p.m_groupIndex], &p.m_mobile,
                                   &p.m_home,   &p.m_office,                          &p.m_number4,
                                   &p.m_text64a, &p.m_text64b,                        &p.m_memo};
        if (row.fields.size() != kCsvFieldCount)
            std::abort();
        for (int i = 0; i < kCsvFieldCount; ++i)
            if (csvtext::SheetFieldValue(row.fields[static_cast<size_t>(i)]) != fields[i]->GetString())
                std::abort();
    }
    return 0;
}
