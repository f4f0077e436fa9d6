// pbook.dat and group.dat: exact bytes, round trips at the archive's length boundaries, damaged
// files, and saves that fail without losing the file on disk. Real files in a temporary folder.
#include "groups.h"
#include "person.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_bytes.h"
#include "temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Slot, group name, home, office and memo keep whatever a new CPerson starts with, so a test sets
// those itself when it needs them. The storage codes used with it are 0 for the PC, 1 for the
// device and 2 for the card.
CPerson Contact(int storage, const char* name, const char* mobile, int group = 0)
{
    // The tests below compare whole files byte for byte, so the fields not set here have to come
    // out of the constructor empty: each of them then adds a single zero length byte to the
    // record.
    CPerson p;
    p.m_storage = storage;
    p.m_name = name;
    p.m_mobile = mobile;
    p.m_groupIndex = group;
    return p;
}

using testsupport::ArString;

// Gives the four bytes of a number with the lowest first, on a host of any byte order: 20 becomes
// 14 00 00 00. The cast to unsigned keeps the shift well defined for negative values, so -1
// becomes FF FF FF FF.
std::string Int32(int v)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(static_cast<unsigned>(v) >> (8 * i));
    return out;
}

// One contact's bytes in pbook.dat.
std::string PersonBytes(int storage, const std::string& name, const std::string& groupName, int group,
                        const std::string& mobile = "", const std::string& memo = "")
{
    // The order here is the file's order: storage, name, group name, group index, mobile, five
    // more texts, memo. With all texts empty that makes 4 + 1 + 1 + 4 + 1 + 5 + 1 = 17 bytes, the
    // size other tests calculate with.
    std::string s = Int32(storage) + ArString(name) + ArString(groupName) + Int32(group) + ArString(mobile);
    // The five texts between mobile and memo are home, office, the fourth number and the two
    // 64-character texts. They are left empty here, one zero byte each; the round trip test covers
    // them with content.
    for (int i = 0; i < 5; ++i)
        s += ArString("");
    return s + ArString(memo);
}

// A list loaded from an empty folder (no file yet), ready to be saved.
void Fresh(CPersonList& list, const TempFolder& dir)
{
    // The ASSERT macros need a function that returns void, and a failure here leaves only this
    // helper; the calling test goes on. Loading first is required, because a book that was never
    // loaded refuses to save, and Save takes its folder from this call.
    ASSERT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::missing);
    ASSERT_TRUE(list.IsLoaded());
}

// A book loaded from an empty folder and saved with one contact, Ann; returns the file's bytes.
std::string SavedWithAnn(CPersonList& list, const TempFolder& dir)
{
    // EXPECT instead of ASSERT, since this helper returns a string and the ASSERT macros can only
    // return from a void function.
    EXPECT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::missing);
    list.AddTail(Contact(0, "Ann", "1"));
    EXPECT_EQ(list.Save().status, DataFileResult::ok);
    return ReadBytes(dir.File("pbook.dat"));
}

} // namespace

// Compares saved files with bytes written out by hand, so a change of the format shows up even
// when Save and Load change together and still understand each other.
TEST(PhoneBookFile, ExactBytes)
{
    struct Case {
        const char* what;
        std::vector<CPerson> contacts;
        std::string expected;
    };
    // This record adds up to 2 bytes of count, 4 of storage, 4 for the name, 5 for the group name,
    // 4 of group index, 4 for the mobile and 6 empty texts, 29 in all.
    CPerson full = Contact(0, "Ann", "123", 3);
    full.m_groupName = "Work";
    // The expected strings are built with an explicit length because they contain zero bytes, at
    // which a plain literal would end. The literals are split after each length because a hex
    // escape takes in every hex digit that follows: "\x03Ann" would swallow the A.
    std::vector<Case> cases = {
        {"empty book", {}, std::string("\x00\x00", 2)},
        {"one contact", {full},
         std::string("\x01\x00" "\x00\x00\x00\x00" "\x03" "Ann" "\x04" "Work" "\x03\x00\x00\x00" "\x03" "123"
                     "\x00\x00\x00\x00\x00\x00", 2 + 4 + 4 + 5 + 4 + 4 + 6)},
    };
    // The lengths sit on both sides of each change of prefix: 254 is the last with one byte, 255
    // to 65533 take FF and 16 bits, and 65534 is the first to take FF FF FF and 32 bits.
    for (size_t len : {254u, 255u, 300u, 65533u, 65534u}) {
        CPerson p = Contact(0, "", "");
        p.m_memo = CString(std::string(len, 'm'));
        cases.push_back({"memo length", {p}, std::string("\x01\x00", 2) + PersonBytes(0, "", "", 0, "", std::string(len, 'm'))});
    }
    // Prefix forms spelled out, so the helper above cannot hide a wrong rule.
    EXPECT_EQ(ArString(std::string(254, 'x')).substr(0, 1), "\xFE");
    // 255 no longer fits the one-byte form, since FF is the mark for a longer length; the value
    // follows as FF 00, low byte first.
    EXPECT_EQ(ArString(std::string(255, 'x')).substr(0, 3), std::string("\xFF\xFF\x00", 3));
    EXPECT_EQ(ArString(std::string(65533, 'x')).substr(0, 3), std::string("\xFF\xFD\xFF", 3));
    // 65534 would be FE FF in the 16-bit form, yet it already moves on to 32 bits, one value
    // earlier than the mark FF FF alone would require. Contact counts differ here: they keep 16
    // bits up to and including 65534.
    EXPECT_EQ(ArString(std::string(65534, 'x')).substr(0, 7), std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7));

    for (const Case& c : cases) {
        // A new folder and list for each case, so no file or contact of the case before can take
        // part in the comparison.
        TempFolder dir;
        CPersonList list;
        Fresh(list, dir);
        for (const CPerson& p : c.contacts)
            list.AddTail(p);
        ASSERT_TRUE(list.Save().Succeeded()) << c.what;
        EXPECT_EQ(ReadBytes(dir.File("pbook.dat")), c.expected) << c.what;
        // The save goes through pbook.dat.tmp, which must be gone once it has succeeded.
        EXPECT_FALSE(Exists(dir.File("pbook.dat.tmp"))) << c.what;
    }
}

