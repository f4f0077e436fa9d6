// Reading messages against the simulator's own message handlers: the requests go into a ring,
// the simulator answers each, and each answer goes through the link's answer handling to
// reception's own event handling, as in the program. Covers the
// start-up batch with full and empty boxes, a card that is not ready, a refused header, a box
// read again, new messages on the PC and in the modem, the spam filter, voice mail, and save and
// delete results; then the pure rules (text, out-of-range answers) as tables.
#include "sms_reception.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../protocol/tests/recording_sink.h"
#include "card_state.h"
#include "control.h"
#include "modem.h"
#include "tests/no_line.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The link's events go to reception, the way the main window hands them to the inbox.
class ToReception : public RecordingSink {
public:
    explicit ToReception(CSmsReception& rx) : m_rx(rx) {}
    void SendEvent(uint32_t code, intptr_t lParam) override
    {
        m_rx.OnDeviceEvent(code, reinterpret_cast<const BYTE*>(lParam));
    }

private:
    CSmsReception& m_rx;
};

class Reception : public ::testing::Test, public ISmsReceptionHost {
protected:
    Reception() : rx(this)
    {
        g_cardReady.store(1);
        g_smsList.RemoveAll();
        g_smsList.m_unreadCount = 0;
        EXPECT_TRUE(Command("sms-clear all"));
    }
    ~Reception() override
    {
        g_smsList.RemoveAll();
        g_cardReady.store(0);
    }

    // ISmsReceptionHost
    bool QueueRequest(const std::vector<uint8_t>& packet) override
    {
        if (!linkUp)
            return false;
        ring.push_back(packet);
        return true;
    }
    SmsReceptionSettings Settings() override { return settings; }
    int CurrentTab() override { return tab; }
    void FillList(int t) override { fills.push_back(t); }
    void MoveRefused() override { ++refused; }
    void NewMessageFiled() override { ++filed; }
    void NewMessagesCounted(int total, int normal, int interactive, int urgent, int emergency, int page) override
    {
        counted.push_back({total, normal, interactive, urgent, emergency, page});
    }
    void VoiceMailArrived(int count) override { voiceMail.push_back(count); }

    bool Command(const std::string& line)
    {
        SimContext ctx{state, modem, line_, 0};
        std::vector<std::string> r = ExecuteCommandLine(ctx, line);
        return !r.empty() && r.back() == "ok";
    }
    // The simulator's store of the modem or the card: "box slot read|unread number | text".
    std::vector<std::string> Store(const std::string& storage)
    {
        SimContext ctx{state, modem, line_, 0};
        std::vector<std::string> r = ExecuteCommandLine(ctx, "sms-list " + storage);
        if (!r.empty())
            r.pop_back();
        return r;
    }

    // An answer as the program takes it: the link's answer handling, then the event to
    // reception, as the main window routes it.
    void Dispatch(const Bytes& a)
    {
        ++answers[PacketCode(a.data(), a.size())];
        link.Dispatch(a.data(), a.size());
    }

