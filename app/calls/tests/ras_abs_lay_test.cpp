// The dial-up layer against the RAS stand-in (platform/ras, loaded in place of Wine's rasapi32):
// the phone-book entry and dial parameters a profile gives, the choice of the modem device, the
// record sizes RAS checks, the notifier's events and texts, and hang-up.
#include <gtest/gtest.h>
#include <raserror.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "event_message.h"
#include "ras_abs_lay.h"
#include "ras_control.h"

namespace {

// A main window that records the layer's events, and a host that records messages and requests.
class RasFixture : public ::testing::Test {
protected:
    // If the check below fails, gtest skips the test body but still runs TearDown, so the teardown
    // must cope with a window that was never created.
    void SetUp() override
    {
        ASSERT_TRUE(RasControl::Available()) << "rasapi32.dll is not the stand-in (run with rasrun)";
        RasControl::Run("reset");
        RasControl::Run("script 0,1,2,5,14,0x2000 5");
        RasControl::Run("close-ms 150");
        // The static makes the class register once per process. Windows refuses a second
        // registration of the same name, and each later test creates its window from the class
        // already there.
        static const ATOM atom = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = &RasFixture::Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "LumoRasTestWindow";
            return RegisterClassA(&wc);
        }();
        (void)atom;
        // Proc is static and has no fixture pointer of its own, so s_self is set before the window
        // exists and can receive messages.
        s_self = this;
        m_wnd = CreateWindowA("LumoRasTestWindow", "main", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
        RasLayHost host;
        host.mainWindow = [this] { return m_wnd; };
        // Answers IDOK at once instead of opening a box, so no test waits for a click. The text
        // goes into the same log as the events, which lets a test check their order.
        host.showText = [this](const char* text, UINT flags) {
            Note("text " + std::string(text));
            return IDOK;
        };
        host.showId = [this](UINT id, UINT flags) {
            Note("message " + std::to_string(id));
            return IDOK;
        };
        // Returning true tells the layer the request was taken. Requests are kept apart from the
        // log, so tests that compare the whole log are not affected by them.
        host.queueRequest = [this](const std::vector<uint8_t>& packet) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_requests.push_back(packet);
            return true;
        };
        SetRasLayHost(host);
    }
    void TearDown() override
    {
        // The lambdas given in SetUp capture this fixture, which is destroyed after the test. The
        // host is replaced first, so that a late call from the layer finds neither the fixture nor
        // its window.
        SetRasLayHost(RasLayHost{[] { return HWND(nullptr); }, [](const char*, UINT) { return IDOK; },
                                 [](UINT, UINT) { return IDOK; }, [](const std::vector<uint8_t>&) { return false; }});
        DestroyWindow(m_wnd);
        s_self = nullptr;
    }

    // Turns the layer's message into a log line made of wParam and lParam, for example "event 260
    // 1". Everything else, including messages that arrive while s_self is null, gets the default
    // handling.
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l)
    {
        if (msg == WM_LUMO_CMD && s_self != nullptr) {
            s_self->Note("event " + std::to_string(w) + " " + std::to_string(l));
            return 1;
        }
        return DefWindowProcA(h, msg, w, l);
    }
    // The log is shared by the host's callbacks and the window procedure, so it is changed under
    // the lock in case a callback runs on another thread.
    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_log.push_back(what);
    }
    // Returns a copy, so the caller can walk the lines without holding the lock while new ones are
    // added.
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_log;
    }
    std::vector<std::vector<uint8_t>> Requests()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_requests;
    }
    // Handles this thread's messages until the log holds `what` or a few seconds have passed.
    bool PumpUntilLogged(const std::string& what)
    {
        // The unsigned difference stays right even when the tick count wraps to zero during the
        // wait.
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 5000) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            // Posted messages reach Proc only through the dispatch above, so the log is searched
            // after the queue has been emptied.
            for (const std::string& line : Log())
                if (line == what) return true;
            Sleep(5);
        }
        return false;
    }
    // RAS reads dwSize before it fills the record, so it is set along with the separate size
    // argument. A failed read marks the test as failed but does not stop it.
    static RASENTRYA ReadEntry(const char* name)
    {
        RASENTRYA entry{};
        entry.dwSize = kRasEntrySize;
        DWORD size = kRasEntrySize;
        EXPECT_EQ(0u, RasGetEntryPropertiesA(nullptr, name, &entry, &size, nullptr, nullptr)) << name;
        return entry;
    }
    static std::string Address(const RASIPADDR& a)
    {
        return std::to_string(a.a) + "." + std::to_string(a.b) + "." + std::to_string(a.c) + "." + std::to_string(a.d);
    }

    static RasFixture* s_self;
    HWND m_wnd = nullptr;
    std::mutex m_lock;
    std::vector<std::string> m_log;
    std::vector<std::vector<uint8_t>> m_requests;
};
RasFixture* RasFixture::s_self = nullptr;

