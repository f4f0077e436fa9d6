// The data connection as the user makes it in lumo.exe: a profile made on the Internet form,
// Connect, Disconnect; the modem is told of the data call and of its end, and the session goes
// into the data-usage log.
#include <gtest/gtest.h>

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

    // A profile of its own.
    lumo.Click(lumo.Control(kNewProfile));
    HWND dialog = lumo.WaitDialog(5000, "Connection profile");
    ASSERT_NE(nullptr, dialog) << "no profile dialog";
    lumo.Click(lumo.Control(IDC_PROFILE_NAME, dialog));
    lumo.Type("Sim net");
    lumo.Click(lumo.Control(IDC_PROFILE_NUMBER, dialog));
    lumo.Type("#777");
    lumo.Click(lumo.Control(IDOK, dialog));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 3000)) << "the dialog stays";
    HWND profiles = lumo.Control(IDC_LIST);
    ASSERT_TRUE(WaitFor([&] { return lumo.ListRows(profiles) == 1; }, 3000)) << lumo.ListRows(profiles);
    EXPECT_EQ("Sim net", lumo.ListText(profiles, 0, 0));

    ASSERT_TRUE(lumo.Sim().Command("data-call-states clear"));
    lumo.ClickListRow(profiles, 0);
    lumo.Click(connect);
    ASSERT_TRUE(WaitFor([&] { return DataCallStates(lumo.Sim()) == std::vector<std::string>{"1"}; }, 5000))
        << "request 15 with state 1";
    // Connected: the form counts the time (the log keeps sessions of six seconds and more).
    EXPECT_TRUE(WaitFor([&] { return TextOf(lumo.Control(kStatusLine)).find("00:00:07") != std::string::npos; }, 15000))
        << TextOf(lumo.Control(kStatusLine));
    const std::string caption = TextOf(connect);
    EXPECT_NE("&Connect", caption);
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
    std::string row;
    for (int c = 0; c < 6; ++c)
        row += lumo.ListText(list, 0, c) + "|";
    EXPECT_NE(std::string::npos, row.find("Sim net")) << row;
    lumo.Shot("log_data_usage");
}
