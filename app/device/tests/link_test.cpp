// The device link end to end: CIOMan with its I/O thread and ring, over a real COM port that the
// modem simulator plays (see simrun), delivering its events to a stand-in main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "answer_lengths.h"
#include "ioman.h"
#include "link_host_window.h"
#include "proto_config.h"
#include "proto_requests.h"
#include "sim_fixtures.h"

namespace {

constexpr size_t kStatusRecordSize = 49;

// An answer packet of code as the simulator's "send" command takes it: as long as its handling
// reads, zero after the header.
std::string AnswerHex(uint16_t code)
{
    const PacketBytes p = MakePacket(code, AnswerMinLength(code) != 0 ? AnswerMinLength(code) : 4);
    std::string hex;
    char two[3];
    for (uint8_t b : p) {
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    return hex;
}

// The name of a table row's test case.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class Link : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::ConnectSim(m_sim));
        ASSERT_TRUE(m_sim.Command("reset"));
        m_livePackets = LivePacketCount();
        m_io = std::make_unique<CIOMan>();
        m_host = std::make_unique<LinkHostWindow>(*m_io);
        ASSERT_TRUE(m_host->Create());
        m_io->SetPortLookup(nullptr);
        m_io->SetComNumber(m_sim.ComNumber());
        m_io->SetAnswerHandler(kReqStatus, [this](const uint8_t* p, size_t n) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_status.assign(p, p + n);
            }
            m_io->SendEvent(kEvStatus, 0);
        });
        m_io->SetAnswerHandler(kReqHandshake, [this](const uint8_t* p, size_t n) {
            m_io->SendEvent(kEvHandshakeAnswer, n > 4 && p[4] == 0 ? 1 : 0);
        });
    }

    void TearDown() override
    {
        if (m_io)
            m_io->Stop();
        m_host.reset();
        m_io.reset();
        if (m_port)
            m_port.reset();
        EXPECT_EQ(LivePacketCount(), m_livePackets) << "request packets leaked";
    }

    bool WaitFor(const std::function<bool()>& done, DWORD ms = 5000) { return LinkHostWindow::PumpUntil(done, ms); }
    bool WaitForEvent(UINT code, size_t count = 1, DWORD ms = 5000)
    {
        return WaitFor([&] { return m_host->Count(code) >= count; }, ms);
    }

    void StartLink()
    {
        m_io->Start(0);
        ASSERT_TRUE(m_io->IsLinkUp());
        ASSERT_TRUE(WaitForEvent(kEvLinkUp));
    }

    // Asks for a status answer and waits until the status event has arrived count times in all.
    bool StatusRoundTrip(size_t count, DWORD ms = 5000)
    {
        m_io->RequestStatusPoll();
        return WaitForEvent(kEvStatus, count, ms);
    }

    std::vector<UINT> EventCodes() const
    {
        std::vector<UINT> codes;
        for (const LinkHostWindow::Event& e : m_host->Events())
            codes.push_back(e.code);
        return codes;
    }

    std::vector<uint8_t> LastStatus()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_status;
    }

    SimClient m_sim;
    long m_livePackets = 0;
    std::unique_ptr<CSerial> m_port;  // a test's port, outlives the link
    std::unique_ptr<CIOMan> m_io;
    std::unique_ptr<LinkHostWindow> m_host;
    std::mutex m_lock;
    std::vector<uint8_t> m_status;
};

