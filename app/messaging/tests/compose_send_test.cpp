// The compose form in the main window, sending through the device link to the modem simulator:
// a long message to two recipients step by step, a cancel with a late outcome, the progress
// time-out, a refused save, and a deferred message handed over once by the one-second timer.
// The program's own pickers, and the inbox's reply, forward, call back and resend reaching the
// compose and Voice Call forms. The form usable again once a send ended; a message received on
// the compose page listed (and deleted by its row) when the inbox tab is chosen. Screenshots of
// the compose form, the progress dialog and the inbox.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app_user.h"
#include "call_log.h"
#include "card_state.h"
#include "device_link.h"
#include "form_inbox.h"
#include "form_sms.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "mainframe_fixture.h"
#include "message_box.h"
#include "person.h"
#include "proto_answers.h"
#include "resource.h"
#include "sim_fixtures.h"
#include "sms_dialogs.h"
#include "sms_host.h"
#include "sms_list.h"
#include "voicecall_host.h"
#include "ui_watch.h"
#include "voicecall_host.h"

using namespace mainframe_test;

namespace {

CWinApp g_app("lumo_compose_send_test");

struct AppSetUp {
    AppSetUp() { SetUpTestApp(g_app, "lumo_compose_send_"); }
} g_appSetUp;

// The main window with its compose form reachable.
class TestFrame : public CMainFrame {
public:
    using CMainFrame::SmsForm;
    using CMainFrame::InboxForm;
};

std::string ShotDir() { return LUMO_SHOT_DIR; }

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A control the user can reach: it and every window it sits in are enabled.
bool Usable(HWND h)
{
    for (; h != nullptr; h = (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) != 0 ? ::GetParent(h) : nullptr)
        if (!::IsWindowEnabled(h))
            return false;
    return true;
}

// A left click at a point of a control's client area, as the mouse brings it: the control
// itself acts on it (a tab strip selects and tells its form, a list selects and tells its form).
void ClickAt(HWND h, POINT at)
{
    ::PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ::PostMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    Pump(200);
}

void ClickTab(HWND tabs, int index)
{
    RECT r = {};
    ASSERT_TRUE(::SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
    ClickAt(tabs, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

std::string ListText(HWND list, int row, int col)
{
    char text[256] = {};
    ListView_GetItemText(list, row, col, text, sizeof text);
    return text;
}

// The rows of the inbox list as the user reads them: number and message columns.
std::vector<std::string> ListRows(HWND list)
{
    std::vector<std::string> rows;
    const int count = ListView_GetItemCount(list);
    for (int r = 0; r < count; ++r)
        rows.push_back(ListText(list, r, 4) + " | " + ListText(list, r, 5));
    return rows;
}

std::string Messages()
{
    std::string all;
    for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;) {
        const CSMSMsg& m = g_smsList.GetNext(pos);
        all += std::to_string(m.storage) + "/" + std::to_string(m.box) + " " + std::string(m.from_number) + " " +
               std::string(m.body) + "\n";
    }
    return all;
}

bool HasMessage(const char* number, const char* text)
{
    for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;) {
        const CSMSMsg& m = g_smsList.GetNext(pos);
        if (m.from_number == number && m.body == text)
            return true;
    }
    return false;
}

class ComposeSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        ASSERT_TRUE(testsupport::ConnectSim(sim));
        ASSERT_TRUE(sim.Command("send-reset"));
        g_ioman.SetWatchdogIntervals(2000, 1000);
        g_ioman.SetPortLookup(testsupport::SimPortLookup(sim));
        frame = CreateMainFrame<TestFrame>();
        ASSERT_NE(nullptr, frame);
        ASSERT_TRUE(frame->StartDeviceLink());
        ASSERT_TRUE(WaitForHandshake(sim));
        g_cardReady.store(1);
        g_userConfig.m_sms.def_save_location = 2;
        g_userConfig.m_call.Option = 0;
        std::snprintf(g_userConfig.m_call.intcall_code, sizeof g_userConfig.m_call.intcall_code, "00");
        g_smsList.RemoveAll();
        form = frame->SmsForm();
        ASSERT_NE(nullptr, form);
        Boxes().clear();
    }
    void TearDown() override
    {
        g_ioman.Stop();
        Pump(50);
        DestroyMainFrame(frame);
        g_cardReady.store(0);
        g_smsList.RemoveAll();
    }
    std::vector<std::string> Log()
    {
        std::vector<std::string> lines;
        EXPECT_TRUE(sim.Command("send-log", &lines));
        return lines;
    }
    size_t LogCount(const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& l : Log())
            n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
    void Write(const std::vector<const char*>& recipients, const std::string& body)
    {
        form->m_recipientList.ResetContent();
        for (const char* r : recipients)
            form->AddRecipientLine(r);
        form->m_bodyEdit.SetWindowText(body.c_str());
        Pump(20);
    }
    // A message received earlier, read and kept on the PC.
    static CSMSMsg ReceivedOnThePc()
    {
        CSMSMsg in;
        in.storage = 2;
        in.box = 0;
        in.from_number = "0170555";
        in.time_text = "2024-03-02 10:00:00";
        in.body = "Hi there";
        in.read = 1;
        return in;
    }
    // A message waiting for deferred delivery.
    static void AddPending(const char* to, const char* deferral, BYTE priority)
    {
        CSMSMsg pending;
        pending.storage = 3;
        pending.box = 2;
        pending.to_number = to;
        pending.time_text = deferral;
        pending.body = "later";
        pending.priority = priority;
        pending.read = 1;
        g_smsList.AddTail(pending);
        g_smsList.BuildPendingList();
    }
    // A tick of the one-second timer, given by the test, and the answer to the status request it
    // asked for taken by the link: a clock sent afterwards is the last one the link reads.
    bool Tick()
    {
        const unsigned polls = sim.Received(1);
        frame->SendMessage(WM_TIMER, CMainFrame::kTimerStatusPoll);
        return PumpUntil([&] { return sim.Received(1) > polls; }, 5000) && g_ioman.WaitUntilSent(5000);
    }
    // The simulator sends a status answer whose clock reads that second; true once the link
    // has taken it.
    bool ClockReads(int second)
    {
        // After the answer to any request on the line: a late status answer would read over it.
        if (!g_ioman.WaitUntilSent(5000))
            return false;
        std::vector<BYTE> p(AnswerMinLength(1), 0);
        p[0] = 0x4B;
        p[2] = 1;
        p[5] = 0xD1;   // 2001: no real clock of the simulator reads it
        p[6] = 0x07;
        p[7] = 12;
        p[8] = 17;
        p[9] = 22;
        p[10] = 30;
        p[11] = static_cast<BYTE>(second);
        p[16] = 2;     // idle
        std::string hex;
        char two[3];
        for (BYTE c : p) {
            std::snprintf(two, sizeof two, "%02x", c);
            hex += two;
        }
        if (!sim.Command("send " + hex))
            return false;
        return PumpUntil(
            [&] {
                const DeviceStatusRecord& s = frame->Link().Protocol().StatusRecord();
                return s.year == 2001 && s.second == second;
            },
            5000);
    }
    CString BodyText() const
    {
        CString text;
        form->m_bodyEdit.GetWindowText(text);
        return text;
    }

