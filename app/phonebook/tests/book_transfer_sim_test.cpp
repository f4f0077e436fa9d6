// Copy and move between the PC, the modem's memory and the card, and the group commands,
// against the simulator's own phone-book handlers: requests go out one at a time as the link
// sends them, the simulator's answers come back as the main window hands them on, and the
// simulator's books are compared with g_phoneBook afterwards.
#include "book_transfer.h"
#include "group_ops.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "book_records.h"
#include "control.h"
#include "modem.h"
#include "packet_header.h"
#include "proto_requests.h"
#include "tests/no_line.h"

namespace {

// The form's side: slot table and counters kept from the answers, the user's answers scripted.
class Host : public ITransferHost {
public:
    int BookCount(int selector) const override { return count[selector]; }
    int CardCapacity() const override { return capacity; }
    int FindFreeSlot(int selector, int from) const override
    {
        const int limit = selector == 0 ? 200 : capacity;
        for (int s = from; s < limit; ++s)
            if (!used[selector][s])
                return s;
        return limit;
    }
    void MarkSlotSent(int selector, int slot) override { used[selector][slot] = true; }
    bool IsNumberRegistered(int storage, const CString& number) const override
    {
        if (number.IsEmpty())
            return false;
        for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;) {
            const CPerson& p = g_phoneBook.GetNext(pos);
            if (p.m_storage == storage && (p.m_mobile == number || p.m_home == number || p.m_office == number))
                return true;
        }
        return false;
    }
    bool RequestDelete(int selector, int slot) override
    {
        return queue(MakeDeleteBookEntry(static_cast<uint8_t>(selector), static_cast<uint16_t>(slot)));
    }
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
    CString DeviceFullText() const override { return "device full"; }

