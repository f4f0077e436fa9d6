// The lock code under Wine: the prompt before each kind of guarded action as one table, the
// one-time refusal after the Lock page, the change of the code, the international-call test,
// and the four prompts as they look (hidden entries, field limits, pictures).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "device_packet.h"
#include "lock_dialogs.h"
#include "pin_dialogs.h"
#include "prompt_operator.h"
#include "proto_codes.h"
#include "resource.h"
#include "test_app.h"
#include "user_config.h"
#include "windowless_host.h"

// Drives the lock-code check, the change of the code and the PIN dialogs from the test's own
// thread while a PromptOperator on a second thread types the queued answers. Message boxes go
// through g_pfnPromptMessage to a recorder, whose counter tells the operator that a prompt has
// reacted although no window appeared. The fixture ties a CUserConfig to a host that keeps each
// request packet, so a test can compare the messages, the stored lock option and the requests of
// one call. Answers have to be queued before the call that opens the prompt, because the call
// blocks until the prompt ends.
CWinApp g_app("lumo_lock_test");

namespace {

// Message boxes of the prompts, recorded instead of shown.
std::vector<std::string> g_messages;
// Runs parallel to g_messages: entry n holds the flags of message n.
std::vector<UINT> g_messageFlags;
// Atomic because the operator's thread polls it while the test thread raises it. It is not reset
// between rows or tests, since the operator looks for a change from the value it read before
// answering.
std::atomic<int> g_messageCount{0};

// Returns IDOK at once, so the prompt goes on as if the user had closed the box. The counter is
// raised last, when text and flags are already stored.
int RecordMessage(LPCTSTR text, UINT flags)
{
    g_messages.push_back(text);
    g_messageFlags.push_back(flags);
    ++g_messageCount;
    return IDOK;
}

// Expected texts come from the string resources, so a changed wording does not break the
// comparisons.
std::string Text(UINT id)
{
    CString s;
    s.LoadString(id);
    return s.GetString();
}

class Host : public WindowlessHost {
public:
    // Set per test, because the rules differ: with the link up one wrong entry refuses, with it
    // down the prompt allows three tries.
    bool IsLinkUp() override { return linkUp; }
    void QueueRequest(const std::vector<uint8_t> &packet) override { sent.push_back(packet); }

    // The lock items sent (request 151): "item=bit" each.
    std::string LockItems() const
    {
        std::string out;
        // Byte 4 is the item and byte 5 its bit, hence the minimum of six bytes. Packets with
        // other request codes are passed over, and the order of sending is kept.
        for (const auto &p : sent)
            if (p.size() >= 6 && PacketCode(p.data(), p.size()) == kReqSetLockOption)
                out += (out.empty() ? "" : " ") + std::to_string(p[4]) + "=" + std::to_string(p[5]);
        return out;
    }

    bool linkUp = false;
    std::vector<std::vector<uint8_t>> sent;
};

class LockCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::LoadLanguageLibrary());
        // The process id keeps runs at the same time apart, and lets TearDown delete the whole key
        // without touching other settings.
        company_ = "LumoLockTest" + std::to_string(GetCurrentProcessId());
        g_app.SetRegistryKey(company_.c_str());
        g_messages.clear();
        g_messageFlags.clear();
        g_pfnPromptMessage = &RecordMessage;
        cfg_.SetHost(&host_);
    }
    void TearDown() override
    {
        // The hook is a global, so it is cleared here and does not outlive the fixture.
        g_pfnPromptMessage = nullptr;
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + company_).c_str());
    }
    void SetLock(BYTE option, const char *code)
    {
        // Writes the fields directly, so no request is queued and m_lockChanged stays as it is.
        // The copy is cut to the buffer and always terminated.
        cfg_.m_lock.Option = option;
        lstrcpynA(cfg_.m_lock.code, code, sizeof cfg_.m_lock.code);
    }

    std::string company_;
    Host host_;
    CUserConfig cfg_;
};

// A null pointer, told apart by address, so that it cannot be confused with an empty text typed
// into the field.
const char *const kCancel = nullptr;

}  // namespace