    Seams seams;
    SimClient sim;
    TestFrame* frame = nullptr;
    CFormSMS* form = nullptr;
};

} // namespace

TEST_F(ComposeSendTest, ALongMessageGoesToEveryRecipientPartByPart)
{
    std::string body(170, 'x');
    body[160] = 'Y';
    // Typing stops at 160 characters; text filled in from elsewhere (a forward) may be longer,
    // and goes in parts.
    Write({"0170111 (Ann )", "+4917022"}, body);
    EXPECT_EQ(form->m_bodyEdit.SendMessage(EM_GETLIMITTEXT), 160);
    form->OnBodyChange();
    char counter[32] = {};
    ::GetDlgItemTextA(form->GetSafeHwnd(), 1077, counter, sizeof counter);
    EXPECT_STREQ(counter, "170/160");
    frame->m_nCurrentFormId = CFormSMS::kFormId;
    frame->SetExtendedSize();
    RCFramework& framework = frame->GetFramework();
    framework.ActivateObject(framework.FindById(CFormSMS::kFormId));
    Pump(300);
    ASSERT_TRUE(SaveScreenshot(frame->GetSafeHwnd(), ShotDir(), "compose_form"));

    ASSERT_TRUE(sim.Command("send-hold on"));
    form->OnSend();
    CSMSProgressDlg* dlg = form->ProgressDialog();
    ASSERT_NE(nullptr, dlg);
    EXPECT_TRUE(form->m_sending);
    EXPECT_FALSE(form->IsWindowEnabled());
    ASSERT_TRUE(PumpUntil([&] { return LogCount("96 ") == 1; }, 8000));
    Pump(300);
    ASSERT_TRUE(SaveScreenshot(dlg->GetSafeHwnd(), ShotDir(), "sms_progress"));
    ASSERT_TRUE(sim.Command("send-hold off"));
    ASSERT_TRUE(sim.Command("send-release"));

    ASSERT_TRUE(PumpUntil([&] { return !form->m_sending; }, 30000));
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 8u);
    // Header: step, total, reference, option 3, priority, deferral, flag, number, call-back.
    EXPECT_TRUE(StartsWith(log[0], "95 1 4 ")) << log[0];
    EXPECT_NE(log[0].find(" 0 0 0 0 0170111 "), std::string::npos) << log[0];
    EXPECT_TRUE(StartsWith(log[1], "96 1 4 ")) << log[1];
    EXPECT_NE(log[1].find(" 160 "), std::string::npos);
    EXPECT_TRUE(StartsWith(log[3], "96 2 4 ")) << log[3];
    EXPECT_NE(log[3].find(" 10 Yxxxxxxxxx"), std::string::npos) << log[3];
    EXPECT_NE(log[4].find(" 004917022 "), std::string::npos) << "the plus sign became the prefix: " << log[4];
    EXPECT_TRUE(StartsWith(log[6], "95 4 4 ")) << log[6];

    // Four copies in the sent box; the page is empty again; the dialog offers OK.
    EXPECT_EQ(g_smsList.GetCount(), 4);
    EXPECT_EQ(g_smsList.GetHead().box, 1);
    EXPECT_EQ(form->m_recipientList.GetCount(), 0);
    EXPECT_TRUE(BodyText().IsEmpty());
    EXPECT_TRUE(form->IsWindowEnabled());
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg->GetSafeHwnd(), IDOK)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg->GetSafeHwnd(), IDCANCEL)));
    EXPECT_EQ(dlg->Position(), 4 * CSMSProgressDlg::kStepUnits);
}

