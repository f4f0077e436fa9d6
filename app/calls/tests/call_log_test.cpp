// calllog.dat: exact bytes, names from the phone book, the reading rules, damaged and missing
// files, failed saves, and removal of chosen records. Real files in a temporary folder.
#include "call_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../phonebook/tests/temp_folder.h"
#include "person.h"

namespace {

CCallLog Call(int type, const char* name, const char* number, const char* when, const char* length = "00:01:02")
{
    CCallLog r;
    r.m_nType = type;
    r.m_strName = name;
    r.m_strNumber = number;
    r.m_strDateTime = when;
    r.m_strDuration = length;
    return r;
}

void AddContact(const char* name, const char* mobile, const char* home = "", const char* office = "")
{
    CPerson p;
    p.m_name = name;
    p.m_mobile = mobile;
    p.m_home = home;
    p.m_office = office;
    g_phoneBook.AddTail(p);
}

class CallLogFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_phoneBook.RemoveAll();
        ASSERT_EQ(DataFileResult::missing, theCallLogList.Load(dir.Path().c_str()).status);
    }
    void TearDown() override
    {
        theCallLogList.Unload();
        g_phoneBook.RemoveAll();
    }
    std::string FileBytes() const { return ReadBytes(dir.File("calllog.dat")); }

    TempFolder dir;
};

TEST_F(CallLogFile, WritesEveryRecordAsOneLineAndReadsItBack)
{
    theCallLogList.AddTail(Call(0, "", "5551234", "2009-11-05 18:04:31", "01:02:03"));
    theCallLogList.AddTail(Call(2, "Ann", "0123456789", "2009-11-06 08:00:00", "3-way call"));
    theCallLogList.AddTail(Call(1, "Smith, John", "555", "2009-11-07 09:00:00", "Call waiting"));
    theCallLogList.AddTail(Call(1, "Say \"hi\"\r\nthere", "556", "2009-11-08 10:00:00"));
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Save().status);
    EXPECT_EQ("0,,5551234,2009-11-05 18:04:31,01:02:03\r\n"
              "2,Ann,0123456789,2009-11-06 08:00:00,3-way call\r\n"
              "1,\"Smith, John\",555,2009-11-07 09:00:00,Call waiting\r\n"
              "1,\"Say \"\"hi\"\"\r\nthere\",556,2009-11-08 10:00:00,00:01:02\r\n",
              FileBytes());

    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    ASSERT_EQ(4, theCallLogList.GetCount());
    std::vector<CCallLog> got;
    for (POSITION pos = theCallLogList.GetHeadPosition(); pos != nullptr;)
        got.push_back(theCallLogList.GetNext(pos));
    EXPECT_STREQ("Smith, John", got[2].m_strName);
    EXPECT_STREQ("555", got[2].m_strNumber);
    EXPECT_STREQ("Call waiting", got[2].m_strDuration);
    EXPECT_STREQ("Say \"hi\"\r\nthere", got[3].m_strName);
    EXPECT_EQ(2, got[1].m_nType);
    EXPECT_EQ(0, got[1].m_nSlot);
}

