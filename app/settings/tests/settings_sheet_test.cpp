// The settings sheet under Wine with its real pages: each page's values in, edited in its
// controls, accepted or cancelled, and what reached the settings, the registry and the modem
// (requests recorded by the hosts). A script plays the user inside the sheet's own modal loop;
// the lock-code prompts are answered by a test user on another thread. Pictures of every page go
// to screenshots/.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "form_settings.h"
#include "lock_dialogs.h"
#include "prompt_operator.h"
#include "scripted_sheet.h"
#include "toolkit/skin.h"
#include "proto_codes.h"
#include "proto_requests.h"
#include "resource.h"
#include "settings_sheet.h"
#include "temp_folder.h"
#include "test_app.h"
#include "user_config.h"
#include "windowless_host.h"

// The tests open the real sheet over a fixture that supplies a settings object, a recording host,
// a data folder and a registry key of this run. A sheet test sets fields of cfg_, builds a
// ScriptedSheet and calls Run, which blocks in DoModal while the steps play one per timer tick.
// What the pages did is then read from cfg_, host_ and g_messages, and where storage matters from
// a second CUserConfig that loads the same folder and user. Answers for lock-code prompts must be
// queued before the step that raises the prompt, because the prompt holds up the sheet's thread.
CWinApp g_app("lumo_settings_test");

namespace {

using Packet = std::vector<uint8_t>;

// Message boxes of the pages, recorded instead of shown; the answer is the test's.
std::vector<std::string> g_messages;
// Atomic because LockUser hands its address to the operator, which works on another thread. It
// only grows: SetUp empties g_messages but leaves this count as it is.
std::atomic<int> g_messageCount{0};
int g_messageAnswer = IDOK;

// Called through g_pfnPromptMessage in place of a message box. A real box would stop the script,
// since Tick skips its turns while a step is still running; this returns at once and the page
// takes g_messageAnswer as the button pressed.
int RecordMessage(LPCTSTR text, UINT)
{
    g_messages.push_back(text);
    ++g_messageCount;
    return g_messageAnswer;
}

// The test user for the lock-code prompts; the sheet itself is the script's.
struct LockUser : public PromptOperator {
    // Every sheet here is opened with the caption "Settings", so ignoring that name keeps the
    // operator from taking the sheet for a prompt it has to answer.
    LockUser() : PromptOperator(LUMO_SHOT_DIR, &g_messageCount) { Ignore("Settings"); }
};

// Expected messages come from the string resources rather than from literals, so a reworded or
// translated text does not break the comparison. SetUp must have loaded the language library
// first.
std::string Text(UINT id)
{
    CString s;
    s.LoadString(id);
    return s.GetString();
}

// The program's side, recorded: requests in order (from the settings object and the sheet), the
// colour schemes applied, the PIN change handed to the link, the end after a change of user.
struct Recorder : public WindowlessHost, public ISettingsHost {
    // The link counts as up in all tests of this fixture, so none of them covers a sheet opened
    // without one.
    bool IsLinkUp() override { return true; }
    // The packet is only a reference for the length of the call, so a copy is kept; the order of
    // the copies is the order of the calls.
    void QueueRequest(const std::vector<uint8_t> &packet) override { sent.push_back(packet); }
    void ApplySkinColor(int index) override { colors.push_back(index); }

    // Both PINs go into one string, current first, so a single comparison checks the values and
    // their order: "1234>4321". An empty string means that no change was handed over.
    void StorePinChange(const char *currentPin, const char *newPin) override
    {
        pinChange = std::string(currentPin) + ">" + newPin;
    }
    // Returns a copy, so a test has to fill info before the page asks for it; later changes do not
    // reach a copy already given out.
    SettingsInfo GetInfo() override { return info; }
    void OnUserChanged() override { ++userChanged; }
    // The main window's player, as the sheet asks for it.
    void StopSounds(bool reset) override { sounds.push_back(reset ? "stop, reset" : "stop"); }
    int PlayTune(UINT id) override
    {
        sounds.push_back("tune " + std::to_string(id));
        return 0;
    }
    bool PlayWave(const CString &path) override
    {
        sounds.push_back(std::string("wave ") + path.GetString());
        return true;
    }
    bool PlayMp3(const CString &path) override
    {
        sounds.push_back(std::string("mp3 ") + path.GetString());
        // The test's switch for a file the player cannot open. The call is recorded in either
        // case.
        return mp3Opens;
    }
    int PlayFile(const CString &path) override
    {
        sounds.push_back(std::string("file ") + path.GetString());
        return 0;
    }
    std::vector<std::string> sounds;
    bool mp3Opens = true;

    // The requests a page sent: the sheet's own two at its start are left out.
    std::vector<Packet> PageRequests() const
    {
        // The two opening queries are dropped by their content, not by their position, so a page
        // that sent an equal packet later would not be seen here either. With ring index, reply 4
        // and one option packet in sent, only the option packet is returned.
        std::vector<Packet> out;
        for (const Packet &p : sent)
            if (p != MakeHeaderOnly(kReqRingIndex) && p != MakeHeaderOnly(kReqReply4))
                out.push_back(p);
        return out;
    }

    std::vector<Packet> sent;
    std::vector<int> colors;
    std::string pinChange;
    SettingsInfo info;
    int userChanged = 0;
};

// Gives each test a loaded user "MERO" with recorders in place of the modem, the player and the
// message boxes. TearDown takes the message hook, the registry key and the folder away again, so
// that no test starts with another's stored values.
class SettingsSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::LoadLanguageLibrary());
        // The process id keeps two runs of the test program at the same time out of each other's
        // registry keys.
        company_ = "LumoSheetTest" + std::to_string(GetCurrentProcessId());
        g_app.SetRegistryKey(company_.c_str());
        data_ = TempFolder("lumo_sheet_", "data");
        g_messages.clear();
        g_messageAnswer = IDOK;
        // Must be in place before a sheet opens, or a refused field would raise a box that nobody
        // answers.
        g_pfnPromptMessage = &RecordMessage;
        cfg_.SetHost(&host_);
        cfg_.UseDataFolder(data_.c_str());
        // The autostart value goes to a Run key below the test's own registry key, so accepting
        // the sheet never changes what Windows starts for the real user.
        cfg_.m_runKeyPath = ("Software\\" + company_ + "\\Run").c_str();
        HKEY run = nullptr;
        // The key is created up front, so a value that cannot be read later means that it was not
        // written, not that its key was missing.
        RegCreateKeyA(HKEY_CURRENT_USER, cfg_.m_runKeyPath, &run);
        RegCloseKey(run);
        cfg_.SetCurrentUser("MERO", false);
        // The first number is 0 while the card's PIN lock is on and 1 while it is off; the other
        // two are the tries left for PIN and PUK. Tests of the Card page replace this with a
        // status of their own.
        g_pinStatus.Set(PinStatus{0, 3, 10});
        // Cleared last, so that anything recorded while the user was being loaded does not count
        // as the work of a page.
        host_.sent.clear();
        host_.colors.clear();
    }
    void TearDown() override
    {
        g_pfnPromptMessage = nullptr;
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + company_).c_str());
        // Windows does not remove a folder that is a process's current directory, so the program
        // steps out of the data folder before the tree is deleted.
        SetCurrentDirectoryA("C:\\");
        RemoveTree(data_);
    }

    // Runs the sheet (caption "Settings") with the steps; the result of DoModal.
    INT_PTR Run(ScriptedSheet &sheet, std::vector<std::function<void()>> steps)
    {
        // The steps run inside DoModal, before this call returns, so their lambdas may capture the
        // test's locals by reference. Steps left over when the sheet closes early are not run.
        sheet.steps = std::move(steps);
        return sheet.DoModal();
    }

    std::string company_;
    std::string data_;
    // Declared before cfg_, which holds a pointer to it: members are destroyed in reverse order,
    // so the host outlives the settings that use it.
    Recorder host_;
    CUserConfig cfg_;
};

}  // namespace