    // Sends queued requests one at a time, as the I/O thread does, until the ring is empty.
    void RunAll()
    {
        while (!ring.empty()) {
            const std::vector<uint8_t> req = ring.front();
            ring.pop_front();
            sent.push_back(req);
            const HandlerRegistry::Entry* e = HandlerRegistry::Find(PacketCode(req.data(), req.size()));
            ASSERT_NE(nullptr, e) << PacketCode(req.data(), req.size());
            Answers out;
            e->handler(state, req.data(), req.size(), out);
            for (const Bytes& a : out.packets)
                Dispatch(a);
        }
    }
    void Request(uint16_t code, uint8_t box = 0)
    {
        ring.push_back(code == 107 || code == 108 ? MakePacket(code, 4) : sms::BuildBoxRequest(code, box));
    }
    // The settings code's start-up queries.
    void StartupBatch()
    {
        if (g_cardReady.load())
            Request(92, 0);
        Request(91, 1);
        Request(91, 2);
        Request(91, 0);
        if (g_cardReady.load())
            Request(93, 0);
        RunAll();
    }
    // "code storage box slot" of each request of a code, in order.
    std::vector<std::string> Sent(uint16_t code) const
    {
        std::vector<std::string> out;
        for (const auto& p : sent)
            if (PacketCode(p.data(), p.size()) == code)
                out.push_back(p.size() < 8 ? std::to_string(p[4])
                                           : std::to_string(p[4]) + " " + std::to_string(p[5]) + " " +
                                                 std::to_string(U16(&p[6])));
        return out;
    }
    int Count(int storage, int box) const
    {
        int n = 0;
        for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;) {
            const CSMSMsg& m = g_smsList.GetNext(pos);
            n += m.storage == storage && m.box == box;
        }
        return n;
    }
    const CSMSMsg* Find(const char* body) const
    {
        for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;) {
            const CSMSMsg& m = g_smsList.GetNext(pos);
            if (m.body == body)
                return &m;
        }
        return nullptr;
    }
    // Every table entry names a message of the list, at most once.
    void ExpectTableSound() const
    {
        std::map<POSITION, int> seen;
        for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr; g_smsList.GetNext(pos))
            seen[pos] = 0;
        for (int s = 0; s < 2; ++s)
            for (int b = 0; b < 3; ++b)
                for (int slot = 0; slot < 200; ++slot)
                    if (POSITION p = rx.m_slotTable[s][b][slot]) {
                        ASSERT_TRUE(seen.count(p)) << s << " " << b << " " << slot;
                        EXPECT_EQ(1, ++seen[p]);
                        EXPECT_EQ(s, g_smsList.GetAt(p).storage);
                        EXPECT_EQ(slot, g_smsList.GetAt(p).slot);
                    }
    }
    // The new-message road: the status report's flag, then request 107.
    void NewMessages()
    {
        Request(107);
        RunAll();
    }

    ModemState state;
    Modem modem{state};
    NoLine line_;
    CSmsReception rx;
    ToReception sink{rx};
    CDeviceAnswers link{sink};
    SmsReceptionSettings settings;
    bool linkUp = true;
    int tab = 1;
    std::deque<std::vector<uint8_t>> ring;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<int> fills;
    std::map<uint16_t, int> answers;
    int refused = 0;
    int filed = 0;                          // new messages filed on the PC
    std::vector<std::vector<int>> counted;  // the batches' news
    std::vector<int> voiceMail;             // the voice-mail notices' counts
};

TEST_F(Reception, StartupBatchWithFullBoxesReadsEveryHeaderThenItsText)
{
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(Command("sms-put modem 0 0171000" + std::to_string(1000 + i) + " inbox " + std::to_string(i)));
    ASSERT_TRUE(Command("sms-put modem 1 01722222222 sent one"));
    ASSERT_TRUE(Command("sms-put card 0 01733333333 on the card"));
    ASSERT_TRUE(Command("set card_box_capacity 40"));

    StartupBatch();

    EXPECT_EQ(200, Count(0, 0));
    EXPECT_EQ(1, Count(0, 1));
    EXPECT_EQ(1, Count(1, 0));
    EXPECT_EQ(200, rx.m_boxCount[0][0]);
    EXPECT_EQ(1, rx.m_boxCount[0][1]);
    EXPECT_EQ(0, rx.m_boxCount[0][2]);
    EXPECT_EQ(1, rx.m_boxCount[1][0]);
    EXPECT_EQ(40, rx.m_boxCapacity[0]);
    // Headers of box 1, then box 0, then the card; each text read right after its header.
    ASSERT_EQ(202u, Sent(100).size());
    EXPECT_EQ("0 1 0", Sent(100)[0]);
    EXPECT_EQ("0 0 0", Sent(100)[1]);
    EXPECT_EQ("1 0 0", Sent(100).back());
    EXPECT_EQ(Sent(100), Sent(101));
    // The card's slot is the batch's end.
    EXPECT_EQ(1, rx.m_lastStorage);
    EXPECT_EQ(0, rx.m_lastSlot);
    // sim-put inbox messages are unread: 201 of them, counted at the batch's end.
    EXPECT_EQ(201, g_unreadSmsCount);
    EXPECT_EQ(0, rx.GetDeviceInboxFreePercent());
    EXPECT_EQ(200, rx.GetDeviceInboxCount());
    EXPECT_EQ(1, rx.GetCardInboxCount());
    EXPECT_EQ((40 - 1) * 100 / 40, rx.GetCardInboxFreePercent());
    const CSMSMsg* m = Find("inbox 7");
    ASSERT_NE(nullptr, m);
    EXPECT_EQ("01710001007", m->from_number);
    EXPECT_EQ(19, m->time_text.GetLength());
    ExpectTableSound();
    EXPECT_EQ(0, rx.m_newBatch);
}

TEST_F(Reception, EmptyBoxesGiveNothingAndKeepTheBatchEnd)
{
    StartupBatch();
    EXPECT_TRUE(g_smsList.IsEmpty());
    EXPECT_TRUE(Sent(100).empty());
    for (int s = 0; s < 2; ++s)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(0, rx.m_boxCount[s][b]);
    EXPECT_EQ(1, rx.m_lastStorage);
    EXPECT_EQ(0, rx.m_lastBox);
    EXPECT_EQ(0, rx.m_lastSlot);
    EXPECT_EQ(100, rx.GetCardInboxFreePercent());   // capacity 50, no message
    EXPECT_EQ(100, rx.GetDeviceInboxFreePercent());
    rx.m_boxCapacity[0] = 0;
    EXPECT_EQ(0, rx.GetCardInboxFreePercent());
}