TEST_F(ComposeSendTest, CancelStopsTheSendAndALateOutcomeOnlyStoresItsCopy)
{
    ASSERT_TRUE(sim.Command("send-hold on"));
    Write({"0170111", "0170222"}, "hello");
    form->OnSend();
    ASSERT_TRUE(PumpUntil([&] { return LogCount("96 ") == 1; }, 8000));
    CSMSProgressDlg* dlg = form->ProgressDialog();
    ASSERT_NE(nullptr, dlg);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(dlg->GetSafeHwnd(), IDCANCEL)));
    EXPECT_FALSE(form->m_sending);
    EXPECT_TRUE(form->IsWindowEnabled());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Sending was cancelled.");
    ASSERT_TRUE(PumpUntil([&] { return LogCount("103") == 1; }, 8000));
    EXPECT_EQ(form->m_recipientList.GetCount(), 2) << "the page keeps what the user wrote";

    ASSERT_TRUE(sim.Command("send-release"));
    ASSERT_TRUE(PumpUntil([&] { return g_smsList.GetCount() == 1; }, 8000));
    ASSERT_TRUE(sim.Command("send-repeat"));
    Pump(3000);
    EXPECT_EQ(g_smsList.GetCount(), 1) << "a repeated outcome stores nothing more";
    EXPECT_EQ(LogCount("95 "), 1u) << "no second step";
    EXPECT_TRUE(form->Road().IsReady());
}

// The outcome of a cancelled step that comes while the next send runs is that step's alone: it
// files its copy, and the new send goes on (the form stays busy, the progress keeps counting).
TEST_F(ComposeSendTest, ALateOutcomeOfACancelledStepLeavesTheNextSendRunning)
{
    ASSERT_TRUE(sim.Command("send-hold on"));
    Write({"0170111"}, "first");
    form->OnSend();
    ASSERT_TRUE(PumpUntil([&] { return LogCount("96 ") == 1; }, 8000));
    CSMSProgressDlg* dlg = form->ProgressDialog();
    ASSERT_NE(nullptr, dlg);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(dlg->GetSafeHwnd(), IDCANCEL)));
    ASSERT_TRUE(PumpUntil([&] { return form->Road().IsReady(); }, 8000)) << "the cancel's answer";
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dlg->GetSafeHwnd(), IDOK)));
    Write({"0170333", "0170444"}, "second");
    form->OnSend();
    ASSERT_TRUE(PumpUntil([&] { return LogCount("96 ") == 2; }, 8000));
    // The cancelled step's outcome, then the new send's first.
    ASSERT_TRUE(sim.Command("send-release"));
    ASSERT_TRUE(PumpUntil([&] { return g_smsList.GetCount() == 2 && LogCount("96 ") == 3; }, 8000));
    Pump(300);
    EXPECT_EQ(g_smsList.GetHead().to_number, "0170111");
    EXPECT_TRUE(form->m_sending) << "the late outcome ended the new send";
    EXPECT_FALSE(form->IsWindowEnabled());
    ASSERT_TRUE(sim.Command("send-release"));
    ASSERT_TRUE(PumpUntil([&] { return g_smsList.GetCount() == 3; }, 8000));
    Pump(300);
    EXPECT_FALSE(form->m_sending);
    EXPECT_TRUE(form->IsWindowEnabled());
    CString status;
    form->ProgressDialog()->GetDlgItemText(CSMSProgressDlg::kStatusId, status);
    CString sent;
    sent.LoadString(IDS_SMS_SENT);
    EXPECT_EQ(std::string(status), std::string(sent));
}

// Escape on the progress once the message went (or the dialog closed from outside) cancels
// nothing: no cancel request, no "Sending was cancelled.".
TEST_F(ComposeSendTest, EscapeAfterASuccessfulSendCancelsNothing)
{
    Write({"0170111"}, "hello");
    form->OnSend();
    ASSERT_TRUE(PumpUntil([&] { return g_smsList.GetCount() == 1 && !form->m_sending; }, 8000));
    CSMSProgressDlg* dlg = form->ProgressDialog();
    ASSERT_NE(nullptr, dlg);
    Boxes().clear();
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Pump(1000);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
    EXPECT_EQ(LogCount("103"), 0u);
    EXPECT_TRUE(form->Road().IsReady());
}

// The main window closes the program's dialogs before a device prompt: the send's progress dialog
// only hides, the form keeps it, and the send ends as usual.
TEST_F(ComposeSendTest, ClosingTheProgramsDialogsHidesTheProgressAndTheSendGoesOn)
{
    ASSERT_TRUE(sim.Command("send-hold on"));
    Write({"0170111"}, "hello");
    form->OnSend();
    ASSERT_TRUE(PumpUntil([&] { return LogCount("96 ") == 1; }, 8000));
    CSMSProgressDlg* dlg = form->ProgressDialog();
    ASSERT_NE(nullptr, dlg);
    const HWND shown = dlg->GetSafeHwnd();
    ASSERT_TRUE(::IsWindowVisible(shown));

    CloseAppDialogs();
    EXPECT_TRUE(::IsWindow(shown)) << "the dialog the form keeps was destroyed";
    EXPECT_FALSE(::IsWindowVisible(shown));
    ASSERT_TRUE(sim.Command("send-hold off"));
    ASSERT_TRUE(sim.Command("send-release"));
    ASSERT_TRUE(PumpUntil([&] { return !form->m_sending; }, 30000));
    EXPECT_TRUE(form->IsWindowEnabled());
    EXPECT_EQ(g_smsList.GetCount(), 1);
}

