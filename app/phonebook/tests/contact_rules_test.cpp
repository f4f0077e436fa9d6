// The add/edit dialog's rules as tables: which fields each storage keeps, the one-number rule,
// the card's mobile number, and duplicate numbers within a storage.
#include "contact_rules.h"

#include <gtest/gtest.h>

namespace {

// Fields without a parameter, such as the slot, the group and the memo, keep what the CPerson
// constructor gives them, so a test that needs one sets it afterwards.
CPerson Person(int storage, const char* name, const char* mobile, const char* home = "", const char* office = "")
{
    CPerson p;
    p.m_storage = storage;
    p.m_name = name;
    p.m_mobile = mobile;
    p.m_home = home;
    p.m_office = office;
    return p;
}

// The numbers come in the same order as in Person, with the fourth number last: Input(0, "Ann",
// "", "", "", "777") fills in nothing but that one. Memo, texts and group are left for the test to
// set.
ContactInput Input(int storage, const char* name, const char* mobile, const char* home = "", const char* office = "",
                   const char* number4 = "")
{
    ContactInput in;
    in.storage = storage;
    in.name = name;
    in.mobile = mobile;
    in.home = home;
    in.office = office;
    in.number4 = number4;
    return in;
}

// Turns a result into text so that a failed EXPECT_STREQ shows the two outcomes by name. A value
// without a case ends up as "?", and two such values would compare equal, so a new enumerator
// needs a case here before a table relies on it.
const char* Name(ContactProblem p)
{
    switch (p) {
    case ContactProblem::Ok: return "Ok";
    case ContactProblem::NoName: return "NoName";
    case ContactProblem::CommaInName: return "CommaInName";
    case ContactProblem::NoMobile: return "NoMobile";
    case ContactProblem::NoNumber: return "NoNumber";
    case ContactProblem::Registered: return "Registered";
    }
    return "?";
}

// No position is passed to CheckContact here, so the contact counts as new and every stored
// contact of its storage can clash with it.
TEST(ContactRules, NewContactsAreCheckedInOrder)
{
    CPersonList book;
    // This contact has a home number but no mobile. The row that enters mobile 0123 on the device
    // must still clash with it, which shows that home numbers are compared too and that a leading
    // zero does not count.
    book.AddTail(Person(kStorageDevice, "Home 123", "", "123"));
    // Within the PC storage 00555 and 0555 both come down to 555 and clash. The same digits
    // entered for the card pass, because duplicates are looked for per storage.
    book.AddTail(Person(kStoragePc, "PC only", "0555"));
    struct Row {
        const char* what;
        // The storages want different numbers: on the PC and the device a home or office number is
        // enough, while the card insists on the mobile. The fourth number alone satisfies none of
        // them.
        ContactInput in;
        ContactProblem expected;
    } rows[] = {
        {"no name", Input(0, "", "1"), ContactProblem::NoName},
        {"comma in the name", Input(0, "Smith, Ann", "1"), ContactProblem::CommaInName},
        {"comma in the memo is fine", [] { auto i = Input(0, "Ann", "1"); i.memo = "a,b"; i.text64a = "c,d"; return i; }(),
         ContactProblem::Ok},
        {"only the fourth number (PC)", Input(0, "Ann", "", "", "", "777"), ContactProblem::NoNumber},
        {"only the fourth number (device)", Input(1, "Ann", "", "", "", "777"), ContactProblem::NoNumber},
        {"only the fourth number (card)", Input(2, "Ann", "", "", "", "777"), ContactProblem::NoMobile},
        {"office number only (PC)", Input(0, "Ann", "", "", "99"), ContactProblem::Ok},
        {"home number only (device)", Input(1, "Ann", "", "99"), ContactProblem::Ok},
        {"a card contact with a stale home number but no mobile", Input(2, "Ann", "", "99", "98"),
         ContactProblem::NoMobile},
        {"0123 against home 123 in the same storage", Input(1, "New", "0123"), ContactProblem::Registered},
        {"0123 in another storage", Input(2, "New", "0123"), ContactProblem::Ok},
        {"0555 held only on the PC, added to the card", Input(2, "New", "555"), ContactProblem::Ok},
        {"555 on the PC again", Input(0, "New", "00555"), ContactProblem::Registered},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(Name(r.expected), Name(CheckContact(r.in, book))) << r.what;
}

TEST(ContactRules, EditsTestTheMobileNumberOnlyWhenItChanged)
{
    CPersonList book;
    book.AddTail(Person(kStoragePc, "Other", "999"));
    // The returned position tells CheckContact which entry is being edited. Changing the mobile to
    // 456 must pass although the book already holds 456, since it is this contact's own home
    // number.
    const POSITION self = book.AddTail(Person(kStoragePc, "Me", "0123", "456"));
    struct Row {
        const char* what;
        const char* mobile;
        ContactProblem expected;
    } rows[] = {
        {"unchanged", "0123", ContactProblem::Ok},
        {"only leading zeros changed", "00123", ContactProblem::Ok},
        {"changed to another contact's number", "0999", ContactProblem::Registered},
        {"changed to its own home number", "456", ContactProblem::Ok},
        {"changed to a new number", "321", ContactProblem::Ok},
    };
    // The last argument is the mobile number as it was before the edit. 0999 differs from 0123 and
    // equals the other contact's 999 once the zero is dropped, so that row is refused.
    for (const Row& r : rows)
        EXPECT_STREQ(Name(r.expected), Name(CheckContact(Input(0, "Me", r.mobile), book, self, "0123"))) << r.what;
}

TEST(ContactRules, EachStorageKeepsItsOwnFields)
{
    // Every field gets a different value, so a field copied into the wrong place fails the checks
    // below.
    ContactInput in = Input(0, "Ann", "1", "2", "3", "4");
    in.text64a = "a";
    in.text64b = "b";
    in.memo = "m";
    in.groupIndex = 4;
    in.groupName = "Golf";
    struct Row {
        int storage;
        bool extras;
    } rows[] = {{kStoragePc, true}, {kStorageDevice, true}, {kStorageCard, false}};
    // The same filled-in input is built for all three storages, so a difference in the result can
    // come from the storage alone.
    for (const Row& r : rows) {
        in.storage = r.storage;
        CPerson base;
        // The input sets no slot, so 17 can reach the result only through the base contact.
        // Without that an edited contact would lose its place in its storage.
        base.m_slot = 17;
        const CPerson p = BuildContact(in, base);
        EXPECT_EQ(r.storage, p.m_storage);
        EXPECT_EQ(17, p.m_slot) << "the slot comes from the edited contact";
        EXPECT_STREQ("Ann", p.m_name);
        EXPECT_STREQ("1", p.m_mobile);
        EXPECT_STREQ("b", p.m_text64b);
        // For the card the input still holds these values, and BuildContact has to drop them: the
        // home number "2" becomes empty. The name, the mobile and m_text64b are checked without
        // this condition because the card keeps them.
        EXPECT_STREQ(r.extras ? "2" : "", p.m_home) << r.storage;
        EXPECT_STREQ(r.extras ? "3" : "", p.m_office) << r.storage;
        EXPECT_STREQ(r.extras ? "4" : "", p.m_number4) << r.storage;
        EXPECT_STREQ(r.extras ? "a" : "", p.m_text64a) << r.storage;
        EXPECT_STREQ(r.extras ? "m" : "", p.m_memo) << r.storage;
        EXPECT_EQ(4, p.m_groupIndex) << "a card contact keeps its group too: " << r.storage;
        EXPECT_STREQ("Golf", p.m_groupName) << r.storage;
    }
    in.storage = kStoragePc;
    // Group numbers outside the range fall back to group 0, on the low side as well as the high
    // one, while the 4 used above is kept.
    for (int bad : {-1, 20, 1000}) {
        in.groupIndex = bad;
        EXPECT_EQ(0, BuildContact(in, CPerson()).m_groupIndex) << bad;
    }
}

TEST(ContactRules, AnEmptyNumberIsNeverRegistered)
{
    CPersonList book;
    book.AddTail(Person(kStoragePc, "Blank", ""));
    // The stored blank mobile and the blank query are equal as text, so a plain comparison would
    // report a duplicate.
    EXPECT_FALSE(IsNumberRegistered(book, kStoragePc, ""));
}

} // namespace