TEST_F(Link, UpStatusAndHandshakeRoundTrips)
{
    StartLink();
    // Both start events were sent synchronously, in order, before Start returned.
    const std::vector<LinkHostWindow::Event> start = m_host->Events();
    ASSERT_GE(start.size(), 2u);
    EXPECT_EQ(start[0].code, UINT(kEvLinkStarted));
    EXPECT_EQ(start[1].code, UINT(kEvLinkUp));

    ASSERT_TRUE(StatusRoundTrip(1));
    const std::vector<uint8_t> status = LastStatus();
    ASSERT_EQ(status.size(), kStatusRecordSize);
    EXPECT_EQ(status[0], 0x4B);
    EXPECT_EQ(status[2], 0x01);
    EXPECT_EQ(status[16], 2);  // idle
    for (const LinkHostWindow::Event& e : m_host->Events()) {
        if (e.code == kEvStatus) {
            EXPECT_TRUE(e.sent);
        }
    }

    // The handshake with the program's default device-access text, and with a wrong one.
    ASSERT_TRUE(m_io->Protocol().QueueBuiltRequest(MakeHandshake(kDefaultDeviceAccessText)));
    ASSERT_TRUE(WaitForEvent(kEvHandshakeAnswer));
    ASSERT_TRUE(m_io->Protocol().QueueBuiltRequest(MakeHandshake("WRONG1")));
    ASSERT_TRUE(WaitForEvent(kEvHandshakeAnswer, 2));
    std::vector<LPARAM> answers;
    for (const LinkHostWindow::Event& e : m_host->Events())
        if (e.code == kEvHandshakeAnswer)
            answers.push_back(e.lParam);
    EXPECT_EQ(answers, (std::vector<LPARAM>{1, 0}));

    // Starting a link that is up changes nothing.
    const size_t before = m_host->Events().size();
    m_io->Start(0);
    LinkHostWindow::Pump(100);
    EXPECT_EQ(m_host->Events().size(), before);

    EXPECT_EQ(m_sim.Received(kReqStatus), 1u);
    EXPECT_EQ(m_sim.Received(kReqHandshake), 2u);
    EXPECT_EQ(m_io->GetCounters().resends, 0u);

    m_io->Stop();
    EXPECT_FALSE(m_io->IsLinkUp());
    EXPECT_EQ(m_host->Count(kEvLinkDown), 1u);
    m_io->Stop();
    EXPECT_EQ(m_host->Count(kEvLinkDown), 1u);
}

// A restart (resume from suspend) reopens the port and starts a new thread without reporting the
// link down in between.
TEST_F(Link, RestartReopensWithoutLinkDown)
{
    StartLink();
    ASSERT_TRUE(StatusRoundTrip(1));
    m_io->Start(1);
    ASSERT_TRUE(m_io->IsLinkUp());
    EXPECT_EQ(EventCodes(), (std::vector<UINT>{kEvLinkStarted, kEvLinkUp, kEvStatus, kEvLinkStarted, kEvLinkUp}));
    ASSERT_TRUE(StatusRoundTrip(2));
    EXPECT_EQ(m_host->Count(kEvLinkDown), 0u);
}

TEST_F(Link, RequestsRefusedWhileDownAreFreed)
{
    EXPECT_FALSE(m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqStatus)));
    EXPECT_EQ(LivePacketCount(), m_livePackets);

    StartLink();
    m_io->Stop();
    EXPECT_FALSE(m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqDeviceUser)));
    EXPECT_EQ(LivePacketCount(), m_livePackets);
    // Nothing written after the stop.
    EXPECT_EQ(m_sim.Received(kReqDeviceUser), 0u);

    // A port that cannot be opened leaves the link down without any event.
    m_host->ClearEvents();
    m_io->SetComNumber(255);
    m_io->Start(0);
    EXPECT_FALSE(m_io->IsLinkUp());
    LinkHostWindow::Pump(100);
    EXPECT_TRUE(m_host->Events().empty());
}

TEST_F(Link, RingHoldsAtMost4095)
{
    ASSERT_TRUE(m_sim.Command("silence on"));
    StartLink();
    // One request in flight: the thread now waits for its answer and takes nothing else.
    ASSERT_TRUE(m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqDeviceUser)));
    ASSERT_TRUE(WaitFor([&] { return m_sim.Received(kReqDeviceUser) == 1; }));

    unsigned accepted = 0;
    while (m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqDeviceText8)) && accepted < 5000)
        ++accepted;
    EXPECT_EQ(accepted, CIOMan::kRingSize - 1);
    EXPECT_EQ(m_io->QueuedCount(), CIOMan::kRingSize - 1);
    EXPECT_EQ(LivePacketCount(), m_livePackets + long(accepted));
    // Full: refused again, and the refused packet is freed.
    EXPECT_FALSE(m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqDeviceText8)));
    EXPECT_EQ(m_io->QueuedCount(), CIOMan::kRingSize - 1);
    EXPECT_EQ(LivePacketCount(), m_livePackets + long(accepted));

    // Stopping frees everything still queued.
    m_io->Stop();
    EXPECT_EQ(m_io->QueuedCount(), 0u);
    EXPECT_EQ(LivePacketCount(), m_livePackets);
    EXPECT_EQ(m_host->Count(kEvLinkDown), 1u);
}

