// The modem's call history read into the call log, against the simulator's own request
// handlers: requests in order, entries decoded, confirmed entries dropped by the modem, a new
// trigger during a read, an entry of an unknown kind kept, and the list saved once per read.
#include "call_history.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "control.h"
#include "device_settings.h"
#include "modem.h"
#include "tests/no_line.h"
#include "packet_header.h"
#include "proto_records.h"

namespace {

// The request ring of the link, one request at a time, with the simulator at the other end.
class HistoryRead : public ::testing::Test {
protected:
    HistoryRead()
        : reader([this](const std::vector<uint8_t>& p) { ring.push_back(p); return true; },
                 [this](int list, const CCallLog* last) {
                     completions.push_back(list);
                     lastNumbers.push_back(last ? last->m_strNumber.GetString() : "");
                 })
    {
        Device(state) = DeviceModel();
        theCallLogList.RemoveAll();
    }
    ~HistoryRead() override { theCallLogList.RemoveAll(); }

    bool Command(const std::string& line)
    {
        SimContext ctx{state, modem, line_, 0};
        std::vector<std::string> r = ExecuteCommandLine(ctx, line);
        return !r.empty() && r.back() == "ok";
    }
    // Sends one request and hands its answer to the reader as the main window would.
    void Step()
    {
        const std::vector<uint8_t> req = ring.front();
        ring.pop_front();
        sent.push_back(req);
        const HandlerRegistry::Entry* e = HandlerRegistry::Find(PacketCode(req.data(), req.size()));
        ASSERT_NE(nullptr, e);
        Answers out;
        e->handler(state, req.data(), req.size(), out);
        for (const Bytes& a : out.packets) {
            switch (PacketCode(a.data(), a.size())) {
            case 180:
                if (answer::CallListCount(a.data()).Ok())
                    reader.OnCount(answer::CallListCount(a.data()).List(), answer::CallListCount(a.data()).Count());
                break;
            case 182:
                if (answer::CallListMap(a.data()).Ok())
                    reader.OnSlots(answer::CallListMap(a.data()).List(), answer::CallListMap(a.data()).SlotBits());
                break;
            case 183:
                reader.OnEntry(a.data(), a.size(), theCallLogList);
                break;
            default:
                break;
            }
        }
    }
    void RunAll()
    {
        while (!ring.empty())
            Step();
    }
    std::vector<std::string> Sent(uint16_t code) const
    {
        std::vector<std::string> out;
        for (const auto& p : sent)
            if (PacketCode(p.data(), p.size()) == code) {
                std::string hex;
                for (size_t i = 4; i < p.size(); ++i)
                    hex += (i > 4 ? " " : "") + std::to_string(p[i]);
                out.push_back(hex);
            }
        return out;
    }
    std::vector<std::string> Numbers() const
    {
        std::vector<std::string> out;
        for (POSITION pos = theCallLogList.GetHeadPosition(); pos != nullptr;)
            out.push_back(theCallLogList.GetNext(pos).m_strNumber.GetString());
        return out;
    }