// ---- General page ----------------------------------------------------------------------------------

TEST_F(SettingsSheet, OpensWithItsTwoQueriesAndAcceptedUnchangedSendsAndChangesNothing)
{
    cfg_.m_general.globalOption = 0x01;
    cfg_.m_general.userOption = 0x0C;
    cfg_.m_general.Color_idx = 2;
    // The copy is compared as raw bytes after OK, so a changed field is noticed even if the test
    // does not name it.
    const GeneralSettings before = cfg_.m_general;
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    std::string caption;
    const INT_PTR result = Run(sheet, {[&] {
                                           caption = WindowTextOf(sheet.m_hWnd);
                                           EXPECT_TRUE(sheet.Checked(kGeneral, 1052));
                                           EXPECT_FALSE(sheet.Checked(kGeneral, 1053));
                                           EXPECT_TRUE(sheet.Checked(kGeneral, 1054));
                                           EXPECT_TRUE(sheet.Checked(kGeneral, 1132));
                                           EXPECT_FALSE(sheet.Enabled(kGeneral, 1177));
                                           sheet.Picture("settings_general");
                                       },
                                       [&] { sheet.Press(PSBTN_OK); }});
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ("Settings", caption);
    // Stops the test here if a query is missing, since the next two checks index into the vector.
    // The pages' own requests are checked separately and must be none.
    ASSERT_GE(host_.sent.size(), 2u);
    EXPECT_EQ(MakeHeaderOnly(kReqRingIndex), host_.sent[0]);
    EXPECT_EQ(MakeHeaderOnly(kReqReply4), host_.sent[1]);
    EXPECT_TRUE(host_.PageRequests().empty());
    EXPECT_EQ(0, std::memcmp(&before, &cfg_.m_general, sizeof before));
    EXPECT_TRUE(host_.colors.empty());
    char value[MAX_PATH];
    DWORD size = sizeof value;
    // Failure is the expected result: box 1053 was never ticked, so OK must not leave an autostart
    // value behind.
    EXPECT_NE(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, cfg_.m_runKeyPath, LUMO_AUTOSTART_VALUE, RRF_RT_REG_SZ,
                                          nullptr, value, &size));
    EXPECT_TRUE(g_messages.empty());
}

// Follows three clicks to three destinations. Ticking 1053 and clearing 1054 leaves globalOption
// at 0x02, which shows that 0x02 belongs to 1053 and 0x01 to 1054. Switching on 1132 turns
// userOption from 0x04 into 0x08 and sends one packet, item 3 with value 1; boxes that did not
// change send nothing.
TEST_F(SettingsSheet, GeneralOptionsReachTheSettingsTheModemAndTheRunValue)
{
    cfg_.m_general.userOption = 0x04;
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    Run(sheet, {[&] {
                    sheet.Click(kGeneral, 1053);   // start with Windows
                    sheet.Click(kGeneral, 1054);   // the close box no longer hides
                    sheet.Click(kGeneral, 1132);   // modem item 3 on
                },
                [&] { sheet.Press(PSBTN_OK); }});
    EXPECT_EQ(0x02, cfg_.m_general.globalOption);
    EXPECT_EQ(0x08, cfg_.m_general.userOption);
    EXPECT_EQ(std::vector<Packet>{MakeSetFeatureOption(3, 1)}, host_.PageRequests());
    char value[MAX_PATH] = {};
    DWORD size = sizeof value;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, cfg_.m_runKeyPath, LUMO_AUTOSTART_VALUE, RRF_RT_REG_SZ,
                                          nullptr, value, &size));
    // The stored command begins with a quotation mark, so that a program path with spaces is read
    // as one path when Windows starts it.
    EXPECT_EQ('"', value[0]);
}

TEST_F(SettingsSheet, AColourTriedAndCancelledGoesBackToTheStoredOne)
{
    cfg_.m_general.Color_idx = 1;
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    const INT_PTR result = Run(sheet, {[&] {
                                           // CB_SETCURSEL does not notify the parent, so the test
                                           // sends CBN_SELCHANGE to the page itself; without it no
                                           // preview would run. The list is dropped down at the
                                           // end of this step and photographed in the next, which
                                           // gives the message loop a turn to paint it.
                                           HWND combo = ::GetDlgItem(sheet.Page(kGeneral), 1170);
                                           ::SendMessageA(combo, CB_SETCURSEL, 3, 0);
                                           ::SendMessageA(sheet.Page(kGeneral), WM_COMMAND,
                                                          MAKEWPARAM(1170, CBN_SELCHANGE),
                                                          reinterpret_cast<LPARAM>(combo));
                                           ::SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
                                       },
                                       [&] {
                                           HWND combo = ::GetDlgItem(sheet.Page(kGeneral), 1170);
                                           // GetComboBoxInfo fails unless cbSize holds the size of
                                           // the structure.
                                           COMBOBOXINFO cbi = {};
                                           cbi.cbSize = sizeof cbi;
                                           ::GetComboBoxInfo(combo, &cbi);
                                           RECT r;
                                           ::GetWindowRect(cbi.hwndList, &r);
                                           // The dropped list is a window of its own and can reach
                                           // beyond the sheet, so the picture covers the union of
                                           // both rectangles.
                                           RECT all;
                                           ::GetWindowRect(sheet.m_hWnd, &all);
                                           ::UnionRect(&all, &all, &r);
                                           SaveScreenArea(all, LUMO_SHOT_DIR, "settings_general_colours");
                                           ::SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
                                       },
                                       [&] { sheet.Press(PSBTN_CANCEL); }});
    EXPECT_EQ(IDCANCEL, result);
    // Colour 3 is applied as the preview, then the stored colour 1 when the sheet is cancelled.
    // The setting itself keeps 1 throughout, as the next check shows.
    EXPECT_EQ((std::vector<int>{3, 1}), host_.colors);
    EXPECT_EQ(1, cfg_.m_general.Color_idx);
}

