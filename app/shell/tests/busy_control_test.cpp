// The busy state on a real main window: nested operations with one progress dialog, the forms
// disabled, the time-out message of each kind, Cancel for the dial only, the link going down, and
// a dialog that cannot be made. Time-outs are shortened through the window's divisor.
#include <cstdio>
#include <string>
#include <vector>

#include "mainframe_fixture.h"
#include "progress_dlg.h"
#include "resource.h"

using namespace mainframe_test;

namespace {

CWinApp g_app("lumo_busy_control_test");

const testsupport::TestWindows g_windows(g_app, testsupport::kTestCompany, ICC_PROGRESS_CLASS);

const int kForms[] = {0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x8000, 0xB000};

std::string Text(UINT id)
{
    CString s;
    s.LoadString(id);
    return std::string(s);
}

class BusyControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
    }
    void TearDown() override
    {
        CMainFrame::s_nBusyTimeDivisor = 1;
        DestroyMainFrame(frame);
    }

    CTranProgressDlg *Dialog() { return frame->GetProgressDlg(); }
    std::string DialogText()
    {
        CString s;
        Dialog()->GetDlgItemText(IDC_PROGRESS_TEXT, s);
        return std::string(s);
    }
    bool CancelShown() { return ::IsWindowVisible(::GetDlgItem(Dialog()->m_hWnd, IDCANCEL)) != FALSE; }
    // Every form enabled (true) or disabled (false), hidden ones included.
    bool FormsAre(bool enabled)
    {
        for (int id : kForms) {
            CWnd *form = frame->GetForm(id);
            if (form == nullptr || form->m_hWnd == nullptr)
                return false;
            if ((::IsWindowEnabled(form->m_hWnd) != FALSE) != enabled)
                return false;
        }
        return (frame->m_bFormsEnabled != 0) == enabled;
    }
    // The key goes through the dialog's keyboard handling as the message loop hands it over.
    void PressEscape()
    {
        MSG msg = {Dialog()->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001, GetTickCount(), {0, 0}};
        if (!Dialog()->PreTranslateMessage(&msg))
            Dialog()->SendMessage(WM_KEYDOWN, VK_ESCAPE, msg.lParam);
        Pump(50);
    }

    Seams seams;
    CMainFrame *frame = nullptr;
};

}  // namespace

TEST_F(BusyControlTest, NestedOperationsShareOneDialogUntilTheLastEnd)
{
    frame->BeginBusy(0x3000, TRUE);
    Pump(50);
    CTranProgressDlg *first = Dialog();
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->IsWindowVisible());
    EXPECT_EQ(Text(169), DialogText());
    EXPECT_FALSE(CancelShown());
    EXPECT_TRUE(FormsAre(false));

    frame->BeginBusy(0x2000, TRUE);
    EXPECT_EQ(first, Dialog());
    EXPECT_EQ(Text(169), DialogText()) << "the first operation's text stays";
    EXPECT_EQ(2, frame->m_nBusyCount);
    EXPECT_EQ(0x3000, frame->m_nBusyKind);

    frame->BeginBusy(0x2000, FALSE);
    EXPECT_EQ(first, Dialog());
    EXPECT_TRUE(FormsAre(false));

    frame->BeginBusy(0x3000, FALSE);
    EXPECT_EQ(nullptr, Dialog());
    EXPECT_TRUE(FormsAre(true));
    EXPECT_EQ(0, frame->m_nBusyCount);
    EXPECT_EQ(0, frame->m_nBusyKind);
    EXPECT_EQ(0, frame->m_statusPollRunning.load()) << "only the start-up connection starts the poll";

    // An end with nothing begun: the count stays 0 and no dialog shows.
    frame->BeginBusy(0x4000, FALSE);
    EXPECT_EQ(0, frame->m_nBusyCount);
    EXPECT_EQ(nullptr, Dialog());
    EXPECT_TRUE(FormsAre(true));

    // The end of the start-up connection starts the one-second poll.
    frame->BeginBusy(0x2000, TRUE);
    EXPECT_EQ(Text(155), DialogText());
    frame->BeginBusy(0x2000, FALSE);
    EXPECT_EQ(1, frame->m_statusPollRunning.load());
}

TEST_F(BusyControlTest, TimeOutShowsTheKindsMessageAndGivesTheFormsBack)
{
    CMainFrame::s_nBusyTimeDivisor = 200;
    const struct {
        UINT kind;
        UINT message;   // 0: none
    } rows[] = {{0x1000, 173}, {0x2000, 156}, {0x3000, 174}, {0x4000, 175},
                {0x5000, 176}, {0x6000, 177}, {0x7000, 0},   {0x7100, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.kind);
        Boxes().clear();
        frame->BeginBusy(row.kind, TRUE);
        ASSERT_NE(nullptr, Dialog());
        ASSERT_TRUE(PumpUntil([&] { return Dialog() == nullptr; }, 3000)) << "timed out";
        EXPECT_TRUE(FormsAre(true));
        EXPECT_EQ(0, frame->m_nBusyCount);
        if (row.message != 0)
            EXPECT_EQ(std::vector<std::string>{Text(row.message)}, Boxes());
        else
            EXPECT_TRUE(Boxes().empty());
        // The operation's late end keeps the count at 0.
        frame->BeginBusy(row.kind, FALSE);
        EXPECT_EQ(0, frame->m_nBusyCount);
        // The time-out came once: its message is not shown again.
        Pump(400);
        EXPECT_EQ(row.message != 0 ? 1u : 0u, Boxes().size());
    }
}

