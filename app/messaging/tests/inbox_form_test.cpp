// The inbox form and the compose form's pickers on real windows under Wine: each box with its
// rows, names, columns and preview; the unread counters by category; sorting and check-all;
// reception refreshing the shown box; the pickers' lists, files, insertion, placement and
// closing that only hides; the inbox's commands with a host that records what they queue and
// say, and the context menu of each box. Screenshots of each box, picker and the menu.
#include "afxwin.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "card_state.h"
#include "form_inbox.h"
#include "list_view_probe.h"
#include "messaging_host.h"
#include "person.h"
#include "picker_dlgs.h"
#include "resource.h"
#include "screen_shot.h"
#include "test_app.h"
#include "../../phonebook/tests/temp_folder.h"

namespace {

// Message boxes are recorded and answered OK.
testsupport::RecordingApp g_app("inboxformtest");
const testsupport::TestWindows g_windows(g_app);

using testsupport::Pump;

CSMSMsg Message(BYTE storage, BYTE box, const char *number, const char *time, const char *body, int read = 1,
                BYTE priority = 0, BYTE kind = 0)
{
    CSMSMsg m;
    m.storage = storage;
    m.box = box;
    (box == 1 || box == 2 ? m.to_number : m.from_number) = number;
    m.time_text = time;
    m.body = body;
    m.read = read;
    m.priority = priority;
    m.kind = kind;
    return m;
}

void SeedMessages()
{
    g_smsList.RemoveAll();
    g_smsList.AddTail(Message(0, 0, "01711111111", "2024-03-01 09:15:00", "Welcome to your modem.", 1));
    g_smsList.AddTail(Message(2, 0, "01722222222", "2024-03-02 18:40:12", "Are we still on for tonight?", 0, 1));
    g_smsList.AddTail(Message(1, 0, "", "2024-02-27 07:00:00", "Saved on the card.", 0));
    g_smsList.AddTail(Message(2, 0, "0019995550000", "2024-03-03 12:00:00", "Your parcel is on its way.", 1));
    g_smsList.AddTail(Message(2, 1, "01722222222", "2024-03-02 18:45:00", "Yes, at eight.", 1));
    g_smsList.AddTail(Message(0, 1, "0155", "2024-03-01 10:00:00", "Sent from the modem.", 1));
    g_smsList.AddTail(Message(2, 2, "01733333333", "2024-03-04 08:00:00", "Draft: see you at the station", 1));
    g_smsList.AddTail(Message(3, 2, "0144;0155", "01", "Happy birthday! (deferred)", 1));
    g_smsList.AddTail(Message(2, 3, "0900123456", "2024-03-02 03:12:44", "WIN a free cruise now", 0));
    g_smsList.AddTail(Message(2, 5, "0100", "2024-03-05 16:20:00", "You've got 2 voice mail.", 0, 0, 2));
    g_phoneBook.RemoveAll();
    CPerson ann;
    ann.m_name = "Ann";
    ann.m_mobile = "01722222222";
    g_phoneBook.AddTail(ann);
    CPerson bob;
    bob.m_name = "Bob";
    bob.m_office = "+8801711111111";
    g_phoneBook.AddTail(bob);
}

// A frame as wide as the main window with the inbox filling it.
struct InboxWindow {
    CWnd frame;
    CFormInbox *form = new CFormInbox;

    InboxWindow()
    {
        SeedMessages();
        RECT rc = {0, 0, 512, 330};
        AdjustWindowRectEx(&rc, WS_OVERLAPPED | WS_CAPTION, FALSE, 0);
        frame.CreateEx(0, AfxRegisterWndClass(0), "Inbox", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 20, 20,
                       rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr);
        RECT client = {0, 0, 512, 330};
        form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, &frame, CFormInbox::kFormId);
        form->SendMessage(WM_INITIALUPDATE, 0, 0);
        Pump();
    }
    ~InboxWindow()
    {
        frame.DestroyWindow();
        Pump();
        g_smsList.RemoveAll();
        g_phoneBook.RemoveAll();
    }
    HWND List() const { return ::GetDlgItem(form->m_hWnd, 1030); }
    int Rows() const { return ListRows(List()); }
    std::string Text(int row, int col) const { return ListText(List(), row, col); }
    std::vector<std::string> Column(int col) const { return ListColumn(List(), col); }
    int Width(int col) const { return static_cast<int>(::SendMessageA(List(), LVM_GETCOLUMNWIDTH, col, 0)); }
    std::string Caption(int col) const
    {
        char buf[64] = {};
        LVCOLUMNA c = {};
        c.mask = LVCF_TEXT;
        c.pszText = buf;
        c.cchTextMax = sizeof buf;
        ::SendMessageA(List(), LVM_GETCOLUMNA, col, reinterpret_cast<LPARAM>(&c));
        return buf;
    }
    std::string Item(int id) const
    {
        char buf[1024] = {};
        ::GetDlgItemTextA(form->m_hWnd, id, buf, sizeof buf);
        return buf;
    }
    void ChooseTab(int tab)
    {
        HWND tabs = ::GetDlgItem(form->m_hWnd, 1035);
        ::SendMessageA(tabs, TCM_SETCURSEL, tab, 0);
        NMHDR hdr = {tabs, 1035, static_cast<UINT>(TCN_SELCHANGE)};
        form->SendMessage(WM_NOTIFY, 1035, reinterpret_cast<LPARAM>(&hdr));
        Pump();
    }
    void ClickHeader(int col) { ListClickHeader(form->m_hWnd, List(), col); }
    bool Checked(int row) const { return ListChecked(List(), row); }
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(form->m_hWnd, id)) != FALSE; }
    bool Shot(const char *name)
    {
        Pump();
        ::RedrawWindow(frame.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT r;
        ::GetWindowRect(frame.m_hWnd, &r);
        return SaveScreenArea(r, LUMO_SHOT_DIR, name);
    }
};

