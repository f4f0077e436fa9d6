// The status bar of lumo.exe as the user sees it: the device's clock, the signal, the unread and
// missed-call counts from the modem's status answers, refreshed every second, at both window
// sizes and after every form switch.
#include <gtest/gtest.h>

#include "journey.h"
#include "resource.h"

using journey::Lumo;
using journey::WaitFor;

namespace {

// Panes of the main window's status bar.
constexpr int kPaneUnread = 7, kPaneMissed = 9, kPaneClock = 11;

// The window's height: the compact window shows no form.
int Height(HWND h)
{
    RECT r = {};
    GetWindowRect(h, &r);
    return r.bottom - r.top;
}

}  // namespace

TEST(JourneyStatus, ClockAndCountsFollowTheModemOnEveryFormAndAtBothSizes)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why, [](SimClient &sim) {
        sim.Command("clock 2026-03-04 05:06:07");
        sim.Command("set missed_calls 2");
    })) << why;
    ASSERT_TRUE(WaitFor([&] { return lumo.StatusPane(kPaneClock) == "04-03-2026 05:06:07"; }, 5000))
        << lumo.StatusPane(kPaneClock);
    EXPECT_EQ(":02", lumo.StatusPane(kPaneMissed));
    const std::string unreadAtStart = lumo.StatusPane(kPaneUnread);
    EXPECT_EQ(":", unreadAtStart.substr(0, 1));
    const int compact = Height(lumo.Main());
    lumo.Shot("status_compact");

    // Each form: the clock keeps following the modem, every second.
    const struct {
        int button;
        const char *name;
    } forms[] = {{ID_TB_INTERNET, "internet"}, {ID_TB_VOICECALL, "voicecall"}, {ID_TB_SMS, "sms"},
                 {ID_TB_PHONEBOOK, "phonebook"}, {ID_TB_LOG, "log"}};
    int second = 10;
    for (const auto &form : forms) {
        SCOPED_TRACE(form.name);
        lumo.ToolbarButton(form.button);
        char clock[64];
        std::snprintf(clock, sizeof clock, "clock 2026-03-04 05:06:%02d", second);
        ASSERT_TRUE(lumo.Sim().Command(clock));
        std::snprintf(clock, sizeof clock, "04-03-2026 05:06:%02d", second);
        EXPECT_TRUE(WaitFor([&] { return lumo.StatusPane(kPaneClock) == clock; }, 3000))
            << lumo.StatusPane(kPaneClock);
        EXPECT_EQ(":02", lumo.StatusPane(kPaneMissed));
        second += 5;
    }
    EXPECT_GT(Height(lumo.Main()), compact) << "a form shows at the extended size";
    lumo.Shot("status_extended");

    // A missed call more, and a new message.
    ASSERT_TRUE(lumo.Sim().Command("set missed_calls 3"));
    ASSERT_TRUE(lumo.Sim().Command("sms-incoming 0170777 Hello"));
    EXPECT_TRUE(WaitFor([&] { return lumo.StatusPane(kPaneMissed) == ":03"; }, 3000)) << lumo.StatusPane(kPaneMissed);
    char unread[8];
    std::snprintf(unread, sizeof unread, ":%02d", std::atoi(unreadAtStart.c_str() + 1) + 1);
    EXPECT_TRUE(WaitFor([&] { return lumo.StatusPane(kPaneUnread) == unread; }, 5000)) << lumo.StatusPane(kPaneUnread);

    // Back to the compact size: the status bar goes on.
    lumo.DoubleClickCaption();
    EXPECT_TRUE(WaitFor([&] { return Height(lumo.Main()) == compact; }, 3000)) << Height(lumo.Main());
    ASSERT_TRUE(lumo.Sim().Command("clock 2026-03-04 05:07:00"));
    EXPECT_TRUE(WaitFor([&] { return lumo.StatusPane(kPaneClock) == "04-03-2026 05:07:00"; }, 3000))
        << lumo.StatusPane(kPaneClock);
    lumo.Shot("status_compact_after");
}
