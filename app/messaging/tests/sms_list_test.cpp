// sms.dat and the message list: exact bytes, round trips at the archive's length boundaries,
// damaged files, failed saves, and the pending list and unread count. Real files in a
// temporary folder.
#include "sms_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_bytes.h"
#include "../../phonebook/tests/temp_folder.h"

namespace {

// The defaults give an unread message with an empty body and reference 0. The fields not named
// here stay as the CSMSMsg constructor leaves them.
CSMSMsg Message(BYTE storage, BYTE box, const char* body = "", int read = 0, LONG reference = 0)
{
    CSMSMsg m;
    m.storage = storage;
    m.box = box;
    m.body = body;
    m.read = read;
    m.reference = reference;
    return m;
}

using testsupport::ArString;

// One message's bytes in sms.dat, with every number field 0 but storage and box.
std::string MessageBytes(int storage, int box, const std::string& body = "")
{
    std::string s;
    s += static_cast<char>(storage);
    s += static_cast<char>(box);
    s += std::string(4, '\0') + ArString(body); // name, to, from, time empty; body
    // Priority, read, slot, kind, reference and stamp, in the order of the widths: 20 zero bytes.
    // With storage, box and five empty strings of one length byte each, an empty message takes 2 +
    // 5 + 20 = 27 bytes. The zero read field makes it unread.
    s += std::string(1 + 4 + 2 + 1 + 4 + 8, '\0');
    return s;
}

// Save takes no path, so a list has to be loaded from its folder before it can be saved. A folder
// without sms.dat gives the status missing, but the list still counts as loaded. A failed ASSERT
// in here ends this helper and not the calling test, though the test is still marked as failed.
void Fresh(CSMSList& list, const TempFolder& dir)
{
    ASSERT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::missing);
    ASSERT_TRUE(list.IsLoaded());
}

} // namespace

TEST(SmsFile, ExactBytesOfOneMessage)
{
    TempFolder dir;
    CSMSList list;
    Fresh(list, dir);
    CSMSMsg m;
    // The two bytes differ so that their order in the file can be seen: 0x0102 is stored as 02 01.
    // The reference below works the same way, stored as 0D 0C 0B 0A.
    m.slot = 0x0102;
    m.storage = 2;
    m.box = 1;
    m.name = "N";
    m.from_number = "FR";
    m.to_number = "TO";
    m.time_text = "2024-03-05 13:14:15";
    m.body = "Hi";
    m.priority = 3;
    m.read = 1;
    m.kind = 2;
    m.reference = 0x0A0B0C0D;
    m.stamp.year = 2024;
    m.stamp.month = 3;
    m.stamp.day = 5;
    m.stamp.hour = 13;
    m.stamp.minute = 14;
    m.stamp.second = 15;
    m.stamp.extra = 9;
    list.AddTail(m);
    ASSERT_TRUE(list.Save().Succeeded());
    // The file starts with the message count as a two-byte word, then storage and box. The number
    // sent to comes before the number sent from, and slot is stored between read and kind. Pieces
    // with zero bytes need an explicit length, and "\x02" stands apart from "FR" because F would
    // be read as another hex digit of the escape.
    const std::string expected = std::string("\x01\x00" "\x02\x01", 4) + "\x01N" "\x02TO" "\x02" "FR" "\x13" "2024-03-05 13:14:15" "\x02Hi" +
                                 std::string("\x03" "\x01\x00\x00\x00" "\x02\x01" "\x02" "\x0D\x0C\x0B\x0A"
                                             "\xE8\x07\x03\x05\x0D\x0E\x0F\x09", 20);
    EXPECT_EQ(ReadBytes(dir.File("sms.dat")), expected);

    CSMSList back;
    ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok);
    ASSERT_EQ(back.GetCount(), 1);
    const CSMSMsg& b = back.GetHead();
    EXPECT_EQ(b.slot, 0x0102);
    EXPECT_EQ(b.name, "N");
    EXPECT_EQ(b.from_number, "FR");
    EXPECT_EQ(b.to_number, "TO");
    EXPECT_EQ(b.time_text, "2024-03-05 13:14:15");
    EXPECT_EQ(b.priority, 3);
    EXPECT_EQ(b.read, 1);
    EXPECT_EQ(b.kind, 2);
    EXPECT_EQ(b.reference, 0x0A0B0C0D);
    EXPECT_EQ(b.stamp, m.stamp);
}