// Each field gets a value of its own, so two fields swapped on the way through the file would be
// noticed.
TEST(PhoneBookFile, RoundTripKeepsEveryFieldButTheSlot)
{
    TempFolder dir;
    CPersonList list;
    Fresh(list, dir);
    CPerson p;
    p.m_storage = 0;
    // A slot other than 0, so that the 0 found after loading proves that the slot was not stored.
    p.m_slot = 77;
    p.m_name = "Ann Lee";
    p.m_groupName = "Family";
    p.m_groupIndex = 19;
    p.m_mobile = "+15551234";
    p.m_home = "0211";
    p.m_office = "0322";
    p.m_number4 = "0433";
    // The three long texts use the three prefix forms within one record: 255 takes the 16-bit
    // form, 254 the single byte and 70000 the 32-bit form. A wrong prefix would also shift
    // everything read after it, down to Bob.
    p.m_text64a = CString(std::string(255, 'a'));
    p.m_text64b = CString(std::string(254, 'b'));
    p.m_memo = CString(std::string(70000, 'c'));
    list.AddTail(p);
    list.AddTail(p); // duplicates are kept
    list.AddTail(Contact(0, "Bob", "9"));
    ASSERT_TRUE(list.Save().Succeeded());

    CPersonList back;
    ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok);
    ASSERT_EQ(back.GetCount(), 3);
    POSITION pos = back.GetHeadPosition();
    // GetNext returns the contact at pos and then moves pos on, so the calls further down deliver
    // the second and third contact in file order.
    const CPerson& a = back.GetNext(pos);
    EXPECT_EQ(a.m_slot, 0); // never saved
    EXPECT_EQ(a.m_name, "Ann Lee");
    EXPECT_EQ(a.m_groupName, "Family");
    EXPECT_EQ(a.m_groupIndex, 19);
    EXPECT_EQ(a.m_mobile, "+15551234");
    EXPECT_EQ(a.m_home, "0211");
    EXPECT_EQ(a.m_office, "0322");
    EXPECT_EQ(a.m_number4, "0433");
    EXPECT_EQ(a.m_text64a.GetLength(), 255);
    EXPECT_EQ(a.m_text64b.GetLength(), 254);
    EXPECT_EQ(a.m_memo.GetLength(), 70000);
    EXPECT_EQ(back.GetNext(pos).m_name, "Ann Lee");
    EXPECT_EQ(back.GetNext(pos).m_name, "Bob");
}

// The number of contacts has its own prefix rule: 16 bits up to 0xFFFE, and from 0xFFFF on the
// mark FF FF followed by 32 bits.
TEST(PhoneBookFile, CountBoundaries)
{
    struct Case {
        int count;
        std::string prefix;
    };
    for (const Case& c : {Case{0xFFFE, std::string("\xFE\xFF", 2)},
                          Case{0xFFFF, std::string("\xFF\xFF\xFF\xFF\x00\x00", 6)}}) {
        TempFolder dir;
        CPersonList list;
        Fresh(list, dir);
        for (int i = 0; i < c.count; ++i)
            list.AddTail(Contact(0, "", ""));
        ASSERT_TRUE(list.Save().Succeeded());
        const std::string bytes = ReadBytes(dir.File("pbook.dat"));
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.count;
        // Each contact is empty and takes 17 bytes, so only the prefix makes the difference: 2 +
        // 17 * 65534 = 1114080 bytes for the first case and 6 + 17 * 65535 = 1114101 for the
        // second.
        EXPECT_EQ(bytes.size(), c.prefix.size() + 17u * c.count);
        CPersonList back;
        ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok);
        EXPECT_EQ(back.GetCount(), c.count);
    }
}