// Every page shows its text in the skin manager's font from its first showing on, and again
// after a colour was tried (which may restyle the windows).
TEST_F(SettingsSheet, EveryPageShowsTheSkinsFontAlsoAfterAColourPreview)
{
    const HFONT skin = XTPSkinManager()->GetFont();
    ASSERT_NE(nullptr, skin);
    std::vector<std::string> other;
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    // Collects the controls with a wrong font instead of failing on each one, so a failure names
    // the moment, page and control of the first and gives the total. It visits the direct children
    // of a page only.
    auto check = [&](const char *when) {
        for (int page = kGeneral; page <= kInfo; ++page) {
            for (HWND child = ::GetWindow(sheet.Page(page), GW_CHILD); child != nullptr;
                 child = ::GetWindow(child, GW_HWNDNEXT)) {
                if (reinterpret_cast<HFONT>(::SendMessageA(child, WM_GETFONT, 0, 0)) != skin)
                    other.push_back(std::string(when) + ": page " + std::to_string(page) + " control " +
                                    std::to_string(::GetDlgCtrlID(child)));
            }
        }
    };
    Run(sheet, {[&] {
                    // A page has controls to inspect only after it was shown. The Lock page is
                    // left out because showing it raises the code prompt, and no test user is
                    // running here. General comes last, as its colour box is used in the next
                    // step.
                    for (int page : {kCall, kMessage, kCard, kInfo, kGeneral})
                        sheet.Show(page);
                },
                [&] {
                    check("first shown");
                    // A control that lost the font gets it back with the colour preview.
                    ::SendDlgItemMessageA(sheet.Page(kCall), 1116, WM_SETFONT,
                                          reinterpret_cast<WPARAM>(::GetStockObject(SYSTEM_FONT)), FALSE);
                    // The preview is set off by hand, as a user's choice in the colour box would.
                    // The Call page's control 1116, just given the system font, must have the
                    // skin's font again by the time check runs.
                    HWND combo = ::GetDlgItem(sheet.Page(kGeneral), 1170);
                    ::SendMessageA(combo, CB_SETCURSEL, 2, 0);
                    ::SendMessageA(sheet.Page(kGeneral), WM_COMMAND, MAKEWPARAM(1170, CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(combo));
                    check("after the preview");
                },
                [&] { sheet.Press(PSBTN_CANCEL); }});
    EXPECT_TRUE(other.empty()) << other.size() << " controls, first " << (other.empty() ? "" : other[0]);
}

// A voice-mail number longer than its 12 characters can only come from the stored settings: OK
// refuses it while the field is in use, and neither cuts nor takes it.
TEST_F(SettingsSheet, AStoredVoiceMailNumberTooLongIsRefusedNotCut)
{
    cfg_.m_sms.Option = 0x20;   // the own number is in use
    // Fourteen characters, two over the limit. Writing the setting directly goes around the input
    // field, which is the only way such a value can get to the page.
    lstrcpyA(cfg_.m_sms.def_call_center_num, "12345678901234");
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    std::vector<std::string> toldFirst;
    bool keptOpen = false;
    Run(sheet, {[&] { sheet.Show(kMessage); },
                [&] { sheet.Press(PSBTN_OK); },
                [&] {
                    keptOpen = true;   // this step runs only while the sheet is open
                    // Copied before the second OK, so that it holds only what the first one
                    // reported.
                    toldFirst = g_messages;
                    ::SetDlgItemTextA(sheet.Page(kMessage), 1201, "123456789012");
                    sheet.Press(PSBTN_OK);
                }});
    EXPECT_TRUE(keptOpen);
    ASSERT_EQ(1u, toldFirst.size());
    EXPECT_NE(std::string::npos, toldFirst[0].find("at most 12 characters"));
    // Exactly twelve characters are accepted, which fixes the limit from the other side.
    EXPECT_STREQ("123456789012", cfg_.m_sms.def_call_center_num);
}

// The name is checked when the user leaves the General page, so each row types one and then asks
// for the Call page. The page that is active afterwards tells whether the name was refused.
TEST_F(SettingsSheet, UserNamesThatAreRefusedKeepThePage)
{
    const std::string refused = "Can not create user profile. Enter different user name.";
    // "mero" counts as the current user "MERO" in spite of its case and raises no question. Empty
    // names, names with a slash or an asterisk, and the two dot names are refused; any other new
    // name depends on the answer to the question.
    const struct {
        const char *name;
        int answer;          // to message 109
        int pageAfter;
        std::vector<std::string> messages;
    } rows[] = {
        {"mero", IDOK, kCall, {}},
        {"", IDOK, kGeneral, {refused}},
        {"a/b", IDOK, kGeneral, {refused}},
        {"a*b", IDOK, kGeneral, {refused}},
        {".", IDOK, kGeneral, {refused}},
        {"..", IDOK, kGeneral, {refused}},
        {"Alice", IDCANCEL, kGeneral, {Text(IDS_USER_SWITCH_ASK)}},
        {"Alice", IDOK, kCall, {Text(IDS_USER_SWITCH_ASK)}},
    };
    // The rows share cfg_, which works because each sheet is cancelled and no row changes the
    // user.
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("name '") + row.name + "'");
        g_messages.clear();
        g_messageAnswer = row.answer;
        ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
        int pageAfter = -1;
        std::string shown;
        Run(sheet, {[&] {
                        ::SetDlgItemTextA(sheet.Page(kGeneral), 1178, row.name);
                        sheet.Show(kCall);
                    },
                    [&] {
                        // Read in a step of its own, after the change of page has been carried out
                        // or refused.
                        pageAfter = sheet.GetActiveIndex();
                        shown = WindowTextOf(::GetDlgItem(sheet.Page(kGeneral), 1178));
                        sheet.Press(PSBTN_CANCEL);
                    }});
        EXPECT_EQ(row.pageAfter, pageAfter);
        EXPECT_EQ(row.messages, g_messages);
        // A refused name is also replaced in the field by the current user's. For a row that
        // reaches the Call page the field is not checked.
        if (row.pageAfter == kGeneral) {
            EXPECT_EQ("MERO", shown);
        }
        // Nothing is made for a name that was only typed.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((data_ + "\\Alice").c_str()));
        // Even the accepted "Alice" changes nothing, because the question only lets the user leave
        // the page; the change itself would wait for OK.
        EXPECT_EQ(0, host_.userChanged);
    }
}

