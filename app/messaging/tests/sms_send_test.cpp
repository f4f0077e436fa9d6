// The send road against the simulated modem: every request is framed, read by the simulator's
// engine and answered by its send handlers; the answers are unframed and handed back to the
// road in order, as the program's I/O thread does. The frames the simulator read are checked
// through its log.
#include "sms_send.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "control.h"
#include "frame_codec.h"
#include "modem.h"
#include "no_line.h"
#include "person.h"
#include "sms_records.h"

namespace {

// Joins a CSmsSend road to the simulated modem so that the test decides when an answer reaches the
// road. A request leaves through Queue, Collect decodes the simulator's bytes into answers, and
// Pump feeds these to OnAck, OnResult or OnCancelResult, which may send the next step through
// Queue again. A test usually calls Begin, then Pump, and compares the outcomes, the simulator's
// log and g_smsList. That list is global and must be emptied between tests, while the fixture's
// own members are new for each one. The ComposeRules tests at the end need no fixture and check
// the number, part and match rules as plain functions.
class SendRoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Command("send-reset"));
        ASSERT_TRUE(Command("set send_status 0"));
    }
    // g_smsList outlives the fixture, so copies left here would be counted by the next test.
    void TearDown() override { g_smsList.RemoveAll(); }

    // The simulator's last line is its verdict and the lines before it are the reply. The verdict
    // is cut off, so a command with nothing to tell gives an empty reply.
    bool Command(const std::string& line, std::vector<std::string>* reply = nullptr)
    {
        SimContext ctx{state, modem, line_, now};
        std::vector<std::string> r = ExecuteCommandLine(ctx, line);
        if (reply != nullptr)
            *reply = std::vector<std::string>(r.begin(), r.end() - 1);
        return !r.empty() && r.back() == "ok";
    }
    std::vector<std::string> Log()
    {
        std::vector<std::string> lines;
        EXPECT_TRUE(Command("send-log", &lines));
        return lines;
    }
    // The link: frame the request and give it to the simulator; its answers wait in the line.
    bool Queue(const std::vector<uint8_t>& packet)
    {
        // Refusing before the frame is built keeps the request out of the simulator's log as well,
        // as on a link that is down.
        if (!linkUp)
            return false;
        // The buffer starts at the longest frame the packet could need and is then cut to the
        // length EncodeFrame returns, so no unused tail goes to the simulator.
        std::vector<uint8_t> frame(MaxFrameLength(packet.size()));
        frame.resize(EncodeFrame(packet.data(), packet.size(), frame.data(), frame.size()));
        modem.OnBytes(frame.data(), frame.size(), now);
        Collect();
        return true;
    }
    // Packets are only stored here, not handed to the road. Collect also runs inside Queue, which
    // the road itself calls, and an OnAck at that point would enter the road before its Begin or
    // OnResult had returned.
    void Collect()
    {
        for (const Bytes& chunk : modem.TakeDue(now))
            decoder.Feed(chunk.data(), chunk.size(),
                         [this](const uint8_t* p, size_t n) { answers.emplace_back(p, p + n); });
    }
    // Hands the answers to the road until the line is quiet; returns the outcomes seen.
    std::vector<CSmsSend::Outcome> Pump()
    {
        std::vector<CSmsSend::Outcome> outcomes;
        Collect();
        while (!answers.empty()) {
            // A copy, because the front element is removed before the packet is parsed.
            const Bytes a = answers.front();
            answers.pop_front();
            const uint16_t code = PacketCode(a.data(), a.size());
            // An acknowledgement carries the code of the request it answers, so header and body
            // share this branch. It adds nothing to the outcomes: a step whose outcome is held
            // back leaves the returned list empty even though both acknowledgements were
            // delivered.
            if (code == kReqSendSmsHeader || code == kReqSendSmsBody) {
                uint16_t c = 0;
                sms::SmsSendAck ack;
                if (sms::ParseSendAck(a.data(), a.size(), &c, &ack))
                    road.OnAck(ack.reference, ack.status);
                else
                    ADD_FAILURE() << "answer " << code << " does not fit its layout";
            } else if (code == kAnsSmsSendResult) {
                sms::SmsSendResult r;
                // Only status 0 counts as sent. OnResult may queue the next step, whose answers
                // then join the deque, so one Pump can carry a send through all its steps.
                if (sms::ParseSendResult(a.data(), a.size(), &r))
                    outcomes.push_back(road.OnResult(r.reference, r.slot, r.storage, r.box, r.status == 0, g_smsList));
                else
                    ADD_FAILURE() << "answer 97 does not fit its layout";
            } else if (code == kReqCancelSms) {
                road.OnCancelResult();
            }
            Collect();
        }
        return outcomes;
    }
    SmsSendOrder Order(std::vector<CString> lines, int bodyLength)
    {
        SmsSendOrder o;
        o.lines = std::move(lines);
        // The letters run a to z and start again, so a body of any length has known content.
        for (int i = 0; i < bodyLength; ++i)
            o.body += static_cast<char>('a' + i % 26);
        o.callback = "5550100";
        o.clockText = "2026-12-17 21:00:05";
        return o;
    }
    std::vector<CString> Bodies() const
    {
        std::vector<CString> out;
        for (POSITION p = g_smsList.GetHeadPosition(); p != nullptr;)
            out.push_back(g_smsList.GetNext(p).body);
        return out;
    }

    ModemState state;
    // Built from state, which therefore has to be declared before it.
    Modem modem{state};
    NoLine line_;
    uint64_t now = 1000;
    FrameDecoder decoder;
    std::deque<Bytes> answers;
    bool linkUp = true;
    uint32_t tick = 5000;
    // The road's two ways out: the link and a clock. The clock moves on by 7 at each reading
    // (5007, 5014, ...), so two readings in a test never agree.
    CSmsSend road{[this](const std::vector<uint8_t>& p) { return Queue(p); }, [this] { return tick += 7; }};
};