TEST_F(Link, StatusPollGoesBeforeQueuedRequests)
{
    ASSERT_TRUE(m_sim.Command("delay 400"));
    StartLink();
    m_io->RequestStatusPoll();
    ASSERT_TRUE(WaitFor([&] { return m_sim.Received(kReqStatus) == 1; }));
    // While the first status answer is on its way: a queued request, then a poll.
    ASSERT_TRUE(m_io->Protocol().QueueBuiltRequest(MakeHandshake(kDefaultDeviceAccessText)));
    m_io->RequestStatusPoll();
    ASSERT_TRUE(WaitForEvent(kEvHandshakeAnswer));
    EXPECT_EQ(m_sim.History(), (std::vector<unsigned>{kReqStatus, kReqStatus, kReqHandshake}));
    EXPECT_EQ(m_host->Count(kEvStatus), 2u);
}

struct WatchdogCase {
    const char* name;
    bool fast;
};

class LinkWatchdog : public Link, public testing::WithParamInterface<WatchdogCase> {};

// A modem that does not answer gets the same frame again at every expiry of the watchdog (the
// fast or the normal interval as the flag says), until an answer arrives.
TEST_P(LinkWatchdog, ResendsUntilAnswered)
{
    const bool fast = GetParam().fast;
    m_io->SetWatchdogIntervals(fast ? 60000 : 300, fast ? 300 : 60000);
    m_io->SetFastWatchdog(fast);
    ASSERT_TRUE(m_sim.Command("silence on"));
    StartLink();
    m_io->RequestStatusPoll();
    ASSERT_TRUE(WaitFor([&] { return m_sim.Received(kReqStatus) >= 4; }, 8000))
        << "watchdog expiries " << m_host->WatchdogExpiries() << " resends " << m_io->GetCounters().resends << " written "
        << m_io->GetCounters().framesWritten << " sim " << m_sim.Received(kReqStatus);
    EXPECT_GE(m_host->WatchdogExpiries(), 3u);
    EXPECT_GE(m_io->GetCounters().resends, 3u);
    EXPECT_EQ(m_host->Count(kEvStatus), 0u);

    ASSERT_TRUE(m_sim.Command("silence off"));
    ASSERT_TRUE(WaitForEvent(kEvStatus, 1, 5000));
    // Answered: the watchdog stays quiet from now on.
    const unsigned sent = m_sim.Received(kReqStatus);
    LinkHostWindow::Pump(1200);
    EXPECT_EQ(m_sim.Received(kReqStatus), sent);
    EXPECT_EQ(m_host->Count(kEvStatus), 1u);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkWatchdog, testing::Values(WatchdogCase{"fast", true}, WatchdogCase{"normal", false}),
                         CaseName<WatchdogCase>);

// An expiry of the watchdog that comes when it has nothing to do repeats nothing: after the
// answer (the timer fired as the answer came in), and before the current frame's time is up (a
// later frame restarted the watchdog).
TEST_F(Link, ExpiryWithNothingDueRepeatsNothing)
{
    m_io->SetWatchdogIntervals(60000, 60000);
    StartLink();
    ASSERT_TRUE(StatusRoundTrip(1));
    m_io->ResendCurrent();
    LinkHostWindow::Pump(600);
    EXPECT_EQ(m_sim.Received(kReqStatus), 1u) << "an answered request was sent again";

    ASSERT_TRUE(m_sim.Command("silence on"));
    m_io->RequestStatusPoll();
    ASSERT_TRUE(WaitFor([&] { return m_sim.Received(kReqStatus) == 2; }));
    m_io->ResendCurrent();
    LinkHostWindow::Pump(600);
    EXPECT_EQ(m_sim.Received(kReqStatus), 2u) << "sent again before its time was up";
    EXPECT_EQ(m_io->GetCounters().resends, 0u);
}