TEST(SmsFile, BodyLengthBoundaries)
{
    struct Case {
        size_t length;
        std::string prefix;
    };
    // The lengths sit at the points where the archive changes its prefix. Up to 254 one byte is
    // enough; from 255 on, FF is followed by a word, so 300 = 0x012C gives FF 2C 01. The word FFFE
    // is taken as the mark for UTF-16 text, so 65534 already needs the next form: FF, FFFF and
    // then a four-byte length.
    for (const Case& c : {Case{254, "\xFE"}, Case{255, std::string("\xFF\xFF\x00", 3)},
                          Case{300, std::string("\xFF\x2C\x01", 3)}, Case{65533, std::string("\xFF\xFD\xFF", 3)},
                          Case{65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)}}) {
        TempFolder dir;
        CSMSList list;
        Fresh(list, dir);
        list.AddTail(Message(2, 0, std::string(c.length, 'b').c_str()));
        ASSERT_TRUE(list.Save().Succeeded());
        const std::string bytes = ReadBytes(dir.File("sms.dat"));
        // The prefix starts after the count (2), storage and box (2) and the one-byte lengths of
        // the four empty strings before the body (4).
        EXPECT_EQ(bytes.substr(2 + 2 + 4, c.prefix.size()), c.prefix) << c.length;
        CSMSList back;
        ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok);
        EXPECT_EQ(back.GetHead().body.GetLength(), static_cast<int>(c.length));
    }
}

TEST(SmsFile, CountBoundaries)
{
    struct Case {
        int count;
        std::string prefix;
    };
    // A count up to 0xFFFE fits the leading word. 0xFFFF is the mark that a four-byte count
    // follows, so that very number takes six bytes: FF FF, then FF FF 00 00.
    for (const Case& c : {Case{0xFFFE, std::string("\xFE\xFF", 2)},
                          Case{0xFFFF, std::string("\xFF\xFF\xFF\xFF\x00\x00", 6)}}) {
        TempFolder dir;
        CSMSList list;
        Fresh(list, dir);
        for (int i = 0; i < c.count; ++i)
            list.AddTail(Message(2, 0));
        ASSERT_TRUE(list.Save().Succeeded());
        const std::string bytes = ReadBytes(dir.File("sms.dat"));
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix);
        // 27 bytes is the size of a message with five empty strings, so this also shows that
        // nothing is written between or after the messages.
        EXPECT_EQ(bytes.size(), c.prefix.size() + 27u * c.count);
        CSMSList back;
        ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok);
        EXPECT_EQ(back.GetCount(), c.count);
        // Each message is in storage 2 and box 0 with read 0, so all of them count as unread.
        EXPECT_EQ(back.m_unreadCount, c.count);
    }
}

TEST(SmsFile, Utf16TextIsReadAsAnsi)
{
    TempFolder dir;
    // Body marked as UTF-16: 0xFF, 0xFFFE, then a one-byte count of 2 characters.
    std::string m = MessageBytes(2, 0);
    // The explicit length 8 keeps the zero bytes: three for the mark, one for the count and two
    // for each character.
    const std::string wide = std::string("\xFF\xFE\xFF\x02" "H\0i\0", 8);
    // Offset 6 is the body's own length byte, after storage, box and the four empty strings. It is
    // replaced by the mark, the count and the wide text.
    m.replace(2 + 4, 1, wide);
    WriteBytes(dir.File("sms.dat"), std::string("\x01\x00", 2) + m);
    CSMSList list;
    ASSERT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::ok);
    EXPECT_EQ(list.GetHead().body, "Hi");
}