TEST_F(Reception, BoxReadAgainLeavesNoDuplicateRows)
{
    ASSERT_TRUE(Command("sms-put modem 0 0171 first"));
    ASSERT_TRUE(Command("sms-put modem 0 0172 second"));
    StartupBatch();
    ASSERT_EQ(2, Count(0, 0));
    // The modem reports a new count for its inbox (answer 94): the box is read again.
    ASSERT_TRUE(Command("sms-put modem 0 0173 third"));
    rx.OnBoxCount(0, 0, 3);
    RunAll();
    EXPECT_EQ(3, Count(0, 0));
    EXPECT_EQ(3, rx.m_boxCount[0][0]);
    EXPECT_EQ(3, g_unreadSmsCount);
    ExpectTableSound();
    // A card box's count asks for that box's map with request 91 too.
    sent.clear();
    rx.OnBoxCount(1, 2, 0);
    RunAll();
    EXPECT_EQ(std::vector<std::string>{"2"}, Sent(91));
    EXPECT_TRUE(Sent(93).empty());
    EXPECT_EQ(0, rx.m_boxCount[1][2]);
}

TEST_F(Reception, CardNotReadyFilesNoHeaderAndLeavesNoBatchOpen)
{
    settings.option = SmsReceptionSettings::kSpamFilter;
    settings.spamNumbers = {"0199"};
    settings.saveLocation = 0;   // new messages stay in the modem's inbox
    g_cardReady.store(0);
    ASSERT_TRUE(Command("sms-incoming 0199111 buy now"));
    NewMessages();
    EXPECT_TRUE(g_smsList.IsEmpty());
    EXPECT_TRUE(Sent(101).empty());

    // The card is ready again; the same message is read as an old one with the modem's inbox.
    // It is not new any more, so the filter leaves it where it is.
    g_cardReady.store(1);
    StartupBatch();
    ASSERT_EQ(1, Count(0, 0));
    EXPECT_TRUE(Sent(102).empty());
    EXPECT_EQ(0, rx.m_newBatch);
    EXPECT_EQ(0, rx.m_newPending);
}

TEST_F(Reception, RefusedHeaderEndsWithItsBatch)
{
    settings.option = SmsReceptionSettings::kSpamFilter;
    settings.spamWords = {"WIN"};
    settings.saveLocation = 0;
    ASSERT_TRUE(Command("sms-incoming 0171 hello"));
    ASSERT_TRUE(Command("sms-incoming 0172 hi there"));
    ASSERT_TRUE(Command("sms-fail 100 1"));
    NewMessages();
    EXPECT_EQ(1, Count(0, 0));
    EXPECT_EQ(0, rx.m_newBatch);
    EXPECT_EQ(0, rx.m_newPending);
    // The refused one leaves the popup's total: it matches the one that came.
    EXPECT_EQ(1, rx.m_unreadTotal);
    EXPECT_EQ(1, rx.m_unreadNormal);

    // A later read of the box finds the refused one and a message that would be spam; neither
    // is new, so neither is moved or deleted.
    ASSERT_TRUE(Command("sms-put modem 0 0555 WIN a prize"));
    rx.OnDeviceSlotMap(0, std::vector<uint8_t>(25, 0).data());
    Request(91, 0);
    RunAll();
    EXPECT_EQ(3, Count(0, 0));
    EXPECT_EQ(0, Count(2, 3));
    EXPECT_TRUE(Sent(102).empty());
    ExpectTableSound();
}

TEST_F(Reception, NewMessagesOnThePcAreMatchedToTheirTextInOrder)
{
    StartupBatch();
    ASSERT_TRUE(Command("sms-incoming 0171 one"));
    ASSERT_TRUE(Command("sms-incoming 0172 two"));
    ASSERT_TRUE(Command("sms-incoming 0173 three"));
    NewMessages();
    EXPECT_EQ((std::vector<std::string>{"2 3 0", "2 3 1", "2 3 2"}), Sent(100));
    ASSERT_EQ(3, Count(2, 0));
    POSITION pos = g_smsList.GetHeadPosition();
    EXPECT_EQ("one", g_smsList.GetNext(pos).body);
    const CSMSMsg& two = g_smsList.GetNext(pos);
    EXPECT_EQ("two", two.body);
    EXPECT_EQ("0172", two.from_number);
    EXPECT_EQ("three", g_smsList.GetNext(pos).body);
    EXPECT_EQ(3, g_unreadSmsCount);
    EXPECT_EQ(0, rx.m_newBatch);
    EXPECT_TRUE(rx.m_newPcList.IsEmpty());
    // The popup's news, once: the batch's three, all normal; the counters are free again.
    EXPECT_EQ((std::vector<std::vector<int>>{{3, 3, 0, 0, 0, 0}}), counted);
    EXPECT_EQ(0, rx.m_unreadTotal);
    EXPECT_EQ(3, filed);
    // The modem lets go of them once read.
    EXPECT_TRUE(Command("sms-list modem"));
    Request(91, 0);
    RunAll();
    EXPECT_EQ(0, Count(0, 0));
}

