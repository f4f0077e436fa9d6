// The synchronisation rules against a recording request queue: which reads go out, what the
// answers leave in the list, the slot table and the counters, and what the view is told.
// Answers the modem should never send (a selector or slot out of range, a record whose slot
// field disagrees, stale copies) are checked too.
#include "book_sync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives CPhoneBookSync by calling its answer handlers directly, with no modem behind it. The
// fixture installs a request queue that parses each outgoing request into sent, and RecordingSync
// writes its callbacks into told, so tests compare both in exact order. Helpers build slot maps
// and encoded records, which Entry and DeviceEntry feed in as answers. Books are numbered 0 for
// the device and 1 for the card, while the contacts read from them carry storage 1 and 2. The
// queue is shared static state, so it is installed before each test and removed after it.
struct Request {
    uint16_t code;
    int book;
    int slot;
    bool operator==(const Request& o) const { return code == o.code && book == o.book && slot == o.slot; }
};

// Lets a failed comparison print a request as 67(0,3) instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Request& r)
{
    return os << r.code << "(" << r.book << "," << r.slot << ")";
}

// Lists of the test's own, built before the sync that refers to them.
struct OwnLists {
    CPersonList m_list;
    CPhoneBookGroups m_groupsObj;
};

// A view that records what it is told.
class RecordingSync : public OwnLists, public CPhoneBookSync {
public:
    // OwnLists is the first base, so the lists exist before the sync takes them and are destroyed
    // after it.
    RecordingSync() : CPhoneBookSync(m_list, m_groupsObj) {}
    std::vector<std::string> told;

protected:
    void OnBookRead(int nBook) override { told.push_back("read " + std::to_string(nBook)); }
    void OnContactsChanged() override { told.push_back("changed"); }
    void OnGroupNamesChanged() override { told.push_back("groups"); }
    void OnWriteRefused(int nSlot) override { told.push_back("refused " + std::to_string(nSlot)); }
};

class BookSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPhoneBookSync::SetRequestQueue([this](const std::vector<uint8_t>& p) {
            // Plays a queue that refuses the request; nothing is recorded in that case.
            if (!linkUp)
                return false;
            uint16_t code = 0;
            book::SlotRef ref;
            EXPECT_TRUE(book::ParseSlotRequest(p.data(), p.size(), &code, &ref));
            sent.push_back({code, ref.selector, ref.slot});
            return true;
        });
    }
    // The installed lambda captures this fixture, so it must not stay in the static queue once the
    // fixture is gone.
    void TearDown() override { CPhoneBookSync::SetRequestQueue(nullptr); }

    // One bit per slot, lowest bit first: slot 150 sets bit 6 of byte 18. A slot must be below
    // bytes * 8; 25 bytes cover 200 slots and 32 bytes cover 256.
    static std::vector<BYTE> Map(const std::vector<int>& slots, size_t bytes)
    {
        std::vector<BYTE> m(bytes, 0);
        for (int s : slots)
            m[s / 8] |= static_cast<BYTE>(1u << (s % 8));
        return m;
    }
    // The slot field is a separate argument so that a test can make it disagree with the slot the
    // answer is delivered for.
    static std::vector<BYTE> Main(int slotField, const char* name, const char* mobile, int group = 0)
    {
        book::BookEntryMainRecord r;
        r.slot = static_cast<uint16_t>(slotField);
        r.name = name;
        r.mobile = mobile;
        r.groupIndex = static_cast<uint8_t>(group);
        std::vector<BYTE> b(book::BookEntryMainRecord::kSize);
        r.Encode(b.data());
        return b;
    }
    static std::vector<BYTE> Numbers(const char* home)
    {
        book::BookEntryNumbersRecord r;
        r.home = home;
        std::vector<BYTE> b(book::BookEntryNumbersRecord::kSize);
        r.Encode(b.data());
        return b;
    }
    static std::vector<BYTE> Memo(const char* memo)
    {
        book::BookEntryMemoRecord r;
        r.memo = memo;
        std::vector<BYTE> b(book::BookEntryMemoRecord::kSize);
        r.Encode(b.data());
        return b;
    }
    // Delivers only the main part, with matching slot numbers. That completes a card slot, but a
    // device slot still waits for its numbers and memo.
    void Entry(int book, int slot, const char* name, const char* mobile = "555", int group = 0)
    {
        const auto m = Main(slot, name, mobile, group);
        sync.OnBookEntryMain(book, slot, m.data(), static_cast<int>(m.size()));
    }
    // Delivers all three parts in the order they were requested, the memo last, which completes
    // the slot.
    void DeviceEntry(int slot, const char* name, const char* home = "", const char* memo = "")
    {
        Entry(0, slot, name);
        const auto n = Numbers(home);
        sync.OnBookEntryNumbers(0, slot, n.data(), static_cast<int>(n.size()));
        const auto m = Memo(memo);
        sync.OnBookEntryMemo(0, slot, m.data(), static_cast<int>(m.size()));
    }
    // Gives slot:name strings in list order, so a comparison also catches duplicates and wrong
    // order.
    std::vector<std::string> Names(int storage)
    {
        std::vector<std::string> names;
        for (POSITION pos = sync.m_list.GetHeadPosition(); pos != nullptr;) {
            const CPerson& p = sync.m_list.GetNext(pos);
            if (p.m_storage == storage)
                names.push_back(std::to_string(p.m_slot) + ":" + p.m_name.str());
        }
        return names;
    }
    // Takes the storage number, not the book number: 1 for the device and 2 for the card. The
    // pointer leads into the list and is null when there is no such contact.
    const CPerson* Contact(int storage, int slot)
    {
        const POSITION pos = sync.FindContact(storage, slot);
        return pos != nullptr ? &sync.m_list.GetAt(pos) : nullptr;
    }

    bool linkUp = true;
    std::vector<Request> sent;
    RecordingSync sync;
};