TEST_F(ComposeSendTest, TheProgressGivesUpAfter350TicksAndKeepsTheMessage)
{
    ASSERT_TRUE(sim.Command("send-hold on"));
    Write({"0170111"}, "hello");
    form->OnSend();
    CSMSProgressDlg* dlg = form->ProgressDialog();
    ASSERT_NE(nullptr, dlg);
    ASSERT_TRUE(PumpUntil([&] { return LogCount("96 ") == 1; }, 8000));
    Pump(500);   // both acknowledgements
    dlg->KillTimer(CSMSProgressDlg::kTimerId);
    for (int i = dlg->Ticks(); i < 350; ++i)
        dlg->SendMessage(WM_TIMER, CSMSProgressDlg::kTimerId);
    EXPECT_TRUE(form->m_sending) << "350 ticks: still waiting";
    EXPECT_EQ(dlg->Position(), 350);
    dlg->SendMessage(WM_TIMER, CSMSProgressDlg::kTimerId);
    EXPECT_FALSE(form->m_sending);
    EXPECT_TRUE(form->IsWindowEnabled());
    EXPECT_FALSE(dlg->IsWindowVisible());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("in time"), std::string::npos);
    EXPECT_EQ(BodyText(), "hello");
    EXPECT_EQ(form->m_recipientList.GetCount(), 1);
    EXPECT_EQ(LogCount("103"), 0u) << "a time-out sends no cancel";
}

TEST_F(ComposeSendTest, ARefusedPartEndsTheSendWithTheMessageKept)
{
    ASSERT_TRUE(sim.Command("send-fail 96 1 2"));
    Write({"0170111", "0170222"}, "hello");
    form->OnSend();
    ASSERT_TRUE(PumpUntil([&] { return !form->m_sending; }, 8000));
    ASSERT_TRUE(PumpUntil([&] { return LogCount("103") == 1; }, 8000));
    EXPECT_EQ(LogCount("95 "), 1u);
    EXPECT_EQ(g_smsList.GetCount(), 0);
    EXPECT_EQ(BodyText(), "hello");
    CSMSProgressDlg* dlg = form->ProgressDialog();
    ASSERT_NE(nullptr, dlg);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg->GetSafeHwnd(), IDOK)));
}

TEST_F(ComposeSendTest, ASaveTheCardRefusesStaysOnThePc)
{
    g_userConfig.m_sms.def_save_location = 1;
    ASSERT_TRUE(sim.Command("sms-fail 99 1"));
    Write({"0170111"}, "draft");
    form->OnSave();
    ASSERT_EQ(g_smsList.GetCount(), 1);
    EXPECT_EQ(g_smsList.GetHead().storage, 1);
    EXPECT_TRUE(Boxes().empty()) << "nothing is said before the card answers";
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, 8000));
    EXPECT_NE(Boxes()[0].find("kept on the PC"), std::string::npos) << Boxes()[0];
    ASSERT_EQ(g_smsList.GetCount(), 1);
    EXPECT_EQ(g_smsList.GetHead().storage, 2);
    EXPECT_EQ(g_smsList.GetHead().body, "draft");
}

TEST_F(ComposeSendTest, ADeferredMessageIsHandedOverOnceWithoutTouchingThePage)
{
    AddPending("0170111;0170222", "02", 1);
    Write({"0170999"}, "my draft");

    // The test gives the ticks of the one-second timer itself, each right after a status answer
    // of its own.
    frame->KillTimer(CMainFrame::kTimerStatusPoll);
    ASSERT_TRUE(ClockReads(0));
    ASSERT_TRUE(Tick());
    EXPECT_EQ(g_smsList.m_pendingCount, 1) << "not in a second the modem's clock reads 0";
    ASSERT_TRUE(ClockReads(7));
    frame->SendMessage(WM_TIMER, CMainFrame::kTimerStatusPoll);
    EXPECT_EQ(g_smsList.m_pendingCount, 0) << "handed over at the first tick with a second";
    for (int i = 0; i < 6; ++i) {
        frame->SendMessage(WM_TIMER, CMainFrame::kTimerStatusPoll);
        Pump(500);
    }
    ASSERT_TRUE(PumpUntil([&] { return !form->m_sending; }, 10000));
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 4u) << "two steps, once";
    // Deferral index 2 and its flag, the message's own priority, in every step.
    EXPECT_NE(log[0].find(" 0 1 2 1 0170111 "), std::string::npos) << log[0];
    EXPECT_NE(log[2].find(" 0 1 2 1 0170222 "), std::string::npos) << log[2];
    EXPECT_EQ(g_smsList.GetCount(), 2);
    EXPECT_EQ(BodyText(), "my draft") << "the user's page is left alone";
    EXPECT_EQ(form->m_recipientList.GetCount(), 1);
}

