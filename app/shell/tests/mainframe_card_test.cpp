// The main window's lock gates and card prompts on a real display under Wine: answering a call
// and opening the inbox ask for the lock code as the lock options say (a refusal makes the window
// compact), and events 28674 and 28675 run the settings object's PIN and PUK prompts.
#include <atomic>
#include <string>
#include <thread>

#include "app_user.h"
#include "card_state.h"
#include "mainframe_fixture.h"
#include "prompt_operator.h"
#include "resource.h"

using namespace mainframe_test;

namespace {

CWinApp g_app("lumo_mainframe_card_test");

const testsupport::TestWindows g_windows(g_app, testsupport::kTestCompany);

class MainFrameCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary()) << "DEFRES.KVX in " LUMO_BIN;
        g_app.WriteProfileString("Settings", "WindowPos", nullptr);
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        g_userConfig.m_lock.Option = 0;
        lstrcpynA(g_userConfig.m_lock.code, "5813", sizeof g_userConfig.m_lock.code);
    }
    void TearDown() override
    {
        DestroyMainFrame(frame);
        g_cardReady.store(0);
        g_pinVerifyMode.store(0);
        g_userConfig.m_lock.Option = 0;
    }

    Seams seams;
    CMainFrame *frame = nullptr;
};

}  // namespace

TEST_F(MainFrameCard, AnsweringAndTheInboxAskWhereTheLockOptionsSay)
{
    struct Row {
        const char *what;
        BYTE option;
        bool inbox;                          // ShowInbox(1), else ShowVoiceCallForm(TRUE)
        std::vector<const char *> entries;   // typed into the lock prompts in turn; null: Cancel
        int prompts;
        bool passed;                         // the form behind the gate became the current one
        BYTE optionAfter;
    } rows[] = {
        {"answer, no lock", 0x00, false, {}, 0, true, 0x00},
        {"answer locked, cancelled", 0x10, false, {nullptr}, 1, false, 0x10},
        {"answer locked, right code", 0x10, false, {"5813"}, 1, true, 0x10},
        {"inbox, messages locked", 0x20, true, {"5813"}, 1, true, 0x20},
        {"inbox, program and messages locked", 0x21, true, {"5813", "5813"}, 2, true, 0x20},
        {"inbox, program locked, cancelled", 0x21, true, {nullptr}, 1, false, 0x21},
        {"inbox, answering lock only", 0x10, true, {}, 0, true, 0x10},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        g_userConfig.m_lock.Option = row.option;
        frame->SetExtendedSize();
        frame->m_nCurrentFormId = -1;
        PromptOperator user;
        for (const char *entry : row.entries)
            user.Answer("Lock code", entry == nullptr ? Press(IDCANCEL) : Type(IDC_LOCK_CODE, entry));
        if (row.inbox)
            frame->ShowInbox(1);
        else
            frame->ShowVoiceCallForm(TRUE);
        EXPECT_EQ(row.prompts, user.Prompts("Lock code"));
        const int shown = row.inbox ? CMainFrame::kFormInbox : CMainFrame::kFormVoiceCall;
        EXPECT_EQ(row.passed ? shown : -1, frame->m_nCurrentFormId) << "the form behind the gate is the current one";
        EXPECT_EQ(row.passed ? 1 : 0, frame->m_bExtendedSize) << "a refusal makes the window compact";
        EXPECT_EQ(row.optionAfter, g_userConfig.m_lock.Option);
    }
}

TEST_F(MainFrameCard, PinEventsRunTheCardPrompts)
{
    g_pinVerifyMode.store(1);
    g_cardReady.store(1);
    g_pinStatus.Set(PinStatus{0, 3, 10});
    PromptOperator user;
    user.Answer("Verify PIN Code", Press(IDCANCEL));
    user.Answer("PUK Code", Press(IDCANCEL));
    frame->SendMessage(g_wmLumoCmd, 28674, 0);
    EXPECT_EQ(1, user.Prompts("Verify PIN Code"));
    EXPECT_EQ(0, g_cardReady.load()) << "a cancelled PIN prompt leaves the card unusable";

    frame->SendMessage(g_wmLumoCmd, 28675, 0);
    PumpUntil([&] { return !user.Boxes().empty(); }, 5000);
    EXPECT_EQ(1, user.Prompts("PUK Code"));
    EXPECT_EQ("RUIM Card Blocked. Check and try to enter an PUK code if you want to unblock.\n Or contact the service "
              "centers.",
              user.Boxes());
}

// The lock switch refused with no PIN attempt left (event 28674 with 1): the PIN is blocked, and
// the user is asked for the PUK; no PIN goes to the modem.
TEST_F(MainFrameCard, RefusedLockSwitchWithNoPinAttemptLeftAsksForThePuk)
{
    g_cardReady.store(1);
    g_pinStatus.Set(PinStatus{1, 0, 10});
    PromptOperator user;
    user.Answer("PUK Code", Press(IDCANCEL));
    frame->SendMessage(g_wmLumoCmd, 28674, 1);
    PumpUntil([&] { return !user.Boxes().empty(); }, 5000);
    EXPECT_EQ(1, user.Prompts("PUK Code"));
    EXPECT_EQ(0, user.Prompts("Verify PIN Code"));
}

TEST_F(MainFrameCard, TheLinksRequestForTheCardPageWaitsForThePinPromptThenOpensTheSheetThere)
{
    g_pinVerifyMode.store(1);
    g_cardReady.store(1);
    g_pinStatus.Set(PinStatus{0, 3, 10});
    PromptOperator user;
    user.Ignore("Settings");
    user.Answer("Verify PIN Code", Type(IDC_VERIFY_PIN, "1234"));
    // The settings sheet, as the user sees it: which page is shown, and whether a PIN prompt is
    // still open beside it. Then Cancel.
    std::atomic<int> page{-1};
    std::atomic<bool> promptBeside{false};
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
        while (!stop) {
            HWND sheet = FindDialogOf(0, "Settings");
            if (sheet == nullptr) {
                Sleep(10);
                continue;
            }
            Sleep(200);
            promptBeside = FindDialogOf(0, "Verify PIN Code") != nullptr;
            HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
            page = static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
            PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            return;
        }
    });
    // What the link does after a refused PIN: the flag, the posted command, the prompt again.
    frame->m_bOpenCardPage = 1;
    frame->PostMessage(WM_COMMAND, ID_TB_SETTINGS, 0);
    frame->SendMessage(g_wmLumoCmd, 28674, 0);
    EXPECT_EQ(1, user.Prompts("Verify PIN Code"));
    PumpUntil([&] { return page.load() >= 0; }, 10000);
    PumpUntil([&] { return FindDialogOf(0, "Settings") == nullptr; }, 5000);
    stop = true;
    watcher.join();
    EXPECT_EQ(3, page.load()) << "the Card page";
    EXPECT_FALSE(promptBeside.load());
    EXPECT_EQ(0, frame->m_bOpenCardPage) << "the flag is used once";
}