TEST(SmsFile, SaveKeepsOnlyPcMessages)
{
    TempFolder dir;
    CSMSList list;
    Fresh(list, dir);
    list.AddTail(Message(0, 0, "modem"));
    list.AddTail(Message(1, 0, "card"));
    ASSERT_TRUE(list.Save().Succeeded());
    // With nothing to keep, a file is still written, holding just the zero count.
    EXPECT_EQ(ReadBytes(dir.File("sms.dat")), std::string("\x00\x00", 2));
    // A successful save also drops the messages of storage 0 and 1 from the list in memory, so the
    // list afterwards matches the file.
    EXPECT_EQ(list.GetCount(), 0);

    list.AddTail(Message(3, 2, "pending"));
    list.AddTail(Message(0, 1, "modem"));
    list.AddTail(Message(2, 1, "pc"));
    ASSERT_TRUE(list.Save().Succeeded());
    CSMSList back;
    ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok);
    // Storage 3 is kept along with storage 2, and the two stay in order although the message
    // between them was dropped.
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetHead().body, "pending");
    EXPECT_EQ(back.GetTail().body, "pc");
}

// Collects the bodies from head to tail, so comparing the result checks order as well as content.
// GetNext returns the message at pos and moves pos on, which becomes null after the tail.
std::vector<std::string> Bodies(const CSMSList& list)
{
    std::vector<std::string> bodies;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        bodies.push_back(list.GetNext(pos).body.str());
    return bodies;
}

// Files that cannot be read whole: the messages read before the fault stay (with their pending
// list and unread count), the user is told, the file is kept aside and the list saves anew.
TEST(SmsFile, DamagedFilesAreKeptAsideAndWhatCanBeReadStays)
{
    const std::string one = MessageBytes(2, 0, "one"); // unread PC inbox message
    const std::string two = MessageBytes(3, 2, "two"); // pending
    const std::string pair = std::string("\x02\x00", 2) + one + two;
    struct Case {
        const char* what;
        std::string bytes;
        // Part of the text Load puts in its result. It tells the kinds of damage apart, which all
        // share one status.
        const char* says;
        std::vector<std::string> kept;
        int pending;
        int unread;
    };
    // "one" adds one unread and "two" one pending, so the last two numbers follow from the bodies
    // kept. A message cut short is dropped whole: two bytes less in the stamp loses "two" and its
    // pending entry. With a count of 1 before two messages, the second is left out and its bytes
    // make the file damaged. The long body claims 0x01000000 bytes with 30 behind it, and the
    // 64-bit count claims 0x10000000 messages with one behind it. Box 4 is refused although box 5
    // is accepted in a later test, so the check is no plain upper limit.
    const std::vector<Case> cases = {
        {"0 bytes", "", "ended", {}, 0, 0},
        {"ends inside the stamp", pair.substr(0, pair.size() - 2), "1 of 2 messages", {"one"}, 0, 1},
        {"ends inside the count", std::string("\x05", 1), "ended", {}, 0, 0},
        {"count larger than the messages", std::string("\x03\x00", 2) + two + one, "2 of 3 messages", {"two", "one"}, 1, 1},
        {"count smaller than the messages", std::string("\x01\x00", 2) + two + one, "follow the last record", {"two"}, 1, 0},
        {"body length past the end", std::string("\x01\x00", 2) + MessageBytes(2, 0).substr(0, 6) + std::string("\xFF\xFF\xFF\x00\x00\x00\x01", 7) + std::string(30, 'b'), "ended", {}, 0, 0},
        {"64-bit body length", std::string("\x01\x00\x02\x00", 4) + std::string(4, '\0') + std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7) + std::string(8, '\x40'), "cannot be right", {}, 0, 0},
        {"64-bit count", std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6) + std::string("\x00\x00\x00\x10\x00\x00\x00\x00", 8) + two, "1 of 268435456 messages", {"two"}, 1, 0},
        {"storage 4", std::string("\x01\x00", 2) + MessageBytes(4, 0), "storage 4", {}, 0, 0},
        {"box 4 after a good message", std::string("\x02\x00", 2) + one + MessageBytes(2, 4), "box 4", {"one"}, 0, 1},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string aside = dir.File("sms.dat") + ".damaged";
        WriteBytes(dir.File("sms.dat"), c.bytes);
        CSMSList list;
        const DataFileResult r = list.Load(dir.Path().c_str());
        EXPECT_EQ(r.status, DataFileResult::damaged) << c.what;
        // Find gives -1 when the text is absent, so any other value means it was found.
        EXPECT_NE(r.message.Find(c.says), -1) << c.what << ": " << r.message.GetString();
        EXPECT_EQ(Bodies(list), c.kept) << c.what;
        EXPECT_EQ(list.m_pendingCount, c.pending) << c.what;
        EXPECT_EQ(list.m_unreadCount, c.unread) << c.what;
        const CString told = r.UserText("messages");
        EXPECT_NE(told.Find(("kept as " + aside).c_str()), -1) << c.what << ": " << told.GetString();
        EXPECT_EQ(ReadBytes(aside), c.bytes) << c.what;

        // Saving after a damaged load must work and write both the messages that were read and the
        // new one to sms.dat.
        list.AddTail(Message(2, 0, "new"));
        ASSERT_EQ(list.Save().status, DataFileResult::ok) << c.what;
        CSMSList back;
        ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok) << c.what;
        std::vector<std::string> expected = c.kept;
        expected.push_back("new");
        EXPECT_EQ(Bodies(back), expected) << c.what;
        // Read a second time to show that neither the save nor the new load changed the file kept
        // aside.
        EXPECT_EQ(ReadBytes(aside), c.bytes) << c.what;
    }
}

