// modemsim's engine: answers with the line faults applied, the handshake, and the control commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control.h"
#include "frame_codec.h"
#include "modem.h"

namespace {

// The buffer starts at the largest size a frame of this packet can take, and is then cut to the
// length EncodeFrame reports. The capacity is read before resize shrinks the buffer.
Bytes Frame(const Bytes& packet)
{
    Bytes f(MaxFrameLength(packet.size()));
    f.resize(EncodeFrame(packet.data(), packet.size(), f.data(), f.size()));
    return f;
}

struct Decoded {
    std::vector<Bytes> packets;
    FrameDecoder::Stats stats;
};

// One decoder takes all chunks in order, so a frame spread over several chunks still comes out as
// one packet. Each packet is copied out in the callback, and the statistics are read after the
// last chunk.
Decoded DecodeAll(const std::vector<Bytes>& chunks)
{
    Decoded d;
    FrameDecoder decoder;
    for (const Bytes& c : chunks)
        decoder.Feed(c.data(), c.size(), [&](const uint8_t* p, size_t n) { d.packets.emplace_back(p, p + n); });
    d.stats = decoder.GetStats();
    return d;
}

// Stands in for the real line: plugging always succeeds and leaves the error text alone, and Quit
// only sets a flag that the test can look at.
class FakeLine : public SimLine {
public:
    bool Unplug(std::string&) override { plugged = false; return true; }
    bool Plug(std::string&) override { plugged = true; return true; }
    void Quit() override { quit = true; }
    std::vector<std::string> Describe() const override { return {"plugged " + std::to_string(plugged ? 1 : 0)}; }
    bool plugged = true;
    bool quit = false;
};

class Modemsim : public testing::Test {
protected:
    // The handshake test depends on this text. The state is declared before the modem because the
    // modem is built on a reference to it.
    Modemsim() : modem(state) { state.accessText = "ABC123"; }

    // One status request at time 1000; the output due by time `until`.
    std::vector<Bytes> AskStatus(uint64_t until = 5000)
    {
        const Bytes request = Frame({0x4B, 0x00, 0x01, 0x00});
        modem.OnBytes(request.data(), request.size(), 1000);
        // Hands over what is due up to and including this time. The default of 5000 is late enough
        // for the second part of a split answer.
        return modem.TakeDue(until);
    }

    std::vector<std::string> Run(const std::string& line)
    {
        SimContext ctx{state, modem, line_, 1000};
        return ExecuteCommandLine(ctx, line);
    }

