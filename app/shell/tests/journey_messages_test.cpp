// Messages as the user handles them in lumo.exe: composing and sending, the boxes of the inbox and
// the way back to the compose page, a reply, the new-message popup.
#include <gtest/gtest.h>

#include <sstream>

#include "journey.h"
#include "resource.h"

using journey::Lumo;
using journey::TextOf;
using journey::WaitFor;

namespace {

// The message forms' controls (both forms carry the tab strip 1035; 1030 is the inbox's list and
// the compose page's Interactive button).
constexpr int kTabs = 1035, kRecipient = 1080, kAdd = 1021, kRecipients = 1187, kSend = 1079;
constexpr int kInboxList = 1030;

bool Contains(const std::vector<std::string> &lines, const std::string &prefix, const std::string &part)
{
    for (const std::string &l : lines)
        if (l.rfind(prefix, 0) == 0 && l.find(part) != std::string::npos)
            return true;
    return false;
}

// The rows of the inbox form's list, by the correspondent column.
bool ListHas(Lumo &lumo, HWND list, const std::string &text)
{
    for (int r = 0; r < lumo.ListRows(list); ++r)
        for (int c = 0; c < 6; ++c)
            if (lumo.ListText(list, r, c).find(text) != std::string::npos)
                return true;
    return false;
}

void SendMessageTo(Lumo &lumo, const char *number, const char *text)
{
    lumo.Click(lumo.Control(kRecipient));
    lumo.Type(number);
    lumo.Click(lumo.Control(kAdd));
    lumo.Click(lumo.Control(IDC_SMS_BODY));
    lumo.Type(text);
    lumo.Click(lumo.Control(kSend));
    // The progress dialog tells the message went; OK closes it.
    HWND progress = lumo.WaitDialog(5000, "SMS Progress");
    ASSERT_NE(nullptr, progress);
    ASSERT_TRUE(WaitFor([&] { return lumo.Describe(progress).find("has been sent") != std::string::npos; }, 10000))
        << lumo.Describe(progress);
    lumo.Click(lumo.Control(IDOK, progress));
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(progress); }, 5000)) << "the progress dialog stays";
}

}  // namespace

// Compose: a recipient typed and added, a text typed, Send: the header and body requests carry
// them, and the progress dialog ends telling the message went.
TEST(JourneyMessages, ComposeAndSendCarriesTheRecipientAndText)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why)) << why;
    lumo.ToolbarButton(ID_TB_SMS);
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(kSend) != nullptr; }, 5000)) << lumo.Describe();
    lumo.Click(lumo.Control(kRecipient));
    lumo.Type("0170555");
    lumo.Click(lumo.Control(kAdd));
    HWND recipients = lumo.Control(kRecipients);
    ASSERT_TRUE(WaitFor([&] { return lumo.ListBoxRows(recipients) == 1; }, 3000));
    EXPECT_EQ("0170555", lumo.ListBoxText(recipients, 0));
    lumo.Click(lumo.Control(IDC_SMS_BODY));
    lumo.Type("Hello there");
    lumo.Shot("compose_before_send");
    lumo.Click(lumo.Control(kSend));

    ASSERT_TRUE(WaitFor([&] { return Contains(lumo.SendLog(), "96", "Hello there"); }, 10000))
        << "no body request";
    const std::vector<std::string> log = lumo.SendLog();
    EXPECT_TRUE(Contains(log, "95", "0170555")) << "the header names the recipient";
    HWND progress = lumo.WaitDialog(5000, "SMS Progress");
    ASSERT_NE(nullptr, progress) << "the progress dialog";
    std::string said;
    EXPECT_TRUE(WaitFor(
        [&] {
            said.clear();
            EnumChildWindows(
                progress,
                [](HWND h, LPARAM lp) -> BOOL {
                    *reinterpret_cast<std::string *>(lp) += TextOf(h) + "|";
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&said));
            return said.find("has been sent") != std::string::npos;
        },
        10000))
        << said;
    lumo.Shot("sms_progress_done", progress);
}

