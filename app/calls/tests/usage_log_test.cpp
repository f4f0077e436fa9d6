// The monthly usage files, the month's totals and summary, and the CSV export: exact bytes,
// 64-bit counts, months, damaged files. Real files in a temporary folder; local time is UTC.
#include "usage_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "../../phonebook/tests/temp_folder.h"
#include "log_text.h"

namespace {

void UseUtc()
{
#ifdef _WIN32
    _putenv("TZ=UTC0");
    _tzset();
#else
    setenv("TZ", "UTC", 1);
    tzset();
#endif
}

CInternetLog Usage(const char* start, const char* seconds, const char* rx, const char* tx, const char* profile)
{
    CInternetLog r;
    r.m_strStart = start;
    r.m_strDuration = seconds;
    r.m_strRx = rx;
    r.m_strTx = tx;
    r.m_strProfile = profile;
    return r;
}

TEST(UsageLog, ConnectionGoesToTheMonthItStartedInAndIsSavedAsALine)
{
    UseUtc();
    TempFolder dir;
    int year = 0, month = 0;
    // 2009-11-30 23:50:00, 20 minutes, counts past 32 bits.
    const CInternetLog r = MakeInternetLog(5000000000ULL, 3000000000ULL, 1259625000, 1200, "Home, \"fast\"", year, month);
    EXPECT_EQ(2009, year);
    EXPECT_EQ(11, month);
    CUsageLogList list;
    ASSERT_EQ(DataFileResult::missing, list.Load(dir.Path().c_str(), year, month).status);
    list.AddTail(r);
    ASSERT_EQ(DataFileResult::ok, list.Save().status);
    EXPECT_EQ("2009-11-30 23:50:00,1200,5000000000,3000000000,\"Home, \"\"fast\"\"\"\r\n",
              ReadBytes(dir.File("log200911.dat")));
    ASSERT_EQ(DataFileResult::ok, list.Load(dir.Path().c_str(), 2009, 11).status);
    ASSERT_EQ(1, list.GetCount());
    EXPECT_STREQ("Home, \"fast\"", list.GetHead().m_strProfile);
    EXPECT_EQ(5000000000ULL, list.Totals().rx);

    // A start that cannot be converted files the record under the current month, never month 0.
    const CInternetLog bad = MakeInternetLog(1, 2, -5, 3, nullptr, year, month);
    EXPECT_GE(year, 2020);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_STREQ("0000-00-00 00:00:00", bad.m_strStart);
    EXPECT_STREQ("", bad.m_strProfile);
}

TEST(UsageLog, MonthsStepAcrossTheYear)
{
    struct Case {
        int year, month, delta, wantYear, wantMonth;
    };
    const Case cases[] = {{2010, 1, -1, 2009, 12}, {2009, 12, 1, 2010, 1}, {2009, 6, 1, 2009, 7}, {2009, 6, -1, 2009, 5}};
    for (const Case& c : cases) {
        int y = c.year, m = c.month;
        StepMonth(y, m, c.delta);
        EXPECT_EQ(c.wantYear, y);
        EXPECT_EQ(c.wantMonth, m);
    }
    EXPECT_STREQ("log200912.dat", UsageFileName(2009, 12));
}

TEST(UsageLog, LoaderSkipsLinesWithoutStartKeepsThemInTheFileAndKeepsShortLines)
{
    TempFolder dir;
    WriteBytes(dir.File("log200911.dat"), ",1,2,3,p\r\n2009-11-01 10:00:00,60,100\r\n2009-11-02 10:00:00,5,-5,7,p,x\n");
    CUsageLogList list;
    ASSERT_EQ(DataFileResult::ok, list.Load(dir.Path().c_str(), 2009, 11).status);
    ASSERT_EQ(2, list.GetCount());
    EXPECT_STREQ("", list.GetHead().m_strTx);
    EXPECT_STREQ("", list.GetHead().m_strProfile);
    EXPECT_STREQ("p", list.GetTail().m_strProfile);
    // An old file's negative 32-bit count stands for its unsigned value.
    const UsageTotals t = list.Totals();
    EXPECT_EQ(65, t.seconds);
    EXPECT_EQ(100ULL + 4294967291ULL, t.rx);
    EXPECT_EQ(7ULL, t.tx);
    // The line without a start is not shown, but the next save keeps it.
    ASSERT_EQ(DataFileResult::ok, list.Save().status);
    EXPECT_EQ(",1,2,3,p\r\n2009-11-01 10:00:00,60,100,,\r\n2009-11-02 10:00:00,5,-5,7,p\r\n",
              ReadBytes(dir.File("log200911.dat")));
}

TEST(UsageLog, LeavingAMonthWithoutAFileCreatesAnEmptyOne)
{
    TempFolder dir;
    CUsageLogList list;
    ASSERT_EQ(DataFileResult::missing, list.Load(dir.Path().c_str(), 2010, 1).status);
    ASSERT_EQ(DataFileResult::ok, list.Save().status);
    EXPECT_TRUE(Exists(dir.File("log201001.dat")));
    EXPECT_EQ("", ReadBytes(dir.File("log201001.dat")));
}

TEST(UsageLog, DamagedMonthIsReportedAndMovedAside)
{
    TempFolder dir;
    const std::string bytes = "2009-11-01 10:00:00,60,\"100\r\n";
    WriteBytes(dir.File("log200911.dat"), bytes);
    CUsageLogList list;
    const DataFileResult r = list.Load(dir.Path().c_str(), 2009, 11);
    EXPECT_EQ(DataFileResult::damaged, r.status);
    EXPECT_NE(-1, r.UserText("connection records").Find("log200911.dat"));
    ASSERT_FALSE(r.keptAs.IsEmpty());
    EXPECT_EQ(bytes, ReadBytes(r.keptAs.GetString()));
    EXPECT_EQ(DataFileResult::ok, list.Save().status);
    EXPECT_EQ("", ReadBytes(dir.File("log200911.dat")));
}

TEST(UsageLog, SummaryAndCsvExport)
{
    CUsageLogList list;
    list.AddTail(Usage("2009-11-01 10:00:00", "61", "100", "10", "Home"));
    list.AddTail(Usage("2009-11-02 11:00:00", "3600", "200", "20", "Work"));
    EXPECT_STREQ("2009-11  Time 01:01:01  \r\n Rx 300, Tx 30", UsageSummaryText(2009, 11, list.Totals()));
    EXPECT_EQ("Date/Time,Call time,Rx,Tx,Profile\r\n"
              "2009-11-01 10:00:00,00:01:01,100,10,Home\r\n"
              "2009-11-02 11:00:00,01:00:00,200,20,Work\r\n"
              "Total, 01:01:01, 300, 30,\r\n",
              list.CsvText());

    // Profiles that would break a column or run as a formula are exported as plain text.
    CUsageLogList odd;
    odd.AddTail(Usage("2009-11-03 12:00:00", "1", "4294967296", "0", "=HYPERLINK(\"x\")"));
    odd.AddTail(Usage("2009-11-04 12:00:00", "1", "1", "1", "a,b\r\nc"));
    odd.AddTail(Usage("2009-11-05 12:00:00", "1", "1", "1", "-1+2"));
    std::vector<logtext::Fields> rows;
    ASSERT_TRUE(logtext::SplitLines(odd.CsvText(), &rows));
    ASSERT_EQ(5u, rows.size());
    for (size_t i = 1; i <= 3; ++i)
        EXPECT_EQ(5u, rows[i].size()) << i;
    EXPECT_EQ("'=HYPERLINK(\"x\")", rows[1][4]);
    EXPECT_EQ("4294967296", rows[1][2]);
    EXPECT_EQ("a,b\r\nc", rows[2][4]);
    EXPECT_EQ("'-1+2", rows[3][4]);
    EXPECT_EQ("Total", rows[4][0]);
    EXPECT_EQ(" 4294967298", rows[4][2]);
}

TEST(UsageLog, LengthTextDoesNotWrapHours)
{
    // Stored values out of range cannot overflow the month's sums.
    CUsageLogList list;
    list.AddTail(Usage("2009-11-01 10:00:00", "99999999999999999999", "18446744073709551615", "1", ""));
    list.AddTail(Usage("2009-11-01 11:00:00", "2147483647", "5", "-1", ""));
    list.AddTail(Usage("2009-11-01 12:00:00", "-5", "0", "0", ""));
    const UsageTotals t = list.Totals();
    EXPECT_EQ(2LL * 2147483647LL, t.seconds);
    EXPECT_EQ(UINT64_MAX, t.rx);
    EXPECT_EQ(4294967296ULL, t.tx);
    EXPECT_STREQ("00:00:00", LengthText(0));
    EXPECT_STREQ("27:46:40", LengthText(100000));
}

} // namespace