// Which requests the watchdog may write a second time: all but those whose repetition acts
// twice on the modem or the card.
TEST(LinkResendRule, RequestsThatActTwiceAreNeverRepeated)
{
    const struct {
        uint16_t code;
        bool mayResend;
    } table[] = {
        {1, true},   {2, true},   {3, true},   {4, true},   {5, true},   {6, true},   {7, true},   {8, true},
        {9, true},   {10, true},  {11, true},  {12, true},  {14, true},  {15, true},  {16, true},  {17, true},
        {30, false},  // dial
        {31, true},
        {32, false},  // answer a call
        {33, false},  // key tone
        {34, true},  {35, true},  {36, true},  {37, true},  {38, true},  {61, true},  {62, true},  {63, true},
        {64, true},  {65, true},  {66, true},  {67, true},  {68, true},  {69, true},
        {70, false},  // delete a phone-book entry: the slot's next occupant would go too
        {71, true},  {72, true},  {91, true},  {92, true},  {93, true},
        {95, false}, {96, false},  // send a message: header, body
        {98, false}, {99, false},  // save a message: header, body
        {100, true}, {101, true},
        {102, false},  // delete a message: likewise
        {103, true}, {104, true}, {105, true}, {107, true}, {108, true},
        {120, true},
        {122, false},  // set the PIN lock
        {123, false},  // verify the PIN
        {124, false},  // change the PIN
        {125, false},  // unblock the PIN
        {126, true}, {150, true}, {151, true}, {180, true}, {182, true}, {183, true}, {184, true}, {200, true},
    };
    for (const auto& row : table)
        EXPECT_EQ(CIOMan::MayResend(row.code), row.mayResend) << "request " << row.code;
}

// A request that must not be repeated is written once; when its watchdog expires it is given
// up, its owner is told, and the next request goes out.
TEST_F(Link, UnansweredPinVerifyIsGivenUpNotRepeated)
{
    std::vector<uint16_t> unanswered;
    m_io->SetUnansweredHandler([&](uint16_t code) { unanswered.push_back(code); });
    m_io->SetWatchdogIntervals(300, 300);
    ASSERT_TRUE(m_sim.Command("withhold 123 on"));
    StartLink();
    ASSERT_TRUE(m_io->Protocol().QueueBuiltRequest(MakeVerifyPin("1234")));
    ASSERT_TRUE(m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqStatus)));
    ASSERT_TRUE(WaitForEvent(kEvStatus, 1, 8000));
    EXPECT_EQ(unanswered, std::vector<uint16_t>{kReqVerifyPin});
    LinkHostWindow::Pump(900);  // three more watchdog intervals
    EXPECT_EQ(m_sim.Received(kReqVerifyPin), 1u);
    EXPECT_EQ(m_sim.History(), (std::vector<unsigned>{kReqVerifyPin, kReqStatus}));
    EXPECT_EQ(m_io->GetCounters().unanswered, 1u);
    EXPECT_EQ(m_io->GetCounters().resends, 0u);
}

// One request in flight. The I/O thread is held delivering the status event while the answer to
// the next request (6) and a second frame pile up in the port's input queue, so that one read
// takes both: an answer the modem sends unasked, or the repeat of the answer. Only the answer to
// the request on the line releases the next request, once: request 8 goes out, and 10 waits for
// 8's answer, which never comes.
struct TwoFramesCase {
    const char* name;
    uint16_t second;  // the code of the frame beside the answer to request 6
};

class LinkOneInFlight : public Link, public testing::WithParamInterface<TwoFramesCase> {};

TEST_P(LinkOneInFlight, TwoFramesInOneReadReleaseOneRequest)
{
    m_io->SetWatchdogIntervals(60000, 60000);
    ASSERT_TRUE(m_sim.Command("withhold 8 on"));
    StartLink();
    bool held = false;
    m_host->SetHandler([&](const LinkHostWindow::Event& e) {
        if (e.code != kEvStatus || held)
            return;
        held = true;
        // Request 6 went out before this event was sent; its answer and the second frame come
        // while the I/O thread waits here.
        const DWORD until = GetTickCount() + 5000;
        while (m_sim.Received(kReqDeviceUser) == 0 && GetTickCount() < until)
            Sleep(10);
        EXPECT_TRUE(m_sim.Command("send " + AnswerHex(GetParam().second)));
        Sleep(300);
    });
    for (uint16_t code : {kReqStatus, kReqDeviceUser, kReqDeviceText8, kReqDeviceText10})
        ASSERT_TRUE(m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(code)));
    ASSERT_TRUE(WaitFor([&] { return m_sim.Received(kReqDeviceText8) == 1; }));
    LinkHostWindow::Pump(800);
    EXPECT_EQ(m_sim.History(), (std::vector<unsigned>{kReqStatus, kReqDeviceUser, kReqDeviceText8}))
        << "a second request went out while request 8 was unanswered";
    EXPECT_EQ(m_io->GetCounters().answers, 3u);  // both frames were handled as answers all the same
}

