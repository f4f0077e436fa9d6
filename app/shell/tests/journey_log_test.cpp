// The Log form's Dial as the user meets it in lumo.exe: behind the lock code when calls are
// locked, and refused during a data call.
#include <gtest/gtest.h>

#include "journey.h"
#include "resource.h"

using journey::Lumo;
using journey::TextOf;
using journey::WaitFor;

namespace {

constexpr int kLockOutgoingYes = 1035;

// Settings, Lock page: "Before an outgoing call: Yes", OK.
void LockOutgoingCalls(Lumo &lumo)
{
    lumo.ToolbarButton(ID_TB_SETTINGS);
    HWND sheet = lumo.WaitDialog(5000);
    ASSERT_NE(nullptr, sheet) << "the settings sheet";
    HWND tabs = lumo.ControlByClass(WC_TABCONTROLA, nullptr, sheet);
    ASSERT_NE(nullptr, tabs);
    const int lockTab = lumo.FindTab(tabs, "Lock");
    ASSERT_GE(lockTab, 0);
    lumo.ClickTab(tabs, lockTab);
    // The Lock page opens behind the lock code (the default one: none was set).
    HWND prompt = lumo.WaitDialog(5000, "Lock code");
    ASSERT_NE(nullptr, prompt) << "the Lock page's prompt";
    lumo.Click(lumo.Control(IDC_LOCK_CODE, prompt));
    lumo.Type("5813");
    lumo.Click(lumo.Control(IDOK, prompt));
    HWND yes = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (yes = lumo.Control(kLockOutgoingYes, sheet)) != nullptr; }, 3000))
        << lumo.Describe(sheet);
    lumo.Click(yes);
    lumo.Shot("settings_lock_outgoing", sheet);
    lumo.Click(lumo.Control(IDOK, sheet));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); }, 5000)) << lumo.Describe(sheet);
}

// The Log form on the dialled calls, the first row chosen.
HWND ChooseFirstCall(Lumo &lumo)
{
    lumo.ToolbarButton(ID_TB_LOG);
    HWND list = nullptr;
    WaitFor([&] { return lumo.Control(IDC_LOG_DIAL) != nullptr && (list = lumo.ControlByClass(WC_LISTVIEWA)) != nullptr &&
                         lumo.ListRows(list) >= 1; },
            10000);
    if (list != nullptr && lumo.ListRows(list) >= 1)
        lumo.ClickListRow(list, 0);
    return list;
}

}  // namespace

TEST(JourneyLog, DialAsksForTheLockCodeWhenCallsAreLocked)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why, [](SimClient &sim) {
        sim.Command("call-entry 0 0 0170444 2026-03-04 05:06:07 0:01:00");
    })) << why;
    ASSERT_NO_FATAL_FAILURE(LockOutgoingCalls(lumo));
    HWND list = ChooseFirstCall(lumo);
    ASSERT_NE(nullptr, list) << lumo.Describe();
    ASSERT_GE(lumo.ListRows(list), 1) << "the dialled call read from the modem";
    lumo.Click(lumo.Control(IDC_LOG_DIAL));
    HWND prompt = lumo.WaitDialog(5000, "Lock code");
    ASSERT_NE(nullptr, prompt) << "no lock prompt: " << lumo.Describe();
    lumo.Shot("log_dial_lock_prompt", prompt);
    lumo.Click(lumo.Control(IDCANCEL, prompt));
    Sleep(1000);
    EXPECT_TRUE(lumo.DialledNumbers().empty()) << "dialled without the lock code";
}

TEST(JourneyLog, DialDuringADataCallSaysSo)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why, [](SimClient &sim) {
        sim.Command("call-entry 0 0 0170444 2026-03-04 05:06:07 0:01:00");
    })) << why;
    HWND list = ChooseFirstCall(lumo);
    ASSERT_NE(nullptr, list) << lumo.Describe();
    ASSERT_TRUE(lumo.Sim().Command("set phone_state 4"));
    ASSERT_TRUE(lumo.Sim().Command("set sub_state 2"));
    Sleep(1500);
    lumo.Click(lumo.Control(IDC_LOG_DIAL));
    HWND box = lumo.WaitDialog(5000);
    ASSERT_NE(nullptr, box) << "no message";
    EXPECT_NE(std::string::npos, lumo.Describe(box).find("A data connection is on")) << lumo.Describe(box);
    lumo.Shot("log_dial_data_call", box);
    lumo.Click(lumo.Control(IDOK, box));
    EXPECT_TRUE(lumo.DialledNumbers().empty());
}

// A call the modem reports while the call log's file cannot be written: the failure is told, and
// the program's exit writes the call once the file can take it.
TEST(JourneyLog, ACallThatCouldNotBeSavedIsWrittenAtExit)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why)) << why;
    const std::string file = journey::UserDataFile("calllog.dat");
    ::DeleteFileA(file.c_str());
    ASSERT_TRUE(::CreateDirectoryA(file.c_str(), nullptr)) << file;   // no file can be written there
    ASSERT_TRUE(lumo.Sim().Command("call-entry 0 0 5557001 2026-12-03 10:00:00 0:01:02"));
    HWND box = lumo.WaitDialog(15000);
    ASSERT_NE(nullptr, box) << "the failed save is told";
    lumo.Shot("call_log_save_failed", box);
    lumo.Click(lumo.Control(IDOK, box));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 3000)) << lumo.Describe(box);
    ASSERT_TRUE(::RemoveDirectoryA(file.c_str()));

    lumo.Menu('h', 'x');
    HWND exitDialog = lumo.WaitDialog(5000);
    ASSERT_NE(nullptr, exitDialog) << "the exit dialog";
    lumo.Click(lumo.Control(IDOK, exitDialog));
    ASSERT_TRUE(WaitFor([&] { return !lumo.Running(); }, 20000)) << "the program ends";
    const std::string bytes = journey::FileBytes(file);
    EXPECT_NE(std::string::npos, bytes.find("0,,5557001,2026-12-03 10:00:00,00:01:02\r\n")) << bytes;
}