TEST(InboxForm, EachBoxShowsItsRowsNamesColumnsAndPreview)
{
    InboxWindow w;
    struct Case {
        int tab;
        int rows;
        bool readColumn, storageColumn;
        const char *caption;
        const char *first;   // the first row's text after the fill (time, descending)
        const char *shot;
    };
    const Case cases[] = {
        {1, 4, true, true, "Message", "Your parcel is on its way.", "inbox_box_inbox"},
        {2, 2, false, true, "Message", "Yes, at eight.", "inbox_box_sent"},
        {3, 2, false, true, "Message", "Draft: see you at the station", "inbox_box_unsent"},
        {4, 1, true, false, "Message", "WIN a free cruise now", "inbox_box_spam"},
        {5, 1, true, false, "Notice", "You've got 2 voice mail.", "inbox_box_voicemail"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        w.ChooseTab(c.tab);
        EXPECT_EQ(c.rows, w.Rows());
        EXPECT_EQ(std::to_string(c.rows), w.Item(IDC_INBOX_COUNT));
        EXPECT_EQ(c.readColumn ? 26 : 0, w.Width(1));
        EXPECT_GE(w.Width(5), 120);
        EXPECT_EQ(c.storageColumn ? 26 : 0, w.Width(2));
        EXPECT_EQ(c.caption, w.Caption(5));
        EXPECT_EQ(c.first, w.Text(0, 5));
        // The first row is chosen: its preview shows.
        EXPECT_NE(std::string::npos, w.Item(IDC_INBOX_PREVIEW).find(c.first)) << w.Item(IDC_INBOX_PREVIEW);
        EXPECT_TRUE(w.Shot(c.shot));
    }
    // Buttons per box: reply only on the inbox, resend only on the unsent box.
    w.ChooseTab(1);
    EXPECT_TRUE(w.Enabled(IDC_INBOX_REPLY));
    EXPECT_FALSE(w.Enabled(IDC_INBOX_RESEND));
    w.ChooseTab(3);
    EXPECT_FALSE(w.Enabled(IDC_INBOX_REPLY));
    EXPECT_TRUE(w.Enabled(IDC_INBOX_RESEND));
    EXPECT_TRUE(w.Enabled(IDC_INBOX_DELETE));
}

TEST(InboxForm, NamesFromThePhoneBook)
{
    InboxWindow w;
    w.ChooseTab(1);
    const std::vector<std::string> names = w.Column(4);
    auto has = [&](const std::string &s) { return std::find(names.begin(), names.end(), s) != names.end(); };
    EXPECT_TRUE(has("(Ann) 01722222222"));
    EXPECT_TRUE(has("(Bob) 01711111111"));   // the office number's last ten characters
    EXPECT_TRUE(has("ID Unavailable"));
    EXPECT_TRUE(has("0019995550000"));
    // Sent and unsent boxes name the recipient.
    w.ChooseTab(2);
    EXPECT_EQ("(Ann) 01722222222", w.Text(0, 4));
    // The preview: time, priority, number (as stored) and text.
    w.ChooseTab(1);
    const std::string preview = w.Item(IDC_INBOX_PREVIEW);
    EXPECT_EQ("Time   : 2024-03-03 12:00:00     Priority : Normal\r\nNumber : 0019995550000\r\n"
              "Message : Your parcel is on its way.\r\n",
              preview);
    EXPECT_TRUE(w.Shot("inbox_preview"));
}

// A purge of the modem's and the card's messages, or a new user's list, leaves no row naming a
// message that went.
TEST(InboxForm, RowsFollowPurgesAndANewUsersList)
{
    InboxWindow w;
    w.ChooseTab(1);
    ASSERT_EQ(4, w.Rows());
    g_smsList.PurgeDeviceMessages();
    w.form->ResetSlots();
    EXPECT_EQ(2, w.Rows());
    g_smsList.RemoveAll();
    w.form->ResetState();
    EXPECT_EQ(0, w.Rows());
    EXPECT_EQ("0", w.Item(IDC_INBOX_COUNT));
}

TEST(InboxForm, UnreadCountersByCategory)
{
    InboxWindow w;
    g_smsList.AddTail(Message(2, 0, "1", "2024-01-01 00:00:00", "page", 0, 2, 1));
    g_smsList.AddTail(Message(2, 0, "2", "2024-01-01 00:00:00", "odd priority", 0, 4, 0));
    g_smsList.AddTail(Message(2, 3, "3", "2024-01-01 00:00:00", "unread spam", 0, 0, 0));
    w.form->FillList(1);
    EXPECT_EQ(4, w.form->m_unreadTotal);   // the odd priority counts in the total only
    EXPECT_EQ(1, w.form->m_unreadNormal);
    EXPECT_EQ(1, w.form->m_unreadUrgent);
    EXPECT_EQ(1, w.form->m_unreadPage);
    EXPECT_EQ(0, w.form->m_unreadEmergency);
    EXPECT_EQ(0, w.form->m_unreadInteractive);
    // Another box counts nothing.
    w.ChooseTab(4);
    EXPECT_EQ(0, w.form->m_unreadTotal);
    // The inbox filled while the spam box is shown: the counters, but the list keeps the spam
    // box's rows under the spam box's buttons.
    w.form->FillList(1);
    EXPECT_EQ(4, w.form->m_unreadTotal);
    EXPECT_EQ(2, w.Rows());
    EXPECT_EQ("WIN a free cruise now", w.Text(0, 5));
}

TEST(InboxForm, SortingAndCheckAll)
{
    InboxWindow w;
    w.ChooseTab(1);
    // Start: by time, newest first.
    EXPECT_EQ((std::vector<std::string>{"2024-03-03 12:00:00", "2024-03-02 18:40:12", "2024-03-01 09:15:00",
                                        "2024-02-27 07:00:00"}),
              w.Column(3));
    // Read state: a click on another column keeps the direction (descending): unread first;
    // a second click turns it, read first.
    auto unreadFirst = [&](bool expected) {
        std::vector<std::string> texts = w.Column(5);
        std::vector<std::string> head(texts.begin(), texts.begin() + 2);
        std::sort(head.begin(), head.end());
        const std::vector<std::string> unread = {"Are we still on for tonight?", "Saved on the card."};
        return (head == unread) == expected;
    };
    w.ClickHeader(1);
    EXPECT_TRUE(unreadFirst(true));
    w.ClickHeader(1);
    EXPECT_TRUE(unreadFirst(false));
    // Text columns sort without regard to case.
    w.ClickHeader(5);
    EXPECT_EQ("Are we still on for tonight?", w.Column(5).front());
    // Column 0 checks every row, then unchecks them.
    w.ClickHeader(0);
    for (int i = 0; i < w.Rows(); ++i)
        EXPECT_TRUE(w.Checked(i));
    w.ClickHeader(0);
    for (int i = 0; i < w.Rows(); ++i)
        EXPECT_FALSE(w.Checked(i));
}

TEST(InboxForm, ReceptionRefreshesTheShownBox)
{
    InboxWindow w;
    w.ChooseTab(5);
    ASSERT_EQ(1, w.Rows());
    const uint8_t stamp[8] = {0xE8, 0x07, 3, 6, 10, 0, 0, 0};
    const uint8_t text[161] = {0};
    w.form->OnVoiceMailNotice(4, stamp, reinterpret_cast<const BYTE *>("0100"), 4, text);
    EXPECT_EQ(2, w.Rows());
    // The modem's storage use counts the modem's inbox.
    EXPECT_EQ(1, w.form->GetDeviceInboxCount());
    EXPECT_EQ(99, w.form->GetDeviceInboxFreePercent());
}

// ---- pickers ----------------------------------------------------------------------------

// An owner with the message text edit (1092) as the compose form has it, at a chosen place.
struct ComposeOwner {
    CWnd frame;
    HWND body = nullptr;
    explicit ComposeOwner(int x = 300)
    {
        frame.CreateEx(0, AfxRegisterWndClass(0), "Compose", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, x, 40, 512,
                       300, nullptr, nullptr);
        body = ::CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 10, 300, 100,
                                 frame.m_hWnd, reinterpret_cast<HMENU>(1092), nullptr, nullptr);
        Pump();
    }
    ~ComposeOwner() { frame.DestroyWindow(); }
    std::string Body() const
    {
        char buf[512] = {};
        ::GetWindowTextA(body, buf, sizeof buf);
        return buf;
    }
};

