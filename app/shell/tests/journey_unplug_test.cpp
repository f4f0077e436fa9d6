// The modem pulled out while the user works in lumo.exe: during a message send, a phone-book read
// and a call. The program lives on, and once the modem is back the forms work again.
#include <gtest/gtest.h>

#include "journey.h"
#include "resource.h"

using journey::Lumo;
using journey::TextOf;
using journey::WaitFor;

namespace {

constexpr int kRecipient = 1080, kAdd = 1021, kSend = 1079;
constexpr int kKey0 = 262, kKeyCall = 275;

void Compose(Lumo &lumo, const char *number, const char *text)
{
    lumo.Click(lumo.Control(kRecipient));
    lumo.Type(number);
    lumo.Click(lumo.Control(kAdd));
    lumo.Click(lumo.Control(IDC_SMS_BODY));
    lumo.Type(text);
}

// Every message box or dialog the program left open is answered with its default.
void CloseBoxes(Lumo &lumo)
{
    for (int i = 0; i < 5; ++i) {
        HWND box = lumo.WaitDialog(300);
        if (box == nullptr)
            return;
        HWND ok = lumo.Control(IDOK, box);
        PostMessageA(box, WM_COMMAND, ok != nullptr ? IDOK : IDCANCEL, 0);
        Sleep(300);
    }
}

}  // namespace

TEST(JourneyUnplug, DuringASendTheProgramLivesAndSendsAgainOnceTheModemIsBack)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why)) << why;
    lumo.ToolbarButton(ID_TB_SMS);
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(kSend) != nullptr; }, 5000)) << lumo.Describe();
    ASSERT_TRUE(lumo.Sim().Command("send-hold on"));
    Compose(lumo, "0170555", "first");
    lumo.Click(lumo.Control(kSend));
    ASSERT_TRUE(WaitFor([&] { return lumo.SendLog().size() >= 2; }, 10000)) << "the send started";

    ASSERT_TRUE(lumo.Unplug());
    Sleep(2000);
    ASSERT_TRUE(lumo.Running()) << "the program ended";
    CloseBoxes(lumo);
    lumo.Sim().Command("send-reset");
    ASSERT_TRUE(lumo.Plug()) << "the link did not come back";
    ASSERT_TRUE(lumo.Running());
    CloseBoxes(lumo);

    // The compose page works again: a new message goes.
    lumo.ToolbarButton(ID_TB_SMS);
    ASSERT_TRUE(WaitFor([&] { return lumo.Usable(lumo.Control(kSend)); }, 5000)) << lumo.Describe();
    // The page kept the message that did not go; another recipient and more text.
    Compose(lumo, "0170666", " second");
    lumo.Click(lumo.Control(kSend));
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const std::string &l : lumo.SendLog())
                if (l.rfind("96", 0) == 0 && l.find("first second") != std::string::npos)
                    return true;
            return false;
        },
        10000))
        << "the second message did not go";
    lumo.Shot("unplug_send_after");
}

TEST(JourneyUnplug, DuringACallAndABookReadTheFormsWorkOnceTheModemIsBack)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why, [](SimClient &sim) { sim.Command("book-fill device 60"); })) << why;

    // A call, and the modem goes.
    lumo.ToolbarButton(ID_TB_VOICECALL);
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(kKeyCall) != nullptr; }, 5000)) << lumo.Describe();
    for (char d : std::string("5551234"))
        lumo.Click(lumo.Control(kKey0 + (d - '0')));
    lumo.Click(lumo.Control(kKeyCall));
    ASSERT_TRUE(WaitFor([&] { return lumo.DialledNumbers().size() == 1; }, 5000));
    ASSERT_TRUE(lumo.Unplug());
    Sleep(1500);
    ASSERT_TRUE(lumo.Running()) << "the program ended during the call";
    CloseBoxes(lumo);

    // Back: the start-up reads the modem's book again; the modem goes again in the middle of it.
    lumo.Sim().Command("delay 30");
    const unsigned reads = lumo.Sim().Received(67);
    ASSERT_TRUE(lumo.Plug(false)) << "the link did not come back";
    ASSERT_TRUE(WaitFor([&] { return lumo.Sim().Received(67) > reads + 5; }, 20000)) << "the book is read again";
    ASSERT_TRUE(lumo.Unplug());
    Sleep(1500);
    ASSERT_TRUE(lumo.Running()) << "the program ended during the book read";
    CloseBoxes(lumo);
    lumo.Sim().Command("delay 0");
    const unsigned hellos = lumo.Sim().Received(7);
    ASSERT_TRUE(lumo.Plug()) << "the link did not come back: handshakes " << hellos << " -> "
                             << lumo.Sim().Received(7) << ", status polls " << lumo.Sim().Received(1)
                             << ", book reads " << lumo.Sim().Received(67);
    CloseBoxes(lumo);

    // The forms work: the phone book shows the modem's book, a call is dialled.
    lumo.ToolbarButton(ID_TB_PHONEBOOK);
    HWND tabs = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tabs = lumo.Control(IDC_PB_TABS)) != nullptr && lumo.FindTab(tabs, "Modem") >= 0; },
                        30000))
        << lumo.Describe();
    lumo.ClickTab(tabs, lumo.FindTab(tabs, "Modem"));
    EXPECT_TRUE(WaitFor([&] { return lumo.ListRows(lumo.Control(IDC_PB_LIST)) == 60; }, 30000))
        << lumo.ListRows(lumo.Control(IDC_PB_LIST));
    lumo.ToolbarButton(ID_TB_VOICECALL);
    ASSERT_TRUE(WaitFor([&] { return lumo.Usable(lumo.Control(kKeyCall)); }, 5000)) << lumo.Describe();
    for (char d : std::string("5559876"))
        lumo.Click(lumo.Control(kKey0 + (d - '0')));
    lumo.Click(lumo.Control(kKeyCall));
    EXPECT_TRUE(WaitFor([&] { return lumo.DialledNumbers().size() == 2 && lumo.DialledNumbers()[1] == "5559876"; }, 5000));
    lumo.Shot("unplug_call_after");
}
