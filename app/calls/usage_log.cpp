/**
 * @file usage_log.cpp
 * @brief The data-usage log and its monthly files.
 */
#include "usage_log.h"

#include <cstdlib>
#include <ctime>

#include "log_text.h"

namespace {

// Unsigned addition wraps, so a sum smaller than one of its terms means overflow. UINT64_MAX + 5
// wraps to 4, which is less than a, and the result stays at UINT64_MAX.
uint64_t AddSaturated(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }

} // namespace

CInternetLog::CInternetLog() { Clear(); }

// The fields start empty and are copied by operator=, so a new field must be added there, in
// Clear, and in both FileText and ParseFileText to survive a save.
CInternetLog::CInternetLog(const CInternetLog& other) : CObject() { *this = other; }

CInternetLog::~CInternetLog() = default;

CInternetLog& CInternetLog::operator=(const CInternetLog& other)
{
    m_strStart = other.m_strStart;
    m_strDuration = other.m_strDuration;
    m_strRx = other.m_strRx;
    m_strTx = other.m_strTx;
    m_strProfile = other.m_strProfile;
    return *this;
}

void CInternetLog::Clear()
{
    m_strStart.Empty();
    m_strDuration.Empty();
    m_strRx.Empty();
    m_strTx.Empty();
    m_strProfile.Empty();
}

// Empty or unreadable text counts as 0, and the result is held between 0 and 2147483647. With each
// value this small, the plain sum in Totals would need billions of records to overflow.
int64_t UsageSeconds(const CString& text)
{
    const long long v = std::strtoll(text.GetString(), nullptr, 10);
    return v < 0 ? 0 : (v > 2147483647LL ? 2147483647LL : v);
}

CString UsageFileName(int year, int month)
{
    CString name;
    name.Format("log%04d%02d.dat", year, month);
    return name;
}

// Made for steps of one month from a month between 1 and 12: 2010-01 with -1 gives 2009-12. A
// larger step across the year's end would still land on December or January.
void StepMonth(int& year, int& month, int delta)
{
    month += delta;
    if (month < 1) {
        month = 12;
        --year;
    } else if (month > 12) {
        month = 1;
        ++year;
    }
}

// Fills year, month, day, hour, minute and second in that order. On failure, which includes times
// before 1970, the fields are left untouched, and MakeInternetLog relies on that.
bool LocalTimeOf(int64_t utcSeconds, int fields[6])
{
    const time_t t = static_cast<time_t>(utcSeconds);
    struct tm tmv {};
#ifdef _WIN32
    // The Windows and POSIX functions take their arguments in opposite order and signal success
    // differently: zero here, a non-null pointer there.
    if (utcSeconds < 0 || localtime_s(&tmv, &t) != 0)
        return false;
#else
    if (utcSeconds < 0 || localtime_r(&t, &tmv) == nullptr)
        return false;
#endif
    fields[0] = tmv.tm_year + 1900;
    fields[1] = tmv.tm_mon + 1;
    fields[2] = tmv.tm_mday;
    fields[3] = tmv.tm_hour;
    fields[4] = tmv.tm_min;
    fields[5] = tmv.tm_sec;
    return true;
}

// Hands back through year and month the file the record belongs to. They come from the start time,
// so a connection that runs past midnight at a month's end stays in the month it began.
CInternetLog MakeInternetLog(uint64_t rx, uint64_t tx, int64_t startUtc, int32_t durationSeconds,
                             const char* profile, int& year, int& month)
{
    // If the start cannot be converted, these zeros become "0000-00-00 00:00:00". That text is not
    // empty, so ParseFileText still accepts the record when the file is read again.
    int f[6] = {0, 0, 0, 0, 0, 0};
    CInternetLog r;
    if (LocalTimeOf(startUtc, f)) {
        year = f[0];
        month = f[1];
    } else {
        int now[6];
        // Only the year and month are set when this fails too, because nothing else in the array
        // is read.
        if (!LocalTimeOf(static_cast<int64_t>(std::time(nullptr)), now)) {
            now[0] = 1970;
            now[1] = 1;
        }
        year = now[0];
        month = now[1];
    }
    r.m_strStart.Format("%04d-%02d-%02d %02d:%02d:%02d", f[0], f[1], f[2], f[3], f[4], f[5]);
    r.m_strDuration.Format("%d", static_cast<int>(durationSeconds));
    r.m_strRx.Format("%llu", static_cast<unsigned long long>(rx));
    r.m_strTx.Format("%llu", static_cast<unsigned long long>(tx));
    r.m_strProfile = profile != nullptr ? profile : "";
    return r;
}