TEST_F(Reception, SpamByNumberAndByWord)
{
    struct Case {
        const char* name;
        std::vector<std::string> numbers, words;
        const char* from;
        const char* text;
        bool spam;
    };
    const Case cases[] = {
        {"number, two entries match", {"12", "123"}, {}, "0123", "hello", true},
        {"word", {}, {"offer"}, "0555", "special offer today", true},
        {"word of another case", {}, {"Offer"}, "0555", "special offer today", false},
        {"empty entries never match", {"", ""}, {""}, "0555", "text", false},
        {"number of another sender", {"999"}, {}, "0555", "text", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int onPc = 0; onPc < 2; ++onPc) {
            g_smsList.RemoveAll();
            g_smsList.m_unreadCount = 0;
            rx.ResetState();
            sent.clear();
            ASSERT_TRUE(Command("sms-clear all"));
            settings = SmsReceptionSettings();
            settings.option = SmsReceptionSettings::kSpamFilter;
            settings.saveLocation = onPc ? 2 : 0;
            settings.spamNumbers = c.numbers;
            settings.spamWords = c.words;
            ASSERT_TRUE(Command(std::string("sms-incoming ") + c.from + " " + c.text));
            NewMessages();
            ASSERT_EQ(1, g_smsList.GetCount());
            const CSMSMsg& m = g_smsList.GetHead();
            EXPECT_EQ(c.spam ? 3 : 0, m.box);
            EXPECT_EQ(c.spam || onPc ? 2 : 0, m.storage);
            EXPECT_EQ(c.spam ? 0 : 1, g_unreadSmsCount);
            // A spam message from the modem's inbox loses its modem copy, its table entry and
            // its place in the box count at once.
            EXPECT_EQ(c.spam && !onPc ? 1u : 0u, Sent(102).size());
            EXPECT_EQ(c.spam || onPc ? 0 : 1, rx.m_boxCount[0][0]);
            ExpectTableSound();
        }
    }
    // The delete answer of a spam message's modem copy leaves the message.
    EXPECT_TRUE(Command("sms-list modem"));
}

TEST_F(Reception, SpamMovedMessageSurvivesItsDeleteAnswerAndARemoval)
{
    settings.option = SmsReceptionSettings::kSpamFilter;
    settings.saveLocation = 0;
    settings.spamNumbers = {"0199"};
    StartupBatch();
    ASSERT_TRUE(Command("sms-fail 102 1"));   // the modem refuses to delete its copy
    ASSERT_TRUE(Command("sms-incoming 0199 buy"));
    NewMessages();
    ASSERT_EQ(1, Count(2, 3));
    // The user deletes the spam message before anything else happens: nothing refers to it.
    rx.RemoveMessage(g_smsList.GetHeadPosition());
    ExpectTableSound();
    // A header for that slot later files a new message; nothing is overwritten.
    rx.OnDeviceSlotMap(0, std::vector<uint8_t>(25, 0).data());
    Request(91, 0);
    RunAll();
    EXPECT_EQ(1, Count(0, 0));
    ExpectTableSound();
}

TEST_F(Reception, VoiceMailWithAndWithoutText)
{
    tab = 5;
    ASSERT_TRUE(Command("voice-mail 3 0555123"));
    Request(108);
    RunAll();
    ASSERT_EQ(1, Count(2, 5));
    EXPECT_EQ("You've got 3 voice mail.", g_smsList.GetTail().body);
    EXPECT_EQ("0555123", g_smsList.GetTail().from_number);
    EXPECT_EQ(2, g_smsList.GetTail().kind);
    EXPECT_EQ(0, g_unreadSmsCount);
    EXPECT_EQ(5, fills.back());

    settings.option = SmsReceptionSettings::kVoiceMailCentre;
    settings.callCentre = "0100";
    ASSERT_TRUE(Command("voice-mail 1 0555123 Call your mailbox"));
    Request(108);
    RunAll();
    ASSERT_EQ(2, Count(2, 5));
    EXPECT_EQ("Call your mailbox", g_smsList.GetTail().body);
    EXPECT_EQ("0100", g_smsList.GetTail().from_number);

    settings.option = 0;
    ASSERT_TRUE(Command("voice-mail 1 -"));
    Request(108);
    RunAll();
    EXPECT_EQ("", g_smsList.GetTail().from_number);
    // Each notice reached the program's popup with its count.
    EXPECT_EQ((std::vector<int>{3, 1, 1}), voiceMail);
}