// The name a record without one is saved with, from the phone book (the record in memory
// keeps its empty name).
TEST_F(CallLogFile, NamesUnnamedRecordsFromThePhoneBook)
{
    struct Case {
        const char* what;
        bool emptyBook;
        const char* number;
        const char* savedName;
    };
    const Case cases[] = {
        {"empty book: no name", true, "5551234", ""},
        {"empty book: empty number stays unnamed", true, "", ""},
        {"empty number", false, "", "ID Unavailable"},
        {"home number with the country code for its 0", false, "+97123456789", "Home Owner"},
        {"... and with the international prefix", false, "0097123456789", "Home Owner"},
        {"first contact of two wins", false, "0700000001", "First"},
        {"short numbers match exactly", false, "1234", "Short"},
        {"short number is not a suffix match", false, "91234", ""},
        {"nobody", false, "999", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_phoneBook.RemoveAll();
        if (!c.emptyBook) {
            AddContact("Home Owner", "111", "0123456789");
            AddContact("First", "", "", "0700000001");
            AddContact("Second", "0700000001");
            AddContact("Short", "1234");
        }
        theCallLogList.RemoveAll();
        theCallLogList.AddTail(Call(0, "", c.number, "2009-11-05 18:04:31"));
        ASSERT_EQ(DataFileResult::ok, theCallLogList.Save().status);
        EXPECT_TRUE(theCallLogList.GetHead().m_strName.IsEmpty());
        EXPECT_EQ(std::string("0,") + c.savedName + "," + c.number + ",2009-11-05 18:04:31,00:01:02\r\n", FileBytes());
        ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
        EXPECT_STREQ(c.savedName, theCallLogList.GetHead().m_strName);
    }
}

TEST_F(CallLogFile, ReadsLinesByTheReadingRules)
{
    WriteBytes(dir.File("calllog.dat"), "7,,5551234,,00:01:02\r\n"        // no date-time: skipped, kept
                                        "x,Bob,555,2009-01-01 00:00:00\r\n" // type 0; no duration
                                        " -3,A,1,2009-01-02 00:00:00,d,extra,more\n"
                                        "99999999999,B,2,2009-01-03 00:00:00,e\r\n"
                                        "\r\n");
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    ASSERT_EQ(3, theCallLogList.GetCount());
    POSITION pos = theCallLogList.GetHeadPosition();
    const CCallLog a = theCallLogList.GetNext(pos);
    EXPECT_EQ(0, a.m_nType);
    EXPECT_STREQ("Bob", a.m_strName);
    EXPECT_STREQ("", a.m_strDuration);
    const CCallLog b = theCallLogList.GetNext(pos);
    EXPECT_EQ(-3, b.m_nType);
    EXPECT_STREQ("d", b.m_strDuration);
    const CCallLog c = theCallLogList.GetNext(pos);
    EXPECT_STREQ("e", c.m_strDuration);
    // Types outside the label table get a label of their own, never one past the table.
    for (int type : {-3, 5, c.m_nType})
        EXPECT_STREQ("   ?", CallTypeLabel(type));
    EXPECT_STREQ("   1", CallTypeLabel(0));
    EXPECT_STREQ("   5", CallTypeLabel(4));

    // The skipped line is the user's all the same: the next save writes it again.
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Save().status);
    EXPECT_EQ(0u, FileBytes().find("7,,5551234,,00:01:02\r\n")) << FileBytes();
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Load(dir.Path().c_str()).status);
    EXPECT_EQ(3, theCallLogList.GetCount());
}

TEST_F(CallLogFile, MissingFileAtAChangeOfUserStartsAnEmptyLog)
{
    theCallLogList.AddTail(Call(0, "", "5551234", "2009-11-05 18:04:31"));
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Save().status);
    TempFolder other;
    EXPECT_EQ(DataFileResult::missing, theCallLogList.Load(other.Path().c_str()).status);
    EXPECT_EQ(0, theCallLogList.GetCount());
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Save().status);
    EXPECT_EQ("", ReadBytes(other.File("calllog.dat")));
    EXPECT_EQ("0,,5551234,2009-11-05 18:04:31,00:01:02\r\n", FileBytes());
}

TEST_F(CallLogFile, DamagedFileIsReportedAndMovedAsideBeforeANewLogIsSaved)
{
    const std::string cases[] = {std::string("0,,1,2009-01-01 00:00:00,x\r\n\0\0", 31),
                                 "0,\"open quote,1,2009-01-01 00:00:00,x\r\n"};
    for (const std::string& bytes : cases) {
        WriteBytes(dir.File("calllog.dat"), bytes);
        const DataFileResult r = theCallLogList.Load(dir.Path().c_str());
        EXPECT_EQ(DataFileResult::damaged, r.status);
        EXPECT_NE(-1, r.UserText("calls").Find("calllog.dat"));
        ASSERT_FALSE(r.keptAs.IsEmpty());
        EXPECT_EQ(0, theCallLogList.GetCount());
        theCallLogList.AddTail(Call(0, "", "1", "2009-01-01 00:00:00"));
        EXPECT_EQ(DataFileResult::ok, theCallLogList.Save().status);
        EXPECT_EQ("0,,1,2009-01-01 00:00:00,00:01:02\r\n", FileBytes());
        EXPECT_EQ(bytes, ReadBytes(r.keptAs.GetString()));  // the damaged file is kept whole
    }
}