// Steps of "STEP TOTAL" and part lengths as the simulator read them, for 1, 2 and 3 parts to one
// and to three recipients.
TEST_F(SendRoadTest, PartsAndRecipientsGoStepByStep)
{
    struct Case {
        int recipients;
        int length;
        std::vector<std::string> steps;   // "STEP/TOTAL:LENGTH"
    };
    // TOTAL is recipients times parts, but STEP is not a running number: it is the recipient's
    // number times the part's number, both from 1. With 3 recipients and 330 characters (3 parts),
    // recipient 2 gives 2, 4, 6 and recipient 3 gives 3, 6, 9. Steps can therefore repeat, and 5,
    // 7 and 8 do not occur.
    const Case cases[] = {
        {1, 160, {"1/1:160"}},
        {1, 161, {"1/2:160", "2/2:1"}},
        {1, 300, {"1/2:160", "2/2:140"}},
        {1, 480, {"1/3:160", "2/3:160", "3/3:160"}},
        {3, 20, {"1/3:20", "2/3:20", "3/3:20"}},
        {3, 320, {"1/6:160", "2/6:160", "2/6:160", "4/6:160", "3/6:160", "6/6:160"}},
        {3, 330, {"1/9:160", "2/9:160", "3/9:10", "2/9:160", "4/9:160", "6/9:10", "3/9:160", "6/9:160", "9/9:10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recipients << " x " << c.length);
        // The log and the message list are emptied for each case, since the counts below are for
        // one send only.
        ASSERT_TRUE(Command("send-reset"));
        g_smsList.RemoveAll();
        std::vector<CString> lines = {"0170111 (Ann )", "0170222", "0170333"};
        lines.resize(static_cast<size_t>(c.recipients));
        ASSERT_EQ(road.Begin(Order(lines, c.length)), CSmsSend::Start::Started);
        const std::vector<CSmsSend::Outcome> outcomes = Pump();
        // One outcome per step. The last must be Ended, after which the road is idle and free for
        // another send.
        ASSERT_EQ(outcomes.size(), c.steps.size());
        EXPECT_EQ(outcomes.back(), CSmsSend::Outcome::Ended);
        EXPECT_FALSE(road.IsRunning());
        EXPECT_TRUE(road.IsReady());

        const std::vector<std::string> log = Log();
        // Each step leaves two log lines, the header (95) and then its body (96), so step i is
        // found at 2 * i and 2 * i + 1.
        ASSERT_EQ(log.size(), 2 * c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            std::istringstream header(log[2 * i]), body(log[2 * i + 1]);
            std::string code, step, total, ref, opt3, prio, defer, flag, number, callback, bcode, bstep, btotal,
                bref, length;
            header >> code >> step >> total >> ref >> opt3 >> prio >> defer >> flag >> number >> callback;
            body >> bcode >> bstep >> btotal >> bref >> length;
            EXPECT_EQ(code, "95");
            EXPECT_EQ(bcode, "96");
            EXPECT_EQ(step + "/" + total + ":" + length, c.steps[i]);
            EXPECT_EQ(bstep + "/" + btotal, step + "/" + total);
            EXPECT_EQ(ref, bref) << "header and body of a step share its reference";
            EXPECT_EQ(defer + flag, "00");
            EXPECT_EQ(callback, "5550100");
            // Recipient by recipient, part by part; the line's name is not sent.
            const size_t parts = c.steps.size() / static_cast<size_t>(c.recipients);
            // Dividing the step's index by the parts gives the recipient: with 6 steps for 3
            // recipients there are 2 parts, and indexes 2 and 3 belong to lines[1]. The numbers
            // used here are 7 digits long, so the first 7 characters are the number without the
            // name.
            EXPECT_EQ(number, lines[i / parts].str().substr(0, 7));
        }
        // One copy per step, in the sent box, each holding the text of its own part.
        ASSERT_EQ(g_smsList.GetCount(), static_cast<INT_PTR>(c.steps.size()));
        const CSMSMsg& first = g_smsList.GetHead();
        EXPECT_EQ(first.box, sms::kSent);
        EXPECT_EQ(first.storage, sms::kPc);
        // The head of the list is the first part, which is full at 160 characters unless the whole
        // text is shorter.
        EXPECT_EQ(first.body.GetLength(), std::min(c.length, 160));
        EXPECT_EQ(first.time_text, "2026-12-17 21:00:05");
    }
}

TEST_F(SendRoadTest, PlusRuleAndDeferralGoIntoEveryStep)
{
    // 170 characters make 2 parts, so two recipients give 4 steps and 8 log lines. Headers stand
    // at the even indexes, and those below 4 belong to the first recipient.
    SmsSendOrder o = Order({"+8210555", "+8210666"}, 170);
    o.deferText = "02";
    o.priority = 1;
    o.option3 = 1;
    ASSERT_EQ(road.Begin(o), CSmsSend::Start::Started);
    Pump();
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 8u);
    for (size_t i = 0; i < 8; i += 2) {
        std::istringstream header(log[i]);
        std::string code, step, total, ref, opt3, prio, defer, flag, number;
        header >> code >> step >> total >> ref >> opt3 >> prio >> defer >> flag >> number;
        // The four fields read together: option 1, priority 1, the deferral text "02" arriving as
        // 2, and a flag that is 1 here but 0 in a send without deferral.
        EXPECT_EQ(opt3 + prio + defer + flag, "1121");
        EXPECT_EQ(number, i < 4 ? "008210555" : "008210666");
    }
}

TEST_F(SendRoadTest, ABadNumberAnywhereStopsTheSendBeforeAnythingGoesOut)
{
    CString bad;
    // The faulty number is the second one. The log checked below stays empty, which shows that all
    // numbers are examined before the first is sent.
    EXPECT_EQ(road.Begin(Order({"0170111", "+82+10"}, 10), &bad), CSmsSend::Start::InvalidNumber);
    EXPECT_EQ(bad, "+82+10");
    EXPECT_EQ(road.Begin(Order({}, 10)), CSmsSend::Start::NoRecipient);
    // A line of blanks counts as no recipient, not as an invalid number.
    EXPECT_EQ(road.Begin(Order({"  "}, 10)), CSmsSend::Start::NoRecipient);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(road.IsReady());
    linkUp = false;
    EXPECT_EQ(road.Begin(Order({"0170111"}, 10)), CSmsSend::Start::QueueFailed);
    EXPECT_TRUE(road.IsReady()) << "a send the link refused leaves nothing in flight";
}

TEST_F(SendRoadTest, ARefusedOutcomeIsKeptUnsentAndTheSendGoesOn)
{
    // Gives the first outcome (97) the status 4. Both acknowledgements still come, so only the
    // result of that step is a failure.
    ASSERT_TRUE(Command("send-fail 97 1 4"));
    ASSERT_EQ(road.Begin(Order({"0170111", "0170222"}, 10)), CSmsSend::Start::Started);
    const std::vector<CSmsSend::Outcome> outcomes = Pump();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1], CSmsSend::Outcome::Ended);
    // LastSent speaks of the second step, which succeeded, and not of the send as a whole.
    EXPECT_TRUE(road.LastSent());
    ASSERT_EQ(g_smsList.GetCount(), 2);
    EXPECT_EQ(g_smsList.GetHead().box, sms::kUnsent);
    EXPECT_EQ(g_smsList.GetTail().box, sms::kSent);
}

