// Copy and move between the PC, the modem's memory and the card, and the group commands,
// against the simulator's own phone-book handlers: requests go out one at a time as the link
// sends them, the simulator's answers come back as the main window hands them on, and the
// simulator's books are compared with g_phoneBook afterwards.
#include "book_transfer.h"
#include "group_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "../../protocol/tests/recording_sink.h"
#include "book_records.h"
#include "proto_codes.h"
#include "control.h"
#include "modem.h"
#include "packet_header.h"
#include "proto_requests.h"
#include "tests/no_line.h"

namespace {

// The phone book's real copy, move and synchronisation classes; only the user's answers are
// scripted.
class Books : public CPhoneBookTransfers {
public:
    int fieldAnswer = 1;
    bool confirmAnswer = true;
    std::vector<std::string> asked;
    std::vector<std::string> told;

protected:
    int ChooseField(const CString& question) override
    {
        asked.push_back(question.GetString());
        return fieldAnswer;
    }
    bool Confirm(const CString& question) override
    {
        asked.push_back(question.GetString());
        return confirmAnswer;
    }
    void Tell(const CString& text) override { told.push_back(text.GetString()); }
};

// The link's events go to the phone book, the way the main window hands them to its form.
class ToBooks : public RecordingSink {
public:
    explicit ToBooks(CPhoneBookTransfers& books) : m_books(books) {}
    void SendEvent(uint32_t code, intptr_t lParam) override { m_books.OnDeviceEvent(code, lParam); }

private:
    CPhoneBookTransfers& m_books;
};

CPerson Contact(int storage, const char* name, const char* mobile, int slot = 0)
{
    CPerson p;
    p.m_storage = storage;
    p.m_name = name;
    p.m_mobile = mobile;
    p.m_slot = static_cast<WORD>(slot);
    return p;
}

class BookTransfer : public ::testing::Test {
protected:
    BookTransfer()
    {
        const auto queue = [this](const std::vector<uint8_t>& p) {
            if (!linkUp)
                return false;
            ring.push_back(p);
            return true;
        };
        CPersonList::SetRequestQueue([queue](const std::vector<uint8_t>& p, uint32_t) { return queue(p); });
        CPhoneBookSync::SetRequestQueue(queue);
        CPhoneBookSync::SetLinkUpCheck([this] { return linkUp; });
        g_phoneBook.RemoveAll();
        // Empty simulator books with the whole card, read as the link's start reads them.
        EXPECT_TRUE(Command("set card_book 1"));
        EXPECT_TRUE(Command("set card_book_capacity 250"));
        EmptySimulatorBooks();
        for (int i = 0; i < kPhoneBookGroups; ++i)
            groups.m_groupNames[i].Empty();
        groups.m_groupNames[0] = "Default";
    }
    ~BookTransfer() override
    {
        CPersonList::SetRequestQueue(nullptr);
        CPhoneBookSync::SetRequestQueue(nullptr);
        CPhoneBookSync::SetLinkUpCheck(nullptr);
        g_phoneBook.RemoveAll();
    }