    ModemState state;
    Modem modem{state};
    NoLine line_;
    std::deque<std::vector<uint8_t>> ring;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<int> completions;
    std::vector<std::string> lastNumbers;
    CallHistoryReader reader;
};

TEST_F(HistoryRead, ReadsOccupiedSlotsInOrderConfirmsEachAndCompletesOnce)
{
    ASSERT_TRUE(Command("call-entry 1 0 5551234 2009-11-05 18:04:31 1:02:03"));
    ASSERT_TRUE(Command("call-entry 1 2 5552222 2009-11-06 08:00:00 0:00:09 5"));
    ASSERT_TRUE(Command("call-entry 1 39 5553333 2009-11-07 09:10:11 0:00:00 6"));
    ASSERT_TRUE(Command("call-entry 2 5 123456789012 2010-01-02 03:04:05 0:00:00"));
    reader.Start();
    RunAll();
    EXPECT_EQ((std::vector<std::string>{"0 0 1", "2 0 1", "39 0 1", "5 0 2"}), Sent(183));
    EXPECT_EQ((std::vector<std::string>{"1 0 0", "1 2 0", "1 39 0", "2 5 0"}), Sent(184));
    EXPECT_EQ((std::vector<std::string>{"5551234", "5552222", "5553333", "123456789012"}), Numbers());
    POSITION pos = theCallLogList.GetHeadPosition();
    const CCallLog a = theCallLogList.GetNext(pos);
    EXPECT_STREQ("2009-11-05 18:04:31", a.m_strDateTime);
    EXPECT_STREQ("01:02:03", a.m_strDuration);
    EXPECT_EQ(1, a.m_nType);
    EXPECT_STREQ("3-way call", theCallLogList.GetNext(pos).m_strDuration);
    EXPECT_STREQ("Call waiting", theCallLogList.GetNext(pos).m_strDuration);
    EXPECT_EQ(2, theCallLogList.GetTail().m_nType);
    EXPECT_EQ(5, theCallLogList.GetTail().m_nSlot);
    EXPECT_EQ((std::vector<int>{1, 2}), completions);
    EXPECT_EQ("5553333", lastNumbers[0]);

    // The modem dropped what was confirmed: a second read adds nothing.
    reader.Start();
    RunAll();
    EXPECT_EQ(4u, Numbers().size());
    EXPECT_EQ(2u, completions.size());
}

TEST_F(HistoryRead, NewTriggerDuringAReadDoesNotDoubleTheLog)
{
    ASSERT_TRUE(Command("call-entry 0 3 5550001 2009-11-05 18:04:31 0:01:00"));
    ASSERT_TRUE(Command("call-entry 0 4 5550002 2009-11-05 18:05:31 0:02:00"));
    reader.Start();
    // Counts and bitmaps answered, entries asked for: then the status flag starts another read,
    // whose count and bitmap come before the first confirmations.
    for (int i = 0; i < 4; ++i)
        Step();
    reader.Start();
    RunAll();
    EXPECT_EQ((std::vector<std::string>{"5550001", "5550002"}), Numbers());
    EXPECT_EQ((std::vector<int>{0}), completions);
    EXPECT_TRUE(Sent(184).size() >= 2u);
}

TEST_F(HistoryRead, AnswerRepeatedByTheModemIsTakenOnce)
{
    ASSERT_TRUE(Command("call-entry 0 3 5550001 2009-11-05 18:04:31 0:01:00"));
    reader.Start();
    RunAll();
    // The modem lost the confirmation and reports the same entry again.
    ASSERT_TRUE(Command("call-entry 0 3 5550001 2009-11-05 18:04:31 0:01:00"));
    reader.Start();
    RunAll();
    EXPECT_EQ((std::vector<std::string>{"5550001"}), Numbers());
    EXPECT_EQ(2u, Sent(184).size());
}

TEST_F(HistoryRead, EntryOfAnUnknownKindIsKeptWithItsKindThenConfirmed)
{
    ASSERT_TRUE(Command("call-entry 2 0 5550001 2009-11-05 18:04:31 0:00:00"));
    ASSERT_TRUE(Command("call-entry 2 1 5550009 2009-11-05 18:04:32 0:01:07 2"));
    reader.Start();
    RunAll();
    // Both are in the log before the modem drops them; the unknown one with its kind.
    EXPECT_EQ((std::vector<std::string>{"5550001", "5550009"}), Numbers());
    EXPECT_EQ(kUnknownKindType + 2, theCallLogList.GetTail().m_nType);
    EXPECT_STREQ("00:01:07", theCallLogList.GetTail().m_strDuration);
    EXPECT_STREQ("   ?", CallTypeLabel(theCallLogList.GetTail().m_nType));
    EXPECT_EQ((std::vector<std::string>{"2 0 0", "2 1 0"}), Sent(184));
    EXPECT_EQ((std::vector<int>{2}), completions);
    std::vector<std::string> reply;
    SimContext ctx{state, modem, line_, 0};
    reply = ExecuteCommandLine(ctx, "call-history");
    EXPECT_EQ((std::vector<std::string>{"ok"}), reply);
}

TEST_F(HistoryRead, LinkDownDropsTheRequestsAndTheNextReadResumes)
{
    ASSERT_TRUE(Command("call-entry 0 0 5550001 2009-11-05 18:04:31 0:00:00"));
    bool linkUp = false;
    CallHistoryReader down(
        [&](const std::vector<uint8_t>& p) {
            if (!linkUp)
                return false;
            ring.push_back(p);
            return true;
        },
        [&](int list, const CCallLog*) { completions.push_back(list); });
    down.Start();
    down.OnCount(0, 1);
    const uint8_t map[5] = {1, 0, 0, 0, 0};
    down.OnSlots(0, map);
    EXPECT_TRUE(ring.empty());
    linkUp = true;
    down.OnSlots(0, map); // not remembered as asked while the link was down
    ASSERT_EQ(1u, ring.size());
    EXPECT_EQ(183, PacketCode(ring.front().data(), ring.front().size()));
}

} // namespace

namespace {

// A read cut short by the link: the next read asks for the slots again and completes.
TEST_F(HistoryRead, ReadCutByTheLinkResumesWithTheNextRead)
{
    ASSERT_TRUE(Command("call-entry 1 7 5550007 2009-11-05 18:04:31 0:00:10"));
    reader.Start();
    while (!ring.empty() && PacketCode(ring.front().data(), ring.front().size()) != 183)
        Step();
    ASSERT_FALSE(ring.empty());
    ring.clear(); // the link went down with the entry request in it
    EXPECT_TRUE(Numbers().empty());
    reader.Start();
    RunAll();
    EXPECT_EQ((std::vector<std::string>{"5550007"}), Numbers());
    EXPECT_EQ((std::vector<int>{1}), completions);
}

} // namespace