INSTANTIATE_TEST_SUITE_P(Link, LinkOneInFlight,
                         testing::Values(TwoFramesCase{"unasked_book_notice", kAnsBookNotice73},
                                         TwoFramesCase{"unasked_message_notice", kAnsSmsNotice},
                                         TwoFramesCase{"repeated_answer", kReqDeviceUser}),
                         CaseName<TwoFramesCase>);

// The answer to a request given up comes after all, while the next request waits for its own:
// it releases nothing, and the link stays one request behind nobody.
TEST_F(Link, LateAnswerOfAGivenUpRequestReleasesNothing)
{
    std::vector<uint16_t> unanswered;
    m_io->SetUnansweredHandler([&](uint16_t code) { unanswered.push_back(code); });
    m_io->SetWatchdogIntervals(400, 400);
    ASSERT_TRUE(m_sim.Command("withhold 123 on"));
    ASSERT_TRUE(m_sim.Command("withhold 8 on"));
    StartLink();
    ASSERT_TRUE(m_io->Protocol().QueueBuiltRequest(MakeVerifyPin("1234")));
    ASSERT_TRUE(m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqDeviceText8)));
    ASSERT_TRUE(m_io->Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqDeviceText10)));
    ASSERT_TRUE(WaitFor([&] { return m_sim.Received(kReqDeviceText8) == 1; }, 8000));
    EXPECT_EQ(unanswered, std::vector<uint16_t>{kReqVerifyPin});
    ASSERT_TRUE(m_sim.Command("send " + AnswerHex(kReqVerifyPin)));
    LinkHostWindow::Pump(1000);
    EXPECT_EQ(m_sim.Received(kReqDeviceText10), 0u) << "the late answer released the request after 8";
    EXPECT_GE(m_sim.Received(kReqDeviceText8), 2u) << "request 8 is still waited for and sent again";

    ASSERT_TRUE(m_sim.Command("withhold 8 off"));
    ASSERT_TRUE(WaitFor([&] { return m_sim.Received(kReqDeviceText10) == 1; }, 5000));
    EXPECT_EQ(m_sim.Received(kReqVerifyPin), 1u);
}

struct FaultCase {
    const char* name;
    const char* command;
    unsigned requestsSent;  // status requests the modem gets before the answer comes through
};

class LinkFaults : public Link, public testing::WithParamInterface<FaultCase> {};

// Answers damaged on the line: what the decoder drops is covered by the watchdog's re-send,
// what it can reassemble goes through at once.
TEST_P(LinkFaults, AnswerComesThrough)
{
    const FaultCase& c = GetParam();
    // A dropped answer needs the re-send; one that is reassembled must come through before a
    // (slow) watchdog would re-send, however loaded the machine is.
    const bool dropped = c.requestsSent > 1;
    m_io->SetWatchdogIntervals(dropped ? 500 : 5000, dropped ? 500 : 5000);
    StartLink();
    ASSERT_TRUE(m_sim.Command(c.command));
    ASSERT_TRUE(StatusRoundTrip(1, 8000));
    EXPECT_EQ(LastStatus().size(), kStatusRecordSize);
    // The simulator's count is read until it shows the request(s) the answer took.
    EXPECT_TRUE(WaitFor(
        [&] {
            const unsigned n = m_sim.Received(kReqStatus);
            return dropped ? n >= c.requestsSent : n == c.requestsSent;
        },
        3000))
        << "status requests: " << m_sim.Received(kReqStatus);
    if (c.requestsSent > 1) {
        EXPECT_GE(m_io->GetCounters().dropped, 1u);
    }
    // The link goes on normally afterwards.
    ASSERT_TRUE(StatusRoundTrip(2));
}

INSTANTIATE_TEST_SUITE_P(Link, LinkFaults,
                         testing::Values(FaultCase{"split", "split 3", 1}, FaultCase{"split_late", "split 50", 1},
                                         FaultCase{"oversize_frame_first", "oversize", 1},
                                         FaultCase{"junk_before", "junk 5", 2}, FaultCase{"bad_fcs", "badfcs", 2}),
                         CaseName<FaultCase>);