// Hours are not reduced to days: 100000 seconds give 27 hours, 1666 % 60 = 46 minutes and 40
// seconds, so "27:46:40".
CString LengthText(int64_t seconds)
{
    CString text;
    text.Format("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>((seconds / 60) % 60), static_cast<long long>(seconds % 60));
    return text;
}

uint64_t ParseByteCount(const CString& text)
{
    const char* s = text.GetString();
    while (*s == ' ')
        ++s;
    // A negative count is a 32-bit value stored as signed, and adding 2^32 restores it: -5 becomes
    // 4294967291. Anything below the 32-bit range gives 0. The spaces are skipped first because
    // strtoull would accept a minus sign and return a huge number.
    if (*s == '-') {
        const long long v = std::strtoll(s, nullptr, 10);
        return v >= -2147483648LL ? static_cast<uint64_t>(v + 4294967296LL) : 0;
    }
    return std::strtoull(s, nullptr, 10);
}

CString UsageSummaryText(int year, int month, const UsageTotals& totals)
{
    CString text;
    text.Format("%04d-%02d  Time %s  \r\n Rx %llu, Tx %llu", year, month, LengthText(totals.seconds).GetString(),
                static_cast<unsigned long long>(totals.rx), static_cast<unsigned long long>(totals.tx));
    return text;
}

// Writes all five fields for each record, so a short line that was loaded with three fields goes
// back with empty ones at its end.
std::string CUsageLogList::FileText() const
{
    // The lines the reader skipped stay in the file, ahead of the records.
    std::string text = m_skippedLines;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CInternetLog& r = GetNext(pos);
        bool first = true;
        for (const CString* f : {&r.m_strStart, &r.m_strDuration, &r.m_strRx, &r.m_strTx, &r.m_strProfile}) {
            if (!first)
                text += ',';
            first = false;
            logtext::AppendField(text, logtext::Std(*f));
        }
        text += "\r\n";
    }
    return text;
}

bool CUsageLogList::ParseFileText(const std::string& text)
{
    std::vector<logtext::Fields> lines;
    // The text is split before anything is cleared, so unreadable text leaves the current records
    // and skipped lines as they were.
    if (!logtext::SplitLines(text, &lines))
        return false;
    RemoveAll();
    m_skippedLines.clear();
    for (const logtext::Fields& f : lines) {
        // A line without a start is no record, but it is kept as text so that FileText can write
        // it back.
        if (logtext::FieldAt(f, 0).empty()) {
            m_skippedLines += logtext::SkippedLine(f);
            continue;
        }
        CInternetLog r;
        r.m_strStart = logtext::FieldAt(f, 0).c_str();
        r.m_strDuration = logtext::FieldAt(f, 1).c_str();
        r.m_strRx = logtext::FieldAt(f, 2).c_str();
        r.m_strTx = logtext::FieldAt(f, 3).c_str();
        r.m_strProfile = logtext::FieldAt(f, 4).c_str();
        AddTail(r);
    }
    return true;
}

DataFileResult CUsageLogList::Load(const CString& userFolder, int year, int month)
{
    // Each month's records go to its own file only: a month whose save failed is written again
    // (or kept) before another month takes the list.
    const CString name = UsageFileName(year, month);
    // FileText must be taken here, while the list still holds the month being left and m_file
    // still belongs to it.
    m_unsaved.BeforeLoad(m_file, userFolder, name, [this] { return Save(); }, FileText());
    return logtext::LoadLogFileOrUnsaved(
        m_file, m_unsaved, userFolder, name, [this] {
            // The skipped lines are dropped together with the records, or the next save would
            // write them into another month's file.
            RemoveAll();
            m_skippedLines.clear();
        },
        [this](const std::string& text) { return ParseFileText(text); }, [this] { return Save(); });
}

// Gives one result for each month that still cannot be written, so an empty list means nothing is
// left unsaved.
std::vector<DataFileResult> CUsageLogList::SaveUnsaved()
{
    return m_unsaved.WriteAllAndRetry(m_file, [this] { return Save(); });
}

// Writes to the file held in m_file, which Load sets up, so a month must be loaded before the list
// can be saved.
DataFileResult CUsageLogList::Save() { return logtext::SaveLogFile(m_file, "connection records", FileText()); }

UsageTotals CUsageLogList::Totals() const
{
    UsageTotals t;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CInternetLog& r = GetNext(pos);
        t.seconds += UsageSeconds(r.m_strDuration);
        t.rx = AddSaturated(t.rx, ParseByteCount(r.m_strRx));
        t.tx = AddSaturated(t.tx, ParseByteCount(r.m_strTx));
    }
    return t;
}

// The counts go through the same parsing as in Totals, so the rows agree with the last line even
// for old negative values. AppendSheetField puts an apostrophe before text that a spreadsheet
// would run as a formula.
std::string CUsageLogList::CsvText() const
{
    std::string text = "Date/Time,Call time,Rx,Tx,Profile\r\n";
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CInternetLog& r = GetNext(pos);
        const CString length = LengthText(UsageSeconds(r.m_strDuration));
        CString rx, tx;
        rx.Format("%llu", static_cast<unsigned long long>(ParseByteCount(r.m_strRx)));
        tx.Format("%llu", static_cast<unsigned long long>(ParseByteCount(r.m_strTx)));
        const CString* const fields[] = {&r.m_strStart, &length, &rx, &tx, &r.m_strProfile};
        bool first = true;
        for (const CString* f : fields) {
            if (!first)
                text += ',';
            first = false;
            logtext::AppendSheetField(text, logtext::Std(*f));
        }
        text += "\r\n";
    }
    const UsageTotals t = Totals();
    CString total;
    // The comma at the end leaves the profile column empty, so this row has five columns like the
    // others.
    total.Format("Total, %s, %llu, %llu,\r\n", LengthText(t.seconds).GetString(),
                 static_cast<unsigned long long>(t.rx), static_cast<unsigned long long>(t.tx));
    text += total.GetString();
    return text;
}