TEST_F(BookSync, ADeviceMapReadsEachSlotInThreePartsAndTellsTheViewOnceAfterTheLastMemo)
{
    const auto map = Map({3, 150}, 25);
    sync.OnBookSlotMap(0, map.data());
    // All six requests go out as soon as the map arrives, slot by slot, without waiting for
    // answers.
    EXPECT_EQ((std::vector<Request>{{67, 0, 3}, {68, 0, 3}, {69, 0, 3}, {67, 0, 150}, {68, 0, 150}, {69, 0, 150}}),
              sent);
    EXPECT_EQ(2, sync.m_deviceCount);
    EXPECT_TRUE(sync.IsReading(0));

    DeviceEntry(3, "Ann", "0301", "memo a");
    // Slot 3 is complete here, but slot 150 is still outstanding, so the view hears nothing yet.
    EXPECT_TRUE(sync.told.empty());
    DeviceEntry(150, "Bob");
    EXPECT_EQ(std::vector<std::string>{"read 0"}, sync.told);
    EXPECT_FALSE(sync.IsReading(0));
    ASSERT_NE(nullptr, Contact(1, 3));
    EXPECT_STREQ("0301", Contact(1, 3)->m_home);
    EXPECT_STREQ("memo a", Contact(1, 3)->m_memo);
}

TEST_F(BookSync, TheCardIsReadOnlyBelowItsCapacityAndOnlyInOnePart)
{
    const auto map = Map({0, 7, 120}, 32);
    sync.OnBookSlotMap(1, map.data());
    EXPECT_TRUE(sent.empty()) << "no capacity reported yet: nothing is read";
    // The count comes from the bits of the map, not from contacts actually read.
    EXPECT_EQ(3, sync.m_cardCount);

    sync.m_cardCapacity = 100;
    sync.OnBookSlotMap(1, map.data());
    // Slot 120 lies beyond the capacity of 100 and is not asked for. The single request per slot
    // shows that the card has no numbers or memo part.
    EXPECT_EQ((std::vector<Request>{{67, 1, 0}, {67, 1, 7}}), sent);
    Entry(1, 0, "A");
    EXPECT_TRUE(sync.told.empty());
    Entry(1, 7, "B");
    EXPECT_EQ(std::vector<std::string>{"read 1"}, sync.told);
}

TEST_F(BookSync, EmptyBooksQueueNothingAndFullBooksCountTheirSlots)
{
    sync.m_cardCapacity = 250;
    const auto none = Map({}, 32);
    sync.OnBookSlotMap(1, none.data());
    // With no slot to wait for, the read must not be reported as finished either, so told stays
    // empty.
    sync.OnBookSlotMap(0, none.data());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(sync.told.empty());

    const std::vector<BYTE> all(32, 0xFF);
    sync.OnBookSlotMap(1, all.data());
    EXPECT_EQ(250, sync.m_cardCount) << "bits above slot 249 do not count";
    EXPECT_EQ(250u, sent.size());
    // A full book is reported by returning its slot count, one past the last valid slot: 250 for
    // the card and 200 for the device.
    EXPECT_EQ(250, sync.FindFreeSlot(1, 0));
    sync.OnBookSlotMap(0, all.data());
    EXPECT_EQ(200, sync.m_deviceCount);
    EXPECT_EQ(200, sync.FindFreeSlot(0, 0));
}