// A port whose first write does not go out: failed, or short (nothing written, yet no error).
class FlakyWritePort : public CSerial {
public:
    explicit FlakyWritePort(bool reportError) : m_reportError(reportError) {}
    LONG Write(const void* data, DWORD length, DWORD* written, LPOVERLAPPED overlapped, DWORD timeout) override
    {
        if (m_failures < 1) {
            ++m_failures;
            if (written != nullptr)
                *written = 0;
            return m_reportError ? Fail(ERROR_GEN_FAILURE) : 0;
        }
        return CSerial::Write(data, length, written, overlapped, timeout);
    }

private:
    bool m_reportError;
    int m_failures = 0;
};

class LinkWrites : public Link, public testing::WithParamInterface<bool> {};

// A frame the port did not take is written again when the watchdog expires.
TEST_P(LinkWrites, LostWriteIsRetried)
{
    m_port = std::make_unique<FlakyWritePort>(GetParam());
    m_io->UsePort(m_port.get());
    m_io->SetWatchdogIntervals(400, 400);
    StartLink();
    ASSERT_TRUE(StatusRoundTrip(1, 5000));
    EXPECT_EQ(m_io->GetCounters().writeFailures, 1u);
    EXPECT_EQ(m_sim.Received(kReqStatus), 1u);
    m_io->Stop();
    m_io->UsePort(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkWrites, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "failed" : "short");
                         });

// Another process's (or our own) event of the old global stop name cannot stop the link.
TEST_F(Link, ForeignStopEventIsIgnored)
{
    HANDLE foreign = CreateEventW(nullptr, TRUE, TRUE, L"Overlapped_Stop_Event");
    ASSERT_NE(foreign, nullptr);
    StartLink();
    ASSERT_TRUE(StatusRoundTrip(1));
    EXPECT_TRUE(m_io->IsLinkUp());
    EXPECT_EQ(m_host->Count(kEvLinkDown), 0u);
    m_io->Stop();
    EXPECT_EQ(WaitForSingleObject(foreign, 0), DWORD(WAIT_OBJECT_0));  // not ours to touch
    CloseHandle(foreign);
}

// Runs a small modal dialog with proc on this thread (its message loop runs timers and other
// messages, as a message box's does).
void RunModalDialog(DLGPROC proc, LPARAM param)
{
    struct {
        DLGTEMPLATE dlg;
        WORD menu, windowClass, title;
    } tpl = {};
    tpl.dlg.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    tpl.dlg.cx = 120;
    tpl.dlg.cy = 40;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &tpl.dlg, nullptr, proc, param);
}

enum class StopFrom { Handler, ModalDialog, WhileSendIsPending };

struct StopCase {
    const char* name;
    StopFrom from;
};

class LinkStop : public Link, public testing::WithParamInterface<StopCase> {
protected:
    static INT_PTR CALLBACK StopDialogProc(HWND dlg, UINT msg, WPARAM, LPARAM lParam)
    {
        if (msg == WM_INITDIALOG) {
            SetWindowLongPtrW(dlg, DWLP_USER, lParam);
            SetTimer(dlg, 1, 100, nullptr);
            return TRUE;
        }
        if (msg == WM_TIMER) {
            KillTimer(dlg, 1);
            auto* self = reinterpret_cast<LinkStop*>(GetWindowLongPtrW(dlg, DWLP_USER));
            self->m_io->Stop();
            self->m_stoppedInside = true;
            EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    }

    void RunModalDialog() { ::RunModalDialog(&LinkStop::StopDialogProc, reinterpret_cast<LPARAM>(this)); }

    bool m_stoppedInside = false;
};

// Stopping the link while the I/O thread waits for the main window to handle one of its events
// completes, delivers that event, and reports the link down exactly once; the link starts again.
TEST_P(LinkStop, CompletesAndLinkRestarts)
{
    const StopFrom from = GetParam().from;
    StartLink();
    bool inHandler = false;
    m_host->SetHandler([&](const LinkHostWindow::Event& e) {
        if (e.code != kEvStatus || inHandler || m_io->GetCounters().answers > 1)
            return;
        inHandler = true;
        if (from == StopFrom::Handler) {
            m_io->Stop();
            m_stoppedInside = true;
        } else if (from == StopFrom::ModalDialog) {
            RunModalDialog();
        }
        // The handler goes on after the stop; the I/O thread is still waiting for it.
        if (from != StopFrom::WhileSendIsPending) {
            EXPECT_FALSE(m_io->IsLinkUp());
        }
        inHandler = false;
    });

    m_io->RequestStatusPoll();
    if (from == StopFrom::WhileSendIsPending) {
        // Handle no messages until the I/O thread is blocked delivering the answer.
        const DWORD until = GetTickCount() + 5000;
        while (m_io->GetCounters().answers == 0 && GetTickCount() < until)
            Sleep(20);
        ASSERT_EQ(m_io->GetCounters().answers, 1u);
        m_io->Stop();
        m_stoppedInside = true;
    } else {
        ASSERT_TRUE(WaitFor([&] { return m_stoppedInside; }, 8000));
    }
    EXPECT_FALSE(m_io->IsLinkUp());
    // The status event was delivered before the link went down, and only one 259 came.
    const std::vector<UINT> codes = EventCodes();
    EXPECT_EQ(m_host->Count(kEvLinkDown), 1u);
    EXPECT_EQ(m_host->Count(kEvStatus), 1u);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), UINT(kEvLinkDown));

    m_host->SetHandler(nullptr);
    LinkHostWindow::Pump(100);
    m_host->ClearEvents();
    m_io->Start(0);
    ASSERT_TRUE(m_io->IsLinkUp());
    ASSERT_TRUE(StatusRoundTrip(1));
    m_io->Stop();
    EXPECT_EQ(m_host->Count(kEvLinkDown), 1u);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkStop,
                         testing::Values(StopCase{"from_handler", StopFrom::Handler},
                                         StopCase{"from_modal_dialog", StopFrom::ModalDialog},
                                         StopCase{"while_send_pending", StopFrom::WhileSendIsPending}),
                         CaseName<StopCase>);

