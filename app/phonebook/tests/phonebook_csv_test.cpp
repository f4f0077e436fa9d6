// The phone book's CSV export and import: round trips of awkward texts through a real file,
// the header and file checks, the column mapping and the import's rules for each row.
#include "phonebook_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

const CString kHeader = "Name,Group,Mobile,Home,Office,Other,Text 1,Text 2,Memo";

CPerson Contact(int storage, const char* name, const char* mobile, int group = 0)
{
    CPerson p;
    p.m_storage = storage;
    p.m_name = name;
    p.m_mobile = mobile;
    p.m_groupIndex = group;
    return p;
}

std::vector<CPerson> Contacts(const CPersonList& book)
{
    std::vector<CPerson> out;
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr;)
        out.push_back(book.GetNext(pos));
    return out;
}

void ExpectSameFields(const CPerson& a, const CPerson& b)
{
    EXPECT_STREQ(a.m_name, b.m_name);
    EXPECT_STREQ(a.m_groupName, b.m_groupName);
    EXPECT_EQ(a.m_groupIndex, b.m_groupIndex) << a.m_name.GetString();
    EXPECT_STREQ(a.m_mobile, b.m_mobile);
    EXPECT_STREQ(a.m_home, b.m_home);
    EXPECT_STREQ(a.m_office, b.m_office);
    EXPECT_STREQ(a.m_number4, b.m_number4);
    EXPECT_STREQ(a.m_text64a, b.m_text64a);
    EXPECT_STREQ(a.m_text64b, b.m_text64b);
    EXPECT_STREQ(a.m_memo, b.m_memo);
}

class PhoneBookCsv : public testing::Test {
protected:
    void SetUp() override
    {
        m_groups.m_groupNames[0] = "Default";
        m_groups.m_groupNames[2] = "Friends";
    }
    // Imports the bytes with the mapping the dialog opens with.
    CsvImportResult Import(const std::string& bytes, CPersonList& book)
    {
        const PhoneBookCsvFile file = ParsePhoneBookCsv(bytes, kHeader);
        EXPECT_EQ(file.status, PhoneBookCsvFile::ok) << file.message.GetString();
        return ImportPhoneBookCsv(file, DefaultCsvColumnMap(static_cast<int>(file.columns.size())), book, m_groups);
    }

    TempFolder m_folder;
    CPhoneBookGroups m_groups;
};

// Texts that a plain comma split would break, through a file and back: nothing changes.
TEST_F(PhoneBookCsv, RoundTripKeepsEveryField)
{
    CPersonList book;
    CPerson a = Contact(kStoragePc, "Smith, John", "+9771234", 2);
    a.m_groupName = "Friends";
    a.m_home = "014*2#";
    a.m_memo = "line one\r\nline \"two\", with comma\nthird";
    a.m_text64a = "=HYPERLINK(\"http://x\")";
    a.m_text64b = "'@already quoted";
    book.AddTail(a);
    CPerson b = Contact(kStorageDevice, "Zo\xEB M\xFCller", "9841000000");
    b.m_office = "01555";
    b.m_number4 = "+12";
    b.m_slot = 7;
    book.AddTail(b);
    CPerson c = Contact(kStorageCard, "\xB0\xA1\xB0\xA2", "9800000001"); // double-byte name
    c.m_text64b = "  blanks kept  ";
    book.AddTail(c);

    const std::string path = m_folder.File("book.csv");
    ASSERT_TRUE(ExportPhoneBookCsv(path.c_str(), book, m_groups, kHeader).Succeeded());
    const std::string bytes = ReadBytes(path);
    // The header, then fields quoted only where they must be, text formulas behind an
    // apostrophe; numbers as they stand.
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n") + 2), std::string(kHeader.GetString()) + "\r\n");
    EXPECT_NE(bytes.find("\"Smith, John\",Friends,+9771234,014*2#,,,\"'=HYPERLINK(\"\"http://x\"\")\","
                         "''@already quoted,\"line one\r\nline \"\"two\"\", with comma\nthird\"\r\n"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("Zo\xEB M\xFCller,Default,9841000000,,01555,+12,,,\r\n"), std::string::npos) << bytes;

    CPersonList back;
    const CsvImportResult r = Import(ReadBytes(path), back);
    EXPECT_EQ(r.added, 3);
    EXPECT_TRUE(r.refused.empty());
    const std::vector<CPerson> got = Contacts(back);
    ASSERT_EQ(got.size(), 3u);
    b.m_groupName = "Default";
    c.m_groupName = "Default";
    const CPerson* want[] = {&a, &b, &c};
    for (size_t i = 0; i < got.size(); ++i) {
        ExpectSameFields(got[i], *want[i]);
        EXPECT_EQ(got[i].m_storage, kStoragePc);
        EXPECT_EQ(got[i].m_slot, 0);
    }

    // The same file again replaces each contact by its mobile number: nothing grows.
    const CsvImportResult again = Import(bytes, back);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.replaced, 3);
    EXPECT_EQ(back.GetCount(), 3);
}