TEST(SmsFile, FailedSaveKeepsFileAndMessages)
{
    TempFolder dir;
    CSMSList list;
    Fresh(list, dir);
    list.AddTail(Message(2, 0, "kept"));
    ASSERT_TRUE(list.Save().Succeeded());
    const std::string before = ReadBytes(dir.File("sms.dat"));

    // A folder with the name of the temporary file blocks the save before sms.dat itself is
    // touched.
    std::filesystem::create_directory(dir.File("sms.dat.tmp"));
    // A successful save would drop this storage 0 message, so finding it still in the list shows
    // that the purge waits for the write to succeed.
    list.AddTail(Message(0, 0, "modem"));
    const DataFileResult r = list.Save();
    EXPECT_EQ(r.status, DataFileResult::failed);
    EXPECT_FALSE(r.message.IsEmpty());
    EXPECT_EQ(ReadBytes(dir.File("sms.dat")), before);
    EXPECT_EQ(list.GetCount(), 2); // the purge is skipped too

    // Read again while the save stands failed: the list is kept, not replaced by the file.
    EXPECT_TRUE(list.LastSaveFailed());
    // The unsaved changes exist in memory alone, so loading over them would lose them. The status
    // kept tells the caller that the file was not read.
    EXPECT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::kept);
    EXPECT_EQ(list.GetCount(), 2);
    std::filesystem::remove(dir.File("sms.dat.tmp"));
    // Once a save succeeds the failed state ends, and the next Load reads the file again. It
    // replaces the list and does not add to it, so "kept" is there once.
    ASSERT_EQ(list.Save().status, DataFileResult::ok);
    ASSERT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::ok);
    EXPECT_EQ(Bodies(list), std::vector<std::string>{"kept"});
}