    bool Command(const std::string& line)
    {
        SimContext ctx{state, modem, line_, 0};
        std::vector<std::string> r = ExecuteCommandLine(ctx, line);
        return !r.empty() && r.back() == "ok";
    }
    // "slot group name | mobile" of each used slot of the simulator's book.
    std::vector<std::string> SimBook(int selector)
    {
        SimContext ctx{state, modem, line_, 0};
        std::vector<std::string> r = ExecuteCommandLine(ctx, selector == 0 ? "book-list device" : "book-list card");
        if (!r.empty() && r.back() == "ok")
            r.pop_back();
        return r;
    }
    void EmptySimulatorBooks()
    {
        for (int sel = 0; sel < 2; ++sel)
            for (const std::string& line : SimBook(sel))
                ring.push_back(MakeDeleteBookEntry(static_cast<uint8_t>(sel), static_cast<uint16_t>(std::stoi(line))));
        RunAll();
        ReadBooks();
    }
    // Both books read from the simulator as the link's start reads them.
    void ReadBooks()
    {
        ring.push_back(MakeHeaderOnly(kReqCardBookCapacity));
        ring.push_back(MakeHeaderOnly(kReqDeviceBookMap));
        ring.push_back(MakeHeaderOnly(kReqCardBookMap));
        RunAll();
    }
    // A contact put into the simulator's book and read from there into g_phoneBook.
    POSITION Stored(int storage, const char* name, const char* mobile, int slot)
    {
        EXPECT_TRUE(Command(std::string("book-put ") + (storage == 1 ? "device " : "card ") + std::to_string(slot) + " " +
                            name + " " + mobile));
        ring.push_back(MakeHeaderOnly(storage == 1 ? kReqDeviceBookMap : kReqCardBookMap));
        RunAll();
        return books.FindContact(storage, slot);
    }
    // Sends the queued requests one at a time; each answer goes where the main window sends it.
    void RunAll()
    {
        while (!ring.empty()) {
            const std::vector<uint8_t> req = ring.front();
            ring.pop_front();
            const uint16_t code = PacketCode(req.data(), req.size());
            const HandlerRegistry::Entry* e = HandlerRegistry::Find(code);
            ASSERT_NE(nullptr, e) << code;
            Answers out;
            e->handler(state, req.data(), req.size(), out);
            for (const std::vector<uint8_t>& a : out.packets)
                Answer(PacketCode(a.data(), a.size()), a);
        }
    }
    // Each answer goes through the link's answer handling to the phone book's own event
    // handling, as in the program.
    void Answer(uint16_t, const std::vector<uint8_t>& a) { link.Dispatch(a.data(), a.size()); }
    // g_phoneBook as "storage:slot:name:mobile:home:office" lines.
    std::vector<std::string> Book() const
    {
        std::vector<std::string> out;
        for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;) {
            const CPerson& p = g_phoneBook.GetNext(pos);
            std::ostringstream s;
            s << p.m_storage << ":" << (p.m_storage == 0 ? 0 : p.m_slot) << ":" << p.m_name.GetString() << ":"
              << p.m_mobile.GetString() << ":" << p.m_home.GetString() << ":" << p.m_office.GetString();
            out.push_back(s.str());
        }
        return out;
    }
    std::string GroupOnCard(int index)
    {
        Answers out;
        const std::vector<uint8_t> req = MakeReadCardGroupName(static_cast<uint8_t>(index));
        HandlerRegistry::Find(72)->handler(state, req.data(), req.size(), out);
        uint8_t i = 0, status = 0;
        std::string name;
        EXPECT_TRUE(book::ParseGroupReadAnswer(out.packets.at(0).data(), out.packets.at(0).size(), &i, &name, &status));
        return name;
    }
    TransferResult Run(const std::vector<TransferRow>& rows, POSITION selected, int target, bool move)
    {
        return books.Transfer(rows, selected, target, move);
    }

    ModemState state;
    Modem modem{state};
    NoLine line_;
    std::deque<std::vector<uint8_t>> ring;
    bool linkUp = true;
    Books books;
    ToBooks sink{books};
    CDeviceAnswers link{sink};
    CPhoneBookGroups groups;
};

using Lines = std::vector<std::string>;

