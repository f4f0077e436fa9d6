// The Internet form in a window of its own under Xvfb, with the language library, the RAS
// stand-in in place of Wine's rasapi32 and a host that plays the main window: connect, connect
// time and throughput, disconnect with its usage-log entry, auto-connect with its retries, the
// busy Cancel, sessions the modem reports, and the profiles with network.dat.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afxwin.h"
#include <commctrl.h>
#include "event_message.h"
#include "form_internet.h"
#include "profile_store.h"
#include "ras_control.h"
#include "resource.h"
#include "screen_shot.h"
#include "temp_folder.h"
#include "test_app.h"
#include "ui_watch.h"

namespace {

using testsupport::Pump;
using testsupport::PumpUntil;

// The form's view of the program, recorded.
struct FakeHost : IInternetFormHost {
    // The defaults describe a host that lets a connect go ahead. ConnectPreconditions changes them
    // case by case to see the dial refused.
    bool linkUp = true, cardReady = true, cardRejected = false, lockOk = true;
    // LastStatus hands out a copy, so a change made here by a test reaches the form the next time
    // it asks.
    DeviceStatusRecord status{};
    // One list takes every kind of call, and the window procedure and the RAS callbacks add to it
    // too. Comparing the whole list therefore checks the order between the parts, not just that
    // each call happened.
    std::vector<std::string> calls;   // busy, message, text, request, log, counters, last
    std::string lastProfile;
    CString folder;
    HWND main = nullptr;

    bool IsLinkUp() override { return linkUp; }
    DeviceStatusRecord LastStatus() override { return status; }
    // The figures are stored as well as recorded, so a later LastStatus returns what the form
    // wrote, as it would with the real record.
    void SetByteCounters(int64_t r, int64_t s) override
    {
        status.receivedBytes = r;
        status.sentBytes = s;
        calls.push_back("counters " + std::to_string(r) + " " + std::to_string(s));
    }
    bool IsCardReady() override { return cardReady; }
    bool IsCardRejected() override { return cardRejected; }
    bool CheckDataLock() override { return lockOk; }
    // The end of a busy period gets the same text with a suffix: "busy 0x7000", later "busy 0x7000
    // end". Counting the prefix "busy 0x7000" would match both.
    void BeginBusy(unsigned kind, bool end) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "busy %#x%s", kind, end ? " end" : "");
        calls.push_back(text);
    }
    // Answers at once with IDOK instead of opening a box, which would block the test in a modal
    // loop. The flags are not recorded.
    int ShowMessageId(unsigned id, unsigned) override
    {
        calls.push_back("message " + std::to_string(id));
        return IDOK;
    }
    int ShowMessageText(const char* text, unsigned) override
    {
        calls.push_back(std::string("text ") + text);
        return IDOK;
    }
    void QueueRequest(const std::vector<uint8_t>& packet) override
    {
        std::string line = "request";
        for (uint8_t b : packet) {
            // Room for a space, two hex digits and the terminator: byte 0x0F becomes " 0F".
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", b);
            line += hex;
        }
        calls.push_back(line);
    }
    HWND MainWindow() override { return main; }
    int WindowsVersionCode() override { return 6; }
    // The time argument is left out of the line, so expected lines hold bytes, seconds and profile
    // alone, as in "log 300 40 6 Work".
    bool AddInternetLog(uint64_t r, uint64_t s, time_t, uint32_t seconds, const std::string& profile) override
    {
        calls.push_back("log " + std::to_string(r) + " " + std::to_string(s) + " " + std::to_string(seconds) + " " +
                        profile);
        return true;
    }
    std::string LastConnProfile() override { return lastProfile; }
    void SetLastConnProfile(const std::string& name) override
    {
        lastProfile = name;
        calls.push_back("last " + name);
    }
    CString UserFolder() override { return folder; }

    // Counts the lines that begin with prefix. A line shorter than the prefix is no match and does
    // not throw, because compare cuts its range to the string's length. The trailing space in
    // prefixes such as "last " keeps longer words out.
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    bool Has(const std::string& line) const { return std::find(calls.begin(), calls.end(), line) != calls.end(); }
};

// The form with its clock reachable: a test moves the start of the online period back.
class TestForm : public CFormInternet {
public:
    // The online period's clock stands still but for AgeSession, so lengths are exact however
    // slow the machine is.
    void AgeSession(int64_t seconds) { m_clock += ULONGLONG(seconds) * 1000; }
    // The form reads its time through this virtual, in milliseconds. AgeSession(6) moves it by
    // 6000, and between such calls no time passes for the form, however long the test pumps
    // messages.
    ULONGLONG Ticks() const override { return m_clock; }
    ULONGLONG m_clock = 1000000;
    int AttemptsLeft() const { return m_nAttemptsLeft; }
    BOOL AutoConnect() const { return m_bAutoConnect; }
    using CFormInternet::SelectedRow;
};