TEST_F(BookSync, ReadingABookAgainLeavesOneContactPerSlotAndTheOtherBookAlone)
{
    sync.m_cardCapacity = 250;
    const auto card = Map({3}, 32);
    sync.OnBookSlotMap(1, card.data());
    Entry(1, 3, "Card three");
    const auto device = Map({3, 4}, 25);
    // The second round reads the same two slots again; its answers must replace the contacts of
    // the first round, not add to them.
    for (int round = 0; round < 2; ++round) {
        sync.OnBookSlotMap(0, device.data());
        DeviceEntry(3, "Dev three");
        DeviceEntry(4, "Dev four");
    }
    EXPECT_EQ((std::vector<std::string>{"3:Dev three", "4:Dev four"}), Names(1));
    // Both books use slot 3, so this fails if a device read clears contacts by slot alone.
    EXPECT_EQ(std::vector<std::string>{"3:Card three"}, Names(2));
}

TEST_F(BookSync, AnswersOfAnEarlierReadAndAnswersNobodyAskedForAreDropped)
{
    const auto first = Map({1, 2}, 25);
    sync.OnBookSlotMap(0, first.data());
    const auto second = Map({2}, 25);
    sync.OnBookSlotMap(0, second.data());   // the map changed while the first read ran
    // The second map no longer has slot 1, so its late answer must not bring the contact back.
    DeviceEntry(1, "Gone");                 // still on its way from the first read
    DeviceEntry(2, "Kept");
    // Slot 2 has been answered in full and is no longer awaited, so the copy neither renames the
    // contact nor reports the book a second time.
    DeviceEntry(2, "Copy");                 // a second copy of the same answers
    EXPECT_EQ(std::vector<std::string>{"2:Kept"}, Names(1));
    EXPECT_EQ(std::vector<std::string>{"read 0"}, sync.told);
}

TEST_F(BookSync, SelectorsSlotsAndGroupsOutOfRangeIndexNothing)
{
    const auto map = Map({5}, 25);
    sync.OnBookSlotMap(0, map.data());
    const auto body = Main(5, "X", "1", 77);
    // The slot is valid and awaited here, so only the selector can be the reason for dropping the
    // answer.
    for (int book : {-1, 2, 255})
        sync.OnBookEntryMain(book, 5, body.data(), static_cast<int>(body.size()));
    // 200 is the first slot past the device book, although it would be valid on the card.
    for (int slot : {-1, 200, 250, 65535})
        sync.OnBookEntryMain(0, slot, body.data(), static_cast<int>(body.size()));
    EXPECT_TRUE(Names(1).empty());
    sync.OnBookEntryMain(0, 5, body.data(), 20);   // too short to hold the record
    EXPECT_TRUE(Names(1).empty());

    sent.clear();
    // Starts a fresh read so that the same body, now with a valid book, slot and length, is
    // awaited and accepted.
    sync.OnBookSlotMap(0, map.data());
    sync.OnBookEntryMain(0, 5, body.data(), static_cast<int>(body.size()));
    ASSERT_NE(nullptr, Contact(1, 5));
    EXPECT_EQ(0, Contact(1, 5)->m_groupIndex) << "group 77 is the default group";

    for (int book : {-1, 2, 9}) {
        sync.OnBookWriteResult(book, 1, 0, 0);
        sync.OnBookDeleteResult(book, 1, 0, 0);
        sync.OnBookPartWriteResult(book, 1, 0, 1);
    }
    for (int slot : {-1, 250, 1000}) {
        sync.OnBookWriteResult(0, slot, 0, 0);
        sync.OnBookWriteResult(1, slot, 0, 0);
        sync.OnBookDeleteResult(0, slot, 0, 0);
    }
    sync.OnBookWriteResult(0, 200, 0, 0);
    sync.OnGroupName(-1, "bad");
    sync.OnGroupName(20, "bad");
    sync.OnGroupName(200, "bad");
    // The 1 is slot 5 from the map; none of the out-of-range answers has moved a counter.
    EXPECT_EQ(1, sync.m_deviceCount);
    EXPECT_EQ(0, sync.m_cardCount);
}

