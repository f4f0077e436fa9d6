// Looking contacts up: the fields, the all-numbers rule, one row per contact, results that
// outlive the book's contacts, and the texts handed to the compose form.
#include "contact_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The storage is not set, as these tests do not depend on it; a contact without an explicit group
// lands in group 0.
CPerson Contact(const char* name, const char* mobile, const char* home = "", const char* office = "", int group = 0)
{
    CPerson p;
    p.m_name = name;
    p.m_mobile = mobile;
    p.m_home = home;
    p.m_office = office;
    p.m_groupIndex = group;
    return p;
}

// Joins the names in result order, so one string comparison checks which contacts were found,
// their order and that none appears twice. No results give an empty string.
std::string Names(const std::vector<CPerson>& found)
{
    std::string out;
    for (const CPerson& p : found)
        out += (out.empty() ? "" : ",") + std::string(p.m_name.GetString());
    return out;
}

class ContactSearch : public testing::Test {
protected:
    void SetUp() override
    {
        groups.m_groupNames[0] = "Default";
        groups.m_groupNames[1] = "Family";
        groups.m_groupNames[2] = "Friends";
        groups.m_groupNames[3] = "Work";
        // The expected name lists follow the order in which the contacts are added here, so a new
        // contact or a changed order means updating the tables below.
        book.AddTail(Contact("John", "5512", "", "", 1));
        book.AddTail(Contact("joan", "9812", "015599", "", 2));
        book.AddTail(Contact("Major Jo", "1255", "", "775", 3));
        book.AddTail(Contact("Ed", "", "5501", "0155", 0));
        CPerson odd = Contact("Odd", "1");
        odd.m_groupIndex = 40; // from a damaged file: no group
        // The search text JO' must find this memo, which shows that letter case is ignored in
        // memos as well.
        odd.m_memo = "Jo's memo";
        book.AddTail(odd);
    }
    CPersonList book;
    CPhoneBookGroups groups;
};

TEST_F(ContactSearch, FindsByTheBeginningOfAField)
{
    // An empty text matches every contact, even Ed, who has no mobile. Searching all numbers for
    // 55 takes joan's 015599 but not Major Jo's 1255, so it is neither a plain prefix test nor a
    // plain substring test.
    const struct {
        int field;
        const char* text;
        const char* names;
    } cases[] = {
        {kSearchName, "jo", "John,joan"},        // letter case aside, from the start only
        {kSearchName, "", "John,joan,Major Jo,Ed,Odd"},
        {kSearchMobile, "55", "John"},
        {kSearchAllNumbers, "55", "John,joan,Ed"}, // each contact once, however many numbers match
        {kSearchAllNumbers, "", "John,joan,Major Jo,Ed,Odd"},
        {kSearchGroup, "f", "John,joan"},         // every group whose name begins with the text
        {kSearchGroup, "work", "Major Jo"},
        {kSearchHome, "01", "joan"},
        {kSearchOffice, "7", "Major Jo"},
        {kSearchMemo, "JO'", "Odd"},
        {kSearchName, "x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.names, Names(SearchContacts(book, groups, c.field, c.text))) << c.field << " " << c.text;
}

TEST_F(ContactSearch, OddGroupsHaveNoName)
{
    const std::vector<CPerson> found = SearchContacts(book, groups, kSearchName, "");
    // The size is asserted first because found[4], the contact with group 40, would otherwise be
    // read past the end of a shorter result.
    ASSERT_EQ(5u, found.size());
    EXPECT_STREQ("", GroupNameOf(groups, found[4].m_groupIndex));
    // An index below the range must give an empty name, just like one above it, instead of reading
    // outside the group names.
    EXPECT_STREQ("", GroupNameOf(groups, -1));
}

TEST(ContactNumbers, KindsAndRecipientTexts)
{
    const CPerson all = Contact("Ann", "1-2", "3", "4");
    const CPerson homeOnly = Contact("", "", "555-1", "");
    // The kinds add up as decimal digits: a home number contributes 10, as the next check shows,
    // and mobile and office make up the other 101.
    EXPECT_EQ(111, NumberKindsOf(all));
    EXPECT_EQ(10, NumberKindsOf(homeOnly));
    EXPECT_EQ(0, NumberKindsOf(Contact("Nobody", "")));
    EXPECT_STREQ("4", NumberOfKind(all, kKindOffice));
    // A kind that does not exist yields an empty text, not one of the contact's numbers.
    EXPECT_STREQ("", NumberOfKind(all, 5));
    // The hyphen is removed for the recipient, so 1-2 becomes 12, and the name follows in
    // brackets. With an empty name, as in the next check, the brackets are left out too.
    EXPECT_STREQ("12 (Ann)", RecipientText(NumberOfKind(all, kKindMobile), all.m_name));
    EXPECT_STREQ("5551", RecipientText(homeOnly.m_home, homeOnly.m_name));
}

} // namespace