TEST_F(BusyControlTest, OnlyTheDialCanBeCancelled)
{
    // Saving a message: no Cancel button; Esc and the close box do nothing.
    frame->BeginBusy(0x4000, TRUE);
    ASSERT_NE(nullptr, Dialog());
    EXPECT_FALSE(CancelShown());
    PressEscape();
    Dialog()->SendMessage(WM_CLOSE);
    Dialog()->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);   // Enter
    Pump(100);
    ASSERT_NE(nullptr, Dialog());
    EXPECT_TRUE(Dialog()->IsWindowVisible());
    EXPECT_EQ(1, frame->m_nBusyCount);
    frame->BeginBusy(0x4000, FALSE);
    ASSERT_EQ(nullptr, Dialog());

    // Dialling, with the hang-up begun on top: Cancel shows; pressing it hangs up and ends both.
    struct {
        const char *how;
        bool escape;
    } ways[] = {{"the button", false}, {"Esc", true}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        frame->BeginBusy(0x7000, TRUE);
        frame->BeginBusy(0x7100, TRUE);
        ASSERT_NE(nullptr, Dialog());
        EXPECT_EQ(Text(171), DialogText());
        EXPECT_TRUE(CancelShown());
        if (way.escape)
            PressEscape();
        else
            ::SendMessageA(::GetDlgItem(Dialog()->m_hWnd, IDCANCEL), BM_CLICK, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return Dialog() == nullptr; }, 2000));
        EXPECT_EQ(0, frame->m_nBusyCount);
        EXPECT_EQ(0, frame->m_nBusyKind);
        EXPECT_TRUE(FormsAre(true));
        // The hang-up's own end afterwards changes nothing.
        frame->BeginBusy(0x7100, FALSE);
        EXPECT_EQ(0, frame->m_nBusyCount);
    }
}

TEST_F(BusyControlTest, TheBarAdvancesOnceASecond)
{
    frame->BeginBusy(0x3000, TRUE);
    ASSERT_NE(nullptr, Dialog());
    int low = -1, high = -1;
    Dialog()->GetProgressCtrl().GetRange(low, high);
    EXPECT_EQ(0, low);
    EXPECT_EQ(30, high);
    EXPECT_EQ(0, Dialog()->GetProgressCtrl().GetPos());
    Pump(2500);
    EXPECT_EQ(2, Dialog()->GetElapsedSeconds());
    EXPECT_EQ(2, Dialog()->GetProgressCtrl().GetPos());
    frame->BeginBusy(0x3000, FALSE);
}

TEST_F(BusyControlTest, LosingTheLinkEndsTheBusyState)
{
    CMainFrame::s_nBusyTimeDivisor = 100;   // 31 s become 310 ms
    frame->BeginBusy(0x3000, TRUE);
    frame->BeginBusy(0x6000, TRUE);
    ASSERT_NE(nullptr, Dialog());
    EXPECT_EQ(1, SendEvent(frame, 259, nullptr));
    EXPECT_EQ(nullptr, Dialog());
    EXPECT_EQ(0, frame->m_nBusyCount);
    EXPECT_EQ(0, frame->m_nBusyKind);
    EXPECT_TRUE(FormsAre(true));
    Pump(800);
    EXPECT_TRUE(Boxes().empty()) << "the time-out went with the busy state";
}

TEST_F(BusyControlTest, WithoutADialogTheBusyStateStillWorks)
{
    // A language library without the dialog's template: the dialog cannot be made.
    CMainFrame::s_nBusyTimeDivisor = 100;   // 31 s become 310 ms
    HINSTANCE library = AfxGetResourceHandle();
    auto beginWithoutLibrary = [&](UINT kind) {
        AfxSetResourceHandle(GetModuleHandleA(nullptr));
        frame->BeginBusy(kind, TRUE);
        AfxSetResourceHandle(library);
    };
    beginWithoutLibrary(0x5000);
    EXPECT_EQ(nullptr, Dialog());
    EXPECT_EQ(1, frame->m_nBusyCount);
    EXPECT_TRUE(FormsAre(false));
    frame->BeginBusy(0x5000, FALSE);
    EXPECT_EQ(0, frame->m_nBusyCount);
    EXPECT_TRUE(FormsAre(true));
    // The time-out timer goes only with a dialog: it fires once more (after 310 ms), finds nothing
    // busy and shows nothing.
    Pump(800);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(FormsAre(true));

    // An operation that never ends still times out with its message.
    beginWithoutLibrary(0x5000);
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, 3000));
    EXPECT_EQ(std::vector<std::string>{Text(176)}, Boxes());
    EXPECT_TRUE(FormsAre(true));
    EXPECT_EQ(0, frame->m_nBusyCount);
}

// The dialog of the dial, which shows Cancel. The picture is kept as a test artefact.
TEST_F(BusyControlTest, ScreenshotOfTheProgressDialog)
{
    frame->BeginBusy(0x7000, TRUE);
    ASSERT_NE(nullptr, Dialog());
    Pump(2200);
    ASSERT_TRUE(SaveScreenshot(Dialog()->m_hWnd, LUMO_SHOT_DIR, "progress_dialog"));
    frame->BeginBusy(0x7000, FALSE);
}