std::string ItemText(HWND list, int i)
{
    char buf[256] = {};
    LVITEMA item = {};
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    ::SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    return buf;
}

bool ShotOf(HWND wnd, const char *name)
{
    Pump();
    ::RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r;
    ::GetWindowRect(wnd, &r);
    return SaveScreenArea(r, LUMO_SHOT_DIR, name);
}

void Select(HWND list, int i)
{
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
}

TEST(Pickers, TemplatesFromBuiltInsInsertAndHideNeverDestroy)
{
    TempFolder folder;
    CPickerDlg::SetFolder(folder.Path().c_str());
    ComposeOwner owner(500);
    std::unique_ptr<CTemplatesDlg> dlg(new CTemplatesDlg(&owner.frame));
    ASSERT_TRUE(dlg->Create());
    dlg->ShowWindow(SW_SHOW);
    Pump();
    HWND list = ::GetDlgItem(dlg->m_hWnd, 1030);
    ASSERT_EQ(10, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ("Please call", ItemText(list, 0));
    // Placed left of the owner's window, tops level.
    RECT mine, main;
    ::GetWindowRect(dlg->m_hWnd, &mine);
    ::GetWindowRect(owner.frame.m_hWnd, &main);
    EXPECT_EQ(main.left, mine.right);
    EXPECT_EQ(main.top, mine.top);
    EXPECT_TRUE(ShotOf(dlg->m_hWnd, "picker_templates"));

    // Insert replaces the message text's selection.
    ::SetWindowTextA(owner.body, "Hi XX!");
    ::SendMessageA(owner.body, EM_SETSEL, 3, 5);
    Select(list, 6);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(1153, BN_CLICKED), 0);
    EXPECT_EQ("Hi Thank you!", owner.Body());

    // OK saves and hides; the program's clean-up (EndDialog) and Escape hide too.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(::IsWindow(dlg->m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(dlg->m_hWnd));
    EXPECT_EQ(picker::FormatEntries(picker::BuiltIns(picker::Kind::Templates)),
              ReadBytes(folder.File("template.dat")));
    dlg->ShowWindow(SW_SHOW);
    dlg->EndDialog(IDCANCEL);
    EXPECT_TRUE(::IsWindow(dlg->m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(dlg->m_hWnd));
    dlg->ShowWindow(SW_SHOW);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(::IsWindow(dlg->m_hWnd));

    // Added then left unedited: the new entry goes again. Deleting asks first.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(1020, BN_CLICKED), 0);
    Pump();
    ASSERT_EQ(11, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    HWND edit = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(nullptr, edit);
    ::SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_EQ(10, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    g_app.boxes.clear();
    Select(list, 9);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(1024, BN_CLICKED), 0);
    EXPECT_EQ(1u, g_app.boxes.size());
    EXPECT_EQ(9, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));

    // Destroyed for good: the file holds the nine; reading and saving it again keeps it so.
    dlg->DestroyPicker();
    const std::string nine = ReadBytes(folder.File("template.dat"));
    EXPECT_EQ(9u, picker::ParseEntries(nine).size());
    std::unique_ptr<CTemplatesDlg> again(new CTemplatesDlg(&owner.frame));
    ASSERT_TRUE(again->Create());
    again->DestroyPicker();
    EXPECT_EQ(nine, ReadBytes(folder.File("template.dat")));
    CPickerDlg::SetFolder("");
}

// A file that is not a picker file is told and kept aside; one that cannot be written is told
// and keeps what it held.
TEST(Pickers, FileProblemsAreToldAndLoseNothing)
{
    TempFolder folder;
    CPickerDlg::SetFolder(folder.Path().c_str());
    const std::string damaged = std::string("Hi") + '\0' + "there\r\n";
    WriteBytes(folder.File("template.dat"), damaged);
    g_app.boxes.clear();
    {
        ComposeOwner owner;
        CTemplatesDlg dlg(&owner.frame);
        ASSERT_TRUE(dlg.Create());
        ASSERT_EQ(1u, g_app.boxes.size());
        EXPECT_NE(std::string::npos, g_app.boxes[0].find("template.dat")) << g_app.boxes[0];
        EXPECT_NE(std::string::npos, g_app.boxes[0].find("kept as")) << g_app.boxes[0];
        EXPECT_EQ(10, ::SendMessageA(::GetDlgItem(dlg.m_hWnd, 1030), LVM_GETITEMCOUNT, 0, 0));
        dlg.DestroyPicker();
    }
    EXPECT_EQ(damaged, ReadBytes(folder.File("template.dat.damaged")));
    const std::string builtIns = picker::FormatEntries(picker::BuiltIns(picker::Kind::Templates));
    EXPECT_EQ(builtIns, ReadBytes(folder.File("template.dat")));

    // Read-only: the changed list cannot be written; the user hears of it, the file stays.
    ::SetFileAttributesA(folder.File("template.dat").c_str(), FILE_ATTRIBUTE_READONLY);
    g_app.boxes.clear();
    {
        ComposeOwner owner;
        CTemplatesDlg dlg(&owner.frame);
        ASSERT_TRUE(dlg.Create());
        HWND list = ::GetDlgItem(dlg.m_hWnd, 1030);
        Select(list, 0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1024, BN_CLICKED), 0);   // delete, answered OK
        ASSERT_EQ(9, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ASSERT_EQ(2u, g_app.boxes.size());
        EXPECT_NE(std::string::npos, g_app.boxes[1].find("template.dat")) << g_app.boxes[1];
        dlg.DestroyPicker();
    }
    ::SetFileAttributesA(folder.File("template.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(builtIns, ReadBytes(folder.File("template.dat")));
    CPickerDlg::SetFolder("");
}

TEST(Pickers, EmoticonsFromAnEmptyFileAndPlacementRightOfAMainWindowAtTheLeftEdge)
{
    TempFolder folder;
    CPickerDlg::SetFolder(folder.Path().c_str());
    {
        WriteBytes(folder.File("emoticon.dat"), "");
        ComposeOwner owner(0);
        CEmoticonDlg dlg(&owner.frame);
        ASSERT_TRUE(dlg.Create());
        dlg.ShowWindow(SW_SHOW);
        Pump();
        HWND list = ::GetDlgItem(dlg.m_hWnd, 1030);
        EXPECT_EQ(0, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        RECT mine, main;
        ::GetWindowRect(dlg.m_hWnd, &mine);
        ::GetWindowRect(owner.frame.m_hWnd, &main);
        EXPECT_EQ(main.right, mine.left);
        // Edit, delete and insert with no selection do nothing.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1027, BN_CLICKED), 0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1024, BN_CLICKED), 0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1153, BN_CLICKED), 0);
        EXPECT_EQ("", owner.Body());
    }
    EXPECT_EQ("", ReadBytes(folder.File("emoticon.dat")));
    {
        ::DeleteFileA(folder.File("emoticon.dat").c_str());
        ComposeOwner owner;
        CEmoticonDlg dlg(&owner.frame);
        ASSERT_TRUE(dlg.Create());
        dlg.ShowWindow(SW_SHOW);
        Pump();
        HWND list = ::GetDlgItem(dlg.m_hWnd, 1030);
        ASSERT_EQ(15, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        // The emoticon with a leading blank goes in whole.
        Select(list, 8);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1153, BN_CLICKED), 0);
        EXPECT_EQ(" ~:-(", owner.Body());
        EXPECT_TRUE(ShotOf(dlg.m_hWnd, "picker_emoticons"));
    }
    CPickerDlg::SetFolder("");
}

TEST(Pickers, SpecialCharactersIntoTheMessageOrTheirOwnEdit)
{
    ComposeOwner owner;
    CSpecialCharDlg dlg(&owner.frame);
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOW);
    Pump();
    HWND list = ::GetDlgItem(dlg.m_hWnd, 1095);
    ASSERT_EQ(32, ::SendMessageA(list, LB_GETCOUNT, 0, 0));
    auto pick = [&](const char *c) {
        const LRESULT i = ::SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c));
        ASSERT_GE(i, 0) << c;
        ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1095, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    };
    pick("!");
    EXPECT_EQ("!", owner.Body());
    // The second target gathers characters in the dialog's edit until Insert.
    ::SendDlgItemMessageA(dlg.m_hWnd, 1096, CB_SETCURSEL, 1, 0);
    pick("(");
    pick(")");
    char buf[32] = {};
    ::GetDlgItemTextA(dlg.m_hWnd, 1097, buf, sizeof buf);
    EXPECT_STREQ("()", buf);
    EXPECT_EQ("!", owner.Body());
    EXPECT_TRUE(ShotOf(dlg.m_hWnd, "picker_special_chars"));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1153, BN_CLICKED), 0);
    EXPECT_EQ("!()", owner.Body());
}

} // namespace