// One contact, checked, from each source to each target, with the modem accepting or refusing
// the write: a move removes its source only after the target holds the contact.
TEST_F(BookTransfer, CopyAndMoveTable)
{
    const struct Case {
        const char* what;
        int source;
        int target;
        bool move;
        int failCode;      // the write request the simulator refuses (0: none)
        Lines book;        // g_phoneBook afterwards
        Lines device;      // the simulator's books afterwards ({"*"}: not looked at, as the
        Lines card;        // simulator's refusal is in its answer only)
    } cases[] = {
        {"copy PC to device", 0, 1, false, 0, {"0:0:Ann:111::", "1:0:Ann:111::"}, {"0 0 Ann | 111"}, {}},
        {"move PC to device", 0, 1, true, 0, {"1:0:Ann:111::"}, {"0 0 Ann | 111"}, {}},
        {"move PC to device, main part refused", 0, 1, true, 64, {"0:0:Ann:111::"}, {"*"}, {}},
        // The modem kept the main part: the list reads it back and shows what the modem holds.
        {"move PC to device, memo refused", 0, 1, true, 66, {"0:0:Ann:111::", "1:0:Ann:111::"}, {"0 0 Ann | 111"}, {}},
        {"move PC to card", 0, 2, true, 0, {"2:0:Ann:111::"}, {}, {"0 0 Ann | 111"}},
        {"move device to card", 1, 2, true, 0, {"2:0:Ann:111::"}, {}, {"0 0 Ann | 111"}},
        {"move device to card, refused", 1, 2, true, 64, {"1:7:Ann:111::"}, {"7 0 Ann | 111"}, {"*"}},
        {"move card to device", 2, 1, true, 0, {"1:0:Ann:111::"}, {"0 0 Ann | 111"}, {}},
        {"move device to PC", 1, 0, true, 0, {"0:0:Ann:111::"}, {}, {}},
        {"copy card to PC", 2, 0, false, 0, {"2:7:Ann:111::", "0:0:Ann:111::"}, {}, {"7 0 Ann | 111"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_phoneBook.RemoveAll();
        EmptySimulatorBooks();
        books.told.clear();
        const POSITION ann =
            c.source == 0 ? g_phoneBook.AddTail(Contact(0, "Ann", "111")) : Stored(c.source, "Ann", "111", 7);
        if (c.failCode != 0)
            ASSERT_TRUE(Command("book-fail " + std::to_string(c.failCode) + " 1"));
        const TransferResult r = Run({{ann, true}}, nullptr, c.target, c.move);
        EXPECT_EQ(1, r.handled);
        RunAll();
        EXPECT_EQ(c.book, Book());
        if (c.device != Lines{"*"})
            EXPECT_EQ(c.device, SimBook(0));
        if (c.card != Lines{"*"})
            EXPECT_EQ(c.card, SimBook(1));
        EXPECT_EQ(0u, books.PendingMoves());
        EXPECT_TRUE(books.told.empty());
    }
}

TEST_F(BookTransfer, CardCapacityIsCheckedBeforeAnythingIsSent)
{
    // 248 of the card's 250 slots are taken: slots 0 and 1 are free.
    for (int slot = 2; slot < 250; ++slot)
        ASSERT_TRUE(Command("book-put card " + std::to_string(slot) + " N" + std::to_string(slot) + " 9" +
                            std::to_string(slot)));
    ReadBooks();
    ASSERT_EQ(248, books.m_cardCount);
    const POSITION a = g_phoneBook.AddTail(Contact(0, "A", "1"));
    const POSITION b = g_phoneBook.AddTail(Contact(0, "B", "2"));
    const POSITION c = g_phoneBook.AddTail(Contact(0, "C", "3"));
    TransferResult r = Run({{a, true}, {b, true}, {c, true}}, nullptr, 2, false);
    EXPECT_EQ(0, r.handled);
    EXPECT_EQ(books.told, Lines{CContactTransfer::kCardFull});
    EXPECT_TRUE(ring.empty());
    // Two fit: they go to the two free card slots.
    r = Run({{a, true}, {b, true}, {c, false}}, nullptr, 2, false);
    EXPECT_EQ(2, r.handled);
    RunAll();
    const Lines card = SimBook(1);
    ASSERT_EQ(250u, card.size());
    EXPECT_EQ((Lines{card[0], card[1]}), (Lines{"0 0 B | 2", "1 0 A | 1"}));
    EXPECT_EQ(250, books.m_cardCount);
}

// A card contact going to the PC asks where its number goes; Cancel stops, on both paths.
TEST_F(BookTransfer, FieldChoiceAndItsCancel)
{
    const POSITION card = Stored(2, "Cara", "555", 4);
    books.fieldAnswer = 0;
    EXPECT_EQ(0, Run({{card, true}}, nullptr, 0, true).handled);
    EXPECT_EQ(0, Run({{card, false}}, card, 0, false).handled);
    EXPECT_EQ(books.asked, (Lines{CContactTransfer::kMoveQuestion, CContactTransfer::kCopyQuestion}));
    EXPECT_EQ(Book(), Lines{"2:4:Cara:555::"});
    EXPECT_TRUE(ring.empty());

    // Choice 3: the number becomes the office number; the card slot is deleted.
    books.fieldAnswer = 3;
    EXPECT_EQ(1, Run({{card, true}}, nullptr, 0, true).handled);
    RunAll();
    EXPECT_EQ(Book(), Lines{"0:0:Cara:::555"});
    EXPECT_TRUE(SimBook(1).empty());

    // The single selected card contact moved to the device asks nothing.
    books.asked.clear();
    const POSITION other = Stored(2, "Cid", "777", 5);
    EXPECT_EQ(1, Run({{other, false}}, other, 1, true).handled);
    RunAll();
    EXPECT_TRUE(books.asked.empty());
    EXPECT_EQ(SimBook(0), Lines{"0 0 Cid | 777"});
}

// Fields the card cannot keep are named before anything is written; Cancel writes nothing.
TEST_F(BookTransfer, CardLossesAreToldFirst)
{
    CPerson dev = Contact(1, "Dora", "", 9);
    dev.m_home = "222";
    dev.m_office = "333";
    dev.m_memo = "gate code";
    Stored(1, "Dora", "222", 9);
    g_phoneBook.RemoveTail();
    const POSITION pos = g_phoneBook.AddTail(dev);
    books.confirmAnswer = false;
    EXPECT_EQ(0, Run({{pos, true}}, nullptr, 2, true).handled);
    ASSERT_EQ(1u, books.asked.size());
    EXPECT_NE(std::string::npos, books.asked[0].find("will not be on the card: Office, Memo.")) << books.asked[0];
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(SimBook(0).size(), 1u);

    books.confirmAnswer = true;
    g_phoneBook.GetAt(pos).m_text64b = "gate at the back";
    EXPECT_EQ(1, Run({{pos, true}}, nullptr, 2, false).handled);
    RunAll();
    EXPECT_EQ(SimBook(1), Lines{"0 0 Dora | 222"}); // the home number is the card's number
    // The card gets the default group and an empty text.
    SimContext ctx{state, modem, line_, 0};
    const Lines full = ExecuteCommandLine(ctx, "book-list card full");
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(std::string::npos, full[0].find("gate")) << full[0];
}

TEST_F(BookTransfer, RegisteredNumbersAreLeftOutAndALostLinkKeepsTheSource)
{
    Stored(1, "Old", "111", 3);
    const POSITION a = g_phoneBook.AddTail(Contact(0, "Ann", "111"));
    const POSITION b = g_phoneBook.AddTail(Contact(0, "Bob", "222"));
    EXPECT_EQ(1, Run({{a, true}, {b, true}}, nullptr, 1, true).handled);
    EXPECT_EQ(books.told, Lines{"Registered number : 111"});
    // The link goes before the modem answers: the moved contact's source stays on the PC.
    books.ForgetMoves();
    ring.clear();
    EXPECT_EQ(0u, books.PendingMoves());
    EXPECT_EQ(Book(), (Lines{"1:3:Old:111::", "0:0:Ann:111::", "0:0:Bob:222::", "1:0:Bob:222::"}));

    // A link that is down takes nothing: nothing is added, nothing leaves.
    linkUp = false;
    const TransferResult r = Run({{b, false}}, b, 2, true);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(4u, Book().size());
}

// Groups: a deleted group's contacts are regrouped on the modem and the card as well, and the
// card's name is emptied; names the group file cannot hold are refused; a cancelled rename
// keeps the name.
TEST_F(BookTransfer, GroupsReachTheModem)
{
    const auto write = [this](int index, const CString& name) {
        ring.push_back(MakeWriteCardGroupName(static_cast<uint8_t>(index), name.GetString()));
        return true;
    };
    const auto mark = [this](int selector, int slot) { books.MarkSlotSent(selector, slot); };
    GroupNameProblem problem = GroupNameProblem::Ok;
    const int club = CreateGroup(groups, "Club", write, &problem);
    ASSERT_EQ(1, club);
    EXPECT_EQ(-1, CreateGroup(groups, "Club", write, &problem));
    EXPECT_EQ(GroupNameProblem::Taken, problem);
    EXPECT_EQ(-1, CreateGroup(groups, "A,B", write, &problem));
    EXPECT_EQ(GroupNameProblem::Forbidden, problem);
    EXPECT_FALSE(RenameGroup(groups, club, "", write));        // cancelled edit
    EXPECT_FALSE(RenameGroup(groups, club, "Two\r\nlines", write, &problem));
    EXPECT_EQ(GroupNameProblem::Forbidden, problem);
    EXPECT_FALSE(RenameGroup(groups, 0, "Mine", write));       // the default group keeps its name
    EXPECT_TRUE(RenameGroup(groups, club, "Chess club", write));
    // The tree's label edit works on the bare name, also one that holds brackets itself.
    EXPECT_STREQ("Chess club (2)", GroupLabel("Chess club", 2));
    EXPECT_STREQ("Chess club", GroupNameFromLabel(GroupLabel("Chess club", 12)));
    EXPECT_STREQ("A (b)", GroupNameFromLabel(GroupLabel("A (b)", 0)));
    EXPECT_STREQ("New group", GroupNameFromLabel("New group"));
    RunAll();
    EXPECT_EQ("Chess club", GroupOnCard(club));

    // Contacts dropped on the group: the device contact is written again, the card one stays.
    const POSITION pc = g_phoneBook.AddTail(Contact(0, "Pia", "1"));
    const POSITION dev = Stored(1, "Dan", "2", 4);
    const POSITION card = Stored(2, "Cal", "3", 6);
    EXPECT_EQ(0, MoveContactsToGroup(g_phoneBook, {pc, dev, card}, club, "Chess club", mark));
    RunAll();
    EXPECT_EQ(SimBook(0), Lines{"4 1 Dan | 2"});
    g_phoneBook.GetAt(card).m_groupIndex = club; // a card contact read with that group
    ASSERT_TRUE(Command("book-put card 6 Cal 3"));
    EXPECT_EQ(GroupRecipients(g_phoneBook, club, -1), (std::vector<CString>{"1 (Pia)", "2 (Dan)", "3 (Cal)"}));
    EXPECT_EQ(GroupRecipients(g_phoneBook, club, 0), (std::vector<CString>{"1 (Pia)"}));

    EXPECT_EQ(-1, DeleteGroup(g_phoneBook, groups, 0, write, mark));
    EXPECT_EQ(3, DeleteGroup(g_phoneBook, groups, club, write, mark));
    RunAll();
    EXPECT_EQ(SimBook(0), Lines{"4 0 Dan | 2"});
    EXPECT_EQ(SimBook(1), Lines{"6 0 Cal | 3"});
    EXPECT_EQ("", GroupOnCard(club));
    EXPECT_TRUE(groups.m_groupNames[club].IsEmpty());
    for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;)
        EXPECT_EQ(0, g_phoneBook.GetNext(pos).m_groupIndex);
}

} // namespace