// A successful save also takes device and card contacts out of the list in memory, not just out of
// the file. Loading does not filter: what the file holds comes in with its storage code, and
// RemoveByStorage is the way to drop it.
TEST(PhoneBookFile, SaveKeepsOnlyPcContacts)
{
    TempFolder dir;
    CPersonList list;
    Fresh(list, dir);
    list.AddTail(Contact(1, "dev", "1"));
    list.AddTail(Contact(0, "pc", "2"));
    list.AddTail(Contact(2, "card", "3"));
    ASSERT_TRUE(list.Save().Succeeded());
    // Checked on the saved list itself, not on a reloaded one: after the save the caller no longer
    // has the device and card contacts.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead().m_name, "pc");

    // A file that holds device or card contacts loads them as they are.
    WriteBytes(dir.File("pbook.dat"), std::string("\x02\x00", 2) + PersonBytes(1, "d", "", 0) + PersonBytes(2, "c", "", 5));
    CPersonList back;
    ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetHead().m_storage, 1);
    EXPECT_EQ(back.GetTail().m_storage, 2);
    // The result is the number of contacts removed, here the single one of the card.
    EXPECT_EQ(back.RemoveByStorage(2), 1);
    EXPECT_EQ(back.GetCount(), 1);
}

// The names in list order. Comparing the whole vector checks number, order and content of the
// contacts in one step.
std::vector<std::string> Names(const CPersonList& list)
{
    std::vector<std::string> names;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        names.push_back(list.GetNext(pos).m_name.str());
    return names;
}

// Files that cannot be read whole: what stays in the book, what the user is told, and what is
// on disk afterwards (the file kept aside byte for byte, and a new pbook.dat after the save).
TEST(PhoneBookFile, DamagedFilesAreKeptAsideAndWhatCanBeReadStays)
{
    // Ann and Bob take 20 bytes each: the 17 of an empty contact and a name of three letters.
    // Cutting 3 bytes off Bob therefore ends the file inside his record, and a partly read contact
    // must not get into the book.
    const std::string ann = PersonBytes(0, "Ann", "", 1);
    const std::string bob = PersonBytes(0, "Bob", "", 2);
    const std::string two("\x02\x00", 2);
    struct Case {
        const char* what;
        std::string bytes;
        const char* says; // part of the reason
        // Names of the contacts read completely before the damage. Their number is also the
        // expected value of the result's recovered field.
        std::vector<std::string> kept;
    };
    // The large counts are read low byte first: 00 00 01 00 is 65536, and the 64-bit one has its 1
    // in the sixth byte, which is 2 to the power of 40, or 1099511627776. Neither may lead to
    // memory being reserved or records being expected beyond the file's end. The 32-bit name
    // length 00 00 00 10 is 268435456, with only 20 bytes behind it.
    const std::vector<Case> cases = {
        {"0 bytes", "", "ended", {}},
        {"ends inside the count", std::string("\x01", 1), "ended", {}},
        {"ends inside the second contact", two + ann + bob.substr(0, bob.size() - 3), "1 of 2 contacts", {"Ann"}},
        {"count larger than the contacts", std::string("\x03\x00", 2) + ann + bob, "2 of 3 contacts", {"Ann", "Bob"}},
        {"count smaller than the contacts", std::string("\x01\x00", 2) + ann + bob, "follow the last record", {"Ann"}},
        {"32-bit count far beyond the file", std::string("\xFF\xFF\x00\x00\x01\x00", 6) + ann, "1 of 65536 contacts", {"Ann"}},
        {"64-bit count", std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6) + std::string("\x00\x00\x00\x00\x00\x01\x00\x00", 8) + ann,
         "1 of 1099511627776 contacts", {"Ann"}},
        {"32-bit name length past the end", two + ann + Int32(0) + std::string("\xFF\xFF\xFF\x00\x00\x00\x10", 7) + std::string(20, 'n'),
         "ended", {"Ann"}},
        {"64-bit name length", std::string("\x01\x00", 2) + Int32(0) + std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7) + std::string(8, '\x7F'),
         "cannot be right", {}},
        {"storage code 3 after a good contact", two + ann + PersonBytes(3, "x", "", 0), "storage code 3", {"Ann"}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string file = dir.File("pbook.dat");
        const std::string aside = file + ".damaged";
        WriteBytes(file, c.bytes);
        CPersonList list;
        const DataFileResult r = list.Load(dir.Path().c_str());
        // Damaged is a result of its own, apart from failed: the file could be opened, but its
        // content was not sound to the end. The book still counts as loaded, so the save further
        // down is allowed.
        EXPECT_EQ(r.status, DataFileResult::damaged) << c.what;
        EXPECT_NE(r.message.Find(c.says), -1) << c.what << ": " << r.message.GetString();
        EXPECT_EQ(Names(list), c.kept) << c.what;
        EXPECT_EQ(r.recovered, static_cast<long long>(c.kept.size())) << c.what;
        EXPECT_TRUE(list.IsLoaded()) << c.what;

        // The user is told the file's name, where it went and what happens now.
        const CString told = r.UserText("contacts");
        EXPECT_NE(told.Find(file.c_str()), -1) << c.what << ": " << told.GetString();
        EXPECT_NE(told.Find(("kept as " + aside).c_str()), -1) << c.what << ": " << told.GetString();
        EXPECT_NE(told.Find("as a new pbook.dat"), -1) << c.what << ": " << told.GetString();

        // On disk: the damaged file beside, untouched; the save makes a new file of the book.
        EXPECT_EQ(ReadBytes(aside), c.bytes) << c.what;
        EXPECT_FALSE(Exists(file)) << c.what;
        // A contact added after the damage, so the save has to write both the recovered contacts
        // and the new one.
        list.AddTail(Contact(0, "New", "1"));
        ASSERT_EQ(list.Save().status, DataFileResult::ok) << c.what;
        CPersonList back;
        ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok) << c.what;
        // Recovered contacts come first and in their old order, because the new one was appended
        // to them.
        std::vector<std::string> expected = c.kept;
        expected.push_back("New");
        EXPECT_EQ(Names(back), expected) << c.what;
        EXPECT_EQ(ReadBytes(aside), c.bytes) << c.what;
    }
}