// Numbers as people write them: the export keeps them as they are (no apostrophe before a
// "+"), the import takes them without dashes, blanks and brackets, and every contact comes back.
TEST_F(PhoneBookCsv, NumbersWithPlusDashesAndBlanksComeBack)
{
    CPersonList book;
    CPerson a = Contact(kStoragePc, "Ann", "+82 10-1234-5678");
    a.m_home = "(02) 555 01";
    book.AddTail(a);
    CPerson b = Contact(kStorageDevice, "-Bob", "+1234");
    b.m_memo = " - spaced ";
    b.m_office = "+44 (0)20 7946";
    book.AddTail(b);
    CPerson c = Contact(kStorageCard, "Cy Dee", "010-9");
    c.m_number4 = "*23#";
    book.AddTail(c);
    CPerson odd = Contact(kStoragePc, "Odd", "=1+2");   // no number: guarded like a text
    book.AddTail(odd);

    const std::string path = m_folder.File("book.csv");
    ASSERT_TRUE(ExportPhoneBookCsv(path.c_str(), book, m_groups, kHeader).Succeeded());
    const std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find("\r\nAnn,Default,+82 10-1234-5678,(02) 555 01,,,,,\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\r\n'-Bob,Default,+1234,,+44 (0)20 7946,,,, - spaced \r\n"), std::string::npos) << bytes;

    EXPECT_NE(bytes.find("\r\nOdd,Default,'=1+2,"), std::string::npos) << bytes;

    CPersonList back;
    const CsvImportResult r = Import(bytes, back);
    ASSERT_EQ(r.refused.size(), 1u) << "the odd number is not taken";
    EXPECT_NE(r.refused[0].find("\"=1+2\""), std::string::npos) << r.refused[0];
    EXPECT_EQ(r.added, 3);
    const std::vector<CPerson> got = Contacts(back);
    ASSERT_EQ(got.size(), 3u);
    a.m_mobile = "+821012345678";
    a.m_home = "0255501";
    b.m_office = "+440207946";
    c.m_mobile = "0109";
    a.m_groupName = b.m_groupName = c.m_groupName = "Default";
    const CPerson* want[] = {&a, &b, &c};
    for (size_t i = 0; i < got.size(); ++i)
        ExpectSameFields(got[i], *want[i]);

    // Its own export read again replaces each contact: nothing grows.
    const std::string path2 = m_folder.File("again.csv");
    ASSERT_TRUE(ExportPhoneBookCsv(path2.c_str(), back, m_groups, kHeader).Succeeded());
    const CsvImportResult again = Import(ReadBytes(path2), back);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.replaced, 3);
}

TEST(CsvNumber, DropsDashesBlanksAndBracketsOnly)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"+1 (555) 123-45", "+155512345"}, {"030-123", "030123"}, {" 1\t2 ", "12"},
                 {"*23#", "*23#"}, {"12.3", "12.3"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(CsvNumber(c.in), c.out) << c.in;
}

TEST_F(PhoneBookCsv, ExportOfAnEmptyBookIsTheHeaderAlone)
{
    CPersonList book;
    EXPECT_EQ(PhoneBookCsvText(book, m_groups, kHeader), std::string(kHeader.GetString()) + "\r\n");
}

TEST_F(PhoneBookCsv, FailedExportIsReported)
{
    CPersonList book;
    book.AddTail(Contact(kStoragePc, "Ann", "1"));
    const DataFileResult missingFolder =
        ExportPhoneBookCsv(m_folder.File("no-such-folder/book.csv").c_str(), book, m_groups, kHeader);
    EXPECT_FALSE(missingFolder.Succeeded());
    EXPECT_FALSE(missingFolder.UserText("contacts").IsEmpty());
}