TEST_F(ComposeSendTest, APendingMessageThatCannotGoIsKeptAndToldOnce)
{
    AddPending("+82+10", "00", 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(form->SendPending(g_smsList.FirstPending()));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(g_smsList.m_pendingCount, 0);
    ASSERT_EQ(g_smsList.GetCount(), 1);
    EXPECT_EQ(g_smsList.GetHead().storage, 2);
    EXPECT_EQ(g_smsList.GetHead().box, 2);
    EXPECT_EQ(LogCount("95 "), 0u);
}

TEST_F(ComposeSendTest, RecipientsComeFromWhatWasTypedOrHighlighted)
{
    g_phoneBook.RemoveAll();
    CPerson ann;
    ann.m_name = "Ann-Marie";
    ann.m_mobile = "0170-555-1234";
    CPerson bob;
    bob.m_name = "Bob";
    bob.m_home = "0170555123";
    g_phoneBook.AddTail(ann);
    g_phoneBook.AddTail(bob);
    frame->m_nCurrentFormId = CFormSMS::kFormId;
    frame->SetExtendedSize();
    RCFramework& framework = frame->GetFramework();
    framework.ActivateObject(framework.FindById(CFormSMS::kFormId));
    form->m_recipientList.ResetContent();

    HWND matches = ::GetDlgItem(form->GetSafeHwnd(), 1034);
    form->m_recipientEdit.SetWindowText("555");
    EXPECT_FALSE(::IsWindowVisible(matches)) << "three characters search nothing";
    form->m_recipientEdit.SetWindowText("5551");
    EXPECT_TRUE(::IsWindowVisible(matches));
    EXPECT_EQ(::SendMessageA(matches, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(form->GetSafeHwnd(), 1021))) << "the list covers the buttons";
    Pump(200);
    ASSERT_TRUE(SaveScreenshot(frame->GetSafeHwnd(), ShotDir(), "compose_matches"));

    // Add with nothing highlighted takes what was typed, not the last match.
    form->SendMessage(WM_COMMAND, MAKEWPARAM(1021, BN_CLICKED), 0);
    ASSERT_EQ(form->RecipientLines(), std::vector<CString>{"5551"});
    // Highlighted: that match, the name untouched.
    form->m_recipientEdit.SetWindowText("5551");
    LVITEMA state = {};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(matches, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    form->SendMessage(WM_COMMAND, MAKEWPARAM(1021, BN_CLICKED), 0);
    EXPECT_EQ(form->RecipientLines(), (std::vector<CString>{"5551", "01705551234 (Ann-Marie )"}));
    EXPECT_FALSE(::IsWindowVisible(matches));
    // "+" and two characters stand for the country code; "12+345" keeps its plus sign.
    form->m_recipientEdit.SetWindowText("+49555");
    EXPECT_FALSE(::IsWindowVisible(matches));
    form->m_recipientEdit.SetWindowText("+495551");
    EXPECT_TRUE(::IsWindowVisible(matches));

    // Select all, then Remove: every line goes.
    form->SendMessage(WM_COMMAND, MAKEWPARAM(1053, BN_CLICKED), 0);
    form->SendMessage(WM_COMMAND, MAKEWPARAM(1025, BN_CLICKED), 0);
    EXPECT_EQ(form->m_recipientList.GetCount(), 0);
    g_phoneBook.RemoveAll();
}

TEST_F(ComposeSendTest, DeferredDeliveryStoresAPendingMessageAndKeepsThePage)
{
    Write({"0170111 (Ann )", "+4917022"}, "later");
    BoxWatcher watcher(IDOK, 0, 10000, [](HWND dlg) {
        ::CheckRadioButton(dlg, 1236, 1239, 1238);
        SaveWindowShot(dlg, ShotDir(), "sms_deferred", nullptr, 300);
    });
    form->OnDeferredSend();
    EXPECT_EQ(watcher.Seen().caption, "Deferred Delivery");
    ASSERT_EQ(g_smsList.m_pendingCount, 1);
    const CSMSMsg& m = g_smsList.GetAt(g_smsList.FirstPending());
    EXPECT_EQ(m.storage, 3);
    EXPECT_EQ(m.box, 2);
    EXPECT_EQ(m.to_number, "0170111;+4917022");
    EXPECT_EQ(m.time_text, "02");
    EXPECT_EQ(m.body, "later");
    EXPECT_EQ(BodyText(), "later");
    EXPECT_EQ(form->m_recipientList.GetCount(), 2);
    EXPECT_EQ(LogCount("95 "), 0u) << "nothing goes out before the timer hands it over";
}

// A picker as its owner would make it: a modeless window owned by the form.
CDialog* MakeTestPicker(int, CFormSMS* owner)
{
    CDialog* dlg = new CDialog;
    if (!dlg->Create(IDD_SMS_DEFER, owner)) {
        delete dlg;
        return nullptr;
    }
    return dlg;
}

TEST_F(ComposeSendTest, LeavingThePageHidesItsPickersAndComingBackShowsThem)
{
    const CFormSMS::PickerFactory programs = CFormSMS::s_pickerFactory;
    CFormSMS::s_pickerFactory = &MakeTestPicker;
    form->SendMessage(WM_COMMAND, MAKEWPARAM(1064, BN_CLICKED), 0);
    HWND picker = FindDialogOf(0, "Deferred Delivery");
    ASSERT_NE(nullptr, picker);
    form->SelectBox(2);
    EXPECT_FALSE(::IsWindowVisible(picker));
    form->SelectBox(0);
    EXPECT_TRUE(::IsWindowVisible(picker));
    // A second click shows the same picker, not a new one.
    form->SendMessage(WM_COMMAND, MAKEWPARAM(1064, BN_CLICKED), 0);
    EXPECT_EQ(FindDialogOf(0, "Deferred Delivery"), picker);
    CFormSMS::s_pickerFactory = programs;
}

TEST_F(ComposeSendTest, TheProgramsComposeFormOpensItsPickers)
{
    const struct {
        UINT button;
        const char* caption;
    } pickers[] = {{1064, "Templates"}, {1058, "Special Character"}, {1063, "Emotion"}};
    for (const auto& p : pickers) {
        SCOPED_TRACE(p.caption);
        form->SendMessage(WM_COMMAND, MAKEWPARAM(p.button, BN_CLICKED), 0);
        Pump(50);
        HWND picker = FindDialogOf(0, p.caption);
        ASSERT_NE(nullptr, picker);
        EXPECT_TRUE(::IsWindowVisible(picker));
        // OK hides it; the next click shows the same window again.
        ::SendMessageA(picker, WM_COMMAND, IDOK, 0);
        EXPECT_FALSE(::IsWindowVisible(picker));
        form->SendMessage(WM_COMMAND, MAKEWPARAM(p.button, BN_CLICKED), 0);
        EXPECT_EQ(picker, FindDialogOf(0, p.caption));
        EXPECT_TRUE(::IsWindowVisible(picker));
    }
}

// Ticks the first row of the next call-history dialog and presses OK, once it is up.
void CALLBACK PickFirstCall(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = FindDialogOf(0, "Call Log");
    if (dialog == nullptr)
        return;   // not up yet: the timer comes again
    ::KillTimer(nullptr, id);
    HWND list = ::GetDlgItem(dialog, 1030);
    if (::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0) {
        LVITEMA item = {};
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = INDEXTOSTATEIMAGEMASK(2);
        ::SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
    }
    ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(ComposeSendTest, TheProgramsComposeFormTakesANumberFromTheCallHistory)
{
    theCallLogList.RemoveAll();
    form->m_recipientList.ResetContent();
    // Nothing in the log: OK adds no line.
    ::SetTimer(nullptr, 0, 100, &PickFirstCall);
    form->SendMessage(WM_COMMAND, MAKEWPARAM(1022, BN_CLICKED), 0);
    EXPECT_EQ(0, form->m_recipientList.GetCount());
    // One call: its number becomes a recipient line.
    CCallLog call;
    call.m_strNumber = "5551234";
    call.m_strDateTime = "2009-11-05 18:04:31";
    call.m_strDuration = "00:01:00";
    theCallLogList.AddTail(call);
    ::SetTimer(nullptr, 0, 100, &PickFirstCall);
    form->SendMessage(WM_COMMAND, MAKEWPARAM(1022, BN_CLICKED), 0);
    ASSERT_EQ(1, form->m_recipientList.GetCount());
    CString line;
    form->m_recipientList.GetText(0, line);
    EXPECT_STREQ("5551234", line);
    theCallLogList.RemoveAll();
}

TEST_F(ComposeSendTest, InboxCommandsReachTheComposeAndVoiceCallForms)
{
    // The hosts lumo.exe gives the message forms and the Voice Call form.
    InstallSmsHost();
    InstallVoiceCallHost();
    const CSMSMsg in = ReceivedOnThePc();
    g_smsList.AddTail(in);
    CSMSMsg unsent = in;
    unsent.box = 2;
    unsent.from_number.Empty();
    unsent.to_number = "0170111;0170222";
    unsent.body = "again";
    g_smsList.AddTail(unsent);
    CFormInbox* inbox = frame->InboxForm();
    ASSERT_NE(nullptr, inbox);
    ASSERT_NE(nullptr, inbox->m_hWnd);
    auto command = [&](int tab, UINT id) {
        inbox->SelectTab(tab);
        inbox->FillList(tab);
        inbox->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        Pump(100);
    };

    // The message view follows the compose form's tab: a box shows the inbox form.
    form->SelectBox(2);
    frame->OnViewSms();
    EXPECT_EQ(frame->m_nCurrentFormId, CFormInbox::kFormId);

    Write({"0170999"}, "old text");
    command(1, IDC_INBOX_REPLY);
    EXPECT_EQ(form->RecipientLines(), std::vector<CString>{CString("0170555")});
    EXPECT_EQ(BodyText(), "");
    EXPECT_EQ(form->CurrentTab(), 0);
    EXPECT_EQ(frame->m_nCurrentFormId, CFormSMS::kFormId);

    command(1, IDC_INBOX_FORWARD);
    EXPECT_TRUE(form->RecipientLines().empty());
    EXPECT_EQ(BodyText(), "Hi there");

    // Call back: the modem is asked to dial the sender's number.
    ASSERT_TRUE(sim.Command("call-frames clear"));
    frame->m_nEmergencyCount = 1;   // as the modem reports them at start-up (answer 17)
    std::snprintf(frame->m_szEmergency[0], sizeof frame->m_szEmergency[0], "112");
    g_ioman.RequestStatusPoll();   // the modem's phone state: idle
    ASSERT_TRUE(PumpUntil([&] { return g_ioman.Protocol().StatusRecord().phoneState == 2; }, 8000));
    command(1, IDC_INBOX_CALL_BACK);
    std::vector<std::string> frames;
    EXPECT_TRUE(PumpUntil([&] {
        frames.clear();
        sim.Command("call-frames", &frames);
        return std::find_if(frames.begin(), frames.end(),
                            [](const std::string& f) { return StartsWith(f, "4B 00 1E 00 07 30 31 37 30 35 35 35 00"); }) !=
               frames.end();
    }, 5000)) << "request 30 with 0170555";

    command(3, IDC_INBOX_RESEND);
    EXPECT_EQ(form->RecipientLines(), (std::vector<CString>{CString("0170111"), CString("0170222")}));
    ASSERT_TRUE(PumpUntil([&] { return !form->m_sending && LogCount("96 ") == 2; }, 30000));
    EXPECT_EQ(LogCount("95 "), 2u);
}

// A copy the modem keeps of a sent message is filed under its slot: deleting it removes it on
// the modem, and reading the sent box again does not bring it back.
TEST_F(ComposeSendTest, ASentCopyTheModemKeepsIsDeletedThereToo)
{
    InstallSmsHost();
    ASSERT_TRUE(sim.Command("sms-clear modem 1"));
    ASSERT_TRUE(sim.Command("set sent_copies 0"));
    Write({"0170111"}, "kept by the modem");
    form->OnSend();
    ASSERT_TRUE(PumpUntil([&] { return !form->m_sending && g_smsList.GetCount() == 1; }, 10000));
    ASSERT_TRUE(sim.Command("set sent_copies 2"));
    const POSITION pos = g_smsList.GetHeadPosition();
    const CSMSMsg copy = g_smsList.GetAt(pos);
    EXPECT_EQ(copy.storage, 0);
    EXPECT_EQ(copy.box, 1);
    std::vector<std::string> modem;
    ASSERT_TRUE(sim.Command("sms-list modem", &modem));
    const std::string line = "1 " + std::to_string(copy.slot) + " read 0170111 | kept by the modem";
    EXPECT_NE(std::find(modem.begin(), modem.end(), line), modem.end()) << line;

    CFormInbox* inbox = frame->InboxForm();
    ASSERT_NE(nullptr, inbox);
    EXPECT_EQ(inbox->SlotEntry(0, 1, copy.slot), pos);
    ASSERT_TRUE(inbox->DeleteMessage(pos));
    ASSERT_TRUE(PumpUntil([&] { return g_smsList.IsEmpty(); }, 8000)) << "gone when the modem deleted it";
    ASSERT_TRUE(sim.Command("sms-list modem", &modem));
    EXPECT_EQ(std::find(modem.begin(), modem.end(), line), modem.end()) << "deleted on the modem";

    // The sent box read again: nothing comes back.
    inbox->OnBoxCount(0, 1, 0);
    Pump(1500);
    EXPECT_TRUE(g_smsList.IsEmpty());
}

// A deferred message handed over stays in the unsent box until it went: a program that ends
// half-way through its send saves it there.
TEST_F(ComposeSendTest, ClosingDuringADeferredSendKeepsTheMessageUnsent)
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const CString folder = CString(tmp) + "lumo_deferred_close_" + std::to_string(GetCurrentProcessId()).c_str();
    CreateDirectoryA(folder, nullptr);
    DeleteFileA(folder + "\\sms.dat");
    ASSERT_TRUE(g_smsList.Load(folder).Succeeded());
    AddPending("0170111;0170222", "01", 0);
    ASSERT_TRUE(sim.Command("send-hold on"));
    frame->KillTimer(CMainFrame::kTimerStatusPoll);
    ASSERT_TRUE(ClockReads(5));
    frame->SendMessage(WM_TIMER, CMainFrame::kTimerStatusPoll);
    ASSERT_TRUE(form->m_sending);
    ASSERT_TRUE(PumpUntil([&] { return LogCount("96 ") == 1; }, 8000));

    // The program ends now: its lists are saved as at exit, and read by the next start.
    ASSERT_TRUE(g_smsList.Save().Succeeded());
    CSMSList next;
    ASSERT_EQ(next.Load(folder).status, DataFileResult::ok);
    ASSERT_EQ(next.GetCount(), 1);
    const CSMSMsg& kept = next.GetHead();
    EXPECT_EQ(kept.storage, 2);
    EXPECT_EQ(kept.box, 2);
    EXPECT_EQ(kept.to_number, "0170111;0170222");
    EXPECT_EQ(kept.body, "later");
    EXPECT_EQ(next.m_pendingCount, 0) << "not handed over a second time";

    // The first recipient reached: only the second is left unsent; all reached: nothing is.
    ASSERT_TRUE(sim.Command("send-release"));
    ASSERT_TRUE(PumpUntil([&] { return LogCount("96 ") == 2; }, 8000));
    const auto secondOnly = [] {
        for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;) {
            const CSMSMsg& m = g_smsList.GetNext(pos);
            if (m.box == 2 && m.to_number == "0170222" && m.body == "later")
                return true;
        }
        return false;
    };
    EXPECT_TRUE(secondOnly());
    ASSERT_TRUE(sim.Command("send-hold off"));
    ASSERT_TRUE(sim.Command("send-release"));
    ASSERT_TRUE(PumpUntil([&] { return !form->m_sending; }, 10000));
    for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;)
        EXPECT_EQ(g_smsList.GetNext(pos).box, 1) << "only the two sent copies are left";
    g_smsList.Unload();
}