// There are 20 groups, 0 to 19. An index outside them becomes 0 for that contact alone; it does
// not count as damage, so the load reports ok and moves no file aside.
TEST(PhoneBookFile, GroupIndexOutsideTheGroupsIsTheDefaultGroup)
{
    TempFolder dir;
    // 20 is the first index too high, 19 the last good one; -1 and 0x7FFFFFFF are the values that
    // a check of one bound only, or one with overflowing arithmetic, would let through.
    WriteBytes(dir.File("pbook.dat"), std::string("\x04\x00", 2) + PersonBytes(0, "a", "", 20) +
                                          PersonBytes(0, "b", "", -1) + PersonBytes(0, "c", "", 19) +
                                          PersonBytes(0, "d", "", 0x7FFFFFFF));
    CPersonList list;
    ASSERT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::ok);
    std::vector<int> groups;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        groups.push_back(list.GetNext(pos).m_groupIndex);
    EXPECT_EQ(groups, (std::vector<int>{0, 0, 19, 0}));
    EXPECT_FALSE(Exists(dir.File("pbook.dat.damaged")));
}

// What cannot be opened at all may be sound: it stays where it is, the book holds nothing of it
// and is not saved over it, and a later load reads it once it can be opened.
TEST(PhoneBookFile, FilesThatCannotBeOpenedAreLeftInPlaceAndNeverSavedOver)
{
    // A folder where the file should be.
    TempFolder dir;
    // The inner folder makes pbook.dat a folder that is not empty, and finding it again later
    // shows that neither the load nor the save has removed or replaced anything.
    std::filesystem::create_directories(std::filesystem::path(dir.File("pbook.dat")) / "inside");
    CPersonList list;
    DataFileResult r = list.Load(dir.Path().c_str());
    // Failed, not damaged: nothing is known about the content, so there is no kept copy and
    // leftInPlace is set. The same flag later makes Save refuse.
    EXPECT_EQ(r.status, DataFileResult::failed);
    EXPECT_TRUE(r.leftInPlace);
    EXPECT_TRUE(r.keptAs.IsEmpty());
    EXPECT_NE(r.UserText("contacts").Find("left as it is"), -1) << r.UserText("contacts").GetString();
    EXPECT_FALSE(Exists(dir.File("pbook.dat.damaged")));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(dir.File("pbook.dat")) / "inside"));
    // This contact exists only in memory. It has to outlive the refused save and the next load.
    list.AddTail(Contact(0, "Ann", "1"));
    r = list.Save();
    EXPECT_EQ(r.status, DataFileResult::failed);
    EXPECT_NE(r.message.Find("nothing is saved over it"), -1) << r.message.GetString();
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(dir.File("pbook.dat")) / "inside"));

    // Once the file can be read, the next load reads it and the contact typed meanwhile joins it.
    std::filesystem::remove_all(dir.File("pbook.dat"));
    WriteBytes(dir.File("pbook.dat"), std::string("\x01\x00", 2) + PersonBytes(0, "Stored", "", 0));
    ASSERT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::ok);
    // Contacts of the file go first, those already in memory after them. The successful save that
    // follows writes both, and the locked part below expects them in the file.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Stored", "Ann"}));
    ASSERT_EQ(list.Save().status, DataFileResult::ok);

#ifdef _WIN32
    // Locked by another program (opened with no sharing): the same, byte for byte.
    const std::string before = ReadBytes(dir.File("pbook.dat"));
    // A share mode of 0 makes every other attempt to open the file fail until this handle is
    // closed, including those of this same process. That is why the bytes are read before the lock
    // and compared again only after CloseHandle.
    HANDLE lock = CreateFileA(dir.File("pbook.dat").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    CPersonList locked;
    locked.AddTail(Contact(0, "Typed", "2"));
    r = locked.Load(dir.Path().c_str());
    EXPECT_EQ(r.status, DataFileResult::failed);
    EXPECT_TRUE(r.leftInPlace);
    EXPECT_EQ(Names(locked), std::vector<std::string>{"Typed"});
    EXPECT_EQ(locked.Save().status, DataFileResult::failed);
    CloseHandle(lock);
    EXPECT_EQ(ReadBytes(dir.File("pbook.dat")), before);
    EXPECT_FALSE(Exists(dir.File("pbook.dat.damaged")));
    // The same list object is loaded a second time: the failed first load must not stop it from
    // reading the file now, nor lose the contact typed before.
    ASSERT_EQ(locked.Load(dir.Path().c_str()).status, DataFileResult::ok);
    EXPECT_EQ(Names(locked), (std::vector<std::string>{"Stored", "Ann", "Typed"}));
#endif
}

