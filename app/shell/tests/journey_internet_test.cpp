// The data connection as the user makes it in lumo.exe: a profile made on the Internet form,
// Connect, Disconnect; the modem is told of the data call and of its end, and the session goes
// into the data-usage log.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "journey.h"
#include "resource.h"

using journey::Lumo;
using journey::TextOf;
using journey::WaitFor;

namespace {

// The Internet form's New button and status line.
constexpr int kNewProfile = 1020, kStatusLine = 1218;

// The states of the requests 15 the modem received, oldest first.
std::vector<std::string> DataCallStates(SimClient &sim)
{
    std::vector<std::string> states;
    sim.Command("data-call-states", &states);
    return states;
}

// The seconds of "HH:MM:SS" (-1 for another text).
int Seconds(const std::string &text)
{
    int h = 0, m = 0, s = 0;
    return std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) == 3 ? (h * 60 + m) * 60 + s : -1;
}

// The connect time of the form's status line "Connect Time : HH:MM:SS / ..." (-1: none shown).
int ConnectSeconds(const std::string &line)
{
    const std::string label = "Connect Time : ";
    const size_t at = line.find(label);
    return at == std::string::npos ? -1 : Seconds(line.substr(at + label.size()));
}

// The usage log of a month (YYYYMM) of the edition's user, as the file holds it.
std::string UsageFileText(const std::string &month)
{
    return journey::FileBytes(journey::UserDataFile("log" + month + ".dat"));
}

}  // namespace

// Connect, then Disconnect: requests 15 with state 1 and then state 2 reach the modem, and the
// Log form's data-usage tab shows the session with its profile.
TEST(JourneyInternet, ConnectAndDisconnectTellTheModemAndLogTheSession)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why)) << why;
    lumo.ToolbarButton(ID_TB_INTERNET);
    HWND connect = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (connect = lumo.Control(IDC_CONNECT)) != nullptr; }, 5000)) << lumo.Describe();

    // A profile of its own, beside the edition's.
    HWND profiles = lumo.Control(IDC_LIST);
    const int before = lumo.ListRows(profiles);
    lumo.Click(lumo.Control(kNewProfile));
    HWND dialog = lumo.WaitDialog(5000, "Connection profile");
    ASSERT_NE(nullptr, dialog) << "no profile dialog";
    lumo.Click(lumo.Control(IDC_PROFILE_NAME, dialog));
    lumo.Type("Sim net");
    lumo.Click(lumo.Control(IDC_PROFILE_NUMBER, dialog));
    lumo.Type("#777");
    lumo.Click(lumo.Control(IDOK, dialog));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 3000)) << "the dialog stays";
    ASSERT_TRUE(WaitFor([&] { return lumo.ListRows(profiles) == before + 1; }, 3000)) << lumo.ListRows(profiles);
    int row = 0;
    while (row < lumo.ListRows(profiles) && lumo.ListText(profiles, row, 0) != "Sim net")
        ++row;
    ASSERT_LT(row, lumo.ListRows(profiles)) << "the new profile";

    ASSERT_TRUE(lumo.Sim().Command("data-call-states clear"));
    lumo.ClickListRow(profiles, row);
    lumo.Click(connect);
    ASSERT_TRUE(WaitFor([&] { return DataCallStates(lumo.Sim()) == std::vector<std::string>{"1"}; }, 5000))
        << "request 15 with state 1";
    // Connected: the form counts the time (the log keeps sessions of six seconds and more).
    EXPECT_TRUE(WaitFor([&] { return ConnectSeconds(TextOf(lumo.Control(kStatusLine))) >= 7; }, 15000))
        << TextOf(lumo.Control(kStatusLine));
    EXPECT_EQ("&Disconnect", TextOf(connect));
    lumo.Shot("internet_connected");

    lumo.Click(connect);
    EXPECT_TRUE(
        WaitFor([&] { return DataCallStates(lumo.Sim()) == std::vector<std::string>{"1", "2"}; }, 5000))
        << "request 15 with state 2";
    EXPECT_TRUE(WaitFor([&] { return TextOf(connect) == "&Connect"; }, 5000)) << TextOf(connect);

    // The Log form's data-usage tab.
    lumo.ToolbarButton(ID_TB_LOG);
    HWND tabs = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tabs = lumo.Control(IDC_TABS)) != nullptr && lumo.Control(IDC_LOG_DIAL) != nullptr; }, 5000))
        << lumo.Describe();
    const int usage = lumo.FindTab(tabs, "Data usage");
    ASSERT_GE(usage, 0);
    lumo.ClickTab(tabs, usage);
    HWND list = lumo.Control(IDC_LIST);
    ASSERT_TRUE(WaitFor([&] { return lumo.ListRows(list) == 1; }, 5000)) << lumo.ListRows(list);
    lumo.Shot("log_data_usage");
    // Start, call time, bytes, profile.
    const std::string start = lumo.ListText(list, 0, 2);
    const int seconds = Seconds(lumo.ListText(list, 0, 3));
    EXPECT_GE(seconds, 6);
    const std::string bytes = lumo.ListText(list, 0, 4);
    EXPECT_EQ("Sim net", lumo.ListText(list, 0, 5));
    // The bytes the modem counted in the session (the last status answer may come after the end).
    unsigned long long rx = 0, tx = 0;
    ASSERT_EQ(2, std::sscanf(bytes.c_str(), "Rx = %llu, Tx = %llu", &rx, &tx)) << bytes;
    const std::map<std::string, std::string> modem = lumo.Sim().Dump();
    EXPECT_GT(rx, 0u);
    EXPECT_LE(rx, std::stoull(modem.at("state.received_bytes")));
    EXPECT_GT(tx, 0u);
    EXPECT_LE(tx, std::stoull(modem.at("state.sent_bytes")));

    // The month's file in the user's data folder holds the same session.
    ASSERT_GE(start.size(), 7u) << start;
    const std::string line = UsageFileText(start.substr(0, 4) + start.substr(5, 2));
    EXPECT_EQ(start + "," + std::to_string(seconds) + "," +
                  std::to_string(rx) + "," + std::to_string(tx) + ",Sim net\r\n",
              line);
}