// A number the record's 32 characters cannot hold once the plus sign became the prefix is
// refused when the message is deferred, not later at its hand-over.
TEST_F(ComposeSendTest, DeferralRefusesANumberLongerThanTheRecordHolds)
{
    Write({"+4917000000000000000000000000000"}, "later");   // 32 characters, 33 with "00"
    BoxWatcher watcher(IDOK, 0, 10000, [](HWND dlg) { ::CheckRadioButton(dlg, 1236, 1239, 1236); });
    form->OnDeferredSend();
    EXPECT_EQ(watcher.Seen().caption, "Deferred Delivery");
    EXPECT_EQ(g_smsList.m_pendingCount, 0);
    EXPECT_TRUE(g_smsList.IsEmpty());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Invalid Number");
}

// Once the last step's outcome came the form is the user's again: the page is empty and can
// be written and sent, while the progress dialog still tells how the send ended.
TEST_F(ComposeSendTest, TheFormIsUsableAsSoonAsTheSendEndedWithItsProgressStillShown)
{
    // The start-up connection's busy state (which disables every form) is over, as it is
    // before a user can write a message.
    ASSERT_TRUE(SettleStartupChain(frame));
    ASSERT_EQ(frame->m_nBusyCount, 0);
    frame->OnViewSms();
    ASSERT_EQ(frame->m_nCurrentFormId, CFormSMS::kFormId);
    const HWND send = ::GetDlgItem(form->GetSafeHwnd(), 1079);
    const HWND body = form->m_bodyEdit.GetSafeHwnd();
    ASSERT_NE(nullptr, send);
    Write({"0170111"}, "hello");
    ASSERT_TRUE(sim.Command("send-hold on"));
    ::SendMessageA(send, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return LogCount("96 ") == 1; }, 8000));
    CSMSProgressDlg* dlg = form->ProgressDialog();
    ASSERT_NE(nullptr, dlg);
    EXPECT_FALSE(Usable(send)) << "no second send while a step waits";
    EXPECT_FALSE(Usable(body));

    CString sent;
    ASSERT_TRUE(sent.LoadString(IDS_SMS_SENT));
    auto status = [&] {
        CString text;
        dlg->GetDlgItemText(CSMSProgressDlg::kStatusId, text);
        return std::string(text);
    };
    ASSERT_TRUE(sim.Command("send-hold off"));
    ASSERT_TRUE(sim.Command("send-release"));
    ASSERT_TRUE(PumpUntil([&] { return status() == std::string(sent); }, 10000)) << status();
    Pump(100);
    EXPECT_TRUE(::IsWindowVisible(dlg->GetSafeHwnd()));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg->GetSafeHwnd(), IDOK)));
    EXPECT_TRUE(Usable(send)) << "Send";
    EXPECT_TRUE(Usable(body)) << "the message text";
    EXPECT_TRUE(Usable(::GetDlgItem(dlg->GetSafeHwnd(), IDOK)));
    EXPECT_TRUE(BodyText().IsEmpty());
    ASSERT_TRUE(SaveScreenshot(frame->GetSafeHwnd(), ShotDir(), "compose_after_send"));
    ASSERT_TRUE(SaveScreenshot(dlg->GetSafeHwnd(), ShotDir(), "sms_progress_sent"));

    // OK closes the dialog and leaves the form as it is.
    ::SendMessageA(::GetDlgItem(dlg->GetSafeHwnd(), IDOK), BM_CLICK, 0, 0);
    Pump(100);
    EXPECT_FALSE(::IsWindowVisible(dlg->GetSafeHwnd()));
    EXPECT_TRUE(Usable(send));
    EXPECT_TRUE(Usable(body));
}