// Earlier kept files are never overwritten: the next free name is taken.
TEST(PhoneBookFile, DamagedFilesAreMovedAsideUnderAFreeName)
{
    TempFolder dir;
    // Read as a phone book, the first two letters give a count of 0x6573 = 25971, while only 11
    // bytes follow, fewer than one contact needs. So the file is found damaged.
    WriteBytes(dir.File("pbook.dat"), "second damage");
    // A folder takes a name just as a file does: the search has to pass over it and then over the
    // file with -2, which leaves -3.
    std::filesystem::create_directory(dir.File("pbook.dat.damaged"));
    WriteBytes(dir.File("pbook.dat.damaged-2"), "kept before");
    CPersonList again;
    const DataFileResult r = again.Load(dir.Path().c_str());
    EXPECT_EQ(r.keptAs, dir.File("pbook.dat.damaged-3").c_str());
    EXPECT_EQ(ReadBytes(dir.File("pbook.dat.damaged-3")), "second damage");
    EXPECT_EQ(ReadBytes(dir.File("pbook.dat.damaged-2")), "kept before");
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("pbook.dat.damaged")));
}

// With no free name left the damaged file stays where it is, and it is then the only copy. Save
// has to refuse until it can be moved, and it tries the move again on each call.
TEST(PhoneBookFile, AFileThatCannotBeMovedAsideIsNeverSavedOver)
{
    TempFolder dir;
    WriteBytes(dir.File("pbook.dat"), "damaged");
    WriteBytes(dir.File("pbook.dat.damaged"), "");
    // Together with the name without a number this takes 999 names, after which the search gives
    // up and says that they are taken.
    for (int n = 2; n <= 999; ++n)
        WriteBytes(dir.File(("pbook.dat.damaged-" + std::to_string(n)).c_str()), "");
    CPersonList list;
    DataFileResult r = list.Load(dir.Path().c_str());
    EXPECT_EQ(r.status, DataFileResult::damaged);
    // Empty keptAs together with a filled asideError is how a caller tells this case from a
    // damaged file that was moved aside.
    EXPECT_TRUE(r.keptAs.IsEmpty());
    EXPECT_NE(r.asideError.Find("taken"), -1) << r.asideError.GetString();
    EXPECT_NE(r.UserText("contacts").Find("is not saved over"), -1);
    list.AddTail(Contact(0, "Ann", "1"));
    r = list.Save();
    EXPECT_EQ(r.status, DataFileResult::failed);
    EXPECT_NE(r.message.Find("could not be moved aside"), -1) << r.message.GetString();
    EXPECT_EQ(ReadBytes(dir.File("pbook.dat")), "damaged");
    EXPECT_TRUE(list.LastSaveFailed());

    // Once a name is free the file goes aside and the book is saved.
    std::filesystem::remove(dir.File("pbook.dat.damaged-500"));
    // No new load is needed in between: this save first moves the damaged file to the one free
    // name and then writes the new pbook.dat. The file gave no contact, so Ann is the only one in
    // it.
    ASSERT_EQ(list.Save().status, DataFileResult::ok);
    EXPECT_EQ(ReadBytes(dir.File("pbook.dat.damaged-500")), "damaged");
    CPersonList back;
    ASSERT_EQ(back.Load(dir.Path().c_str()).status, DataFileResult::ok);
    EXPECT_EQ(Names(back), std::vector<std::string>{"Ann"});
}

// Two points at which a save can fail: when the temporary file is created and when it takes the
// place of pbook.dat. In both, what was at pbook.dat must still be there afterwards.
TEST(PhoneBookFile, FailedSaveKeepsTheOldFile)
{
    TempFolder dir;
    CPersonList list;
    const std::string before = SavedWithAnn(list, dir);

    // The temporary file cannot be created: nothing is written and nothing removed.
    std::filesystem::create_directory(dir.File("pbook.dat.tmp"));
    list.AddTail(Contact(1, "dev", "2"));
    DataFileResult r = list.Save();
    EXPECT_EQ(r.status, DataFileResult::failed);
    EXPECT_FALSE(r.message.IsEmpty());
    EXPECT_EQ(ReadBytes(dir.File("pbook.dat")), before);
    // The device contact is still in the list. Contacts not of the PC are dropped only when the
    // save succeeds, so a failure leaves the book in memory as it was.
    EXPECT_EQ(list.GetCount(), 2);
    std::filesystem::remove(dir.File("pbook.dat.tmp"));

    // The data file cannot be replaced: the temporary file goes, the failure is reported.
    TempFolder dir2;
    CPersonList list2;
    // The load comes before the folder is created. The other way round the load itself would fail,
    // and Save would refuse at once instead of getting as far as replacing the file.
    Fresh(list2, dir2);
    std::filesystem::create_directories(std::filesystem::path(dir2.File("pbook.dat")) / "inside");
    list2.AddTail(Contact(0, "Bob", "3"));
    r = list2.Save();
    EXPECT_EQ(r.status, DataFileResult::failed);
    EXPECT_FALSE(Exists(dir2.File("pbook.dat.tmp")));
    EXPECT_TRUE(std::filesystem::is_directory(dir2.File("pbook.dat")));
}