TEST_F(SendRoadTest, ARefusedPartStopsTheSendAndALateOutcomeStartsNothing)
{
    // The second step's body is refused: the road stops and cancels; nothing more goes out.
    ASSERT_TRUE(Command("send-fail 96 2 3"));
    ASSERT_EQ(road.Begin(Order({"0170111", "0170222", "0170333"}, 10)), CSmsSend::Start::Started);
    const std::vector<CSmsSend::Outcome> outcomes = Pump();
    // Only the first step reached an outcome; the refusal of the second arrives as an
    // acknowledgement, which Pump does not list.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(road.IsRunning());
    std::vector<std::string> log = Log();
    // Two lines for each of the two steps begun and one for the cancel. The third recipient never
    // appears.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log.back(), "103");
    EXPECT_TRUE(road.IsReady()) << "the answer to the cancel makes sending possible again";
    // The refused step and the one never begun are both unfinished.
    EXPECT_EQ(road.Unfinished().size(), 2u);
    // An outcome repeated afterwards is not the step in flight.
    ASSERT_TRUE(Command("send-repeat"));
    EXPECT_EQ(Pump(), std::vector<CSmsSend::Outcome>{CSmsSend::Outcome::Ignored});
    EXPECT_EQ(g_smsList.GetCount(), 1);
    EXPECT_EQ(Log().size(), 5u);
}