TEST(SmsList, PendingListAndUnreadCount)
{
    TempFolder dir;
    CSMSList list;
    Fresh(list, dir);
    // Storage 3 alone does not make a message pending; it must be in box 2 as well. This one is in
    // box 1 and stays out of the pending count.
    list.AddTail(Message(3, 1, "pending storage, sent box"));
    list.AddTail(Message(3, 2, "first pending"));
    list.AddTail(Message(2, 0, "unread pc inbox"));
    list.AddTail(Message(2, 3, "unread spam"));
    list.AddTail(Message(2, 5, "unread voice mail"));
    list.AddTail(Message(2, 0, "read pc inbox", 1));
    list.AddTail(Message(3, 2, "second pending"));
    ASSERT_TRUE(list.Save().Succeeded());

    CSMSList back;
    ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok);
    EXPECT_EQ(back.m_pendingCount, 2);
    // Of the four messages in storage 2, the unread one in box 0 counts. Unread messages in box 3
    // and box 5 do not, nor does the one already read.
    EXPECT_EQ(back.m_unreadCount, 1);
    POSITION first = back.FirstPending();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(back.GetAt(first).body, "first pending");

    // Removing a pending message never leaves its position in the pending list.
    back.RemoveAt(first);
    EXPECT_EQ(back.m_pendingCount, 1);
    EXPECT_EQ(back.GetAt(back.FirstPending()).body, "second pending");
    back.AddHead(Message(3, 2, "at the head"));
    // The pending list is rebuilt after adding, so that the new head comes first in it and
    // RemoveHead has a pending entry to take out.
    back.BuildPendingList();
    EXPECT_EQ(back.RemoveHead().body, "at the head");
    EXPECT_EQ(back.GetAt(back.FirstPending()).body, "second pending");
    back.RemoveAt(back.FirstPending());
    EXPECT_EQ(back.FirstPending(), nullptr);
    EXPECT_EQ(back.m_pendingCount, 0);

    // Unread modem and card inbox messages count; the purge drops them but no pending entry.
    back.AddTail(Message(0, 0, "modem unread"));
    back.AddTail(Message(1, 0, "card unread"));
    back.AddTail(Message(3, 2, "third pending"));
    back.BuildPendingList();
    // Called before the check because the messages above were added after Load had counted.
    back.CountUnread();
    // The modem message, the card message and the unread one in storage 2 that came from the file.
    EXPECT_EQ(back.m_unreadCount, 3);
    back.PurgeDeviceMessages();
    // Five of the seven loaded messages are left after both pending ones were removed. Three were
    // added, which makes 8, and the purge takes away the modem and card messages.
    EXPECT_EQ(back.GetCount(), 6);
    EXPECT_EQ(back.m_pendingCount, 1);
    EXPECT_EQ(back.GetAt(back.FirstPending()).body, "third pending");
    // This compares the two globals with each other; the local lists of this test are separate
    // objects.
    EXPECT_EQ(g_unreadSmsCount, g_smsList.m_unreadCount);
}

TEST(SmsList, FindByReferenceTakesTheFirst)
{
    // Adding and searching work on a list that was never loaded; a folder is needed for the file
    // and not for these.
    CSMSList list;
    list.AddTail(Message(2, 1, "a", 0, 7));
    list.AddTail(Message(2, 1, "b", 0, 42));
    list.AddTail(Message(2, 1, "c", 0, 42));
    // Both "b" and "c" have reference 42, and the search from the head stops at "b". A reference
    // that no message has gives null.
    POSITION pos = list.FindByReference(42);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(list.GetAt(pos).body, "b");
    EXPECT_EQ(list.FindByReference(5), nullptr);
    EXPECT_EQ(list.FirstPending(), nullptr);
}

TEST(SmsList, MessageAndAddressingRecord)
{
    CSMSMsg m;
    m.kind = 2;
    m.priority = 3;
    m.to_number = "5551234";
    // Longer than the 32 characters a number can have in the record, to show that it is cut and
    // does not run past its field.
    m.from_number = CString(std::string(40, '9'));
    m.stamp.year = 2025;
    m.stamp.second = 7;
    uint8_t bytes[sms::SmsRecipientRecord::kSize];
    m.RecipientRecord().Encode(bytes);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 3);
    // The year is stored low byte first: 2025 = 0x07E9 puts E9 here.
    EXPECT_EQ(bytes[2], 0xE9); // year 2025, low byte
    EXPECT_EQ(bytes[8], 7);
    EXPECT_EQ(bytes[10], 7);   // first number: to_number
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 11), 7), "5551234");
    // A number takes one length byte and 32 bytes of text, so the second starts at 10 + 33 = 43
    // however short the first is.
    EXPECT_EQ(bytes[43], 32);  // second number: from_number, cut to 32

    CSMSMsg back;
    back.SetFromRecipientRecord(sms::SmsRecipientRecord::Decode(bytes));
    EXPECT_EQ(back.kind, 2);
    EXPECT_EQ(back.priority, 3);
    EXPECT_EQ(back.to_number, "5551234");
    // The cut is lasting: decoding gives back 32 of the 40 digits, while the shorter number and
    // the stamp come back whole.
    EXPECT_EQ(back.from_number.GetLength(), 32);
    EXPECT_EQ(back.stamp, m.stamp);
}