enum class HeldStart { ArrivalTimer, Resume, ResumeWithoutModem, RemovedAgain };

struct HeldStartCase {
    const char* name;
    HeldStart what;
};

// Start while the I/O thread is held inside the delivery of an event whose handler has a
// message box open (the box's own message loop runs timers and device messages):
// - the modem went away (Stop) and the one-second arrival timer calls Start again and again;
// - a resume restarts the link; or does so while the modem is gone;
// - as the arrival timer, and then the modem goes away again (Stop) before the box is closed.
// Start never runs inside itself; once a start waits for the old thread, a further Start returns
// at once. The link comes up by itself once the handler has returned and the old thread has
// ended, or is reported down when the port is gone; a Stop cancels the start that waits.
class LinkHeldStart : public Link, public testing::WithParamInterface<HeldStartCase> {
protected:
    static INT_PTR CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<LinkHeldStart*>(GetWindowLongPtrW(dlg, DWLP_USER));
        if (msg == WM_INITDIALOG) {
            SetWindowLongPtrW(dlg, DWLP_USER, lParam);
            self = reinterpret_cast<LinkHeldStart*>(lParam);
            const HeldStart what = self->GetParam().what;
            if (what == HeldStart::ArrivalTimer || what == HeldStart::RemovedAgain) {
                self->m_sim.Command("unplug");
                self->m_io->Stop();
                self->m_sim.Command("plug");
            } else if (what == HeldStart::ResumeWithoutModem) {
                self->m_sim.Command("unplug");
            }
            SetTimer(dlg, 1, 50, nullptr);
            return TRUE;
        }
        if (msg == WM_TIMER && wParam == 1) {
            ++self->m_depth;
            self->m_maxDepth = (std::max)(self->m_maxDepth, self->m_depth);
            const HeldStart what = self->GetParam().what;
            const DWORD t0 = GetTickCount();
            self->m_io->Start(what == HeldStart::ArrivalTimer || what == HeldStart::RemovedAgain ? 0 : 1);
            const DWORD took = GetTickCount() - t0;
            self->m_longestStart = (std::max)(self->m_longestStart, took);
            if (self->m_ticks > 0)
                self->m_longestFurtherStart = (std::max)(self->m_longestFurtherStart, took);
            --self->m_depth;
            if (++self->m_ticks == 6) {
                KillTimer(dlg, 1);
                self->m_upInsideBox = self->m_io->IsLinkUp();
                if (what == HeldStart::RemovedAgain) {
                    self->m_sim.Command("unplug");
                    self->m_io->Stop();
                    self->m_sim.Command("plug");
                }
                EndDialog(dlg, 0);
            }
            return TRUE;
        }
        return FALSE;
    }

    int m_depth = 0;
    int m_maxDepth = 0;
    int m_ticks = 0;
    DWORD m_longestStart = 0;
    DWORD m_longestFurtherStart = 0;
    bool m_upInsideBox = true;
};