    std::function<bool(const std::vector<uint8_t>&)> queue;
    bool used[2][250] = {};
    int count[2] = {};
    int capacity = 250;
    int fieldAnswer = 1;
    bool confirmAnswer = true;
    std::vector<std::string> asked;
    std::vector<std::string> told;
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
        host.queue = [this](const std::vector<uint8_t>& p) {
            if (!linkUp)
                return false;
            ring.push_back(p);
            return true;
        };
        CPersonList::SetRequestQueue([this](const std::vector<uint8_t>& p, uint32_t) { return host.queue(p); });
        g_phoneBook.RemoveAll();
        // Empty simulator books with the whole card.
        EXPECT_TRUE(Command("set card_book 1"));
        EXPECT_TRUE(Command("set card_book_capacity 250"));
        for (int sel = 0; sel < 2; ++sel)
            for (const std::string& line : SimBook(sel))
                ring.push_back(MakeDeleteBookEntry(static_cast<uint8_t>(sel), static_cast<uint16_t>(std::stoi(line))));
        RunAll();
        for (int i = 0; i < kPhoneBookGroups; ++i)
            groups.m_groupNames[i].Empty();
        groups.m_groupNames[0] = "Default";
    }
    ~BookTransfer() override
    {
        CPersonList::SetRequestQueue(nullptr);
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
    // A contact put into the simulator and into g_phoneBook, as a read of the book leaves it.
    POSITION Stored(int storage, const char* name, const char* mobile, int slot)
    {
        EXPECT_TRUE(Command(std::string("book-put ") + (storage == 1 ? "device " : "card ") + std::to_string(slot) + " " +
                            name + " " + mobile));
        host.used[storage - 1][slot] = true;
        ++host.count[storage - 1];
        return g_phoneBook.AddTail(Contact(storage, name, mobile, slot));
    }
    // Sends the queued requests one at a time; each answer goes where the main window sends it.
    void RunAll()
    {
        while (!ring.empty()) {
            const std::vector<uint8_t> req = ring.front();
            ring.pop_front();
            const uint16_t code = PacketCode(req.data(), req.size());
            codes.push_back(code);
            const HandlerRegistry::Entry* e = HandlerRegistry::Find(code);
            ASSERT_NE(nullptr, e) << code;
            Answers out;
            e->handler(state, req.data(), req.size(), out);
            for (const std::vector<uint8_t>& a : out.packets)
                Answer(PacketCode(a.data(), a.size()), a);
        }
    }
    // What the phone book's answer handlers do with the results (the synchronisation's part).
    void Answer(uint16_t code, const std::vector<uint8_t>& a)
    {
        book::WriteResult r;
        if (code >= 64 && code <= 66 && book::ParseWriteAnswer(a.data(), a.size(), &r)) {
            if (r.result != 0) {
                host.used[r.selector][r.slot] = false;
                RemoveContact(r.selector + 1, r.slot);
            } else if (code == 64 && r.editFlag == 0) {
                ++host.count[r.selector];
            }
            if (transfer.OnWriteAnswer(host, r.selector, r.slot, code, r.result == 0))
                ++refills;
        } else if (code == 70 && book::ParseDeleteAnswer(a.data(), a.size(), &r) && r.result == 0) {
            host.used[r.selector][r.slot] = false;
            --host.count[r.selector];
            RemoveContact(r.selector + 1, r.slot);
        }
    }
    void RemoveContact(int storage, int slot)
    {
        for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;) {
            const POSITION at = pos;
            const CPerson& p = g_phoneBook.GetNext(pos);
            if (p.m_storage == storage && p.m_slot == slot) {
                g_phoneBook.RemoveAt(at);
                return;
            }
        }
    }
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

    ModemState state;
    Modem modem{state};
    NoLine line_;
    std::deque<std::vector<uint8_t>> ring;
    std::vector<uint16_t> codes;
    bool linkUp = true;
    int refills = 0;
    Host host;
    CContactTransfer transfer;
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
        {"move PC to device, memo refused", 0, 1, true, 66, {"0:0:Ann:111::"}, {"*"}, {}},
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
        for (int sel = 0; sel < 2; ++sel)
            for (const std::string& line : SimBook(sel)) {
                ring.push_back(MakeDeleteBookEntry(static_cast<uint8_t>(sel), static_cast<uint16_t>(std::stoi(line))));
                RunAll();
            }
        host = Host();
        host.queue = [this](const std::vector<uint8_t>& p) {
            ring.push_back(p);
            return true;
        };
        const POSITION ann =
            c.source == 0 ? g_phoneBook.AddTail(Contact(0, "Ann", "111")) : Stored(c.source, "Ann", "111", 7);
        if (c.failCode != 0)
            ASSERT_TRUE(Command("book-fail " + std::to_string(c.failCode) + " 1"));
        const TransferResult r = transfer.Run(host, {{ann, true}}, nullptr, c.target, c.move);
        EXPECT_EQ(1, r.handled);
        RunAll();
        EXPECT_EQ(c.book, Book());
        if (c.device != Lines{"*"})
            EXPECT_EQ(c.device, SimBook(0));
        if (c.card != Lines{"*"})
            EXPECT_EQ(c.card, SimBook(1));
        EXPECT_EQ(0u, transfer.PendingMoves());
        EXPECT_TRUE(host.told.empty());
    }
}

TEST_F(BookTransfer, CardCapacityIsCheckedBeforeAnythingIsSent)
{
    host.count[1] = 248;
    host.capacity = 250;
    const POSITION a = g_phoneBook.AddTail(Contact(0, "A", "1"));
    const POSITION b = g_phoneBook.AddTail(Contact(0, "B", "2"));
    const POSITION c = g_phoneBook.AddTail(Contact(0, "C", "3"));
    TransferResult r = transfer.Run(host, {{a, true}, {b, true}, {c, true}}, nullptr, 2, false);
    EXPECT_EQ(0, r.handled);
    EXPECT_EQ(host.told, Lines{CContactTransfer::kCardFull});
    EXPECT_TRUE(ring.empty());
    // Two fit: they go to the two lowest free card slots (slot 0 is taken).
    host.used[1][0] = true;
    r = transfer.Run(host, {{a, true}, {b, true}, {c, false}}, nullptr, 2, false);
    EXPECT_EQ(2, r.handled);
    RunAll();
    EXPECT_EQ(SimBook(1), (Lines{"1 0 B | 2", "2 0 A | 1"}));
}

