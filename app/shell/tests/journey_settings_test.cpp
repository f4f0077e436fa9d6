// Settings as the user opens them in lumo.exe: the Information page tells how full the modem's and
// the card's phone books and inboxes are, as the simulator holds them, and the program's version.
#include <gtest/gtest.h>

#include "journey.h"

#include <commctrl.h>

#include "lumo_version.h"
#include "resource.h"

using journey::Lumo;
using journey::TextOf;
using journey::WaitFor;

namespace {

// The Information page's counters: phone book in the modem and on the card, inbox in the modem
// and on the card; its version text.
constexpr int kBookModem = 1216, kBookCard = 1150, kInboxModem = 1217, kInboxCard = 1152, kVersion = 1142;

// The settings sheet's tab strip (a tab a page).
HWND SheetTabs(Lumo &lumo, HWND sheet) { return lumo.ControlByClass(WC_TABCONTROLA, nullptr, sheet); }

}  // namespace

// The books and boxes of the modem and the card, each with its own count; the page shows each
// beside its capacity, and the version of lumo.exe.
TEST(JourneySettings, InformationPageShowsTheStorageFiguresAndTheVersion)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why, [](SimClient &sim) {
        sim.Command("set card_book_capacity 120");
        sim.Command("book-fill device 7");
        sim.Command("book-fill card 3");
        sim.Command("set card_box_capacity 30");
        sim.Command("sms-clear all");
        for (const char *text : {"One", "Two", "Three", "Four"})
            sim.Command(std::string("sms-put modem 0 0170111 ") + text);
        for (const char *text : {"Five", "Six"})
            sim.Command(std::string("sms-put card 0 0170222 ") + text);
    })) << why;
    // The program reads both books and every box after the link came up: the phone book's tabs
    // list each book once it is in; a message's text is asked for once its header is filed.
    lumo.ToolbarButton(ID_TB_PHONEBOOK);
    HWND tabs = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tabs = lumo.Control(IDC_PB_TABS)) != nullptr; }, 5000)) << lumo.Describe();
    HWND list = lumo.Control(IDC_PB_LIST);
    for (const auto &book : {std::make_pair("Modem", 7), std::make_pair("RUIM", 3)}) {
        ASSERT_TRUE(WaitFor([&] { return lumo.FindTab(tabs, book.first) >= 0; }, 20000)) << book.first;
        lumo.ClickTab(tabs, lumo.FindTab(tabs, book.first));
        EXPECT_TRUE(WaitFor([&] { return lumo.ListRows(list) == book.second; }, 20000))
            << book.first << ": " << lumo.ListRows(list);
    }
    ASSERT_TRUE(WaitFor([&] { return lumo.Sim().Received(101) >= 6; }, 20000)) << "the messages' texts were not read";

    lumo.ToolbarButton(ID_TB_SETTINGS);
    HWND sheet = lumo.WaitDialog(5000, "Settings");
    ASSERT_NE(nullptr, sheet) << "no settings sheet";
    HWND pages = SheetTabs(lumo, sheet);
    ASSERT_NE(nullptr, pages);
    const int info = lumo.FindTab(pages, "Information");
    ASSERT_GE(info, 0);
    lumo.ClickTab(pages, info);
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(kVersion, sheet) != nullptr; }, 3000)) << lumo.Describe(sheet);

    const struct {
        int id;
        const char *what, *text;
    } shown[] = {
        {kBookModem, "phone book, modem", "007/200"},
        {kBookCard, "phone book, card", "003/120"},
        {kInboxModem, "messages, modem", "004/200"},
        {kInboxCard, "messages, card", "002/030"},
        {kVersion, "version", LUMO_VERSION_TEXT},
    };
    for (const auto &s : shown)
        EXPECT_EQ(s.text, TextOf(lumo.Control(s.id, sheet))) << s.what;
    lumo.Shot("settings_information", sheet);
    lumo.Key(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); }, 3000)) << "the sheet stays";
    lumo.Shot("settings_closed");
}
