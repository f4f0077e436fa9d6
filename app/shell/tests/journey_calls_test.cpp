// Calls as the user makes them in lumo.exe: from the phone book, on the Voice Call form's dial
// pad, from the Log form; the other party hanging up; an incoming call's popup.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "journey.h"
#include "resource.h"

using journey::Lumo;
using journey::TextOf;
using journey::WaitFor;

namespace {

// The Voice Call form's controls.
constexpr int kKey0 = 262, kKeyCall = 275, kKeyEnd = 276;
constexpr int kVolume = 1054, kHold = 1055, kHistory = 1040, kPick = 1022, kSave = 1020;

// A slot of a simulator book, by "book-list ... full" (SLOT GROUP NAME | MOBILE | HOME ...): its fields
// from the name on.
std::vector<std::string> BookLine(SimClient &sim, const char *book, int slot)
{
    std::vector<std::string> lines;
    sim.Command(std::string("book-list ") + book + " full", &lines);
    for (const std::string &line : lines) {
        std::istringstream in(line);
        int s = -1, group = -1;
        in >> s >> group;
        if (s != slot)
            continue;
        std::vector<std::string> fields;
        std::string rest;
        std::getline(in, rest);
        size_t start = 0;
        for (;;) {
            const size_t bar = rest.find('|', start);
            std::string f = rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            while (!f.empty() && f.front() == ' ')
                f.erase(f.begin());
            while (!f.empty() && f.back() == ' ')
                f.pop_back();
            fields.push_back(f);
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        return fields;
    }
    return {};
}

void PressDigits(Lumo &lumo, const std::string &digits, std::string *shownAfterEach = nullptr)
{
    for (char d : digits) {
        lumo.Click(lumo.Control(kKey0 + (d - '0')));
        if (shownAfterEach != nullptr)
            *shownAfterEach += TextOf(lumo.Control(IDC_CALLER_LABEL)) + "|";
    }
}

}  // namespace

// Phone Book: a contact chosen, Call, its mobile number picked: that number, exactly, goes to the
// modem, and the Voice Call form shows the call.
TEST(JourneyCalls, PhoneBookCallDialsThePickedNumber)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why, [](SimClient &sim) { sim.Command("book-fill device 3"); })) << why;
    const std::vector<std::string> contact = BookLine(lumo.Sim(), "device", 0);
    ASSERT_GE(contact.size(), 2u) << "the simulator's first contact";

    lumo.ToolbarButton(ID_TB_PHONEBOOK);
    HWND tabs = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tabs = lumo.Control(IDC_PB_TABS)) != nullptr; }, 5000)) << lumo.Describe();
    ASSERT_TRUE(WaitFor([&] { return lumo.FindTab(tabs, "Modem") >= 0; }, 20000)) << "the modem's book tab";
    lumo.ClickTab(tabs, lumo.FindTab(tabs, "Modem"));
    HWND list = lumo.Control(IDC_PB_LIST);
    ASSERT_TRUE(WaitFor([&] { return lumo.ListRows(list) >= 3; }, 20000)) << "the modem's contacts";
    int row = -1;
    for (int r = 0; r < lumo.ListRows(list) && row < 0; ++r)
        for (int c = 0; c < 6; ++c)
            if (lumo.ListText(list, r, c) == contact[0])
                row = r;
    ASSERT_GE(row, 0) << "the contact " << contact[0] << " in the list";
    lumo.ClickListRow(list, row);
    lumo.Click(lumo.Control(IDC_PB_CALL));
    // The contact has several numbers: a menu asks which, the mobile number first.
    ASSERT_TRUE(lumo.ChooseMenuItem(0)) << "the number menu";

    ASSERT_TRUE(WaitFor([&] { return !lumo.DialledNumbers().empty(); }, 5000)) << "no dial request";
    EXPECT_EQ(std::vector<std::string>{contact[1]}, lumo.DialledNumbers());
    HWND caller = lumo.Control(IDC_CALLER_LABEL);
    ASSERT_NE(nullptr, caller) << "the Voice Call form is shown";
    EXPECT_TRUE(WaitFor([&] { return lumo.Control(kVolume) != nullptr; }, 5000)) << "the in-call controls";
    lumo.Shot("phonebook_call");
}