    ModemState state;
    Modem modem;
    FakeLine line_;
};

// One row per fault: the command that sets it, and what a decoder then sees of the next status
// answer.
struct FaultCase {
    const char* name;
    const char* command;
    size_t packets;                     // status answers that come through
    FrameDecoder::DropReason dropped;   // the frame dropped on the way (when packets is 0 or there is a lead)
    size_t drops;
};

class ModemsimFaults : public Modemsim, public testing::WithParamInterface<FaultCase> {};

TEST_P(ModemsimFaults, ShapeTheAnswer)
{
    const FaultCase& c = GetParam();
    // The fault must be set before the request, since it shapes the answer to come.
    ASSERT_EQ(Run(c.command).back(), "ok");
    const Decoded first = DecodeAll(AskStatus());
    ASSERT_EQ(first.packets.size(), c.packets);
    for (const Bytes& p : first.packets)
        EXPECT_EQ(p.size(), 49u);
    // Only the count for the row's own reason is compared.
    EXPECT_EQ(first.stats.dropped[c.dropped], c.drops);
    // One-shot faults are used up; the next answer is whole again.
    if (std::string(c.name) != "split") {
        const Decoded second = DecodeAll(AskStatus());
        EXPECT_EQ(second.packets.size(), 1u);
    }
}

// Junk runs into the frame after it, so both are lost as one frame with a wrong FCS. The oversize
// frame comes ahead of the answer, so one frame is dropped as too long and the answer still
// arrives. gtest allows only letters, digits and underscores in the generated names.
INSTANTIATE_TEST_SUITE_P(
    Modemsim, ModemsimFaults,
    testing::Values(FaultCase{"none", "reset", 1, FrameDecoder::kDropFcs, 0},
                    FaultCase{"split", "split 3", 1, FrameDecoder::kDropFcs, 0},
                    FaultCase{"junk", "junk 5", 0, FrameDecoder::kDropFcs, 1},
                    FaultCase{"bad_fcs", "badfcs", 0, FrameDecoder::kDropFcs, 1},
                    FaultCase{"oversize", "oversize", 1, FrameDecoder::kDropTooLong, 1}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(Modemsim, SplitAnswerComesInTwoTimedParts)
{
    ASSERT_EQ(Run("split 3").back(), "ok");
    const Bytes request = Frame({0x4B, 0x00, 0x01, 0x00});
    modem.OnBytes(request.data(), request.size(), 1000);
    // The first three bytes are due at once, at the time of the request; the rest waits for the
    // time NextDue gives.
    const std::vector<Bytes> now = modem.TakeDue(1000);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].size(), 3u);
    EXPECT_GT(modem.NextDue(), 1000u);
    const std::vector<Bytes> later = modem.TakeDue(modem.NextDue());
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(DecodeAll({now[0], later[0]}).packets.size(), 1u);
}

// Line noise: the share of answers asked for meets a fault; of those, the split and delayed ones
// still decode whole, the damaged ones (wrong FCS, junk before them) are dropped by the
// decoder, and the lost ones never reach the line. The same seed gives the same run.
TEST_F(Modemsim, NoiseHitsTheShareAskedFor)
{
    auto count = [](const std::vector<std::string>& dump, const std::string& name) {
        for (const std::string& line : dump)
            if (line.compare(0, name.size() + 1, name + " ") == 0)
                return std::stoul(line.substr(name.size() + 1));
        return 0ul;
    };
    for (unsigned percent : {100u, 5u}) {
        // Must also zero the noise counters: 2000 hits carried over from the first round would
        // break the upper limit of the second.
        ASSERT_EQ(Run("reset").back(), "ok");
        ASSERT_EQ(Run("noise " + std::to_string(percent) + " 7").back(), "ok");
        std::vector<Bytes> line;
        const unsigned asked = 2000;
        for (unsigned i = 0; i < asked; ++i) {
            const Bytes request = Frame({0x4B, 0x00, 0x01, 0x00});
            modem.OnBytes(request.data(), request.size(), 1000);
        }
        // NextDue gives 0 when nothing is waiting. Going from one due time to the next collects
        // the output in the order the line would carry it.
        for (uint64_t due = modem.NextDue(); due != 0; due = modem.NextDue())
            for (Bytes& b : modem.TakeDue(due))
                line.push_back(std::move(b));
        const std::vector<std::string> dump = Run("dump");
        const unsigned long split = count(dump, "tx.noise.split"), delay = count(dump, "tx.noise.delay"),
                            badfcs = count(dump, "tx.noise.badfcs"), junk = count(dump, "tx.noise.junk"),
                            drop = count(dump, "tx.noise.drop");
        const unsigned long hit = split + delay + badfcs + junk + drop;
        if (percent == 100) {
            // Each answer gets one fault at most, so at 100 percent the five counts add up to
            // exactly the number asked.
            EXPECT_EQ(hit, asked);
            // An even share would be 400 of 2000; the check asks for more than 200 of each.
            for (unsigned long n : {split, delay, badfcs, junk, drop})
                EXPECT_GT(n, asked / 10);
        } else {
            // Five percent of 2000 is 100, and the limits allow 61 to 139. The fixed seed keeps
            // the result the same from run to run.
            EXPECT_GT(hit, asked * 3 / 100);
            EXPECT_LT(hit, asked * 7 / 100);
        }
        const Decoded d = DecodeAll(line);
        // All requests came at time 1000, so this also shows that no other answer gets between the
        // two parts of a split one; that would cost packets.
        EXPECT_EQ(d.packets.size(), asked - badfcs - junk - drop) << percent << "%";
    }
}

TEST_F(Modemsim, SilenceAndDelay)
{
    ASSERT_EQ(Run("silence on").back(), "ok");
    EXPECT_TRUE(AskStatus().empty());
    EXPECT_TRUE(AskStatus().empty());
    ASSERT_EQ(Run("silence off").back(), "ok");
    ASSERT_EQ(Run("delay 250").back(), "ok");
    // Asked at 1000 with a delay of 250, the answer is due at 1250 and not a moment earlier.
    EXPECT_TRUE(AskStatus(1249).empty());
    EXPECT_EQ(modem.TakeDue(1250).size(), 1u);
    // Silenced requests were counted all the same.
    const std::vector<std::string> dump = Run("dump");
    // Two silenced requests and the delayed one make three of code 1, and the history lists them
    // one by one.
    EXPECT_NE(std::find(dump.begin(), dump.end(), "rx.code.1 3"), dump.end());
    EXPECT_NE(std::find(dump.begin(), dump.end(), "rx.history 1 1 1"), dump.end());
}

TEST_F(Modemsim, HandshakeChecksTheAccessText)
{
    // Only the exact text gets 0. A wrong last character, a shorter beginning of the text and an
    // empty text all get 1.
    for (const auto& [text, answer] : std::vector<std::pair<std::string, uint8_t>>{
             {"ABC123", 0}, {"ABC124", 1}, {"ABC12", 1}, {"", 1}}) {
        Bytes request = {0x4B, 0x00, 0x07, 0x00, uint8_t(text.size())};
        request.insert(request.end(), text.begin(), text.end());
        // Four header bytes, the length byte and eight bytes of text field make 13; a shorter text
        // is filled up with zeros.
        request.resize(13, 0);
        const Bytes frame = Frame(request);
        modem.OnBytes(frame.data(), frame.size(), 0);
        const Decoded d = DecodeAll(modem.TakeDue(0));
        ASSERT_EQ(d.packets.size(), 1u) << text;
        EXPECT_EQ(d.packets[0], (Bytes{0x4B, 0x00, 0x07, 0x00, answer})) << text;
    }
}

TEST_F(Modemsim, Commands)
{
    struct Row {
        const char* line;
        const char* last;   // "ok", or the start of the error
    };
    // The rows run in order on one modem. The refused 300 must leave signal at 5, and the reset at
    // the end must not touch it, as the dump below still shows 5.
    for (const Row& r : {Row{"silence on", "ok"}, Row{"silence maybe", "error: usage"}, Row{"split x", "error: usage"},
                         Row{"junk 0", "error: usage"}, Row{"delay -5", "error: usage"}, Row{"set signal 5", "ok"},
                         Row{"set signal 300", "error: bad value"}, Row{"set nosuch 1", "error: unknown setting"},
                         Row{"send 4B00", "error: usage"}, Row{"send 4B004A0001", "ok"}, Row{"bogus", "error: unknown"},
                         Row{"unplug", "ok"}, Row{"plug", "ok"}, Row{"reset", "ok"}}) {
        const std::vector<std::string> reply = Run(r.line);
        ASSERT_FALSE(reply.empty()) << r.line;
        // rfind from position 0 finds the text only at the very start, so this is a test for a
        // prefix.
        EXPECT_EQ(reply.back().rfind(r.last, 0), 0u) << r.line << " -> " << reply.back();
    }
    EXPECT_TRUE(Run("   ").empty());
    const std::vector<std::string> dump = Run("dump");
    EXPECT_NE(std::find(dump.begin(), dump.end(), "state.signal 5"), dump.end());
    // The device-access text is not shown.
    EXPECT_NE(std::find(dump.begin(), dump.end(), "state.access_text (set)"), dump.end());
    EXPECT_EQ(Run("quit").back(), "ok");
    EXPECT_TRUE(line_.quit);
}

TEST_F(Modemsim, FlagsAndClockReachTheStatusAnswer)
{
    struct Row {
        const char* line;
        const char* last;
        uint32_t flags;   // the word of the next status answer
    };
    // Each row builds on the flags left by the one before: 0x08, then 0x0A with 2 added, then 0x02
    // with 0x08 removed. Refused commands change nothing, and a status answer does not clear the
    // flags.
    const Row rows[] = {
        {"flag 0x08", "ok", 0x08},          {"flag 2", "ok", 0x0A},          {"unflag 0x08", "ok", 0x02},
        {"flag 0", "error: flags", 0x02},   {"flag 0x100", "error: flags", 0x02},
        {"flag x", "error: flags", 0x02},   {"unflag 0x02", "ok", 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Run(r.line).back().rfind(r.last, 0), 0u) << r.line;
        const Decoded d = DecodeAll(AskStatus());
        ASSERT_EQ(d.packets.size(), 1u) << r.line;
        const Bytes& p = d.packets[0];
        // The flag word is low byte first. The top byte is widened to unsigned before the shift,
        // since a value of 0x80 or more shifted by 24 would not fit in an int.
        EXPECT_EQ(uint32_t(p[43] | p[44] << 8 | p[45] << 16 | uint32_t(p[46]) << 24), r.flags) << r.line;
    }

    ASSERT_EQ(Run("clock 2026-12-17 09:05:07").back(), "ok");
    Decoded d = DecodeAll(AskStatus());
    ASSERT_EQ(d.packets.size(), 1u);
    // The year comes low byte first, 2026 being 0x07EA, followed by month, day, hour, minute and
    // second in a byte each.
    EXPECT_EQ(Bytes(d.packets[0].begin() + 5, d.packets[0].begin() + 12), (Bytes{0xEA, 0x07, 12, 17, 9, 5, 7}));
    // A month of 13 and a missing time are both turned down as wrong usage.
    EXPECT_EQ(Run("clock 2026-13-01 00:00:00").back().rfind("error: usage", 0), 0u);
    EXPECT_EQ(Run("clock 2026-12-17").back().rfind("error: usage", 0), 0u);
    ASSERT_EQ(Run("clock local").back(), "ok");
    EXPECT_FALSE(state.clockFixed);
}

}  // namespace