TEST_F(Reception, SaveAndDeleteResults)
{
    ASSERT_TRUE(Command("sms-put modem 0 0171 kept"));
    StartupBatch();
    // A save to the modem's unsent box: the answer names the slot.
    CSMSMsg draft;
    draft.storage = 0;
    draft.box = 2;
    draft.body = "draft";
    draft.reference = 4242;
    g_smsList.AddTail(draft);
    sms::SmsSaveHead head{4242, 0, 2, 1};
    ring.push_back(sms::BuildSaveHeader(head, draft.RecipientRecord()));
    ring.push_back(sms::BuildSaveBody(head, "draft"));
    RunAll();
    const POSITION saved = rx.SlotEntry(0, 2, 0);
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ("draft", g_smsList.GetAt(saved).body);
    EXPECT_EQ(1, rx.m_boxCount[0][2]);

    // A refused save removes the message.
    draft.reference = 77;
    g_smsList.AddTail(draft);
    head.reference = 77;
    ASSERT_TRUE(Command("sms-fail 99 1"));
    ring.push_back(sms::BuildSaveHeader(head, draft.RecipientRecord()));
    ring.push_back(sms::BuildSaveBody(head, "draft"));
    RunAll();
    EXPECT_EQ(1, Count(0, 2));

    // A save answer naming a slot the table already holds keeps the entry and reads the box.
    sent.clear();
    std::vector<uint8_t> clash = sms::BuildSaveResult({0, 0, 4242, 0, 0});
    rx.OnSaveResult(clash.data());
    EXPECT_EQ("kept", g_smsList.GetAt(rx.SlotEntry(0, 0, 0)).body);
    EXPECT_EQ(1u, ring.size());
    RunAll();
    EXPECT_EQ(1u, Sent(91).size());
    ExpectTableSound();

    // Delete: refused keeps, accepted removes and counts down.
    ASSERT_TRUE(Command("sms-fail 102 1"));
    ring.push_back(sms::BuildSlotRequest(102, {0, 2, 0}));
    RunAll();
    EXPECT_EQ(1, Count(0, 2));
    ring.push_back(sms::BuildSlotRequest(102, {0, 2, 0}));
    RunAll();
    EXPECT_EQ(0, Count(0, 2));
    EXPECT_EQ(0, rx.m_boxCount[0][2]);
    EXPECT_EQ(nullptr, rx.SlotEntry(0, 2, 0));
    ExpectTableSound();
}

TEST_F(Reception, LinkDownQueuesNothingButCountsTheSlots)
{
    linkUp = false;
    std::vector<uint8_t> map(25, 0);
    map[0] = 0x01;
    map[24] = 0x80;
    rx.OnDeviceSlotMap(1, map.data());
    EXPECT_EQ(2, rx.m_boxCount[0][1]);
    EXPECT_EQ(199, rx.m_lastSlot);
    EXPECT_EQ(0, rx.m_lastStorage);
    EXPECT_EQ(1, rx.m_lastBox);
    EXPECT_TRUE(ring.empty());
}

// Answers naming a storage, box or slot outside the table change nothing.
TEST_F(Reception, OutOfRangeAnswersAreIgnored)
{
    const uint8_t record[76] = {};
    uint8_t text[161] = {3, 'a', 'b', 'c'};
    struct Case {
        int storage, box, slot;
    };
    for (const Case& c : {Case{5, 0, 0}, Case{0, 4, 0}, Case{0, 0, 250}, Case{1, 0, 80}, Case{2, 0, 0}, Case{0, 5, 3}}) {
        SCOPED_TRACE(std::to_string(c.storage) + " " + std::to_string(c.box) + " " + std::to_string(c.slot));
        rx.OnMessageHeader(c.storage, c.box, c.slot, 0, record);
        rx.OnMessageBody(c.storage, c.box, c.slot, text);
        const std::vector<uint8_t> save =
            sms::BuildSaveResult({uint8_t(c.storage), uint8_t(c.box), 0, uint16_t(c.slot), 0});
        rx.OnSaveResult(save.data());
        const std::vector<uint8_t> del = sms::BuildDeleteResult({uint8_t(c.storage), uint8_t(c.box), uint16_t(c.slot), 0});
        rx.OnDeleteResult(del.data());
        if (c.storage > 1 || c.box > 2)   // a box count names no slot
            rx.OnBoxCount(c.storage, c.box, 9);
    }
    rx.OnDeviceSlotMap(4, std::vector<uint8_t>(25, 0xFF).data());
    rx.OnCardSlotMap(200, std::vector<uint8_t>(25, 0xFF).data());
    EXPECT_TRUE(g_smsList.IsEmpty());
    for (const auto& p : ring)
        ADD_FAILURE() << "request " << PacketCode(p.data(), p.size());
    EXPECT_EQ(0, g_unreadSmsCount);
}