// Files the import refuses as a whole: nothing reaches the book, and the user is told why.
TEST_F(PhoneBookCsv, MalformedFilesImportNothing)
{
    const std::string head = std::string(kHeader.GetString()) + "\r\n";
    const struct {
        const char* what;
        std::string bytes;
        PhoneBookCsvFile::Status status;
        const char* message; // a part of the message
    } cases[] = {
        {"empty file", "", PhoneBookCsvFile::empty, ""},
        {"only the start of the header", "Name,Group,Mob\r\nAnn,,1\r\n", PhoneBookCsvFile::badHeader,
         "Invalid file format"},
        {"another program's file", "First Name,Last Name\r\nAnn,Lee\r\n", PhoneBookCsvFile::badHeader,
         "Invalid file format"},
        {"empty first line", "\r\n" + head, PhoneBookCsvFile::badHeader, "Invalid file format"},
        {"quote never closed", head + "Ann,,1\r\nBob,,2,,,,,,\"memo\r\nCid,,3\r\n", PhoneBookCsvFile::malformed,
         "line 3"},
        {"NUL byte", head + "Ann,,1\r\nB" + std::string(1, '\0') + "b,,2\r\n", PhoneBookCsvFile::malformed, "line 3"},
        {"10 MB", head + std::string(10 * 1024 * 1024, 'x'), PhoneBookCsvFile::malformed, "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_folder.File("in.csv");
        WriteBytes(path, c.bytes);
        const PhoneBookCsvFile file = ReadPhoneBookCsv(path.c_str(), kHeader);
        EXPECT_EQ(file.status, c.status);
        EXPECT_NE(std::string(file.message.GetString()).find(c.message), std::string::npos) << file.message.GetString();
        CPersonList book;
        book.AddTail(Contact(kStoragePc, "Kept", "555"));
        const CsvImportResult r = ImportPhoneBookCsv(file, DefaultCsvColumnMap(9), book, m_groups);
        EXPECT_EQ(r.added + r.replaced, 0);
        ASSERT_EQ(book.GetCount(), 1);
        EXPECT_STREQ(book.GetHead().m_name, "Kept");
    }
    const PhoneBookCsvFile none = ReadPhoneBookCsv(m_folder.File("absent.csv").c_str(), kHeader);
    EXPECT_EQ(none.status, PhoneBookCsvFile::unreadable);
    EXPECT_STREQ(none.message, "Can't read file");
}

TEST_F(PhoneBookCsv, ColumnMapOfTheDialog)
{
    const CsvColumnMap nine = DefaultCsvColumnMap(9);
    const CsvColumnMap five = DefaultCsvColumnMap(5);
    for (int i = 0; i < kCsvFieldCount; ++i) {
        EXPECT_EQ(nine.column[i], i);
        EXPECT_EQ(five.column[i], i < 5 ? i : (i == 5 ? 5 : -1)) << i;
    }
    EXPECT_EQ(CsvHeaderColumns("Name,Mobile,"), (csvtext::Fields{"Name", "Mobile", ""}));
    EXPECT_EQ(CsvHeaderColumns("Name,Name,\"Memo, long\""), (csvtext::Fields{"Name", "Name", "Memo, long"}));
    EXPECT_EQ(CsvHeaderColumns("a,\"b"), (csvtext::Fields{"a", "\"b"}));
}

// Rows of a file that the mapping and the import's rules shape.
TEST_F(PhoneBookCsv, RowsFollowTheMappingAndTheRules)
{
    const std::string bytes = std::string(kHeader.GetString()) +
                              "\r\n"
                              "Ann\r\n"                                    // line 2: short line
                              ",Friends,111\r\n"                           // 3: no name
                              "Bob,Friends,22x33\r\n"                      // 4: a letter in a number
                              "Cid,,333,,,,,,memo,extra,fields,999\r\n"   // 5: extra fields
                              "Dan,Work,444,12.3\r\n"                      // 6: a dot in a number
                              "Eve,\"Team, A\r\nB\",555\r\n";              // 7: group with comma/line break
    const std::string longName(40, 'n');
    const std::string longMemo(150, 'm');
    const std::string more = longName + ",Work,666,,,,,," + longMemo + "\r\n";
    CPersonList book;
    const CsvImportResult r = Import(bytes + more, book);
    EXPECT_EQ(r.withoutName, 1);
    ASSERT_EQ(r.refused.size(), 2u);
    EXPECT_NE(r.refused[0].find("line 4: the mobile number \"22x33\""), std::string::npos) << r.refused[0];
    EXPECT_NE(r.refused[1].find("line 6: the home number \"12.3\""), std::string::npos) << r.refused[1];
    EXPECT_NE(std::string(r.UserText().GetString()).find("2 line(s)"), std::string::npos);
    EXPECT_EQ(r.added, 4);

    const std::vector<CPerson> got = Contacts(book);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_STREQ(got[0].m_name, "Ann");
    EXPECT_EQ(got[0].m_groupIndex, 0);            // empty group: the default group
    EXPECT_STREQ(got[0].m_groupName, "Default");
    EXPECT_STREQ(got[1].m_memo, "memo");          // the fields past the header stay out
    EXPECT_STREQ(got[2].m_groupName, "Team  A  B"); // cleaned for group.dat
    EXPECT_STREQ(got[3].m_name, longName.substr(0, 32).c_str());
    EXPECT_STREQ(got[3].m_memo, longMemo.substr(0, 100).c_str());
    // Groups named by no index take the first free ones, each once ("Work" of line 6 was refused).
    EXPECT_EQ(got[2].m_groupIndex, 1);
    EXPECT_EQ(got[3].m_groupIndex, 3);
    EXPECT_STREQ(m_groups.m_groupNames[3], "Work");
    EXPECT_EQ(r.newGroups, (std::vector<int>{1, 3}));
}

// "Not Use" and an unchosen field stay empty, also on lines with more items than the header.
TEST_F(PhoneBookCsv, NotUseColumnsStayEmpty)
{
    const std::string bytes = std::string(kHeader.GetString()) + "\r\nAnn,Friends,111,222,333,444,t1,t2,memo,x,y\r\n";
    const PhoneBookCsvFile file = ParsePhoneBookCsv(bytes, kHeader);
    ASSERT_EQ(file.status, PhoneBookCsvFile::ok);
    CsvColumnMap map = DefaultCsvColumnMap(9);
    map.column[kCsvHome] = 9;     // "Not Use"
    map.column[kCsvMemo] = 10;    // a column the header does not have
    map.column[kCsvText64a] = -1; // nothing chosen
    map.column[kCsvOffice] = kCsvMobile; // one column for two fields
    CPersonList book;
    ImportPhoneBookCsv(file, map, book, m_groups);
    ASSERT_EQ(book.GetCount(), 1);
    const CPerson& p = book.GetHead();
    EXPECT_STREQ(p.m_home, "");
    EXPECT_STREQ(p.m_memo, "");
    EXPECT_STREQ(p.m_text64a, "");
    EXPECT_STREQ(p.m_office, "111");
    EXPECT_STREQ(p.m_text64b, "t2");
}

TEST_F(PhoneBookCsv, DuplicatesReplacePcContactsOnly)
{
    CPersonList book;
    CPerson jo = Contact(kStoragePc, "Jo Lee", "100");
    jo.m_home = "200";
    book.AddTail(jo);
    CPerson dev = Contact(kStorageDevice, "Dev", "300");
    book.AddTail(dev);
    CPerson office = Contact(kStoragePc, "Max", "");
    office.m_office = "400";
    book.AddTail(office);
    const std::string bytes = std::string(kHeader.GetString()) +
                              "\r\n"
                              "JO LEE,,101,200\r\n"  // name in other case + same home: replaces
                              "Dev,,300\r\n"        // same mobile as a device contact: new PC contact
                              "Moe,,,,400\r\n"      // same office, other name: new
                              "max,,,,400,9\r\n";    // same office and name: replaces
    const CsvImportResult r = Import(bytes, book);
    EXPECT_EQ(r.replaced, 2);
    EXPECT_EQ(r.added, 2);
    const std::vector<CPerson> got = Contacts(book);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_STREQ(got[0].m_name, "JO LEE");
    EXPECT_STREQ(got[0].m_mobile, "101");
    EXPECT_EQ(got[1].m_storage, kStorageDevice);
    EXPECT_STREQ(got[2].m_number4, "9");
    EXPECT_STREQ(got[3].m_name, "Dev");
    EXPECT_EQ(got[3].m_storage, kStoragePc);
    EXPECT_STREQ(got[4].m_name, "Moe");
}

TEST_F(PhoneBookCsv, NewGroupWithoutRoomGoesToTheDefaultGroup)
{
    for (int i = 1; i < kPhoneBookGroups; ++i)
        m_groups.m_groupNames[i].Format("G%d", i);
    CPersonList book;
    const CsvImportResult r = Import(std::string(kHeader.GetString()) + "\r\nAnn,Brand new,1\r\nBob,G7,2\r\n", book);
    EXPECT_EQ(r.noGroupRoom, 1);
    EXPECT_TRUE(r.newGroups.empty());
    EXPECT_EQ(book.GetHead().m_groupIndex, 0);
    EXPECT_EQ(book.GetTail().m_groupIndex, 7);
    EXPECT_FALSE(r.UserText().IsEmpty());
}

TEST(CutToBytes, NeverSplitsADoubleByteCharacter)
{
    CodePageRules dbcs;
    dbcs.isLeadByte = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    const CString text = "ab\xB0\xA1\xB0\xA2";
    EXPECT_STREQ(CutToBytes(text, 3, dbcs), "ab");
    EXPECT_STREQ(CutToBytes(text, 4, dbcs), "ab\xB0\xA1");
    EXPECT_STREQ(CutToBytes(text, 3, CodePageRules()), "ab\xB0");
    EXPECT_STREQ(CutToBytes(text, 10, dbcs), text);
}

TEST(ContactNumber, AllowsWhatTheContactDialogAllows)
{
    EXPECT_TRUE(IsContactNumber(""));
    EXPECT_TRUE(IsContactNumber("+977*12#0"));
    for (const char* bad : {"12 3", "12-3", "(01)", "12a", "1.5"})
        EXPECT_FALSE(IsContactNumber(bad)) << bad;
}

} // namespace