// The change of user has to come last: the Call page's packet is sent first and its option is
// saved before the program leaves this user. After OK the host is told once, the login packet
// carries "MERO", the settings object still holds "MERO", and no folder for "Alice" exists.
TEST_F(SettingsSheet, AChangeOfUserRunsAfterEveryPageAndKeepsWhatTheyChanged)
{
    g_messageAnswer = IDOK;
    cfg_.m_call.Option = 0x07;
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    const INT_PTR result = Run(sheet, {[&] {
                                           sheet.Show(kCall);
                                           // Sets bit 0x08 in the Call options: 0x07 becomes the
                                           // 0x0F expected from storage at the end.
                                           sheet.Click(kCall, 1110);   // modem item 0 on
                                           sheet.Show(kGeneral);
                                           ::SetDlgItemTextA(sheet.Page(kGeneral), 1178, "Alice");
                                       },
                                       [&] { sheet.Press(PSBTN_OK); }});
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(1, host_.userChanged);
    // The modem is told the user the program goes on with.
    EXPECT_EQ((std::vector<Packet>{MakeSetFeatureOption(0, 1), MakeUserLogin("MERO", "")}), host_.PageRequests());
    EXPECT_EQ("MERO", std::string(cfg_.m_userName.GetString()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((data_ + "\\Alice").c_str()));
    // The Call page's change was saved with the change of user.
    CUserConfig reread;
    // A second settings object over the same folder and user shows what was really stored; cfg_
    // would only show what is in memory.
    reread.UseDataFolder(data_.c_str());
    reread.SetCurrentUser("MERO", false);
    EXPECT_EQ(0x0F, reread.m_call.Option);
}

// ---- Call page -------------------------------------------------------------------------------------

namespace {
// Replacements for the file dialog, put into CSettings_Call::s_pfnPickFile. False stands for a
// cancelled dialog; PickWave fills in the path and returns true.
bool PickNothing(CWnd *, CString &) { return false; }
bool PickWave(CWnd *, CString &path)
{
    path = "C:\\tunes\\ring.wav";
    return true;
}
}  // namespace

// Each row starts from the same stored values, makes its changes on the Call page and presses OK.
// Starting from 0x3F, box 1224 adds 0x40, while the four clicks of the third row take away 0x01,
// 0x04, 0x08 and 0x10 and leave 0x22. Only the two modem items among them produce packets; the
// alerts stay in the settings.
TEST_F(SettingsSheet, CallPageOptionsRingTonesAndPrefix)
{
    // The upper members say what the script does, the lower ones, from staysOpen on, what must be
    // true afterwards. Items 0 to 9 of the ring list are tunes stored as item + 1, so item 6 gives
    // ring index 7; item 10 asks for a file, and a chosen file is stored as index 0 with its path.
    struct Row {
        const char *what;
        std::vector<int> clicks;
        int ringItem;                       // chosen in 1116 (-1: untouched)
        CSettings_Call::PickFileFn pick;
        const char *prefix;                 // typed (null: untouched)
        bool staysOpen;
        BYTE option;
        BYTE ringIndex;
        const char *ringPath;
        const char *intcall;
        std::vector<Packet> requests;
        std::vector<std::string> messages;
    } rows[] = {
        {"unchanged", {}, -1, nullptr, nullptr, false, 0x3F, 3, "", "00", {}, {}},
        {"only plus-code dialling", {1224}, -1, nullptr, nullptr, false, 0x7F, 3, "", "00",
         {MakeSetFeatureOption(4, 1)}, {}},
        {"two modem items off, alerts off", {1111, 1113, 1107, 1109}, -1, nullptr, nullptr, false, 0x22, 3, "", "00",
         {MakeSetFeatureOption(0, 0), MakeSetFeatureOption(1, 0)}, {}},
        {"tune 7", {}, 6, nullptr, nullptr, false, 0x3F, 7, "", "00", {}, {}},
        {"file chosen", {}, 10, &PickWave, nullptr, false, 0x3F, 0, "C:\\tunes\\ring.wav", "00", {}, {}},
        {"file dialog cancelled keeps the tune", {}, 10, &PickNothing, nullptr, false, 0x3F, 3, "", "00", {}, {}},
        {"prefix of nine digits", {}, -1, nullptr, "123456789", false, 0x3F, 3, "", "123456789", {}, {}},
        {"empty prefix keeps the stored one", {}, -1, nullptr, "", false, 0x3F, 3, "", "00", {}, {}},
        {"prefix of ten digits keeps the sheet open", {1224}, -1, nullptr, "1234567890", true, 0x3F, 3, "", "00", {},
         {"Too Long Internation Code.\n Please input under 10."}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Written afresh for every row, since an accepted sheet leaves its results in cfg_ and the
        // next row would start from them.
        cfg_.m_call.Option = 0x3F;
        cfg_.m_call.ring_index = 3;
        cfg_.m_call.ring_path[0] = '\0';
        lstrcpyA(cfg_.m_call.intcall_code, "00");
        host_.sent.clear();
        g_messages.clear();
        // Static, so it applies to whichever sheet opens next. It is null for rows that do not
        // choose item 10, and is set back to null after the loop so that later tests do not
        // inherit it.
        CSettings_Call::s_pfnPickFile = row.pick;
        ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
        bool prefixGreyed = false;
        Run(sheet, {[&] {
                        sheet.Show(kCall);
                        for (int id : row.clicks)
                            sheet.Click(kCall, id);
                        // As with the colour box, the selection alone would not be noticed by the
                        // page. For item 10 it is this notification that calls the row's file
                        // picker.
                        if (row.ringItem >= 0) {
                            HWND combo = ::GetDlgItem(sheet.Page(kCall), 1116);
                            ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(row.ringItem), 0);
                            ::SendMessageA(sheet.Page(kCall), WM_COMMAND, MAKEWPARAM(1116, CBN_SELCHANGE),
                                           reinterpret_cast<LPARAM>(combo));
                        }
                        if (row.prefix != nullptr)
                            sheet.Type(kCall, 1223, row.prefix);
                        // Taken after the clicks and the typing. Setting a text works on a greyed
                        // field too, so the ten-digit row can have 1224 ticked and an overlong
                        // prefix at once.
                        prefixGreyed = !sheet.Enabled(kCall, 1223);
                    },
                    [&] { sheet.Press(PSBTN_OK); }});
        // A refused prefix holds the sheet open, and the script then cancels it. The refusal
        // covers the whole page: the last row ticked 1224 as well, yet Option stays at 0x3F and
        // nothing is sent.
        EXPECT_EQ(row.staysOpen, sheet.stayedOpen);
        EXPECT_EQ(row.option, cfg_.m_call.Option);
        EXPECT_EQ(row.ringIndex, cfg_.m_call.ring_index);
        EXPECT_STREQ(row.ringPath, cfg_.m_call.ring_path);
        EXPECT_STREQ(row.intcall, cfg_.m_call.intcall_code);
        EXPECT_EQ(row.requests, host_.PageRequests());
        EXPECT_EQ(row.messages, g_messages);
        // Ticking 1224 must grey the prefix field, so the expected state follows from the row's
        // clicks instead of from a further column.
        const bool plusAsIs = std::find(row.clicks.begin(), row.clicks.end(), 1224) != row.clicks.end();
        EXPECT_EQ(plusAsIs, prefixGreyed);
    }
    CSettings_Call::s_pfnPickFile = nullptr;
}

// OnDeviceRingIndex is static and finds the open sheet by itself. The test calls it at four
// moments: without a sheet, before the Call page was shown, with the page on screen, and after the
// sheet has closed.
TEST_F(SettingsSheet, TheModemsRingIndexReachesOnlyAnOpenSheet)
{
    CSettings::OnDeviceRingIndex(2);   // no sheet: nothing happens
    cfg_.m_call.ring_index = 0;
    lstrcpyA(cfg_.m_call.ring_path, "C:\\tunes\\ring.mp3");
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    // Starts at -2 because CB_GETCURSEL answers -1 for no selection; a step that never ran can
    // then be told from an empty box.
    int before = -2, after = -2;
    std::string path;
    Run(sheet, {[&] { CSettings::OnDeviceRingIndex(4); },   // before the Call page exists
                [&] {
                    sheet.Show(kCall);
                    // The value 4 arrived before the page had any controls, so the sheet must have
                    // kept it and filled the box when the page was created.
                    before = static_cast<int>(::SendDlgItemMessageA(sheet.Page(kCall), 1118, CB_GETCURSEL, 0, 0));
                    CSettings::OnDeviceRingIndex(1);
                    after = static_cast<int>(::SendDlgItemMessageA(sheet.Page(kCall), 1118, CB_GETCURSEL, 0, 0));
                    // The modem's index goes to box 1118 only. The user's own ring file in 1117
                    // must survive the update.
                    path = WindowTextOf(::GetDlgItem(sheet.Page(kCall), 1117));
                    sheet.Picture("settings_call");
                },
                [&] { sheet.Press(PSBTN_CANCEL); }});
    EXPECT_EQ(4, before);
    EXPECT_EQ(1, after);
    EXPECT_EQ(1, sheet.m_call.deviceRingIndex);
    EXPECT_EQ("C:\\tunes\\ring.mp3", path);
    CSettings::OnDeviceRingIndex(3);   // closed again
    EXPECT_EQ(nullptr, CSettings::FindOpen());
}

// ---- Message page ------------------------------------------------------------------------------------

namespace {

// Types an entry into a spam list in place, as the user would.
void EditEntry(CMyEditListBox &list, int index, const std::string &text)
{
    // EditItem opens the edit control, so it must come first. EndEdit(true) accepts the text and
    // so runs the list's check, which may restore the old entry. A failed assertion leaves only
    // this helper, not the script step that called it.
    list.EditItem(index);
    ASSERT_NE(nullptr, list.GetEditCtrl());
    list.GetEditCtrl()->SetWindowText(text.c_str());
    list.EndEdit(true);
}

std::string Entry(CMyEditListBox &list, int index)
{
    CString s;
    list.GetText(index, s);
    return s.GetString();
}

}  // namespace

// One open sheet is used for all edits, and the stored tables are read after OK. Refused entries
// must bring back the previous text with one message, and accepted ones must raise none.
TEST_F(SettingsSheet, MessagePageCompactsTheListsAndRefusesWhatDoesNotFit)
{
    cfg_.m_sms.Option = 0x3F;
    // The gaps are deliberate: numbers in slots 0 and 5 and a word in slot 3. The lists show them
    // without gaps, and OK writes them back from slot 0 on, so "0900" moves to slot 1 while slot 5
    // and word slot 3 end up empty.
    lstrcpyA(cfg_.m_sms.sapm_num[0], "0800");
    lstrcpyA(cfg_.m_sms.sapm_num[5], "0900");
    lstrcpyA(cfg_.m_sms.sapm_word[3], "lottery");
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    struct Edit {
        bool numbers;
        int index;
        std::string typed;
        std::string kept;
        std::vector<std::string> messages;
    };
    // The order matters, since each edit starts from what the one before it left. The 32 digits
    // are refused and row 0 returns to "12#*" from the first edit, not to "0800"; then 31 digits
    // are accepted, which puts the limit between the two lengths.
    const std::vector<Edit> edits = {
        {true, 0, "12#*", "12#*", {}},
        {true, 1, "12a", "0900", {Text(IDS_SPAM_NUMBER_CHARS)}},      // back to what it was
        {true, 0, std::string(32, '1'), "12#*", {Text(IDS_SPAM_NUMBER_LONG)}},
        {true, 0, std::string(31, '1'), std::string(31, '1'), {}},
        {false, 0, std::string(128, 'w'), "lottery", {Text(IDS_SPAM_WORD_LONG)}},
        {false, 0, "winner", "winner", {}},
    };
    std::vector<int> counts;
    Run(sheet, {[&] {
                    sheet.Show(kMessage);
                    // Counted before the first edit, so the numbers show how the stored tables
                    // were loaded.
                    counts = {sheet.m_sms.m_numbers.GetCount(), sheet.m_sms.m_words.GetCount()};
                    EXPECT_EQ("0800", Entry(sheet.m_sms.m_numbers, 0));
                    EXPECT_EQ("0900", Entry(sheet.m_sms.m_numbers, 1));
                    EXPECT_FALSE(sheet.Enabled(kMessage, 1119));   // nothing selected: no edit, no delete
                    for (const Edit &e : edits) {
                        SCOPED_TRACE(e.typed);
                        // Each edit is checked against its own messages only.
                        g_messages.clear();
                        CMyEditListBox &list = e.numbers ? sheet.m_sms.m_numbers : sheet.m_sms.m_words;
                        EditEntry(list, e.index, e.typed);
                        EXPECT_EQ(e.kept, Entry(list, e.index));
                        EXPECT_EQ(e.messages, g_messages);
                    }
                    sheet.Picture("settings_message");
                },
                [&] { sheet.Press(PSBTN_OK); }});
    EXPECT_EQ((std::vector<int>{2, 1}), counts);
    EXPECT_STREQ(std::string(31, '1').c_str(), cfg_.m_sms.sapm_num[0]);
    EXPECT_STREQ("0900", cfg_.m_sms.sapm_num[1]);
    EXPECT_STREQ("", cfg_.m_sms.sapm_num[5]);
    EXPECT_STREQ("winner", cfg_.m_sms.sapm_word[0]);
    EXPECT_STREQ("", cfg_.m_sms.sapm_word[3]);
    EXPECT_EQ(0x37, cfg_.m_sms.Option);   // the modem's bit 0x08 is cleared
    EXPECT_TRUE(host_.PageRequests().empty());
}

// All ten slots are taken before the sheet opens. The New button is greyed, but the list also
// makes an entry on the Insert key, and that way has to be refused with a message as well. OK must
// then store the same ten numbers in the same order.
TEST_F(SettingsSheet, AFullSpamListTakesNoNewEntryAndLosesNone)
{
    for (int i = 0; i < 10; ++i)
        lstrcpyA(cfg_.m_sms.sapm_num[i], std::to_string(100 + i).c_str());
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    bool newEnabled = true;
    int count = 0;
    Run(sheet, {[&] {
                    sheet.Show(kMessage);
                    CMyEditListBox &list = sheet.m_sms.m_numbers;
                    // Control ids are counted per page: 1118 is a button here and a combo box on
                    // the Call page.
                    newEnabled = sheet.Enabled(kMessage, 1118);
                    // With an entry selected in the middle, a wrongly inserted row would shift the
                    // later numbers, and the loop at the end would show it.
                    list.SetCurSel(4);
                    ::SendMessageA(list.m_hWnd, WM_KEYDOWN, VK_INSERT, 0);   // the list's own new entry
                    count = list.GetCount();
                },
                [&] { sheet.Press(PSBTN_OK); }});
    EXPECT_FALSE(newEnabled);
    EXPECT_EQ(10, count);
    EXPECT_EQ(std::vector<std::string>{Text(IDS_SPAM_FULL)}, g_messages);
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(std::to_string(100 + i).c_str(), cfg_.m_sms.sapm_num[i]);
}

// ---- Card page -------------------------------------------------------------------------------------------

TEST_F(SettingsSheet, CardPageSendsOnlyWhatCanBeAPinAndOnlyWhenItIsShown)
{
    const std::string enterPin = "Enter current PIN code";
    // One row is one visit to the Card page: the card's status, the user's actions and what must
    // follow from OK. A refused input keeps the sheet open and sends nothing.
    struct Row {
        const char *what;
        // Here 0 is a PIN lock that is on and 1 one that is off. MakeSetPinLock uses the same
        // coding, so switching the lock off sends 1 and switching it on sends 0.
        PinStatus status;
        std::function<void(ScriptedSheet &)> act;
        bool staysOpen;
        std::vector<Packet> requests;
        std::string pinChange;
        std::vector<std::string> messages;
    } rows[] = {
        {"nothing changed", {0, 3, 10}, [](ScriptedSheet &) {}, false, {}, "", {}},
        {"lock off without a PIN", {0, 3, 10}, [](ScriptedSheet &s) { s.Click(kCard, 1032); }, true, {}, "",
         {enterPin}},
        {"lock off with a short PIN", {0, 3, 10},
         [](ScriptedSheet &s) {
             s.Click(kCard, 1032);
             s.Type(kCard, 1048, "12");
         },
         true, {}, "", {"A PIN code has 4 digits."}},
        {"lock off with the PIN", {0, 3, 10},
         [](ScriptedSheet &s) {
             s.Click(kCard, 1032);
             s.Type(kCard, 1048, "1234");
         },
         false, {MakeSetPinLock(1, "1234")}, "", {}},
        {"lock on with the PIN", {1, 3, 10},
         [](ScriptedSheet &s) {
             s.Click(kCard, 1031);
             s.Type(kCard, 1048, "1234");
         },
         false, {MakeSetPinLock(0, "1234")}, "", {}},
        {"change refused while the lock is off", {1, 3, 10}, [](ScriptedSheet &s) { s.Click(kCard, 1234); }, false, {},
         "", {"Should be enabled lock option prior to change your PIN code"}},
        {"change with a repetition that differs", {0, 3, 10},
         [](ScriptedSheet &s) {
             s.Click(kCard, 1234);
             s.Type(kCard, 1049, "4321");
             s.Type(kCard, 1050, "4321");   // equal: the current PIN is asked for
             s.Type(kCard, 1048, "1234");
             s.Type(kCard, 1050, "4322");   // no longer equal: the current PIN goes again
         },
         true, {}, "", {"The new PIN code and its repetition differ. Enter the new PIN code again."}},
        {"change with both PINs", {0, 3, 10},
         [](ScriptedSheet &s) {
             s.Click(kCard, 1234);
             s.Type(kCard, 1049, "4321");
             s.Type(kCard, 1050, "4321");
             s.Type(kCard, 1048, "1234");
         },
         false, {MakeVerifyPin("1234")}, "1234>4321", {}},
        {"change left on another page", {0, 3, 10},
         [](ScriptedSheet &s) {
             s.Click(kCard, 1234);
             s.Type(kCard, 1049, "4321");
             s.Type(kCard, 1050, "4321");
             s.Type(kCard, 1048, "1234");
             s.Show(kInfo);
         },
         false, {}, "", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Set before the sheet is built, because the page takes the state of its controls from
        // this status.
        g_pinStatus.Set(row.status);
        host_.sent.clear();
        host_.pinChange.clear();
        g_messages.clear();
        // With the last argument true the sheet opens on the Card page, as the check of startPage
        // confirms; other tests leave it out and begin on General.
        ScriptedSheet sheet("Settings", nullptr, cfg_, host_, true);
        int startPage = -1;
        Run(sheet, {[&] {
                        startPage = sheet.GetActiveIndex();
                        row.act(sheet);
                    },
                    [&] { sheet.Press(PSBTN_OK); }});
        EXPECT_EQ(kCard, startPage);
        EXPECT_EQ(row.staysOpen, sheet.stayedOpen);
        EXPECT_EQ(row.requests, host_.PageRequests());
        // A change of PIN takes two ways: the queue gets only the check of the current PIN, and
        // the host gets both PINs together for use later. The last row fills in the same fields
        // but leaves the page before OK, and then neither may happen.
        EXPECT_EQ(row.pinChange, host_.pinChange);
        EXPECT_EQ(row.messages, g_messages);
        // The mark for a Card page on screen must be gone after each end of the sheet, whether by
        // OK or by the script's Cancel.
        EXPECT_EQ(0, cfg_.m_uimPageActive);
    }
}

// The task controls are usable only while PIN tries are left. With 3 left they are enabled; with 0
// left they are greyed, whether the PUK still has 10 tries or none.
TEST_F(SettingsSheet, CardPageFollowsTheCardsState)
{
    // The order is shared with the expected vector below, which is compared position by position:
    // the two zeros there belong to 1049 and 1050.
    const int controls[] = {1233, 1234, 1048, 1049, 1050, 1031, 1032};
    const struct {
        PinStatus status;
        bool enabled;
        const char *picture;
    } rows[] = {{{0, 3, 10}, true, "settings_card"}, {{0, 0, 10}, false, "settings_card_blocked"}, {{0, 0, 0}, false, nullptr}};
    for (const auto &row : rows) {
        g_pinStatus.Set(row.status);
        ScriptedSheet sheet("Settings", nullptr, cfg_, host_, true);
        std::vector<int> states;
        // Starts as true so that the check for a hidden field fails if the step did not run.
        bool pinShown = true;
        Run(sheet, {[&] {
                        for (int id : controls)
                            states.push_back(sheet.Enabled(kCard, id) ? 1 : 0);
                        pinShown = ::IsWindowVisible(::GetDlgItem(sheet.Page(kCard), 1048)) != FALSE;
                        if (row.picture != nullptr)
                            sheet.Picture(row.picture);
                    },
                    [&] { sheet.Press(PSBTN_CANCEL); }});
        // The new PIN fields wait for the change task in any state.
        std::vector<int> expected = {row.enabled, row.enabled, row.enabled, 0, 0, row.enabled, row.enabled};
        EXPECT_EQ(expected, states) << int(row.status.pinLeft) << "/" << int(row.status.pukLeft);
        // Enabled and visible are separate states: with PIN tries left, field 1048 is enabled but
        // stays hidden until a task is chosen.
        EXPECT_FALSE(pinShown);
    }
}

// ---- Lock page -------------------------------------------------------------------------------------------

TEST_F(SettingsSheet, LockPageAsksOnceAKeepsTheCodeAndLocksTheNextAction)
{
    cfg_.m_lock.Option = 0x04;
    // The page compares the code typed into its prompt with this one, so it has to be set before
    // the sheet opens.
    cfg_.StoreLockCodeNow("2468");
    LockUser user;
    // The answers are queued before Run because showing the page blocks in the prompt. The
    // operator recognises a prompt by its caption and fills in the fields listed here.
    PromptAnswer code = Type(IDC_LOCK_CODE, "2468");
    user.Answer("Lock code", code);
    PromptAnswer change{{{IDC_LOCK_CURRENT, "2468"}, {IDC_LOCK_NEW, "1357"}, {IDC_LOCK_REPEAT, "1357"}}, IDOK, {}};
    user.Answer("Change Lockcode", change);
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    Run(sheet, {[&] { sheet.Show(kLock); },
                [&] {
                    // A separate step, reached only after the prompt raised by the first one has
                    // been answered.
                    EXPECT_TRUE(sheet.Checked(kLock, 1035));
                    EXPECT_TRUE(sheet.Checked(kLock, 1135));
                    sheet.Picture("settings_lock");
                    sheet.Show(kInfo);
                    sheet.Show(kLock);   // no second prompt in one opening
                    // Opens the change dialog, which the second queued answer completes. The new
                    // code takes effect although the sheet is cancelled afterwards.
                    sheet.Click(kLock, 1173);
                    sheet.Click(kLock, 1134);   // locked
                },
                [&] { sheet.Press(PSBTN_CANCEL); }});
    // The page was shown twice but asked once: a code accepted earlier stays good while the same
    // sheet is open.
    EXPECT_EQ(1, user.Prompts("Lock code"));
    EXPECT_EQ(1, user.Prompts("Change Lockcode"));
    EXPECT_EQ(0u, user.Left());
    // Cancelled: the options stay, the new code was stored at once.
    EXPECT_EQ(0x04, cfg_.m_lock.Option);
    // Read through a fresh object, so that "1357" is known to be in storage and not just in cfg_.
    CUserConfig reread;
    reread.UseDataFolder(data_.c_str());
    reread.SetCurrentUser("MERO", false);
    EXPECT_STREQ("1357", reread.m_lock.code);
    EXPECT_TRUE(host_.PageRequests().empty());

    // Accepted with the locked state: seven lock items, and the next guarded action is refused
    // without a prompt.
    user.Answer("Lock code", Type(IDC_LOCK_CODE, "1357"));
    // Leaves out what the first sheet recorded, so that the packets compared below come from the
    // accepted one alone.
    host_.sent.clear();
    ScriptedSheet again("Settings", nullptr, cfg_, host_);
    Run(again, {[&] { again.Show(kLock); },
                [&] { again.Click(kLock, 1134); },
                [&] { again.Press(PSBTN_OK); }});
    // An accepted Lock page sends all seven items, including those that did not change. Items 0
    // and 2 are on, which matches Option 0x05: 0x01 from the click on 1134 and 0x04 from the
    // start.
    std::vector<Packet> items;
    for (int item = 0; item < 7; ++item)
        items.push_back(MakeSetLockOption(static_cast<uint8_t>(item), item == 0 || item == 2 ? 1 : 0));
    EXPECT_EQ(items, host_.PageRequests());
    EXPECT_EQ(0x05, cfg_.m_lock.Option);
    // Refused although nobody was asked: the prompt count below is still 2, one for each sheet.
    EXPECT_FALSE(cfg_.CheckLockCode(CUserConfig::kLockOutgoing));
    EXPECT_EQ(2, user.Prompts("Lock code"));
}

// Cancelling the code prompt must leave the user on the page before, here Message. OK then closes
// the sheet as usual, and the Lock page, which was never opened, contributes no packet and no
// change.
TEST_F(SettingsSheet, ARefusedLockCodeKeepsThePreviousPageAndChangesNothing)
{
    cfg_.m_lock.Option = 0x02;
    LockUser user;
    user.Answer("Lock code", Press(IDCANCEL));
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    int page = -1;
    Run(sheet, {[&] { sheet.Show(kMessage); },
                [&] { sheet.Show(kLock); },
                [&] { page = sheet.GetActiveIndex(); },
                [&] { sheet.Press(PSBTN_OK); }});
    EXPECT_EQ(kMessage, page);
    EXPECT_FALSE(sheet.stayedOpen);
    EXPECT_TRUE(host_.PageRequests().empty());   // the unlocked page's options were never sent
    EXPECT_EQ(0x02, cfg_.m_lock.Option);
}

// An empty stored code means that the default one opens the page. The change dialog must ask for
// that same default as the current code; it may not accept an empty field just because the stored
// code is empty.
TEST_F(SettingsSheet, WithNoStoredCodeTheChangeDialogTakesTheCodeThatOpenedThePage)
{
    cfg_.m_lock.code[0] = '\0';
    LockUser user;
    // Three answers in the order of their use: one opens the page, the next leaves the current
    // code out and is refused, the last gives it. A single click on 1173 thus leads to two
    // answered change prompts and one message.
    user.Answer("Lock code", Type(IDC_LOCK_CODE, cfg_.GetDefaultLockCode().GetString()));
    // An empty current code is refused; the code that opened the page is taken.
    user.Answer("Change Lockcode", PromptAnswer{{{IDC_LOCK_NEW, "1111"}, {IDC_LOCK_REPEAT, "1111"}}, IDOK, {}});
    user.Answer("Change Lockcode",
                PromptAnswer{{{IDC_LOCK_CURRENT, cfg_.GetDefaultLockCode().GetString()}, {IDC_LOCK_NEW, "1111"},
                              {IDC_LOCK_REPEAT, "1111"}},
                             IDOK,
                             {}});
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    Run(sheet, {[&] { sheet.Show(kLock); }, [&] { sheet.Click(kLock, 1173); }, [&] { sheet.Press(PSBTN_OK); }});
    EXPECT_EQ(std::vector<std::string>{Text(IDS_LOCK_CURRENT_WRONG)}, g_messages);
    EXPECT_EQ(2, user.Prompts("Change Lockcode"));
    EXPECT_STREQ("1111", cfg_.m_lock.code);
}

// ---- Information page ------------------------------------------------------------------------------------

TEST_F(SettingsSheet, InformationPageShowsTheModemsTextsAndTheGauges)
{
    // All figures are set before the sheet opens, since the page gets them as one copy from
    // GetInfo. Each value is different enough to show up if it landed in the wrong control.
    host_.info.textA = "LUMO U300";
    host_.info.textB = "SW 2.14";
    host_.info.textC = "HW rev C";
    // Ten digits are split as 3, 3 and 4 and shown as "(021) 234-5678".
    host_.info.textD = "0212345678";
    host_.info.reply4 = 65535;
    host_.info.havePhoneBook = true;
    // Only the used count is given for the device; the counter must still end in 200. For the card
    // the capacity is given too, and its 0 must read as "No card" with an empty gauge.
    host_.info.deviceBookUsed = 50;
    host_.info.cardBookUsed = 0;
    host_.info.cardBookCapacity = 0;
    host_.info.haveInbox = true;
    host_.info.deviceInbox = 20;
    host_.info.deviceInboxFreePercent = 90;
    host_.info.cardInbox = 3;
    host_.info.cardInboxCapacity = 30;
    host_.info.cardInboxFreePercent = 90;
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    std::vector<std::string> texts;
    std::vector<int> gauges;
    Run(sheet, {[&] {
                    sheet.Show(kInfo);
                    // The ids stand in the order of the expected texts below, not in numerical
                    // order, so the two lists have to be changed together.
                    for (int id : {1141, 1145, 1143, 1144, 1147, 1216, 1150, 1217, 1152})
                        texts.push_back(WindowTextOf(::GetDlgItem(sheet.Page(kInfo), id)));
                    for (int id : {1214, 1151, 1215, 1104})
                        gauges.push_back(static_cast<int>(::SendDlgItemMessageA(sheet.Page(kInfo), id, PBM_GETPOS, 0, 0)));
                    EXPECT_EQ(CSettings_Info::ProgramVersion().GetString(),
                              WindowTextOf(::GetDlgItem(sheet.Page(kInfo), 1142)));
                    sheet.Picture("settings_information");
                },
                [&] { sheet.Press(PSBTN_OK); }});
    EXPECT_EQ((std::vector<std::string>{"(021) 234-5678", "LUMO U300", "SW 2.14", "HW rev C", "65535", "050/200",
                                        "No card", "020/200", "003/030"}),
              texts);
    // The first bar is 50 * 100 / 200 = 25 and the missing card gives 0. Both inbox bars are 100 -
    // 90 = 10, taken from the free share, although 3 of 30 and 20 of 200 lead to the same number.
    EXPECT_EQ((std::vector<int>{25, 0, 10, 10}), gauges);
}

// ---- The settings form ---------------------------------------------------------------------------------------

TEST_F(SettingsSheet, SettingsFormFitsTheMainWindowsWidth)
{
    const int kMainWidth = 512;
    // A plain popup takes the place of the main window. It has no frame, so its full width of 512
    // pixels is available to the form.
    HWND host = CreateWindowExA(0, "STATIC", "form", WS_POPUP | WS_VISIBLE, 40, 40, kMainWidth, 330, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(nullptr, host);
    CFormSettings *form = new CFormSettings;   // a view deletes itself with its window
    RECT rc = {0, 0, kMainWidth, 330};
    ASSERT_TRUE(form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, CWnd::FromHandle(host), AFX_IDW_PANE_FIRST));
    RECT own;
    GetWindowRect(form->m_hWnd, &own);
    // Screen coordinates, like those of the controls below. The popup begins at x = 40, so the
    // right edge of a control may be at most 40 + 512 = 552.
    RECT area;
    GetWindowRect(host, &area);
    EXPECT_TRUE(SaveWindowShot(host, LUMO_SHOT_DIR, "form_settings_512"));
    // Every control of the template lies inside the 512 pixels.
    for (HWND child = GetWindow(form->m_hWnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT c;
        GetWindowRect(child, &c);
        EXPECT_LE(c.right, area.left + kMainWidth) << WindowTextOf(child);
    }
    // Destroys the form's window along with its parent, and the view object with it; a delete here
    // would free it twice.
    DestroyWindow(host);
}

// The code is changed while no user is loaded, so there is no place to store it yet. The user is
// told that it is kept, and the later SetCurrentUser must save it for that user instead of
// replacing it with the stored one.
TEST_F(SettingsSheet, ALockCodeChangedBeforeTheUsersDataIsReadIsKeptAndSavedThen)
{
    CUserConfig early;   // the modem has not named its user yet: nothing of a user is loaded
    // The sheet works on this object, not on cfg_, for which SetUp has already loaded a user. It
    // gets the same host and folder, but SetCurrentUser is held back until after the sheet.
    early.SetHost(&host_);
    early.UseDataFolder(data_.c_str());
    const std::string start = early.GetDefaultLockCode().GetString();
    LockUser user;
    user.Answer("Lock code", Type(IDC_LOCK_CODE, start));
    user.Answer("Change Lockcode",
                PromptAnswer{{{IDC_LOCK_CURRENT, start}, {IDC_LOCK_NEW, "2222"}, {IDC_LOCK_REPEAT, "2222"}}, IDOK, {}});
    ScriptedSheet sheet("Settings", nullptr, early, host_);
    Run(sheet, {[&] { sheet.Show(kLock); }, [&] { sheet.Click(kLock, 1173); }, [&] { sheet.Press(PSBTN_CANCEL); }});
    // Stops before g_messages[0] is read if no message came. Only a part of the text is compared,
    // so the rest may be reworded.
    ASSERT_EQ(1u, g_messages.size());
    EXPECT_NE(std::string::npos, g_messages[0].find("kept"));
    early.SetCurrentUser("MERO", false);
    // Loaded after the user was set on early, so it shows what that call wrote.
    CUserConfig reread;
    reread.UseDataFolder(data_.c_str());
    reread.SetCurrentUser("MERO", false);
    EXPECT_STREQ("2222", reread.m_lock.code);
}

// A new lock code that the settings store refuses: the user is told it was not saved.
TEST_F(SettingsSheet, ALockCodeThatCannotBeSavedIsReported)
{
    // A copy, because the sheet may change m_lock.code while the old code is still needed for the
    // final comparison.
    const std::string start = cfg_.m_lock.code;
    LockUser user;
    user.Answer("Lock code", Type(IDC_LOCK_CODE, start));
    user.Answer("Change Lockcode",
                PromptAnswer{{{IDC_LOCK_CURRENT, start}, {IDC_LOCK_NEW, "2222"}, {IDC_LOCK_REPEAT, "2222"}}, IDOK, {}});
    const CString name = cfg_.m_userName;
    // Registry key names are limited to 255 characters, so storing under this user name fails
    // without any change to access rights.
    cfg_.m_userName = CString('x', 300);   // no registry key can have this name
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    Run(sheet, {[&] { sheet.Show(kLock); }, [&] { sheet.Click(kLock, 1173); }, [&] { sheet.Press(PSBTN_CANCEL); }});
    // Put back after the sheet has closed, so that the rest of the test works with the real user
    // name again.
    cfg_.m_userName = name;
    EXPECT_EQ(1, user.Prompts("Change Lockcode"));
    ASSERT_EQ(1u, g_messages.size());
    EXPECT_NE(std::string::npos, g_messages[0].find("could not be saved"));
    CUserConfig reread;
    reread.UseDataFolder(data_.c_str());
    reread.SetCurrentUser("MERO", false);
    // The failed save must leave the earlier code in storage, so the user can still open the page
    // with it next time.
    EXPECT_STREQ(start.c_str(), reread.m_lock.code);
}

// Play asks the main window's player for the chosen tune or file, after stopping whatever plays;
// the sheet's end stops the preview. (What the player then does is the main window's test.)
TEST_F(SettingsSheet, PlayAsksThePlayerForTheChoiceAndTheSheetsEndStopsIt)
{
    struct Case {
        int item;
        const char *path;
        bool mp3Opens;
        std::vector<std::string> sounds;
        bool refused;   // the MP3 message
    };
    // The built-in tunes are numbered from 212: item 0 plays 212 and item 9 plays 221. Item 10
    // plays the file in the path field, chosen by its ending without regard to case, as "bell.Wav"
    // shows. An empty path only stops what is playing, and an MP3 that does not open brings up the
    // message.
    const Case cases[] = {
        {0, "", true, {"stop, reset", "tune 212"}, false},
        {9, "", true, {"stop, reset", "tune 221"}, false},
        {10, "C:\\t\\bell.Wav", true, {"stop, reset", "wave C:\\t\\bell.Wav"}, false},
        {10, "C:\\t\\song.mp3", true, {"stop, reset", "mp3 C:\\t\\song.mp3"}, false},
        {10, "C:\\t\\bad.mp3", false, {"stop, reset", "mp3 C:\\t\\bad.mp3"}, true},
        {10, "C:\\t\\tune.mid", true, {"stop, reset", "file C:\\t\\tune.mid"}, false},
        {10, "", true, {"stop, reset"}, false},
    };
    std::vector<std::vector<std::string>> heard;
    std::vector<bool> told;
    ScriptedSheet sheet("Settings", nullptr, cfg_, host_);
    Run(sheet, {[&] {
                    sheet.Show(kCall);
                    // Play reads the selection at the moment of the click, so no CBN_SELCHANGE is
                    // sent here. On item 10 that notification would call the file picker, and the
                    // path is set directly instead.
                    HWND combo = ::GetDlgItem(sheet.Page(kCall), 1116);
                    for (const Case &c : cases) {
                        host_.sounds.clear();
                        host_.mp3Opens = c.mp3Opens;
                        // Remembered before the click so that a message left by an earlier case is
                        // not counted for this one.
                        const size_t boxes = g_messages.size();
                        ::SendMessageA(combo, CB_SETCURSEL, c.item, 0);
                        ::SetDlgItemTextA(sheet.Page(kCall), 1117, c.path);
                        sheet.Click(kCall, 1055);
                        heard.push_back(host_.sounds);
                        told.push_back(g_messages.size() > boxes &&
                                       g_messages.back().find("This mp3 file format couldn't play on this dialer") !=
                                           std::string::npos);
                    }
                    // Emptied after the last case, so whatever is recorded from here on comes from
                    // closing the sheet.
                    host_.sounds.clear();
                },
                [&] { sheet.Press(PSBTN_CANCEL); }});
    // Both vectors are filled once per case; a different size would mean the step did not finish,
    // and the loop below would compare the wrong things or nothing.
    ASSERT_EQ(std::size(cases), heard.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(cases[i].sounds, heard[i]) << i;
        EXPECT_EQ(cases[i].refused, told[i]) << i;
    }
    // Needed before front(), which must not be called on an empty vector. The end of the sheet
    // stops the sound without the reset that Play asks for.
    ASSERT_FALSE(host_.sounds.empty());
    EXPECT_EQ("stop", host_.sounds.front());
}