TEST(ReceptionText, LineEndsLengthAndZero)
{
    struct Case {
        std::string raw;
        int length;
        std::string body;
    };
    const Case cases[] = {
        {"a\nb\r\nc", 6, "a\r\nb\r\nc"},
        {"a\rb", 3, "a\rb"},
        {std::string("ab\0cd", 5), 5, "ab"},
        {std::string(200, 'x'), 200, std::string(160, 'x')},
        {"abcdef", 3, "abc"},
    };
    for (const Case& c : cases) {
        uint8_t text[1 + 200] = {};
        text[0] = static_cast<uint8_t>(c.length);
        std::copy(c.raw.begin(), c.raw.end(), text + 1);
        EXPECT_EQ(c.body, CSmsReception::BodyText(text).str());
    }
    SmsTimeStamp s;
    s.year = 2024;
    s.month = 3;
    s.day = 7;
    s.hour = 9;
    s.minute = 5;
    s.second = 1;
    EXPECT_EQ("2024-03-07 09:05:01", CSmsReception::TimeText(s).str());
}

TEST(ReceptionText, HeaderOverwritesAnOccupiedSlotWithoutCountingTwice)
{
    g_smsList.RemoveAll();
    g_smsList.m_unreadCount = 0;
    CSmsReception rx;
    uint8_t record[76] = {};
    rx.OnMessageHeader(0, 0, 5, 0, record);
    rx.OnMessageHeader(0, 0, 5, 0, record);
    EXPECT_EQ(1, g_smsList.GetCount());
    EXPECT_EQ(1, g_unreadSmsCount);
    rx.OnMessageHeader(0, 0, 5, 1, record);
    EXPECT_EQ(0, g_unreadSmsCount);
    g_smsList.RemoveAll();
}

} // namespace

// ---- the inbox's commands against the simulator's stores ----------------------------------

namespace {

enum class Op { kDelete, kMarkRead, kMarkUnread, kMove, kCopy, kRestore };

struct CommandCase {
    const char* name;
    const char* body;     // the message the command acts on
    Op op;
    int target;           // storage of a move or copy
    uint8_t saveLocation; // for a restore
    const char* modem;    // the simulator's modem store after it: "box read|unread text", ...
    const char* card;
    const char* list;     // where g_smsList holds the message: "storage/box", ...
    int unread;           // g_unreadSmsCount after it
    std::vector<uint16_t> requests;  // the codes sent for it, in order
};

POSITION PosOf(const char* body)
{
    POSITION found = nullptr;
    for (POSITION at = g_smsList.GetHeadPosition(); at != nullptr; g_smsList.GetNext(at))
        if (g_smsList.GetAt(at).body == body)
            found = at;
    return found;
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : ", ") + p;
    return s;
}

} // namespace