TEST_F(CallLogFile, FailedSaveIsReportedAndTheListIsKept)
{
    theCallLogList.AddTail(Call(0, "", "1", "2009-01-01 00:00:00"));
    ASSERT_EQ(DataFileResult::ok, theCallLogList.Save().status);
    // A folder where the file should be cannot be replaced: the save fails and says so, and
    // the list is kept rather than read again over itself.
    ASSERT_EQ(0, std::remove(dir.File("calllog.dat").c_str()));
    std::filesystem::create_directory(dir.File("calllog.dat"));
    WriteBytes(dir.File("calllog.dat") + "/inside", "x");
    theCallLogList.AddTail(Call(1, "", "2", "2009-01-02 00:00:00"));
    const DataFileResult r = theCallLogList.Save();
    EXPECT_EQ(DataFileResult::failed, r.status);
    EXPECT_FALSE(r.message.IsEmpty());
    EXPECT_EQ("x", ReadBytes(dir.File("calllog.dat") + "/inside"));
    EXPECT_EQ(DataFileResult::kept, theCallLogList.Load(dir.Path().c_str()).status);
    EXPECT_EQ(2, theCallLogList.GetCount());
}

// Removing chosen records by position removes exactly those, in whatever order the rows
// showing them were sorted; removing every position empties the list.
TEST_F(CallLogFile, RemovesExactlyTheChosenRecords)
{
    std::vector<POSITION> pos;
    for (int i = 0; i < 6; ++i) {
        CString when;
        when.Format("2009-01-0%d 00:00:00", i + 1);
        pos.push_back(theCallLogList.AddTail(Call(0, "", std::to_string(i).c_str(), when)));
    }
    // Rows sorted newest first, walked from the last row: positions of records 1 and 4.
    theCallLogList.RemovePositions({pos[1], pos[4], pos[1]});
    std::string left;
    for (POSITION p = theCallLogList.GetHeadPosition(); p != nullptr;)
        left += theCallLogList.GetNext(p).m_strNumber.GetString();
    EXPECT_EQ("0235", left);
    theCallLogList.RemovePositions({pos[5], pos[3], pos[2], pos[0]});
    EXPECT_EQ(0, theCallLogList.GetCount());
}

// One rule names the caller everywhere (the call popup, the Voice Call form, the call log, the
// message list): leading "+" and zeros do not count, so a line is found in its national and
// international forms; the first contact in book order wins, mobile before home before office.
TEST(CallerNames, OneRuleForEveryNumberForm)
{
    g_phoneBook.RemoveAll();
    AddContact("Ann", "01012345678");
    AddContact("Bob", "", "+8221234567");
    AddContact("Cat", "", "", "76543210");
    AddContact("Short", "1234");
    AddContact("Blank", "8210 8765 4321");
    AddContact("First", "", "", "0700000001");
    AddContact("Second", "0700000001");
    const struct {
        const char* number;
        const char* name;
        int kind;
    } cases[] = {
        {"+821012345678", "Ann", 0},    // country code in place of the 0
        {"00821012345678", "Ann", 0},   // ... after the international prefix
        {"01012345678", "Ann", 0},
        {"1012345678", "Ann", 0},
        {"021234567", "Bob", 1},        // national form of a number stored with its country code
        {"0076543210", "Cat", 2},       // leading zeros of the received number
        {"0000000000", "", -1},         // nothing left once the zeros are gone
        {"1234", "Short", 0},           // short numbers only when equal
        {"01234", "Short", 0},
        {"91234", "", -1},
        {"00821087654321", "", -1},     // a blank inside the stored number breaks the match
        {"0700000001", "First", 2},     // the first contact in book order
        {"5550000", "", -1},
        {"", "ID Unavailable", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        int kind = 9;
        EXPECT_STREQ(c.name, LookupCallerName(c.number, &kind));
        EXPECT_EQ(c.kind, kind);
    }
    g_phoneBook.RemoveAll();
    EXPECT_STREQ("", LookupCallerName("01012345678"));
    EXPECT_STREQ("", LookupCallerName(""));
}

TEST(CallParty, TextsOfTheCallerColumn)
{
    g_phoneBook.RemoveAll();
    EXPECT_STREQ("5551234", CallPartyText(Call(0, "", "5551234", "t")));
    EXPECT_STREQ("", CallPartyText(Call(0, "", "", "t")));
    AddContact("Garage", "5551234");
    EXPECT_STREQ("(Garage) 5551234", CallPartyText(Call(0, "", "5551234", "t")));
    EXPECT_STREQ("(Ann) 5551234", CallPartyText(Call(0, "Ann", "5551234", "t")));
    EXPECT_STREQ("ID Unavailable", CallPartyText(Call(0, "", "", "t")));
    EXPECT_STREQ("ID Unavailable", CallPartyText(Call(0, "ID Unavailable", "", "t")));
    g_phoneBook.RemoveAll();
}

} // namespace