// ---- the inbox's commands -----------------------------------------------------------------

namespace {

// A program around the inbox: records the requests and the messages; the link up or down.
struct RecordingHost : IMessagingHost {
    bool linkUp = true;
    uint8_t saveLocation = 2;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<std::string> told;
    int answer = IDOK;

    RecordingHost() { SetMessagingHost(this); }
    ~RecordingHost() override { SetMessagingHost(nullptr); }
    bool QueueRequest(const std::vector<uint8_t> &packet) override
    {
        if (linkUp)
            packets.push_back(packet);
        return linkUp;
    }
    SmsReceptionSettings SmsSettings() override
    {
        SmsReceptionSettings s;
        s.saveLocation = saveLocation;
        return s;
    }
    CString UserFolder() override { return CString(); }
    bool IsLinkUp() override { return linkUp; }
    bool InDataCall() override { return false; }
    bool FillCompose(const std::vector<CString> &, const CString &, bool) override { return false; }
    void SendCompose() override {}
    void ShowComposeForm() override {}
    void SaveNumber(const CString &) override {}
    int Message(LPCTSTR text, UINT) override
    {
        told.push_back(text);
        return answer;
    }
    // "code storage box" of each request, with the status a read-status request sets.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const auto &p : packets) {
            const int code = p[2] | p[3] << 8;
            const size_t at = code == 98 || code == 99 ? 8 : 4;   // saves: after the reference
            std::string line = std::to_string(code) + " " + std::to_string(p[at]) + " " + std::to_string(p[at + 1]);
            if (code == 104)
                line += " status " + std::to_string(p[8]);
            out.push_back(line);
        }
        return out;
    }
};