TEST_F(LockCode, EachLockTypeAsksOnlyWhenItsOptionIsSet)
{
    const std::string wrongDown = Text(IDS_LOCK_WRONG);
    const std::string wrongUp = Text(IDS_LOCK_REFUSED);
    // Lifting the lock sends all seven items, not just the changed one. Option 0x05 without bit
    // 0x01 is 0x04, so item 2 alone stays 1.
    const std::string all7Off = "0=0 1=0 2=1 3=0 4=0 5=0 6=0";
    struct Row {
        const char *what;
        int type;
        BYTE option;
        bool linkUp;
        // The operator sets the text directly, which an edit control's length limit does not stop.
        // That is how "58139" arrives with five characters and has to be cut to "5813" by the
        // check.
        std::vector<const char *> entries;   // typed into the prompt, in turn; kCancel presses Cancel
        bool allowed;
        int prompts;
        // With the link down, three wrong entries give two messages: the third one refuses without
        // another.
        std::vector<std::string> messages;
        BYTE optionAfter;
        std::string lockItems;               // request 151 sent, "item=bit" each
    } rows[] = {
        {"locked type, only outgoing set", 0, 0x04, false, {}, true, 0, {}, 0x04, ""},
        {"international asks on the outgoing bit", 3, 0x04, false, {"5813"}, true, 1, {}, 0x04, ""},
        {"international asks on its own bit", 3, 0x08, false, {"5813"}, true, 1, {}, 0x08, ""},
        {"domestic call with only international", 2, 0x08, false, {}, true, 0, {}, 0x08, ""},
        {"data connection", 1, 0x02, true, {"5813"}, true, 1, {}, 0x02, ""},
        {"data ignores the locked bit", 1, 0x01, false, {}, true, 0, {}, 0x01, ""},
        {"answering, cancelled", 4, 0x10, false, {kCancel}, false, 1, {}, 0x10, ""},
        {"messages, all else set", 5, 0x1F, true, {}, true, 0, {}, 0x1F, ""},
        {"messages, link up, wrong", 5, 0x20, true, {"1111"}, false, 1, {wrongUp}, 0x20, ""},
        {"Lock page always asks", 6, 0x00, false, {"5813"}, true, 1, {}, 0x00, ""},
        {"right code lifts the locked state", 2, 0x05, true, {"5813"}, true, 1, {}, 0x04, all7Off},
        {"third try right, link down", 2, 0x05, false, {"1111", "2222", "5813"}, true, 1, {wrongDown, wrongDown},
         0x04, all7Off},
        {"three wrong entries refuse", 0, 0x01, false, {"1111", "2222", "3333"}, false, 1, {wrongDown, wrongDown},
         0x01, ""},
        {"link up, entry cut to four", 0, 0x01, true, {"58139"}, true, 1, {}, 0x00, "0=0 1=0 2=0 3=0 4=0 5=0 6=0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SetLock(row.option, "5813");
        host_.linkUp = row.linkUp;
        host_.sent.clear();
        g_messages.clear();
        // Cleared for each row, so that the check below sees a change made by this row alone.
        cfg_.m_lockChanged = 0;
        bool allowed;
        int prompts;
        {
            // The counter matters for wrong entries: the prompt stays open and no box appears, so
            // without it the operator would wait up to five seconds before typing the next entry.
            PromptOperator user({}, &g_messageCount);
            // All entries are typed into the one prompt, which stays open after a wrong one.
            for (const char *entry : row.entries)
                user.Answer("Lock code", entry == kCancel ? Press(IDCANCEL) : Type(IDC_LOCK_CODE, entry));
            allowed = cfg_.CheckLockCode(row.type);
            prompts = user.Prompts("Lock code");
            // The operator marks a prompt that had no queued answer as unexpected and cancels it.
            for (const std::string &seen : user.Seen())
                EXPECT_EQ(std::string::npos, seen.find("unexpected")) << seen;
            EXPECT_EQ(0u, user.Left());
        }
        EXPECT_EQ(row.allowed, allowed);
        // Compared as shown or not shown. The operator notes the caption once per answer, so
        // "1111", "2222", "5813" count as three for a prompt that opened once.
        EXPECT_EQ(row.prompts > 0 ? 1 : 0, prompts > 0 ? 1 : 0);
        EXPECT_EQ(row.messages, g_messages);
        EXPECT_EQ(row.optionAfter, cfg_.m_lock.Option);
        EXPECT_EQ(row.lockItems, host_.LockItems());
        // The changed mark and the lock items go together, with the link down as well.
        EXPECT_EQ(row.lockItems.empty() ? 0 : 1, cfg_.m_lockChanged);
        EXPECT_STREQ("5813", cfg_.m_lock.code);
    }
}

TEST_F(LockCode, AnEmptyStoredCodeTakesTheDefaultFromTheSettings)
{
    // Goes under the registry key of SetUp, so TearDown removes it again.
    g_app.WriteProfileString("Settings", "Default_Lock_Code", "2468");
    SetLock(0x01, "");
    host_.linkUp = true;
    {
        PromptOperator user({}, &g_messageCount);
        user.Answer("Lock code", Type(IDC_LOCK_CODE, "5813"));
        // The refusal leaves bit 0x01 set, which is why the second check below asks again.
        EXPECT_FALSE(cfg_.CheckLockCode(CUserConfig::kLockAll)) << "the built-in digits open nothing";
    }
    EXPECT_EQ(std::vector<std::string>{Text(IDS_LOCK_REFUSED)}, g_messages);
    {
        PromptOperator user({}, &g_messageCount);
        user.Answer("Lock code", Type(IDC_LOCK_CODE, "2468"));
        EXPECT_TRUE(cfg_.CheckLockCode(CUserConfig::kLockAll));
    }
    // The default has been copied into the empty stored code.
    EXPECT_STREQ("2468", cfg_.m_lock.code);
    EXPECT_EQ(0, cfg_.m_lock.Option);
}

TEST_F(LockCode, AfterTheLockPageTheFirstActionIsRefusedWithoutAPromptAndTheNextAsks)
{
    SetLock(0x01, "5813");
    cfg_.m_skipLockPromptOnce = 1;
    PromptOperator user({}, &g_messageCount);
    // Queued before the first call on purpose: if that call did prompt, the right code would let
    // it pass and the next line would fail.
    user.Answer("Lock code", Type(IDC_LOCK_CODE, "5813"));
    EXPECT_FALSE(cfg_.CheckLockCode(CUserConfig::kLockAll));
    EXPECT_EQ(0, user.Prompts("Lock code"));
    EXPECT_EQ(0, cfg_.m_skipLockPromptOnce);
    EXPECT_TRUE(cfg_.CheckLockCode(CUserConfig::kLockAll));
    EXPECT_EQ(1, user.Prompts("Lock code"));
}

TEST_F(LockCode, ChangingTheCodeChecksCurrentLengthAndRepetition)
{
    struct Row {
        const char *current, *typedCurrent, *typedNew, *typedRepeat;
        UINT message;          // 0: accepted
    } rows[] = {
        {"5813", "5812", "1234", "1234", IDS_LOCK_CURRENT_WRONG},
        {"5813", "5813", "123", "123", IDS_LOCK_TOO_SHORT},
        {"5813", "5813", "1234", "1243", IDS_LOCK_REPEAT_DIFFERS},
        {"5813", "", "1234", "1234", IDS_LOCK_CURRENT_WRONG},
        {"5813", "5813", "9876", "9876", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.typedCurrent) + "/" + row.typedNew + "/" + row.typedRepeat);
        g_messages.clear();
        g_messageFlags.clear();
        CChangeLockcode dlg;
        // Serves both ways: the stored code goes in, and after OK the new code is read from it.
        dlg.current = row.current;
        PromptOperator user({}, &g_messageCount);
        user.Answer("Change Lockcode", PromptAnswer{{{IDC_LOCK_CURRENT, row.typedCurrent},
                                                     {IDC_LOCK_NEW, row.typedNew},
                                                     {IDC_LOCK_REPEAT, row.typedRepeat}},
                                                    IDOK, {}});
        if (row.message != 0)
            user.Answer("Change Lockcode", Press(IDCANCEL));   // the dialog stays open after a message
        INT_PTR result = dlg.DoModal();
        if (row.message == 0) {
            EXPECT_EQ(IDOK, result);
            EXPECT_TRUE(g_messages.empty());
            EXPECT_EQ(CString(row.typedNew), dlg.current);
        } else {
            EXPECT_EQ(IDCANCEL, result);
            EXPECT_EQ(std::vector<std::string>{Text(row.message)}, g_messages);
            EXPECT_EQ(std::vector<UINT>{MB_ICONERROR}, g_messageFlags);
            // One dialog noted twice: once for the filled fields and once for the Cancel after the
            // message.
            EXPECT_EQ(2, user.Prompts("Change Lockcode"));
        }
    }
}