// A message that comes while the compose page is up is in the inbox list when the user turns to
// the inbox tab, and its row acts on it: Delete removes that message and no other.
TEST_F(ComposeSendTest, AMessageReceivedOnTheComposePageIsListedWhenTheInboxTabIsChosen)
{
    InstallSmsHost();
    ASSERT_TRUE(SettleStartupChain(frame));
    g_smsList.AddTail(ReceivedOnThePc());
    CFormInbox* inbox = frame->InboxForm();
    ASSERT_NE(nullptr, inbox);
    const HWND list = ::GetDlgItem(inbox->GetSafeHwnd(), CFormInbox::kListId);
    const HWND inboxTabs = ::GetDlgItem(inbox->GetSafeHwnd(), CFormInbox::kTabControlId);
    const HWND composeTabs = ::GetDlgItem(form->GetSafeHwnd(), CFormSMS::kTabControlId);
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, inboxTabs);
    ASSERT_NE(nullptr, composeTabs);

    // The compose page reached both ways: from the toolbar, and from the inbox's own tab.
    struct Way {
        const char* what;
        bool fromInbox;
        const char* number;
        const char* text;
    };
    const Way ways[] = {
        {"compose page from the toolbar", false, "0170777", "Ping"},
        {"compose page from the inbox's tab", true, "0170888", "Pong"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.fromInbox) {
            frame->ShowInbox(1);
            ASSERT_EQ(frame->m_nCurrentFormId, CFormInbox::kFormId);
            ClickTab(inboxTabs, 0);
        } else {
            frame->OnViewSms();
        }
        ASSERT_EQ(frame->m_nCurrentFormId, CFormSMS::kFormId);
        ASSERT_TRUE(sim.Command(std::string("sms-incoming ") + way.number + " " + way.text));
        g_ioman.RequestStatusPoll();   // the modem's news flags come with its status
        // The program has the message (its text read) before the user turns to the inbox.
        ASSERT_TRUE(PumpUntil([&] { return HasMessage(way.number, way.text); }, 10000)) << Messages();
        Pump(300);

        ClickTab(composeTabs, 1);
        ASSERT_EQ(frame->m_nCurrentFormId, CFormInbox::kFormId);
        EXPECT_EQ(1, TabCtrl_GetCurSel(inboxTabs));
        const std::vector<std::string> rows = ListRows(list);
        int row = -1;
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].find(way.number) != std::string::npos && rows[r].find(way.text) != std::string::npos)
                row = static_cast<int>(r);
        ASSERT_GE(row, 0) << "the new message is not listed: " << ::testing::PrintToString(rows);
        EXPECT_NE(std::find(rows.begin(), rows.end(), "0170555 | Hi there"), rows.end()) << ::testing::PrintToString(rows);
        if (!way.fromInbox) {
            ASSERT_TRUE(SaveScreenshot(frame->GetSafeHwnd(), ShotDir(), "inbox_after_compose"));
        }

        // The row clicked, then Delete: that message goes, the older one stays.
        RECT r = {};
        ASSERT_TRUE(ListView_GetItemRect(list, row, &r, LVIR_LABEL));
        ClickAt(list, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        ASSERT_EQ(row, ListView_GetNextItem(list, -1, LVNI_SELECTED));
        ::PostMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
        EXPECT_TRUE(PumpUntil([&] { return !HasMessage(way.number, way.text); }, 8000)) << "the chosen message stays";
        EXPECT_TRUE(HasMessage("0170555", "Hi there")) << "another message went";
        Pump(200);
        const std::vector<std::string> left = ListRows(list);
        EXPECT_EQ(left, std::vector<std::string>{"0170555 | Hi there"}) << ::testing::PrintToString(left);
    }
}