// A save that fails leaves the file and the book as they were, says so, and a reload does not
// put the file's older contacts over the unsaved ones.
TEST(PhoneBookFile, FailedSaveIsReportedAndTheBookIsNotReadAgainOverIt)
{
    TempFolder dir;
    CPersonList list;
    const std::string before = SavedWithAnn(list, dir);
    namespace fs = std::filesystem;
    // Without a further option this call replaces all permissions, so only reading remains. The
    // last part of the test adds writing again, which a successful save needs.
    fs::permissions(dir.File("pbook.dat"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    list.AddTail(Contact(0, "Bob", "2"));
    DataFileResult r = list.Save();
    EXPECT_EQ(r.status, DataFileResult::failed);
    EXPECT_NE(r.message.Find("read-only"), -1) << r.message.GetString();
    EXPECT_NE(r.UserText("contacts").Find("pbook.dat"), -1);
    EXPECT_EQ(ReadBytes(dir.File("pbook.dat")), before);
    EXPECT_TRUE(list.LastSaveFailed());

    r = list.Load(dir.Path().c_str());
    // After a failed save the memory holds the newer state, so Load reads nothing and answers
    // kept. Reading would lose Bob or bring Ann in twice.
    EXPECT_EQ(r.status, DataFileResult::kept);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Ann", "Bob"}));

    fs::permissions(dir.File("pbook.dat"), fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(list.Save().status, DataFileResult::ok);
    EXPECT_FALSE(list.LastSaveFailed());
    // The successful save has ended the protection, and this load reads the file again. Ann and
    // Bob appear once each: contacts already saved are replaced by the file's, not joined to them.
    ASSERT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::ok);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Ann", "Bob"}));
}

// Before the first load the list may already hold contacts. Those of the PC are appended to the
// file's, while those of the device are dropped.
TEST(PhoneBookFile, ContactsEnteredBeforeTheFirstLoadJoinTheBook)
{
    TempFolder dir;
    WriteBytes(dir.File("pbook.dat"), std::string("\x01\x00", 2) + PersonBytes(0, "Stored", "", 0));
    CPersonList list;
    list.AddTail(Contact(0, "Typed", "1"));
    list.AddTail(Contact(1, "Device", "2")); // comes back with the next synchronisation
    ASSERT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::ok);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Stored", "Typed"}));
}

// Saving a book that does not hold the file's contacts would overwrite them with an empty or
// partial list. Save therefore answers notLoaded and does not touch the file, both before the
// first Load and after Unload.
TEST(PhoneBookFile, UnloadedBookIsNeverSaved)
{
    TempFolder dir;
    WriteBytes(dir.File("pbook.dat"), std::string("\x01\x00", 2) + PersonBytes(0, "Ann", "", 0));
    CPersonList never; // no Load at all: e.g. exit before the user's data was loaded
    EXPECT_EQ(never.Save().status, DataFileResult::notLoaded);

    CPersonList list;
    ASSERT_EQ(list.Load(dir.Path().c_str()).status, DataFileResult::ok);
    list.Unload();
    EXPECT_EQ(list.Save().status, DataFileResult::notLoaded);
    // 2 bytes of count, 17 of an empty contact and 3 letters of the name: the file written at the
    // start, at its full size.
    EXPECT_EQ(ReadBytes(dir.File("pbook.dat")).size(), 2u + 17u + 3u);
}

// The second argument matters for the card alone. The PC has no slots even when 250 is passed, the
// device has 200 even with 0, and the card has its own capacity up to a limit of 250, so 300 gives
// 250.
TEST(PhoneBookRecords, SlotsOfEachStorage)
{
    EXPECT_EQ(BookSlotCount(kStoragePc, 250), 0u);
    EXPECT_EQ(BookSlotCount(kStorageDevice, 0), 200u);
    EXPECT_EQ(BookSlotCount(kStorageCard, 0), 0u); // capacity not known yet
    EXPECT_EQ(BookSlotCount(kStorageCard, 120), 120u);
    EXPECT_EQ(BookSlotCount(kStorageCard, 300), 250u);
}

// A contact is spread over three records, and each setter fills only the fields its own record
// carries, so all three are needed to restore it. The two texts go crosswise: m_text64b is in the
// main record, m_text64a in the numbers record.
TEST(PhoneBookRecords, ContactToModemRecordsAndBack)
{
    CPerson p = Contact(1, "Ann", "555", 4);
    p.m_slot = 12;
    p.m_home = "1";
    p.m_office = "2";
    p.m_number4 = "3";
    p.m_text64a = "a";
    p.m_text64b = "b";
    p.m_memo = "m";
    const book::BookEntryMainRecord main = p.MainRecord();
    EXPECT_EQ(main.slot, 12);
    EXPECT_EQ(main.groupIndex, 4);
    EXPECT_EQ(main.name, "Ann");
    EXPECT_EQ(main.mobile, "555");
    EXPECT_EQ(main.text, "b");
    EXPECT_EQ(p.NumbersRecord().text, "a");
    EXPECT_EQ(p.MemoRecord().memo, "m");

    CPerson q;
    book::BookEntryMainRecord r = main;
    // The same rule as for a loaded file: an index beyond 19 becomes the default group, so a
    // record from outside cannot lead past the end of the group names.
    r.groupIndex = 25; // a group the program does not know
    q.SetFromMainRecord(r);
    q.SetFromNumbersRecord(p.NumbersRecord());
    q.SetFromMemoRecord(p.MemoRecord());
    EXPECT_EQ(q.m_groupIndex, 0);
    EXPECT_EQ(q.m_slot, 12);
    EXPECT_EQ(q.m_home, "1");
    EXPECT_EQ(q.m_text64a, "a");
    EXPECT_EQ(q.m_memo, "m");
}

// --- group.dat ---------------------------------------------------------------------------

TEST(GroupFile, ExactBytesAndRoundTrip)
{
    TempFolder dir;
    CPhoneBookGroups groups;
    ASSERT_EQ(groups.Load(dir.Path().c_str(), "Default").status, DataFileResult::missing);
    EXPECT_EQ(groups.m_groupNames[0], "Default");
    groups.m_groupNames[1] = "Family";
    groups.m_groupNames[19] = "Last";
    ASSERT_TRUE(groups.Save().Succeeded());
    // Each of the 20 names is followed by a comma, the last one too, and the line ends in two CRs
    // and an LF. Names 2 to 18 are empty and appear only as their commas.
    EXPECT_EQ(ReadBytes(dir.File("group.dat")),
              "Default,Family,,,,,,,,,,,,,,,,,,Last,\r\r\n");

    CPhoneBookGroups back;
    // Filled with 5 so that the 0 at the end of the test can only come from Load, which resets the
    // counts.
    for (int i = 0; i < kPhoneBookGroups; ++i)
        back.m_groupCounts[i] = 5;
    ASSERT_EQ(back.Load(dir.Path().c_str(), "Standard").status, DataFileResult::ok);
    // The file says Default, but name 0 is taken from the argument of Load, so it follows the text
    // the program passes in and not the one in use when the file was saved.
    EXPECT_EQ(back.m_groupNames[0], "Standard"); // always the default group's text
    EXPECT_EQ(back.m_groupNames[1], "Family");
    EXPECT_EQ(back.m_groupNames[19], "Last");
    EXPECT_EQ(back.m_groupCounts[7], 0);
}

TEST(GroupFile, ReadingRules)
{
    struct Case {
        const char* what;
        std::string file;
        // Index 0 is of no use in these cases, because Load sets it to the given default text
        // whatever the file holds. That is why each line begins with a field that is not checked.
        int index;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"fewer fields leave the rest empty", "x,a,b\r\n", 2, "b"},
        {"fewer fields leave the rest empty", "x,a,b\r\n", 3, ""},
        {"past the 20th comma is ignored", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\n", 19, "19"},
        {"only the first line counts", "x,first\r\r\ny,second\r\n", 1, "first"},
        {"no line end", "x,a", 1, "a"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        WriteBytes(dir.File("group.dat"), c.file);
        CPhoneBookGroups groups;
        ASSERT_TRUE(groups.Load(dir.Path().c_str(), "D").Succeeded()) << c.what;
        EXPECT_EQ(groups.m_groupNames[c.index], c.name) << c.what;
    }

    // A file without a line leaves the names as they were.
    TempFolder dir;
    // An empty group.dat is no damage: Load succeeds, leaves names 1 to 19 alone and still sets
    // name 0.
    WriteBytes(dir.File("group.dat"), "");
    CPhoneBookGroups groups;
    groups.m_groupNames[4] = "kept";
    ASSERT_TRUE(groups.Load(dir.Path().c_str(), "D").Succeeded());
    EXPECT_EQ(groups.m_groupNames[4], "kept");
    EXPECT_EQ(groups.m_groupNames[0], "D");
}

// The file separates names by commas and ends at the first line break. An uncleaned "Work, old"
// would become two fields and move the names behind it up by one, and a break would cut off the
// rest.
TEST(GroupFile, CommasAndLineBreaksCannotShiftTheGroups)
{
    EXPECT_TRUE(IsValidGroupName("Friends"));
    EXPECT_FALSE(IsValidGroupName("A,B"));
    EXPECT_FALSE(IsValidGroupName("A\r\nB"));
    // Each character is replaced by one blank and none is removed. A CR and LF therefore leave two
    // blanks, and "Work, old" becomes "Work  old" with two.
    EXPECT_EQ(CleanGroupName("A,B\nC\rD"), "A B C D");

    TempFolder dir;
    CPhoneBookGroups groups;
    // The file is missing here; the call is needed because Save has no path of its own and uses
    // the folder given to Load.
    groups.Load(dir.Path().c_str(), "D");
    groups.m_groupNames[2] = "Work, old"; // as a caller that did not clean it might leave it
    groups.m_groupNames[3] = "Line\r\nbreak";
    groups.m_groupNames[4] = "Four";
    ASSERT_TRUE(groups.Save().Succeeded());
    CPhoneBookGroups back;
    ASSERT_TRUE(back.Load(dir.Path().c_str(), "D").Succeeded());
    EXPECT_EQ(back.m_groupNames[2], "Work  old");
    EXPECT_EQ(back.m_groupNames[3], "Line  break");
    EXPECT_EQ(back.m_groupNames[4], "Four");
}

// Both files leave the names in memory as they were and set only name 0, but they differ
// afterwards: the one that could be read is moved aside and a save may follow, the one that could
// not be opened stays and blocks the save.
TEST(GroupFile, HugeFileIsKeptAsideAndOneThatCannotBeOpenedIsLeftInPlace)
{
    struct Case {
        const char* what;
        bool folder;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"a folder where the file should be", true, ""},
        {"larger than any group.dat", false, std::string(2 * 1024 * 1024, 'x')},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        if (c.folder)
            std::filesystem::create_directory(dir.File("group.dat"));
        else
            WriteBytes(dir.File("group.dat"), c.bytes);
        CPhoneBookGroups groups;
        groups.m_groupNames[3] = "as before";
        const DataFileResult r = groups.Load(dir.Path().c_str(), "D");
        EXPECT_TRUE(r.IsProblem()) << c.what;
        EXPECT_NE(r.UserText("group names").Find("group.dat"), -1) << c.what;
        EXPECT_EQ(groups.m_groupNames[3], "as before") << c.what;
        EXPECT_EQ(groups.m_groupNames[0], "D") << c.what;
        if (c.folder) {
            EXPECT_TRUE(r.leftInPlace) << c.what;
            EXPECT_TRUE(r.keptAs.IsEmpty()) << c.what;
            EXPECT_EQ(groups.Save().status, DataFileResult::failed) << c.what;
            EXPECT_TRUE(std::filesystem::is_directory(dir.File("group.dat"))) << c.what;
            continue;
        }
        EXPECT_EQ(r.keptAs, dir.File("group.dat.damaged").c_str()) << c.what;
        EXPECT_EQ(ReadBytes(dir.File("group.dat.damaged")).size(), c.bytes.size()) << c.what;
        ASSERT_EQ(groups.Save().status, DataFileResult::ok) << c.what;
        // The name that was in memory before the failed load is written at index 3, so the problem
        // with the old file has cost no name that the program still had.
        EXPECT_EQ(ReadBytes(dir.File("group.dat")), "D,,,as before,,,,,,,,,,,,,,,,,\r\r\n") << c.what;
    }
}

// --- requests 64-66 ----------------------------------------------------------------------

TEST(PhoneBookRequests, BuildersQueueThePacketsAndOnlyTheMainPartIsBusy)
{
    struct Queued {
        std::vector<uint8_t> packet;
        uint32_t busy;
    };
    std::vector<Queued> queued;
    bool linkUp = false;
    // The queue function belongs to the class, not to one list, and its result decides what the
    // builders return: false, as with the link down, gives 0, and true gives 1.
    CPersonList::SetRequestQueue([&](const std::vector<uint8_t>& p, uint32_t busy) {
        if (!linkUp)
            return false;
        queued.push_back({p, busy});
        return true;
    });
    CPersonList list;
    EXPECT_EQ(list.SendBookEntryMain(0, 0, 3, 2, "Ann", "555", "t"), 0); // link down: nothing queued
    EXPECT_TRUE(queued.empty());

    linkUp = true;
    // 249 and 19 are the highest slot and group, given limits of 250 slots and 20 groups, and the
    // name is 8 characters longer than its field.
    EXPECT_EQ(list.SendBookEntryMain(1, 1, 249, 19, CString(std::string(40, 'N')), "", "text"), 1);
    EXPECT_EQ(list.SendBookEntryNumbers(0, 0, 7, "1", "2", "3", "a"), 1);
    EXPECT_EQ(list.SendBookEntryMemo(0, 0, 7, "memo"), 1);
    ASSERT_EQ(queued.size(), 3u);
    // Only the main part carries the busy flag; the numbers and memo parts are queued with 0.
    EXPECT_EQ(queued[0].busy, kBusyBookWrite);
    EXPECT_EQ(queued[1].busy, 0u);
    EXPECT_EQ(queued[2].busy, 0u);

    const std::vector<uint8_t>& main = queued[0].packet;
    ASSERT_EQ(main.size(), 142u);
    EXPECT_EQ(main[2], 64);
    // The packet uses 1 for the card, whereas a contact's storage code for it is 2, so the two
    // numberings must not be mixed.
    EXPECT_EQ(main[4], 1);   // card
    EXPECT_EQ(main[5], 249); // slot
    EXPECT_EQ(main[7], 1);   // rewrite
    EXPECT_EQ(main[8], 249); // the record's slot
    EXPECT_EQ(main[10], 19); // group
    // The record starts at byte 8 of the packet, hence the sums. The length of the name is at
    // offset 35 and that of the mobile at 68, which is 33 further: 32 characters and one length
    // byte.
    EXPECT_EQ(main[8 + 35], 32); // a 40-byte name is cut to 32
    EXPECT_EQ(main[8 + 68], 0);  // empty mobile
    EXPECT_EQ(queued[1].packet.size(), 172u);
    EXPECT_EQ(queued[2].packet.size(), 109u);
    // The length follows the 100 characters of the memo field: 8 + 100 + 1 gives the packet's 109
    // bytes, and "memo" has 4.
    EXPECT_EQ(queued[2].packet[8 + 100], 4);
    // The function refers to local variables of this test and would outlive them in the class, so
    // it is taken out before they go.
    CPersonList::SetRequestQueue(nullptr);
}