TEST_F(LockCode, InternationalCallsFollowThePrefixOfTheCallSettings)
{
    // Types 3 and 2 are those the lock check takes for international and domestic calls. A leading
    // "+" gives 3 even with no prefix set, while an empty prefix does not match every number:
    // "0044123456" then gives 2.
    struct Row {
        const char *prefix, *number;
        int type;
    } rows[] = {
        {"00", "0044123456", 3},  {"00", "0123456", 2},    {"00", "+44123456", 3},
        {"011", "01144123456", 3}, {"011", "0044123456", 2}, {"", "0044123456", 2},
        {"", "+1555", 3},          {"00", "", 2},
    };
    for (const Row &row : rows) {
        lstrcpynA(cfg_.m_call.intcall_code, row.prefix, sizeof cfg_.m_call.intcall_code);
        EXPECT_EQ(row.type, cfg_.OutgoingCallLockType(row.number)) << row.prefix << " " << row.number;
    }
}

// Each prompt as the user sees it, with something typed: entries hidden, fields limited.
TEST_F(LockCode, ThePromptsHideWhatIsTypedAndLimitItsLength)
{
    struct Field {
        int id;
        int limit;
    };
    struct Row {
        const char *name;
        CDialog *dlg;
        const char *caption;
        std::vector<Field> fields;
    };
    CPasscheck pass;
    pass.caption.LoadString(IDS_LOCK_CAPTION);
    pass.text.LoadString(IDS_LOCK_TEXT);
    CChangeLockcode change;
    CVerifyPIN verify;
    CUnblockPIN unblock(nullptr);
    Row rows[] = {
        {"lock_code_277", &pass, "Lock code", {{IDC_LOCK_CODE, 4}}},
        {"change_lockcode_203", &change, "Change Lockcode", {{IDC_LOCK_CURRENT, 4}, {IDC_LOCK_NEW, 4}, {IDC_LOCK_REPEAT, 4}}},
        {"verify_pin_338", &verify, "Verify PIN Code", {{IDC_VERIFY_PIN, 4}}},
        {"unblock_pin_337", &unblock, "PUK Code", {{IDC_UNBLOCK_PUK, 8}, {IDC_UNBLOCK_NEW_PIN, 4}, {IDC_UNBLOCK_REPEAT, 4}}},
    };
    // Matched to the rows by position, so a new row needs its template at the same place.
    const UINT templates[] = {IDD_PASSCHECK, IDD_CHANGE_LOCKCODE, IDD_VERIFY_PIN, IDD_UNBLOCK_PIN};
    int i = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Created modeless, so the test itself can examine the open dialog without a second
        // thread.
        ASSERT_TRUE(row.dlg->Create(templates[i++]));
        HWND h = row.dlg->m_hWnd;
        SetWindowPos(h, HWND_TOP, 60, 60, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        EXPECT_EQ(row.caption, WindowTextOf(h));
        if (row.dlg == &pass) {
            EXPECT_EQ(Text(IDS_LOCK_TEXT), WindowTextOf(GetDlgItem(h, IDC_LOCK_TEXT)));
        }
        for (const Field &f : row.fields) {
            HWND edit = GetDlgItem(h, f.id);
            ASSERT_NE(nullptr, edit) << f.id;
            EXPECT_NE(0, GetWindowLongA(edit, GWL_STYLE) & ES_PASSWORD) << f.id;
            EXPECT_EQ(f.limit, static_cast<int>(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0))) << f.id;
            // Typed as a user types: the limit holds and the characters show as dots.
            SetFocus(edit);
            // Sends 1 to 9 and then 1 again. WM_CHAR obeys the limit, so a field of 4 keeps "1234"
            // and one of 8 keeps "12345678".
            for (int k = 0; k < 10; ++k)
                SendMessageA(edit, WM_CHAR, '1' + k % 9, 0);
            EXPECT_EQ(std::string("1234567891").substr(0, f.limit), WindowTextOf(edit));
        }
        EXPECT_TRUE(SaveWindowShot(h, LUMO_SHOT_DIR, row.name));
        row.dlg->DestroyWindow();
    }
}