// A card contact going to the PC asks where its number goes; Cancel stops, on both paths.
TEST_F(BookTransfer, FieldChoiceAndItsCancel)
{
    const POSITION card = Stored(2, "Cara", "555", 4);
    host.fieldAnswer = 0;
    EXPECT_EQ(0, transfer.Run(host, {{card, true}}, nullptr, 0, true).handled);
    EXPECT_EQ(0, transfer.Run(host, {{card, false}}, card, 0, false).handled);
    EXPECT_EQ(host.asked, (Lines{CContactTransfer::kMoveQuestion, CContactTransfer::kCopyQuestion}));
    EXPECT_EQ(Book(), Lines{"2:4:Cara:555::"});
    EXPECT_TRUE(ring.empty());

    // Choice 3: the number becomes the office number; the card slot is deleted.
    host.fieldAnswer = 3;
    EXPECT_EQ(1, transfer.Run(host, {{card, true}}, nullptr, 0, true).handled);
    RunAll();
    EXPECT_EQ(Book(), Lines{"0:0:Cara:::555"});
    EXPECT_TRUE(SimBook(1).empty());

    // The single selected card contact moved to the device asks nothing.
    host.asked.clear();
    const POSITION other = Stored(2, "Cid", "777", 5);
    EXPECT_EQ(1, transfer.Run(host, {{other, false}}, other, 1, true).handled);
    RunAll();
    EXPECT_TRUE(host.asked.empty());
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
    host.confirmAnswer = false;
    EXPECT_EQ(0, transfer.Run(host, {{pos, true}}, nullptr, 2, true).handled);
    ASSERT_EQ(1u, host.asked.size());
    EXPECT_NE(std::string::npos, host.asked[0].find("will not be on the card: Office, Memo.")) << host.asked[0];
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(SimBook(0).size(), 1u);

    host.confirmAnswer = true;
    EXPECT_EQ(1, transfer.Run(host, {{pos, true}}, nullptr, 2, false).handled);
    RunAll();
    EXPECT_EQ(SimBook(1), Lines{"0 0 Dora | 222"}); // the home number is the card's number
}

TEST_F(BookTransfer, RegisteredNumbersAreLeftOutAndALostLinkKeepsTheSource)
{
    Stored(1, "Old", "111", 3);
    const POSITION a = g_phoneBook.AddTail(Contact(0, "Ann", "111"));
    const POSITION b = g_phoneBook.AddTail(Contact(0, "Bob", "222"));
    EXPECT_EQ(1, transfer.Run(host, {{a, true}, {b, true}}, nullptr, 1, true).handled);
    EXPECT_EQ(host.told, Lines{"Registered number : 111"});
    // The link goes before the modem answers: the moved contact's source stays on the PC.
    transfer.OnLinkDown();
    ring.clear();
    EXPECT_EQ(0u, transfer.PendingMoves());
    EXPECT_EQ(Book(), (Lines{"1:3:Old:111::", "0:0:Ann:111::", "0:0:Bob:222::", "1:0:Bob:222::"}));

    // A link that is down takes nothing: nothing is added, nothing leaves.
    linkUp = false;
    const TransferResult r = transfer.Run(host, {{b, false}}, b, 2, true);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(4u, Book().size());
}

// Groups: a deleted group's contacts are regrouped on the modem and the card as well, and the
// card's name is emptied; names the group file cannot hold are refused; a cancelled rename
// keeps the name.
TEST_F(BookTransfer, GroupsReachTheModem)
{
    const auto write = [this](int index, const CString& name) {
        return host.queue(MakeWriteCardGroupName(static_cast<uint8_t>(index), name.GetString()));
    };
    const auto mark = [this](int selector, int slot) { host.MarkSlotSent(selector, slot); };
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