// The inbox: every box tab shows its box, Compose goes back to the compose page, Reply fills it.
TEST(JourneyMessages, InboxTabsShowTheirBoxesComposeReturnsAndReplyFillsThePage)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why, [](SimClient &sim) { sim.Command("sms-put modem 0 0170111 Inbox%20one"); })) << why;
    lumo.ToolbarButton(ID_TB_SMS);
    HWND composeTabs = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (composeTabs = lumo.Control(kTabs)) != nullptr; }, 5000)) << lumo.Describe();
    // A message sent from here goes to the Sent box.
    ASSERT_NO_FATAL_FAILURE(SendMessageTo(lumo, "0170222", "Sent two"));

    // From the compose page to the inbox.
    lumo.ClickTab(composeTabs, 1);
    HWND list = nullptr;
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(IDC_INBOX_REPLY) != nullptr && (list = lumo.Control(kInboxList)) != nullptr; }, 5000)) << lumo.Describe();
    HWND inboxTabs = lumo.Control(kTabs);
    EXPECT_EQ(1, lumo.CurrentTab(inboxTabs));
    EXPECT_TRUE(WaitFor([&] { return ListHas(lumo, list, "0170111"); }, 10000)) << "the received message";
    EXPECT_FALSE(ListHas(lumo, list, "0170222"));
    lumo.Shot("inbox_tab_inbox");

    // Another box of the inbox.
    lumo.ClickTab(inboxTabs, 2);
    EXPECT_TRUE(WaitFor([&] { return ListHas(lumo, list, "0170222"); }, 5000)) << "the sent message";
    EXPECT_FALSE(ListHas(lumo, list, "0170111"));

    // Back to the compose page.
    lumo.ClickTab(inboxTabs, 0);
    EXPECT_TRUE(WaitFor([&] { return lumo.Control(kSend) != nullptr && lumo.Control(IDC_INBOX_REPLY) == nullptr; }, 5000))
        << "the compose page did not come back";
    EXPECT_EQ(0, lumo.CurrentTab(lumo.Control(kTabs)));

    // A box chosen on the compose page shows that box.
    lumo.ClickTab(lumo.Control(kTabs), 1);
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(IDC_INBOX_REPLY) != nullptr && (list = lumo.Control(kInboxList)) != nullptr; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return ListHas(lumo, list, "0170111"); }, 5000));

    // Reply to the received message.
    int row = -1;
    for (int r = 0; r < lumo.ListRows(list) && row < 0; ++r)
        for (int c = 0; c < 6; ++c)
            if (lumo.ListText(list, r, c).find("0170111") != std::string::npos)
                row = r;
    ASSERT_GE(row, 0);
    lumo.ClickListRow(list, row);
    lumo.Click(lumo.Control(IDC_INBOX_REPLY));
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(kSend) != nullptr; }, 5000)) << "the compose page for the reply";
    HWND recipients = lumo.Control(kRecipients);
    EXPECT_TRUE(WaitFor([&] { return lumo.ListBoxRows(recipients) == 1 && lumo.ListBoxText(recipients, 0) == "0170111"; }, 3000))
        << lumo.ListBoxRows(recipients) << " " << lumo.ListBoxText(recipients, 0);
    lumo.Shot("inbox_reply");
}

// A new message raises the unread count in the status bar; its popup, clicked, opens the inbox on it.
TEST(JourneyMessages, NewMessagePopupOpensTheInboxOnTheMessage)
{
    Lumo lumo;
    std::string why;
    ASSERT_TRUE(lumo.Start(&why)) << why;
    const std::string before = lumo.StatusPane(7);
    ASSERT_EQ(3u, before.size()) << before;
    char after[8];
    std::snprintf(after, sizeof after, ":%02d", std::atoi(before.c_str() + 1) + 1);
    ASSERT_TRUE(lumo.Sim().Command("sms-incoming 0170777 Ping%20me"));
    HWND popup = lumo.WaitPopup("new", 10000);
    ASSERT_NE(nullptr, popup) << "no message popup";
    EXPECT_TRUE(WaitFor([&] { return lumo.StatusPane(7) == after; }, 5000)) << lumo.StatusPane(7);
    lumo.Shot("sms_popup", popup);
    lumo.Click(popup);
    HWND list = nullptr;
    ASSERT_TRUE(WaitFor([&] { return lumo.Control(IDC_INBOX_REPLY) != nullptr && (list = lumo.Control(kInboxList)) != nullptr; }, 5000)) << lumo.Describe();
    EXPECT_EQ(1, lumo.CurrentTab(lumo.Control(kTabs)));
    EXPECT_TRUE(WaitFor([&] { return ListHas(lumo, list, "0170777"); }, 5000));
    lumo.Shot("inbox_after_popup");
}