TEST_F(BookSync, TheSlotAskedForWinsOverTheRecordsOwnSlotField)
{
    const auto map = Map({9}, 25);
    sync.OnBookSlotMap(0, map.data());
    // The record claims slot 42 although slot 9 was requested.
    const auto body = Main(42, "Skewed", "555");
    sync.OnBookEntryMain(0, 9, body.data(), static_cast<int>(body.size()));
    const auto n = Numbers("0301");
    sync.OnBookEntryNumbers(0, 9, n.data(), static_cast<int>(n.size()));
    ASSERT_NE(nullptr, Contact(1, 9));
    EXPECT_EQ(nullptr, Contact(1, 42));
    // The numbers part finds the contact under slot 9 as well, so both parts end up in one
    // contact.
    EXPECT_STREQ("0301", Contact(1, 9)->m_home);
}

TEST_F(BookSync, RefusedPartsStillEndTheBookAndARefusedMainPartMeansNoContact)
{
    sync.m_cardCapacity = 250;
    const auto map = Map({1, 2}, 32);
    sync.OnBookSlotMap(1, map.data());
    Entry(1, 1, "First");
    // Slot 2 is the last one awaited, so the refusal has to finish the book just as an answer
    // would.
    sync.OnBookEntryRefused(1, 2, kPartMain);   // the card went away before its last slot
    EXPECT_EQ(std::vector<std::string>{"read 1"}, sync.told);
    EXPECT_EQ(std::vector<std::string>{"1:First"}, Names(2));

    sync.told.clear();
    const auto dmap = Map({4}, 25);
    sync.OnBookSlotMap(0, dmap.data());
    // Refusing the main part also gives up the two other parts of the slot; otherwise the read
    // would never end.
    sync.OnBookEntryRefused(0, 4, kPartMain);
    EXPECT_EQ(std::vector<std::string>{"read 0"}, sync.told) << "its numbers and memo are not waited for";
    EXPECT_TRUE(Names(1).empty());
}

TEST_F(BookSync, WriteAnswersKeepTheSlotTableAndTheCounters)
{
    const auto map = Map({0}, 25);
    sync.OnBookSlotMap(0, map.data());
    DeviceEntry(0, "Zero");
    sync.told.clear();

    // Two adds before either answer: the second does not pick the first one's slot.
    const int first = sync.FindFreeSlot(0, 0);
    // Marking the slot when the write is sent reserves it, which is why the next search moves on
    // from 1 to 2.
    ASSERT_TRUE(sync.MarkSlotSent(0, first));
    const int second = sync.FindFreeSlot(0, 0);
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, second);

    // The third argument is 0 for a new contact and 1 for a rewrite; the last is 0 when the write
    // was accepted. The count goes from 1 to 2 here.
    sync.OnBookWriteResult(0, first, 0, 0);
    EXPECT_EQ(2, sync.m_deviceCount);
    sync.OnBookWriteResult(0, 0, 1, 0);
    EXPECT_EQ(2, sync.m_deviceCount) << "a rewrite changes no counter";

    // A new contact refused: its slot is free again and it leaves the list.
    CPerson p;
    p.m_storage = 1;
    p.m_slot = 2;
    p.m_name = "Refused";
    sync.m_list.AddTail(p);
    sync.MarkSlotSent(0, 2);
    // A new contact has no earlier version in the modem, so a refusal removes it instead of
    // reading it back.
    sync.OnBookWriteResult(0, 2, 0, 1);
    EXPECT_FALSE(sync.IsSlotUsed(0, 2));
    EXPECT_EQ(nullptr, Contact(1, 2));
    // The list is already corrected when the view hears of the refusal.
    EXPECT_EQ((std::vector<std::string>{"changed", "refused 2"}), sync.told);
}