// The dial pad: each digit shows as it is pressed, also while the idle display tells of a missed
// call; Call dials exactly those digits; End ends the call and the idle display comes back.
TEST(JourneyCalls, DialPadDigitsShowAndAreDialledThenEndReturnsToIdle)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why, [](SimClient &sim) { sim.Command("set missed_calls 1"); })) << why;
    lumo.ToolbarButton(ID_TB_VOICECALL);
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(IDC_CALLER_LABEL) != nullptr; }, 5000)) << lumo.Describe();
    HWND caller = lumo.Control(IDC_CALLER_LABEL);
    lumo.Shot("voicecall_idle");

    const std::string digits = "0170555123";
    std::string shown;
    PressDigits(lumo, digits, &shown);
    std::string expected, typed;
    for (char d : digits) {
        typed += d;
        expected += typed + "|";
    }
    EXPECT_EQ(expected, shown);

    lumo.Click(lumo.Control(kKeyCall));
    ASSERT_TRUE(WaitFor([&] { return !lumo.DialledNumbers().empty(); }, 5000)) << "no dial request";
    EXPECT_EQ(std::vector<std::string>{digits}, lumo.DialledNumbers());
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(kVolume) != nullptr; }, 5000)) << "the in-call controls";
    EXPECT_EQ(nullptr, lumo.Control(kHistory));
    lumo.Shot("voicecall_in_call");

    const size_t ends = lumo.CallFrames(31).size();
    lumo.Click(lumo.Control(kKeyEnd));
    ASSERT_TRUE(WaitFor([&] { return lumo.CallFrames(31).size() > ends; }, 5000)) << "no end request";
    EXPECT_TRUE(WaitFor([&] { return lumo.Control(kHistory) != nullptr && lumo.Control(kVolume) == nullptr; }, 5000))
        << "the idle controls are back";
    EXPECT_TRUE(WaitFor([&] { return TextOf(caller).find(digits) == std::string::npos; }, 5000))
        << "the number left the display: " << TextOf(caller);
}

// The other party hangs up: the in-call controls go and the idle ones come back without End.
TEST(JourneyCalls, FarEndHangUpBringsTheIdleControlsBack)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why)) << why;
    lumo.ToolbarButton(ID_TB_VOICECALL);
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(kKeyCall) != nullptr; }, 5000)) << lumo.Describe();
    PressDigits(lumo, "5551234");
    lumo.Click(lumo.Control(kKeyCall));
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(kHold) != nullptr; }, 5000)) << "the in-call controls";
    lumo.Sim().Command("connect");
    Sleep(1500);
    const size_t ends = lumo.CallFrames(31).size();
    ASSERT_TRUE(lumo.Sim().Command("hangup"));
    EXPECT_TRUE(WaitFor([&] { return lumo.Control(kHistory) != nullptr && lumo.Control(kHold) == nullptr; }, 5000))
        << "still in-call controls after the far end hung up";
    EXPECT_NE(nullptr, lumo.Control(kPick));
    EXPECT_NE(nullptr, lumo.Control(kSave));
    EXPECT_EQ(ends, lumo.CallFrames(31).size()) << "End was not pressed";
    lumo.Shot("voicecall_far_end_hung_up");
}

// An incoming call: its popup names the caller from the phone book; a click on it answers.
TEST(JourneyCalls, IncomingCallPopupNamesTheCallerAndAClickAnswers)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why, [](SimClient &sim) { sim.Command("book-put device 4 Garage 0170333"); })) << why;
    // The modem's book is read at the start.
    lumo.ToolbarButton(ID_TB_PHONEBOOK);
    HWND tabs = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tabs = lumo.Control(IDC_PB_TABS)) != nullptr && lumo.FindTab(tabs, "Modem") >= 0; },
                        20000));
    lumo.ClickTab(tabs, lumo.FindTab(tabs, "Modem"));
    ASSERT_TRUE(WaitFor([&] { return lumo.ListRows(lumo.Control(IDC_PB_LIST)) >= 1; }, 20000));

    ASSERT_TRUE(lumo.Sim().Command("incoming 0170333"));
    HWND popup = lumo.WaitPopup("0170333", 10000);
    ASSERT_NE(nullptr, popup) << "no call popup";
    EXPECT_NE(std::string::npos, TextOf(popup).find("Garage")) << TextOf(popup);
    lumo.Shot("incoming_call_popup", popup);
    const size_t answers = lumo.CallFrames(32).size();
    lumo.Click(popup);
    EXPECT_TRUE(WaitFor([&] { return lumo.CallFrames(32).size() > answers; }, 5000)) << "the click did not answer";
}