// A month whose save failed keeps its records to itself: the next month's record goes to the
// next month's file only, and the failed month is written as soon as its file can be.
TEST(UsageLog, AFailedMonthNeverTakesAnotherMonthsRecords)
{
    TempFolder dir;
    CUsageLogList list;
    ASSERT_EQ(DataFileResult::missing, list.Load(dir.Path().c_str(), 2009, 11).status);
    std::filesystem::create_directory(dir.File("log200911.dat"));   // cannot be written
    list.AddTail(Usage("2009-11-30 23:50:00", "60", "1", "2", "A"));
    ASSERT_EQ(DataFileResult::failed, list.Save().status);

    // Another month: its file, its records.
    ASSERT_EQ(DataFileResult::missing, list.Load(dir.Path().c_str(), 2009, 12).status);
    EXPECT_EQ(0, list.GetCount());
    list.AddTail(Usage("2009-12-01 00:10:00", "70", "3", "4", "B"));
    ASSERT_EQ(DataFileResult::ok, list.Save().status);
    EXPECT_EQ("2009-12-01 00:10:00,70,3,4,B\r\n", ReadBytes(dir.File("log200912.dat")));

    // The failed month comes back with its record when it is shown again, and is written then.
    std::filesystem::remove(dir.File("log200911.dat"));
    ASSERT_TRUE(list.Load(dir.Path().c_str(), 2009, 11).Succeeded());
    ASSERT_EQ(1, list.GetCount());
    EXPECT_STREQ("A", list.GetHead().m_strProfile);
    EXPECT_EQ("2009-11-30 23:50:00,60,1,2,A\r\n", ReadBytes(dir.File("log200911.dat")));
    EXPECT_EQ("2009-12-01 00:10:00,70,3,4,B\r\n", ReadBytes(dir.File("log200912.dat")));
}