// The addresses are filled in even when staticIp and nameServers are 0, so a test can show that a
// switched-off address stays out of the entry.
RasDialProfile Profile(const char* name, int staticIp = 0, int nameServers = 0, int encrypted = 0)
{
    RasDialProfile p;
    p.name = name;
    p.phone = "#777";
    p.user = "user1";
    p.password = "pw1";
    p.staticIp = staticIp;
    p.ip = "10.1.2.3";
    p.wins = "10.0.0.5";
    p.winsAlt = "10.0.0.6";
    p.nameServers = nameServers;
    p.dns = "8.8.4.4";
    p.dnsAlt = "1.1.1.1";
    p.encryptedPassword = encrypted;
    return p;
}

using Ras = RasFixture;

TEST_F(Ras, ProfileGivesEntryAndDialParameters)
{
    // Each switch adds one option bit to the constant 0x10 (RASEO_RemoteDefaultGateway): a static
    // address 0x2, name servers 0x4, an encrypted password 0x400. With all three on, the sum is
    // 0x416. The names show that characters such as - / | < > ? * and the backslash each become a
    // space in the entry name.
    const struct {
        RasDialProfile profile;
        const char* entry;
        DWORD options;
        const char* ip;
        const char* dns;
        const char* wins;
    } cases[] = {
        {Profile("MERO"), "MERO", 0x10, "0.0.0.0", "0.0.0.0", "0.0.0.0"},
        {Profile("Home-Net/2", 1), "Home Net 2", 0x12, "10.1.2.3", "0.0.0.0", "0.0.0.0"},
        {Profile("a|b<c>d?e*f\\g", 0, 1), "a b c d e f g", 0x14, "0.0.0.0", "8.8.4.4", "10.0.0.5"},
        {Profile("Work", 1, 1, 1), "Work", 0x416, "10.1.2.3", "8.8.4.4", "10.0.0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile.name);
        RasControl::Run("reset");
        CRasAbsLay layer;
        ASSERT_TRUE(layer.Dial(c.profile));
        const RASENTRYA e = ReadEntry(c.entry);
        EXPECT_EQ(c.options, e.dwfOptions);
        EXPECT_EQ(34u, e.dwCountryID);
        EXPECT_EQ(34u, e.dwCountryCode);
        EXPECT_STREQ(" ", e.szAreaCode);
        EXPECT_STREQ("#777", e.szLocalPhoneNumber);
        EXPECT_STREQ("modem", e.szDeviceType);
        EXPECT_STREQ("VRD DODUDE Modem #1", e.szDeviceName);
        EXPECT_EQ(DWORD(RASNP_Ip), e.dwfNetProtocols);
        EXPECT_EQ(DWORD(RASFP_Ppp), e.dwFramingProtocol);
        EXPECT_EQ(c.ip, Address(e.ipaddr));
        EXPECT_EQ(c.dns, Address(e.ipaddrDns));
        EXPECT_EQ(c.wins, Address(e.ipaddrWins));
        EXPECT_EQ(0u, e.dwFrameSize);
        EXPECT_STREQ("", e.szScript);
        EXPECT_EQ("user1|pw1|", RasControl::Run("params " + std::string(c.entry)));
        // The phone number is handed to the dial call as well as stored in the entry, so it is
        // checked in both places.
        EXPECT_EQ(std::string(c.entry) + "|#777||user1|pw1||1|0", RasControl::Run("last-dial"));
        layer.HangUp();
    }
}

// The old entry starts with option bits 0x1 and 0x2, and a plain profile must end with exactly
// 0x10. Merging the new options into the old ones would give 0x13 and fail here.
TEST_F(Ras, ExistingEntryIsRefreshedAndEndsWithTheProfilesOptions)
{
    RASENTRYA old{};
    old.dwSize = kRasEntrySize;
    std::strcpy(old.szLocalPhoneNumber, "555");
    std::strcpy(old.szDeviceType, "modem");
    std::strcpy(old.szDeviceName, "Old Modem");
    old.dwfOptions = RASEO_UseCountryAndAreaCodes | RASEO_SpecificIpAddr;
    ASSERT_EQ(0u, RasSetEntryPropertiesA(nullptr, "Work", &old, kRasEntrySize, nullptr, 0));
    CRasAbsLay layer;
    ASSERT_TRUE(layer.Dial(Profile("Work")));
    const RASENTRYA e = ReadEntry("Work");
    EXPECT_STREQ("#777", e.szLocalPhoneNumber);
    EXPECT_STREQ("VRD DODUDE Modem #1", e.szDeviceName);
    EXPECT_EQ(0x10u, e.dwfOptions);
    layer.HangUp();
}

TEST_F(Ras, ModemDeviceChoice)
{
    // The device type matches in either case, as "MODEM" shows, while the name is case-sensitive:
    // "vrd dodude modem" is not found. A device with a fitting name but the type isdn is passed
    // over.
    const struct {
        std::vector<const char*> devices;   // "TYPE NAME"
        bool found;
        const char* chosen;
    } cases[] = {
        {{"modem Other Modem", "MODEM VRD DODUDE Modem #2"}, true, "VRD DODUDE Modem #2"},
        {{"isdn VRD DODUDE Modem #3", "modem VRD DODUDE Modem #4"}, true, "VRD DODUDE Modem #4"},
        {{"modem vrd dodude modem"}, false, nullptr},
        {{"modem Other Modem"}, false, nullptr},
        {{}, false, nullptr},
    };
    for (const auto& c : cases) {
        RasControl::Run("reset");
        // A reset brings back a default modem, which the other tests dial with, so the list must
        // be emptied after it and not before.
        RasControl::Run("devices-clear");
        for (const char* d : c.devices) RasControl::Run(std::string("device ") + d);
        std::string chosen;
        CRasAbsLay layer;
        EXPECT_EQ(c.found ? TRUE : FALSE, layer.FindModemDevice(chosen));
        // The cases without a match hold a null name, which must not be compared with a string.
        if (c.found) {
            EXPECT_EQ(c.chosen, chosen);
        }
        m_log.clear();
        if (!c.found) {
            EXPECT_FALSE(layer.Dial(Profile("MERO")));
            EXPECT_EQ(std::vector<std::string>{"message 144"}, Log());
            // RasValidateEntryName gives ERROR_SUCCESS only for a name the phone book does not
            // hold yet, so this proves that the refused dial created no entry.
            EXPECT_EQ(ERROR_SUCCESS, RasValidateEntryNameA(nullptr, "MERO")) << "nothing is written";
        }
    }
}

TEST_F(Ras, ValuesTooWideForRasAreRefused)
{
    // Each case makes one field a single character longer than RAS allows and leaves the others
    // valid, so the refusal can only come from that field.
    const struct {
        const char* what;
        RasDialProfile profile;
    } cases[] = {
        {"name", [] { auto p = Profile("x"); p.name.assign(RAS_MaxEntryName + 1, 'n'); return p; }()},
        {"phone", [] { auto p = Profile("x"); p.phone.assign(RAS_MaxPhoneNumber + 1, '1'); return p; }()},
        {"user", [] { auto p = Profile("x"); p.user.assign(UNLEN + 1, 'u'); return p; }()},
        {"password", [] { auto p = Profile("x"); p.password.assign(PWLEN + 1, 'p'); return p; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        CRasAbsLay layer;
        EXPECT_FALSE(layer.Dial(c.profile));
        EXPECT_EQ(std::vector<std::string>{"message 145"}, Log());
        EXPECT_EQ(nullptr, layer.Handle());
    }
    // The limits themselves are allowed: a phone number and a password of exactly the greatest
    // length still dial.
    RasDialProfile widest = Profile("x");
    widest.phone.assign(RAS_MaxPhoneNumber, '1');
    widest.password.assign(PWLEN, 'p');
    CRasAbsLay layer;
    EXPECT_TRUE(layer.Dial(widest));
    layer.HangUp();
}

TEST_F(Ras, ParseIpAddress)
{
    // Each part keeps only its low byte, so 300 becomes 300 - 256 = 44 and -1 becomes 255. Missing
    // or unreadable parts give 0, a fifth part is ignored, and leading zeros do not mean octal:
    // 010 is 10.
    const struct {
        const char* text;
        const char* address;
    } cases[] = {
        {"10.0.0", "10.0.0.0"},      {"300.1.1.1", "44.1.1.1"}, {"1.2.3.4.5", "1.2.3.4"},
        {"", "0.0.0.0"},             {" 7.x.-1.9", "7.0.255.9"}, {"192.168.001.010", "192.168.1.10"},
    };
    for (const auto& c : cases) {
        RASIPADDR a;
        // The address is filled with 0xEE first, so a byte the parser forgets to write shows up as
        // 238 instead of passing as 0.
        std::memset(&a, 0xEE, sizeof a);
        CRasAbsLay::ParseIpAddress(c.text, a);
        EXPECT_EQ(c.address, Address(a)) << c.text;
    }
}

// The stand-in refuses records of a wrong size as RAS does, so a layer that gave a wrong size
// would fail here as it would on Windows.
TEST_F(Ras, StandInChecksRecordSizes)
{
    RasControl::Run("reset");
    RASENTRYA entry{};
    entry.dwSize = kRasEntrySize + 4;
    EXPECT_EQ(DWORD(ERROR_INVALID_SIZE), RasSetEntryPropertiesA(nullptr, "E", &entry, sizeof entry, nullptr, 0));
    entry.dwSize = kRasEntrySize;
    // Creates the entry for real, so the refusals that follow are about the record size and not
    // about a missing entry.
    ASSERT_EQ(0u, RasSetEntryPropertiesA(nullptr, "E", &entry, kRasEntrySize, nullptr, 0));
    entry.dwSize = 100;
    DWORD size = sizeof entry;
    EXPECT_EQ(DWORD(ERROR_INVALID_SIZE), RasGetEntryPropertiesA(nullptr, "E", &entry, &size, nullptr, nullptr));
    RASDIALPARAMSA params{};
    std::strcpy(params.szEntryName, "E");
    params.dwSize = kRasDialParamsSize - 4;
    EXPECT_EQ(DWORD(ERROR_INVALID_SIZE), RasSetEntryDialParamsA(nullptr, &params, FALSE));
    HRASCONN h = nullptr;
    EXPECT_EQ(DWORD(ERROR_INVALID_SIZE), RasDialA(nullptr, nullptr, &params, 0, (LPVOID)&RasDialNotify, &h));
    RASDEVINFOA devices[4] = {};
    devices[0].dwSize = sizeof devices[0] + 8;
    DWORD bytes = sizeof devices, count = 0;
    EXPECT_EQ(DWORD(ERROR_INVALID_SIZE), RasEnumDevicesA(devices, &bytes, &count));
    RAS_STATS stats{};
    stats.dwSize = 64;
    EXPECT_EQ(DWORD(ERROR_INVALID_SIZE), RasGetConnectionStatistics(h, &stats));
    // A phone book given by path is refused. The other calls in these tests pass nullptr for the
    // default book.
    EXPECT_EQ(DWORD(ERROR_CANNOT_OPEN_PHONEBOOK), RasValidateEntryNameA("C:\\other.pbk", "E"));
}

TEST_F(Ras, NotifierEventsAndTexts)
{
    // The fail value is an error code and the state that reports it: "678 0x2001" fails on
    // disconnecting, "12 2" already at state 2, and "0 0" never. An error that comes with the
    // disconnect is logged between two 261 events, the first with 0 and the second with the code.
    // An earlier error gives the text and one 261 event.
    const struct {
        const char* script;
        const char* fail;
        std::vector<std::string> log;
    } cases[] = {
        {"0,1,2,0x2000", "0 0", {"event 260 1"}},
        {"0,1,2,0x2001", "678 0x2001", {"event 261 0", "text Error : 678\nThe remote computer did not respond.",
                                        "event 261 678"}},
        {"0,1,2,3", "12 2",
         {"text You are not able to connect to Internet. Check your airtime credit and network coverage.\n"
          "If the problem persists please call you network provider.",
          "event 261 12"}},
        {"0,1,0x2000,0x2001", "0 0", {"event 260 1", "event 261 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        RasControl::Run("reset");
        RasControl::Run(std::string("script ") + c.script + " 5");
        RasControl::Run(std::string("fail ") + c.fail);
        // Without this, lines from the case before could end the wait below too early.
        m_log.clear();
        CRasAbsLay layer;
        ASSERT_TRUE(layer.Dial(Profile("MERO")));
        // Waits for the last expected line only. The comparison after it then checks the whole
        // log, including the order and any extra lines before that one.
        ASSERT_TRUE(PumpUntilLogged(c.log.back())) << Log().size();
        EXPECT_EQ(c.log, Log());
        layer.HangUp();
    }
}

TEST_F(Ras, NotifierWithoutMainWindowDoesNothing)
{
    // Only the window is replaced in the copied host, so the recording callbacks stay in place and
    // an empty log proves that no text was shown either.
    RasLayHost host = GetRasLayHost();
    host.mainWindow = [] { return HWND(nullptr); };
    SetRasLayHost(host);
    RasDialNotify(0, RASCS_Connected, 678);
    host.mainWindow = [] { return HWND(reinterpret_cast<HWND>(0x12345)); };   // not a window
    SetRasLayHost(host);
    RasDialNotify(0, RASCS_Disconnected, 678);
    EXPECT_TRUE(Log().empty());
}

TEST_F(Ras, HangUpClosesBeforeARedialAndTellsTheModem)
{
    const std::vector<uint8_t> hangUpRequest{0x4B, 0x00, 0x0F, 0x00, 0x02};
    CRasAbsLay layer;
    EXPECT_TRUE(layer.HangUp());
    EXPECT_TRUE(Requests().empty()) << "no connection, nothing to tell";

    // The slow close makes a HangUp that returns without waiting visible in the counts and in the
    // redial below.
    RasControl::Run("close-ms 400");
    ASSERT_TRUE(layer.Dial(Profile("MERO")));
    ASSERT_NE(nullptr, layer.Handle());
    EXPECT_TRUE(layer.HangUp());
    EXPECT_EQ(nullptr, layer.Handle());
    EXPECT_EQ(std::vector<std::vector<uint8_t>>{hangUpRequest}, Requests());
    EXPECT_EQ("1 1 0", RasControl::Run("counts")) << "the connection is closed when HangUp returns";
    // A redial at once (auto-connect) finds the port free.
    EXPECT_TRUE(layer.Dial(Profile("MERO")));
    layer.HangUp();
}

TEST_F(Ras, DialRefusedByRasHangsUpTheAttempt)
{
    RasControl::Run("refuse 633");
    // The close takes far longer than the refused dial should. The last count is still 1 here,
    // while after the waiting HangUp in the test above it is 0.
    RasControl::Run("close-ms 5000");
    CRasAbsLay layer;
    EXPECT_FALSE(layer.Dial(Profile("MERO")));
    EXPECT_EQ(nullptr, layer.Handle());
    EXPECT_TRUE(Log().empty()) << "the caller shows its own message";
    EXPECT_EQ("1 1 1", RasControl::Run("counts"));
}

}  // namespace