struct CardReady {
    CardReady() { g_cardReady.store(1); }
    ~CardReady() { g_cardReady.store(0); }
};

POSITION RowData(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return reinterpret_cast<POSITION>(item.lParam);
}

void SelectOnly(HWND list, int row)
{
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    Select(list, row);
}

int RowOf(InboxWindow &w, const std::string &text)
{
    for (int i = 0; i < w.Rows(); ++i)
        if (w.Text(i, 5) == text)
            return i;
    return -1;
}

void Command(InboxWindow &w, UINT id)
{
    w.form->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    Pump();
}

std::vector<UINT> MenuIds(HMENU menu)
{
    std::vector<UINT> ids;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        const UINT id = ::GetMenuItemID(menu, i);
        if (id != 0)
            ids.push_back(id);
    }
    return ids;
}

} // namespace

TEST(InboxCommands, ReadStateGoesToTheModemForItsMessages)
{
    InboxWindow w;
    RecordingHost host;
    CardReady card;
    w.ChooseTab(1);
    g_smsList.CountUnread();
    const int unread = g_unreadSmsCount;
    const int modemRow = RowOf(w, "Welcome to your modem.");
    ASSERT_GE(modemRow, 0);
    SelectOnly(w.List(), modemRow);
    Command(w, IDC_INBOX_MARK_UNREAD);
    EXPECT_EQ(unread + 1, g_unreadSmsCount);
    // A click on the row reads it again.
    NMITEMACTIVATE click = {};
    click.hdr = {w.List(), CFormInbox::kListId, static_cast<UINT>(NM_CLICK)};
    click.iItem = modemRow;
    w.form->SendMessage(WM_NOTIFY, CFormInbox::kListId, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(unread, g_unreadSmsCount);
    EXPECT_EQ((std::vector<std::string>{"104 0 0 status 0", "104 0 0 status 1"}), host.Sent());
    // A PC message changes on the PC only; checked rows are unchecked afterwards.
    const int pcRow = RowOf(w, "Your parcel is on its way.");
    ListView_SetCheckState(w.List(), pcRow, TRUE);
    Command(w, IDC_INBOX_MARK_UNREAD);
    EXPECT_EQ(unread + 1, g_unreadSmsCount);
    EXPECT_FALSE(w.Checked(pcRow));
    EXPECT_EQ(2u, host.packets.size());
}

TEST(InboxCommands, GuardsTellWhatIsWrongAndChangeNothing)
{
    InboxWindow w;
    RecordingHost host;
    CardReady card;
    w.ChooseTab(1);
    ListView_SetCheckState(w.List(), 0, TRUE);
    ListView_SetCheckState(w.List(), 1, TRUE);
    Command(w, IDC_INBOX_FORWARD);
    Command(w, IDC_INBOX_CALL_BACK);
    ListView_SetCheckState(w.List(), 0, FALSE);
    ListView_SetCheckState(w.List(), 1, FALSE);
    // A message without a sender's number.
    SelectOnly(w.List(), RowOf(w, "Saved on the card."));
    Command(w, IDC_INBOX_REPLY);
    Command(w, IDC_INBOX_SAVE_NUMBER);
    EXPECT_EQ((std::vector<std::string>{"Please select just one item", "Please select just one item",
                                        "The phone number should be digits", "The phone number should be digits"}),
              host.told);
    // Without a ready card the commands do nothing at all.
    g_cardReady.store(0);
    Command(w, IDC_INBOX_REPLY);
    EXPECT_EQ(4u, host.told.size());
    EXPECT_TRUE(host.packets.empty());
}

TEST(InboxCommands, DeleteAsksThenRemovesPcMessagesAtOnceAndAsksTheModemForItsOwn)
{
    InboxWindow w;
    RecordingHost host;
    CardReady card;
    w.ChooseTab(1);
    SelectOnly(w.List(), RowOf(w, "Your parcel is on its way."));
    host.answer = IDCANCEL;
    Command(w, IDC_INBOX_DELETE);
    EXPECT_EQ(4, w.Rows());
    host.answer = IDOK;
    // The Delete key in the list.
    NMLVKEYDOWN key = {};
    key.hdr = {w.List(), CFormInbox::kListId, static_cast<UINT>(LVN_KEYDOWN)};
    key.wVKey = VK_DELETE;
    w.form->SendMessage(WM_NOTIFY, CFormInbox::kListId, reinterpret_cast<LPARAM>(&key));
    Pump();
    EXPECT_EQ(3, w.Rows());
    EXPECT_EQ("3", w.Item(IDC_INBOX_COUNT));
    EXPECT_EQ(-1, RowOf(w, "Your parcel is on its way."));
    EXPECT_EQ(9, g_smsList.GetCount());
    EXPECT_EQ(2u, host.told.size());
    // The modem's message is filed in its slot: the modem deletes it, its answer removes it.
    const int modemRow = RowOf(w, "Welcome to your modem.");
    w.form->SetSlotEntry(0, 0, 0, RowData(w.List(), modemRow));
    SelectOnly(w.List(), modemRow);
    Command(w, IDC_INBOX_DELETE);
    EXPECT_EQ((std::vector<std::string>{"102 0 0"}), host.Sent());
    EXPECT_EQ(9, g_smsList.GetCount());
    EXPECT_EQ(2, w.Rows());
    // The link down: the request cannot go, the row stays.
    host.linkUp = false;
    const int cardRow = RowOf(w, "Saved on the card.");
    w.form->SetSlotEntry(1, 0, 0, RowData(w.List(), cardRow));
    SelectOnly(w.List(), cardRow);
    Command(w, IDC_INBOX_DELETE);
    EXPECT_EQ(2, w.Rows());
}

// A message that leaves the list while its row stays (reception while the compose tab is shown, a
// box read again, a refused save) leaves no row naming it: a new message may take its place in
// memory, and neither choosing the row nor Delete may reach that one on the row's old word.
TEST(InboxCommands, RowsNeverNameAMessageThatLeftTheList)
{
    InboxWindow w;
    RecordingHost host;
    CardReady card;
    host.answer = IDOK;
    w.ChooseTab(1);
    const auto leaveUnderTheRow = [&](const char *body, const char *newBody) {
        const int row = RowOf(w, body);
        g_smsList.RemoveAt(RowData(w.List(), row));
        g_smsList.AddTail(Message(2, 2, "0166", "2024-03-06 10:00:00", newBody, 1));
        return row;
    };
    // Delete on the selected row.
    SelectOnly(w.List(), RowOf(w, "Your parcel is on its way."));
    leaveUnderTheRow("Your parcel is on its way.", "Kept draft one");
    Command(w, IDC_INBOX_DELETE);
    EXPECT_EQ(10, g_smsList.GetCount()) << "Delete took another message";
    EXPECT_EQ(3, w.Rows());
    EXPECT_EQ(-1, RowOf(w, "Your parcel is on its way."));
    // Choosing the row.
    const int row = leaveUnderTheRow("Are we still on for tonight?", "Kept draft two");
    SelectOnly(w.List(), row);
    Pump();
    EXPECT_EQ(std::string::npos, w.Item(IDC_INBOX_PREVIEW).find("Kept draft")) << w.Item(IDC_INBOX_PREVIEW);
    EXPECT_EQ(2, w.Rows());
    EXPECT_EQ(-1, RowOf(w, "Are we still on for tonight?"));
}

TEST(InboxCommands, MovesCheckTheRoomOfTheTargetBox)
{
    InboxWindow w;
    RecordingHost host;
    w.ChooseTab(1);
    w.form->m_boxCount[0][0] = 198;
    // Four checked rows, one of them already on the modem: three to move do not fit.
    for (int row = 0; row < w.Rows(); ++row)
        ListView_SetCheckState(w.List(), row, TRUE);
    w.form->MoveMessages(0);
    ASSERT_EQ(1u, host.told.size());
    EXPECT_NE(std::string::npos, host.told[0].find("memory is full")) << host.told[0];
    EXPECT_TRUE(host.packets.empty());
    // Two fit: each is stored (98 and 99); they stay on the PC until the modem kept them.
    ListView_SetCheckState(w.List(), RowOf(w, "Saved on the card."), FALSE);
    w.form->MoveMessages(0);
    EXPECT_EQ((std::vector<std::string>{"98 0 0", "99 0 0", "98 0 0", "99 0 0"}), host.Sent());
    EXPECT_EQ(10, g_smsList.GetCount());
    EXPECT_EQ(1u, host.told.size());
    // The link down: nothing is stored, the message stays as it was, and the user is told.
    host.linkUp = false;
    ListView_SetCheckState(w.List(), RowOf(w, "Saved on the card."), TRUE);
    w.form->MoveMessages(0);
    EXPECT_EQ(10, g_smsList.GetCount());
    EXPECT_EQ(4, w.Rows());
    EXPECT_EQ(2u, host.told.size());
}

TEST(InboxCommands, RestoringUnreadSpamCountsItOnceAndStoresItInTheModem)
{
    InboxWindow w;
    RecordingHost host;
    CardReady card;
    host.saveLocation = 0;
    g_smsList.CountUnread();
    const int unread = g_unreadSmsCount;
    w.ChooseTab(4);
    ASSERT_EQ(1, w.Rows());
    Command(w, IDC_INBOX_RESTORE);
    EXPECT_EQ(unread + 1, g_unreadSmsCount);
    EXPECT_EQ(0, w.Rows());
    EXPECT_EQ((std::vector<std::string>{"98 0 0", "99 0 0"}), host.Sent());
}

TEST(InboxCommands, ReplyAndUnsentEntries)
{
    InboxWindow w;   // Ann: mobile 01722222222; Bob: office +8801711111111
    CPerson cy;
    cy.m_name = "Cy-Ro";
    cy.m_home = "00441234567";   // eleven characters: matched on its last nine
    g_phoneBook.AddTail(cy);
    const struct {
        const char *number, *entry;
    } replies[] = {
        {"01722222222", "01722222222 (Ann )"},
        {"+8801711111111", "+8801711111111 (Bob )"},
        {"0049170555666", "0049170555666"},   // unknown: the whole number, not its last ten
        {"1441234567", "1441234567 (CyRo )"},
    };
    for (const auto &r : replies)
        EXPECT_EQ(r.entry, std::string(CFormInbox::ReplyEntry(r.number)));
    const auto lines = CFormInbox::UnsentEntries("0144;01722222222; ;0155", true);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("0144", std::string(lines[0]));
    EXPECT_EQ("01722222222 (Ann )", std::string(lines[1]));
    EXPECT_EQ("0155", std::string(lines[2]));
    EXPECT_EQ("01722222222", std::string(CFormInbox::UnsentEntries("01722222222", false)[0]));
}

TEST(InboxCommands, ContextMenuOfEachBox)
{
    HMENU loaded = nullptr;
    EXPECT_EQ(nullptr, CFormInbox::BuildContextMenu(0, 2, true, &loaded));
    const struct {
        int tab, storage;
        bool link;
        std::vector<UINT> ids;
    } cases[] = {
        {1, 0, true,
         {IDC_INBOX_REPLY, IDC_INBOX_FORWARD, IDC_INBOX_CALL_BACK, IDC_INBOX_SAVE_NUMBER, IDC_INBOX_MARK_UNREAD,
          IDC_INBOX_DELETE, ID_INBOX_MOVE_PC, ID_INBOX_MOVE_CARD, ID_INBOX_COPY_PC, ID_INBOX_COPY_CARD}},
        {1, 2, false,
         {IDC_INBOX_REPLY, IDC_INBOX_FORWARD, IDC_INBOX_CALL_BACK, IDC_INBOX_SAVE_NUMBER, IDC_INBOX_DELETE}},
        {2, 1, true,
         {IDC_INBOX_FORWARD, IDC_INBOX_CALL_BACK, IDC_INBOX_DELETE, ID_INBOX_MOVE_PC, ID_INBOX_MOVE_DEVICE,
          ID_INBOX_COPY_PC, ID_INBOX_COPY_DEVICE}},
        {3, 3, true,
         {IDC_INBOX_EDIT, IDC_INBOX_RESEND, IDC_INBOX_DELETE, ID_INBOX_MOVE_DEVICE, ID_INBOX_MOVE_CARD,
          ID_INBOX_COPY_DEVICE, ID_INBOX_COPY_CARD}},
        {4, 2, true, {IDC_INBOX_RESTORE, IDC_INBOX_CALL_BACK, IDC_INBOX_SAVE_NUMBER, IDC_INBOX_DELETE}},
        {5, 2, false, {IDC_INBOX_CALL_BACK, IDC_INBOX_DELETE}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        HMENU menu = CFormInbox::BuildContextMenu(c.tab, c.storage, c.link, &loaded);
        ASSERT_NE(nullptr, menu);
        EXPECT_EQ(c.ids, MenuIds(menu));
        ::DestroyMenu(loaded);
    }
}

namespace {
bool g_menuShot = false;
void CALLBACK ShootMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    HWND menu = ::FindWindowA("#32768", nullptr);
    if (menu != nullptr && ::IsWindowVisible(menu))
        g_menuShot = ShotOf(menu, "inbox_context_menu");
    ::EndMenu();
}
} // namespace

TEST(InboxCommands, ContextMenuOnlyOnASelectedRow)
{
    InboxWindow w;
    RecordingHost host;
    w.ChooseTab(1);
    RECT rc;
    ::GetWindowRect(w.List(), &rc);
    const POINT inside = {rc.left + 60, rc.top + 40};
    const POINT outside = {rc.left - 5, rc.top - 5};
    SelectOnly(w.List(), RowOf(w, "Are we still on for tonight?"));
    EXPECT_FALSE(w.form->ShowContextMenu(outside));
    ::SetTimer(nullptr, 0, 300, &ShootMenu);
    EXPECT_TRUE(w.form->ShowContextMenu(inside));
    EXPECT_TRUE(g_menuShot);
    for (int i = 0; i < w.Rows(); ++i)
        ListView_SetItemState(w.List(), i, 0, LVIS_SELECTED);
    EXPECT_FALSE(w.form->ShowContextMenu(inside));
}
