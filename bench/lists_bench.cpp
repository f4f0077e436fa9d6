// Load and save of the user's lists: 10,000 contacts (pbook.dat) and 10,000 messages (sms.dat)
// in a temporary folder. Prints the best and the median of several rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "person.h"
#include "sms_list.h"

namespace {

const int kItems = 10000;
// An odd count, so the middle entry of the sorted times is the true median: index 7 / 2 = 3, the
// fourth of seven.
const int kRounds = 7;

struct Figures {
    double best = 0;
    double median = 0;
};

// Runs f once per round and times each call on the steady clock, which adjustments of the system
// time cannot disturb. Whatever f captures carries over from one round to the next.
template <typename F>
Figures Time(F&& f)
{
    std::vector<double> ms;
    for (int i = 0; i < kRounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

void Print(const char* what, const Figures& f, unsigned long long bytes)
{
    // The rate uses the median and decimal megabytes: 1,000,000 bytes in a median of 5 ms print as
    // 200.0 MB/s.
    std::printf("%-28s best %8.2f ms   median %8.2f ms   %7.1f MB/s   (%llu bytes)\n", what, f.best, f.median,
                bytes / 1e6 / (f.median / 1e3), bytes);
}

bool Check(const DataFileResult& r)
{
    if (r.Succeeded())
        return true;
    std::printf("failed: %s\n", r.message.GetString());
    return false;
}

} // namespace

int main()
{
    // The clock's tick count in the name keeps the files of separate runs apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("lumo-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const CString folder(dir.string());
    // Once false it stays false: each later step tests it first and skips its work, so the times
    // printed after a failure measure nothing.
    bool ok = true;

    CPersonList book;
    // Loading from the still empty folder must succeed. Save() below takes no folder, yet its file
    // is looked for in this one.
    ok = ok && Check(book.Load(folder));
    for (int i = 0; i < kItems; ++i) {
        CPerson p;
        p.m_name.Format("Contact %05d", i);
        p.m_groupName = "Friends";
        p.m_groupIndex = i % 20;
        p.m_mobile.Format("+1555%07d", i);
        p.m_home.Format("0211%06d", i);
        p.m_office = "0322 1234567";
        p.m_memo = "Met at the conference; call after six.";
        book.AddTail(p);
    }
    CPersonList loaded;
    const Figures bookSave = Time([&] { ok = ok && Check(book.Save()); });
    // The same list is loaded in every round, so Load must replace its contents: appending would
    // give 20,000 in round two and fail the count.
    const Figures bookLoad = Time([&] { ok = ok && Check(loaded.Load(folder)) && loaded.GetCount() == kItems; });
    const auto bookBytes = std::filesystem::file_size(dir / "pbook.dat");

    CSMSList list;
    ok = ok && Check(list.Load(folder));
    for (int i = 0; i < kItems; ++i) {
        CSMSMsg m;
        // Every 50th message gets storage 3, which makes 200 of the 10,000.
        m.storage = i % 50 == 0 ? 3 : 2;
        m.box = static_cast<BYTE>(i % 3);
        m.from_number.Format("+1555%07d", i);
        m.to_number = "+15550000000";
        // Days stop at 28, so each date exists in its month: i = 27 gives 2024-04-28.
        m.time_text.Format("2024-%02d-%02d 12:00:00", i % 12 + 1, i % 28 + 1);
        m.body = "The quick brown fox jumps over the lazy dog; see you at the station at eight, bring the tickets.";
        m.reference = i;
        m.stamp.year = 2024;
        list.AddTail(m);
    }
    CSMSList loadedMsgs;
    const Figures smsSave = Time([&] { ok = ok && Check(list.Save()); });
    const Figures smsLoad = Time([&] { ok = ok && Check(loadedMsgs.Load(folder)) && loadedMsgs.GetCount() == kItems; });
    const auto smsBytes = std::filesystem::file_size(dir / "sms.dat");

    std::printf("%d contacts, %d messages, %d rounds each\n", kItems, kItems, kRounds);
    Print("pbook.dat save (10,000)", bookSave, bookBytes);
    Print("pbook.dat load (10,000)", bookLoad, bookBytes);
    Print("sms.dat save (10,000)", smsSave, smsBytes);
    Print("sms.dat load (10,000)", smsLoad, smsBytes);

    std::error_code ec;
    // With the error code passed, a failed clean-up neither throws nor changes the exit status.
    std::filesystem::remove_all(dir, ec);
    if (!ok)
        std::printf("a load or save failed\n");
    return ok ? 0 : 1;
}