// What could not be saved is written at exit once the file can take it; what still cannot is
// reported.
TEST(UsageLog, UnsavedMonthsAreWrittenAgainAtExit)
{
    TempFolder dir;
    CUsageLogList list;
    ASSERT_EQ(DataFileResult::missing, list.Load(dir.Path().c_str(), 2009, 11).status);
    std::filesystem::create_directory(dir.File("log200911.dat"));
    list.AddTail(Usage("2009-11-30 23:50:00", "60", "1", "2", "A"));
    ASSERT_EQ(DataFileResult::failed, list.Save().status);
    ASSERT_EQ(DataFileResult::missing, list.Load(dir.Path().c_str(), 2009, 12).status);
    std::filesystem::create_directory(dir.File("log200912.dat"));
    list.AddTail(Usage("2009-12-01 00:10:00", "70", "3", "4", "B"));
    ASSERT_EQ(DataFileResult::failed, list.Save().status);

    EXPECT_EQ(2u, list.SaveUnsaved().size());   // both still refused, both reported
    std::filesystem::remove(dir.File("log200911.dat"));
    std::filesystem::remove(dir.File("log200912.dat"));
    EXPECT_TRUE(list.SaveUnsaved().empty());
    EXPECT_EQ("2009-11-30 23:50:00,60,1,2,A\r\n", ReadBytes(dir.File("log200911.dat")));
    EXPECT_EQ("2009-12-01 00:10:00,70,3,4,B\r\n", ReadBytes(dir.File("log200912.dat")));
}