// The modem holds "Welcome" (read) and "Tonight" (unread) in its inbox, the card "Card" in its
// inbox; the PC "Desk" in its inbox and "Cruise" (unread) in the spam box.
TEST_F(Reception, InboxCommandsKeepTheListAndTheStoresInStep)
{
    const CommandCase cases[] = {
        {"delete a modem message", "Welcome", Op::kDelete, 0, 2, "0 unread Tonight", "0 read Card", "", 1, {102}},
        {"delete a PC message", "Desk", Op::kDelete, 0, 2, "0 read Welcome, 0 unread Tonight", "0 read Card", "", 1, {}},
        {"mark a modem message read", "Tonight", Op::kMarkRead, 0, 2, "0 read Welcome, 0 read Tonight",
         "0 read Card", "0/0", 0, {104}},
        {"mark a modem message unread", "Welcome", Op::kMarkUnread, 0, 2, "0 unread Welcome, 0 unread Tonight",
         "0 read Card", "0/0", 2, {104}},
        {"mark a PC message unread", "Desk", Op::kMarkUnread, 0, 2, "0 read Welcome, 0 unread Tonight",
         "0 read Card", "2/0", 2, {}},
        {"move modem to card", "Welcome", Op::kMove, 1, 2, "0 unread Tonight", "0 read Card, 0 read Welcome", "1/0",
         1, {98, 99, 102}},
        {"move PC to modem", "Desk", Op::kMove, 0, 2, "0 read Welcome, 0 unread Tonight, 0 read Desk",
         "0 read Card", "0/0", 1, {98, 99}},
        {"move card to PC", "Card", Op::kMove, 2, 2, "0 read Welcome, 0 unread Tonight", "", "2/0", 1, {102}},
        {"copy card to PC", "Card", Op::kCopy, 2, 2, "0 read Welcome, 0 unread Tonight", "0 read Card", "1/0, 2/0",
         1, {}},
        {"copy modem to card", "Tonight", Op::kCopy, 1, 2, "0 read Welcome, 0 unread Tonight",
         "0 read Card, 0 unread Tonight", "0/0, 1/0", 2, {98, 99}},
        {"restore spam, kept on the PC", "Cruise", Op::kRestore, 0, 2, "0 read Welcome, 0 unread Tonight",
         "0 read Card", "2/0", 2, {}},
        {"restore spam into the modem", "Cruise", Op::kRestore, 0, 0,
         "0 read Welcome, 0 unread Tonight, 0 unread Cruise", "0 read Card", "0/0", 2, {98, 99}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_smsList.RemoveAll();
        rx.ResetState();
        ASSERT_TRUE(Command("sms-clear all"));
        ASSERT_TRUE(Command("sms-put modem 0 0171 Welcome"));
        ASSERT_TRUE(Command("sms-put modem 0 0172 Tonight"));
        ASSERT_TRUE(Command("sms-put card 0 0173 Card"));
        StartupBatch();
        // Put marks inbox messages unread: Welcome and Card are read.
        rx.SetMessageRead(PosOf("Welcome"), true);
        rx.SetMessageRead(PosOf("Card"), true);
        CSMSMsg desk;
        desk.storage = 2;
        desk.box = 0;
        desk.from_number = "0174";
        desk.body = "Desk";
        desk.read = 1;
        g_smsList.AddTail(desk);
        CSMSMsg spam = desk;
        spam.box = 3;
        spam.body = "Cruise";
        spam.read = 0;
        g_smsList.AddTail(spam);
        RunAll();
        g_smsList.CountUnread();
        ASSERT_EQ(1, g_unreadSmsCount);
        settings.saveLocation = c.saveLocation;
        sent.clear();

        const POSITION pos = PosOf(c.body);
        ASSERT_NE(nullptr, pos);
        switch (c.op) {
        case Op::kDelete:
            EXPECT_TRUE(rx.DeleteMessage(pos));
            break;
        case Op::kMarkRead:
        case Op::kMarkUnread:
            EXPECT_TRUE(rx.SetMessageRead(pos, c.op == Op::kMarkRead));
            break;
        case Op::kMove:
        case Op::kCopy:
            EXPECT_NE(CSmsReception::Transfer::kNotSaved, rx.TransferMessage(pos, c.target, c.op == Op::kMove));
            break;
        case Op::kRestore:
            EXPECT_NE(CSmsReception::Transfer::kSkipped, rx.RestoreToInbox(pos));
            break;
        }
        RunAll();

        std::vector<uint16_t> codes;
        for (const auto& p : sent)
            codes.push_back(PacketCode(p.data(), p.size()));
        EXPECT_EQ(c.requests, codes);
        auto store = [&](const char* storage) {
            std::vector<std::string> lines;
            for (const std::string& l : Store(storage)) {   // "box slot read number | text"
                std::istringstream in(l);
                std::string box, slot, read;
                in >> box >> slot >> read;
                lines.push_back(box + " " + read + " " + l.substr(l.find(" | ") + 3));
            }
            return Joined(lines);
        };
        EXPECT_EQ(c.modem, store("modem"));
        EXPECT_EQ(c.card, store("card"));
        std::vector<std::string> places;
        for (POSITION at = g_smsList.GetHeadPosition(); at != nullptr;) {
            const CSMSMsg& m = g_smsList.GetNext(at);
            if (m.body == c.body)
                places.push_back(std::to_string(m.storage) + "/" + std::to_string(m.box));
        }
        EXPECT_EQ(c.list, Joined(places));
        EXPECT_EQ(c.unread, g_unreadSmsCount);
        EXPECT_EQ(0, refused);
        ExpectTableSound();
    }
}

// A move removes its source only once the modem kept the copy: a refused save leaves the
// message where it was (on the PC, or in the modem's store), and the user is told.
TEST_F(Reception, RefusedSaveKeepsAMovedMessageWhereItWas)
{
    ASSERT_TRUE(Command("sms-put modem 0 0171 Welcome"));
    StartupBatch();
    CSMSMsg desk;
    desk.storage = 2;
    desk.box = 1;
    desk.to_number = "0174";
    desk.body = "Desk";
    desk.read = 1;
    g_smsList.AddTail(desk);
    const POSITION pc = g_smsList.GetTailPosition();
    const POSITION modemMsg = rx.SlotEntry(0, 0, 0);
    ASSERT_NE(nullptr, modemMsg);

    ASSERT_TRUE(Command("sms-fail 99 1 2"));
    EXPECT_EQ(CSmsReception::Transfer::kWaiting, rx.TransferMessage(pc, 1, true));
    EXPECT_EQ(CSmsReception::Transfer::kWaiting, rx.TransferMessage(modemMsg, 1, true));
    EXPECT_TRUE(rx.IsMoving(pc));
    // A second move of a message already on its way is not started.
    EXPECT_EQ(CSmsReception::Transfer::kSkipped, rx.TransferMessage(pc, 0, true));
    RunAll();
    EXPECT_EQ(2, refused);
    EXPECT_TRUE(Sent(102).empty());
    EXPECT_EQ(1, Count(2, 1));
    EXPECT_EQ(1, Count(0, 0));
    EXPECT_EQ(0, Count(1, 0) + Count(1, 1));
    EXPECT_EQ(1u, Store("modem").size());
    EXPECT_TRUE(Store("card").empty());
    EXPECT_FALSE(rx.IsMoving(pc));
    ExpectTableSound();
    // A refused copy goes, and the user is told of it too.
    ASSERT_TRUE(Command("sms-fail 99 1"));
    EXPECT_EQ(CSmsReception::Transfer::kWaiting, rx.TransferMessage(pc, 0, false));
    RunAll();
    EXPECT_EQ(3, refused);
    EXPECT_EQ(2, g_smsList.GetCount());

    // The link down: nothing is stored, and no copy stays in the list for the next save to drop.
    linkUp = false;
    EXPECT_EQ(CSmsReception::Transfer::kNotSaved, rx.TransferMessage(pc, 0, true));
    EXPECT_EQ(CSmsReception::Transfer::kNotSaved, rx.TransferMessage(pc, 1, false));
    EXPECT_EQ(2, g_smsList.GetCount());
    EXPECT_EQ(1, Count(2, 1));
    linkUp = true;

    // The source deleted while its move waits: the answer files the copy and touches nothing else.
    EXPECT_EQ(CSmsReception::Transfer::kWaiting, rx.TransferMessage(pc, 0, true));
    EXPECT_TRUE(rx.DeleteMessage(pc));
    RunAll();
    EXPECT_EQ(0, Count(2, 1));
    EXPECT_EQ(1, Count(0, 1));
    EXPECT_EQ(2u, Store("modem").size());
    ExpectTableSound();

    // The source taken from the list behind the reception's back while its move waits (a
    // handed-over message sent to its last recipient), and a new message filed meanwhile: the
    // answer changes neither.
    desk.to_number = "0175";
    g_smsList.AddTail(desk);
    const POSITION handed = g_smsList.GetTailPosition();
    EXPECT_EQ(CSmsReception::Transfer::kWaiting, rx.TransferMessage(handed, 0, true));
    g_smsList.RemoveAt(handed);
    desk.to_number = "0176";
    desk.body = "Newer";
    g_smsList.AddTail(desk);
    RunAll();
    int newer = 0;
    for (POSITION p = g_smsList.GetHeadPosition(); p != nullptr;) {
        const CSMSMsg& m = g_smsList.GetNext(p);
        if (m.body != "Newer")
            continue;
        ++newer;
        EXPECT_EQ(m.storage, 2) << "the new message was taken for the moved one";
        EXPECT_EQ(m.to_number, "0176");
    }
    EXPECT_EQ(newer, 1);
    EXPECT_EQ(1, Count(2, 1));
}

TEST_F(Reception, RoomForMovesAndCopies)
{
    rx.m_boxCount[0][0] = 198;
    rx.m_boxCount[1][1] = 9;
    rx.m_boxCapacity[1] = 10;
    const struct {
        int target, box, count;
        bool fits;
    } cases[] = {
        {0, 0, 2, true}, {0, 0, 3, false}, {1, 1, 1, true}, {1, 1, 2, false}, {1, 0, 1, false},
        {2, 3, 500, true}, {0, 3, 1, false}, {1, 5, 1, false}, {0, -1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fits, rx.HasRoom(c.target, c.box, c.count)) << c.target << " " << c.box << " " << c.count;
}