// The window procedure gets no fixture pointer, so it reaches the running test through these two.
// SetUp fills them and TearDown clears them; code that can run outside that span has to check for
// null.
FakeHost* g_host = nullptr;
TestForm* g_form = nullptr;

// The main window's part: event 261 with an error code hangs up with retry.
LRESULT CALLBACK MainProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    // The event is recorded before it is acted on, which is why "event 260 1" stands ahead of
    // "busy 0x7000 end" in the expected lists.
    if (msg == WM_LUMO_CMD && g_host != nullptr) {
        g_host->calls.push_back("event " + std::to_string(w) + " " + std::to_string(l));
        if (w == 260) g_host->BeginBusy(kBusyDialKind, true);
        // An event 261 with code 0 is the report of an ordinary hang up and must not cause another
        // one. With an error code, HangUp(TRUE) may start the next auto-connect attempt from
        // inside this message.
        if (w == 261 && l != 0 && g_form != nullptr) g_form->HangUp(TRUE);
        return 1;
    }
    return DefWindowProcA(h, msg, w, l);
}

// Drives the next modal dialog of this thread: once it is up, drive(dialog) runs (a timer of
// the dialog's own message loop calls it).
std::function<void(HWND)>& DialogDriver()
{
    // Holds one driver at a time: arming a second before the first has run replaces it.
    static std::function<void(HWND)> driver;
    return driver;
}
void DriveNextDialog(std::function<void(HWND)> drive)
{
    // Must be called before the code that opens the dialog, since that call does not return until
    // the dialog closes. The driver is kept in a static because the timer callback below is a
    // plain function pointer and cannot capture it.
    DialogDriver() = std::move(drive);
    SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND dialog = FindDialogOf(0, "Connection profile");
        if (dialog == nullptr) return;   // not up yet: the timer comes again
        // The timer repeats every 200 ms until killed. It goes before drive runs, so it cannot
        // fire again while drive handles messages or the dialog is still closing.
        KillTimer(nullptr, id);
        auto drive = std::move(DialogDriver());
        // A moved-from std::function has no defined content, so it is emptied explicitly. Doing so
        // before drive runs also lets drive arm the next dialog.
        DialogDriver() = nullptr;
        if (drive) drive(dialog);
    });
}

// The two requests differ in their last byte alone: 01 goes out with a dial, 02 with a hang up or
// a dial that failed.
const std::string kHangUpRequest = "request 4B 00 0F 00 02";
const std::string kDialRequest = "request 4B 00 0F 00 01";

class InternetForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs. That
        // is why TearDown checks m_form for null.
        ASSERT_TRUE(RasControl::Available()) << "rasapi32.dll is not the stand-in (run with rasrun)";
        RasControl::Run("reset");
        RasControl::Run("script 0,1,2,5,14,0x2000 5");
        RasControl::Run("close-ms 150");
        ASSERT_TRUE(testsupport::LoadLanguageLibrary());

        // The folder carries the test's name, so one test's network.dat is not picked up by the
        // next.
        m_folder = TempFolder("lumo-net", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_host.folder = m_folder.c_str();
        // 2 is the state that ConnectPreconditions calls idle and dials from. The rest of the
        // record starts at zero.
        m_host.status.phoneState = 2;
        m_host.status.year = 2026;
        m_host.status.month = 12;
        m_host.status.day = 17;
        m_host.status.hour = 10;
        g_host = &m_host;
        // The host is static to the form class. It is set before the form is created and cleared
        // after the form is destroyed, so the form has it for its whole life.
        CFormInternet::SetHost(&m_host);

        // The static initializer registers the class once per process. A second RegisterClassA
        // with the same name would fail, and SetUp runs for every test.
        static const ATOM atom = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = &MainProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
            wc.lpszClassName = "LumoInternetTestMain";
            return RegisterClassA(&wc);
        }();
        (void)atom;
        m_main = CreateWindowA("LumoInternetTestMain", "LUMO", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 20, 20, 512, 400,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        m_host.main = m_main;
        RasLayHost ras;
        ras.mainWindow = [this] { return m_main; };
        // Texts from the RAS layer get their own prefix, so they can be told from those the form
        // shows itself. Message ids from both sources are recorded alike as "message".
        ras.showText = [](const char* text, UINT) {
            g_host->calls.push_back(std::string("ras-text ") + text);
            return IDOK;
        };
        ras.showId = [](UINT id, UINT flags) { return g_host->ShowMessageId(id, flags); };
        ras.queueRequest = [](const std::vector<uint8_t>& p) {
            g_host->QueueRequest(p);
            return true;
        };
        SetRasLayHost(ras);

        m_form = new TestForm;
        g_form = m_form;
        RECT client;
        GetClientRect(m_main, &client);
        ASSERT_TRUE(m_form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, CWnd::FromHandle(m_main), 0x2000));
        // The view is created directly, without a document template, so the test makes the call
        // the framework would otherwise make.
        m_form->OnInitialUpdate();
        m_form->LoadProfiles();
    }
    void TearDown() override
    {
        // FALSE asks for no retry: a redial started here would outlive the form.
        if (m_form != nullptr && m_form->HasRasConnection()) m_form->HangUp(FALSE);
        // Cleared before the windows go, so an event that arrives during destruction is still
        // recorded but no longer calls into the form. The host pointer stays until the main window
        // is gone.
        g_form = nullptr;
        if (m_form != nullptr) m_form->DestroyWindow();   // the view deletes itself
        DestroyWindow(m_main);
        CFormInternet::SetHost(nullptr);
        g_host = nullptr;
        RemoveTree(m_folder);
    }

    std::string Caption(int id) { return WindowText(GetDlgItem(m_form->GetSafeHwnd(), id)); }
    static std::string WindowText(HWND h)
    {
        // The buffer starts zeroed, so a failed call reads as an empty string. Texts longer than
        // 255 characters are cut.
        char buf[256] = {};
        GetWindowTextA(h, buf, sizeof buf);
        return buf;
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(m_form->GetSafeHwnd(), id)) != FALSE; }
    std::string FilePath() const { return m_folder + "\\network.dat"; }
    void WriteProfilesFile(const std::string& bytes)
    {
        // Binary mode keeps the line ends and null bytes exactly as given. The stream is a
        // temporary, so the file is closed and complete before the next statement loads it.
        std::ofstream(FilePath(), std::ios::binary) << bytes;
    }
    // The suffix reaches files beside network.dat, such as ".damaged". A file that is not there
    // reads as an empty string.
    std::string ReadProfilesFile(const char* suffix = "")
    {
        std::ifstream in(FilePath() + suffix, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Shot(const std::string& name)
    {
        // RDW_UPDATENOW paints the window and its children before returning, and the pump handles
        // what is still queued. The picture is taken from the screen area, so the window has to be
        // visible by then.
        RedrawWindow(m_main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump(300);
        RECT r;
        GetWindowRect(m_main, &r);
        EXPECT_TRUE(SaveScreenArea(r, LUMO_SHOT_DIR, name));
    }

    FakeHost m_host;
    HWND m_main = nullptr;
    TestForm* m_form = nullptr;
    std::string m_folder;
};

TEST_F(InternetForm, ConnectShowsTimeAndThroughputAndDisconnectLogsTheSession)
{
    EXPECT_EQ("&Connect", Caption(IDC_CONNECT));
    Shot("internet_form_disconnected");

    m_form->OnConnect();
    EXPECT_TRUE(m_form->HasRasConnection());
    EXPECT_TRUE(m_form->IsOnline());
    // OnConnect returns before the connection is reported. The form counts as online already; the
    // event arrives as a message and needs the pump.
    ASSERT_TRUE(PumpUntil([&] { return m_host.Has("event 260 1"); }, 5000));
    // The modem is told of the dial before its outcome is known, and the profile's name is stored
    // at the dial too. DialRefusedTellsTheModemAndTheUser shows the consequence: a refused dial
    // has to send the hang-up request as well.
    EXPECT_EQ((std::vector<std::string>{"busy 0x7000", kDialRequest, "last MERO", "event 260 1", "busy 0x7000 end"}),
              m_host.calls);
    EXPECT_EQ("&Disconnect", Caption(IDC_CONNECT));
    EXPECT_FALSE(Enabled(IDC_AUTO_CONNECT));
    EXPECT_EQ("MERO|#777||vorbelix|vorbelix||1|0", RasControl::Run("last-dial"));

    // Time and bytes: the status refresh asks; RAS's statistics replace the modem's counters.
    CString span;
    EXPECT_FALSE(m_form->UpdateConnectTime(span)) << "under 6 seconds nothing shows";
    // 25 hours and 5 seconds, 90005 in all. The hours must run past 24 instead of wrapping into
    // days, and the same length must appear as 90005 in the log entry.
    m_form->AgeSession(3600 * 25 + 5);
    RasControl::Run("stats 1000 200");
    ASSERT_TRUE(m_form->UpdateConnectTime(span));
    EXPECT_STREQ("25:00:05", span.GetString());
    EXPECT_EQ("Connect Time : 25:00:05    /    Rx Packets : 1000 bytes", Caption(1218));
    // 4000000000 lies above 2147483647, the largest signed 32-bit value, so the entry checked
    // below comes out right only if no step narrows the count to that type.
    RasControl::Run("stats 4000000000 7000");
    m_form->UpdateConnectTime(span);
    Shot("internet_form_connected");

    // The next status answer puts the modem's own counters back (zero here): the last RAS
    // figures are logged.
    m_host.status.receivedBytes = m_host.status.sentBytes = 0;
    m_host.calls.clear();
    // OnConnect works as a toggle: with a connection open it hangs up.
    m_form->OnConnect();
    EXPECT_FALSE(m_form->HasRasConnection());
    EXPECT_FALSE(m_form->IsOnline());
    EXPECT_EQ("&Connect", Caption(IDC_CONNECT));
    EXPECT_TRUE(Enabled(IDC_AUTO_CONNECT));
    EXPECT_EQ("", Caption(1218));
    const std::string logged = "log 4000000000 7000 90005 MERO";
    // Event 261 carries code 0 here, so MainProc does not hang up a second time. The session is
    // logged before the counters go back to zero.
    EXPECT_EQ((std::vector<std::string>{"busy 0x7100", kHangUpRequest, "event 261 0", logged, "counters 0 0",
                                        "busy 0x7100 end"}),
              m_host.calls);
}

TEST_F(InternetForm, AutoConnectRetriesRowsZeroThenOneAndAFailedDialIsNoSession)
{
    m_host.calls.clear();
    // Unlike "refuse", this lets the dial begin and then reports error 678. The error arrives as
    // event 261, MainProc answers with HangUp(TRUE), and that hang up starts the next attempt.
    RasControl::Run("fail 678 5");
    // A second profile, after MERO in the list's order.
    WriteProfilesFile("Work,u,555,0,,0,,,0,,,pw,\r\n");
    m_form->LoadProfiles();
    // Ascending by name puts MERO in row 0 and Work in row 1, the order in which the attempts are
    // expected.
    m_form->SortByColumn(0, true);
    m_host.calls.clear();

    m_form->OnAutoConnect();
    // Message 143 comes when the attempts are used up, so it marks the end of the whole chain of
    // dials and hang ups.
    ASSERT_TRUE(PumpUntil([&] { return m_host.Has("message 143"); }, 15000)) << m_host.calls.size();
    std::vector<std::string> dialled;
    for (const std::string& c : m_host.calls)
        if (c.compare(0, 5, "last ") == 0) dialled.push_back(c.substr(5));
    // The form stores the last profile at each dial, so the "last" lines list the dials in order:
    // three for row 0, then three for row 1.
    EXPECT_EQ((std::vector<std::string>{"MERO", "MERO", "MERO", "Work", "Work", "Work"}), dialled);
    EXPECT_EQ(6, m_host.Count("ras-text Error : 678"));
    EXPECT_EQ(0, m_host.Count("log ")) << "no dial connected";
    EXPECT_EQ(6, m_host.Count(kHangUpRequest));
    EXPECT_FALSE(m_form->AutoConnect());
    EXPECT_FALSE(m_form->HasRasConnection());
    EXPECT_FALSE(m_form->IsOnline());
    EXPECT_EQ("6 6", RasControl::Run("counts").substr(0, 3)) << "six dials, each hung up";
}

TEST_F(InternetForm, AutoConnectWithOneProfileRedialsIt)
{
    RasControl::Run("fail 678 2");
    m_host.calls.clear();
    m_form->OnAutoConnect();
    ASSERT_TRUE(PumpUntil([&] { return m_host.Has("message 143"); }, 15000));
    // The number of attempts stays at six with a single row; all of them go to that row.
    EXPECT_EQ(6, m_host.Count("last MERO"));
}

TEST_F(InternetForm, BusyCancelNeverRedials)
{
    // A longer script than the one in SetUp, so the dial is still under way when the cancel comes.
    RasControl::Run("script 0,1,2,3,4,5,6,7,8,9,0x2000 400");
    m_form->OnAutoConnect();
    ASSERT_TRUE(m_form->HasRasConnection());
    // Drops the "last MERO" of the first dial, so that any such line found below would be a
    // redial.
    m_host.calls.clear();
    // The busy control's Cancel of the dial.
    m_form->CancelAutoConnect();
    // TRUE asks for a retry, so nothing but the attempts already cancelled keeps the form from
    // dialling again. The order of these two calls matters.
    m_form->HangUp(TRUE);
    // Gives an unwanted redial time to show up before the counts are checked.
    Pump(300);
    EXPECT_FALSE(m_form->HasRasConnection());
    EXPECT_EQ(0, m_host.Count("last ")) << "no redial";
    EXPECT_EQ(0, m_form->AttemptsLeft());
    EXPECT_TRUE(m_host.Has("message 143"));
    EXPECT_TRUE(m_host.Has(kHangUpRequest));
    EXPECT_EQ("&Connect", Caption(IDC_CONNECT));
}

TEST_F(InternetForm, DialRefusedTellsTheModemAndTheUser)
{
    // Both cases end alike: the modem, already told of the dial, hears of its end, the busy
    // display closes, and then the user gets message 100. Without devices, message 144 comes
    // first.
    const struct {
        const char* setup;
        std::vector<std::string> calls;
    } cases[] = {
        {"refuse 633", {"busy 0x7000", kDialRequest, "last MERO", kHangUpRequest, "busy 0x7000 end", "message 100"}},
        {"devices-clear", {"busy 0x7000", kDialRequest, "last MERO", "message 144", kHangUpRequest, "busy 0x7000 end",
                           "message 100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        // The reset comes before the case's own command, or it would wipe that too. It also
        // removes what the previous case left behind.
        RasControl::Run("reset");
        RasControl::Run(c.setup);
        m_host.calls.clear();
        m_form->OnConnect();
        EXPECT_EQ(c.calls, m_host.calls);
        EXPECT_FALSE(m_form->IsOnline());
        EXPECT_EQ("&Connect", Caption(IDC_CONNECT));
    }
}

TEST_F(InternetForm, ConnectPreconditions)
{
    // Phone state 4 alone does not decide: with sub-state 1 the dial is refused, with sub-state 3
    // it goes ahead.
    const struct {
        const char* what;
        bool linkUp, cardReady, cardRejected, lockOk;
        uint8_t phoneState, subState;
        bool dials;
    } cases[] = {
        {"idle", true, true, false, true, 2, 0, true},
        {"voice call", true, true, false, true, 4, 1, false},
        {"data call", true, true, false, true, 4, 3, true},
        {"link down", false, true, false, true, 2, 0, false},
        {"card not ready", true, false, false, true, 2, 0, false},
        {"card rejected", true, true, true, true, 2, 0, false},
        {"lock refused", true, true, false, false, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.linkUp = c.linkUp;
        m_host.cardReady = c.cardReady;
        m_host.cardRejected = c.cardRejected;
        m_host.lockOk = c.lockOk;
        m_host.status.phoneState = c.phoneState;
        m_host.status.subState = c.subState;
        m_host.calls.clear();
        m_form->OnConnect();
        EXPECT_EQ(c.dials, m_form->HasRasConnection() != FALSE);
        // A refused connect must not reach the modem either, so no dial request may be queued.
        EXPECT_EQ(c.dials ? 1 : 0, m_host.Count(kDialRequest));
        // The next case needs a closed connection; otherwise its OnConnect would hang up instead
        // of dialling.
        if (m_form->HasRasConnection()) m_form->HangUp(FALSE);
    }
}

TEST_F(InternetForm, SessionsTheModemReportsEndAndAreLoggedWithinBounds)
{
    // Lengths from 6 to 359999 seconds are logged, both ends included. 359999 is 99:59:59, the
    // longest span with two-digit hours, and 360000 would be 100 hours. The lower end matches the
    // 6 seconds from which the connect time is shown.
    const struct {
        int64_t seconds;
        bool logged;
    } cases[] = {{5, false}, {6, true}, {359999, true}, {360000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        m_host.calls.clear();
        m_host.status.receivedBytes = 300;
        m_host.status.sentBytes = 40;
        // No profile was dialled for a session the modem reports, so the log entry takes the last
        // stored name, and its bytes come from the status record.
        m_host.lastProfile = "Work";
        m_form->OnDataSessionStarted();
        EXPECT_TRUE(m_form->IsOnline());
        EXPECT_EQ("&Disconnect", Caption(IDC_CONNECT));
        // The clock is not set back between cases. A length counts from that session's own
        // OnDataSessionStarted.
        m_form->AgeSession(c.seconds);
        m_form->OnDataSessionEnded();
        EXPECT_FALSE(m_form->IsOnline()) << "the session the modem reported is over";
        EXPECT_EQ("&Connect", Caption(IDC_CONNECT));
        EXPECT_EQ(c.logged ? 1 : 0, m_host.Count("log 300 40 " + std::to_string(c.seconds) + " Work"));
    }
    // The link going down ends such a session too.
    m_form->OnDataSessionStarted();
    // No dial was made in this test, so HangUp has to end the session without a RAS connection to
    // close.
    m_form->HangUp(TRUE);
    EXPECT_FALSE(m_form->IsOnline());
}

TEST_F(InternetForm, ConnectTimeFormat)
{
    // 3661 is one hour, one minute and one second. 86400 must give 24:00:00, since the span has no
    // field for days.
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{6, "00:00:06"}, {3661, "01:01:01"}, {86400, "24:00:00"}, {90005, "25:00:05"}, {359999, "99:59:59"}};
    for (const auto& c : cases) EXPECT_STREQ(c.text, CFormInternet::FormatSpan(c.seconds).GetString()) << c.seconds;
}

TEST_F(InternetForm, ProfilesFileRoundTripWithProtectedPasswords)
{
    // The second row stops after three fields and lacks the closing comma; the fields it leaves
    // out must load as empty. MERO is not in the file, yet loading adds it, hence three rows.
    WriteProfilesFile("Work,user1,#777,0,,0,,,0,,,pw,\r\nHome,u,123\r\n");
    m_form->LoadProfiles();
    std::vector<ConnectionProfile> rows = m_form->Profiles();
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("MERO", rows[0][kProfileName]) << "the default profile comes first";
    EXPECT_EQ("vorbelix", rows[0][kProfilePassword]);
    EXPECT_EQ("pw", rows[1][kProfilePassword]);
    EXPECT_EQ("", rows[2][kProfileStaticIp]);
    EXPECT_EQ(0, m_form->SelectedRow());

    ASSERT_TRUE(m_form->SaveProfiles());
    const std::string text = ReadProfilesFile();
    EXPECT_EQ(std::string::npos, text.find(",pw,")) << "passwords are not written in the clear";
    const std::vector<ConnectionProfile> stored = ParseProfiles(text);
    ASSERT_EQ(3u, stored.size());
    EXPECT_NE("vorbelix", stored[0][kProfilePassword]);
    EXPECT_EQ("vorbelix", UnprotectProfilePassword(stored[0][kProfilePassword]));
    EXPECT_EQ("pw", UnprotectProfilePassword(stored[1][kProfilePassword]));
    // Saving fills the short row up to twelve fields with a comma after each: two commas up to the
    // number and ten behind it make the 20 characters compared. The empty password stays empty
    // instead of being protected.
    EXPECT_EQ("Home,u,123,,,,,,,,,,", text.substr(text.rfind("Home"), 20));

    m_form->LoadProfiles();
    EXPECT_EQ(rows, m_form->Profiles());

    // Names are matched without regard to case: "home" finds Home in row 2.
    EXPECT_TRUE(m_form->SelectProfile("home"));
    EXPECT_EQ(2, m_form->SelectedRow());
    EXPECT_FALSE(m_form->SelectProfile("Nowhere"));
    EXPECT_FALSE(m_form->SelectProfile(""));
}

// A password protected by another account (or damaged) cannot be read here: the first load
// and its save keep the stored field as it is, never a second protection of its hex text.
TEST_F(InternetForm, PasswordsThatCannotBeUnprotectedAreKeptAsStored)
{
    std::string foreign = ProtectProfilePassword("secret");
    ASSERT_TRUE(IsProtectedPasswordField(foreign)) << foreign.substr(0, 48);
    // Swapping one character for a different hex digit keeps the length and the look of a
    // protected field, so it is the unprotecting itself that fails.
    foreign[foreign.size() - 10] = foreign[foreign.size() - 10] == 'A' ? 'B' : 'A';   // no longer unprotects
    // On failure the function returns its input unchanged, and that is how the stored text gets
    // through loading.
    ASSERT_EQ(foreign, UnprotectProfilePassword(foreign));
    WriteProfilesFile("Work,u,555,0,,0,,,0,,," + foreign + ",\r\nClear,u,1,0,,0,,,0,,,DEADBEEF,\r\n");
    m_form->LoadProfiles();
    ASSERT_TRUE(m_form->SaveProfiles());
    const std::vector<ConnectionProfile> stored = ParseProfiles(ReadProfilesFile());
    ASSERT_EQ(3u, stored.size());
    EXPECT_EQ(foreign, stored[1][kProfilePassword]);
    // A clear password that happens to be hex is still a clear one: protected now.
    EXPECT_NE("DEADBEEF", stored[2][kProfilePassword]);
    EXPECT_EQ("DEADBEEF", UnprotectProfilePassword(stored[2][kProfilePassword]));
}

// Profiles added while no user's file was loaded join network.dat at the first load.
TEST_F(InternetForm, ProfilesAddedBeforeTheFileWasLoadedJoinIt)
{
    // A copy is taken first because Empty clears the host's folder. An empty folder stands for no
    // user's file.
    const std::string folder = m_host.folder.GetString();
    m_host.folder.Empty();
    m_form->LoadProfiles();
    // The default profile alone does not count as unloaded; it takes one the user added.
    ASSERT_FALSE(m_form->HoldsUnloadedProfiles());
    DriveNextDialog([](HWND dialog) {
        SetDlgItemTextA(dialog, 1107, "Typed");
        SetDlgItemTextA(dialog, 1104, "123");
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    m_form->OnAddProfile();
    ASSERT_EQ(2u, m_form->Profiles().size());
    EXPECT_TRUE(m_form->HoldsUnloadedProfiles());

    m_host.folder = folder.c_str();
    WriteProfilesFile("Work,u,555,\r\n");
    m_form->LoadProfiles();
    std::vector<std::string> names;
    for (const ConnectionProfile& p : m_form->Profiles()) names.push_back(p[kProfileName]);
    EXPECT_EQ((std::vector<std::string>{"MERO", "Work", "Typed"}), names);
    EXPECT_FALSE(m_form->HoldsUnloadedProfiles());
    ASSERT_TRUE(m_form->SaveProfiles());
    EXPECT_EQ(3u, ParseProfiles(ReadProfilesFile()).size());
}

TEST_F(InternetForm, DamagedProfilesFileIsReportedAndMovedAside)
{
    // The length is given because a plain C string would end at the first null. It is 8 for the
    // row, 3 nulls, 7 for the word and the literal's own terminator: 19.
    const std::string damaged("Work,u,1\0\0\0garbage", 19);
    WriteProfilesFile(damaged);
    m_host.calls.clear();
    m_form->LoadProfiles();
    ASSERT_EQ(1, m_host.Count("text "));
    EXPECT_NE(std::string::npos, m_host.calls[0].find("network.dat.damaged"));
    ASSERT_EQ(1u, m_form->Profiles().size());
    EXPECT_EQ("MERO", m_form->Profiles()[0][kProfileName]);
    // The damaged file is kept whole beside the new one.
    EXPECT_EQ(damaged, ReadProfilesFile(".damaged"));
    EXPECT_TRUE(m_form->SaveProfiles());
    // A result of 0 means the new file starts with the default profile.
    EXPECT_EQ(0u, ReadProfilesFile().find("MERO,"));
}

TEST_F(InternetForm, DefaultAndInUseProfilesAreKept)
{
    WriteProfilesFile("Work,u,555,\r\nHome,u,123,\r\n");
    m_form->LoadProfiles();
    const struct {
        const char* row;
        bool online;
        const char* expect;
    } cases[] = {
        {"MERO", false, "text Sorry, We can't delete the Default profile."},
        {"Work", true, "message 200"},
    };
    for (const auto& c : cases) {
        m_host.calls.clear();
        // A profile counts as in use when it is the last one connected and a session is running.
        // The name alone does not protect it.
        m_host.lastProfile = "Work";
        if (c.online) m_form->OnDataSessionStarted();
        ASSERT_TRUE(m_form->SelectProfile(c.row));
        m_form->OnDeleteProfile();
        EXPECT_EQ(std::vector<std::string>{c.expect}, m_host.calls);
        m_form->OnEditProfile();
        // One more message than after the delete, so the edit was turned down as well. Had its
        // dialog opened, the test would hang, as no driver is armed.
        EXPECT_EQ(2u, m_host.calls.size());
        if (c.online) m_form->OnDataSessionEnded();
    }
    ASSERT_TRUE(m_form->SelectProfile("MERO"));
    m_host.calls.clear();
    m_form->OnEditProfile();
    EXPECT_EQ(std::vector<std::string>{"text Sorry, We can't edit the Default profile."}, m_host.calls);
    // Deleting the last row selects the new last one; the file follows.
    ASSERT_TRUE(m_form->SelectProfile("Home"));
    m_form->OnDeleteProfile();
    ASSERT_EQ(2u, m_form->Profiles().size());
    EXPECT_EQ(1, m_form->SelectedRow());
    EXPECT_EQ(2u, ParseProfiles(ReadProfilesFile()).size());
}

TEST_F(InternetForm, ProfileDialog)
{
    // The dialog, filled from a profile, as the user sees it; OK keeps the hidden settings.
    CNetworkDlg dlg(m_form);
    dlg.m_profile = ConnectionProfile{"Work", "user1", "#777", "1", "10.0.0.9", "0", "", "", "2", "8.8.8.8", "", "pw"};
    DriveNextDialog([](HWND dialog) {
        RECT r;
        GetWindowRect(dialog, &r);
        SaveScreenArea(r, LUMO_SHOT_DIR, "network_profile_dialog");
        SetDlgItemTextA(dialog, 1105, "user2");
        // Posted, so the dialog's own loop handles OK after this callback has returned.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ("user2", dlg.m_profile[kProfileUser]);
    EXPECT_EQ("10.0.0.9", dlg.m_profile[kProfileIp]);
    EXPECT_EQ("1", dlg.m_profile[kProfileStaticIp]);
    EXPECT_EQ("2", dlg.m_profile[kProfileNameServers]);
    EXPECT_EQ("pw", dlg.m_profile[kProfilePassword]);
}

}  // namespace

namespace {

TEST_F(InternetForm, AddingProfilesThroughTheDialog)
{
    // The empty name and the empty number are refused while the dialog is open, so it stays up and
    // has to be cancelled. The duplicate name is refused after the dialog has closed, so
    // "cancelled" is missing there. "Mero" clashes with MERO because case is ignored.
    const struct {
        const char* name;
        const char* number;   // typed: what the number field refuses is dropped
        std::vector<std::string> calls;
        size_t rows;
    } cases[] = {
        {"", "123", {"message 45", "cancelled"}, 1},
        {"Office", "", {"message 46", "cancelled"}, 1},
        {"Mero", "123", {"text Entered default profile name is already set in your list."}, 1},
        {"Office, 2nd", "0x12#*+9", {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.calls.clear();
        DriveNextDialog([&c, this](HWND dialog) {
            SetDlgItemTextA(dialog, 1107, c.name);
            HWND number = GetDlgItem(dialog, 1104);
            // Sent as typed characters so that the field's filter sees them; setting the text
            // would bypass it. From "0x12#*+9" the x is dropped, which leaves "012#*+9".
            for (const char* ch = c.number; *ch; ++ch) SendMessageA(number, WM_CHAR, WPARAM(*ch), 0);
            // Sent, not posted, so OK has been dealt with when the next line looks. An accepted
            // dialog is hidden by then; a visible one refused the input and needs the cancel, or
            // OnAddProfile would never return.
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            if (IsWindowVisible(dialog)) {
                m_host.calls.push_back("cancelled");
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        });
        m_form->OnAddProfile();
        EXPECT_EQ(c.calls, m_host.calls);
        EXPECT_EQ(c.rows, m_form->Profiles().size());
    }
    const ConnectionProfile added = m_form->Profiles().back();
    EXPECT_EQ("Office, 2nd", added[kProfileName]);
    EXPECT_EQ("012#*+9", added[kProfileNumber]);
    EXPECT_EQ("0", added[kProfileStaticIp]);
    // Saved at once, the comma kept inside its field.
    const std::vector<ConnectionProfile> stored = ParseProfiles(ReadProfilesFile());
    ASSERT_EQ(2u, stored.size());
    EXPECT_EQ("Office, 2nd", stored[1][kProfileName]);
}

TEST_F(InternetForm, SortOrderIsTheSavedOrder)
{
    WriteProfilesFile("b,Zed,1,\r\nc,amy,2,\r\na,Max,3,\r\n");
    m_form->LoadProfiles();
    // Descending by user with case ignored: Zed, vorbelix, Max, amy. A comparison by character
    // code would put the lower-case names first. The default profile moves with the rest and is
    // not held at the top.
    m_form->SortByColumn(1, false);
    ASSERT_TRUE(m_form->SaveProfiles());
    std::string names;
    for (const ConnectionProfile& p : ParseProfiles(ReadProfilesFile())) names += p[kProfileUser] + " ";
    EXPECT_EQ("Zed vorbelix Max amy ", names);
}

}  // namespace

namespace {

TEST_F(InternetForm, ListSelectionKeysAndHeaderDriveTheCommands)
{
    WriteProfilesFile("Work,u,555,\r\nHome,u,123,\r\n");
    m_form->LoadProfiles();
    HWND form = m_form->GetSafeHwnd();
    HWND list = GetDlgItem(form, IDC_LIST);
    // Three enabled states as digits, with Connect last: "001" means that only Connect can be
    // used.
    auto commands = [&] {
        return std::to_string(Enabled(1027)) + std::to_string(Enabled(1024)) + std::to_string(Enabled(IDC_CONNECT));
    };
    EXPECT_EQ("111", commands()) << "the first row is selected after loading";
    // Index -1 applies the change to every row, so this clears the selection.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ("000", commands());
    m_form->OnDataSessionStarted();
    // Selecting a row first gives the next line something to clear. Clearing an empty selection
    // changes nothing, so the list would send no notification and the buttons would not be set
    // anew.
    ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ("001", commands()) << "online, Connect disconnects";
    m_form->OnDataSessionEnded();

    // The Delete key on the default profile.
    ASSERT_TRUE(m_form->SelectProfile("MERO"));
    m_host.calls.clear();
    // The notification is built by hand and sent to the form, as the list would do for a key
    // press, so no keyboard focus is needed.
    NMLVKEYDOWN key = {};
    key.hdr.hwndFrom = list;
    key.hdr.idFrom = IDC_LIST;
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = VK_DELETE;
    SendMessageA(form, WM_NOTIFY, IDC_LIST, LPARAM(&key));
    EXPECT_EQ(std::vector<std::string>{"text Sorry, We can't delete the Default profile."}, m_host.calls);

    // A header click sorts by that column; a second one turns the order round.
    NMHEADERA click = {};
    click.hdr.hwndFrom = ListView_GetHeader(list);
    click.hdr.code = HDN_ITEMCLICKA;
    click.iItem = 2;
    auto order = [&] {
        std::string out;
        for (const ConnectionProfile& p : m_form->Profiles()) out += p[kProfileNumber] + " ";
        return out;
    };
    SendMessageA(form, WM_NOTIFY, 0, LPARAM(&click));
    // Numbers are sorted as text, and '#' comes before the digits, so #777 leads in ascending
    // order.
    EXPECT_EQ("#777 123 555 ", order());
    SendMessageA(form, WM_NOTIFY, 0, LPARAM(&click));
    EXPECT_EQ("555 123 #777 ", order());

    // Enabled again while a dial runs, auto-connect stays off.
    RasControl::Run("script 0,1,2,3,4,5,6,7,8,9,0x2000 400");
    m_form->OnConnect();
    ASSERT_TRUE(m_form->HasRasConnection());
    m_form->EnableWindow(FALSE);
    m_form->EnableWindow(TRUE);
    EXPECT_FALSE(Enabled(IDC_AUTO_CONNECT));
    EXPECT_TRUE(Enabled(IDC_CONNECT));
}

}  // namespace