TEST_P(LinkHeldStart, StartsOnceTheOldThreadHasEnded)
{
    const HeldStart what = GetParam().what;
    StartLink();
    bool boxShown = false;
    m_host->SetHandler([&](const LinkHostWindow::Event& e) {
        if (e.code != kEvStatus || boxShown)
            return;
        boxShown = true;
        RunModalDialog(&LinkHeldStart::BoxProc, reinterpret_cast<LPARAM>(this));
    });
    m_io->RequestStatusPoll();
    ASSERT_TRUE(WaitFor([&] { return m_ticks == 6; }, 10000));
    EXPECT_EQ(m_maxDepth, 1) << "Start ran inside Start";
    EXPECT_LT(m_longestStart, 1500u) << "Start waited for the held thread";
    // The first Start may wait a moment for a thread on its way out; the others (the arrival
    // timer's, every second) leave the box's thread free.
    EXPECT_LT(m_longestFurtherStart, 100u) << "a Start waited while a start was already left to the message loop";
    EXPECT_FALSE(m_upInsideBox);

    m_host->SetHandler(nullptr);
    if (what == HeldStart::ResumeWithoutModem) {
        // The restart took the link down and found no port: the window is told.
        ASSERT_TRUE(WaitForEvent(kEvLinkDown, 1, 8000));
        LinkHostWindow::Pump(300);
        EXPECT_EQ(m_host->Count(kEvLinkDown), 1u);
        EXPECT_FALSE(m_io->IsLinkUp());
        ASSERT_TRUE(m_sim.Command("plug"));
        return;
    }
    if (what == HeldStart::RemovedAgain) {
        // The start that waited was cancelled by the second removal: the link stays down.
        // The held thread ends as soon as the handler has returned; the start would follow it.
        LinkHostWindow::Pump(1500);
        EXPECT_FALSE(m_io->IsLinkUp());
        EXPECT_EQ(m_host->Count(kEvLinkUp), 1u);
        EXPECT_EQ(m_sim.Received(kReqStatus), 1u);
        return;
    }
    // Up again with nothing more done here than handling messages.
    ASSERT_TRUE(WaitForEvent(kEvLinkUp, 2, 8000));
    EXPECT_TRUE(m_io->IsLinkUp());
    EXPECT_EQ(m_host->Count(kEvLinkDown), what == HeldStart::ArrivalTimer ? 1u : 0u);
    ASSERT_TRUE(StatusRoundTrip(2));
}

INSTANTIATE_TEST_SUITE_P(Link, LinkHeldStart,
                         testing::Values(HeldStartCase{"arrival_timer", HeldStart::ArrivalTimer},
                                         HeldStartCase{"resume", HeldStart::Resume},
                                         HeldStartCase{"resume_without_modem", HeldStart::ResumeWithoutModem},
                                         HeldStartCase{"removed_again", HeldStart::RemovedAgain}),
                         CaseName<HeldStartCase>);

// The modem goes away under the link: the I/O thread notices by itself, with nothing to write
// (no request, no re-send), ends its loop and reports the link down once; when the modem is back,
// a plain Start reopens the port.
TEST_F(Link, UnpluggedModemEndsTheLoop)
{
    m_io->SetWatchdogIntervals(60000, 60000);
    StartLink();
    ASSERT_TRUE(StatusRoundTrip(1));
    const uint32_t written = m_io->GetCounters().framesWritten;
    ASSERT_TRUE(m_sim.Command("unplug"));
    ASSERT_TRUE(WaitForEvent(kEvLinkDown, 1, 8000));
    EXPECT_EQ(m_io->GetCounters().framesWritten, written);
    EXPECT_FALSE(m_io->IsLinkUp());
    m_io->Stop();
    EXPECT_EQ(m_host->Count(kEvLinkDown), 1u);

    ASSERT_TRUE(m_sim.Command("plug"));
    m_host->ClearEvents();
    m_io->Start(0);
    ASSERT_TRUE(m_io->IsLinkUp());
    ASSERT_TRUE(StatusRoundTrip(1));
}

}  // namespace