TEST_F(BookSync, ARefusedRewriteKeepsTheSlotTakenAndReadsTheOldContactBack)
{
    const auto map = Map({6}, 25);
    sync.OnBookSlotMap(0, map.data());
    DeviceEntry(6, "Old name", "0301");
    sync.m_list.GetAt(sync.FindContact(1, 6)).m_name = "Edited";   // the dialog's edit
    sent.clear();
    sync.told.clear();

    // The list holds an edit that the modem did not accept, so the slot is requested again to
    // restore what the modem has.
    sync.OnBookWriteResult(0, 6, 1, 3);
    EXPECT_TRUE(sync.IsSlotUsed(0, 6));
    EXPECT_NE(6, sync.FindFreeSlot(0, 6)) << "an add cannot take slot 6";
    EXPECT_EQ((std::vector<Request>{{67, 0, 6}, {68, 0, 6}, {69, 0, 6}}), sent);
    DeviceEntry(6, "Old name", "0301");
    // The answers replace the edited contact in place of adding a second one for slot 6.
    EXPECT_EQ(std::vector<std::string>{"6:Old name"}, Names(1));
    EXPECT_EQ(1, sync.m_deviceCount);

    // A refused numbers part: the modem holds the main part; it is read back too.
    sent.clear();
    sync.OnBookPartWriteResult(0, 6, 0, 1);
    EXPECT_TRUE(sync.IsSlotUsed(0, 6));
    EXPECT_EQ(3u, sent.size());
}

TEST_F(BookSync, ADeleteTakesTheContactOfThatBookOnly)
{
    sync.m_cardCapacity = 250;
    const auto card = Map({7}, 32);
    sync.OnBookSlotMap(1, card.data());
    Entry(1, 7, "Card seven", "1", 3);
    const auto device = Map({7}, 25);
    sync.OnBookSlotMap(0, device.data());
    DeviceEntry(7, "Device seven");
    // Set by hand so that the accepted delete has a count to bring down to 0.
    sync.m_groupCounts[3] = 1;

    sync.OnBookDeleteResult(1, 7, 0, 4);   // refused: the contact stays
    EXPECT_EQ(std::vector<std::string>{"7:Card seven"}, Names(2));
    sync.OnBookDeleteResult(1, 7, 0, 0);
    EXPECT_TRUE(Names(2).empty());
    EXPECT_EQ(std::vector<std::string>{"7:Device seven"}, Names(1));
    EXPECT_EQ(0, sync.m_cardCount);
    EXPECT_EQ(0, sync.m_groupCounts[3]);
    EXPECT_FALSE(sync.IsSlotUsed(1, 7));
    // The slot is already free, so the counter must stay at 0 and not drop to -1.
    sync.OnBookDeleteResult(1, 7, 0, 0);   // a second answer for the same slot
    EXPECT_EQ(0, sync.m_cardCount);
}

TEST_F(BookSync, GroupNamesFromTheCard)
{
    sync.m_groupNames[0] = "Default";
    sync.m_groupNames[5] = "PC group";
    // Group 0 keeps its own name whatever the card sends.
    sync.OnGroupName(0, "Card default");
    sync.OnGroupName(5, "");
    sync.OnGroupName(6, "Golf,club\r\n");
    EXPECT_STREQ("Default", sync.m_groupNames[0]);
    EXPECT_STREQ("PC group", sync.m_groupNames[5]) << "an empty card name does not erase it";
    // The comma, the carriage return and the line feed each become one space, hence the two
    // trailing spaces.
    EXPECT_STREQ("Golf club  ", sync.m_groupNames[6]);
    EXPECT_TRUE(sync.told.empty());
    // 19 is the last valid group index, and only its arrival tells the view, once for the whole
    // set.
    sync.OnGroupName(19, "Last");
    EXPECT_EQ(std::vector<std::string>{"groups"}, sync.told);
}

TEST_F(BookSync, WithTheLinkDownNothingIsAwaited)
{
    linkUp = false;
    const auto map = Map({1, 2}, 25);
    sync.OnBookSlotMap(0, map.data());
    // Each request was refused by the queue, so no slot is awaited and the late answer counts as
    // one nobody asked for.
    EXPECT_FALSE(sync.IsReading(0));
    DeviceEntry(1, "Late");
    EXPECT_TRUE(Names(1).empty());
    EXPECT_TRUE(sync.told.empty());
}

TEST_F(BookSync, DroppingTheDeviceContactsKeepsThePcOnes)
{
    // Its storage stays at the default, which the drop leaves alone.
    CPerson pc;
    pc.m_name = "PC";
    sync.m_list.AddTail(pc);
    const auto map = Map({1}, 25);
    sync.OnBookSlotMap(0, map.data());
    DeviceEntry(1, "Dev");
    sync.DropDeviceContacts();
    EXPECT_EQ(1, sync.m_list.GetCount());
    EXPECT_EQ(0, sync.m_deviceCount);
    // The slot table is cleared along with the contacts, so slot 1 can be used again.
    EXPECT_FALSE(sync.IsSlotUsed(0, 1));
}

} // namespace