TEST_F(SendRoadTest, ATimeOutKeepsTheStepsCopyForALateOutcomeButStartsNoStep)
{
    // Holding keeps back the outcomes (97) only. Acknowledgements still arrive, so the test can
    // stop a step that the modem accepted but has not reported on.
    ASSERT_TRUE(Command("send-hold on"));
    ASSERT_EQ(road.Begin(Order({"0170111", "0170222"}, 10)), CSmsSend::Start::Started);
    EXPECT_TRUE(Pump().empty());
    EXPECT_TRUE(road.IsRunning());
    // While a step runs the road is not ready, even with both acknowledgements in.
    EXPECT_FALSE(road.IsReady());
    road.TimeOut();
    EXPECT_FALSE(road.IsRunning());
    EXPECT_TRUE(road.IsReady()) << "both acknowledgements came";
    // Neither recipient has an outcome yet, so the step that timed out counts as unfinished too.
    EXPECT_EQ(road.Unfinished().size(), 2u);

    // The outcome comes late, and then once more: one copy, no second step.
    std::vector<std::string> released;
    ASSERT_TRUE(Command("send-release", &released));
    EXPECT_EQ(released, std::vector<std::string>{"released 1"});
    // Stored is the answer for a late outcome when no send is running. The copy is used up by it,
    // so the same outcome repeated is Ignored.
    EXPECT_EQ(Pump(), std::vector<CSmsSend::Outcome>{CSmsSend::Outcome::Stored});
    ASSERT_TRUE(Command("send-repeat"));
    EXPECT_EQ(Pump(), std::vector<CSmsSend::Outcome>{CSmsSend::Outcome::Ignored});
    EXPECT_EQ(g_smsList.GetCount(), 1);
    // Header and body of the first step only: the late outcome did not set the second recipient
    // going.
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(SendRoadTest, ALateOutcomeOfAStoppedSendCannotDriveTheNextSend)
{
    ASSERT_TRUE(Command("send-hold on"));
    ASSERT_EQ(road.Begin(Order({"0170111"}, 10)), CSmsSend::Start::Started);
    Pump();
    // Both acknowledgements are in, so the time-out leaves the road ready and the next Begin is
    // accepted.
    road.TimeOut();
    // A new send starts while the old outcome is still out there.
    ASSERT_EQ(road.Begin(Order({"0170999", "0170888"}, 5)), CSmsSend::Start::Started);
    Pump();
    // Two outcomes are held by now, the old step's and the first of the new send, and both are
    // released in that order. Late marks the one that belongs to a send no longer running while
    // another is.
    ASSERT_TRUE(Command("send-release"));
    // The old step's outcome stores the old step's copy; the new send still waits for its own.
    EXPECT_EQ(Pump(), (std::vector<CSmsSend::Outcome>{CSmsSend::Outcome::Late, CSmsSend::Outcome::NextStep}));
    ASSERT_EQ(g_smsList.GetCount(), 2);
    EXPECT_EQ(g_smsList.GetHead().to_number, "0170111");
    EXPECT_EQ(g_smsList.GetTail().to_number, "0170999");
    EXPECT_TRUE(road.IsRunning());
    // NextStep sent the message to 0170888, whose outcome was held in turn because holding is
    // still on. This release ends the send and brings the third copy.
    ASSERT_TRUE(Command("send-release"));
    EXPECT_EQ(Pump(), std::vector<CSmsSend::Outcome>{CSmsSend::Outcome::Ended});
    EXPECT_EQ(g_smsList.GetCount(), 3);
}

TEST_F(SendRoadTest, CancelQueues103AndALateOutcomeOnlyStoresItsCopy)
{
    ASSERT_TRUE(Command("send-hold on"));
    ASSERT_EQ(road.Begin(Order({"0170111", "0170222"}, 10)), CSmsSend::Start::Started);
    Pump();
    road.Cancel();
    EXPECT_FALSE(road.IsRunning());
    // Delivers the answer to the cancel, which is what frees the road.
    Pump();
    EXPECT_EQ(Log().back(), "103");
    EXPECT_TRUE(road.IsReady());
    ASSERT_TRUE(Command("send-release"));
    EXPECT_EQ(Pump(), std::vector<CSmsSend::Outcome>{CSmsSend::Outcome::Stored});
    EXPECT_EQ(g_smsList.GetCount(), 1);
    // Header, body and cancel. A second recipient's step would have made it five.
    EXPECT_EQ(Log().size(), 3u);
}

TEST_F(SendRoadTest, ACancelTheLinkRefusedLeavesTheRoadReady)
{
    ASSERT_TRUE(Command("send-hold on"));
    ASSERT_EQ(road.Begin(Order({"0170111"}, 10)), CSmsSend::Start::Started);
    // Takes in both acknowledgements first, so that the cancel is the only thing the road could
    // still be waiting for.
    Pump();
    linkUp = false;
    road.Cancel();
    EXPECT_TRUE(road.IsReady()) << "no answer to the cancel will come";
}

TEST_F(SendRoadTest, TheLinkGoingDownMidStepLeavesTheRoadReadyForTheNextLink)
{
    ASSERT_EQ(road.Begin(Order({"0170111"}, 10)), CSmsSend::Start::Started);
    // The link goes before any answer is read.
    ASSERT_FALSE(road.IsReady()) << "the step is not acknowledged";
    // Drops the wait for acknowledgements. The answers already decoded stay unread in the deque,
    // because the test does not call Pump.
    road.OnLinkDown();
    EXPECT_TRUE(road.IsReady());
    EXPECT_EQ(road.Begin(Order({"0170222"}, 10)), CSmsSend::Start::Started);
}

TEST_F(SendRoadTest, ANewSendWaitsForTheAcknowledgements)
{
    ASSERT_TRUE(Command("send-hold on"));
    ASSERT_EQ(road.Begin(Order({"0170111"}, 10)), CSmsSend::Start::Started);
    // Nothing answered yet.
    EXPECT_EQ(road.Begin(Order({"0170222"}, 10)), CSmsSend::Start::NotReady);
    Pump();
    // The acknowledgements are in by now, but the outcome is held, so the step itself keeps the
    // road busy. The two refusals thus have different causes.
    EXPECT_EQ(road.Begin(Order({"0170222"}, 10)), CSmsSend::Start::NotReady) << "a step is running";
}

// ---------------------------------------------------------------------------------------------
// The compose page's rules

TEST(ComposeRules, PlusRule)
{
    struct Case {
        const char* number;
        bool modemTakesPlus;
        bool ok;
        const char* out;
    };
    // Only a leading plus matters. It becomes "00" when the modem does not take it, so "+821055"
    // gives "00821055", and is kept otherwise. A second plus after a leading one is refused either
    // way, while "12+34" passes unchanged.
    const Case cases[] = {
        {"+821055", false, true, "00821055"}, {"+82+10", false, false, ""}, {"+821055", true, true, "+821055"},
        {"+82+10", true, false, ""},          {"12+34", false, true, "12+34"}, {"12+34", true, true, "12+34"},
        {"0170", false, true, "0170"},
    };
    for (const Case& c : cases) {
        CString out;
        EXPECT_EQ(smssend::ApplyPlusRule(c.number, c.modemTakesPlus, "00", &out), c.ok) << c.number;
        // A refused number has no output to rely on, so the text is compared only on success.
        if (c.ok)
            EXPECT_EQ(out, c.out) << c.number;
    }
}

TEST(ComposeRules, PartsAndCounter)
{
    // An empty text still makes one part, and a new part begins only with the character after a
    // full 160: 160 gives 1, 161 gives 2.
    const struct {
        int length, parts;
    } cases[] = {{0, 1}, {1, 1}, {160, 1}, {161, 2}, {320, 2}, {321, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(smssend::PartCount(c.length), c.parts) << c.length;
    CString body(std::string(300, 'x').c_str());
    // Index 160 counts from 0, so this is the 161st character and has to come first in part 2.
    // Parts themselves count from 1, and the second holds the remaining 300 - 160 = 140.
    body.SetAt(160, 'y');
    EXPECT_EQ(smssend::PartText(body, 1, 2).GetLength(), 160);
    EXPECT_EQ(smssend::PartText(body, 2, 2).GetLength(), 140);
    EXPECT_EQ(smssend::PartText(body, 2, 2)[0], 'y');
    EXPECT_EQ(smssend::CounterText(0), "0/160");
    EXPECT_EQ(smssend::CounterText(160), "160/160");
}

TEST(ComposeRules, RecipientLinesAndNumberLists)
{
    EXPECT_EQ(smssend::NumberOfLine("0170111 (Ann Lee )"), "0170111");
    // Names are dropped and empty entries skipped, so no double separator arises. Splitting skips
    // empty pieces in the same way.
    EXPECT_EQ(smssend::JoinNumbers({"0170111 (Ann )", "", "0170222"}), "0170111;0170222");
    EXPECT_EQ(smssend::JoinNumbers({}), "");
    EXPECT_EQ(smssend::SplitNumbers("a;;b;"), (std::vector<CString>{"a", "b"}));
    EXPECT_TRUE(smssend::SplitNumbers("").empty());
}

TEST(ComposeRules, SearchTextDropsOnlyTheCountryCodeAfterALeadingPlus)
{
    // After a leading plus two digits are dropped as the country code, and at least four
    // characters must remain to search. "+123456" leaves "3456", but "+12345" leaves only "345"
    // and gives an empty text. A plus further in is left alone.
    const struct {
        const char *typed, *search;
    } cases[] = {
        {"017", ""}, {"0170", "0170"}, {"+12345", ""}, {"+123456", "3456"}, {"12+345", "12+345"}, {"+1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(smssend::MatchSearchText(c.typed), c.search) << c.typed;
}

TEST(ComposeRules, MatchesAndWhatAddTakes)
{
    CPersonList book;
    CPerson ann;
    ann.m_name = "Ann-Marie";
    ann.m_mobile = "0170-555-1234";
    CPerson bob;
    bob.m_name = "Bob";
    bob.m_home = "0170555123";
    bob.m_office = "0299";
    book.AddTail(ann);
    book.AddTail(bob);

    // The typed digits run across a dash in the first number, so it matches only once the dashes
    // are out: 0170-555-1234 becomes 01705551234. Bob's office number does not contain them, so he
    // appears once, and contactIndex is the person's place in the book.
    const std::vector<smssend::RecipientMatch> m = smssend::FindMatches(book, "5551");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].text, "01705551234 (Ann-Marie )");
    EXPECT_EQ(m[0].contactIndex, 0);
    EXPECT_EQ(m[1].text, "0170555123 (Bob )");
    EXPECT_EQ(m[1].contactIndex, 1);
    EXPECT_TRUE(smssend::FindMatches(book, "9999").empty());

    // Add takes what the user highlighted, else exactly what was typed, never merely the last
    // match that contains the typed digits.
    EXPECT_EQ(smssend::RecipientToAdd("5551", ""), "5551");
    EXPECT_EQ(smssend::RecipientToAdd("5551", m[0].text), "01705551234 (Ann-Marie )");
    EXPECT_EQ(smssend::RecipientToAdd("", ""), "");
    // "-" leaves the number, not the name.
    EXPECT_EQ(smssend::MatchToRecipientLine("0170-555 (Ann-Marie )"), "0170555 (Ann-Marie )");
}

} // namespace
